// A host adds a multi-line text through the library's exports only, takes its glyph
// strokes out, draws it off-screen and reads it back from a saved drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// Drives the library as an outside host does, through exported calls on handles, with numbered
// properties to read results back. The tests add texts or dimensions to the fixture's model block
// and check their properties. The multi-line text and dimension tests then walk the strokes, save
// the drawing to memory, load it into a second drawing, compare the two and save again. Stroke
// reading goes through a cursor inside the library: gxExpEntity fills it, gxExpGetPline steps to a
// polyline and gxExpGetVertex reads its points, so one entity is drained before the next is
// exported.
class MTextHost : public HostDrawingTest {
 protected:
  MTextHost() : HostDrawingTest("mtext") {}
};

// A TrueType face opened for painting names the file it came from (no folder) and
// has no point flags, which only vector font files carry.
TEST_F(MTextHost, ATrueTypePaintFontNamesItsFileAndHasNoPointFlags) {
  GXHANDLE font = gxPaint_FontOpenTT(u"DejaVu Sans", 0, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(gxPropGetBool(font, 603), 0) << "not a vector font";
  EXPECT_EQ(gxPropGetBool(font, 605), 1) << "outline";
  EXPECT_EQ(gxPropGetBool(font, 606), 0) << "no point flags";
  const std::u16string file = gxPropGetStr(font, 601);
  EXPECT_EQ(file.find(u'/'), std::u16string::npos) << "the file of the font list, not a path";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the file name open.
  EXPECT_EQ(file.rfind(u"dejavusans", 0), 0u);
  EXPECT_EQ(gxPaint_FontClose(font), 1);
}

// An aligned or fitted text stands at its first point and reaches the second with
// its last letter's right edge; the first letter's bearing counts in the measure.
TEST_F(MTextHost, TwoPointTextsStandAtTheFirstPoint) {
  for (const int align : {11, 12}) {
    SCOPED_TRACE(align);
    // Both points lie at y = 5, so the text runs level and its right extent can be compared
    // directly with the second point's x, 70.
    GXHANDLE t = gxBlockAddText3(model, u"FIT", 10, 5, 70, 5, align, align == 11 ? 1.0 : 5.0, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(gxEntUpdate(t), 1);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5417), 10.0) << "origin x";
    EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5418), 5.0) << "origin y";
    EXPECT_NEAR(gxPropGetFloat(t, 5054), 70.0, 1e-6) << "right edge at the second point";
    EXPECT_GT(gxPropGetFloat(t, 5052), 10.0 + 1e-3) << "the F's bearing after the first point";
  }
}

