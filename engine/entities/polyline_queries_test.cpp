/*
 * Checks polyline queries and edits on small shapes whose answers can be worked out by hand. The
 * fixture builds a polyline from a point list and reads the vertices back as plain points, so a
 * test can compare the whole shape after an edit. The cases cover arrows, duplicate removal,
 * reduction, grips, properties, rectangle queries, fillets, point lists and fit points. Refused
 * edits are tested next to accepted ones, often with the vertex count checked to show that nothing
 * was added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/database/undo.h"
#include "engine/entities/polyline_test_support.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_point_list.h"

namespace {

class PolylineQueriesTest : public PolylineTest {
 protected:
  // The closed state is set after the last vertex, so SetClosed sees the finished list.
  GxDbPolyline* Make(std::initializer_list<CGePoint> pts, bool closed = false) {
    GxDbPolyline* p = NewPline();
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    return p;
  }
  static std::vector<CGePoint> Points(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (const GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
};

// The three points are the tip, the neck and the end of the shaft. Shaft width 2 puts the shaft at
// y = 1 and -1, head width 6 puts the barbs at y = 3 and -3, and the outline runs from the tip
// round to the lower barb. A bent polyline is refused and keeps its three vertices.
TEST_F(PolylineQueriesTest, ArrowFromAStraightThreeVertexPolyline) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {30, 0}});
  ASSERT_TRUE(p->MakeArrow(2, 6));
  const std::vector<CGePoint> got = Points(p);
  const CGePoint want[7] = {{0, 0}, {10, 3}, {10, 1}, {30, 1}, {30, -1}, {10, -1}, {10, -3}};
  ASSERT_EQ(got.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
  EXPECT_TRUE(p->IsClosed());
  GxDbPolyline* bent = Make({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(bent->MakeArrow(2, 6));
  EXPECT_EQ(bent->Count(), 3u);
}

// The two middle vertices lie 0.0005 apart, inside the tolerance of 0.001, so one goes. The
// survivor must be (1, 0), which has the same y as both neighbours. The second call returns 0
// because one pass leaves nothing to remove.
TEST_F(PolylineQueriesTest, DuplicateRemovalKeepsTheVertexSharingMore) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 0.0005}, {2, 0}});
  EXPECT_EQ(p->RemoveDuplicateVertices(0.001), 1);
  const std::vector<CGePoint> got = Points(p);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], CGePoint(1, 0));
  EXPECT_EQ(p->RemoveDuplicateVertices(0.001), 0);
}

// Of 20003 vertices, 19999 go from the run at (5, 0) and one from the pair that meets at the
// closing point, which makes 20000. Removal may take the current vertex away, so the current
// vertex must end on one that is still in the list.
TEST_F(PolylineQueriesTest, DuplicateRemovalOfALongRunAndAClosingVertex) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0});
  for (int i = 0; i < 20000; ++i) p->AddVertex({5, 0});
  p->AddVertex({5, 5});
  p->AddVertex({0, 0.0001});  // closes onto the first vertex
  p->SetClosed(true);
  EXPECT_EQ(p->RemoveDuplicateVertices(0.001), 20000);
  const std::vector<CGePoint> got = Points(p);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], CGePoint(5, 0));
  EXPECT_EQ(p->Count(), 3u);
  EXPECT_EQ(p->CurrentVertex(), p->First());
}

TEST_F(PolylineQueriesTest, ReduceAStraightLineToItsEndsAndUndoIt) {
  GxDbPolyline* p = NewPline();
  for (int i = 0; i < 100; ++i) p->AddVertex({static_cast<double>(i), 0});
  d.Undo().BeginGroup();
  // The return value is the number of vertices left, not the 98 removed. The group makes the
  // reduction one undo step, so a single Undo brings back all 100.
  EXPECT_EQ(p->ReduceVertices(), 2);
  d.Undo().EndGroup();
  EXPECT_EQ(Points(p).back(), CGePoint(99, 0));
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(p->Count(), 100u);
}

TEST_F(PolylineQueriesTest, InsertVertexNearStaysWithinHalfTheSegment) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}});
  GxVertex* v = p->InsertVertexNear(p->First(), 1.0, true);  // 50 wanted, 5 allowed
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Point(), CGePoint(5, 0));
  // A factor of 1.0 stands for 50 units, so 0.1 gives 5 and the vertex lands at 10 + 5. The
  // segment before the end is only 5 long by now, yet the half-segment limit does not shorten this
  // step.
  GxVertex* end = p->InsertVertexNear(p->Last(), 0.1, true);  // beyond the open end
  EXPECT_NEAR(end->x, 15.0, 1e-12);
}

TEST_F(PolylineQueriesTest, RoundParamsOnlyForRoundedCorners) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  CGePoint t1, t2;
  // Starts at 1 so that the zero checked below must have been written by the refused call.
  double b = 1;
  EXPECT_FALSE(p->GetRoundParams(p->GetVertexAt(1), t1, b, t2));
  EXPECT_EQ(b, 0.0);
  p->SetFitType(kFitRound);
  // With kFitRound a vertex value is a radius. At a right angle the tangent points lie one radius
  // from the corner, so radius 2 at (10, 0) gives (8, 0) and (10, 2).
  p->GetVertexAt(1)->value = 2;
  ASSERT_TRUE(p->GetRoundParams(p->GetVertexAt(1), t1, b, t2));
  EXPECT_NEAR(t1.x, 8, 1e-9);
  EXPECT_NEAR(t2.y, 2, 1e-9);
  EXPECT_TRUE(p->IsStraightCorner(p->GetVertexAt(1)) == false);
}

TEST_F(PolylineQueriesTest, VertexGripsOfALargePlainPolyline) {
  GxDbPolyline* p = NewPline();
  for (int i = 0; i < 3001; ++i) p->AddVertex({static_cast<double>(i), 0});
  ASSERT_TRUE(p->IsPlain());
  std::vector<GxGrip> grips;
  int counter = 0;
  // Each grip key is the index of its vertex and the counter ends at the number of grips, so key
  // 2000 must move vertex 2000 even in a long list.
  p->AddVertexGrips(grips, counter);
  ASSERT_EQ(counter, 3001);
  EXPECT_EQ(grips[2000].key, 2000);
  EXPECT_TRUE(p->PutGrip(grips[2000].key, {2000, 5}, 0, 1));
  EXPECT_EQ(p->GetVertexAt(2000)->Point(), CGePoint(2000, 5));
}

}  // namespace

namespace {

TEST_F(PolylineQueriesTest, PropertiesAddressThePolylineAndItsCurrentVertex) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  p->UpdateExtents();
  GxPropValue v;
  ASSERT_EQ(p->GetProp(5303, v), 1);
  EXPECT_EQ(v.i, 3);
  ASSERT_EQ(p->GetProp(5306, v), 1);
  EXPECT_NEAR(v.d, 20.0, 1e-12);
  // Property 1 selects the current vertex. The 10001 and 10002 ids then read and write the x and y
  // of that vertex, so this has to come first.
  ASSERT_EQ(p->SetProp(1, GxPropValue::Int(1)), 1);
  ASSERT_EQ(p->GetProp(10001, v), 1);
  EXPECT_EQ(v.d, 10.0);
  // One coordinate edit must give exactly one event and one undo record.
  const auto [events, records] = Count([&] { p->SetProp(10002, GxPropValue::Double(3.0)); });
  EXPECT_EQ(p->GetVertexAt(1)->y, 3.0);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(p->GetPropCount(), 8 + 19);
  GxPropRow row;
  ASSERT_TRUE(p->GetPropRow(1, row));
  EXPECT_EQ(row.id, 5301);
  // The fit type decides which rows exist: the count drops from 27 to 13. Rows count from 0, so
  // row 13 is the first one refused.
  p->SetFitType(kFitQuad);
  EXPECT_EQ(p->GetPropCount(), 8 + 5);
  EXPECT_FALSE(p->GetPropRow(13, row));
}

}  // namespace

namespace {

// From (5, 0) on the bottom side the point straight across the rectangle is (5, 4). A single open
// segment has no side across from it, so the call fails.
TEST_F(PolylineQueriesTest, OppositePointAcrossAClosedRectangle) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, true);
  p->UpdateExtents();
  CGePoint opposite, at;
  ASSERT_TRUE(p->GetOppositePoint(5, 0, opposite, &at));
  EXPECT_NEAR(at.x, 5, 1e-9);
  EXPECT_NEAR(opposite.x, 5, 1e-9);
  EXPECT_NEAR(opposite.y, 4, 1e-9);
  GxDbPolyline* open = Make({{0, 0}, {10, 0}});
  EXPECT_FALSE(open->GetOppositePoint(5, 0, opposite, &at));
}

TEST_F(PolylineQueriesTest, RectangleParametersAndFilletEndTrim) {
  // The first side runs upwards, yet width must come out as the 10 along x and height as the 4
  // along y.
  GxDbPolyline* p = Make({{0, 0}, {0, 4}, {10, 4}, {10, 0}}, true);
  CGePoint c;
  double w = 0, h = 0, a = 0;
  ASSERT_TRUE(p->GetRectParams(c, w, h, a));
  EXPECT_EQ(c, CGePoint(5, 2));
  EXPECT_EQ(w, 10.0);
  EXPECT_EQ(h, 4.0);
  GxDbPolyline* line = Make({{0, 0}, {10, 0}});
  // The last vertex moves to the first point given, (8, 0.1), and the rest of the line is not
  // rebuilt.
  ASSERT_TRUE(line->TrimToFilletEnd(true, {8, 0.1}, {9, 3}));
  EXPECT_EQ(line->Last()->Point(), CGePoint(8, 0.1));
}

}  // namespace

namespace {

TEST_F(PolylineQueriesTest, RowTextsAndEdits) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  std::u16string text;
  p->SetCurrentVertex(p->Last());
  // The text names the segment that leaves the current vertex. From the last of four closed
  // vertices it wraps round to vertex 0.
  ASSERT_TRUE(p->PropToText(11, text));
  EXPECT_EQ(text, u"3 - 0");
  p->First()->startWidth = 1;
  // Writing startWidth directly bypasses AddVertex, which would set this flag, so the test sets it
  // by hand. The first vertex now differs from the others and the common width reads as a star.
  p->plineFlags |= GxDbPolyline::kPlWidths;
  ASSERT_TRUE(p->PropToText(5305, text));
  EXPECT_EQ(text, u"*");
  p->SetCurrentVertex(p->First());
  ASSERT_TRUE(p->PropFromText(10017, u"-5"));  // far end fixed, segment 5 long
  EXPECT_EQ(p->First()->Point(), CGePoint(5, 0));
  ASSERT_TRUE(p->PropFromText(1, u"7"));
  EXPECT_EQ(p->CurrentVertex(), p->First());  // out of range: ignored
  GxDbPolyline* open = Make({{0, 0}, {10, 0}, {10, 10}});
  // Setting this property on an open polyline also closes it and fills it with the background
  // colour.
  ASSERT_EQ(open->SetProp(5325, GxPropValue::Bool(true)), 1);
  EXPECT_TRUE(open->IsClosed());
  EXPECT_EQ(open->fillColor, gx::kColorBackground);
  GxPropValue v;
  open->UpdateExtents();
  open->GetProp(5308, v);
  // The two direction properties must be opposites, whichever way the shape runs.
  const bool cw = v.b;
  open->GetProp(5309, v);
  EXPECT_EQ(v.b, !cw);
}

}  // namespace

namespace {

// The corner becomes two vertices: a new one at the first tangent point, while the old vertex
// object moves to the second, so the caller's pointer stays usable. The arc takes its start width
// from the end of the arriving side and its end width from the start of the leaving side. Its
// centre is (8, 2), so the midpoint lies at 45 degrees below right, near (9.414, 0.586).
TEST_F(PolylineQueriesTest, FilletRoundsAStraightCornerWithATangentArc) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  p->GetVertexAt(0)->endWidth = 0.5;
  p->GetVertexAt(1)->startWidth = 0.25;
  GxVertex* corner = p->GetVertexAt(1);
  ASSERT_TRUE(p->FilletVertex(corner, 2.0));
  ASSERT_EQ(p->Count(), 4u);
  const GxVertex* t1 = p->GetVertexAt(1);
  EXPECT_NEAR(t1->x, 8, 1e-9);
  EXPECT_NEAR(t1->y, 0, 1e-9);
  EXPECT_NEAR(t1->value, std::tan(M_PI / 8), 1e-9);  // a quarter turn to the left
  EXPECT_EQ(t1->startWidth, 0.5);
  EXPECT_EQ(t1->endWidth, 0.25);
  EXPECT_NEAR(corner->x, 10, 1e-9);
  EXPECT_NEAR(corner->y, 2, 1e-9);
  CGePoint mid;
  ASSERT_TRUE(p->GetArcMidpoint(t1, mid));
  EXPECT_NEAR(mid.x, 8 + std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(mid.y, 2 - std::sqrt(2.0), 1e-9);
}

// The arriving side here is the closing one, from (10, 0) to (0, 0), so the new vertex (1, 0)
// becomes the first in the list. A right turn makes the bulge negative. Rounding one corner with
// radius 1 cuts off 1 - pi/4, which leaves about 99.785.
TEST_F(PolylineQueriesTest, FilletAtTheFirstVertexOfAClosedSquareTurnsRight) {
  GxDbPolyline* p = Make({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true);  // clockwise
  ASSERT_TRUE(p->FilletVertex(p->First(), 1.0));
  ASSERT_EQ(p->Count(), 5u);
  EXPECT_NEAR(p->First()->x, 1, 1e-9);  // on the closing side, before the corner
  EXPECT_NEAR(p->First()->y, 0, 1e-9);
  EXPECT_NEAR(p->First()->value, -std::tan(M_PI / 8), 1e-9);
  EXPECT_NEAR(p->GetVertexAt(1)->y, 1, 1e-9);
  p->UpdateExtents();
  EXPECT_NEAR(p->Area(), 100 - (1 - M_PI / 4), 1e-9);
}

TEST_F(PolylineQueriesTest, FilletIsRefusedWhereNoArcFits) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(p->FilletVertex(p->First(), 1.0));  // an open end has one side only
  EXPECT_FALSE(p->FilletVertex(p->GetVertexAt(1), 20.0));  // tangent points beyond the sides
  EXPECT_FALSE(p->FilletVertex(p->GetVertexAt(1), 0.0));
  EXPECT_FALSE(p->FilletVertex(nullptr, 1.0));
  p->First()->value = 0.3;  // the arriving side is an arc
  EXPECT_FALSE(p->FilletVertex(p->GetVertexAt(1), 1.0));
  GxDbPolyline* other = Make({{0, 0}, {5, 0}, {5, 5}});
  // This corner could be rounded in its own polyline. It is refused because the vertex belongs to
  // another one.
  EXPECT_FALSE(p->FilletVertex(other->GetVertexAt(1), 1.0));
  GxDbPolyline* straight = Make({{0, 0}, {5, 0}, {9, 0}});
  EXPECT_FALSE(straight->FilletVertex(straight->GetVertexAt(1), 1.0));
  EXPECT_EQ(p->Count(), 3u);
  EXPECT_EQ(straight->Count(), 3u);
}

}  // namespace

namespace {

TEST_F(PolylineQueriesTest, PointListAppendsPlainVertices) {
  GxDbPolyline* p = Make({{0, 0}});
  p->SetFitType(kFitRound);
  p->SetHasConstRadius(true);
  p->constantRadius = 0.5;
  CItemPointList list;
  list.Add({1, 0});
  list.Add({1, 1});
  EXPECT_EQ(p->AppendPointList(list), 2);
  ASSERT_EQ(p->Count(), 3u);
  EXPECT_EQ(p->Last()->Point(), CGePoint(1, 1));
  EXPECT_EQ(p->Last()->value, 0.5);  // the constant radius, as every added vertex
  EXPECT_EQ(p->CurrentVertex(), p->Last());
  EXPECT_EQ(p->AppendPointList(CItemPointList()), 0);
}

// Each setting is checked apart from the other. Circle value 100 returns to 64 although it lies
// between accepted values, while its spline value 50 stays. Spline values 3 and 50 are kept, and 2
// and 51 return to 15.
TEST_F(PolylineQueriesTest, ResolutionsOutsideTheirSetsReturnToDefaults) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}});
  struct Case {
    int circle, spline, wantCircle, wantSpline;
  };
  const Case cases[] = {{128, 3, 128, 3}, {100, 50, 64, 50}, {512, 51, 512, 15}, {0, 2, 64, 15}};
  for (const Case& c : cases) {
    d.circleRes = c.circle;
    d.splineRes = c.spline;
    p->NormalizeResolutions();
    EXPECT_EQ(d.circleRes, c.wantCircle) << c.circle;
    EXPECT_EQ(d.splineRes, c.wantSpline) << c.spline;
  }
}

// A curve yields more points than its three vertices and starts on the first one. An empty
// polyline reports false.
TEST_F(PolylineQueriesTest, FitPointsOfACurveAndOfAnEmptyPolyline) {
  GxDbPolyline* p = Make({{0, 0}, {5, 5}, {10, 0}});
  p->SetFitType(kFitQuad);
  CGePolyline list;
  ASSERT_TRUE(p->HasFitPoints(list));
  EXPECT_GT(list.Count(), 3u);
  EXPECT_EQ(list.First()->Point(), CGePoint(0, 0));
  CGePolyline none;
  EXPECT_FALSE(NewPline()->HasFitPoints(none));
}

}  // namespace
