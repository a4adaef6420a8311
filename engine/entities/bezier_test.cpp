/*
 * Builds Bezier curve entities from short vertex lists or stored record fixtures and checks their
 * points, measures, transforms, records and events. The fixture registers the entity type and
 * clears the fit context before each test, because point generation leaves its results in a shared
 * fit buffer and remembers its last step count. Curves come from one helper that adds vertices,
 * sets the closed bit and then measures, in that order. Expected values are small enough to work
 * out by hand, mostly from control-point formulas or simple triangles.
 */
#include "engine/entities/bezier.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_constants.h"

namespace {

// The handle fields default to 0, so {x, y} alone is a vertex without handles. A handle is a
// length and an angle in radians measured from its vertex; the incoming pair comes before the
// outgoing one.
struct BezVert {
  double x, y, inLength = 0, inAngle = 0, outLength = 0, outAngle = 0;
};

// Global because the event procedure is a plain function that can carry no state of its own.
int gAdded = 0;
void CountAdded(GxEvent*) { ++gAdded; }

class BezierTest : public EntityTest {
 protected:
  // The fit context keeps the last step count, which a later GetPoints call can reuse, so without
  // the reset one test's count could leak into the next.
  void SetUp() override {
    EntityTest::SetUp();
    RegisterBezierEntity();
    ResetFitContext();
    gAdded = 0;
  }

  // UpdateExtents has to come last: adding a vertex zeroes the measures and marks the curve
  // changed, and tests rely on starting with a measured, unchanged curve.
  GxDbBezier* NewCurve(const std::vector<BezVert>& vs, bool closed = false) {
    auto* c = Add<GxDbBezier>();
    for (const BezVert& v : vs) c->AddVertex({v.x, v.y}, v.inLength, v.inAngle, v.outLength, v.outAngle);
    c->SetClosed(closed);
    c->UpdateExtents();
    return c;
  }

