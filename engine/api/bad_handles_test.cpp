// Every block, entity and curve export refuses null, freed and wrong-kind handles
// without touching them (the sanitizers watch for the touch).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/drawing.h"

namespace {

// One export under test. The callable turns the export's own refusal value (null, 0, 0.0 or -1.0)
// into true, so a single loop can check them all. Several callables capture test locals by
// reference, so the list must not outlive the test body that built it.
struct Export {
  const char* name;
  std::function<bool(GXHANDLE)> refused;  // calls the export with the bad handle
};

// Supplies live handles of three kinds, handles whose objects have been destroyed, and an address
// that was never an engine object. Each test picks from these the ones that are wrong for its
// family and passes them with its export list to Expect.
class BadHandlesTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    // This line and the polyline below are the two entities that the later EntityCount checks
    // expect to find.
    line = gxBlockAddLine(Model(), 0, 0, 1, 1);
    // Three vertices, which the curve test counts again at its end.
    pline = Pline({{0, 0}, {1, 0}, {1, 1}}, true);
    vertex = gxPlineGetFirstVer(pline);
    // Handles of a drawing that is gone.
    auto gone = std::make_unique<GxDrawing>();
    gone->InitNew();
    GxDbBlock* goneModel = gone->ModelSpace();
    // The handle is formed from the CQvObject base of the block, so the cast comes before
    // HandleOf.
    freedBlock = gx::HandleOf(static_cast<CQvObject*>(goneModel));
    // These handles come from the exports themselves while the second drawing is alive, so each
    // was a valid handle once and is bad only because its object has gone.
    freedEntity = gxBlockAddLine(freedBlock, 0, 0, 1, 1);
    GXHANDLE gonePline = gxBlockAddPolyline(freedBlock, 0, 0, 0);
    freedVertex = gxPlineAddVer(gonePline, nullptr, 0, 0);
    // Destroys the block, the line, the polyline and its vertex together, while the saved handles
    // keep their old values. This has to stay last: the calls above need the drawing alive.
    gone.reset();
  }

  // Runs each export with each bad handle: refused, and the error code as the
  // family leaves it (1 for the reporting families, unchanged for the others).
  void Expect(const std::vector<Export>& exports, const std::vector<GXHANDLE>& bad, bool reports) {
    // Tries every pairing of export and handle. The checks are EXPECT, not ASSERT, so one failing
    // pair does not hide the others, and the message names the export and the handle.
    for (const Export& e : exports) {
      for (GXHANDLE h : bad) {
        // Without this valid call before each try, the 1 left by one reporting refusal would still
        // be there for the next pair, and a refusal that forgot to report would pass unnoticed.
        gxBlockGetFirstEnt(Model());  // error code 0
        EXPECT_TRUE(e.refused(h)) << e.name << " with " << h;
        // With reports false the expected 0 is the value set just above, so this also proves that
        // a quiet export did not write an error code.
        EXPECT_EQ(gxGetErrorCode(), reports ? 1 : 0) << e.name << " with " << h;
      }
    }
  }

  GXHANDLE line = nullptr, pline = nullptr, vertex = nullptr;
  GXHANDLE freedBlock = nullptr, freedEntity = nullptr, freedVertex = nullptr;
  // Only its address is used, as a handle to memory that no engine class ever registered.
  int foreign = 0;
};

