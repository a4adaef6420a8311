/*
 * Drives the exported polyline functions through handles, as a host program would, and looks at
 * the objects behind them. Contours are built vertex by vertex, from the pending collection that
 * fills up while no polyline is named, or from one array of x, y, bulge triples. The tests then
 * read them back by index, by neighbour, by point and through the entity export. Several compare
 * two ways of building the same contour, and others check that refused arguments return 0, null or
 * -1 and leave the polyline as it was.
 */
#include "engine/api/vextral64.h"
#include "engine/api/api_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/api_test_fixture.h"
#include "engine/core/error_state.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"
#include "engine/kernel/entity_export.h"
#include "shared/util/qv_str.h"
#include "shared/geometry/ge_context.h"

namespace {

// The fit context, the export list and the pending vertex collection outlive a single test, so
// SetUp clears each of them after the base fixture has run.
class PlineExportsTest : public gx::test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetGeContext();
    ResetFitContext();
    ResetExportList();
    RegisterPolylineEntity();
    gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0, 0);  // empty the collection
  }
  // Entities register themselves with the database; the handle is the host's.
  static GXHANDLE Live(GXHANDLE h) { return h; }
  GXHANDLE Model() const { return gx::HandleOf(model); }
};

TEST_F(PlineExportsTest, ContourBuiltVertexByVertexReadsBack) {
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 1, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  // A null vertex handle appends at the end; a named one, used further down, inserts behind that
  // vertex.
  ASSERT_NE(gxPlineAddVer2(p, nullptr, 0, 0, 0.5, 1, 1), nullptr);
  ASSERT_NE(gxPlineAddVer(p, nullptr, 10, 0), nullptr);
  ASSERT_NE(gxPlineAddVer(p, nullptr, 10, 10), nullptr);
  EXPECT_EQ(gxPlineEnd(p), 1);
  auto* pl = static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(p)));
  EXPECT_EQ(pl->building, 0);
  EXPECT_TRUE(pl->IsClosed());
  std::vector<double> xs;
  // The contour is closed, yet the walk does not wrap round: the vertex after the last is null,
  // which ends the loop.
  for (GXHANDLE v = gxPlineGetFirstVer(p); v; v = gxPlineGetNextVer(p, v))
    xs.push_back(static_cast<GxVertex*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(v)))->x);
  EXPECT_EQ(xs, (std::vector<double>{0, 10, 10}));
  EXPECT_EQ(gxPlineGetVer(p, 2), gxPlineGetNextVer(p, gxPlineGetVer(p, 1)));
  // Indices count from 0, so three vertices answer to 0, 1 and 2.
  EXPECT_EQ(gxPlineGetVer(p, 3), nullptr);
  // A named vertex gets the new one after it.
  ASSERT_NE(gxPlineAddVer(p, gxPlineGetVer(p, 1), 5, -1), nullptr);
  // The list now reads (0,0), (10,0), (5,-1), (10,10): the new vertex took index 2 and the former
  // last one moved to 3.
  EXPECT_EQ(static_cast<GxVertex*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(gxPlineGetVer(p, 2))))->x, 5.0);
  EXPECT_EQ(gxPlineGetPrevVer(p, gxPlineGetLastVer(p)), gxPlineGetVer(p, 2));
  EXPECT_EQ(gxPlineGetVerPt(p, 5, -1, 0.01), gxPlineGetVer(p, 2));
  EXPECT_EQ(gxPlineDeleteVer(p, gxPlineGetVer(p, 2)), 1);
  // The same point search found the vertex before the deletion, so null here shows that it is
  // really gone.
  EXPECT_EQ(gxPlineGetVerPt(p, 5, -1, 0.01), nullptr);
}