  // GetPoints leaves its result in the shared fit buffer, which the next call overwrites. Copying
  // it out lets a test hold the points of two curves at once.
  static std::vector<CGePoint> Points(const GxDbBezier& c, int curveRes) {
    c.GetPoints(nullptr, curveRes, 0.0);
    const GxFitBuffer& f = FitBuf();
    return std::vector<CGePoint>(f.points.get(), f.points.get() + f.count);
  }
};

void ExpectBezierPoint(const CGePoint& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// Both the sine and the cosine of 45 degrees, about 0.7071: a handle of length 1 at pi/4 from the
// origin ends at (kDiag, kDiag).
const double kDiag = std::sqrt(0.5);

// ---- Record ------------------------------------------------------------------------------

TEST_F(BezierTest, RecordRoundTripsWithItsHandlesAndClosedBit) {
  auto* c = dynamic_cast<GxDbBezier*>(LoadFixture(gx::kTypeBezier, "bezier_v157.rec"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(model->NewEntity(gx::kTypeBezier)->TypeCode(), gx::kTypeBezier);
  ASSERT_EQ(c->Count(), 3);
  EXPECT_TRUE(c->IsClosed());
  EXPECT_FALSE(c->IsErased());
  EXPECT_EQ(c->First()->outLength, 1.0);
  EXPECT_EQ(c->First()->outAngle, 0.7853981633974483);
  EXPECT_EQ(c->First()->NextVertex()->inLength, 2.0);
  EXPECT_EQ(c->Last()->Point().y, 8.0);
  const std::vector<std::uint8_t> own = OwnRecord(*c);
  const std::vector<std::uint8_t> file = LoadRecordFixture("bezier_v157.rec").bytes;
  // An 8-byte head, then 48 bytes per vertex, the size of six doubles: 8 + 3 * 48 = 152.
  ASSERT_EQ(own.size(), 8u + 3 * 48);
  // The curve's own data ends the stored record, so only the tail of the file is compared, byte
  // for byte.
  EXPECT_TRUE(std::equal(own.begin(), own.end(), file.end() - static_cast<std::ptrdiff_t>(own.size())));
}

TEST_F(BezierTest, OneVertexLoadsErasedAndAShortRecordFails) {
  auto* one = dynamic_cast<GxDbBezier*>(LoadFixture(gx::kTypeBezier, "bezier_one_vertex.rec"));
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->IsErased());
  EXPECT_EQ(one->Count(), 1);
  EXPECT_EQ(LoadFixture(gx::kTypeBezier, "bezier_short_count.rec", false), nullptr);

  // A count far beyond the record stops at its end instead of running on.
  RecordFixture f = LoadRecordFixture("bezier_short_count.rec");
  ASSERT_TRUE(f.ok);
  // The vertex count is the last 4 bytes of the head, directly before the two stored vertices, so
  // it starts 2 * 48 + 4 = 100 bytes from the end.
  const std::size_t at = f.bytes.size() - 2 * 48 - 4;
  const std::int32_t huge = 0x7FFFFFFF;
  // Copied as bytes because the offset need not be aligned for an int32.
  std::memcpy(f.bytes.data() + at, &huge, 4);
  GxDbEntity* e = model->NewEntity(gx::kTypeBezier);
  CQvStream s;
  s.OpenMemoryRead(f.bytes.data(), f.bytes.size());
  s.SetVersion(f.version);
  EXPECT_FALSE(e->LoadData(s));
  // The two vertices that were really in the record stay in the entity although the load reports
  // failure.
  EXPECT_EQ(static_cast<GxDbBezier*>(e)->Count(), 2);
}

// ---- Points ------------------------------------------------------------------------------

struct SpanCase {
  const char* name;
  BezVert first, second;
  std::size_t count;  // at 15 steps per span (the drawing's spline resolution)
};

class BezierSpanTest : public BezierTest, public ::testing::WithParamInterface<SpanCase> {};

// A curveRes of 0 falls back to the drawing's spline resolution. A curved span then gives its
// start plus 15 steps, 16 points, while a straight span gives just its two ends.
TEST_P(BezierSpanTest, PointCount) {
  const SpanCase& c = GetParam();
  ASSERT_EQ(d.splineRes, 15);
  GxDbBezier* curve = NewCurve({c.first, c.second});
  const std::vector<CGePoint> pts = Points(*curve, 0);
  ASSERT_EQ(pts.size(), c.count) << c.name;
  ExpectBezierPoint(pts.front(), c.first.x, c.first.y);
  ExpectBezierPoint(pts.back(), c.second.x, c.second.y);
}

// A span is curved when the first vertex has an outgoing handle or the second an incoming one. The
// length must be above 0: the lengths 0 and -2 both leave the span straight, whatever the angle.
INSTANTIATE_TEST_SUITE_P(
    Table, BezierSpanTest,
    ::testing::Values(SpanCase{"no handles", {0, 0}, {10, 0}, 2},
                      SpanCase{"out handle only", {0, 0, 0, 0, 1, 0.5}, {10, 0}, 16},
                      SpanCase{"in handle only", {0, 0}, {10, 0, 2, 1.0}, 16},
                      SpanCase{"facing handles", {0, 0, 0, 0, 1, 0.5}, {10, 0, 2, 1.0}, 16},
                      SpanCase{"zero length is no handle", {0, 0, 0, 0, 0, 0.5}, {10, 0, -2, 1.0}, 2},
                      // The handles that face away from the span play no part.
                      SpanCase{"handles facing away", {0, 0, 3, 1.0}, {10, 0, 0, 0, 3, 1.0}, 2}));

TEST_F(BezierTest, CubicSpanFollowsItsControlPoints) {
  GxDbBezier* c = NewCurve({{0, 0, 0, 0, 1, M_PI / 4}, {10, 0, 2, M_PI / 2}});
  // Two steps give three points, so index 1 is the curve at t = 1/2.
  const std::vector<CGePoint> pts = Points(*c, 2);
  ASSERT_EQ(pts.size(), 3u);
  // B(1/2) = (P0 + 3 C1 + 3 C2 + P3) / 8.
  ExpectBezierPoint(pts[1], (3 * kDiag + 30 + 10) / 8, (3 * kDiag + 6) / 8);

  // A quadratic span: B(1/2) = (P0 + 2 C + P2) / 4.
  GxDbBezier* q = NewCurve({{0, 0, 0, 0, 4, M_PI / 2}, {10, 0}});
  const std::vector<CGePoint> qp = Points(*q, 2);
  ASSERT_EQ(qp.size(), 3u);
  // With one handle the span has a single control point, here (0, 4), so the middle is (10 / 4, 8
  // / 4) = (2.5, 2).
  ExpectBezierPoint(qp[1], 10.0 / 4, 8.0 / 4);
}

TEST_F(BezierTest, StepCountFollowsTheScreenSizeAndIsSharedWithTheFit) {
  // Both handles point straight up, so the control polygon measures 50 + 100 + 50 = 200.
  GxDbBezier* c = NewCurve({{0, 0, 0, 0, 50, M_PI / 2}, {100, 0, 50, M_PI / 2}});
  c->GetPoints(nullptr, -1, 1.0);  // 200 screen steps of control polygon: 10 steps
  EXPECT_EQ(FitBuf().count, 11u);
  EXPECT_EQ(FitCtx().lastBezierSteps, 10u);
  // A negative scale gives nothing to measure by, so the step count stored by the previous call is
  // used.
  c->GetPoints(nullptr, -1, -1.0);  // the last count again
  EXPECT_EQ(FitBuf().count, 11u);
  // An explicit resolution overrides the screen size and is itself stored as the last step count.
  c->GetPoints(nullptr, 4, 1.0);
  EXPECT_EQ(FitBuf().count, 5u);
  EXPECT_EQ(FitCtx().lastBezierSteps, 4u);
}

TEST_F(BezierTest, ClosedCurveClosesWithItsRunFlagOnly) {
  // Each span has just one handle, the first vertex's outgoing or the last one's incoming, so both
  // are curved and take 4 steps.
  GxDbBezier* c = NewCurve({{0, 0, 0, 0, 1, 0}, {10, 0}, {5, 8, 1, 0}}, true);
  EXPECT_TRUE(c->flags & gx::kEntClosed);
  GxPaintBuf buf(100000, 10);
  buf.curveRes = 4;
  c->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].flags, kRunClosed);
  // Two spans of 4 steps from the first vertex; nothing back to the start.
  EXPECT_EQ(buf.pointCount, 1 + 4 + 4);
  ExpectBezierPoint(buf.points[static_cast<std::size_t>(buf.pointCount - 1)], 5, 8);

  c->flags |= gx::kEntFilled;
  // Reset empties the buffer, so runs[0] is the run of the next Tessellate call and not a
  // leftover.
  buf.Reset();
  c->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 15);
  // The filled bit is still set here, yet the open curve's run carries no flags: filling needs a
  // closed outline.
  c->SetClosed(false);
  buf.Reset();
  c->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 0);

  // A single vertex draws nothing.
  GxDbBezier* lone = NewCurve({{1, 1}});
  buf.Reset();
  lone->Tessellate(buf);
  EXPECT_EQ(buf.runCount, 0);
}

