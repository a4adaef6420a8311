// Block references as a host makes them, built only against vextral64.h and
// libVextral64.so: a block with attribute definitions placed as an array, its
// attribute values set, the drawing saved and read back, drawn off-screen, and the
// hatch explode that now leaves a reference to its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// Binary mode keeps every byte as it is on disk, which the byte-for-byte comparison of two saved
// drawings needs. A file that does not open gives an empty vector, so two missing files would
// compare equal: assert the saves before comparing.
std::vector<char> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests of this class share the drawing, its model space and a scratch folder, all inherited from
// HostDrawingTest. The helpers below build a block in that drawing or look things up by handle and
// keep no state of their own.
class BlockRefHost : public HostDrawingTest {
 protected:
  BlockRefHost() : HostDrawingTest("blockref") {}

  // A 10 x 5 box with two attribute definitions above it.
  GXHANDLE TaggedBlock() {
    GXHANDLE b = gxDrwAddBlock(drawing, u"TAGGED", 0, 0);
    EXPECT_NE(b, nullptr);
    gxBlockAddLine(b, 0, 0, 10, 0);
    gxBlockAddLine(b, 10, 0, 10, 5);
    gxBlockAddLine(b, 10, 5, 0, 5);
    gxBlockAddLine(b, 0, 5, 0, 0);
    // The texts stand at y = 6 and y = 8, clear of the box top at 5. The third argument is the
    // tag, followed by the prompt and the default value. The second tag is given in lower case on
    // purpose: it must read back as NO.
    EXPECT_NE(gxBlockAddAttDef(b, 0, u"NAME", u"Name?", u"anon", 0, 6, 0, 1, 1, 0, 0), nullptr);
    EXPECT_NE(gxBlockAddAttDef(b, 0, u"no.", u"Number?", u"1", 0, 8, 0, 1, 1, 0, 0), nullptr);
    return b;
  }
  // Walks the block in entity order and returns the first entity whose type (5030) matches,
  // passing over those flagged by 5031, which erased entities carry. Null means that no live one
  // exists, and tests use that as a result too.
  GXHANDLE FirstOfType(GXHANDLE block, int type) {
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e))
      if (gxPropGetInt(e, 5030) == type && !gxPropGetBool(e, 5031)) return e;
    return nullptr;
  }
  // Copying into a string makes EXPECT_EQ compare the text and not two addresses.
  static std::u16string Val(GXHANDLE ref, const char16_t* tag) { return gxBlkRefGetAttVal(ref, tag); }
};

