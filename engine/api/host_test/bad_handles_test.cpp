// Null, freed, foreign and wrong-kind handles given to the exports of a host built
// only against vextral64.h and libVextral64.so: each export refuses them without
// touching memory (the program runs under AddressSanitizer), and the reporting
// families leave error code 1. Further families add their rows to the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

// One export under test. The tables are plain lists of these, so a new export needs only a row,
// and ExpectRefused runs it against whatever bad handles the tests supply.
struct Row {
  const char* name;
  // When false, the error code is not looked at, so the row says nothing about what the export
  // leaves there.
  bool reports;  // sets the error code
  // Calls the export with the bad handle and returns true if it gave its own refusal value: 0,
  // null, or -1.0 for the distance exports. A row may add further conditions.
  std::function<bool(GXHANDLE)> refused;
};

// Exports that take a drawing handle first.
std::vector<Row> DrawingRows() {
  // Where one of these exports takes a second handle, as gxDrwCopy and gxDrwGetNextObject do, the
  // row passes the bad handle for both. The two undo exports at the end are marked as not
  // reporting: they are held only to returning 0.
  return {
      {"gxDeleteDrawing", true, [](GXHANDLE h) { return gxDeleteDrawing(h) == 0; }},
      {"gxDrwNew", true, [](GXHANDLE h) { return gxDrwNew(h, u"x", nullptr) == 0; }},
      {"gxDrwLoad", true, [](GXHANDLE h) { return gxDrwLoad(h, u"x.vxl", nullptr) == 0; }},
      {"gxDrwInsert", true, [](GXHANDLE h) { return gxDrwInsert(h, u"x.vxl", 0, nullptr) == 0; }},
      {"gxDrwSave", true, [](GXHANDLE h) { return gxDrwSave(h, u"x.vxl", 0, nullptr) == 0; }},
      {"gxDrwLoadMem", true, [](GXHANDLE h) { return gxDrwLoadMem(h, "x", 1, nullptr) == 0; }},
      {"gxDrwSaveMem", true, [](GXHANDLE h) { return gxDrwSaveMem(h, nullptr, 0) == 0; }},
      {"gxDrwCopy (source)", true, [](GXHANDLE h) { return gxDrwCopy(h, h) == 0; }},
      {"gxDrwGetFirstObject", true, [](GXHANDLE h) { return gxDrwGetFirstObject(h, 1) == nullptr; }},
      {"gxDrwGetNextObject", true, [](GXHANDLE h) { return gxDrwGetNextObject(h, h) == nullptr; }},
      {"gxDrwCountObjects", true, [](GXHANDLE h) { return gxDrwCountObjects(h, 1) == 0; }},
      {"gxDrwGetObjectByName", true, [](GXHANDLE h) { return gxDrwGetObjectByName(h, 1, u"0") == nullptr; }},
      {"gxDrwGetObjectByID", true, [](GXHANDLE h) { return gxDrwGetObjectByID(h, 1, 1) == nullptr; }},
      {"gxDrwGetObjectByIDH", true, [](GXHANDLE h) { return gxDrwGetObjectByIDH(h, 1, u"1") == nullptr; }},
      {"gxDrwDeleteObject", true, [](GXHANDLE h) { return gxDrwDeleteObject(h, h) == 0; }},
      {"gxDrwSortObjects", true, [](GXHANDLE h) { return gxDrwSortObjects(h, 1) == 0; }},
      {"gxDrwClearXData", true, [](GXHANDLE h) { return gxDrwClearXData(h, 0) == 0; }},
      {"gxDrwAddLayer", true, [](GXHANDLE h) { return gxDrwAddLayer(h, u"L", nullptr, nullptr, 0) == nullptr; }},
      {"gxDrwAddLayer2", true, [](GXHANDLE h) { return gxDrwAddLayer2(h, u"L", h) == nullptr; }},
      {"gxDrwAddLinetype", true, [](GXHANDLE h) { return gxDrwAddLinetype(h, u"T", u"A,1,-1") == nullptr; }},
      {"gxDrwAddTextStyle", true, [](GXHANDLE h) { return gxDrwAddTextStyle(h, u"S", u"simplex", 0) == nullptr; }},
      {"gxDrwAddDimStyle", true, [](GXHANDLE h) { return gxDrwAddDimStyle(h, u"D") == nullptr; }},
      {"gxDrwAddMlineStyle", true, [](GXHANDLE h) { return gxDrwAddMlineStyle(h, u"M") == nullptr; }},
      {"gxDrwAddPntStyle", true,
       [](GXHANDLE h) { return gxDrwAddPntStyle(h, u"P", nullptr, 1, nullptr, 1, 1) == nullptr; }},
      {"gxDrwAddFilling", true, [](GXHANDLE h) { return gxDrwAddFilling(h, u"F") == nullptr; }},
      {"gxDrwAddBlock", true, [](GXHANDLE h) { return gxDrwAddBlock(h, u"B", 0, 0) == nullptr; }},
      {"gxDrwAddBlockPaper", true, [](GXHANDLE h) { return gxDrwAddBlockPaper(h, u"P", 4, 0, 0, 0) == nullptr; }},
      {"gxDrwAddBlockFromDrw", true,
       [](GXHANDLE h) { return gxDrwAddBlockFromDrw(h, u"", h, 0, nullptr) == nullptr; }},
      {"gxDrwGetEntByID", true, [](GXHANDLE h) { return gxDrwGetEntByID(h, 1) == nullptr; }},
      {"gxDrwGetEntByKey", true, [](GXHANDLE h) { return gxDrwGetEntByKey(h, 0) == nullptr; }},
      {"gxDrwSetLimits", true, [](GXHANDLE h) { return gxDrwSetLimits(h, 0, 0, 1, 1) == 0; }},
      {"gxDrwExplode", true, [](GXHANDLE h) { return gxDrwExplode(h, 0) == 0; }},
      {"gxDrwPurge", true, [](GXHANDLE h) { return gxDrwPurge(h) == 0; }},
      {"gxDrwUpdateBlkRefs", true, [](GXHANDLE h) { return gxDrwUpdateBlkRefs(h, h) == 0; }},
      {"gxDrwUpdateWinFonts", true, [](GXHANDLE h) { return gxDrwUpdateWinFonts(h, nullptr) == 0; }},
      {"gxDrwUndoRecord", false, [](GXHANDLE h) { return gxDrwUndoRecord(h, 0) == 0; }},
      {"gxDrwUndo", false, [](GXHANDLE h) { return gxDrwUndo(h, 0) == 0; }},
  };
}