TEST_F(MTextHost, AddedMultiLineTextExportsDrawsAndReloads) {
  EXPECT_EQ(gxBlockAddMText(nullptr, u"x", 0, 0, 0, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE t = gxBlockAddMText(model, u"{\\H2;a}b\\Pline 2", 10, 20, 0, 0, 0, 2.5, 1.0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(gxPropGetInt(t, 5030), 122);
  EXPECT_EQ(std::u16string(gxPropGetStr(t, 5452)), u"{\\H2;a}b\\Pline 2");
  EXPECT_EQ(gxPropGetInt(t, 5454), 0);
  EXPECT_EQ(gxPropGetFloat(t, 5458), 2.5);
  // Two lines: the block is taller than one line of the larger height.
  EXPECT_GT(gxPropGetFloat(t, 5463), 2.5);
  EXPECT_EQ(gxPropPutInt(t, 5454, 9), 0);  // no such alignment
  // The reload loop below compares this property too, so a value put after the add must also
  // survive the file.
  EXPECT_EQ(gxPropPutFloat(t, 5464, 40.0), 1);

  const double x0 = gxPropGetFloat(t, 5052), y0 = gxPropGetFloat(t, 5053);
  const double x1 = gxPropGetFloat(t, 5054), y1 = gxPropGetFloat(t, 5055);
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  // Bottom-left alignment: the last base line runs through the insertion point.
  EXPECT_GE(x0, 10.0 - 1e-6);
  EXPECT_LT(y0, 20.0 + 1e-6);
  const int count = gxExpEntity(t, 1);
  // The text has seven visible characters (a, b, l, i, n, e, 2), so one stroke for each would not
  // be enough.
  EXPECT_GE(count, 8);
  int vertices = 0;
  // The polyline call returns 0 or less when no strokes are left, and the vertex call returns 0 at
  // the end of the current one.
  for (int n = gxExpGetPline(0.0); n > 0; n = gxExpGetPline(0.0)) {
    double x = 0, y = 0;
    while (gxExpGetVertex(&x, &y)) {
      ++vertices;
      EXPECT_GE(x, x0 - 1e-6);
      EXPECT_LE(x, x1 + 1e-6);
      EXPECT_GE(y, y0 - 1e-6);
      EXPECT_LE(y, y1 + 1e-6);
    }
  }
  EXPECT_GT(vertices, 20);

  // Off-screen the text's box is not blank.
  const int w = 120, h = 80;
  // With a null buffer the call returns the bytes needed. The box is one unit larger than the text
  // on each side, which keeps the corner pixels clear of glyphs.
  const int size = gxBlockRasterizeMem(model, nullptr, x0 - 1, y0 - 1, x1 + 1, y1 + 1, w, h);
  ASSERT_GT(size, 40);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  ASSERT_EQ(gxBlockRasterizeMem(model, dib.data(), x0 - 1, y0 - 1, x1 + 1, y1 + 1, w, h), size);
  // Rows are padded to a multiple of 4 bytes. Width 120 gives 360, which needs no padding; width
  // 121 would give 363, rounded up to 364.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  auto pixel = [&](int col, int row) {
    // Pixels follow a 40-byte header, three bytes each. Column 2 of row 1 starts at 40 + 360 + 6 =
    // 406.
    const std::uint8_t* p = dib.data() + 40 + static_cast<std::size_t>(row) * rowBytes + 3 * col;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  };
  // A corner pixel lies in the margin, so it shows the background whichever way up the rows are
  // stored.
  const std::uint32_t background = pixel(0, 0);
  int drawn = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) drawn += pixel(c, r) != background;
  EXPECT_GT(drawn, 30);

  // Saved and loaded, every property comes back.
  const long long bytes = gxDrwSaveMem(drawing, nullptr, 0);
  ASSERT_GT(bytes, 0);
  std::vector<char> image(static_cast<std::size_t>(bytes));
  // The size query and the real save must agree, or the buffer would not match the image.
  ASSERT_EQ(gxDrwSaveMem(drawing, image.data(), static_cast<int>(bytes)), bytes);
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(second, image.data(), bytes, nullptr), 1);
  GXHANDLE back = gxBlockGetFirstEnt(gxDrwGetFirstObject(second, 10));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(gxPropGetInt(back, 5030), 122);
  EXPECT_EQ(std::u16string(gxPropGetStr(back, 5452)), u"{\\H2;a}b\\Pline 2");
  EXPECT_EQ(std::u16string(gxPropGetStr(back, 5451)), std::u16string(gxPropGetStr(t, 5451)));
  // Compared exactly, not within a tolerance: the file must keep these numbers without rounding.
  for (int id : {5455, 5456, 5458, 5459, 5460, 5461, 5464, 5465, 5466})
    EXPECT_EQ(gxPropGetFloat(back, id), gxPropGetFloat(t, id)) << id;
  EXPECT_EQ(gxPropGetFloat(back, 5462), gxPropGetFloat(t, 5462));
  // Saved again, the file is the same to the byte.
  const long long again = gxDrwSaveMem(second, nullptr, 0);
  ASSERT_EQ(again, bytes);
  std::vector<char> image2(static_cast<std::size_t>(again));
  ASSERT_EQ(gxDrwSaveMem(second, image2.data(), static_cast<int>(again)), again);
  // Equal bytes also catch losses in data that the property checks above do not name. This needs
  // saving to be repeatable, with nothing in the image that changes from one save to the next.
  EXPECT_EQ(image, image2);
  EXPECT_EQ(gxDeleteDrawing(second), 1);
}

}  // namespace

