// A host builds a drawing of multi-line text, dimensions of every kind and a
// leader through the library's exports only: it takes each one's strokes out,
// draws the drawing off-screen, saves it, reads it back property by property, and
// opens a DXF file with multi-line text through the DXF plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// An axis-aligned box in drawing units. ExtentsOf fills it by position from properties 5052 to
// 5055, so the field order x0, y0, x1, y1 has to match the order of those reads.
struct Extents {
  double x0, y0, x1, y1;
};

Extents ExtentsOf(GXHANDLE e) {
  return {gxPropGetFloat(e, 5052), gxPropGetFloat(e, 5053), gxPropGetFloat(e, 5054), gxPropGetFloat(e, 5055)};
}

// The entity's exported strokes: their vertex count, every vertex checked against
// its extents.
int StrokesInside(GXHANDLE e) {
  const Extents box = ExtentsOf(e);
  // An inverted or flat box would make the vertex checks below meaningless, so both sides must
  // have a real size.
  EXPECT_LT(box.x0, box.x1);
  EXPECT_LT(box.y0, box.y1);
  EXPECT_GT(gxExpEntity(e, 1), 0);
  int vertices = 0;
  // The same call starts and advances the loop, because it takes the next stroke each time; a
  // result of 0 ends the list.
  for (int n = gxExpGetPline(0.0); n > 0; n = gxExpGetPline(0.0)) {
    double x = 0, y = 0;
    while (gxExpGetVertex(&x, &y)) {
      ++vertices;
      EXPECT_GE(x, box.x0 - 1e-6);
      EXPECT_LE(x, box.x1 + 1e-6);
      EXPECT_GE(y, box.y0 - 1e-6);
      EXPECT_LE(y, box.y1 + 1e-6);
    }
  }
  return vertices;
}

// Saves in two calls: a null buffer only asks for the byte count, then a buffer of that size is
// filled and the count must agree.
std::vector<char> SaveImage(GXHANDLE drawing) {
  const long long bytes = gxDrwSaveMem(drawing, nullptr, 0);
  EXPECT_GT(bytes, 0);
  // EXPECT_GT doesn't stop the function, so a failed size of 0 or less is turned into an empty
  // buffer instead of a huge allocation.
  std::vector<char> image(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
  EXPECT_EQ(gxDrwSaveMem(drawing, image.data(), static_cast<int>(bytes)), bytes);
  return image;
}

// Collects the entities in the block's own order. The round trip below compares by index, so it
// relies on this order being the order of creation.
std::vector<GXHANDLE> EntitiesOf(GXHANDLE drawing) {
  std::vector<GXHANDLE> out;
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) out.push_back(e);
  return out;
}

class DimTextHost : public HostDrawingTest {
 protected:
  DimTextHost() : HostDrawingTest("dimtext") {}
};