TEST_F(BlockRefHost, AnArrayWithAttributesSurvivesSaveAndLoadAndDrawsSixTimes) {
  GXHANDLE block = TaggedBlock();
  GXHANDLE ref = gxBlockAddBlockRef(model, block, 100, 100, 1, 0);
  ASSERT_NE(ref, nullptr);
  // The array is 3 rows 20 apart and 2 columns 30 apart, so six copies. The refused put of 1001
  // rows must leave the 3 in place, which the box and the loaded file confirm further down.
  EXPECT_EQ(gxPropPutInt(ref, 5541, 3), 1);  // rows
  EXPECT_EQ(gxPropPutInt(ref, 5539, 2), 1);  // columns
  EXPECT_EQ(gxPropPutFloat(ref, 5542, 20), 1);
  EXPECT_EQ(gxPropPutFloat(ref, 5540, 30), 1);
  EXPECT_EQ(gxPropPutInt(ref, 5541, 1001), 0) << "more than 1000 rows";

  // A new reference starts with the defaults of its block's definitions. Tags match without regard
  // to case, as No. and name show. A tag the reference lacks reads as ### and cannot be set.
  EXPECT_EQ(Val(ref, u"NAME"), u"anon");
  EXPECT_EQ(Val(ref, u"No."), u"1");
  EXPECT_EQ(Val(ref, u"MISSING"), u"###");
  EXPECT_EQ(gxBlkRefPutAttVal(ref, u"name", u"Kim"), 1);
  EXPECT_EQ(gxBlkRefPutAttVal(ref, u"MISSING", u"x"), 0);
  // Attributes come in the order of their definitions. 5503 is the tag and 5505 the value, and a
  // put through an attribute's handle changes what the reference itself reports.
  GXHANDLE first = gxBlkRefGetFirstAtt(ref);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(first, 5503)), u"NAME");
  EXPECT_EQ(std::u16string(gxPropGetStr(first, 5505)), u"Kim");
  GXHANDLE second = gxBlkRefGetNextAtt(ref, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(second, 5503)), u"NO.");
  EXPECT_EQ(gxPropPutStr(second, 5505, u"42"), 1);
  EXPECT_EQ(gxBlkRefGetNextAtt(ref, second), nullptr);
  // The search needs tag and value to match: 42 was just set, so 41 finds nothing.
  EXPECT_EQ(gxBlockGetBlkRefByTag(model, nullptr, u"NO.", u"42", 0), ref);
  EXPECT_EQ(gxBlockGetBlkRefByTag(model, nullptr, u"NO.", u"41", 0), nullptr);

  // A block may not reach itself.
  EXPECT_EQ(gxBlockAddBlockRef(block, block, 0, 0, 1, 0), nullptr);

  // 5052 to 5055 are the left, bottom, right and top of the box. The right edge is 100 + 30 + 10 =
  // 140, from the last column. The last row's box ends at 100 + 2 * 20 + 5 = 145, and its texts
  // reach higher.
  const double x1 = gxPropGetFloat(ref, 5052), y1 = gxPropGetFloat(ref, 5053);
  const double x2 = gxPropGetFloat(ref, 5054), y2 = gxPropGetFloat(ref, 5055);
  EXPECT_DOUBLE_EQ(x1, 100);
  EXPECT_DOUBLE_EQ(y1, 100);
  EXPECT_DOUBLE_EQ(x2, 140);
  EXPECT_GT(y2, 145);  // the attribute texts stand above the last row's box

  const std::u16string path = (folder / "refs.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  GXHANDLE model2 = gxDrwGetFirstObject(again, 10);
  GXHANDLE ref2 = FirstOfType(model2, 105);
  ASSERT_NE(ref2, nullptr);
  // Both ways of setting a value must survive the file: Kim was put by tag, 42 through the
  // attribute handle.
  EXPECT_EQ(Val(ref2, u"NAME"), u"Kim");
  EXPECT_EQ(Val(ref2, u"NO."), u"42");
  EXPECT_EQ(gxPropGetInt(ref2, 5541), 3);
  EXPECT_EQ(gxPropGetInt(ref2, 5539), 2);
  EXPECT_EQ(std::u16string(gxPropGetStr(ref2, 5531)), u"TAGGED");
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref2, 5054), x2);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref2, 5055), y2);
  // Saved again, the file is the same to the byte.
  const std::u16string path2 = (folder / "refs2.vxl").u16string();
  // This saves the loaded drawing, not the first one, so anything that loading drops, adds or
  // reorders shows up as a byte difference.
  ASSERT_EQ(gxDrwSave(again, path2.c_str(), 0, nullptr), 1);
  gxDeleteDrawing(again);
  EXPECT_EQ(ReadAll(folder / "refs.vxl"), ReadAll(folder / "refs2.vxl"));

  // Off-screen: each of the six instance boxes shows something at its middle row.
  const int w = 200, h = 200;
  // Each pixel is half a unit, so 200 pixels cover x and y from 90 to 190, which takes in the
  // whole array with a margin.
  const double px = 0.5, ox = 90, oy = 90;
  // With a null buffer the call only returns the size needed. The second call must get a buffer of
  // that size and return the same number. The picture starts with a 40-byte header, so a usable
  // size is above 40.
  const int size = gxBlockRasterizeMem(model, nullptr, ox, oy, ox + w * px, oy + h * px, w, h);
  ASSERT_GT(size, 40);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  ASSERT_EQ(gxBlockRasterizeMem(model, dib.data(), ox, oy, ox + w * px, oy + h * px, w, h), size);
  // Rows of a DIB are padded to a multiple of 4 bytes. Here 200 * 3 = 600 needs no padding, but
  // another width would.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  // Row 0 is the lowest row of the picture, so the row number grows with y. The three colour bytes
  // are packed into one number only to compare pixels for equality.
  auto pixel = [&](int col, int row) {
    const std::uint8_t* p = dib.data() + 40 + static_cast<std::size_t>(row) * rowBytes + 3 * col;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  };
  // The last column of the top row lies near (190, 190), beyond all copies and their texts, so it
  // shows the plain background.
  const std::uint32_t background = pixel(w - 1, h - 1);
  int instances = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) {
      // The left edge of instance (r, c) at x = 100 + 30 c, from y = 100 + 20 r to + 5.
      const int col = static_cast<int>((100 + 30 * c - ox) / px);
      bool drawn = false;
      // Two columns either side allow for rounding of the line's position. Rows run from y + 1 to
      // y + 4, so the horizontal edges cannot count as a hit. For the first copy that is column
      // 20, rows 22 to 27; for the second column it is column 80.
      for (int dc = -2; dc <= 2 && !drawn; ++dc)
        for (int row = static_cast<int>((101 + 20 * r - oy) / px); row < static_cast<int>((104 + 20 * r - oy) / px); ++row)
          if (pixel(col + dc, row) != background) drawn = true;
      instances += drawn;
    }
  }
  EXPECT_EQ(instances, 6);
}

