/*
 * Exercises polyline edits on small shapes whose results can be worked out by hand: reversing,
 * splitting, offsetting, exploding, grips, snaps and undo. The fixture turns point lists into
 * polylines; a test then runs an operation and compares vertices, returned values or the entities
 * added to `model`. Segment data sits on the vertex where the segment starts, so the place of a
 * bulge or width after an edit depends on the direction of travel. A positive bulge turns
 * counter-clockwise, and 1 is a half circle. Explode options are set on the drawing `d` before the
 * call they affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/grip_builders.h"
#include "engine/entities/polyline_drag_line.h"
#include "engine/entities/polyline_test_support.h"
#include "shared/geometry/ge_context.h"

namespace {

class PolylineEditTest : public PolylineTest {
 protected:
  // Measures the polyline after the last change to its list, so a test starts with current
  // extents. Bulges or widths a test sets afterwards are not covered by that measure.
  GxDbPolyline* Make(std::initializer_list<CGePoint> pts, bool closed = false) {
    GxDbPolyline* p = NewPline();
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    p->UpdateExtents();
    return p;
  }
  // Walks the vertex list once, so a closed polyline yields its first point only at the start: a
  // closed square gives four points, not five.
  std::vector<CGePoint> Points(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (const GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
  static void ExpectPoints(const std::vector<CGePoint>& got, std::initializer_list<CGePoint> want) {
    // The size check must come first, since got[i] is indexed by the wanted list and a shorter
    // result would be read past its end. A failed ASSERT leaves this helper only; the calling test
    // carries on.
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const CGePoint& w : want) {
      EXPECT_NEAR(got[i].x, w.x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, w.y, 1e-9) << i;
      ++i;
    }
  }
  // The cast is unchecked, so call this only where the last entity is known to be a polyline.
  GxDbPolyline* LastPolyline() { return static_cast<GxDbPolyline*>(model->LastEntity()); }
};

TEST_F(PolylineEditTest, ReverseNegatesBulgesAndTwiceRestores) {
  GxDbPolyline* p = Make({{0, 0}, {5, 0}, {10, 0}});
  p->First()->value = 0.5;
  p->Reverse();
  ExpectPoints(Points(p), {{10, 0}, {5, 0}, {0, 0}});
  // The bulged segment ran (0,0) to (5,0). Reversed, it starts at (5,0), so its value moves to
  // index 1 and changes sign, because the same arc now turns the other way.
  EXPECT_EQ(p->GetVertexAt(1)->value, -0.5);
  EXPECT_EQ(p->First()->value, 0.0);
  p->Reverse();
  EXPECT_EQ(p->First()->value, 0.5);
  EXPECT_EQ(p->GetVertexAt(1)->value, 0.0);
}

TEST_F(PolylineEditTest, ReverseKeepsClosedSegmentsInPlace) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  p->GetVertexAt(3)->value = 0.3;  // closing segment (0,1) -> (0,0)
  p->GetVertexAt(3)->startWidth = 2;
  p->Reverse();
  // The old closing segment now starts at (0,0) and runs to (0,1).
  EXPECT_EQ(p->First()->Point(), CGePoint(0, 1));
  // The reversed order is (0,1), (1,1), (1,0), (0,0), so the closing segment starts at the last
  // vertex. Its start width of 2 becomes the end width, as its ends have swapped.
  const GxVertex* v = p->Last();
  EXPECT_EQ(v->Point(), CGePoint(0, 0));
  EXPECT_EQ(v->value, -0.3);
  EXPECT_EQ(v->endWidth, 2.0);
}

TEST_F(PolylineEditTest, SetStartVertexOfClosedSquare) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  // The order round the square is kept and only the start moves: index 2, (1,1), comes first and
  // the two vertices before it go to the end.
  EXPECT_TRUE(p->SetStartVertex(p->GetVertexAt(2)));
  ExpectPoints(Points(p), {{1, 1}, {0, 1}, {0, 0}, {1, 0}});
  // An open polyline has a real beginning and end, so moving its start is refused.
  GxDbPolyline* open = Make({{0, 0}, {1, 0}});
  EXPECT_FALSE(open->SetStartVertex(open->Last()));
}

TEST_F(PolylineEditTest, RegularPolygonCircumscribed) {
  GxDbPolyline* p = NewPline();
  // The radius reaches the middle of the sides, not the corners. With 4 sides and radius 1 a
  // corner lies 1/cos(45°) = 1.414 from the centre, which puts the first at (1,1).
  ASSERT_TRUE(p->MakeRegularPolygon({0, 0}, 4, 1, 0, false));
  EXPECT_NEAR(p->First()->x, 1.0, 1e-12);
  EXPECT_NEAR(p->First()->y, 1.0, 1e-12);
  EXPECT_TRUE(p->IsClosed());
  // Too few sides, too many sides and a zero radius are refused, and the count below shows that
  // the square made before survives the refusals.
  EXPECT_FALSE(p->MakeRegularPolygon({0, 0}, 2, 1, 0, false));
  EXPECT_FALSE(p->MakeRegularPolygon({0, 0}, 101, 1, 0, false));
  EXPECT_FALSE(p->MakeRegularPolygon({0, 0}, 4, 0, 0, false));
  EXPECT_EQ(p->Count(), 4u);
}

TEST_F(PolylineEditTest, PointAtHalfTheSquaresLength) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  CGePoint at;
  double angle = -1;
  // Length 2 of the perimeter 4 falls exactly on the corner (1,1). The angle is that of the
  // segment arriving there, straight up, not of the one leaving it.
  ASSERT_TRUE(p->GetPointAtDistance(2.0, at, &angle));
  EXPECT_NEAR(at.x, 1, 1e-12);
  EXPECT_NEAR(at.y, 1, 1e-12);
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  // Past the total length the call fails but still writes the point, which held (1,1) until now.
  EXPECT_FALSE(p->GetPointAtDistance(10.0, at, &angle));
  EXPECT_EQ(at, CGePoint(0, 0));
}

TEST_F(PolylineEditTest, SplitOfANineLongPolylineIntoThree) {
  GxDbPolyline* p = Make({{0, 0}, {9, 0}});
  const int before = model->CountEntities();
  ASSERT_EQ(p->Split(3, model), 3);
  EXPECT_EQ(model->CountEntities(), before + 3);
  int seen = 0;
  // The parts are placed after the source in the block, so walking on from `p` meets just the
  // three of them, 9 / 3 = 3 long.
  for (GxDbEntity* e = GxDbBlock::NextOf(p); e; e = GxDbBlock::NextOf(e)) {
    auto* part = static_cast<GxDbPolyline*>(e);
    EXPECT_NEAR(part->Length(), 3.0, 1e-9);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(p->Count(), 2u);  // the source is untouched
}

TEST_F(PolylineEditTest, OffsetOfAStraightPolyline) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}});
  int created = 0;
  GxDbPolyline* made = nullptr;
  // A positive distance goes to the right of the direction of travel, so a line running along +x
  // moves down to y = -1; a negative one goes left.
  ASSERT_TRUE(p->OffsetPolyline(1, &created, &made));
  ASSERT_EQ(created, 1);
  ExpectPoints(Points(made), {{0, -1}, {10, -1}});
  ASSERT_TRUE(p->OffsetPolyline(-1, &created, &made));
  ExpectPoints(Points(made), {{0, 1}, {10, 1}});
}

TEST_F(PolylineEditTest, OffsetOfTheLShape) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  GxDbPolyline* made = nullptr;
  ASSERT_TRUE(p->OffsetPolyline(-1, nullptr, &made));
  // Both segments shift left and meet again at a new corner: y = 1 crosses x = 9. To the right the
  // lines are y = -1 and x = 11.
  ExpectPoints(Points(made), {{0, 1}, {9, 1}, {9, 10}});
  ASSERT_TRUE(p->OffsetPolyline(1, nullptr, &made));
  ExpectPoints(Points(made), {{0, -1}, {11, -1}, {11, 10}});
}

TEST_F(PolylineEditTest, OffsetRestoresTheIntersectionTolerance) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  // The tolerance lives in a shared context, so a value left changed by the offset would affect
  // later geometry calls. The comparison is exact because the old value itself must come back.
  const double before = GeCtx().interTolerance;
  ASSERT_TRUE(p->OffsetPolyline(1, nullptr, nullptr));
  EXPECT_EQ(GeCtx().interTolerance, before);
}

TEST_F(PolylineEditTest, OffsetOfArcsGrowsOrCollapses) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 1);  // counter-clockwise half circle of radius 5
  p->AddVertex({10, 0});
  GxDbPolyline* made = nullptr;
  int created = 0;
  // Right of a counter-clockwise arc is outward, so the radius grows from 5 to 6 about the centre
  // (5,0). The bulge stays 1, since it depends on the swept angle and not on the radius.
  ASSERT_TRUE(p->OffsetPolyline(1, &created, &made));
  ASSERT_EQ(made->Count(), 2u);
  EXPECT_NEAR(made->First()->Point().DistanceTo({5, 0}), 6.0, 1e-9);
  EXPECT_NEAR(made->First()->value, 1.0, 1e-9);
  const int count = model->CountEntities();
  // Five inward leaves a radius of 0. That counts as success with nothing created, so callers must
  // look at `created` and not just the return value.
  ASSERT_TRUE(p->OffsetPolyline(-5, &created, &made));
  EXPECT_EQ(created, 0);
  EXPECT_EQ(model->CountEntities(), count);
}

TEST_F(PolylineEditTest, ClosedSquareOffsetOutwardKeepsSharpCorners) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);  // counter-clockwise: right is outside
  GxDbPolyline* made = nullptr;
  ASSERT_TRUE(p->OffsetPolyline(1, nullptr, &made));
  ASSERT_EQ(made->Count(), 4u);
  EXPECT_TRUE(made->IsClosed());
  made->UpdateExtents();
  // Sharp corners give a 12 by 12 square, 144. Rounded ones would give 100 + 40 + pi, about
  // 143.14, so the area tells the two apart.
  EXPECT_NEAR(made->Area(), 144.0, 1e-9);
}

TEST_F(PolylineEditTest, RoundVertexOffsetAdjustsTheRadius) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  p->SetFitType(kFitRound);
  // Under the round fit the value is a corner radius, not a bulge. Offsetting to the outside of
  // this left turn gives 2 + 1 = 3; going 3 inside would give -1, which is held at 0.
  p->GetVertexAt(1)->value = 2;
  GxDbPolyline* made = nullptr;
  ASSERT_TRUE(p->OffsetPolyline(1, nullptr, &made));
  EXPECT_EQ(made->GetVertexAt(1)->value, 3.0);
  ASSERT_TRUE(p->OffsetPolyline(-3, nullptr, &made));
  EXPECT_EQ(made->GetVertexAt(1)->value, 0.0);
}

TEST_F(PolylineEditTest, LockedOrShortPolylinesAreNotOffset) {
  GxDbPolyline* lone = Make({{0, 0}});
  EXPECT_FALSE(lone->OffsetPolyline(1, nullptr, nullptr));
  GxDbPolyline* locked = Make({{0, 0}, {1, 0}});
  locked->flags |= gx::kEntLocked;
  EXPECT_FALSE(locked->OffsetPolyline(1, nullptr, nullptr));
}

TEST_F(PolylineEditTest, ExplodeNeedsTheOptionsForPlainPolylines) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
  // With the options as the fixture leaves them, nothing is exploded and the result is 0. Once
  // they are set, the closing edge counts too, hence four lines.
  EXPECT_EQ(p->Explode(model), 0);
  d.explodeSimplePline = 1;
  d.explodeBulgePline = 1;
  const int before = model->CountEntities();
  EXPECT_EQ(p->Explode(model), 4);
  EXPECT_EQ(model->CountEntities(), before + 4);
  EXPECT_EQ(model->LastEntity()->TypeCode(), gx::kTypeLine);
}

TEST_F(PolylineEditTest, FlattenedExplodeDropsCollinearPoints) {
  GxDbPolyline* p = Make({{0, 0}, {5, 0}, {10, 0}});
  p->SetFitType(kFitLinQuad);
  p->GetVertexAt(1)->value = 1;
  // A fitted polyline explodes without the options being set, into one flattened polyline. The
  // points along the straight run are dropped, leaving its two ends.
  ASSERT_EQ(p->Explode(model), 1);
  ExpectPoints(Points(LastPolyline()), {{0, 0}, {10, 0}});
}

TEST_F(PolylineEditTest, GripsOfABezierAndBulgeDrag) {
  GxDbPolyline* b = Make({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}});
  b->SetFitType(kFitBezier);
  std::vector<int> kinds;
  GxGrip g;
  // GetGrip returns false past the last grip, which ends the loop. Kind 0 marks the vertices on
  // the curve, and the two control points between them are kind 4.
  for (int i = 0; b->GetGrip(i, g); ++i) kinds.push_back(g.kind);
  EXPECT_EQ(kinds, (std::vector<int>{0, 4, 4, 0, 4, 4, 0}));

  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 1);
  p->AddVertex({2, 0});
  // Vertex grips come first, so with two vertices index 2 is the middle of the arc, one radius
  // below the chord.
  ASSERT_TRUE(p->GetGrip(2, g));  // the arc-midpoint grip
  EXPECT_NEAR(g.point.y, -1, 1e-12);
  EXPECT_TRUE(p->PutGrip(2, {1, 0}, 0, 1));  // dragged onto the chord: straight
  EXPECT_EQ(p->First()->value, 0.0);
  EXPECT_TRUE(p->PutGrip(1, {3, 0}, 0, 1));
  EXPECT_EQ(p->Last()->Point(), CGePoint(3, 0));
}

TEST_F(PolylineEditTest, DraggedBezierControlPointShowsItsHandle) {
  GxDbPolyline* b = Make({{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}});
  b->SetFitType(kFitBezier);
  // The final argument is 0 while the drag goes on and 1 when it ends; the handle line is shown
  // only during the drag.
  ASSERT_TRUE(b->PutGrip(1, {1, 2}, 0, 0));  // first control point: from the vertex before
  GxDragLine line = BlockDragLine(model);
  ASSERT_TRUE(line.on);
  EXPECT_EQ(line.from, CGePoint(0, 0));
  EXPECT_EQ(line.to, CGePoint(1, 2));
  ASSERT_TRUE(b->PutGrip(2, {2, 3}, 0, 0));  // second control point: to the vertex after
  line = BlockDragLine(model);
  ASSERT_TRUE(line.on);
  EXPECT_EQ(line.from, CGePoint(2, 3));
  EXPECT_EQ(line.to, CGePoint(3, 0));
  ASSERT_TRUE(b->PutGrip(2, {2, 3}, 0, 1));  // the drag ends
  EXPECT_FALSE(BlockDragLine(model).on);
  EXPECT_EQ(b->GetVertexAt(2)->Point(), CGePoint(2, 3));

  b->PutGrip(5, {5, 2}, 0, 0);  // an open polyline's last control point has no vertex after
  EXPECT_FALSE(BlockDragLine(model).on);
  b->SetClosed(true);
  b->PutGrip(5, {5, 3}, 0, 0);  // closed: the handle runs to the first vertex
  line = BlockDragLine(model);
  ASSERT_TRUE(line.on);
  EXPECT_EQ(line.to, CGePoint(0, 0));
  // The line from the previous drag is still on here, so this also checks that a later grip clears
  // it.
  b->PutGrip(3, {3, 1}, 0, 0);  // a curve vertex shows no handle
  EXPECT_FALSE(BlockDragLine(model).on);

  GxDbPolyline* plain = Make({{0, 0}, {1, 1}, {2, 1}});
  plain->PutGrip(1, {1, 2}, 0, 0);
  EXPECT_FALSE(BlockDragLine(model).on);
}

TEST_F(PolylineEditTest, SnapsOfAnOpenPolyline) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}});
  GxOsnapQuery q;
  // The modes are bits that can be combined, and `kind` reports the one that won. The midpoint
  // (5,0) is about 1.41 from the cursor, the nearer end about 4.12.
  q.modes = 2 | 4;
  q.cursor = {4, 1};
  ASSERT_TRUE(p->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 4u);
  EXPECT_EQ(q.point, CGePoint(5, 0));
  q.modes = 16;
  q.cursor = {3, 2};
  ASSERT_TRUE(p->GetSnapPoints(q));
  EXPECT_NEAR(q.point.x, 3, 1e-12);
  EXPECT_NEAR(q.point.y, 0, 1e-12);
}

TEST_F(PolylineEditTest, VertexUndoRoundTrip) {
  GxDbPolyline* p = Make({{0, 0}, {1, 0}});
  // The group opens after the polyline is built, so one Undo takes back just the third vertex.
  d.Undo().BeginGroup();
  p->AddVertex({2, 0});
  d.Undo().EndGroup();
  EXPECT_EQ(p->Count(), 3u);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(p->Count(), 2u);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(p->Count(), 3u);
  EXPECT_EQ(p->Last()->Point(), CGePoint(2, 0));
}

}  // namespace

namespace {

TEST_F(PolylineEditTest, NearestAndPerpendicularSnapsOfLinesAndArcs) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}});
  GxOsnapQuery q;
  q.modes = 16;
  q.cursor = {12, 1};  // beside the segment past its end
  ASSERT_TRUE(p->GetSnapPoints(q));
  EXPECT_EQ(q.point, CGePoint(10, 0));

  GxDbPolyline* arc = NewPline();
  arc->AddVertex({0, 0}, 1);  // half circle below the chord, centre (1, 0)
  arc->AddVertex({2, 0});
  q.cursor = {1, 3};  // above: outside the arc's sweep
  // A line segment clamps to its end, as above, but an arc gives no nearest point when the
  // cursor's direction from the centre misses its sweep.
  EXPECT_FALSE(arc->GetSnapPoints(q));
  q.cursor = {1, -3};
  ASSERT_TRUE(arc->GetSnapPoints(q));
  EXPECT_NEAR(q.point.y, -1, 1e-12);

  // A fresh query drops the modes, cursor and results of the earlier snaps.
  q = GxOsnapQuery();
  q.modes = 64;
  q.cursor = {5, 0.1};
  q.aperture = 0.5;
  EXPECT_FALSE(p->GetSnapPoints(q));  // no from point
  q.hasFrom = 1;
  q.from = {5, 7};
  ASSERT_TRUE(p->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 64u);
  EXPECT_NEAR(q.point.x, 5, 1e-12);
  EXPECT_NEAR(q.point.y, 0, 1e-12);
}

TEST_F(PolylineEditTest, EndpointSnapOfSplinesDependsOnClosing) {
  GxDbPolyline* p = Make({{0, 0}, {5, 5}, {10, 0}});
  p->SetFitType(kFitQuad);
  GxOsnapQuery q;
  q.modes = 2;
  q.cursor = {9, 1};
  ASSERT_TRUE(p->GetSnapPoints(q));
  EXPECT_EQ(q.point, CGePoint(10, 0));
  // Closing the spline leaves it without ends, so the same query now finds nothing.
  p->SetClosed(true);
  EXPECT_FALSE(p->GetSnapPoints(q));
}

}  // namespace

namespace {

TEST_F(PolylineEditTest, RoundedSquareExplodesToLinesAndArcs) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  p->SetFitType(kFitRound);
  p->SetRoundRadius(1);
  d.explodeBulgePline = 1;
  const int before = model->CountEntities();
  // Four sides, shortened to 8 by the radius at both ends, plus four corner arcs make 8 pieces.
  ASSERT_EQ(p->Explode(model), 8);
  int arcs = 0;
  for (GxDbEntity* e = GxDbBlock::NextOf(p); e; e = GxDbBlock::NextOf(e)) arcs += e->TypeCode() == gx::kTypeArc;
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(model->CountEntities(), before + 8);
}

}  // namespace

namespace {

TEST_F(PolylineEditTest, GeometryOfArcsDoesNotDependOnTheView) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 1);  // half circle of radius 1 below the chord
  p->AddVertex({2, 0});
  FitCtx().visibleExtents = {1000, 1000, 1100, 1100};  // the view shows something else
  CGePoint at;
  // The half circle is pi long, so pi / 2 is its lowest point, (1,-1). The polyline lies outside
  // the view set above, and the answer must not change for that.
  ASSERT_TRUE(p->GetPointAtDistance(M_PI / 2, at, nullptr));
  EXPECT_NEAR(at.x, 1, 1e-3);
  EXPECT_NEAR(at.y, -1, 1e-3);
}

}  // namespace

namespace {

// The selection builds a very large plain polyline's vertex grips in one walk;
// other polylines go through the per-index loop.
TEST_F(PolylineEditTest, TheSelectionBuildsVertexGripsOfALargePlainPolylineInOneWalk) {
  struct Case {
    const char* what;
    int vertices;
    double bulge;
    bool byBuilder;
  };
  // The first two cases sit on either side of the size limit; the third is large enough but has a
  // bulge, which alone rules the builder out.
  const Case cases[] = {
      {"3001 plain vertices", 3001, 0.0, true},
      {"3000 plain vertices", 3000, 0.0, false},
      {"3001 vertices, one bulged", 3001, 0.5, false},
  };
  const GxGripBuilder build = FindGripBuilder(gx::kTypePolyline);
  ASSERT_NE(build, nullptr);
  for (const Case& c : cases) {
    GxDbPolyline* p = NewPline();
    for (int i = 0; i < c.vertices; ++i) p->AddVertex({static_cast<double>(i), static_cast<double>(i % 7)});
    p->GetVertexAt(10)->value = c.bulge;
    p->UpdateExtents();
    std::vector<GxGrip> grips;
    EXPECT_EQ(build(p, grips), c.byBuilder) << c.what;
    if (!c.byBuilder) continue;
    ASSERT_EQ(grips.size(), 3001u) << c.what;
    EXPECT_EQ(grips[2000].owner, p);
    // The key is the vertex index, which PutGrip takes below to find the vertex to move.
    EXPECT_EQ(grips[2000].key, 2000);
    EXPECT_EQ(grips[2000].point, CGePoint(2000, 2000 % 7));
    EXPECT_EQ(grips[2000].kind, 0);
    // Dropping grip 2000 moves vertex 2000.
    ASSERT_TRUE(p->PutGrip(grips[2000].key, {5, 5}, 0.0, true));
    EXPECT_EQ(p->GetVertexAt(2000)->Point(), CGePoint(5, 5));
  }
}

}  // namespace
