// Entities, their grips and edits, the drawing files and the view as an outside
// host meets them: built only against vextral64.h and libVextral64.so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// A null result becomes a visible text, because building a string from a null pointer is undefined
// and would hide which comparison failed.
std::u16string S(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// A file that cannot be opened gives an empty vector, and two of those compare equal; assert that
// the saves succeeded before comparing.
std::vector<char> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Global because the event takes a plain function pointer, which cannot carry the test object. It
// outlives a single test, so clear it before collecting.
std::vector<int> changedProps;
// Property 12021 of the event record gives the id of the property that changed.
void OnPropChanged(GXHANDLE record) { changedProps.push_back(gxPropGetInt(record, 12021)); }

class EntitiesViewHost : public HostDrawingTest {
 protected:
  EntitiesViewHost() : HostDrawingTest("entities-view") {}

  // Erased entities are not met on this walk: after an undo the count drops to 0 although the old
  // handles can still be asked whether they are erased.
  int CountEntities(GXHANDLE block) {
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ++n;
    return n;
  }
};

// Widths put on single vertices make the polyline wide: they are drawn (the
// extents hold the band), and they are kept by the drawing file.
TEST_F(EntitiesViewHost, WidthsPutOnVerticesAreDrawnAndSaved) {
  gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0, 0);
  GXHANDLE p = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  GXHANDLE a = gxPlineAddVer(p, nullptr, 0, 0);
  gxPlineAddVer(p, nullptr, 10, 0);
  // The widths sit on the vertex where the segment starts, so the band narrows from 4 at x = 0 to
  // 2 at x = 10.
  ASSERT_EQ(gxPropPutFloat(a, 10012, 4.0), 1);
  ASSERT_EQ(gxPropPutFloat(a, 10013, 2.0), 1);
  gxPlineEnd(p);
  ASSERT_EQ(gxEntUpdate(p), 1);
  // Half of the start width 4 lies on each side of y = 0, which gives extents from -2 to 2. The
  // bare centre line would give 0 for both.
  EXPECT_NEAR(gxPropGetFloat(p, 5053), -2.0, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(p, 5055), 2.0, 1e-9);

  const std::filesystem::path file = folder / "wide.vxl";
  ASSERT_EQ(gxDrwSave(drawing, file.u16string().c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.u16string().c_str(), nullptr), 1) << gxGetErrorCode();
  GXHANDLE back = gxBlockGetFirstEnt(gxDrwGetFirstObject(again, 10));
  ASSERT_NE(back, nullptr);
  GXHANDLE first = gxPlineGetFirstVer(back);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(first, 10012), 4.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(first, 10013), 2.0);
  EXPECT_NEAR(gxPropGetFloat(back, 5053), -2.0, 1e-9);
  gxDeleteDrawing(again);
}

// A drawing written with an entity of a kind this engine does not know, whose
// XData and bytes hold the bytes of the mark that ends every entity record.
TEST_F(EntitiesViewHost, AnUnknownEntityHoldingTheEndMarkOpensAndSavesAgain) {
  const std::filesystem::path stored = std::filesystem::path(DATABASE_TESTDATA) / "custom_kind_2000_holding_end_mark.vxl";
  ASSERT_EQ(gxDrwLoad(drawing, stored.u16string().c_str(), nullptr), 1) << gxGetErrorCode();
  // Asked for again after the load, since the handle in `model` was taken before it.
  GXHANDLE space = gxDrwGetFirstObject(drawing, 10);
  ASSERT_EQ(CountEntities(space), 2);
  GXHANDLE custom = gxBlockGetFirstEnt(space);
  EXPECT_EQ(gxPropGetInt(custom, 5030), 1000);
  GXHANDLE line = gxBlockGetNextEnt(space, custom);
  // The line after the unknown entity shows that reading went on at the right place. Had the mark
  // inside the bytes been taken for the end of the record, this line would not come out whole.
  EXPECT_EQ(gxPropGetInt(line, 5030), 101);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5131), 1.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5141), std::sqrt(8.0));

  const std::filesystem::path first = folder / "first.vxl", second = folder / "second.vxl";
  ASSERT_EQ(gxDrwSave(drawing, first.u16string().c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, first.u16string().c_str(), nullptr), 1) << gxGetErrorCode();
  EXPECT_EQ(CountEntities(gxDrwGetFirstObject(again, 10)), 2);
  ASSERT_EQ(gxDrwSave(again, second.u16string().c_str(), 0, nullptr), 1);
  // Two saves by this engine are compared, not a save with the stored file. Equal bytes mean that
  // the unknown entity lost nothing in a load and a save.
  EXPECT_EQ(FileBytes(first), FileBytes(second));
  gxDeleteDrawing(again);
}