// A reference's box holds what it draws: an invisible attribute definition of a block
// drawn inside another block (one level down or two) adds nothing to it, a visible one
// adds its attribute's text.
TEST_F(BlockRefHost, TheBoxLeavesOutInvisibleDefinitionsOfNestedBlocks) {
  GXHANDLE inner = gxDrwAddBlock(drawing, u"INNER", 0, 0);
  ASSERT_NE(inner, nullptr);
  gxBlockAddLine(inner, 0, 0, 10, 5);
  // The second argument 1 makes the definition invisible. Its text at y = -50 lies far below the
  // line, so the box bottom would drop well under 0 if it were counted.
  ASSERT_NE(gxBlockAddAttDef(inner, 1, u"SECRET", u"", u"far below", 0, -50, 0, 2, 1, 0, 0), nullptr);
  GXHANDLE outer = gxDrwAddBlock(drawing, u"OUTER", 0, 0);
  ASSERT_NE(gxBlockAddBlockRef(outer, inner, 0, 0, 1, 0), nullptr);
  GXHANDLE outermost = gxDrwAddBlock(drawing, u"OUTERMOST", 0, 0);
  ASSERT_NE(gxBlockAddBlockRef(outermost, outer, 0, 0, 1, 0), nullptr);
  // The same box, 100 to 110 by 0 to 5, is expected whether the invisible definition belongs to
  // the referenced block itself or lies one or two levels down.
  for (GXHANDLE block : {inner, outer, outermost}) {
    GXHANDLE ref = gxBlockAddBlockRef(model, block, 100, 0, 1, 0);
    ASSERT_NE(ref, nullptr);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5052), 100);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5053), 0);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5054), 110);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5055), 5);
  }
  // A visible definition of the nested block shows its text below the line.
  GXHANDLE shown = gxDrwAddBlock(drawing, u"SHOWN", 0, 0);
  gxBlockAddLine(shown, 0, 0, 10, 5);
  ASSERT_NE(gxBlockAddAttDef(shown, 0, u"PART", u"", u"A-17", 0, -50, 0, 2, 1, 0, 0), nullptr);
  GXHANDLE around = gxDrwAddBlock(drawing, u"AROUND", 0, 0);
  ASSERT_NE(gxBlockAddBlockRef(around, shown, 0, 0, 1, 0), nullptr);
  GXHANDLE ref = gxBlockAddBlockRef(model, around, 100, 0, 1, 0);
  ASSERT_NE(ref, nullptr);
  // The text stands at -50 with height 2. The looser limit of -45 keeps the test free of the exact
  // letter shapes.
  EXPECT_LT(gxPropGetFloat(ref, 5053), -45);
}