TEST_F(PlineExportsTest, CollectedVerticesMakeTheNextPolyline) {
  // With no polyline named, the vertices wait in a collection that the next gxBlockAddPolyline
  // takes over.
  gxPlineAddVer(nullptr, nullptr, 0, 0);
  gxPlineAddVer(nullptr, nullptr, 3, 4);
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  ASSERT_NE(p, nullptr);
  auto* pl = static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(p)));
  EXPECT_EQ(pl->Count(), 2u);
  // A polyline made from collected vertices is already finished and needs no gxPlineEnd.
  EXPECT_EQ(pl->building, 0);
  // From (0,0) to (3,4) the length is the 3-4-5 triangle's 5.
  EXPECT_NEAR(pl->Length(), 5.0, 1e-12);
  GXHANDLE q = Live(gxBlockAddPolyline(Model(), 0, 0, 0));  // the collection was emptied
  EXPECT_EQ(static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(q)))->Count(), 0u);
}

// The last two arguments of gxBlockAddPolyline ask for closing and filling. A fill request on an
// open polyline is ignored, while the closed one gets the flag.
TEST_F(PlineExportsTest, OnePendingVertexIsDroppedAndFillNeedsClosing) {
  gxPlineAddVer(nullptr, nullptr, 1, 1);
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 1));
  auto* pl = static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(p)));
  EXPECT_EQ(pl->Count(), 0u);
  EXPECT_FALSE(pl->flags & gx::kEntFilled);
  GXHANDLE q = Live(gxBlockAddPolyline(Model(), 0, 1, 1));
  EXPECT_TRUE(static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(q)))->flags & gx::kEntFilled);
}

TEST_F(PlineExportsTest, ShapesFromPointsFilesArrowsAndPolygons) {
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  const std::u16string file = CQvStr::FromUtf8(std::string(CV_TESTDATA) + "/polyline/points.txt");
  ASSERT_EQ(gxPlineFromFile(p, file.c_str()), 1);
  auto* pl = static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(p)));
  ASSERT_EQ(pl->Count(), 3u);
  EXPECT_EQ(pl->Last()->Point(), CGePoint(10.5, 7.25));
  // A file that cannot be read must fail before the old vertices are replaced, which the unchanged
  // count confirms.
  EXPECT_EQ(gxPlineFromFile(p, u"/nonexistent/points.txt"), 0);
  EXPECT_EQ(pl->Count(), 3u);  // unchanged

  double nx = 0, ny = 0, along = 0;
  EXPECT_NEAR(gxPlineGetDist(p, 5, 2, &nx, &ny, &along), 2.0, 1e-12);
  EXPECT_NEAR(along, 5.0, 1e-12);
  int notAnObject = 0;
  // -1 cannot be a real distance, so it can stand for a refused handle.
  EXPECT_EQ(gxPlineGetDist(&notAnObject, 0, 0, nullptr, nullptr, nullptr), -1.0);

  GXHANDLE arrow = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  gxPlineAddVer(arrow, nullptr, 0, 0);
  gxPlineAddVer(arrow, nullptr, 10, 0);
  gxPlineAddVer(arrow, nullptr, 30, 0);
  EXPECT_EQ(gxPlineMakeArrow(arrow, 2, 6), 1);
  // The three points on one line are replaced by the arrow's outline of seven vertices.
  EXPECT_EQ(static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(arrow)))->Count(), 7u);

  GXHANDLE square = Live(gxBlockAddRPolygon(Model(), 4, 0, 0, 1, 0, 0, 0));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(square)))->Count(), 4u);
  // Two corners make no polygon, but the call still returns a live handle, to a polyline without
  // vertices.
  GXHANDLE none = Live(gxBlockAddRPolygon(Model(), 2, 0, 0, 1, 0, 0, 0));
  EXPECT_EQ(static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(none)))->Count(), 0u);
}

