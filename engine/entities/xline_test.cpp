/*
 * Exercises construction lines and rays through record loading, property edits, snapping, hit
 * tests, transforms, offsetting and grips. NewXline builds an entity from raw values, and each
 * test then drives one operation and checks the resulting fields. Angles are compared within 1e-12
 * where they are computed, because reduction and rotation leave rounding error. The snap cases run
 * through one parameterised body.
 */
#include "engine/entities/xline.h"

#include <cmath>

#include "engine/entities/block_add.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class XlineTest : public EntityTest {
 protected:
  // Writes the fields directly instead of through the setters, so the angle is stored as given.
  // UpdateExtents must follow, since nothing else here brings the extents in line with the new
  // base.
  GxDbXline* NewXline(CGePoint base, double angle, bool ray) {
    auto* x = Add<GxDbXline>();
    x->bx = base.x;
    x->by = base.y;
    x->angle = angle;
    x->ray = ray ? 1 : 0;
    x->UpdateExtents();
    return x;
  }
};

TEST_F(XlineTest, GoldenRecordAndOldLayouts) {
  auto* x = Add<GxDbXline>();
  EXPECT_EQ(OwnRecord(*x), LoadRecordFixture("xline_new_v157.rec").bytes);
  EXPECT_EQ(x->GetGeomSize(), 49);

  auto* v50 = dynamic_cast<GxDbXline*>(LoadFixture(gx::kTypeXline, "xline_v050.rec"));
  ASSERT_NE(v50, nullptr);
  EXPECT_EQ(v50->Base(), (CGePoint{1, 2}));
  EXPECT_NEAR(v50->angle, 3 * ge::kHalfPi, 1e-12);
  EXPECT_EQ(v50->z, 4.5);
  EXPECT_TRUE(v50->IsRay());

  auto* v37 = dynamic_cast<GxDbXline*>(LoadFixture(gx::kTypeXline, "xline_v037.rec"));
  ASSERT_NE(v37, nullptr);
  EXPECT_NEAR(v37->angle, ge::kPi / 4, 1e-12);
  EXPECT_FALSE(v37->IsRay());
}

TEST_F(XlineTest, AngleIsReducedToATurn) {
  auto* x = NewXline({0, 0}, 0, false);
  // A quarter turn clockwise, -pi/2, must be stored as 3*pi/2, with exactly one event and one
  // record for the single edit.
  auto [events, records] = Count([&] { x->SetProp(5154, GxPropValue::Double(-ge::kHalfPi)); });
  EXPECT_NEAR(x->angle, 3 * ge::kHalfPi, 1e-12);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(records, 1);
  // 7 is just over a full turn, so about 0.717 remains.
  x->SetAngle(7);
  EXPECT_NEAR(x->angle, 7 - ge::k2Pi, 1e-12);
  EXPECT_EQ(x->SetProp(5155, GxPropValue::Double(1)), 0);  // read-only direction
}

struct XlineSnapCase {
  bool ray;
  CGePoint cursor;
  std::uint32_t modes;
  bool found;
  std::uint32_t kind;
  CGePoint point;
};

class XlineSnapTest : public XlineTest, public ::testing::WithParamInterface<XlineSnapCase> {};

TEST_P(XlineSnapTest, ProjectsOntoTheLine) {
  const XlineSnapCase& c = GetParam();
  auto* x = NewXline({0, 0}, 0, c.ray);
  GxOsnapQuery q;
  q.modes = c.modes;
  q.cursor = c.cursor;
  // The cursor lies 3 units off the line, far beyond this aperture, yet hits are expected: the
  // aperture must not limit these snaps.
  q.aperture = 0.1;
  ASSERT_EQ(x->GetSnapPoints(q), c.found);
  // On a miss the kind and point are not compared.
  if (!c.found) return;
  EXPECT_EQ(q.kind, c.kind);
  EXPECT_NEAR(q.point.x, c.point.x, 1e-12);
  EXPECT_NEAR(q.point.y, c.point.y, 1e-12);
}

// For the ray, a cursor at x = -5 projects behind the base, so the snap stops at {0, 0}; the full
// line accepts {-5, 0}. Mode 2 finds the base of a ray but nothing on a full line.
INSTANTIATE_TEST_SUITE_P(Cases, XlineSnapTest,
                         ::testing::Values(XlineSnapCase{true, {-5, 3}, 16, true, 16, {0, 0}},
                                           XlineSnapCase{true, {5, 3}, 16, true, 16, {5, 0}},
                                           XlineSnapCase{true, {5, 3}, 2, true, 2, {0, 0}},
                                           XlineSnapCase{false, {-5, 3}, 16, true, 16, {-5, 0}},
                                           XlineSnapCase{false, {-5, 3}, 2, false, 0, {0, 0}}));