TEST_F(BlockRefHost, ReferencesByIdBindAfterLoadingAndMissingOnesGo) {
  GXHANDLE block = TaggedBlock();
  // Ids that cannot name a block are refused at once: zero, an empty text, and 17 hex digits,
  // where 16 already fill 64 bits. A well-formed id without a block is accepted, because it is
  // bound only on loading.
  EXPECT_EQ(gxBlockAddBlockRefID(model, 0, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(gxBlockAddBlockRefIDH(model, u"", 0, 0, 1, 0), nullptr);
  EXPECT_EQ(gxBlockAddBlockRefIDH(model, u"12345678901234567", 0, 0, 1, 0), nullptr);
  ASSERT_NE(gxBlockAddBlockRefIDH(model, u"7FFFFFF0", 5, 5, 1, 0), nullptr);  // no such block
  ASSERT_NE(gxBlockAddBlockRef(model, block, 0, 0, 2, 0), nullptr);
  std::vector<std::uint8_t> memory(1 << 20);
  // The return value is the number of bytes written, and the load is given exactly that many, not
  // the size of the whole buffer.
  const long long size = gxDrwSaveMem(drawing, memory.data(), static_cast<int>(memory.size()));
  ASSERT_GT(size, 0);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(again, memory.data(), size, nullptr), 1);
  GXHANDLE model2 = gxDrwGetFirstObject(again, 10);
  int live = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model2); e; e = gxBlockGetNextEnt(model2, e))
    if (gxPropGetInt(e, 5030) == 105 && !gxPropGetBool(e, 5031)) ++live;
  EXPECT_EQ(live, 1) << "the reference to a missing block is erased after loading";
  gxDeleteDrawing(again);
}

TEST_F(BlockRefHost, AnArrayExplodesIntoEveryCopyAtItsPlace) {
  GXHANDLE block = gxDrwAddBlock(drawing, u"PAD", 0, 0);
  ASSERT_NE(block, nullptr);
  gxBlockAddLine(block, 0, 0, 2, 1);
  GXHANDLE ref = gxBlockAddBlockRef(model, block, 100, 0, 1, 0);
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(gxPropPutInt(ref, 5541, 3), 1);  // rows
  ASSERT_EQ(gxPropPutInt(ref, 5539, 4), 1);  // columns
  ASSERT_EQ(gxPropPutFloat(ref, 5542, 6), 1);
  ASSERT_EQ(gxPropPutFloat(ref, 5540, 10), 1);
  gxEntUpdate(ref);
  // The box is copied before the explode, which replaces the reference with its parts, and serves
  // as the measure for them afterwards.
  const double box[4] = {gxPropGetFloat(ref, 5052), gxPropGetFloat(ref, 5053), gxPropGetFloat(ref, 5054),
                         gxPropGetFloat(ref, 5055)};
  ASSERT_EQ(gxEntExplode(ref, 0, 1), 1);
  std::vector<std::pair<double, double>> starts;
  // The limits start inside out, so the first line found sets all four.
  double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
    if (gxPropGetBool(e, 5031) || gxPropGetInt(e, 5030) != 101) continue;
    starts.emplace_back(gxPropGetFloat(e, 5052), gxPropGetFloat(e, 5053));
    x1 = std::min(x1, gxPropGetFloat(e, 5052));
    y1 = std::min(y1, gxPropGetFloat(e, 5053));
    x2 = std::max(x2, gxPropGetFloat(e, 5054));
    y2 = std::max(y2, gxPropGetFloat(e, 5055));
  }
  ASSERT_EQ(starts.size(), 12u) << "3 rows of 4 copies";
  // A line's lower left corner is its start, as it runs up to the right. Copy (r, c) therefore
  // starts at (100 + 10c, 6r), for example (130, 12) for the last. Exact comparison works because
  // these are small whole numbers.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NE(std::find(starts.begin(), starts.end(), std::make_pair(100.0 + 10 * c, 6.0 * r)), starts.end())
          << "row " << r << ", column " << c;
  // The parts reach exactly as far as the reference did.
  EXPECT_NEAR(x1, box[0], 1e-9);
  EXPECT_NEAR(y1, box[1], 1e-9);
  EXPECT_NEAR(x2, box[2], 1e-9);
  EXPECT_NEAR(y2, box[3], 1e-9);
  // The last copy starts at (130, 12) and its line adds (2, 1), giving 132 and 13.
  EXPECT_NEAR(x2, 132, 1e-9);
  EXPECT_NEAR(y2, 13, 1e-9);
}

