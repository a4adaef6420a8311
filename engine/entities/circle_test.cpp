/*
 * Tests the circle entity against stored records and small hand-computed cases. Most tests put a
 * circle into the fixture's model block, run one operation and compare fields, paint runs or new
 * entities with numbers that can be worked out on paper. Value-driven suites cover the record
 * versions, the point count by screen size and the setters with their event counts. Properties are
 * addressed by their plain numbers, so a changed id in the entity makes these tests fail.
 */
#include "engine/entities/circle.h"

#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class CircleTest : public EntityTest {
 protected:
  // Writes the fields directly, so building the circle sends none of the setters' events. The
  // extents must then be refreshed by hand, because HitRect reads the stored ones.
  GxDbCircle* NewCircle(CGePoint c, double r) {
    auto* e = Add<GxDbCircle>();
    e->cx = c.x;
    e->cy = c.y;
    e->radius = r;
    e->UpdateExtents();
    return e;
  }
};

TEST_F(CircleTest, NewCircleWritesGoldenRecord) {
  auto* c = Add<GxDbCircle>();
  EXPECT_EQ(c->radius, 1.0);
  EXPECT_TRUE(c->flags & gx::kEntClosed);
  // Compares the bytes with a stored record, so any change in the order or size of the saved
  // fields shows up here.
  EXPECT_EQ(OwnRecord(*c), LoadRecordFixture("circle_new_v157.rec").bytes);
}

// What a stored record must load as, whatever its version.
struct OldCircleCase {
  const char* file;
  CGePoint centre;
  double radius, start;
  bool clockwise;
  double elevation;
};

class CircleLayoutTest : public CircleTest, public ::testing::WithParamInterface<OldCircleCase> {};

TEST_P(CircleLayoutTest, Loads) {
  const OldCircleCase& c = GetParam();
  // The cast gives null if loading fails or yields another entity type, and the check below stops
  // the test before the pointer is used.
  auto* e = dynamic_cast<GxDbCircle*>(LoadFixture(gx::kTypeCircle, c.file));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Centre(), c.centre);
  EXPECT_EQ(e->radius, c.radius);
  EXPECT_EQ(e->startAngle, c.start);
  EXPECT_EQ(e->clockwise != 0, c.clockwise);
  EXPECT_EQ(e->z, c.elevation);
  EXPECT_TRUE(e->flags & gx::kEntClosed);
}

// The records before version 100 hold no start angle or direction and must come out as 0 and
// counter-clockwise. The last one holds radius 0 and must keep the constructor's 1.
INSTANTIATE_TEST_SUITE_P(
    Versions, CircleLayoutTest,
    ::testing::Values(OldCircleCase{"circle_v157_cw.rec", {2, 3}, 4, ge::kHalfPi, true, 0},
                      OldCircleCase{"circle_v064.rec", {2, 3}, 4, 0, false, 1.5},
                      OldCircleCase{"circle_v040.rec", {2, 3}, 4, 0, false, 0.75},
                      OldCircleCase{"circle_v064_zero_radius.rec", {2, 3}, 1, 0, false, 0}));

TEST_F(CircleTest, OldCircleOutlineStartsOnTheRight) {
  auto* e = dynamic_cast<GxDbCircle*>(LoadFixture(gx::kTypeCircle, "circle_v064.rec"));
  ASSERT_NE(e, nullptr);
  GxPaintBuf buf(1024, 8);
  // A positive count overrides both the drawing's setting and the pixel size.
  buf.curveRes = 16;
  e->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  // Exactly 16: a repeated closing point must not be counted in the run.
  EXPECT_EQ(buf.runs[0].count, 16);
  // Centre (2, 3) and radius 4 with start angle 0 put the first point at (6, 3).
  EXPECT_NEAR(buf.points[0].x, 6, 1e-12);
  EXPECT_NEAR(buf.points[0].y, 3, 1e-12);
}

// Radius in screen pixels -> outline points.
struct PixelCase {
  double radius;
  int points;
};

class CirclePixelTest : public CircleTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(CirclePixelTest, PointCountFollowsTheSizeOnScreen) {
  auto* c = NewCircle({0, 0}, GetParam().radius);
  GxPaintBuf buf(1024, 8);
  // The negative value hands the choice to the pixel size. At 1.0 the radius can be read as a
  // number of pixels.
  buf.curveRes = -1;
  buf.pixelSize = 1.0;
  c->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].count, GetParam().points);
}

// The pairs 10 and 11, 25 and 26 sit on both sides of a limit, which is inclusive. 1201 is the
// first value past the last limit.
INSTANTIATE_TEST_SUITE_P(Sizes, CirclePixelTest,
                         ::testing::Values(PixelCase{10, 8}, PixelCase{11, 16}, PixelCase{25, 16}, PixelCase{26, 32},
                                           PixelCase{180, 64}, PixelCase{1201, 512}));