TEST_F(XlineTest, HitTestUsesALongSegment) {
  SetViewPixelSize(0.01);  // ten thousand units each way
  auto* line = NewXline({0, 0}, 0, false);
  auto* ray = NewXline({0, 0}, 0, true);
  EXPECT_TRUE(line->HitTest({-1, -1, 1, 1}, true, false));  // holds the base point
  // This box is far from the base point, which is all the extents hold, so a hit here cannot come
  // from the extents alone.
  EXPECT_TRUE(line->HitTest({-600, -1, -500, 1}, true, false));  // the line passes through
  EXPECT_FALSE(ray->HitTest({-600, -1, -500, 1}, true, true));  // behind the ray's base
  EXPECT_TRUE(ray->HitTest({500, -1, 600, 1}, true, false));
  EXPECT_FALSE(line->HitTest({-600, 2, -500, 3}, true, true));
}

TEST_F(XlineTest, TransformsAndCopies) {
  auto* x = NewXline({1, 0}, ge::kPi / 4, true);
  // Reflection in the x axis turns pi/4 into -pi/4, stored as 7*pi/4.
  x->Mirror({0, 0}, {1, 0});
  EXPECT_NEAR(x->angle, 7 * ge::kPi / 4, 1e-12);
  auto* r = NewXline({1, 0}, ge::kPi / 4, false);
  r->Rotate({0, 0}, ge::kHalfPi);
  EXPECT_NEAR(r->bx, 0, 1e-12);
  EXPECT_NEAR(r->by, 1, 1e-12);
  EXPECT_NEAR(r->angle, 3 * ge::kPi / 4, 1e-12);
  r->Scale({0, 0}, 2, 0);  // a zero factor changes nothing
  EXPECT_NEAR(r->by, 1, 1e-12);
  GxDbEntity* copy = x->CopyTo(model);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(static_cast<GxDbXline*>(copy)->IsRay());
}

TEST_F(XlineTest, OffsetGoesRightAndKeepsTheRay) {
  auto* x = NewXline({0, 0}, 0, true);
  x->flags |= gx::kEntLocked;  // construction lines offset whatever their lock says
  ASSERT_EQ(x->Offset(2, nullptr), 1);
  auto* o = dynamic_cast<GxDbXline*>(model->LastEntity());
  ASSERT_NE(o, x);
  EXPECT_NEAR(o->bx, 0, 1e-12);
  // The direction is +x, so its right side is -y and a distance of 2 puts the base at y = -2.
  EXPECT_NEAR(o->by, -2, 1e-12);
  EXPECT_TRUE(o->IsRay());
  EXPECT_EQ(o->extents, (GxExtents{o->bx, o->by, o->bx, o->by}));
}

TEST_F(XlineTest, GripsAndPropertyRows) {
  auto* x = NewXline({1, 2}, 0.5, false);
  GxGrip g;
  ASSERT_TRUE(x->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.angle, 0.5);
  EXPECT_FALSE(x->GetGrip(2, g));
  // The grip's angle is reduced as well: -1 becomes 2*pi - 1.
  ASSERT_TRUE(x->PutGrip(1, {0, 0}, -1, 0));
  EXPECT_NEAR(x->angle, ge::k2Pi - 1, 1e-12);
  EXPECT_EQ(x->GetPropCount(), 7);
  GxPropRowInfo info;
  ASSERT_TRUE(x->GetRowInfo(4, info));
  EXPECT_TRUE(info.flags & kPropRowReadOnly);
  EXPECT_FALSE(x->PropFromText(5155, u"1"));
  EXPECT_TRUE(x->PropFromText(5157, u"1"));
  EXPECT_TRUE(x->IsRay());
}

TEST_F(XlineTest, TheViewSeesBaseAngleAndRay) {
  for (const bool ray : {false, true}) {
    // Reads go through the GxXlineSource interface, so the overrides are tested rather than the
    // fields.
    const GxXlineSource& src = *NewXline({2, -3}, 1.25, ray);
    EXPECT_EQ(src.XlinePoint(), (CGePoint{2, -3}));
    EXPECT_DOUBLE_EQ(src.XlineAngle(), 1.25);
    EXPECT_EQ(src.IsRay(), ray);
  }
}

}  // namespace