TEST_F(BlockRefHost, HatchExplodeLeavesAReferenceToItsLines) {
  GXHANDLE outline = gxBlockAddPolyline(model, 0, 1, 0);
  gxPlineAddVer(outline, nullptr, 0, 0);
  gxPlineAddVer(outline, nullptr, 20, 0);
  gxPlineAddVer(outline, nullptr, 20, 20);
  gxPlineAddVer(outline, nullptr, 0, 20);
  gxPlineEnd(outline);
  // The hatch takes its boundary from the selection, so the outline is selected first. It is
  // deselected afterwards, so that the explode acts on the hatch alone.
  gxBlockSelectEnt(model, outline, 1);
  GXHANDLE hatch = gxBlockAddHatch(model, u"", u"0,0,0,0,0.01", 100, 0);
  ASSERT_NE(hatch, nullptr);
  gxBlockSelectEnt(model, outline, 0);
  ASSERT_EQ(gxBlockSelectEnt(model, hatch, 1), 1);
  EXPECT_EQ(gxBlockSelExplode(model), 1);
  GXHANDLE lines = gxDrwGetObjectByName(drawing, 10, u"Hatch_1");
  ASSERT_NE(lines, nullptr);
  GXHANDLE ref = FirstOfType(model, 105);
  ASSERT_NE(ref, nullptr) << "a reference to Hatch_1, not loose lines";
  EXPECT_EQ(std::u16string(gxPropGetStr(ref, 5531)), u"Hatch_1");
  EXPECT_EQ(FirstOfType(model, 101), nullptr);
}