// Exports that take a layer, filling or multi-line-style handle; they never report.
std::vector<Row> RecordRows() {
  // The kinds are mixed in one table, so a live layer or filling would be the right handle for
  // some rows. Only handles that fit none of them may be run through the whole table; mismatched
  // live records are tried singly in the test.
  return {
      {"gxLayerCopyProps", false, [](GXHANDLE h) { return gxLayerCopyProps(h, h) == 0; }},
      {"gxLayerClear", false, [](GXHANDLE h) { return gxLayerClear(h, nullptr) == 0; }},
      {"gxFillSetLine", false, [](GXHANDLE h) { return gxFillSetLine(h, 0, 1, 0, 0) == 0; }},
      {"gxFillGetLine", false,
       [](GXHANDLE h) {
         // The 7 marks the results as unwritten. The row passes only if the export returns 0 and
         // also leaves the first result alone, so clearing it to 0 on refusal would count as a
         // failure.
         double a = 7, b = 7, c = 7;
         return gxFillGetLine(h, 0, &a, &b, &c) == 0 && a == 7;
       }},
      {"gxMLStyleAddLine", false, [](GXHANDLE h) { return gxMLStyleAddLine(h, 0.2, nullptr, nullptr) == 0; }},
      {"gxMLStyleDelLine", false, [](GXHANDLE h) { return gxMLStyleDelLine(h, 0) == 0; }},
      {"gxMLStyleSortLines", false, [](GXHANDLE h) { return gxMLStyleSortLines(h) == 0; }},
  };
}