TEST_F(EntitiesViewHost, TheSpecialFillColourAndTheXDataBytesAreCommonProperties) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(gxPropPutInt(line, 5013, 3), 1);  // fill colour palette 3
  EXPECT_EQ(gxPropGetBool(line, 5011), 0);
  EXPECT_EQ(gxPropPutBool(line, 5011, 0), 1) << "off leaves a plain fill colour alone";
  EXPECT_EQ(gxPropGetInt(line, 5013), 3);
  ASSERT_EQ(gxPropPutBool(line, 5011, 1), 1);
  EXPECT_EQ(gxPropGetBool(line, 5011), 1);
  EXPECT_EQ(gxPropGetInt(line, 5013), 0) << "code 259 has no palette index";
  EXPECT_EQ(gxPropGetBool(line, 5013), 1) << "but it is a colour code";
  ASSERT_EQ(gxPropPutBool(line, 5011, 0), 1);
  EXPECT_EQ(gxPropGetBool(line, 5011), 0);
  // Switching the special colour off gives palette 7, not the 3 that was set before it; the
  // earlier colour is not remembered.
  EXPECT_EQ(gxPropGetInt(line, 5013), 7);

  // Without XData there are no bytes to read or write.
  unsigned char mine[6] = {'l', 'i', 'n', 'k', '7', 0};
  EXPECT_EQ(gxPropGetHandle(line, 5044), nullptr);
  EXPECT_EQ(gxPropPutHandle(line, 5044, mine), 0);
  // This makes six bytes of XData under the id 1000. They read as zero until they are written.
  ASSERT_EQ(gxEntXData(line, 1000, 0, 6), 1);
  ASSERT_EQ(gxPropGetInt(line, 5043), 6);
  const auto* bytes = static_cast<const unsigned char*>(gxPropGetHandle(line, 5044));
  ASSERT_NE(bytes, nullptr);
  // Compared with memcmp because a string comparison would stop at the first zero byte.
  EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0", 6), 0);
  // The put passes no length, so the buffer has to hold as many bytes as property 5043 reports,
  // here 6.
  ASSERT_EQ(gxPropPutHandle(line, 5044, mine), 1);
  // The pointer is fetched again so that the check does not rest on the earlier one staying valid
  // after the put.
  bytes = static_cast<const unsigned char*>(gxPropGetHandle(line, 5044));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, mine, 6), 0);
  EXPECT_EQ(gxPropGetInt(line, 5041), 1000);
}

TEST_F(EntitiesViewHost, ARegularPolygonIsUndoneWithTheHostsUndoGroupLikeALine) {
  // 0 opens an undo group and 1 closes it; both entities are added in between and so form one
  // step.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 5, 5);
  GXHANDLE polygon = gxBlockAddRPolygon(model, 6, 0, 0, 10, 0, 1, 0);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  ASSERT_TRUE(line && polygon);
  // Here 0 means undo and, further down, 1 means redo. The handles stay readable after the undo,
  // with property 5031 telling that the entities are erased.
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetBool(line, 5031), 1);
  EXPECT_EQ(gxPropGetBool(polygon, 5031), 1) << "the polygon is erased with the line";
  EXPECT_EQ(CountEntities(model), 0);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(CountEntities(model), 2);
}