TEST_F(BlockRefHost, AnExternalReferenceFollowsItsFileAndSurvivesSaveAndLoad) {
  // The referenced drawing: a 10 x 5 diagonal in model space.
  const std::filesystem::path planFile = folder / "plan.vxl";
  // The lambda must return void for ASSERT_EQ to compile, and a failed assertion leaves only the
  // lambda, not the test.
  auto writePlan = [&](double width) {
    GXHANDLE plan = gxCreateDrawing();
    gxBlockAddLine(gxDrwGetFirstObject(plan, 10), 0, 0, width, 5);
    ASSERT_EQ(gxDrwSave(plan, planFile.u16string().c_str(), 0, nullptr), 1);
    gxDeleteDrawing(plan);
  };
  writePlan(10);
  // The count covers the whole process and takes no drawing, so the test compares against the
  // value found at the start.
  const int before = gxXrefCount();
  GXHANDLE x = gxBlockAddXref(model, planFile.u16string().c_str(), 100, 100, 2, 2, 3.141592653589793 / 2);
  ASSERT_NE(x, nullptr);
  GXHANDLE same = gxBlockAddXref(model, planFile.u16string().c_str(), 0, 0, 1, 1, 0);
  EXPECT_EQ(gxXrefCount(), before + 1) << "one shared record for the file";
  EXPECT_EQ(gxBlockAddXref(model, u"", 0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(gxXrefReloadAll(), 0);
  // Scaled by 2 the diagonal spans 20 x 10. A quarter turn makes that x from -10 to 0 and y from 0
  // to 20, and placing it at (100, 100) gives 90 to 100 by 100 to 120.
  ASSERT_EQ(gxBlockUpdate(model, 1, x), 1);
  EXPECT_NEAR(gxPropGetFloat(x, 5052), 90, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(x, 5053), 100, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(x, 5054), 100, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(x, 5055), 120, 1e-9);
  EXPECT_EQ(std::u16string(gxPropGetStr(x, 5842)), u"plan.vxl");

  // The file touched on disk is read again.
  writePlan(20);
  // The time is pushed 5 seconds ahead because a rewrite this soon after the first could carry the
  // same timestamp and look unchanged.
  std::filesystem::last_write_time(planFile, std::filesystem::last_write_time(planFile) + std::chrono::seconds(5));
  // The answer counts files, not references: two references use this one. The second, at scale 1
  // and the origin, then reaches x = 20.
  EXPECT_EQ(gxXrefReloadChanged(), 1);
  ASSERT_EQ(gxBlockUpdate(model, 1, same), 1);
  EXPECT_NEAR(gxPropGetFloat(same, 5054), 20, 1e-9);

  // Saved and read back: the reference keeps its file and placement.
  const std::u16string path = (folder / "with-xref.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  GXHANDLE x2 = FirstOfType(gxDrwGetFirstObject(again, 10), 199);
  ASSERT_NE(x2, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(x2, 5841)), planFile.u16string());
  EXPECT_DOUBLE_EQ(gxPropGetFloat(x2, 5846), 2);
  // The loaded reference joins the existing record for the same file and adds none.
  EXPECT_EQ(gxXrefCount(), before + 1);
  gxDeleteDrawing(again);
}

TEST_F(BlockRefHost, ALayoutViewportKeepsItsViewAndLayerRecords) {
  gxBlockAddLine(model, 0, 0, 200, 100);
  GXHANDLE layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 0, 0);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(gxBlockAddViewport(model, 0, 0, 20, 20, 0, 0, 1, 0), nullptr) << "model space takes none";
  GXHANDLE vp = gxBlockAddViewport(layout, 0, 0, 20, 20, 0, 0, 0, 0);
  ASSERT_NE(vp, nullptr);
  // With zeros for the view, the viewport fits the model: centre (100, 50) of the 200 x 100 line,
  // and 200 / 20 = 10 model units per paper unit plus 2 percent, so 10.2. The width decides, as
  // the height would need only 5.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(vp, 5713), 100);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(vp, 5714), 50);
  EXPECT_NEAR(gxPropGetFloat(vp, 5715), 10.2, 1e-12);
  EXPECT_EQ(gxVportSetView(vp, 40, 30, 4, 0), 1);
  // The view is set through gxVportSetView or the texts only: value puts are refused.
  for (int id : {5713, 5714, 5715, 5716}) {
    const double was = gxPropGetFloat(vp, id);
    EXPECT_EQ(gxPropPutFloat(vp, id, 7), 0) << id;
    EXPECT_EQ(gxPropGetFloat(vp, id), was) << id;
  }

  GXHANDLE layer = gxDrwGetFirstObject(drawing, 1);
  ASSERT_NE(layer, nullptr);
  // Command 2 gives the viewport a record for the layer. Repeating it succeeds without adding a
  // second record, which the removals after loading prove.
  EXPECT_EQ(gxVportLayerCmd(vp, 2, layer), 1);
  EXPECT_EQ(gxVportLayerCmd(vp, 2, layer), 1);
  EXPECT_EQ(gxVportLayerCmd(vp, 2, vp), 0) << "not a layer";
  EXPECT_EQ(gxVportLayerCmd(vp, 9, layer), 0);
  // Through the override the layer's visibility is the viewport's record.
  EXPECT_EQ(gxVportLayerCmd(vp, 4, nullptr), 1);
  // Between command 4 and command 5 a put on the layer's handle goes to the viewport's record, so
  // the order of these calls decides which of the two changes.
  EXPECT_EQ(gxPropPutBool(layer, 4115, 0), 1);
  EXPECT_EQ(gxPropGetBool(layer, 4115), 0);
  EXPECT_EQ(gxPropGetStr2(layer, 4002), 0) << "the name is no viewport property";
  EXPECT_EQ(gxVportLayerCmd(vp, 5, nullptr), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(layer, 4002)), u"0");
  EXPECT_EQ(gxPropGetBool(layer, 4115), 1) << "the layer itself stayed on";
  // An unknown command answers 0 and ends the override too, so later layer puts
  // reach the layer again and not the viewport's record.
  for (int unknown : {0, 6, 9, -1}) {
    ASSERT_EQ(gxVportLayerCmd(vp, 4, nullptr), 1);
    EXPECT_EQ(gxPropGetBool(layer, 4115), 0) << unknown;
    EXPECT_EQ(gxVportLayerCmd(vp, unknown, nullptr), 0) << unknown;
    EXPECT_EQ(gxPropGetBool(layer, 4115), 1) << "the override ended: " << unknown;
    EXPECT_EQ(std::u16string(gxPropGetStr(layer, 4002)), u"0") << unknown;
  }
  EXPECT_EQ(gxPropPutBool(layer, 4115, 0), 1);
  EXPECT_EQ(gxPropGetBool(layer, 4115), 0) << "the put reached the layer";
  ASSERT_EQ(gxVportLayerCmd(vp, 4, nullptr), 1);
  EXPECT_EQ(gxPropGetBool(layer, 4115), 0) << "the viewport's record kept its own value";
  EXPECT_EQ(gxVportLayerCmd(vp, 5, nullptr), 1);
  EXPECT_EQ(gxPropPutBool(layer, 4115, 1), 1);

  const std::u16string path = (folder / "sheet.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  GXHANDLE vp2 = nullptr;
  // The viewport sits in the layout's block, not in model space, so the blocks are searched in
  // turn until one holds it.
  for (GXHANDLE b = gxDrwGetFirstObject(again, 10); b && !vp2; b = gxDrwGetNextObject(again, b))
    vp2 = FirstOfType(b, 116);
  ASSERT_NE(vp2, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(vp2, 5713), 40);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(vp2, 5715), 4);
  // Command 3 removes the record and answers 1 only if there was one, so the second call gets 0.
  EXPECT_EQ(gxVportLayerCmd(vp2, 3, gxDrwGetFirstObject(again, 1)), 1) << "its one layer record came back";
  EXPECT_EQ(gxVportLayerCmd(vp2, 3, gxDrwGetFirstObject(again, 1)), 0);

  // The override never outlives its viewport.
  EXPECT_EQ(gxVportLayerCmd(vp2, 4, nullptr), 1);
  // The drawing is deleted while the override is still on. The first drawing's layer must give its
  // name again, which it refuses under an override.
  gxDeleteDrawing(again);
  EXPECT_EQ(std::u16string(gxPropGetStr(layer, 4002)), u"0");
}