// Exports that take a block handle first; they all report.
std::vector<Row> BlockRows() {
  // Static for two reasons: the lambda can name it without capturing it, and it must still exist
  // when the rows run, which is after this function has returned.
  static const GxSortPair pairs[1] = {{1, 1}};
  // The "!" fits exports that return a number and those that return a handle alike. Numbers such
  // as radius 1 in gxBlockAddCircle or factor 2 in gxBlockScale are usable ones, so it is the
  // handle that calls for the refusal. gxBlockGetJumpsLen returns a length and is compared with
  // 0.0.
  return {
      {"gxBlockAddPoint", true, [](GXHANDLE b) { return !gxBlockAddPoint(b, 0, 0); }},
      {"gxBlockAddPoint2", true, [](GXHANDLE b) { return !gxBlockAddPoint2(b, 0, 0, 1, 1); }},
      {"gxBlockAddPoint3d", true, [](GXHANDLE b) { return !gxBlockAddPoint3d(b, 0, 0, 0); }},
      {"gxBlockAddXline", true, [](GXHANDLE b) { return !gxBlockAddXline(b, 0, 0, 0, 0); }},
      {"gxBlockAddXline2P", true, [](GXHANDLE b) { return !gxBlockAddXline2P(b, 0, 0, 1, 1, 0); }},
      {"gxBlockAddLine", true, [](GXHANDLE b) { return !gxBlockAddLine(b, 0, 0, 1, 1); }},
      {"gxBlockAddLineDir", true, [](GXHANDLE b) { return !gxBlockAddLineDir(b, 0, 0, 0, 1); }},
      {"gxBlockAddLineTan", true, [](GXHANDLE b) { return !gxBlockAddLineTan(b, b, b, 0); }},
      {"gxBlockAddPolyline", true, [](GXHANDLE b) { return !gxBlockAddPolyline(b, 0, 0, 0); }},
      {"gxBlockAddRPolygon", true, [](GXHANDLE b) { return !gxBlockAddRPolygon(b, 4, 0, 0, 1, 0, 1, 0); }},
      {"gxBlockAddSpline", true, [](GXHANDLE b) { return !gxBlockAddSpline(b, 0, 0); }},
      {"gxBlockAddCircle", true, [](GXHANDLE b) { return !gxBlockAddCircle(b, 0, 0, 1, 0); }},
      {"gxBlockAddArc", true, [](GXHANDLE b) { return !gxBlockAddArc(b, 0, 0, 1, 0, 1); }},
      {"gxBlockAddArc3P", true, [](GXHANDLE b) { return !gxBlockAddArc3P(b, 1, 0, 0, 1, -1, 0); }},
      {"gxBlockAddEllipse", true, [](GXHANDLE b) { return !gxBlockAddEllipse(b, 0, 0, 2, 1, 0, 0, 0); }},
      {"gxBlockAddClone", true, [](GXHANDLE b) { return !gxBlockAddClone(b, b); }},
      {"gxBlockRepEllipse", true, [](GXHANDLE b) { return !gxBlockRepEllipse(b, b, nullptr); }},
      {"gxBlockGetFirstEnt", true, [](GXHANDLE b) { return !gxBlockGetFirstEnt(b); }},
      {"gxBlockGetNextEnt", true, [](GXHANDLE b) { return !gxBlockGetNextEnt(b, b); }},
      {"gxBlockGetPrevEnt", true, [](GXHANDLE b) { return !gxBlockGetPrevEnt(b, b); }},
      {"gxBlockGetLastEnt", true, [](GXHANDLE b) { return !gxBlockGetLastEnt(b); }},
      {"gxBlockGetEntByID", true, [](GXHANDLE b) { return !gxBlockGetEntByID(b, 1); }},
      {"gxBlockGetEntByIDH", true, [](GXHANDLE b) { return !gxBlockGetEntByIDH(b, u"1"); }},
      {"gxBlockGetEntByKey", true, [](GXHANDLE b) { return !gxBlockGetEntByKey(b, 0); }},
      {"gxBlockSelectEnt", true, [](GXHANDLE b) { return !gxBlockSelectEnt(b, nullptr, 1); }},
      {"gxBlockUnselect", true, [](GXHANDLE b) { return !gxBlockUnselect(b); }},
      {"gxBlockGetFirstSel", true, [](GXHANDLE b) { return !gxBlockGetFirstSel(b); }},
      {"gxBlockSelErase", true, [](GXHANDLE b) { return !gxBlockSelErase(b); }},
      {"gxBlockSelMove", true, [](GXHANDLE b) { return !gxBlockSelMove(b, 1, 1, 0, 0); }},
      {"gxBlockSelScale", true, [](GXHANDLE b) { return !gxBlockSelScale(b, 0, 0, 2, 0, 0); }},
      {"gxBlockSelRotate", true, [](GXHANDLE b) { return !gxBlockSelRotate(b, 0, 0, 1, 0, 0); }},
      {"gxBlockSelMirror", true, [](GXHANDLE b) { return !gxBlockSelMirror(b, 0, 0, 1, 0, 0, 0); }},
      {"gxBlockSelExplode", true, [](GXHANDLE b) { return !gxBlockSelExplode(b); }},
      {"gxBlockSelSplit", true, [](GXHANDLE b) { return !gxBlockSelSplit(b, 2); }},
      {"gxBlockSelJoin", true, [](GXHANDLE b) { return !gxBlockSelJoin(b, 1); }},
      {"gxBlockSelAlign", true, [](GXHANDLE b) { return !gxBlockSelAlign(b, 1, 0, 0); }},
      {"gxBlockSelBlock", true, [](GXHANDLE b) { return !gxBlockSelBlock(b, u"B", 0, 0, 0, 0); }},
      {"gxBlockCopyLayer", true, [](GXHANDLE b) { return !gxBlockCopyLayer(b, b, b); }},
      {"gxBlockMove", true, [](GXHANDLE b) { return !gxBlockMove(b, 1, 1, 1); }},
      {"gxBlockRotate", true, [](GXHANDLE b) { return !gxBlockRotate(b, 0, 0, 1, 1); }},
      {"gxBlockScale", true, [](GXHANDLE b) { return !gxBlockScale(b, 0, 0, 2, 1); }},
      {"gxBlockMirror", true, [](GXHANDLE b) { return !gxBlockMirror(b, 0, 0, 1, 0, 1); }},
      {"gxBlockPurge", true, [](GXHANDLE b) { return !gxBlockPurge(b); }},
      {"gxBlockClear", true, [](GXHANDLE b) { return !gxBlockClear(b, nullptr); }},
      {"gxBlockUpdate", true, [](GXHANDLE b) { return !gxBlockUpdate(b, 1, nullptr); }},
      {"gxBlockSortEnts", true, [](GXHANDLE b) { return !gxBlockSortEnts(b, 0, nullptr); }},
      {"gxBlockSortEnts2", true, [](GXHANDLE b) { return !gxBlockSortEnts2(b, pairs); }},
      {"gxBlockSetPaperSize", true, [](GXHANDLE b) { return !gxBlockSetPaperSize(b, 5, 0, 0, 0); }},
      {"gxBlockSetViewRect", true, [](GXHANDLE b) { return !gxBlockSetViewRect(b, 0, 0, 1, 1); }},
      {"gxBlockSetViewRect2", true, [](GXHANDLE b) { return !gxBlockSetViewRect2(b, 0, 0, 1, 1); }},
      {"gxBlockCompare", true, [](GXHANDLE b) { return !gxBlockCompare(b, b, nullptr, 1); }},
      {"gxBlockRasterize", true, [](GXHANDLE b) { return !gxBlockRasterize(b, u"x.bmp", 0, 0, 1, 1, 9, 9); }},
      {"gxBlockRasterizeMem", true, [](GXHANDLE b) { return !gxBlockRasterizeMem(b, nullptr, 0, 0, 1, 1, 9, 9); }},
      {"gxBlockRasterize2", true, [](GXHANDLE b) { return !gxBlockRasterize2(b, u"x.bmp", 1); }},
      {"gxBlockGetJumpsLen", true, [](GXHANDLE b) { return gxBlockGetJumpsLen(b, nullptr, nullptr) == 0.0; }},
      {"gxBlockSortTSP", true, [](GXHANDLE b) { return !gxBlockSortTSP(b, nullptr); }},
      {"gxBlockOrderByLayers", true, [](GXHANDLE b) { return !gxBlockOrderByLayers(b, nullptr); }},
      {"gxBlockDelOverLines", true, [](GXHANDLE b) { return !gxBlockDelOverLines(b, 1); }},
      {"gxBlockJoinAllEx", true, [](GXHANDLE b) { return !gxBlockJoinAllEx(b, 1); }},
      {"gxBlockJoinAll", true, [](GXHANDLE b) { return !gxBlockJoinAll(b, 1); }},
  };
}