TEST_F(CircleTest, RunFlagsAndDirection) {
  auto* c = NewCircle({0, 0}, 1);
  c->SetStartAngle(ge::kHalfPi);
  c->SetClockwise(true);
  GxPaintBuf buf(1024, 8);
  buf.curveRes = 8;
  c->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 1);
  // Start angle pi/2 puts the first of the 8 points at the top, (0, 1). One step of 45 degrees
  // clockwise leads to about (0.71, 0.71).
  EXPECT_NEAR(buf.points[0].y, 1, 1e-12);
  EXPECT_GT(buf.points[1].x, 0.5);  // clockwise from the top goes right
  c->flags |= gx::kEntFilled;
  c->lineweight = 0;
  buf.Reset();
  buf.curveRes = 8;
  c->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 7);
  // The same filled circle with a lineweight above 0 must give a different flag value than with 0.
  c->lineweight = 30;
  buf.Reset();
  buf.curveRes = 8;
  c->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 15);
}

// One property edit on a circle of radius 2 at the origin: the result of SetProp, the radius it
// leaves and the number of events.
struct CircleSetterCase {
  const char* name;
  int id;
  double value;
  int result;
  double radius;  // afterwards
  int events;
};

class CircleSetterTest : public CircleTest, public ::testing::WithParamInterface<CircleSetterCase> {};

TEST_P(CircleSetterTest, AcceptsRefusesAndReports) {
  const CircleSetterCase& c = GetParam();
  auto* e = NewCircle({0, 0}, 2);
  int result = -1;
  // Only the edit itself runs inside Count, so the events belong to it alone.
  auto [events, records] = Count([&] { result = e->SetProp(c.id, GxPropValue::Double(c.value)); });
  EXPECT_EQ(result, c.result);
  EXPECT_NEAR(e->radius, c.radius, 1e-12);
  EXPECT_EQ(events, c.events);
  // Each event must go with one undo record, and a refused edit must leave neither.
  EXPECT_EQ(records, c.events);
}