TEST_F(BlockRefHost, BadHandlesAreRefusedByEveryReferenceExport) {
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE goneModel = gxDrwGetFirstObject(other, 10);
  GXHANDLE goneLine = gxBlockAddLine(goneModel, 0, 0, 1, 1);
  ASSERT_EQ(gxDeleteDrawing(other), 1);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 1, 1);
  GXHANDLE block = TaggedBlock();
  // The bad handles are null, a block and a line of a deleted drawing, and two live objects of the
  // wrong kind. The cast on null gives the list a single element type, without which it would not
  // compile.
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), goneModel, goneLine, drawing, line}) {
    EXPECT_EQ(gxBlockAddBlockRef(bad, block, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxBlockAddBlockRef(model, bad, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxBlockAddBlockRefID(bad, 5, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxBlockAddBlockRefIDH(bad, u"5", 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxBlockAddXref(bad, u"x.vxl", 0, 0, 1, 1, 0), nullptr);
    EXPECT_EQ(gxBlockAddViewport(bad, 0, 0, 1, 1, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(gxBlkRefAddAtt(bad, u"T", u"V"), nullptr);
    EXPECT_EQ(gxBlkRefGetFirstAtt(bad), nullptr);
    EXPECT_EQ(gxBlkRefGetNextAtt(bad, bad), nullptr);
    EXPECT_EQ(gxBlkRefGetAtt(bad, u"T"), nullptr);
    EXPECT_EQ(std::u16string(gxBlkRefGetAttVal(bad, u"T")), u"###");
    EXPECT_EQ(gxBlkRefPutAttVal(bad, u"T", u"V"), 0);
    EXPECT_EQ(gxBlockGetBlkRefByTag(bad, nullptr, u"T", u"", 0), nullptr);
    EXPECT_EQ(gxVportSetView(bad, 0, 0, 1, 0), 0);
    EXPECT_EQ(gxVportLayerCmd(bad, 1, nullptr), 0);
    EXPECT_EQ(gxPropPutStr(bad, 5505, u"x"), 0);
  }
  // An attribute handle of a reference that is gone is stale.
  GXHANDLE ref = gxBlockAddBlockRef(model, block, 0, 0, 1, 0);
  GXHANDLE att = gxBlkRefGetFirstAtt(ref);
  ASSERT_NE(att, nullptr);
  // Clearing the block takes the reference and its attributes away, while the host still holds the
  // attribute's handle. Reads and writes through it must fail with 0.
  ASSERT_EQ(gxBlockClear(model, nullptr), 1);
  EXPECT_EQ(gxPropPutStr(att, 5505, u"x"), 0);
  EXPECT_EQ(gxPropGetStr2(att, 5503), 0);
}

}  // namespace