// Exports that take an entity handle first; they all report.
std::vector<Row> EntityRows() {
  // gxEntGetDist refuses with -1.0, since 0 is a true distance for a point lying on the entity.
  // The rows that pass null for the results, such as gxEntGetGrip, need no place to write because
  // a refusal yields no values.
  return {
      {"gxEntErase", true, [](GXHANDLE e) { return !gxEntErase(e, 1); }},
      {"gxEntMove", true, [](GXHANDLE e) { return !gxEntMove(e, 1, 1); }},
      {"gxEntScale", true, [](GXHANDLE e) { return !gxEntScale(e, 0, 0, 2); }},
      {"gxEntRotate", true, [](GXHANDLE e) { return !gxEntRotate(e, 0, 0, 1); }},
      {"gxEntMirror", true, [](GXHANDLE e) { return !gxEntMirror(e, 0, 0, 1, 0); }},
      {"gxEntAlign", true, [](GXHANDLE e) { return !gxEntAlign(e, 1, 0, 0); }},
      {"gxEntUpdate", true, [](GXHANDLE e) { return !gxEntUpdate(e); }},
      {"gxEntExplode", true, [](GXHANDLE e) { return !gxEntExplode(e, 0, 0); }},
      {"gxEntSplit", true, [](GXHANDLE e) { return !gxEntSplit(e, 2, 0, 0); }},
      {"gxEntOffset", true, [](GXHANDLE e) { return !gxEntOffset(e, 1); }},
      {"gxEntReverse", true, [](GXHANDLE e) { return !gxEntReverse(e); }},
      {"gxEntToTop", true, [](GXHANDLE e) { return !gxEntToTop(e); }},
      {"gxEntToBottom", true, [](GXHANDLE e) { return !gxEntToBottom(e); }},
      {"gxEntGetGrip", true, [](GXHANDLE e) { return !gxEntGetGrip(e, 0, nullptr, nullptr); }},
      {"gxEntPutGrip", true, [](GXHANDLE e) { return !gxEntPutGrip(e, 0, 1, 1); }},
      {"gxEntXData", true, [](GXHANDLE e) { return !gxEntXData(e, 1, 1, 4); }},
      {"gxEntGetPoint", true, [](GXHANDLE e) { return !gxEntGetPoint(e, 0, nullptr, nullptr, nullptr); }},
      {"gxEntGetDist", true, [](GXHANDLE e) { return gxEntGetDist(e, 0, 0, nullptr, nullptr, nullptr) == -1.0; }},
      {"gxExpEntity", true, [](GXHANDLE e) { return !gxExpEntity(e, 1); }},
  };
}