TEST_F(BezierTest, ExtentsMeasureTheDrawnCurve) {
  // A 3-4-5 triangle. The length 4 + 3 + 5 = 12 includes the closing side, and the area is 4 * 3 /
  // 2 = 6. The vertices run counter-clockwise, hence clockwise is 0.
  GxDbBezier* c = NewCurve({{0, 0}, {4, 0}, {4, 3}}, true);
  EXPECT_NEAR(c->length, 12.0, 1e-12);
  EXPECT_NEAR(c->area, 6.0, 1e-12);
  EXPECT_EQ(c->extents.xMax, 4.0);
  EXPECT_EQ(c->extents.yMax, 3.0);
  EXPECT_EQ(c->clockwise, 0);
  EXPECT_FALSE(c->flags & gx::kEntChanged);
  c->AddVertex({0, 3});
  EXPECT_EQ(c->length, 0.0) << "a vertex change drops the measures until the extents are redone";
  EXPECT_TRUE(c->flags & gx::kEntChanged);
}

TEST_F(BezierTest, HitTestByCrossingAndInside) {
  GxDbBezier* c = NewCurve({{0, 0}, {10, 0}, {5, 8}}, true);
  EXPECT_TRUE(c->HitTest({-1, -1, 11, 9}, false, false));
  // The box straddles the bottom side. It counts with crossing on, but the next check needs the
  // whole curve inside the box and fails.
  EXPECT_TRUE(c->HitTest({4, -1, 6, 1}, true, false));
  EXPECT_FALSE(c->HitTest({4, -1, 6, 1}, false, false));
  EXPECT_FALSE(c->HitTest({4, 2, 6, 3}, true, false)) << "inside the outline without touching it";
  EngineCtx().selOptions.pickInPolygon = 1;
  EngineCtx().selOptions.pickInPolygonFilled = 0;
  // The box lies wholly within the triangle, so this hit can come only from the inside test, which
  // pickInPolygon enables.
  EXPECT_TRUE(c->HitTest({4, 2, 6, 3}, false, true));
  EngineCtx().selOptions.pickInPolygonFilled = 1;
  EXPECT_FALSE(c->HitTest({4, 2, 6, 3}, false, true)) << "only filled outlines are picked inside";
  EXPECT_FALSE(c->HitTest({20, 20, 30, 30}, true, true));
}

