/*
 * Fillets small, hand-checkable shapes and compares the result with coordinates worked out on
 * paper. A test builds curves in the fixture's model block, calls BlockFilletEntities or
 * BlockAddFillet, then looks at the end points, the arc, its colour or the number of live
 * entities. Several corners sit at the origin with picks at (-9, 0) and (0, 9), so the left and
 * upper arms are the ones to keep. Other cases cover refused input, curves that only get as far as
 * their crossing, and calls without a pick.
 */
#include "engine/modify/fillet_entities.h"

#include <cmath>

#include "engine/database/drawing.h"
#include "engine/modify/modify_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

using FilletTest = ModifyTest;

// The centre must be 2 from both lines on the inner side, hence (-2, 2), with tangent points (-2,
// 0) and (0, 2). Seen from the centre the first lies straight down, at three quarter turns, and a
// positive quarter turn leads to the second.
TEST_F(FilletTest, AnLCornerGetsOneArcInsideAndTheLinesEndAtItsTangentPoints) {
  GxDbLine* a = Line({-10, 0}, {0, 0});
  GxDbLine* b = Line({0, 0}, {0, 10});
  a->color = 0x80000003;
  b->color = 0x80000005;
  // Zeroed after the two lines exist, so that the count at the end covers the fillet alone.
  gAddedEvents = 0;
  GxDbArc* arc = nullptr;
  ASSERT_TRUE(BlockFilletEntities(*model, *a, *b, {-9, 0}, {0, 9}, 2.0, &arc));
  ASSERT_NE(arc, nullptr);
  ExpectNearPoint(arc->Centre(), -2, 2);
  EXPECT_NEAR(arc->radius, 2, 1e-12);
  EXPECT_NEAR(arc->start, 3 * ge::kHalfPi, 1e-12);
  EXPECT_NEAR(arc->sweep, ge::kHalfPi, 1e-12);
  ExpectNearPoint(a->Start(), -10, 0);
  ExpectNearPoint(a->End(), -2, 0);
  ExpectNearPoint(b->Start(), 0, 2);
  ExpectNearPoint(b->End(), 0, 10);
  EXPECT_EQ(arc->color, a->color);
  EXPECT_EQ(gAddedEvents, 1);  // announced once
}

// Both lines overshoot the origin by 3. The picks keep the left and the upper part, so the ends
// finish at the same tangent points as in a plain L corner.
TEST_F(FilletTest, CrossingLinesAreCutAtTheCrossingFirst) {
  GxDbLine* a = Line({-10, 0}, {3, 0});
  GxDbLine* b = Line({0, -3}, {0, 10});
  GxDbArc* arc = nullptr;
  ASSERT_TRUE(BlockFilletEntities(*model, *a, *b, {-9, 0}, {0, 9}, 2.0, &arc));
  ASSERT_NE(arc, nullptr);
  ExpectNearPoint(a->End(), -2, 0);
  ExpectNearPoint(b->Start(), 0, 2);
}

TEST_F(FilletTest, RadiusZeroExtendsBothLinesToTheirCorner) {
  GxDbLine* a = Line({-10, 0}, {-4, 0});
  GxDbLine* b = Line({0, 3}, {0, 10});
  // A non-null start value shows that the call itself writes null when it makes no arc. The
  // pointer is compared but not dereferenced.
  GxDbArc* arc = reinterpret_cast<GxDbArc*>(1);
  ASSERT_TRUE(BlockFilletEntities(*model, *a, *b, {-9, 0}, {0, 9}, 0.0, &arc));
  EXPECT_EQ(arc, nullptr);
  ExpectNearPoint(a->End(), 0, 0);
  ExpectNearPoint(b->Start(), 0, 0);
  EXPECT_EQ(Live().size(), 2u);
}

// Goes through the refusals in turn on one growing drawing, so the expected live counts include
// the entities of the earlier steps. The first pair is parallel and has no common point to be
// brought to.
TEST_F(FilletTest, FailuresKeepTheCornerEditsAndChangeNothingElse) {
  GxDbLine* p1 = Line({0, 0}, {10, 0});
  GxDbLine* p2 = Line({0, 5}, {10, 5});
  EXPECT_FALSE(BlockFilletEntities(*model, *p1, *p2, {1, 0}, {1, 5}, 1.0));
  ExpectNearPoint(p1->End(), 10, 0);

  // The lines are brought to their corner first, then the radius does not fit:
  // they stay at the corner, and no arc is added.
  GxDbLine* a = Line({-10, 0}, {-5, 0});
  GxDbLine* b = Line({0, 5}, {0, 10});
  // At a right angle the tangent points lie one radius from the corner. That is 50 here, while
  // each line reaches only 10 from the origin.
  EXPECT_FALSE(BlockFilletEntities(*model, *a, *b, {-9, 0}, {0, 9}, 50.0));
  ExpectNearPoint(a->End(), 0, 0);
  ExpectNearPoint(b->Start(), 0, 0);
  EXPECT_EQ(Live().size(), 4u);

  // A closed polyline and an arc flagged as a sector are both refused, each paired with a line
  // that is acceptable by itself. The count of six is the four lines plus these two.
  GxDbPolyline* closed = Pline({{0, 20}, {10, 20}, {10, 30}}, true);
  GxDbArc* sector = Arc({30, 30}, 5, 0, ge::kHalfPi);
  sector->sector = 1;
  EXPECT_FALSE(BlockFilletEntities(*model, *closed, *a, {0, 20}, {-9, 0}, 1.0));
  EXPECT_FALSE(BlockFilletEntities(*model, *sector, *a, {35, 30}, {-9, 0}, 1.0));
  EXPECT_EQ(Live().size(), 6u);
}