// Covers the exports whose first concern is a block. Each must return its refusal value, set the
// error code to 1 and leave the model block as it was.
TEST_F(BadHandlesTest, BlockExportsRefuseAndReport) {
  double x = 0;
  const GxSortPair pairs[1] = {{1, 1}};
  // Where an export also needs an entity, the live line is passed, so the block handle is what
  // gets refused; CompareB likewise pairs the live model block with the bad one. GetJumpsLen
  // returns a length, so its refusal is 0.0 rather than a null handle.
  const std::vector<Export> exports = {
      {"AddPoint", [](GXHANDLE b) { return !gxBlockAddPoint(b, 0, 0); }},
      {"AddPoint2", [](GXHANDLE b) { return !gxBlockAddPoint2(b, 0, 0, 1, 1); }},
      {"AddPoint3d", [](GXHANDLE b) { return !gxBlockAddPoint3d(b, 0, 0, 0); }},
      {"AddXline", [](GXHANDLE b) { return !gxBlockAddXline(b, 0, 0, 0, 0); }},
      {"AddXline2P", [](GXHANDLE b) { return !gxBlockAddXline2P(b, 0, 0, 1, 1, 0); }},
      {"AddLine", [](GXHANDLE b) { return !gxBlockAddLine(b, 0, 0, 1, 1); }},
      {"AddLineDir", [](GXHANDLE b) { return !gxBlockAddLineDir(b, 0, 0, 0, 1); }},
      {"AddLineTan", [this](GXHANDLE b) { return !gxBlockAddLineTan(b, line, line, 0); }},
      {"AddPolyline", [](GXHANDLE b) { return !gxBlockAddPolyline(b, 0, 0, 0); }},
      {"AddRPolygon", [](GXHANDLE b) { return !gxBlockAddRPolygon(b, 4, 0, 0, 1, 0, 1, 0); }},
      {"AddSpline", [](GXHANDLE b) { return !gxBlockAddSpline(b, 0, 0); }},
      {"AddCircle", [](GXHANDLE b) { return !gxBlockAddCircle(b, 0, 0, 1, 0); }},
      {"AddArc", [](GXHANDLE b) { return !gxBlockAddArc(b, 0, 0, 1, 0, 1); }},
      {"AddArc3P", [](GXHANDLE b) { return !gxBlockAddArc3P(b, 1, 0, 0, 1, -1, 0); }},
      {"AddEllipse", [](GXHANDLE b) { return !gxBlockAddEllipse(b, 0, 0, 2, 1, 0, 0, 0); }},
      {"AddClone", [this](GXHANDLE b) { return !gxBlockAddClone(b, line); }},
      {"RepEllipse", [this](GXHANDLE b) { return !gxBlockRepEllipse(b, line, nullptr); }},
      {"GetFirstEnt", [](GXHANDLE b) { return !gxBlockGetFirstEnt(b); }},
      {"GetNextEnt", [this](GXHANDLE b) { return !gxBlockGetNextEnt(b, line); }},
      {"GetPrevEnt", [this](GXHANDLE b) { return !gxBlockGetPrevEnt(b, line); }},
      {"GetLastEnt", [](GXHANDLE b) { return !gxBlockGetLastEnt(b); }},
      {"GetEntByID", [](GXHANDLE b) { return !gxBlockGetEntByID(b, 1); }},
      {"GetEntByIDH", [](GXHANDLE b) { return !gxBlockGetEntByIDH(b, u"1"); }},
      {"GetEntByKey", [](GXHANDLE b) { return !gxBlockGetEntByKey(b, 0); }},
      {"SelectEnt", [this](GXHANDLE b) { return !gxBlockSelectEnt(b, line, 1); }},
      {"Unselect", [](GXHANDLE b) { return !gxBlockUnselect(b); }},
      {"GetFirstSel", [](GXHANDLE b) { return !gxBlockGetFirstSel(b); }},
      {"SelErase", [](GXHANDLE b) { return !gxBlockSelErase(b); }},
      {"SelMove", [](GXHANDLE b) { return !gxBlockSelMove(b, 1, 1, 0, 0); }},
      {"SelScale", [](GXHANDLE b) { return !gxBlockSelScale(b, 0, 0, 2, 0, 0); }},
      {"SelRotate", [](GXHANDLE b) { return !gxBlockSelRotate(b, 0, 0, 1, 0, 0); }},
      {"SelMirror", [](GXHANDLE b) { return !gxBlockSelMirror(b, 0, 0, 1, 0, 0, 0); }},
      {"SelExplode", [](GXHANDLE b) { return !gxBlockSelExplode(b); }},
      {"SelSplit", [](GXHANDLE b) { return !gxBlockSelSplit(b, 2); }},
      {"SelJoin", [](GXHANDLE b) { return !gxBlockSelJoin(b, 1); }},
      {"SelAlign", [](GXHANDLE b) { return !gxBlockSelAlign(b, 1, 0, 0); }},
      {"SelBlock", [](GXHANDLE b) { return !gxBlockSelBlock(b, u"B", 0, 0, 0, 0); }},
      {"CopyLayer", [](GXHANDLE b) { return !gxBlockCopyLayer(b, nullptr, nullptr); }},
      {"Move", [](GXHANDLE b) { return !gxBlockMove(b, 1, 1, 1); }},
      {"Rotate", [](GXHANDLE b) { return !gxBlockRotate(b, 0, 0, 1, 1); }},
      {"Scale", [](GXHANDLE b) { return !gxBlockScale(b, 0, 0, 2, 1); }},
      {"Mirror", [](GXHANDLE b) { return !gxBlockMirror(b, 0, 0, 1, 0, 1); }},
      {"Purge", [](GXHANDLE b) { return !gxBlockPurge(b); }},
      {"Clear", [](GXHANDLE b) { return !gxBlockClear(b, nullptr); }},
      {"Update", [](GXHANDLE b) { return !gxBlockUpdate(b, 1, nullptr); }},
      {"SortEnts", [](GXHANDLE b) { return !gxBlockSortEnts(b, 0, nullptr); }},
      {"SortEnts2", [&pairs](GXHANDLE b) { return !gxBlockSortEnts2(b, pairs); }},
      {"SetPaperSize", [](GXHANDLE b) { return !gxBlockSetPaperSize(b, 5, 0, 0, 0); }},
      {"SetViewRect", [](GXHANDLE b) { return !gxBlockSetViewRect(b, 0, 0, 1, 1); }},
      {"SetViewRect2", [](GXHANDLE b) { return !gxBlockSetViewRect2(b, 0, 0, 1, 1); }},
      {"CompareB", [this](GXHANDLE b) { return !gxBlockCompare(Model(), b, nullptr, 1); }},
      {"Rasterize", [](GXHANDLE b) { return !gxBlockRasterize(b, u"/tmp/x.bmp", 0, 0, 1, 1, 10, 10); }},
      {"RasterizeMem", [](GXHANDLE b) { return !gxBlockRasterizeMem(b, nullptr, 0, 0, 1, 1, 10, 10); }},
      {"Rasterize2", [](GXHANDLE b) { return !gxBlockRasterize2(b, u"/tmp/x.bmp", 1); }},
      {"GetJumpsLen", [&x](GXHANDLE b) { return (x = gxBlockGetJumpsLen(b, nullptr, nullptr)) == 0.0; }},
      {"SortTSP", [](GXHANDLE b) { return !gxBlockSortTSP(b, nullptr); }},
      {"OrderByLayers", [](GXHANDLE b) { return !gxBlockOrderByLayers(b, nullptr); }},
      {"DelOverLines", [](GXHANDLE b) { return !gxBlockDelOverLines(b, 1); }},
      {"JoinAllEx", [](GXHANDLE b) { return !gxBlockJoinAllEx(b, 1); }},
      {"JoinAll", [](GXHANDLE b) { return !gxBlockJoinAll(b, 1); }},
  };
  // A layer record is a live, registered object, but not a block, so it tests the kind check
  // rather than the liveness check.
  GxDbTableRecord* layer = drawing->Layers().First();
  // Null, a destroyed block, three live objects of other kinds and a foreign address: each fails
  // for a different reason, yet all must report alike.
  Expect(exports, {nullptr, freedBlock, LayerHandle(layer), line, vertex, &foreign}, true);
  // The two are the line and the polyline from SetUp. A call that fell through to the live model
  // block and added or erased something would change the count.
  EXPECT_EQ(EntityCount(true), 2);  // nothing was added anywhere
}