// The limit 1e-6 is refused and the next value above it is taken. Setting the present radius
// returns 0 without an event, while the start angle returns 1 without one. The id 5203 belongs to
// no property.
INSTANTIATE_TEST_SUITE_P(
    Properties, CircleSetterTest,
    ::testing::Values(CircleSetterCase{"RadiusAtLimit", 5204, 1e-6, 0, 2, 0},
                      CircleSetterCase{"RadiusAboveLimit", 5204, 1.000001e-6, 1, 1.000001e-6, 1},
                      CircleSetterCase{"RadiusUnchanged", 5204, 2, 0, 2, 0},
                      CircleSetterCase{"Diameter", 5205, 3, 1, 1.5, 1},
                      CircleSetterCase{"Length", 5206, 2 * ge::kPi, 1, 1, 1},
                      CircleSetterCase{"Area", 5207, ge::kPi, 1, 1, 1},
                      CircleSetterCase{"AreaTooSmall", 5207, 1e-7, 0, 2, 0},
                      CircleSetterCase{"CentreX", 5201, 5, 1, 2, 1},
                      CircleSetterCase{"StartAngleSilently", 5208, 1, 1, 2, 0},
                      CircleSetterCase{"Unknown", 5203, 1, 0, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CircleTest, DirectionPropertiesMakeNoUndoRecord) {
  auto* e = NewCircle({0, 0}, 2);
  auto [events, records] = Count([&] {
    EXPECT_EQ(e->SetProp(5208, GxPropValue::Double(-ge::kHalfPi)), 1);
    EXPECT_EQ(e->SetProp(5209, GxPropValue::Bool(true)), 1);
  });
  EXPECT_EQ(events, 0);
  EXPECT_EQ(records, 0);
  // The angle is brought into one turn: -pi/2 becomes 3 pi/2.
  EXPECT_NEAR(e->startAngle, 3 * ge::kHalfPi, 1e-12);
  EXPECT_EQ(e->clockwise, 1);
}

TEST_F(CircleTest, ScaleKeepsACircle) {
  auto* e = NewCircle({1, 1}, 1);
  // The centre follows both factors, (1, 1) to (2, 3), but the radius takes the smaller one, 2.
  e->Scale({0, 0}, 2, 3);
  EXPECT_EQ(e->Centre(), (CGePoint{2, 3}));
  EXPECT_EQ(e->radius, 2);
  auto* f = NewCircle({1, 1}, 1);
  // A negative factor moves the centre across the base point, yet the radius must stay positive.
  f->Scale({0, 0}, -2, 3);
  EXPECT_EQ(f->Centre(), (CGePoint{-2, 3}));
  EXPECT_EQ(f->radius, 2);
  // A zero factor is refused as a whole, so the radius from the step before remains.
  f->Scale({0, 0}, 0, 3);
  EXPECT_EQ(f->radius, 2);
}

// The operator program cuts a circle from its start point in its direction: no
// transform may lose them. An offset circle is a new outline from angle 0,
// counter-clockwise.
TEST_F(CircleTest, TransformsKeepStartAngleAndDirectionAndAnOffsetStartsAtZero) {
  auto* e = NewCircle({5, 0}, 2);
  e->SetStartAngle(1.25);
  e->SetClockwise(true);
  // A quarter turn about the origin takes the centre from (5, 0) to (0, 5), and the mirror at the
  // x axis then takes it to (0, -5).
  e->Rotate({0, 0}, ge::kHalfPi);
  EXPECT_NEAR(e->cx, 0, 1e-12);
  EXPECT_NEAR(e->cy, 5, 1e-12);
  e->Mirror({0, 0}, {1, 0});
  EXPECT_NEAR(e->cy, -5, 1e-12);
  EXPECT_EQ(e->startAngle, 1.25);
  EXPECT_EQ(e->clockwise, 1);
  // Radius 2 less 1.5 leaves 0.5. The null target means the circle's own block, so the new circle
  // is the last entity of the model.
  ASSERT_EQ(e->Offset(-1.5, nullptr), 1);
  auto* o = dynamic_cast<GxDbCircle*>(model->LastEntity());
  ASSERT_NE(o, e);
  EXPECT_DOUBLE_EQ(o->radius, 0.5);
  EXPECT_EQ(o->startAngle, 0.0);
  EXPECT_EQ(o->clockwise, 0);
  EXPECT_EQ(e->startAngle, 1.25);  // the source keeps its own
  EXPECT_EQ(e->clockwise, 1);
}

TEST_F(CircleTest, OffsetRefusals) {
  auto* e = NewCircle({0, 0}, 2);
  // The new radius would be exactly 0, which is already refused.
  EXPECT_EQ(e->Offset(-2, nullptr), 0);
  e->flags |= gx::kEntLocked;
  EXPECT_EQ(e->Offset(1, nullptr), 0);
  // The entity's own lock is taken off, so that only the drawing's lock can refuse the next
  // offset.
  e->flags &= ~static_cast<std::uint32_t>(gx::kEntLocked);
  d.SetLocked(true);
  EXPECT_EQ(e->Offset(1, nullptr), 0);
  // No refused offset may leave a circle behind.
  EXPECT_EQ(model->CountEntities(), 1);
}

TEST_F(CircleTest, ExplodeVertexCountFollowsTheLength) {
  std::vector<CGePoint> pts;
  // The length of about 0.063 would give 6 vertices, so the lower bound of 12 applies. Radius 1
  // would give 628 and meets the upper bound of 512.
  NewCircle({0, 0}, 0.01)->GetExplodePoints(pts);
  EXPECT_EQ(pts.size(), 12u);
  auto* big = NewCircle({0, 0}, 1);
  big->GetExplodePoints(pts);
  EXPECT_EQ(pts.size(), 512u);

  RegisterPolylineMaker(&FakePolyline::Make);
  EXPECT_EQ(big->Explode(nullptr), 0);  // the drawing option is off
  d.explodeCurves = 1;
  // A colour other than the default shows that the polyline takes it from the circle.
  big->SetColor(gx::PaletteColor(2));
  ASSERT_EQ(big->Explode(nullptr), 1);
  auto* pl = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(pl->points.size(), 512u);
  EXPECT_TRUE(pl->closed);
  EXPECT_EQ(pl->color, gx::PaletteColor(2));
}

TEST_F(CircleTest, SplitIntoArcsFollowsStartAndDirection) {
  auto* e = NewCircle({0, 0}, 1);
  GxDbEntity* first = nullptr;
  // One piece is below the minimum of 2.
  EXPECT_EQ(e->Split(1, &first), 0);
  ASSERT_EQ(e->Split(4, &first), 4);
  auto* a = dynamic_cast<GxDbArc*>(first);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(a->start, i * ge::kHalfPi, 1e-9);
    EXPECT_NEAR(a->sweep, ge::kHalfPi, 1e-12);
    // The pieces must follow each other in the block in outline order, each starting a quarter
    // turn after the last.
    a = dynamic_cast<GxDbArc*>(GxDbBlock::NextOf(a));
  }
  e->SetClockwise(true);
  // Works a second time on the same circle, since splitting does not remove it.
  ASSERT_EQ(e->Split(4, &first), 4);
  EXPECT_NEAR(static_cast<GxDbArc*>(first)->sweep, -ge::kHalfPi, 1e-12);
}

TEST_F(CircleTest, Snaps) {
  auto* e = NewCircle({0, 0}, 2);
  GxOsnapQuery q;
  q.modes = 64;
  q.cursor = {3, 0};
  // No from point is set, so no snap point is found, but the query names the mode and the circle
  // to come back to.
  EXPECT_FALSE(e->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 64u);
  EXPECT_EQ(q.deferred, e);

  q = GxOsnapQuery{};
  q.modes = 8 | 256 | 16;
  // The outline is about 0.08 away from this cursor and the quadrant (2, 0) about 0.32, so the
  // nearest-point mode wins.
  q.cursor = {1.9, 0.3};
  ASSERT_TRUE(e->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 16u);  // nearer than the quadrant (2, 0)

  q = GxOsnapQuery{};
  q.modes = 128;
  q.hasFrom = 1;
  q.from = {4, 0};
  // From (4, 0) the tangents touch at (1, 1.73) and (1, -1.73); the cursor above the axis selects
  // the upper one.
  q.cursor = {1, 2};
  ASSERT_TRUE(e->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 128u);
  EXPECT_NEAR(q.point.x, 1, 1e-12);
  EXPECT_NEAR(q.point.y, std::sqrt(3.0), 1e-12);
  q.from = {1, 0};  // inside: no tangent
  EXPECT_FALSE(e->GetSnapPoints(q));
}

TEST_F(CircleTest, GripsAndLabel) {
  auto* e = NewCircle({1, 1}, 2);
  GxGrip g;
  ASSERT_TRUE(e->GetGrip(4, g));
  // Grip 4 is the bottom point, one radius of 2 below the centre (1, 1).
  EXPECT_EQ(g.point, (CGePoint{1, -1}));
  EXPECT_FALSE(e->GetGrip(5, g));
  // The point lies straight above the centre although grip 1 is the right one: only its distance
  // of 3 counts.
  ASSERT_TRUE(e->PutGrip(1, {1, 4}, 0, 0));
  EXPECT_EQ(e->radius, 3);
  ASSERT_TRUE(e->PutGrip(0, {0, 0}, 0, 1));
  EXPECT_EQ(e->Centre(), (CGePoint{0, 0}));
  d.linearPrec = 3;
  std::u16string text;
  CGePoint at;
  ASSERT_TRUE(e->GetGripLabel(text, at));
  EXPECT_EQ(text, u"R=3.0");
}

TEST_F(CircleTest, InsideClickFollowsTheSelectionOptions) {
  auto* e = NewCircle({0, 0}, 5);
  // A small box around the centre that does not come near the outline, so only the inside test can
  // give a hit.
  const GxExtents click{-0.1, -0.1, 0.1, 0.1};
  EngineCtx().selOptions.pickInPolygon = 0;
  EXPECT_FALSE(e->HitRect(click, true, true));
  EngineCtx().selOptions.pickInPolygon = 1;
  EngineCtx().selOptions.pickInPolygonFilled = 1;
  // The option for filled circles only is on and this one has no fill yet.
  EXPECT_FALSE(e->HitRect(click, true, true));
  e->flags |= gx::kEntFilled;
  EXPECT_TRUE(e->HitRect(click, true, true));
  // The outline itself.
  EXPECT_TRUE(e->HitRect({4.9, -0.1, 5.1, 0.1}, true, false));
  // This box lies wholly inside the circle, and without an inside click that is no hit.
  EXPECT_FALSE(e->HitRect({1, -0.1, 1.2, 0.1}, true, false));
}

TEST_F(CircleTest, TextProperties) {
  auto* e = NewCircle({1.5, 0}, 2);
  d.linearPrec = 2;
  std::u16string text;
  ASSERT_TRUE(e->PropToText(5205, text));
  EXPECT_EQ(text, u"4.0");
  // The start angle has no text form.
  EXPECT_FALSE(e->PropToText(5208, text));
  EXPECT_TRUE(e->PropFromText(5204, u"0"));  // handled, though refused
  EXPECT_EQ(e->radius, 2);
  EXPECT_TRUE(e->PropFromText(5204, u"2.5mm"));
  EXPECT_EQ(e->radius, 2.5);
  // Six values and the title row.
  EXPECT_EQ(e->GetPropCount(), 7);
}

TEST_F(CircleTest, DistanceInfoRunsToTheStartPoint) {
  auto* e = NewCircle({0, 0}, 1);
  CGePoint n;
  double along = 0;
  // The point is 3 from the centre and the radius is 1, which leaves 2.
  EXPECT_NEAR(e->GetDistInfo({0, 3}, &n, &along), 2, 1e-12);
  EXPECT_NEAR(along, 3 * ge::kHalfPi, 1e-12);  // counter-clockwise from the top back to angle 0
  e->SetClockwise(true);
  e->GetDistInfo({0, 3}, &n, &along);
  EXPECT_NEAR(along, ge::kHalfPi, 1e-12);
}

}  // namespace
