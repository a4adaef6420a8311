/*
 * Checks the ellipse entity through its public methods: records, properties, drawing resolution,
 * transforms, grips, snaps and picking. Most tests build an ellipse with NewEllipse, change or
 * query it, and compare the fields with values worked out by hand. Tests of property changes wrap
 * the call in Count, which yields the number of events and records it caused. Property ids appear
 * as plain numbers because the enum is private to the implementation.
 */
#include "engine/entities/ellipse.h"

#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/entities/circle.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class EllipseTest : public EntityTest {
 protected:
  // Writes the fields directly, so no angle is normalised, nothing is reported, and an arc keeps
  // the closed flag set by the constructor. UpdateExtents is needed because picking reads the
  // stored extents.
  GxDbEllipse* NewEllipse(CGePoint c, double a, double b, double rotation = 0, double start = 0, double sweep = 0) {
    auto* e = Add<GxDbEllipse>();
    e->cx = c.x;
    e->cy = c.y;
    e->a = a;
    e->b = b;
    e->rotation = rotation;
    e->start = start;
    e->sweep = sweep;
    e->UpdateExtents();
    return e;
  }
};

// Compares a new ellipse byte for byte with a stored record, then loads two older layouts.
TEST_F(EllipseTest, GoldenRecordAndOldLayouts) {
  auto* e = Add<GxDbEllipse>();
  EXPECT_TRUE(e->flags & gx::kEntClosed);
  EXPECT_EQ(OwnRecord(*e), LoadRecordFixture("ellipse_new_v157.rec").bytes);

  auto* old = dynamic_cast<GxDbEllipse*>(LoadFixture(gx::kTypeEllipse, "ellipse_v050.rec"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Centre(), (CGePoint{1, 2}));
  EXPECT_EQ(old->z, 0.25);
  EXPECT_EQ(old->a, 3);
  EXPECT_EQ(old->b, 1.5);
  // The expected value is an angle of 7 radians brought back into one turn.
  EXPECT_NEAR(old->rotation, 7 - ge::k2Pi, 1e-12);
  EXPECT_EQ(old->sweep, 0);
  EXPECT_EQ(old->start, 0);
  EXPECT_EQ(old->sector, 0);
  EXPECT_TRUE(old->flags & gx::kEntClosed);

  auto* bad = dynamic_cast<GxDbEllipse*>(LoadFixture(gx::kTypeEllipse, "ellipse_v064_bad_radius.rec"));
  ASSERT_NE(bad, nullptr);
  // Unusable radii leave the constructor's 1 and 1 in place, while the sweep and sector are still
  // taken from the record.
  EXPECT_EQ(bad->a, 1);
  EXPECT_EQ(bad->b, 1);
  EXPECT_EQ(bad->sweep, 1);
  EXPECT_EQ(bad->sector, 1);
  EXPECT_TRUE(bad->flags & gx::kEntClosed);  // a sector is closed
}

// At 45 degrees x equals y, so x²/4 + y² = 1 gives x = 0.894. Reading the angle as the ellipse's
// parameter would give (1.414, 0.707) instead.
TEST_F(EllipseTest, StartAngleIsATrueDirection) {
  auto* e = NewEllipse({0, 0}, 2, 1, 0, ge::kPi / 4, 1);
  const CGePoint s = e->StartPoint();
  EXPECT_NEAR(s.x, 0.894427190999916, 1e-12);
  EXPECT_NEAR(s.y, 0.894427190999916, 1e-12);
  GxPropValue v;
  ASSERT_EQ(e->GetProp(5271, v), 1);
  EXPECT_NEAR(v.d, 0.894427190999916, 1e-12);
}

// One value written to the sweep, the sweep expected afterwards, and whether the full-ellipse rule
// applies.
struct ArcAngleCase {
  double value;
  double sweep;
  bool full;
};

class EllipseArcAngleTest : public EllipseTest, public ::testing::WithParamInterface<ArcAngleCase> {};

TEST_P(EllipseArcAngleTest, FullEllipseRule) {
  auto* e = NewEllipse({0, 0}, 2, 1, 0, 0.5, 1);
  e->sector = 1;
  // NewEllipse leaves the closed flag set, so it is cleared here; otherwise the check for it below
  // would prove nothing.
  e->flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  auto [events, records] = Count([&] { EXPECT_EQ(e->SetProp(5269, GxPropValue::Double(GetParam().value)), 1); });
  EXPECT_NEAR(e->sweep, GetParam().sweep, 1e-12);
  // Start and sector may be reset as well, but that sends no events of their own.
  EXPECT_EQ(events, 1);  // only the sweep is reported
  EXPECT_EQ(records, 1);
  if (GetParam().full) {
    EXPECT_EQ(e->start, 0);
    EXPECT_EQ(e->sector, 0);
    EXPECT_TRUE(e->flags & gx::kEntClosed);
  } else {
    EXPECT_EQ(e->start, 0.5);
  }
}

// Sweeps within 5e-5 of zero or of a full turn become 0. A sweep of -7 loses one turn and keeps
// its sign, giving about -0.717.
INSTANTIATE_TEST_SUITE_P(Values, EllipseArcAngleTest,
                         ::testing::Values(ArcAngleCase{ge::k2Pi - 5e-5, 0, true}, ArcAngleCase{5e-5, 0, true},
                                           ArcAngleCase{-7, -(7 - ge::k2Pi), false},
                                           ArcAngleCase{2, 2, false}));

// Zero expected events means that the value was refused or was already set.
struct EllipseSetterCase {
  const char* name;
  int id;
  double value;
  double a, b;
  int events;
};

class EllipseSetterTest : public EllipseTest, public ::testing::WithParamInterface<EllipseSetterCase> {};

TEST_P(EllipseSetterTest, RadiiAndRatio) {
  const EllipseSetterCase& c = GetParam();
  auto* e = NewEllipse({0, 0}, 1, 0.5);
  int result = 0;
  auto [events, records] = Count([&] { result = e->SetProp(c.id, GxPropValue::Double(c.value)); });
  // SetProp answers for the id, not for the value, so a refused radius still returns 1.
  EXPECT_EQ(result, 1);  // also when ignored
  EXPECT_EQ(e->a, c.a);
  EXPECT_EQ(e->b, c.b);
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(records, c.events);
}

// All cases start from radii 1 and 0.5. A ratio of 2 gives b = 2 * 1, a ratio of 0 gives b = a,
// and setting b to 0.5 again changes nothing.
INSTANTIATE_TEST_SUITE_P(Properties, EllipseSetterTest,
                         ::testing::Values(EllipseSetterCase{"RatioTwo", 5266, 2, 1, 2, 1},
                                           EllipseSetterCase{"RatioZero", 5266, 0, 1, 1, 1},
                                           EllipseSetterCase{"RatioNegative", 5266, -1, 1, 0.5, 0},
                                           EllipseSetterCase{"MajorZero", 5264, 0, 1, 0.5, 0},
                                           EllipseSetterCase{"Major", 5264, 3, 3, 0.5, 1},
                                           EllipseSetterCase{"MinorSame", 5265, 0.5, 1, 0.5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative request lets the pixel size decide; a positive one is used in its place.
struct EllipsePixelCase {
  double larger;
  int requested;
  int pointsPerTurn;
};

class EllipsePixelTest : public EllipseTest, public ::testing::WithParamInterface<EllipsePixelCase> {};

TEST_P(EllipsePixelTest, ResolutionFromTheLargerRadius) {
  // The larger radius is passed as b, so the test would fail if the resolution looked at a alone.
  auto* e = NewEllipse({0, 0}, 1, GetParam().larger);
  GxPaintBuf buf(2048, 8);
  buf.curveRes = GetParam().requested;
  buf.pixelSize = 1.0;
  e->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  // A full ellipse repeats its first point at the end.
  EXPECT_EQ(buf.runs[0].count, GetParam().pointsPerTurn + 1);
  EXPECT_EQ(buf.runs[0].flags, 1);
}

// With one unit per pixel, radii 20 and 21 fall on either side of the first limit. A request of
// 100 ends up as 64 points per turn, while 128 is kept as it is.
INSTANTIATE_TEST_SUITE_P(Sizes, EllipsePixelTest,
                         ::testing::Values(EllipsePixelCase{20, -1, 16}, EllipsePixelCase{21, -1, 32},
                                           EllipsePixelCase{5, 100, 64}, EllipsePixelCase{5, 128, 128}));

// Uneven factors move the centre but leave the radii alone. With -2 in both directions the radii
// double, and the angles stay the same.
TEST_F(EllipseTest, ScaleKeepsTheShape) {
  auto* e = NewEllipse({1, 1}, 2, 1, 0.5, 0.25, 1);
  e->Scale({0, 0}, 1, 3);
  EXPECT_EQ(e->a, 2);
  EXPECT_EQ(e->b, 1);
  EXPECT_EQ(e->Centre(), (CGePoint{1, 3}));
  e->Scale({0, 0}, -2, -2);
  EXPECT_EQ(e->a, 4);
  EXPECT_EQ(e->b, 2);
  EXPECT_EQ(e->rotation, 0.5);
  EXPECT_EQ(e->start, 0.25);
  EXPECT_EQ(e->sweep, 1);
}

// Mirroring in the y axis turns a direction of 30 degrees into 180 - 30 = 150. Mirroring an arc
// reverses its direction, which shows as the negated sweep.
TEST_F(EllipseTest, MirrorTurnsTheAxisAndTheDirection) {
  auto* e = NewEllipse({0, 0}, 2, 1, ge::kPi / 6);
  e->Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(e->rotation, 5 * ge::kPi / 6, 1e-12);
  auto* arc = NewEllipse({0, 0}, 2, 1, 0, 0.5, 1);
  arc->Mirror({0, 0}, {1, 0});
  EXPECT_EQ(arc->sweep, -1);
}

TEST_F(EllipseTest, OffsetGrowsBothRadii) {
  auto* e = NewEllipse({0, 0}, 2, 0.4, 0, 0.5, 1);
  // The first radius would still be 1.5, but the second would be 0.4 - 0.5 = -0.1, so nothing is
  // made.
  EXPECT_EQ(e->Offset(-0.5, nullptr), 0);
  e->sector = 1;
  ASSERT_EQ(e->Offset(0.5, nullptr), 1);
  auto* o = dynamic_cast<GxDbEllipse*>(model->LastEntity());
  ASSERT_NE(o, e);
  EXPECT_EQ(o->a, 2.5);
  EXPECT_NEAR(o->b, 0.9, 1e-12);
  // The sector is copied after the new ellipse has been added, so this checks that later step.
  EXPECT_EQ(o->sector, 1);
  EXPECT_EQ(o->sweep, 1);
}

TEST_F(EllipseTest, ExplodeIgnoresTheCurveOption) {
  // Without a registered maker Explode returns 0 before it makes anything.
  RegisterPolylineMaker(&FakePolyline::Make);
  d.explodeCurves = 0;
  auto* e = NewEllipse({0, 0}, 2, 1);
  ASSERT_EQ(e->Explode(nullptr), 1);
  auto* pl = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(pl, nullptr);
  EXPECT_TRUE(pl->closed);
  auto* c = Add<GxDbCircle>();
  // The circle is the control: it obeys the option that the ellipse ignores.
  EXPECT_EQ(c->Explode(nullptr), 0);
}

// Row 16 is the last of the 17 rows. Giving the ellipse a sweep makes its sector row editable.
TEST_F(EllipseTest, SectorRowIsReadOnlyForAFullEllipse) {
  auto* e = NewEllipse({0, 0}, 2, 1);
  EXPECT_EQ(e->GetPropCount(), 17);
  GxPropRowInfo info;
  ASSERT_TRUE(e->GetRowInfo(16, info));
  EXPECT_EQ(info.id, 5282);
  EXPECT_TRUE(info.flags & kPropRowReadOnly);
  e->SetArcAngle(1);
  ASSERT_TRUE(e->GetRowInfo(16, info));
  EXPECT_FALSE(info.flags & kPropRowReadOnly);
  // The end angle follows from start and sweep, so writing it is refused.
  EXPECT_EQ(e->SetProp(5270, GxPropValue::Double(1)), 0);
}

TEST_F(EllipseTest, GripsOpenAndCloseTheArc) {
  auto* e = NewEllipse({0, 0}, 2, 1);
  GxGrip g6, g7;
  ASSERT_TRUE(e->GetGrip(6, g6));
  ASSERT_TRUE(e->GetGrip(7, g7));
  EXPECT_EQ(g6.point, g7.point);  // both at the +a end of a full ellipse
  EXPECT_EQ(g6.point, (CGePoint{2, 0}));
  // Only the direction of the point counts for this grip, so (0, 5) gives a quarter turn although
  // it lies off the curve.
  ASSERT_TRUE(e->PutGrip(7, {0, 5}, 0, 0));
  EXPECT_NEAR(e->sweep, ge::kHalfPi, 1e-12);
  EXPECT_FALSE(e->flags & gx::kEntClosed);
  ASSERT_TRUE(e->PutGrip(6, {-3, 0}, 0, 0));  // the end (0, 1) stays
  EXPECT_NEAR(e->start, ge::kPi, 1e-12);
  // The start moves to 180 degrees and the end stays at 90, so the counterclockwise sweep is 270.
  EXPECT_NEAR(e->sweep, 3 * ge::kHalfPi, 1e-12);
  EXPECT_FALSE(e->PutGrip(8, {0, 0}, 0, 0));
}

TEST_F(EllipseTest, SnapsAndInsideClick) {
  auto* e = NewEllipse({0, 0}, 2, 1);
  GxOsnapQuery q;
  q.modes = 2 | 256;
  // The cursor is close to (0, 1), the end of the second axis, which is therefore the expected
  // snap.
  q.cursor = {0.1, 1.2};
  ASSERT_TRUE(e->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 256u);  // a full ellipse has no end points
  EXPECT_NEAR(q.point.y, 1, 1e-12);
  q = GxOsnapQuery{};
  q.modes = 64;
  EXPECT_FALSE(e->GetSnapPoints(q));  // no from point: nothing, not even deferred
  EXPECT_EQ(q.deferred, nullptr);
  q.hasFrom = 1;
  q.from = {0, 5};
  q.cursor = {0.05, 1.1};
  q.aperture = 1;
  ASSERT_TRUE(e->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 64u);

  // The selection options belong to the engine context and not to the ellipse, so the test sets
  // both that it depends on.
  EngineCtx().selOptions.pickInPolygon = 1;
  EngineCtx().selOptions.pickInPolygonFilled = 0;
  // This small box around the centre neither contains the ellipse nor touches the curve, so only
  // the inside click can select it.
  EXPECT_TRUE(e->HitRect({-0.1, -0.1, 0.1, 0.1}, true, true));
  EXPECT_FALSE(e->HitRect({-0.1, -0.1, 0.1, 0.1}, true, false));
  // The box lies over the end of the first axis at (2, 0), so crossing alone is enough.
  EXPECT_TRUE(e->HitRect({1.9, -0.1, 2.1, 0.1}, true, false));
}

// The point (0, 2) is twice as far out as the curve in that direction. A point on the curve gives
// 0, which the method returns as false.
TEST_F(EllipseTest, SideDistanceIsScaledToTheFirstRadius) {
  auto* e = NewEllipse({0, 0}, 2, 1);
  double dist = 0;
  ASSERT_TRUE(e->GetSideDistance({0, 2}, dist));
  EXPECT_NEAR(dist, 2, 1e-12);  // twice the minor radius out: a·2 − a
  EXPECT_FALSE(e->GetSideDistance({2, 0}, dist));
}

}  // namespace
