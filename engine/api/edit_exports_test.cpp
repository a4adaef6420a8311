/*
 * Drives the edit exports on a drawing supplied by the block fixture and compares the results with
 * coordinates that can be worked out by hand. Results are read back through the exports' own
 * getters, such as gxInterGetPoint and gxFilletGetPoint, and through the entity objects behind the
 * handles. The intersection buffer, the fillet lines and the set of live connection pieces outlast
 * a single call, so the order of calls inside a test matters. SetUp clears the fillet lines so
 * that they do not pass from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/api/block_api_test_fixture.h"
#include "engine/api/edit_exports.h"
#include "engine/core/error_state.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_constants.h"

namespace {

class EditExportsTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    // Without this, the check that gxFillet fails before any lines are set would depend on which
    // tests ran earlier.
    gx::ResetFilletState();
  }
  // A missing point marks the test as failed but does not stop it; the caller then gets the zeros
  // the export wrote.
  static CGePoint InterPoint(int i) {
    CGePoint p;
    EXPECT_EQ(gxInterGetPoint(i, &p.x, &p.y), 1);
    return p;
  }
};

TEST_F(EditExportsTest, IntersectionFillsTheBufferAndChecksBothHandles) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 10, 10);
  GXHANDLE b = gxBlockAddLine(Model(), 0, 10, 10, 0);
  ASSERT_EQ(gxIntersection(a, b, 0), 1);
  EXPECT_EQ(InterPoint(0), CGePoint(5, 5));
  double x = 7, y = 7;
  EXPECT_EQ(gxInterGetPoint(1, &x, &y), 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(gxInterGetPoint(-1, &x, &y), 0);

  // The address of a local is readable memory but no registered object, so the check has to refuse
  // it by lookup.
  int bogus = 0;
  EXPECT_EQ(gxIntersection(&bogus, b, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  gxEntUpdate(a);  // error code 0
  EXPECT_EQ(gxIntersection(nullptr, nullptr, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxIntersection(a, &bogus, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // A refused call leaves the last result readable.
  EXPECT_EQ(InterPoint(0), CGePoint(5, 5));

  GXHANDLE circle = gxBlockAddCircle(Model(), 0, 0, 5, 0);
  // The line lies on the x axis, 15 to the right of the circle. It meets the circle only when mode
  // 1 extends it, at (-5,0) and (5,0).
  GXHANDLE far = gxBlockAddLine(Model(), 20, 0, 30, 0);
  EXPECT_EQ(gxIntersection(far, circle, 0), 0);
  EXPECT_EQ(gxIntersection(far, circle, 1), 2);
}

TEST_F(EditExportsTest, BreakSelectsThePiecesAndRefusesDeadHandles) {
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 10, 0);
  // The point is 0.01 off the line and the tolerance 0.1, so the break falls on the line at (4,0).
  // The original ends up erased although erase is 0.
  GXHANDLE first = gxEntBreak(line, 4, 0.01, 0.1, 1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_TRUE(As(line)->IsErased());
  EXPECT_EQ(model->Selection().count, 2);
  EXPECT_EQ(As<GxDbLine>(first)->End(), CGePoint(4, 0));
  // Nothing near the point: no piece.
  EXPECT_EQ(gxEntBreak(first, 2, 5, 0.1, 0, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);

  GXHANDLE gone = gxBlockAddLine(Model(), 0, 20, 10, 20);
  // The object is kept so that it can be registered again at the end of the test.
  void* object = gx::ResolveAnyHandle(gone);
  gx::UnregisterObject(gx::ObjectKind::kEntity, object);  // as a deleted entity is
  EXPECT_EQ(gxEntBreak(gone, 5, 20, 0.1, 0, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  gx::RegisterObject(gx::ObjectKind::kEntity, object);
}

TEST_F(EditExportsTest, ExtendMovesAnEndOntoTheBoundaryLine) {
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 10, 0);
  GXHANDLE wall = gxBlockAddLine(Model(), 15, -1, 15, 1);
  GXHANDLE highWall = gxBlockAddLine(Model(), -5, 5, -5, 10);
  ASSERT_EQ(gxEntExtend(line, wall, 0), 1);
  EXPECT_EQ(As<GxDbLine>(line)->End(), CGePoint(15, 0));
  EXPECT_EQ(InterPoint(0), CGePoint(15, 0));
  // This wall spans y 5 to 10 while the line runs along y 0, so they meet only once the wall is
  // taken as infinite.
  EXPECT_EQ(gxEntExtend(line, highWall, 0), 0);
  ASSERT_EQ(gxEntExtend(line, highWall, 1), 1);
  EXPECT_EQ(As<GxDbLine>(line)->Start(), CGePoint(-5, 0));

  GXHANDLE pl = Pline({{0, 5}, {5, 5}, {5, 8}});
  GXHANDLE roof = gxBlockAddLine(Model(), 0, 12, 10, 12);
  ASSERT_EQ(gxEntExtend(pl, roof, 0), 1);
  EXPECT_EQ(As<GxDbPolyline>(pl)->Last()->y, 12.0);
  GXHANDLE circle = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  EXPECT_EQ(gxEntExtend(gx::HandleOf(circle), wall, 0), 0);
  EXPECT_EQ(gxEntExtend(line, circle, 0), 0);
}

TEST_F(EditExportsTest, FilletOfTwoLinesByRadiusDistanceOrTangent) {
  double x = 1, y = 1;
  EXPECT_EQ(gxFillet(2, 0, 0), 0);  // no lines yet
  EXPECT_EQ(gxFilletSetLines(0, 0, 10, 0, 0, 5, 10, 5), 0);
  EXPECT_EQ(gxFilletGetPoint(0, &x, &y), 0);
  EXPECT_EQ(x, 0.0);

  ASSERT_EQ(gxFilletSetLines(-10, 0, 0, 0, 0, 0, 0, 10), 1);
  ASSERT_EQ(gxFillet(0, 0, 0), 1);
  ASSERT_EQ(gxFilletGetPoint(1, &x, &y), 1);
  EXPECT_EQ(CGePoint(x, y), CGePoint(0, 0));
  EXPECT_EQ(gxFilletGetPoint(7, &x, &y), 0);
  EXPECT_EQ(gxFilletGetPoint(-1, &x, &y), 0);

  ASSERT_EQ(gxFillet(2, 0, 0), 1);
  ASSERT_EQ(gxFilletGetPoint(0, &x, &y), 1);
  EXPECT_EQ(CGePoint(x, y), CGePoint(-10, 0));
  gxFilletGetPoint(1, &x, &y);
  EXPECT_NEAR(x, -2, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  gxFilletGetPoint(3, &x, &y);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  gxFilletGetPoint(2, &x, &y);
  // The centre is (-2,2), and the middle of the arc must lie one radius from it.
  EXPECT_NEAR(std::hypot(x + 2, y - 2), 2, 1e-9);

  // The arc that passes 1 from the corner of a right angle, and the one whose
  // tangents are 3 long.
  const double s = std::sin(ge::kPi / 4);
  ASSERT_EQ(gxFillet(0, 1, 0), 1);
  gxFilletGetPoint(1, &x, &y);
  // At a right angle the tangent is as long as the radius, here s / (1 - s), about 2.414.
  EXPECT_NEAR(x, -s / (1 - s), 1e-9);
  ASSERT_EQ(gxFillet(0, 0, 3), 1);
  gxFilletGetPoint(1, &x, &y);
  EXPECT_NEAR(x, -3, 1e-9);
  // At a right angle a radius of 20 needs tangents 20 long, and the lines have 10.
  EXPECT_EQ(gxFillet(20, 0, 0), 0);  // longer than the lines
}

TEST_F(EditExportsTest, EdgeSmoothConnectionChainAndItsRelease) {
  const GxConnEdge first{1, 0, 0, 10, 0, 0, 0, 0, nullptr};
  const GxConnEdge second{1, 20, 10, 20, 20, 0, 0, 0, nullptr};
  EXPECT_EQ(gxEdgeSmoothConn(nullptr, &second, 2, 2), nullptr);
  GxConnEdge* chain = gxEdgeSmoothConn(&first, &second, 2, 1);
  ASSERT_NE(chain, nullptr);
  int n = 0;
  for (const GxConnEdge* p = chain; p; p = p->next) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(chain->kind, 0);
  EXPECT_NEAR(chain->cx, 10, 1e-12);
  EXPECT_NEAR(chain->cy, 2, 1e-12);
  // 19.41421 is 18 + 2 cos(pi/4): the closing arc has radius 2 round (18,10) and starts where the
  // straight piece ends.
  EXPECT_NEAR(chain->next->x2, 19.41421, 1e-5);
  EXPECT_EQ(chain->next->next->x2, 20.0);
  EXPECT_EQ(gx::LiveConnectionPieces(), 3u);
  EXPECT_EQ(gxEdgeSmoothConnRelease(chain), 1);
  EXPECT_EQ(gx::LiveConnectionPieces(), 0u);
  EXPECT_EQ(gxEdgeSmoothConnRelease(chain), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxEdgeSmoothConnRelease(nullptr), 0);
}

TEST_F(EditExportsTest, EntitySmoothConnectionIsOnePolylineWithBulges) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 10, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 20, 10, 20, 20);
  // Reset after the two lines are added, so the count below is the polyline's alone.
  gx::test::gAddedEvents = 0;
  GXHANDLE pl = gxEntSmoothConn(a, b, 2, 1);
  ASSERT_NE(pl, nullptr);
  auto* p = As<GxDbPolyline>(pl);
  ASSERT_EQ(p->Count(), 4u);
  EXPECT_EQ(p->First()->Point(), CGePoint(10, 0));
  EXPECT_NEAR(p->First()->value, std::tan(ge::kPi / 16), 1e-9);
  EXPECT_EQ(p->GetVertexAt(1)->value, 0.0);
  EXPECT_NEAR(p->GetVertexAt(2)->value, std::tan(ge::kPi / 16), 1e-9);
  EXPECT_EQ(p->Last()->Point(), CGePoint(20, 10));
  EXPECT_EQ(gx::test::gAddedEvents, 1);
  GXHANDLE circle = gxBlockAddCircle(Model(), 0, 0, 5, 0);
  EXPECT_EQ(gxEntSmoothConn(a, circle, 2, 1), nullptr);
}

TEST_F(EditExportsTest, BlockAddFilletRoundsTwoLines) {
  GXHANDLE a = gxBlockAddLine(Model(), -10, 0, 0, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 0, 0, 0, 10);
  GXHANDLE arc = gxBlockAddFillet(Model(), a, b, 2);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(As<GxDbArc>(arc)->cx, -2, 1e-12);
  EXPECT_NEAR(As<GxDbArc>(arc)->cy, 2, 1e-12);
  EXPECT_EQ(gxGetErrorCode(), 0);
  int bogus = 0;
  EXPECT_EQ(gxBlockAddFillet(&bogus, a, b, 2), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE c = gxBlockAddLine(Model(), 0, 20, 10, 20);
  GXHANDLE d = gxBlockAddLine(Model(), 0, 25, 10, 25);
  EXPECT_EQ(gxBlockAddFillet(Model(), c, d, 2), nullptr);
  // One undo takes the arc and the trims back.
  ASSERT_EQ(gxDrwUndo(gx::HandleOf(drawing.get()), 0), 1);
  // The fillet had trimmed this end back to the tangent point (-2,0).
  EXPECT_EQ(As<GxDbLine>(a)->End(), CGePoint(0, 0));
  EXPECT_TRUE(As(arc)->IsErased());
}

}  // namespace