TEST_F(DimTextHost, EveryKindExportsDrawsSavesAndReadsBack) {
  for (GXHANDLE made : {gxBlockAddDimAng(nullptr, 0, 0, 1, 0, 0, 1, 1, 1, 0.5, nullptr),
                        gxBlockAddDimRad(nullptr, 0, 0, 1, 0, 2, 0, nullptr),
                        gxBlockAddDimOrd(nullptr, 0, 0, 1, 1, 1, nullptr),
                        gxBlockAddLeader(nullptr, u"x", 0, 0, 1, 5, 5, 0, 0)}) {
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(gxGetErrorCode(), 1);
  }
  GXHANDLE mtext = gxBlockAddMText(model, u"{\\H2;a}b\\Pline 2", 0, 40, 0, 0, 0, 2.5, 1.0);
  // The same two points, (0,0) and (10,5), serve both dimensions: at angle 0 the linear one
  // measures only the x distance, 10, while the aligned one measures sqrt(100 + 25) = 11.18.
  GXHANDLE lin = gxBlockAddDimLin(model, 0, 0, 10, 5, 5, 8, 0.0, nullptr);
  GXHANDLE ali = gxBlockAddDimAli(model, 0, 0, 10, 5, 2, 9, nullptr);
  GXHANDLE ang = gxBlockAddDimAng(model, 0, 0, 10, 0, 0, 10, 5, 5, 0.5, nullptr);
  // The two lines run along y = 0 and y = x, which meet at the origin at 45 degrees.
  GXHANDLE ang4 = gxBlockAddDimAng2(model, 20, 0, 10, 0, 20, 20, 10, 10, 5, 1, 0.5, u"<> deg");
  GXHANDLE rad = gxBlockAddDimRad(model, 0, 0, 10, 0, 20, 10, nullptr);
  // The polar form of a text offset of (20,10): atan(10 / 20) = 0.46365 and sqrt(400 + 100) =
  // 22.3607.
  GXHANDLE dia = gxBlockAddDimDia2(model, 40, 0, 10, 0.4636476090008061, 22.360679774997898, nullptr);
  GXHANDLE ord = gxBlockAddDimOrd(model, 12.5, 3, 12.5, 20, 1, nullptr);
  GXHANDLE leader = gxBlockAddLeader(model, u"first\\Psecond", 60, 30, 5, 40, 20, 0, 1);
  // This order is shared by types, numbers and texts below and by the entities read back, so a new
  // entity needs its row at the same index in each of them.
  const std::vector<GXHANDLE> all = {mtext, lin, ali, ang, ang4, rad, dia, ord, leader};
  const int types[] = {122, 131, 132, 136, 136, 134, 135, 133, 137};
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_NE(all[i], nullptr) << i;
    EXPECT_EQ(gxPropGetInt(all[i], 5030), types[i]) << i;
    EXPECT_GT(StrokesInside(all[i]), 4) << i;
  }

  // The measurements and the geometry the creators give.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(lin, 6003), 10.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ali, 6003), 11.180339887498949);
  EXPECT_NEAR(gxPropGetFloat(ang, 6003), M_PI / 2, 1e-12);
  // The arc passes through (5,5), so its radius is sqrt(50) = 7.0711. The expected point lies on
  // it at 22.5 degrees, a quarter of the right angle: 7.0711 * cos = 6.5328 and 7.0711 * sin =
  // 2.7060.
  EXPECT_NEAR(gxPropGetFloat(ang, 6029), 6.5328148, 1e-7);
  EXPECT_NEAR(gxPropGetFloat(ang, 6030), 2.7059805, 1e-7);
  EXPECT_NEAR(gxPropGetFloat(ang4, 6003), M_PI / 4, 1e-12);
  EXPECT_EQ(std::u16string(gxPropGetStr(ang4, 6004)), u"<> deg");
  EXPECT_NEAR(gxPropGetFloat(rad, 6003), 10.0, 1e-12);
  // The point on the circle turns towards the text at (20,10): 10 * 20 / sqrt(500) = 8.9443 and 10
  // * 10 / sqrt(500) = 4.4721.
  EXPECT_NEAR(gxPropGetFloat(rad, 6088), 8.9442719, 1e-7);
  EXPECT_NEAR(gxPropGetFloat(rad, 6089), 4.4721360, 1e-7);
  EXPECT_NEAR(gxPropGetFloat(dia, 6003), 20.0, 1e-12);
  EXPECT_EQ(gxPropGetFloat(ord, 6003), 12.5);
  // The width is read from the entity, so the expected positions don't depend on font metrics.
  // With a width of 10, P2.x would be 60 - 5 - 0.625 = 54.375 and P1.x, a landing of 5 further
  // left, 49.375.
  const double gap = 0.625, width = gxPropGetFloat(leader, 6216);
  EXPECT_GT(width, 0.0);
  EXPECT_NEAR(gxPropGetFloat(leader, 6211), 60 - width / 2 - gap, 1e-9);  // P2.x
  EXPECT_NEAR(gxPropGetFloat(leader, 6209), 60 - width / 2 - gap - 5, 1e-9);  // P1.x
  EXPECT_EQ(gxPropGetInt(leader, 6204), 1);
  EXPECT_EQ(gxPropPutFloat(leader, 6213, -1.0), 0);  // a negative landing is refused
  EXPECT_EQ(gxPropPutFloat(rad, 6003, 1.0), 0);      // the measurement is read-only

  // Off-screen the drawing is not blank.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  // Joins all the boxes; the start values are inverted so that the first entity replaces them.
  for (GXHANDLE e : all) {
    const Extents b = ExtentsOf(e);
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  const int w = 240, h = 160;
  const int size = gxBlockRasterizeMem(model, nullptr, x0 - 1, y0 - 1, x1 + 1, y1 + 1, w, h);
  ASSERT_GT(size, 40);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  ASSERT_EQ(gxBlockRasterizeMem(model, dib.data(), x0 - 1, y0 - 1, x1 + 1, y1 + 1, w, h), size);
  // Rows of 24-bit pixels are padded to a multiple of 4 bytes. At 240 pixels that is 720 already,
  // but another width would need the padding.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  auto pixel = [&](int col, int row) {
    // The pixels start after the 40-byte bitmap header.
    const std::uint8_t* p = dib.data() + 40 + static_cast<std::size_t>(row) * rowBytes + 3 * col;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  };
  // The one-unit margin around the joined extents keeps strokes off the corner, so this pixel
  // shows the background.
  const std::uint32_t background = pixel(0, 0);
  int drawn = 0;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) drawn += pixel(c, r) != background;
  EXPECT_GT(drawn, 200);

  // Saved at the current version and read back, every property returns and the
  // file saves again to the byte.
  const std::vector<char> image = SaveImage(drawing);
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(second, image.data(), static_cast<long long>(image.size()), nullptr), 1);
  const std::vector<GXHANDLE> back = EntitiesOf(second);
  // The loops below index both lists together, so a different count has to stop the test here.
  ASSERT_EQ(back.size(), all.size());
  const std::vector<std::vector<int>> numbers = {
      {5455, 5456, 5458, 5462, 5463},
      {6003, 6121, 6122, 6123, 6124, 6125, 6126, 6127},
      {6003, 6051, 6052, 6053, 6054, 6055, 6056},
      {6003, 6013, 6014, 6015, 6016, 6017, 6018, 6029, 6030, 6033, 6034},
      {6003, 6015, 6016, 6017, 6018, 6023, 6024, 6027, 6028, 6029, 6030, 6033, 6034},
      {6003, 6086, 6087, 6088, 6089, 6090, 6091},
      {6003, 6071, 6072, 6073, 6074, 6075, 6076, 6077, 6078},
      {6003, 6102, 6103, 6104, 6105},
      {6205, 6206, 6207, 6208, 6209, 6210, 6211, 6212, 6213, 6216, 6217},
  };
  const std::vector<int> texts[] = {{5451, 5452}, {6001, 6004}, {6001, 6004}, {6001, 6004}, {6001, 6004},
                                    {6001, 6004}, {6001, 6004}, {6001, 6004}, {6202, 6203}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(gxPropGetInt(back[i], 5030), types[i]);
    // Values are compared exactly, without tolerance; only the extents further down are allowed
    // 1e-9.
    for (int id : numbers[i]) EXPECT_EQ(gxPropGetFloat(back[i], id), gxPropGetFloat(all[i], id)) << i << " " << id;
    for (int id : texts[i])
      EXPECT_EQ(std::u16string(gxPropGetStr(back[i], id)), std::u16string(gxPropGetStr(all[i], id))) << i << " " << id;
    for (int id : {5052, 5053, 5054, 5055})
      EXPECT_NEAR(gxPropGetFloat(back[i], id), gxPropGetFloat(all[i], id), 1e-9) << i << " " << id;
  }
  EXPECT_EQ(gxPropGetInt(back[8], 6204), 1);
  // Equal bytes also catch a loss in data that none of the listed properties shows.
  EXPECT_EQ(SaveImage(second), image);
  EXPECT_EQ(gxDeleteDrawing(second), 1);
}

