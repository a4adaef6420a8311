/*
 * Checks IntersectEntities by the number of points it returns and by the points it leaves in the
 * process-wide buffer. Cross runs one intersection and At reads the buffer afterwards, so At
 * speaks of the latest call that wrote there. The tests cover the extension flags, the order of
 * the operands, pairs that give nothing, the database hook and a full buffer.
 */
#include "engine/modify/entity_intersect.h"

#include <cmath>

#include "engine/modify/modify_test_support.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

namespace {

class IntersectTest : public ModifyTest {
 protected:
  std::uint64_t Cross(const GxDbEntity& a, const GxDbEntity& b, int flags = 0) {
    return IntersectEntities(a, b, flags);
  }
  // Returns a copy, so a point kept by a test survives the next call to Cross.
  CGePoint At(std::uint64_t i) const { return GeInterBuffer().points[i]; }
};

TEST_F(IntersectTest, LinesMeetingEndToEndShareOnePointAndOverlapsGiveNone) {
  GxDbLine* a = Line({0, 0}, {10, 0});
  ASSERT_EQ(Cross(*a, *Line({10, 0}, {20, 0})), 1u);
  ExpectNearPoint(At(0), 10, 0);
  EXPECT_EQ(Cross(*a, *Line({5, 0}, {15, 0})), 0u);
  // Apart, then unbounded: the line through the first reaches the second.
  GxDbLine* b = Line({20, -5}, {20, 5});
  // The first line stops at x = 10 and the second stands at x = 20. Extending only the first along
  // y = 0 reaches (20, 0), which is within the second's own length.
  EXPECT_EQ(Cross(*a, *b), 0u);
  ASSERT_EQ(Cross(*a, *b, kInterThisUnbounded), 1u);
  ExpectNearPoint(At(0), 20, 0);
}

TEST_F(IntersectTest, TableOfPairs) {
  struct Case {
    const char* name;
    GxDbEntity* a;
    GxDbEntity* b;
    int flags;
    std::uint64_t count;
  };
  GxDbLine* tangent = Line({-10, 5}, {10, 5});
  GxDbCircle* circle = Circle({0, 0}, 5);
  GxDbLine* diagonal = Line({-10, -10}, {10, 10});
  // A closed square whose vertices (5, 5) and (-5, -5) lie on the diagonal.
  GxDbPolyline* square = Pline({{5, -5}, {5, 5}, {-5, 5}, {-5, -5}}, true);
  // The vee's vertex lies inside the post's first segment.
  GxDbPolyline* vee = Pline({{0, 10}, {5, 5}, {10, 10}});
  // Both segments of the vee end at (5, 5), inside the post's first segment. The list walk adds a
  // point for each pair of segments and merges none, hence a count of two.
  GxDbPolyline* post = Pline({{5, 0}, {5, 8}, {5, 12}});
  GxDbLine* across = Line({-10, 0.5}, {10, 0.5});
  GxDbEllipse* half = Ellipse({0, 0}, 6, 3, 0.0, ge::kPi);
  GxDbArc* upper = Arc({0, 0}, 5, ge::kPi / 4, ge::kPi / 2);
  // The line y = -3 meets the arc's circle at (-4, -3) and (4, -3), both outside the arc's range
  // of 45 to 135 degrees. They count only when the arc is unbounded.
  GxDbLine* low = Line({-10, -3}, {10, -3});
  GxDbRect* rect = Rect({0, 0}, 10, 10);
  GxDbLine* inside = Line({-1, 0}, {1, 0});
  GxDbXline* xline = Xline({0, 0}, ge::kHalfPi);
  // The two circles meet at x = 2, y = about 4.58 and -4.58, and only the upper point lies on both
  // arcs.
  GxDbArc* other = Arc({4, 0}, 5, ge::kHalfPi, ge::kPi);
  // Radius 6 reaches past the sides at distance 5 but not the corners, so each of the four sides
  // is crossed twice.
  GxDbCircle* wide = Circle({0, 0}, 6);
  const Case cases[] = {
      {"tangent line and circle", tangent, circle, 0, 1},
      {"line through a closed polyline's vertex counts once", diagonal, square, 0, 2},
      {"polylines crossing at a vertex meet there twice", vee, post, 0, 2},
      {"line and ellipse", across, half, 0, 2},
      {"line and unbounded elliptical arc: still at most two", across, half, 2, 2},
      {"arc's circle met outside the arc", low, upper, 0, 0},
      {"the same with the arc unbounded", low, upper, 2, 2},
      {"rectangle first keeps both bounded", rect, inside, 3, 0},
      {"line first unbounds the line", inside, rect, 3, 2},
      {"construction line and circle", xline, circle, 3, 2},
      {"arc and arc", upper, other, 0, 1},
      {"circle and rectangle", wide, rect, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cross(*c.a, *c.b, c.flags), c.count);
  }
}

TEST_F(IntersectTest, TheOrderOfTheCallDoesNotChangeTheResult) {
  GxDbLine* line = Line({-10, 1}, {10, 1});
  GxDbCircle* circle = Circle({0, 0}, 5);
  ASSERT_EQ(Cross(*line, *circle), 2u);
  // Copied now because the swapped call rewrites the buffer. The line is walked first in both
  // calls, so even the order of the points must agree.
  const CGePoint first = At(0), second = At(1);
  ASSERT_EQ(Cross(*circle, *line), 2u);
  ExpectNearPoint(At(0), first.x, first.y);
  ExpectNearPoint(At(1), second.x, second.y);
  // In the segment's direction.
  EXPECT_LT(first.x, second.x);
}

TEST_F(IntersectTest, AnEntityWithoutGeometryKeepsThePreviousResult) {
  GxDbLine* a = Line({0, 0}, {10, 10});
  GxDbLine* b = Line({0, 10}, {10, 0});
  ASSERT_EQ(Cross(*a, *b), 1u);
  GxDbEntity* point = model->NewEntity(kTypePoint);
  // A point has no rank among the kinds, so the call returns before the buffer's count is reset,
  // and the crossing at (5, 5) is still there.
  EXPECT_EQ(Cross(*a, *point), 0u);
  EXPECT_EQ(GeInterBuffer().count, 1u);
  ExpectNearPoint(At(0), 5, 5);
}

TEST_F(IntersectTest, TheDatabaseQueriesUseItOnceRegistered) {
  GxDbLine* a = Line({0, 0}, {10, 10});
  GxDbLine* b = Line({0, 10}, {10, 0});
  CGePoint p;
  // The registration is global, so it is cleared before the check and again at the end to keep the
  // tests independent of each other.
  RegisterEntityIntersector(nullptr);
  EXPECT_FALSE(a->GetInterPtInBox(*b, {4, 4, 6, 6}, p));
  RegisterEntityIntersection();
  ASSERT_TRUE(a->GetInterPtInBox(*b, {4, 4, 6, 6}, p));
  ExpectNearPoint(p, 5, 5);
  RegisterEntityIntersector(nullptr);
}

TEST_F(IntersectTest, AWalkStopsAtTheBufferCapacity) {
  // A zigzag of 1200 teeth crossed by a line along its middle.
  auto* zig = Add<GxDbPolyline>();
  // The 1201 vertices alternate between y = -1 and y = 1, so the line would cross all 1200
  // segments. The walk has to stop when the buffer is full and return its capacity.
  for (int i = 0; i <= 1200; ++i) zig->AddVertex({static_cast<double>(i), i % 2 ? 1.0 : -1.0});
  zig->UpdateExtents();
  EXPECT_EQ(Cross(*Line({-1, 0}, {1201, 0}), *zig), GxInterBuffer::kCapacity);
}

}  // namespace