TEST_F(EntitiesViewHost, APointsFileGivesEachVertexItsElevation) {
  const std::filesystem::path file = folder / "points.txt";
  {
    // The inner scope closes the stream, so the text is on disk before the engine reads the file.
    std::ofstream out(file);
    // Spaces and commas both separate the numbers, a missing third number gives elevation 0, and
    // the line without numbers adds no vertex, so four lines make three vertices.
    out << "1 2 3\n4,5,-6.5\n7 8\nlabel only\n";
  }
  GXHANDLE p = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(gxPlineFromFile(p, file.u16string().c_str()), 1);
  const double want[][3] = {{1, 2, 3}, {4, 5, -6.5}, {7, 8, 0}};
  int i = 0;
  for (GXHANDLE v = gxPlineGetFirstVer(p); v; v = gxPlineGetNextVer(p, v), ++i) {
    // Stops before a surplus vertex would index past the end of want; the count after the loop
    // catches missing ones.
    ASSERT_LT(i, 3);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10001), want[i][0]) << i;
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10002), want[i][1]) << i;
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10003), want[i][2]) << i;
  }
  EXPECT_EQ(i, 3);
}

TEST_F(EntitiesViewHost, AnOffsetOfAWideLinesAndArcsPolylineKeepsItsWidth) {
  GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
  for (const auto& xy : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) gxPlineAddVer(p, nullptr, xy.first, xy.second);
  ASSERT_EQ(gxPlineEnd(p), 1);
  ASSERT_EQ(gxPropPutFloat(p, 5305, 0.5), 1);
  ASSERT_DOUBLE_EQ(gxPropGetFloat(p, 5305), 0.5);
  ASSERT_GE(gxEntOffset(p, 1.0), 1);
  GXHANDLE copy = gxBlockGetLastEnt(model);
  // The copy is appended to the block. Without this check a missing copy would go unnoticed, as p
  // would then be compared with itself.
  ASSERT_NE(copy, p);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(copy, 5305), 0.5);
  EXPECT_EQ(S(gxPropGetStr(copy, 5305)), S(gxPropGetStr(p, 5305)));
}

// An offset circle is a new outline: it starts at angle 0 and runs counter-clockwise
// whatever the source's start angle and direction; undo takes it away and redo
// brings the same circle back.
TEST_F(EntitiesViewHost, AnOffsetCircleStartsAtAngleZeroCounterClockwise) {
  GXHANDLE c = gxBlockAddCircle(model, 5, 5, 2, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(gxPropPutFloat(c, 5208, 1.25), 1);
  ASSERT_EQ(gxPropPutBool(c, 5209, 1), 1);
  // The group opens after the source's own properties were set, so undoing it takes away the
  // offset circle alone.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  // A negative distance goes inwards: radius 2 - 1.5 = 0.5. The later call with -2 would leave
  // radius 0 and is refused.
  ASSERT_EQ(gxEntOffset(c, -1.5), 1);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  GXHANDLE o = gxBlockGetLastEnt(model);
  ASSERT_NE(o, c);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(o, 5204), 0.5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(o, 5201), 5.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(o, 5202), 5.0);
  EXPECT_EQ(gxPropGetFloat(o, 5208), 0.0);
  EXPECT_EQ(gxPropGetBool(o, 5209), 0);
  EXPECT_EQ(gxPropGetFloat(c, 5208), 1.25);  // the source keeps its own
  EXPECT_EQ(gxPropGetBool(c, 5209), 1);
  EXPECT_EQ(gxEntOffset(c, -2), 0);  // no circle of radius 0

  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(CountEntities(model), 1);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  ASSERT_EQ(CountEntities(model), 2);
  o = gxBlockGetLastEnt(model);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(o, 5204), 0.5);
  EXPECT_EQ(gxPropGetFloat(o, 5208), 0.0);
  EXPECT_EQ(gxPropGetBool(o, 5209), 0);
}