TEST_F(DimTextHost, PolarCreatorsAndTheOrdinateDatum) {
  // The radial creator takes the text distance's size, the diametric one its sign.
  GXHANDLE rad = gxBlockAddDimRad2(model, 1, 2, 10, 0, -20, nullptr);
  ASSERT_NE(rad, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(rad, 6090), 21.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(rad, 6088), 11.0);
  // Here the sign counts: the text goes to x = 1 - 5 = -4, and the point at 6073 follows to that
  // side, 1 - 10 = -9. The measurement remains the full diameter, 20.
  GXHANDLE dia = gxBlockAddDimDia2(model, 1, 2, 10, 0, -5, u"D<>");
  ASSERT_NE(dia, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(dia, 6077), -4.0);
  EXPECT_NEAR(gxPropGetFloat(dia, 6073), -9.0, 1e-12);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(dia, 6003), 20.0);
  EXPECT_EQ(std::u16string(gxPropGetStr(dia, 6004)), u"D<>");
  // With the flag at 0 the dimension reads the y of (12.5, 3); the flag of 1 in the test above
  // reads the x.
  GXHANDLE ord = gxBlockAddDimOrd(model, 12.5, 3, 30, 3, 0, nullptr);
  ASSERT_NE(ord, nullptr);
  EXPECT_EQ(gxPropGetFloat(ord, 6003), 3.0);
  EXPECT_EQ(gxPropGetInt(ord, 6101), 0);
}

TEST_F(DimTextHost, DxfMultiLineTextOpensThroughThePlugin) {
  const std::filesystem::path file = folder / "notes.dxf";
  {
    // The inner scope closes the stream, so the whole file is on disk before the load.
    std::ofstream out(file);
    // DXF alternates group codes and values, one per line. The STYLE table comes first, so that
    // the MTEXT's group 7 can name NOTES.
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nNOTES\n70\n0\n40\n0\n41\n1\n3\nsimplex.shx\n"
           "0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n7\nNOTES\n10\n5\n20\n6\n40\n2.5\n41\n30\n71\n5\n"
           "1\none\\Ptwo\n0\nENDSEC\n0\nEOF\n";
  }
  GXHANDLE opened = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(opened, file.u16string().c_str(), nullptr), 1);
  const std::vector<GXHANDLE> entities = EntitiesOf(opened);
  ASSERT_EQ(entities.size(), 1u);
  GXHANDLE t = entities[0];
  EXPECT_EQ(gxPropGetInt(t, 5030), 122);
  // The paragraph mark stays in the stored text as written; it isn't turned into a line break.
  EXPECT_EQ(std::u16string(gxPropGetStr(t, 5452)), u"one\\Ptwo");
  EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5458), 2.5);
  EXPECT_EQ(gxPropGetInt(t, 5454), 4);  // attachment 5: middle centre
  EXPECT_EQ(std::u16string(gxPropGetStr(t, 5451)), u"NOTES");
  EXPECT_GT(StrokesInside(t), 10);
  EXPECT_EQ(gxDeleteDrawing(opened), 1);
}

}  // namespace