// Does the same for exports that take an entity. The x and y locals only receive output, and their
// values are not checked.
TEST_F(BadHandlesTest, EntityExportsRefuseAndReport) {
  double x = 0, y = 0;
  // ToAbove, ToUnder and CopyBaseSource put the live line first and the bad handle second, so they
  // test the check on the reference or source entity. GetDist refuses with -1.0, not 0.
  const std::vector<Export> exports = {
      {"Erase", [](GXHANDLE e) { return !gxEntErase(e, 1); }},
      {"Move", [](GXHANDLE e) { return !gxEntMove(e, 1, 1); }},
      {"Scale", [](GXHANDLE e) { return !gxEntScale(e, 0, 0, 2); }},
      {"Rotate", [](GXHANDLE e) { return !gxEntRotate(e, 0, 0, 1); }},
      {"Mirror", [](GXHANDLE e) { return !gxEntMirror(e, 0, 0, 1, 0); }},
      {"Align", [](GXHANDLE e) { return !gxEntAlign(e, 1, 0, 0); }},
      {"Update", [](GXHANDLE e) { return !gxEntUpdate(e); }},
      {"Explode", [](GXHANDLE e) { return !gxEntExplode(e, 0, 0); }},
      {"Split", [](GXHANDLE e) { return !gxEntSplit(e, 2, 0, 0); }},
      {"Offset", [](GXHANDLE e) { return !gxEntOffset(e, 1); }},
      {"Reverse", [](GXHANDLE e) { return !gxEntReverse(e); }},
      {"ToTop", [](GXHANDLE e) { return !gxEntToTop(e); }},
      {"ToBottom", [](GXHANDLE e) { return !gxEntToBottom(e); }},
      {"ToAbove", [this](GXHANDLE e) { return !gxEntToAbove(line, e); }},
      {"ToUnder", [this](GXHANDLE e) { return !gxEntToUnder(line, e); }},
      {"GetGrip", [&](GXHANDLE e) { return !gxEntGetGrip(e, 0, &x, &y); }},
      {"PutGrip", [](GXHANDLE e) { return !gxEntPutGrip(e, 0, 1, 1); }},
      {"CopyBaseSource", [this](GXHANDLE e) { return !gxEntCopyBase(line, e); }},
      {"XData", [](GXHANDLE e) { return !gxEntXData(e, 1, 1, 4); }},
      {"GetPoint", [&](GXHANDLE e) { return !gxEntGetPoint(e, 0, &x, &y, nullptr); }},
      {"GetDist", [](GXHANDLE e) { return gxEntGetDist(e, 0, 0, nullptr, nullptr, nullptr) == -1.0; }},
      {"ExpEntity", [](GXHANDLE e) { return !gxExpEntity(e, 1); }},
  };
  // The model block and the vertex are the live objects of the wrong kind here. The line and
  // polyline are left out because they are real entities that these exports would accept.
  Expect(exports, {nullptr, freedEntity, Model(), vertex, &foreign}, true);
  // Still two, so no Erase, Explode, Split or Offset call reached a live entity.
  EXPECT_EQ(EntityCount(true), 2);
}