// ---- Transforms --------------------------------------------------------------------------

TEST_F(BezierTest, TransformsCarryTheHandles) {
  GxDbBezier* c = NewCurve({{1, 1, 0, 0, 1, M_PI / 4}, {5, 1, 2, M_PI / 2}});
  GxBezVertex* a = c->First();
  GxBezVertex* b = c->Last();

  // The handle's end offset (kDiag, kDiag) becomes (2 * kDiag, kDiag), so its length is sqrt(2 +
  // 0.5) and its angle atan2(1, 2). The other handle is vertical and the y factor is 1, so it
  // keeps its length and angle.
  c->Scale(a->Point(), 2, 1);  // about the handle's vertex
  ExpectBezierPoint(a->Point(), 1, 1);
  ExpectBezierPoint(b->Point(), 9, 1);
  EXPECT_NEAR(a->outLength, std::sqrt(2.5), 1e-12);
  EXPECT_NEAR(a->outLength, 1.5811388300841898, 1e-12);
  EXPECT_NEAR(a->outAngle, std::atan2(1, 2), 1e-12);
  EXPECT_NEAR(b->inLength, 2, 1e-12);
  EXPECT_NEAR(b->inAngle, M_PI / 2, 1e-12);
  EXPECT_EQ(a->inLength, 0.0) << "a missing handle stays missing";

  const double outBefore = a->outAngle, inBefore = b->inAngle;
  c->Rotate({0, 0}, M_PI / 2);
  EXPECT_NEAR(a->outAngle, outBefore + M_PI / 2, 1e-12);
  EXPECT_NEAR(b->inAngle, inBefore + M_PI / 2, 1e-12);
  ExpectBezierPoint(a->Point(), -1, 1);

  GxDbBezier* m = NewCurve({{1, 1, 1, M_PI / 2, 1, M_PI / 4}, {5, 2}});
  // Mirroring on the x axis turns an angle t into -t, stored as 2 pi - t: pi/4 becomes 7 pi/4.
  // Lengths do not change.
  m->Mirror({0, 0}, {1, 0});
  ExpectBezierPoint(m->First()->Point(), 1, -1);
  EXPECT_NEAR(m->First()->outAngle, ge::k2Pi - M_PI / 4, 1e-9);
  EXPECT_NEAR(m->First()->inAngle, ge::k2Pi - M_PI / 2, 1e-9);
  EXPECT_EQ(m->First()->outLength, 1.0);

  // Handles are relative to their vertex, so a move leaves them alone.
  m->Move({1, 2});
  ExpectBezierPoint(m->First()->Point(), 2, 1);
  EXPECT_NEAR(m->First()->outAngle, ge::k2Pi - M_PI / 4, 1e-9);
}