namespace {

class DimHost : public HostDrawingTest {
 protected:
  DimHost() : HostDrawingTest("dim") {}
};

// All three dimensions span (0, 0) to (10, 5), so the kind alone decides the measurement: 10
// across, 5 up, and the square root of 125, about 11.18, along the slope.
TEST_F(DimHost, LinearAndAlignedDimensionsMeasureExportAndReload) {
  EXPECT_EQ(gxBlockAddDimLin(nullptr, 0, 0, 1, 1, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE lin = gxBlockAddDimHor(model, 0, 0, 10, 5, 8, nullptr);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(gxPropGetInt(lin, 5030), 131);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(lin, 6003), 10.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(lin, 6126), 5.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(lin, 6127), 8.0);
  GXHANDLE ver = gxBlockAddDimVer(model, 0, 0, 10, 5, -4, u"H=<>");
  ASSERT_NE(ver, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ver, 6003), 5.0);
  // The text comes back as it was given, with <> still in place rather than replaced by the
  // measured 5.
  EXPECT_EQ(std::u16string(gxPropGetStr(ver, 6004)), u"H=<>");
  GXHANDLE ali = gxBlockAddDimAli2(model, 0, 0, 10, 5, 3, nullptr);
  ASSERT_NE(ali, nullptr);
  EXPECT_EQ(gxPropGetInt(ali, 5030), 132);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ali, 6003), 11.180339887498949);
  EXPECT_EQ(gxPropPutFloat(ali, 6003, 1.0), 0);  // the measurement is read-only

  // The strokes lie inside the extents.
  for (GXHANDLE dim : {lin, ver, ali}) {
    const double x0 = gxPropGetFloat(dim, 5052), y0 = gxPropGetFloat(dim, 5053);
    const double x1 = gxPropGetFloat(dim, 5054), y1 = gxPropGetFloat(dim, 5055);
    // Each dimension is exported and read to its end before the next, because the reading calls do
    // not say which entity they mean.
    ASSERT_GT(gxExpEntity(dim, 1), 4);
    for (int n = gxExpGetPline(0.0); n > 0; n = gxExpGetPline(0.0)) {
      double x = 0, y = 0;
      while (gxExpGetVertex(&x, &y)) {
        EXPECT_GE(x, x0 - 1e-6);
        EXPECT_LE(x, x1 + 1e-6);
        EXPECT_GE(y, y0 - 1e-6);
        EXPECT_LE(y, y1 + 1e-6);
      }
    }
  }

  const long long bytes = gxDrwSaveMem(drawing, nullptr, 0);
  ASSERT_GT(bytes, 0);
  std::vector<char> image(static_cast<std::size_t>(bytes));
  ASSERT_EQ(gxDrwSaveMem(drawing, image.data(), static_cast<int>(bytes)), bytes);
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(second, image.data(), bytes, nullptr), 1);
  std::vector<GXHANDLE> loaded;
  GXHANDLE secondModel = gxDrwGetFirstObject(second, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(secondModel); e; e = gxBlockGetNextEnt(secondModel, e)) loaded.push_back(e);
  // Stops the test before the fixed indexes below could run past the end. They rely on the block
  // listing entities in the order they were added: horizontal, vertical, aligned.
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(loaded[0], 6003), 10.0);
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[1], 6004)), u"H=<>");
  // This also shows that the refused write of 1.0 left no trace in the saved drawing.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(loaded[2], 6003), 11.180339887498949);
  for (int id : {6051, 6052, 6053, 6054, 6055, 6056})
    EXPECT_EQ(gxPropGetFloat(loaded[2], id), gxPropGetFloat(ali, id)) << id;
  const long long again = gxDrwSaveMem(second, nullptr, 0);
  ASSERT_EQ(again, bytes);
  std::vector<char> image2(static_cast<std::size_t>(again));
  ASSERT_EQ(gxDrwSaveMem(second, image2.data(), static_cast<int>(again)), again);
  EXPECT_EQ(image, image2);
  // The test created this second drawing itself, so it also deletes it.
  EXPECT_EQ(gxDeleteDrawing(second), 1);
}

}  // namespace