TEST_F(PlineExportsTest, InvalidHandlesAreRefused) {
  // The address of a local variable is non-null but was never handed out as a handle, so it has to
  // be refused.
  int notAnObject = 0;
  EXPECT_EQ(gxBlockAddPolyline(&notAnObject, 0, 0, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPlineEnd(&notAnObject), 0);
  EXPECT_EQ(gxPlineGetFirstVer(gx::HandleOf(circle)), nullptr);  // an entity, but not a polyline
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  gxPlineAddVer(p, nullptr, 0, 0);
  // Here the polyline is valid and the vertex is not; both handles are checked, not just the
  // first.
  EXPECT_EQ(gxPlineGetNextVer(p, &notAnObject), nullptr);
  EXPECT_EQ(gxPlineAddVer(p, &notAnObject, 1, 1), nullptr);
  EXPECT_EQ(gxExpEntity(&notAnObject, 1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

TEST_F(PlineExportsTest, ExportRemembersTheLastEntityHandleValidOrNot) {
  int notAnObject = 0;
  gxExpEntity(gx::HandleOf(circle), 1);
  EXPECT_EQ(gx::LastEntityHandle(), gx::HandleOf(circle));
  // The handle is remembered even though the call fails, so the last-entity handle alone does not
  // prove a successful export.
  gxExpEntity(&notAnObject, 1);
  EXPECT_EQ(gx::LastEntityHandle(), static_cast<GXHANDLE>(&notAnObject));
  EXPECT_EQ(gxGetErrorCode(), 1);
  gxExpEntity(gx::HandleOf(circle), 0);  // flags 0 only empty the list, the handle is still remembered
  EXPECT_EQ(gx::LastEntityHandle(), gx::HandleOf(circle));
  // The error code belongs to the latest call: the 1 from the invalid handle is gone after a good
  // one.
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(PlineExportsTest, ExportWalksPolylinesAndVertices) {
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 1, 0));
  // Bulge 1 makes the segment from (0,0) to (2,0) a half circle, which the export breaks into
  // short chords.
  gxPlineAddVer2(p, nullptr, 0, 0, 1, 0, 0);
  gxPlineAddVer(p, nullptr, 2, 0);
  gxPlineAddVer(p, nullptr, 2, 2);
  gxPlineEnd(p);
  ASSERT_EQ(gxExpEntity(p, 1), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  const int n = gxExpGetPline(0);
  // Straight sides would give 4 points, three corners and the repeated first one, so more than 4
  // proves the arc was divided.
  ASSERT_GT(n, 4);
  double x = 0, y = 0, fx = 0, fy = 0;
  ASSERT_EQ(gxExpGetVertex(&fx, &fy), 1);
  // One vertex is already read, so n - 1 further calls end on the last one, which must repeat the
  // first.
  for (int i = 1; i < n; ++i) ASSERT_EQ(gxExpGetVertex(&x, &y), 1);
  EXPECT_EQ(x, fx);
  EXPECT_EQ(y, fy);
  EXPECT_EQ(gxExpGetVertex(&x, &y), 0);
  EXPECT_EQ(gxExpGetPline(0), 0);
  EXPECT_EQ(gxExpGetPline(0), n);  // starts afresh
  // The point lies inside the triangle of the vertices: at x = 1.5 the diagonal is at y = 1.5,
  // above 1.0, and the right side is at x = 2.
  EXPECT_EQ(gxPlineContainPoint(p, 1.5, 1.0), 1);
}

// The resolved pointer addresses the CQvObject base, so the cast goes through that type to reach
// the right polyline address. Nothing checks the type; the handle must be a live polyline's.
GxDbPolyline* AsPline(GXHANDLE h) { return static_cast<GxDbPolyline*>(static_cast<CQvObject*>(gx::ResolveAnyHandle(h))); }

// One state of the polyline in which adding an array must leave the same result as adding its
// vertices singly.
struct TVertexArrayCase {
  const char* name;
  bool finished;    // gxPlineEnd before the vertices are added
  bool undoGroup;   // an undo group open while they are added
  bool roundFit;    // fit 101 with a constant radius, which every vertex takes
};

TEST_F(PlineExportsTest, VerticesHandedOverAtOnceMatchOneByOne) {
  // Five triples of x, y and bulge, with arcs in both directions and straight segments among them.
  const std::vector<double> xyBulge = {0, 0, 0.5, 10, 0, 0, 10, 10, -1, 0, 10, 0, -3, 4, 0.25};
  const int n = static_cast<int>(xyBulge.size() / 3);
  for (const TVertexArrayCase& c : {TVertexArrayCase{"being built", false, false, false},
                                    TVertexArrayCase{"finished", true, false, false},
                                    TVertexArrayCase{"finished, undo recorded", true, true, false},
                                    TVertexArrayCase{"being built, undo group open", false, true, false},
                                    TVertexArrayCase{"constant radius", false, false, true}}) {
    SCOPED_TRACE(c.name);
    // Index 0 holds the polyline built one by one, index 1 the one built from the array.
    GxDbPolyline* made[2] = {};
    std::size_t records[2] = {};
    for (int way = 0; way < 2; ++way) {
      GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 1, 0));
      ASSERT_NE(p, nullptr);
      GxDbPolyline* pl = AsPline(p);
      if (c.roundFit) {
        pl->fitType = 101;
        pl->plineFlags |= GxDbPolyline::kPlConstRadius;
        pl->constantRadius = 0.7;
      }
      if (c.finished) { ASSERT_EQ(gxPlineEnd(p), 1); }
      if (c.undoGroup) drawing->Undo().BeginGroup();
      const std::size_t before = drawing->Undo().Pending().size();
      // Cleared so that the check after the adding shows that the adding itself set the flag
      // again.
      pl->flags &= ~gx::kEntChanged;
      if (way == 0) {
        for (int i = 0; i < n; ++i)
          ASSERT_NE(gxPlineAddVer2(p, nullptr, xyBulge[3 * i], xyBulge[3 * i + 1], xyBulge[3 * i + 2], 0, 0), nullptr);
      } else {
        ASSERT_EQ(gxPlineAddVers(p, n, xyBulge.data()), n);
      }
      EXPECT_TRUE(pl->flags & gx::kEntChanged);
      // Counted while the group is still open, and as a difference, since earlier steps may have
      // left records pending.
      records[way] = drawing->Undo().Pending().size() - before;
      if (c.undoGroup) drawing->Undo().EndGroup();
      // Contours still being built are finished now, so both are compared in the same state.
      if (!c.finished) { ASSERT_EQ(gxPlineEnd(p), 1); }
      made[way] = pl;
    }
    const GxDbPolyline& a = *made[0];
    const GxDbPolyline& b = *made[1];
    EXPECT_EQ(records[1], records[0]);
    // A finished polyline records an undo step for each vertex, so the array call must leave five
    // records, not one for the whole array.
    if (c.finished && c.undoGroup) { EXPECT_EQ(records[1], static_cast<std::size_t>(n)); }
    // The loop below stops at the shorter list, so equal counts have to be established first.
    ASSERT_EQ(b.Count(), a.Count());
    EXPECT_EQ(b.Count(), static_cast<std::uint32_t>(n));
    EXPECT_EQ(made[1]->VertexList().Count(), static_cast<std::size_t>(n));
    EXPECT_EQ(b.CurrentVertex(), b.Last());
    for (const GxVertex *u = a.First(), *v = b.First(); u && v; u = u->NextVertex(), v = v->NextVertex()) {
      EXPECT_EQ(v->Point(), u->Point());
      EXPECT_EQ(v->value, u->value);
      EXPECT_EQ(v->z, u->z);
      EXPECT_EQ(v->startWidth, u->startWidth);
      EXPECT_EQ(v->endWidth, u->endWidth);
      EXPECT_EQ(v->flags, u->flags);
      EXPECT_EQ(v->owner, &b);
      // Each vertex is a live handle of its own, as one added singly is.
      EXPECT_EQ(gx::ResolveAnyHandle(gx::HandleOf(gx::ObjectKind::kVertex, static_cast<const CQvObject*>(v))),
                static_cast<const void*>(static_cast<const CQvObject*>(v)));
    }
    // The constant radius wins over the bulge handed in: the last triple says 0.25, the vertex
    // holds 0.7.
    if (c.roundFit) { EXPECT_EQ(b.Last()->value, 0.7); }
    EXPECT_EQ(b.plineFlags, a.plineFlags);
    // Compared exactly, without a tolerance: both ways must arrive at identical numbers, not
    // merely close ones.
    EXPECT_EQ(b.Length(), a.Length());
    EXPECT_EQ(b.Area(), a.Area());
    EXPECT_EQ(b.extents, a.extents);
  }
}

// An array-built contour starts without separate vertex objects. This test checks that creating
// them later, on demand, loses nothing compared with a contour built singly.
TEST_F(PlineExportsTest, VertexHandlesOfAnArrayBuiltContourReadAsOneByOne) {
  const std::vector<double> xyBulge = {0, 0, 0.5, 10, 0, 0, 10, 10, -1, 0, 10, 0.125};
  const int n = static_cast<int>(xyBulge.size() / 3);
  GXHANDLE byArray = Live(gxBlockAddPolyline(Model(), 0, 1, 0));
  GXHANDLE oneByOne = Live(gxBlockAddPolyline(Model(), 0, 1, 0));
  ASSERT_EQ(gxPlineAddVers(byArray, n, xyBulge.data()), n);
  for (int i = 0; i < n; ++i)
    ASSERT_NE(gxPlineAddVer2(oneByOne, nullptr, xyBulge[3 * i], xyBulge[3 * i + 1], xyBulge[3 * i + 2], 0, 0), nullptr);
  ASSERT_EQ(gxPlineEnd(byArray), 1);
  ASSERT_EQ(gxPlineEnd(oneByOne), 1);
  // Has to be asked before any vertex handle is fetched, because fetching one ends the compact
  // state.
  EXPECT_TRUE(AsPline(byArray)->IsCompact());
  // The first handle asked for makes the vertex objects; each reads as its twin.
  const std::vector<int> ids = {10001, 10002, 10003, 10009, 10010, 10011, 10012, 10013, 10021, 10025};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    GXHANDLE a = gxPlineGetVer(byArray, i);
    GXHANDLE b = gxPlineGetVer(oneByOne, i);
    ASSERT_NE(a, nullptr);
    for (int id : ids) EXPECT_EQ(gxPropGetFloat(a, id), gxPropGetFloat(b, id)) << id;
  }
  // The loop above asked for vertex handles, so the contour has now left the compact form for good
  // reading by handle.
  EXPECT_FALSE(AsPline(byArray)->IsCompact());
  EXPECT_EQ(gxPlineGetNextVer(byArray, gxPlineGetLastVer(byArray)), nullptr);
  EXPECT_EQ(gxPropGetFloat(byArray, 1), gxPropGetFloat(oneByOne, 1));
}

TEST_F(PlineExportsTest, VertexArraysGoToThePendingListToo) {
  const double xyBulge[] = {0, 0, 0, 3, 4, 0};
  // Without a polyline the array goes into the same collection that single vertices do, and the
  // return value is still the number taken.
  EXPECT_EQ(gxPlineAddVers(nullptr, 2, xyBulge), 2);
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(AsPline(p)->Count(), 2u);
  EXPECT_NEAR(AsPline(p)->Length(), 5.0, 1e-12);
}

TEST_F(PlineExportsTest, RefusedVertexArraysChangeNothing) {
  GXHANDLE p = Live(gxBlockAddPolyline(Model(), 0, 0, 0));
  const double xyBulge[] = {1, 2, 0};
  // One accepted vertex comes first, so the final count of 1 can show both an unwanted addition
  // and a loss.
  ASSERT_EQ(gxPlineAddVers(p, 1, xyBulge), 1);
  int notAnObject = 0;
  // A count of zero, a negative count and a missing array are each refused with 0, although the
  // handle is good.
  EXPECT_EQ(gxPlineAddVers(p, 0, xyBulge), 0);
  EXPECT_EQ(gxPlineAddVers(p, -2, xyBulge), 0);
  EXPECT_EQ(gxPlineAddVers(p, 1, nullptr), 0);
  EXPECT_EQ(gxPlineAddVers(&notAnObject, 1, xyBulge), 0);
  EXPECT_EQ(gxPlineAddVers(gx::HandleOf(circle), 1, xyBulge), 0);  // an entity, but not a polyline
  EXPECT_EQ(AsPline(p)->Count(), 1u);
}

}  // namespace