// Polyline, line and construction-line exports: refused without a report.
std::vector<Row> CurveRows() {
  // The table serves several kinds of handle: polylines, lines, construction lines and vertices. A
  // live handle of one of these would be right for some rows, so such mismatches are checked one
  // at a time after the table has run. The vertex row needs both halves: reading 0.0 could also be
  // a real coordinate, but a refused write could not come from a live vertex.
  return {
      {"gxPlineEnd", false, [](GXHANDLE p) { return !gxPlineEnd(p); }},
      {"gxPlineDeleteVer", false, [](GXHANDLE p) { return !gxPlineDeleteVer(p, nullptr); }},
      {"gxPlineGetFirstVer", false, [](GXHANDLE p) { return !gxPlineGetFirstVer(p); }},
      {"gxPlineGetLastVer", false, [](GXHANDLE p) { return !gxPlineGetLastVer(p); }},
      {"gxPlineGetNextVer", false, [](GXHANDLE p) { return !gxPlineGetNextVer(p, p); }},
      {"gxPlineGetPrevVer", false, [](GXHANDLE p) { return !gxPlineGetPrevVer(p, p); }},
      {"gxPlineGetVer", false, [](GXHANDLE p) { return !gxPlineGetVer(p, 0); }},
      {"gxPlineGetVerPt", false, [](GXHANDLE p) { return !gxPlineGetVerPt(p, 0, 0, 1); }},
      {"gxPlineSetStartVer", false, [](GXHANDLE p) { return !gxPlineSetStartVer(p, p); }},
      {"gxPlineReverse", false, [](GXHANDLE p) { return !gxPlineReverse(p); }},
      {"gxPlineFromFile", false, [](GXHANDLE p) { return !gxPlineFromFile(p, u"missing.txt"); }},
      {"gxPlineContainPoint", false, [](GXHANDLE p) { return !gxPlineContainPoint(p, 0, 0); }},
      {"gxPlineGetPoint", false, [](GXHANDLE p) { return !gxPlineGetPoint(p, 0, nullptr, nullptr, nullptr); }},
      {"gxPlineGetDist", false, [](GXHANDLE p) { return gxPlineGetDist(p, 0, 0, nullptr, nullptr, nullptr) == -1.0; }},
      {"gxPlineGetPointOpp", false,
       [](GXHANDLE p) { return !gxPlineGetPointOpp(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"gxPlineGetRoundPrm", false,
       [](GXHANDLE p) { return !gxPlineGetRoundPrm(p, p, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"gxPlineMakeArrow", false, [](GXHANDLE p) { return !gxPlineMakeArrow(p, 1, 2); }},
      {"gxPlineSplitBySI", false, [](GXHANDLE p) { return !gxPlineSplitBySI(p, 0, 0); }},
      {"gxLineGetPoint", false, [](GXHANDLE l) { return !gxLineGetPoint(l, 0, 1, nullptr, nullptr); }},
      {"gxXlinePutDir", false, [](GXHANDLE l) { return !gxXlinePutDir(l, 1, 0); }},
      {"vertex property", false, [](GXHANDLE v) { return gxPropGetFloat(v, 10001) == 0.0 && !gxPropPutFloat(v, 10001, 1); }},
  };
}

// Holds one live drawing with two of its records and one drawing already deleted. Tests pass these
// where they do not belong: the deleted drawing to everything, the live objects to exports of
// another kind.
class BadHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    gxInitialize();
    drawing = gxCreateDrawing();
    // Made and deleted at once, so this was a good handle a moment ago. Its memory may be released
    // or in use for something else by now, so an export has to recognise it without reading
    // through the pointer.
    freed = gxCreateDrawing();
    gxDeleteDrawing(freed);
    // A new drawing already has one layer, so there is a live record to use without adding any.
    // The tests assert that it is not null before they rely on it.
    layer = gxDrwGetFirstObject(drawing, 1);
    filling = gxDrwAddFilling(drawing, u"Fill");
  }
  void TearDown() override {
    gxDeleteDrawing(drawing);
    gxUninitialize(0);
  }

  // Runs a whole table against one bad handle. The checks do not stop at the first failure, so one
  // run lists the exports that took the handle, and `what` tells which handle it was.
  void ExpectRefused(const std::vector<Row>& rows, GXHANDLE bad, const char* what) {
    for (const Row& row : rows) {
      // Done again before each row: otherwise the 1 left by the row before would pass for a report
      // from this one. It relies on gxStrSet failing for a key that does not exist.
      gxStrSet(u"NO_SUCH_KEY", u"");  // error code 2, so a report of 1 shows
      EXPECT_TRUE(row.refused(bad)) << row.name << " took " << what;
      if (row.reports) {
        EXPECT_EQ(gxGetErrorCode(), 1) << row.name << " with " << what;
      }
    }
  }

  GXHANDLE drawing = nullptr;
  GXHANDLE freed = nullptr;
  GXHANDLE layer = nullptr;
  GXHANDLE filling = nullptr;
  // Memory that looks like a drawing and a record to a careless check.
  alignas(8) std::int64_t foreign[8] = {0, 20090213, 0x07D90001, 0x3BF5, 0, 0, 0, 0};
};

TEST_F(BadHandles, DrawingExportsRefuseWhatIsNoLiveDrawing) {
  // A null layer would make the "a layer" round below a second null round that passes without
  // testing a wrong kind.
  ASSERT_NE(layer, nullptr);
  ExpectRefused(DrawingRows(), nullptr, "null");
  // Some rows, such as gxDeleteDrawing, would release or change the drawing if they took the
  // handle, so a second delete of the same drawing is among the things tried here.
  ExpectRefused(DrawingRows(), freed, "a deleted drawing");
  ExpectRefused(DrawingRows(), layer, "a layer");
  // The array is a member of the test object, so its 64 bytes are readable and aligned to 8.
  // Neither a null check nor an alignment check can turn it away.
  ExpectRefused(DrawingRows(), foreign, "foreign memory");
  // The good drawing is untouched.
  EXPECT_EQ(gxDrwCountObjects(drawing, 1), 1);
}

TEST_F(BadHandles, RecordExportsRefuseWhatIsNoLiveRecordOfTheirKind) {
  ASSERT_NE(filling, nullptr);
  // These four are wrong for every row. `layer` and `filling` are not run through the table,
  // because gxLayerClear or gxFillSetLine would rightly accept one of them and change it.
  ExpectRefused(RecordRows(), nullptr, "null");
  ExpectRefused(RecordRows(), freed, "a deleted drawing");
  ExpectRefused(RecordRows(), drawing, "a drawing");
  ExpectRefused(RecordRows(), foreign, "foreign memory");
  // Each one with a record of another kind.
  EXPECT_EQ(gxLayerCopyProps(layer, filling), 0);
  // These handles are live records of a live drawing, so only a check of the record's kind can
  // refuse them. The multi-line-style export gets both, as neither is a style.
  EXPECT_EQ(gxLayerClear(filling, nullptr), 0);
  EXPECT_EQ(gxFillSetLine(layer, 0, 1, 0, 0), 0);
  EXPECT_EQ(gxMLStyleAddLine(layer, 0.2, nullptr, nullptr), 0);
  EXPECT_EQ(gxMLStyleAddLine(filling, 0.2, nullptr, nullptr), 0);
}

TEST_F(BadHandles, ARecordOfADeletedDrawingIsRefused) {
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE otherLayer = gxDrwAddLayer(other, u"Gone", nullptr, nullptr, 0);
  ASSERT_NE(otherLayer, nullptr);
  // Deleting the drawing takes its layers with it, so otherLayer goes stale without ever having
  // been deleted itself.
  ASSERT_EQ(gxDeleteDrawing(other), 1);
  // The target is a live layer and only the source is stale, so the second handle has to be
  // checked as carefully as the first.
  EXPECT_EQ(gxLayerCopyProps(layer, otherLayer), 0);
  EXPECT_EQ(gxLayerClear(otherLayer, nullptr), 0);
  // The same for adding: the drawing is good, but with no live layer to copy from no new layer is
  // returned.
  EXPECT_EQ(gxDrwAddLayer2(drawing, u"Copy", otherLayer), nullptr);
  // A refused text property gives an empty text, not null, which is why its first character can be
  // read directly.
  EXPECT_EQ(gxPropGetStr(otherLayer, 4002)[0], 0);
}

TEST_F(BadHandles, RecentFileAndPluginExportsTakeNullTexts) {
  EXPECT_EQ(gxMru_Load(nullptr), 0);
  EXPECT_EQ(gxMru_AddFile(nullptr, 0), 1);  // an entry with an empty path
  // The list now has the entry with the empty path. A null path still gives 0 from the three calls
  // that follow.
  EXPECT_EQ(gxMru_SetImage(nullptr, nullptr, 10), 0);
  EXPECT_EQ(gxMru_HasImage(nullptr), 0);
  // Starting at 1 shows the difference: here the first result is set to 0 when nothing is found,
  // whereas gxFillGetLine leaves its results as they were.
  double v[4] = {1, 1, 1, 1};
  EXPECT_EQ(gxMru_GetViewRect(nullptr, &v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_EQ(v[0], 0.0);
  // The result pointers may be null too, here together with a path that is not in the list.
  EXPECT_EQ(gxMru_GetViewRect(u"x", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gxPlugSetOption(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(gxPlugGetOption2(nullptr, nullptr), 0);
  // As with text properties, the answer is an empty text that can be read, not null.
  EXPECT_EQ(gxPlugGetOption(nullptr, nullptr)[0], 0);
}

TEST_F(BadHandles, BlockEntityAndCurveExportsRefuseWhatIsNoLiveObjectOfTheirKind) {
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);
  // Handles of a drawing that is gone: its model space, an entity, a vertex.
  GXHANDLE other = gxCreateDrawing();
  // The handles are gathered while their drawing is alive and all go stale together when it is
  // deleted: a block, two entities and a vertex, so each table below gets stale handles of the
  // kind it asks for.
  GXHANDLE goneModel = gxDrwGetFirstObject(other, 10);
  GXHANDLE goneLine = gxBlockAddLine(goneModel, 0, 0, 1, 1);
  GXHANDLE gonePline = gxBlockAddPolyline(goneModel, 0, 0, 0);
  GXHANDLE goneVertex = gxPlineAddVer(gonePline, nullptr, 0, 0);
  // A vertex can only come from a working model space and polyline, so this one check covers those
  // two handles as well.
  ASSERT_NE(goneVertex, nullptr);
  ASSERT_EQ(gxDeleteDrawing(other), 1);

  // Live objects in the good drawing, used as handles of the wrong kind: an entity or a vertex
  // given where a block is wanted, a vertex where an entity is wanted.
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 1, 1);
  GXHANDLE pline = gxBlockAddPolyline(model, 0, 0, 0);
  GXHANDLE vertex = gxPlineAddVer(pline, nullptr, 0, 0);
  gxPlineEnd(pline);
  // The casts give the list one element type; a bare nullptr or the array would keep the compiler
  // from deducing it. `model` is missing because it is a real block, on which gxBlockClear and its
  // like would do their work.
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), goneModel, layer, line, vertex, drawing,
                       static_cast<GXHANDLE>(foreign)})
    ExpectRefused(BlockRows(), bad, "no block");
  // The live line and polyline are left out here: they are true entities, and gxEntErase, the
  // first row, would erase them. The model space takes their place as a live object that is no
  // entity.
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), goneLine, model, layer, vertex, drawing,
                       static_cast<GXHANDLE>(foreign)})
    ExpectRefused(EntityRows(), bad, "no entity");
  // Besides the stale curves and vertex, this list has live objects that are no curve at all. The
  // live line, polyline and vertex are kept out, since some rows would accept them.
  for (GXHANDLE bad : {goneLine, gonePline, goneVertex, model, layer, drawing, static_cast<GXHANDLE>(foreign)})
    ExpectRefused(CurveRows(), bad, "no curve");
  // A line is no polyline, a polyline no vertex.
  EXPECT_EQ(gxPlineGetFirstVer(line), nullptr);
  // Asking a polyline for a vertex property gives 0.0, the same number that the live vertex below
  // truly holds, so the value alone does not show a refusal.
  EXPECT_EQ(gxPropGetFloat(pline, 10001), 0.0);
  EXPECT_EQ(gxPropGetFloat(vertex, 10001), 0.0);  // the live vertex is at the origin
  // The line was the first entity added. Finding it still in front shows that none of the refused
  // calls erased it or put another entity before it.
  EXPECT_EQ(gxBlockGetFirstEnt(model), line);
}

}  // namespace