// Two arcs are first brought to the crossing of their circles nearer the picks;
// when no fillet arc fits, they stay there.
TEST_F(FilletTest, ArcsWithoutAFittingFilletStayAtTheirCrossing) {
  // Circles of radius 5 with centres 8 apart cross at (4, 3) and (4, -3), and picks above the axis
  // choose the upper point. The first arc reaches it by moving its end and the second by moving
  // its start; the opposite ends must stay at their old angles.
  GxDbArc* a = Arc({0, 0}, 5, -0.2, 0.4);
  GxDbArc* b = Arc({8, 0}, 5, ge::kPi - 0.2, 0.4);
  EXPECT_FALSE(BlockFilletEntities(*model, *a, *b, {5, 0.5}, {3, 0.5}, 2.0));
  ExpectNearPoint(a->EndPoint(), 4, 3);
  ExpectNearPoint(a->StartPoint(), 5 * std::cos(-0.2), 5 * std::sin(-0.2));
  ExpectNearPoint(b->StartPoint(), 4, 3);
  ExpectNearPoint(b->EndPoint(), 8 + 5 * std::cos(ge::kPi + 0.2), 5 * std::sin(ge::kPi + 0.2));
  EXPECT_EQ(Live().size(), 2u);
}

TEST_F(FilletTest, ALineAndACircle) {
  GxDbLine* line = Line({-10, 8}, {10, 8});
  GxDbCircle* circle = Circle({0, 0}, 5);
  line->color = 0x80000002;
  GxDbArc* arc = nullptr;
  // The circle picked first: the arc still takes the line's properties.
  ASSERT_TRUE(BlockFilletEntities(*model, *circle, *line, {3, 4}, {8, 8}, 2.0, &arc));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->color, line->color);
  EXPECT_NEAR(std::fabs(arc->Centre().DistanceTo({0, 0}) - 5), 2.0, 1e-9);
  EXPECT_NEAR(std::fabs(arc->cy - 8), 2.0, 1e-9);
  // The arc runs from the line to the circle near the picks.
  EXPECT_NEAR(arc->EndPoint().DistanceTo({0, 0}), 5.0, 1e-9);
  // A centre 2 below the line has y = 6 and lies 7 from the origin, so x is plus or minus the root
  // of 13, about 3.61. The picks at positive x select the right-hand one.
  EXPECT_GT(arc->cx, 0.0);
  EXPECT_NEAR(circle->radius, 5, 0);
}

TEST_F(FilletTest, ALineAndAPolylineTakeThePolylinesProperties) {
  GxDbLine* line = Line({-10, 0}, {-1, 0});
  GxDbPolyline* pl = Pline({{0, 10}, {0, 2}});
  pl->color = 0x80000004;
  GxDbArc* arc = nullptr;
  ASSERT_TRUE(BlockFilletEntities(*model, *line, *pl, {-9, 0}, {0, 9}, 2.0, &arc));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->color, pl->color);
  ExpectNearPoint(line->End(), -2, 0);
  // The last vertex ends where it began: the polyline is drawn down to the corner at (0, 0), then
  // cut back by the radius to (0, 2).
  ExpectNearPoint({pl->Last()->x, pl->Last()->y}, 0, 2);
}

// Arcs touching both circles from outside have centres 4 from each circle's centre, at x = 3 and y
// about plus or minus 2.65. Without a pick neither is preferred, so both are added, no single arc
// is handed back and the circles stay whole.
TEST_F(FilletTest, EqualPicksWithSeveralCandidatesAddThemAllAndTrimNothing) {
  GxDbCircle* c1 = Circle({0, 0}, 2);
  GxDbCircle* c2 = Circle({6, 0}, 2);
  GxDbArc* arc = reinterpret_cast<GxDbArc*>(1);
  ASSERT_TRUE(BlockFilletEntities(*model, *c1, *c2, {3, 0}, {3, 0}, 2.0, &arc));
  EXPECT_EQ(arc, nullptr);
  EXPECT_GT(Live().size(), 3u);
  EXPECT_EQ(c1->radius, 2);
}

TEST_F(FilletTest, AddFilletGivesTheArcOfTwoLines) {
  GxDbLine* a = Line({-10, 0}, {0, 0});
  GxDbLine* b = Line({0, 0}, {0, 10});
  GxDbArc* arc = nullptr;
  ASSERT_TRUE(BlockAddFillet(*model, *a, *b, 2.0, &arc));
  ExpectNearPoint(arc->Centre(), -2, 2);
  GxDbLine* c = Line({0, 20}, {10, 20});
  GxDbLine* e = Line({0, 25}, {10, 25});
  // These lines are 5 apart, but an arc of radius 2 can only touch parallels 4 apart. The variable
  // still holds the first arc, so the null check proves that a failure overwrites it.
  EXPECT_FALSE(BlockAddFillet(*model, *c, *e, 2.0, &arc));
  EXPECT_EQ(arc, nullptr);
}

}  // namespace