TEST_F(BezierTest, ExplodeCollapsesStraightRunsToTheirEnds) {
  // Explode creates its polyline through the registered maker. The fake one exposes the points it
  // was given.
  RegisterPolylineMaker(&FakePolyline::Make);
  // (5, 0) lies on the straight line from (0, 0) to (10, 0) and is dropped, which leaves three of
  // the four points.
  GxDbBezier* c = NewCurve({{0, 0}, {5, 0}, {10, 0}, {10, 5}}, true);
  ASSERT_EQ(c->Explode(model), 1);
  auto* p = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->points.size(), 3u);
  ExpectBezierPoint(p->points[1], 10, 0);
  EXPECT_TRUE(p->closed);
  EXPECT_FALSE(c->IsErased()) << "the caller erases the curve";

  GxDbBezier* lone = NewCurve({{1, 1}});
  EXPECT_EQ(lone->Explode(model), 0);
  EXPECT_EQ(c->Offset(1, model), 0);
}

// ---- Geometry record ---------------------------------------------------------------------

TEST_F(BezierTest, GeometryRecordTooBigForTheCallersBufferWaitsInTheCurve) {
  GxDbBezier* c = NewCurve({{0, 0, 0, 0, 1, 0.5}, {10, 0}, {5, 8}});
  ASSERT_EQ(c->GetGeomSize(), 144);
  // 62 bytes is less than the 144 needed for three vertices. The 0xAB fill shows up even a partial
  // write.
  std::vector<std::uint8_t> small(62, 0xAB);
  c->GetGeom(small.data(), small.size());
  EXPECT_EQ(small, std::vector<std::uint8_t>(62, 0xAB)) << "nothing is written past a short buffer";
  EXPECT_TRUE(c->HasOwnGeomBuffer());
  c->First()->x = 99;
  c->First()->outLength = 7;
  // Null means restore from the curve's own buffer. That undoes the two edits above and also
  // releases the buffer.
  ASSERT_TRUE(c->SetGeom(nullptr));
  EXPECT_EQ(c->First()->x, 0.0);
  EXPECT_EQ(c->First()->outLength, 1.0);
  EXPECT_FALSE(c->HasOwnGeomBuffer());

  std::vector<std::uint8_t> full(static_cast<std::size_t>(c->GetGeomSize()));
  ASSERT_TRUE(c->GetGeom(full.data()));
  c->Move({3, 3});
  ASSERT_TRUE(c->SetGeom(full.data()));
  ExpectBezierPoint(c->Last()->Point(), 5, 8);
}

// ---- Vertices, grips, properties ---------------------------------------------------------------

TEST_F(BezierTest, RemovingVerticesKeepsACurrentVertex) {
  GxDbBezier* c = NewCurve({{0, 0}, {1, 0}, {2, 0}}, true);
  GxBezVertex* last = c->Last();
  // The vertex added last is the current one.
  ASSERT_EQ(c->Current(), last);
  // Removing the current vertex hands that role to a neighbour, here the one before it.
  ASSERT_TRUE(c->RemoveVertex(last));
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Current(), c->Last());
  ASSERT_TRUE(c->RemoveVertex(c->First()));
  EXPECT_FALSE(c->IsClosed()) << "a single vertex cannot stay closed";
  EXPECT_FALSE(c->flags & gx::kEntClosed);
  EXPECT_FALSE(c->RemoveVertex(c->First())) << "the current vertex has no neighbour to take its place";
  GxDbBezier* other = NewCurve({{0, 0}, {1, 1}});
  // A vertex belonging to another curve is refused, and lookup by its handle finds nothing here.
  EXPECT_FALSE(c->RemoveVertex(other->First()));
  EXPECT_EQ(c->FindVertex(gx::HandleOf(other->First())), nullptr);
  EXPECT_EQ(other->FindVertex(gx::HandleOf(other->Last())), other->Last());
  EXPECT_EQ(other->VertexPoints().size(), 2u);
}