// Checks three groups in turn: bad curve handles, bad vertex handles beside a good polyline, and
// vertex properties. The first two must leave the error code alone; the last depends on why the
// handle is bad.
TEST_F(BadHandlesTest, CurveExportsRefuseQuietlyButPropertiesReportStaleHandles) {
  double x = 0, y = 0, z = 0;
  // The order matters: the first four entries are the adders that accept a null polyline, and the
  // null run below skips them with begin() + 4. A new adder of that sort belongs among them, with
  // the offset raised to match.
  const std::vector<Export> onPolyline = {
      {"AddVer", [](GXHANDLE p) { return !gxPlineAddVer(p, nullptr, 0, 0); }},
      {"AddVer2", [](GXHANDLE p) { return !gxPlineAddVer2(p, nullptr, 0, 0, 0, 0, 0); }},
      {"AddVerDir", [](GXHANDLE p) { return !gxPlineAddVerDir(p, nullptr, 0, 1); }},
      {"AddVers", [](GXHANDLE p) {
         // One vertex takes three doubles, so the count of 1 matches this array.
         const double xyBulge[3] = {0, 0, 0};
         return !gxPlineAddVers(p, 1, xyBulge);
       }},
      {"End", [](GXHANDLE p) { return !gxPlineEnd(p); }},
      {"DeleteVer", [](GXHANDLE p) { return !gxPlineDeleteVer(p, nullptr); }},
      {"GetFirstVer", [](GXHANDLE p) { return !gxPlineGetFirstVer(p); }},
      {"GetLastVer", [](GXHANDLE p) { return !gxPlineGetLastVer(p); }},
      {"GetNextVer", [this](GXHANDLE p) { return !gxPlineGetNextVer(p, vertex); }},
      {"GetPrevVer", [this](GXHANDLE p) { return !gxPlineGetPrevVer(p, vertex); }},
      {"GetVer", [](GXHANDLE p) { return !gxPlineGetVer(p, 0); }},
      {"GetVerPt", [](GXHANDLE p) { return !gxPlineGetVerPt(p, 0, 0, 1); }},
      {"SetStartVer", [this](GXHANDLE p) { return !gxPlineSetStartVer(p, vertex); }},
      {"Reverse", [](GXHANDLE p) { return !gxPlineReverse(p); }},
      {"FromFile", [](GXHANDLE p) { return !gxPlineFromFile(p, u"/nonexistent"); }},
      {"ContainPoint", [](GXHANDLE p) { return !gxPlineContainPoint(p, 0.5, 0.5); }},
      {"GetPoint", [&](GXHANDLE p) { return !gxPlineGetPoint(p, 0, &x, &y, &z); }},
      {"GetDist", [](GXHANDLE p) { return gxPlineGetDist(p, 0, 0, nullptr, nullptr, nullptr) == -1.0; }},
      {"GetPointOpp", [&](GXHANDLE p) { return !gxPlineGetPointOpp(p, 0, &x, &y, nullptr, &x, &y); }},
      {"GetRoundPrm", [&](GXHANDLE p) { return !gxPlineGetRoundPrm(p, nullptr, &x, &y, &z, &x, &y); }},
      {"MakeArrow", [](GXHANDLE p) { return !gxPlineMakeArrow(p, 1, 2); }},
      {"SplitBySI", [](GXHANDLE p) { return !gxPlineSplitBySI(p, 0, 0); }},
      {"GetSeg", [](GXHANDLE p) { return gxPlineGetSeg(p) == 0; }},
      {"LineGetPoint", [&](GXHANDLE l) { return !gxLineGetPoint(l, 0, 1, &x, &y); }},
      {"XlinePutDir", [](GXHANDLE l) { return !gxXlinePutDir(l, 1, 0); }},
  };
  // Null is the pending list for the adders, so only the others get it.
  Expect({onPolyline.begin() + 4, onPolyline.end()}, {nullptr}, false);
  // Here the adders are included, because null is not in the list. The live line is left out as
  // well, since LineGetPoint is meant to accept it.
  Expect(onPolyline, {freedEntity, Model(), vertex, &foreign}, false);

  // Vertex arguments of the wrong kind or of another polyline.
  GXHANDLE other = Pline({{5, 5}, {6, 6}});
  // The polyline is the good one from SetUp in each call, so only the vertex argument can cause
  // the refusal. Null is not tried: for AddVer it is a legal argument, as SetUp shows when it adds
  // a vertex with no predecessor.
  const std::vector<Export> onVertex = {
      {"AddVer after", [this](GXHANDLE v) { return !gxPlineAddVer(pline, v, 0, 0); }},
      {"GetNextVer", [this](GXHANDLE v) { return !gxPlineGetNextVer(pline, v); }},
      {"GetPrevVer", [this](GXHANDLE v) { return !gxPlineGetPrevVer(pline, v); }},
      {"SetStartVer", [this](GXHANDLE v) { return !gxPlineSetStartVer(pline, v); }},
      {"DeleteVer", [this](GXHANDLE v) { return !gxPlineDeleteVer(pline, v); }},
      {"AddVerDir", [this](GXHANDLE v) { return !gxPlineAddVerDir(pline, v, 0, 1); }},
      {"RoundPrm", [&](GXHANDLE v) { return !gxPlineGetRoundPrm(pline, v, &x, &y, &z, &x, &y); }},
  };
  // The first vertex of the other polyline is alive and of the right kind, so only a check that
  // the vertex belongs to this polyline can refuse it.
  Expect(onVertex, {freedVertex, line, Model(), gxPlineGetFirstVer(other), &foreign}, false);
  // A refused get returns 0.0, which looks the same as a stored zero; the error code is what tells
  // them apart in the runs below.
  const std::vector<Export> vertexProps = {
      {"PropGet", [](GXHANDLE v) { return gxPropGetFloat(v, 10001) == 0.0; }},
      {"PropPut", [](GXHANDLE v) { return !gxPropPutFloat(v, 10001, 3.0); }},
  };
  // The property exports refuse live objects of the wrong kind quietly, but a handle
  // that is no engine object at all (freed, or never one) reports, since a get's 0
  // could otherwise be taken for a real value.
  Expect(vertexProps, {nullptr, line, Model()}, false);
  // Same two exports as the run above, but the expected code is now 1: neither handle names a live
  // engine object.
  Expect(vertexProps, {freedVertex, &foreign}, true);
  // The bad calls included adds and deletes aimed at this polyline, so the original three vertices
  // show that none of them took effect.
  EXPECT_EQ(As<GxDbPolyline>(pline)->Count(), 3u);
}

}  // namespace