TEST_F(EntitiesViewHost, ARoundedRectanglesRadiusIsReportedAsAChange) {
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(135, &OnPropChanged, 0, nullptr), nullptr);
  // Only changes reported from here on count, so that the rectangle's radius can be expected
  // exactly once.
  changedProps.clear();
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  GXHANDLE r = gxBlockAddRect2(model, 0, 0, 10, 4, 1.5, 0);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  // The handler is taken off before the first assertion that could end the test, so it does not
  // stay set for later ones.
  gxEventSetProc(135, nullptr, 0, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(r, 5377), 1.5);
  EXPECT_EQ(std::count(changedProps.begin(), changedProps.end(), 5377), 1);
}

// Of the block-reference and viewport exports none touches a pending error code.
TEST_F(EntitiesViewHost, BlockReferenceAndViewportExportsLeaveThePendingErrorCode) {
  GXHANDLE named = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_NE(named, nullptr);
  GXHANDLE ref = gxBlockAddBlockRef(model, named, 0, 0, 1, 0);
  ASSERT_NE(ref, nullptr);
  // Gives the reference an attribute named TAG, so the calls below cover both a lookup that finds
  // something and one that does not.
  ASSERT_NE(gxBlkRefAddAtt(ref, u"TAG", u"v"), nullptr);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 1, 1);  // no reference, no viewport
  const std::function<void()> calls[] = {
      [&] { gxBlkRefGetFirstAtt(ref); },
      [&] { gxBlkRefGetFirstAtt(line); },
      [&] { gxBlkRefGetAtt(ref, u"TAG"); },
      [&] { gxBlkRefGetAttVal(line, u"TAG"); },
      [&] { gxBlkRefPutAttVal(ref, u"TAG", u"w"); },
      [&] { gxBlkRefGetNextAtt(ref, line); },
      [&] { gxVportSetView(line, 0, 0, 1, 0); },
      [&] { gxVportLayerCmd(line, 1, nullptr); },
  };
  // Both states are needed: starting from 0 shows that a call sets no code, and starting from 1
  // shows that it clears none.
  for (int pending : {0, 1}) {
    int i = 0;
    for (const auto& call : calls) {
      if (pending == 1) {
        gxBlockAddLine(nullptr, 0, 0, 1, 1);  // a bad block leaves code 1
      } else {
        // A call that succeeds resets the code to 0.
        gxBlockAddLine(model, 0, 0, 1, 1);
      }
      ASSERT_EQ(gxGetErrorCode(), pending);
      call();
      EXPECT_EQ(gxGetErrorCode(), pending) << "call " << i;
      ++i;
    }
  }
}

TEST_F(EntitiesViewHost, OneShotCommandsCarryTheirFullTitles) {
  const std::pair<const char16_t*, const char16_t*> titles[] = {
      {u"CMD_SELOPTS", u"Selection Options..."},   {u"CMD_LAYER", u"Layers..."},
      {u"CMD_COLOR", u"Color..."},                 {u"CMD_LINETYPE", u"Linetypes..."},
      {u"CMD_TEXTSTYLE", u"Text Styles..."},       {u"CMD_PNTSTYLE", u"Point Styles..."},
      {u"CMD_DIMSTYLE", u"Dimension Styles..."},   {u"CMD_MLSTYLE", u"Multiline Styles..."},
      {u"CMD_FILLING", u"Fillings by lines..."},   {u"CMD_LAYOUT", u"Layouts..."},
      {u"CMD_XREFS", u"External references..."},  {u"CMD_ECW", u"ECW && Jpeg2000 image..."},
      {u"CMD_PTARR", u"Points array..."},          {u"ISO_INTO_DRW", u"Isolines into drawing"},
  };
  // A key without a text would show up as "<null>" or as a different title, with both strings in
  // the failure message.
  for (const auto& [key, text] : titles) EXPECT_EQ(S(gxStrGet(key)), std::u16string(text));
}

}  // namespace