TEST_F(BezierTest, VertexGripsReportTheMovedCoordinates) {
  GxDbBezier* c = NewCurve({{0, 0}, {10, 0}, {5, 8}});
  GxGrip g;
  ASSERT_TRUE(c->GetGrip(2, g));
  ExpectBezierPoint(g.point, 5, 8);
  EXPECT_FALSE(c->GetGrip(3, g));
  // Vertex 1 goes from (10, 0) to (10, 4). Only one coordinate differs, so a single property event
  // is sent.
  auto [events, records] = Count([&] { EXPECT_TRUE(c->PutGrip(1, {10, 4}, 0, 1)); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{10002});
  EXPECT_EQ(records, 1);
  EXPECT_TRUE(c->flags & gx::kEntChanged);
  EXPECT_FALSE(c->PutGrip(3, {0, 0}, 0, 1));
  EXPECT_FALSE(c->SetVertexPoint({10, 4}, c->VertexAt(1), 1)) << "unchanged";
}

TEST_F(BezierTest, ClosedBitIsItsOnlyPropertyOfItsOwn) {
  GxDbBezier* c = NewCurve({{0, 0}, {10, 0}}, true);
  EXPECT_EQ(c->GetPropCount(), 0);
  GxPropValue v;
  ASSERT_EQ(c->GetProp(5302, v), 1);
  EXPECT_TRUE(v.b);
  EXPECT_EQ(c->GetProp(5303, v), 0);
  // The closed bit is not accepted as a double value.
  EXPECT_EQ(c->SetProp(5302, GxPropValue::Double(0)), 0);
  // SetClosed returns the previous state, not success: true the first time, false when the curve
  // is already open.
  EXPECT_TRUE(c->SetClosed(false)) << "the bit it had";
  EXPECT_TRUE(c->GetProp(5302, v) == 1 && !v.b);
  EXPECT_FALSE(c->SetClosed(false));
}

// ---- Copies and the built curve's announcement -------------------------------------------------

TEST_F(BezierTest, ACopiedCurveIsAnnouncedOnce) {
  GetEventRec(gx::kEvEntAdded)->proc = &CountAdded;
  GxDbBezier* c = NewCurve({{0, 0, 0, 0, 1, 0.5}, {10, 0}}, true);
  model->SelectEntity(c, true);
  // Moving with the copy option leaves the original in place and appends the moved copy as the
  // last entity.
  ASSERT_EQ(model->SelMove({5, 5}, true, false), 1);
  EXPECT_EQ(gAdded, 1);
  auto* copy = dynamic_cast<GxDbBezier*>(model->LastEntity());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, c);
  EXPECT_EQ(copy->Count(), 2);
  EXPECT_TRUE(copy->IsClosed());
  EXPECT_EQ(copy->First()->outLength, 1.0);
  ExpectBezierPoint(copy->First()->Point(), 5, 5);

  gAdded = 0;
  GxArrayParams p;
  p.columns = 3;
  p.columnDistance = 20;
  // The original takes one of the three columns, so two copies are made and each is announced.
  EXPECT_EQ(model->ArrayRect(p), 2);
  EXPECT_EQ(gAdded, 2);

  gAdded = 0;
  // A curve built vertex by vertex stays silent until FinishBezier, which also measures it, so a
  // listener never sees it half built.
  GxDbBezier* built = BlockAddBezier(model);
  ASSERT_NE(built, nullptr);
  built->AddVertex({0, 0});
  built->AddVertex({1, 1});
  EXPECT_EQ(gAdded, 0);
  FinishBezier(built);
  FinishBezier(built);
  EXPECT_EQ(gAdded, 1) << "ending twice announces once";
  EXPECT_EQ(built->extents.xMax, 1.0);
  // Detached again so that no later event reaches the counter.
  GetEventRec(gx::kEvEntAdded)->proc = nullptr;
}

}  // namespace
