/*
 * Checks the rectangle through its public methods, on a model block and drawing supplied by the
 * shared entity fixture. Most cases start from a 4 x 2 rectangle at the origin, so that expected
 * points and sizes can be worked out by hand. Changes run inside Count where the number or order
 * of property reports matters, and stored records are compared with fixture files for both id
 * forms.
 */
#include "engine/entities/clip_rect.h"

#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/layer_tables.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class ClipRectTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Creating by type code and loading records both need the factory entry.
    RegisterClipRectEntity();
  }

  GxDbClipRect* NewRect(double cx, double cy, double w, double h, double angle = 0.0) {
    // Writes the fields directly, which skips the setters' limits and reports, so the extents have
    // to be refreshed by hand.
    auto* r = Add<GxDbClipRect>();
    r->cx = cx;
    r->cy = cy;
    r->width = w;
    r->height = h;
    r->angle = angle;
    r->UpdateExtents();
    return r;
  }
};

void ExpectClipPoint(const CGePoint& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
}

TEST_F(ClipRectTest, NewRectangleIsAUnitSquareThatLeavesTheModelExtentsAlone) {
  auto* r = Add<GxDbClipRect>();
  r->UpdateExtents();
  // Half of the default side 1 on each side of the centre (0, 0).
  EXPECT_EQ(r->extents, (GxExtents{-0.5, -0.5, 0.5, 0.5}));
  EXPECT_FALSE(r->flags & gx::kEntClosed);
  EXPECT_FALSE(r->HitTest({-10, -10, 10, 10}, false, false));
  model->UpdateExtents();
  EXPECT_NE(model->extents, r->extents);

  GxDbClipRect* made = BlockAddClipRect(model);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->id, 2);
  EXPECT_EQ(made->lineweight, 0);
  GxDbBlock* layout = d.Blocks().AddPaperBlock(u"Sheet");
  EXPECT_EQ(BlockAddClipRect(layout), nullptr);
  // The reader still keeps a clip rectangle stored outside model space.
  EXPECT_EQ(layout->NewEntity(gx::kTypeClipRect)->TypeCode(), gx::kTypeClipRect);
}

TEST_F(ClipRectTest, RecordsOfBothFormsLoadAndTheWriterUsesTheNewOne) {
  auto* r = dynamic_cast<GxDbClipRect*>(LoadFixture(gx::kTypeClipRect, "cliprect_v157.rec"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, 7);
  EXPECT_EQ(r->name, u"Field A");
  EXPECT_EQ(r->angle, 0.5);
  const std::vector<std::uint8_t> own = OwnRecord(*r);
  const std::vector<std::uint8_t> file = LoadRecordFixture("cliprect_v157.rec").bytes;
  // The rectangle's own bytes are compared with the tail of the file record. This check must come
  // first, or the start of that tail would lie before the beginning of the file bytes.
  ASSERT_LE(own.size(), file.size());
  EXPECT_TRUE(std::equal(own.begin(), own.end(), file.end() - static_cast<std::ptrdiff_t>(own.size())));

  auto* old = dynamic_cast<GxDbClipRect*>(LoadFixture(gx::kTypeClipRect, "cliprect_v106.rec"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->id, 12);
  EXPECT_TRUE(old->name.empty());
  // The sizes follow the id text, so a correct height also shows that the text was read to its
  // proper end.
  EXPECT_EQ(old->height, 2);

  auto* longName = dynamic_cast<GxDbClipRect*>(LoadFixture(gx::kTypeClipRect, "cliprect_long_name.rec"));
  ASSERT_NE(longName, nullptr);
  EXPECT_EQ(longName->name, u"abcdefghijklmno");
  LoadFixture(gx::kTypeClipRect, "cliprect_v106_long_id.rec", false);
}

TEST_F(ClipRectTest, SizeAndAngleSetters) {
  GxDbClipRect* r = NewRect(0, 0, 4, 2);
  // Exactly the limit, which is itself refused; the next value is just above it.
  EXPECT_FALSE(r->SetWidth(0.00001));
  EXPECT_TRUE(r->SetWidth(0.00002));
  EXPECT_EQ(Count([&] { EXPECT_TRUE(r->SetWidth(0.00002)); }).first, 0);  // current value: no report
  EXPECT_TRUE(r->SetAngle(ge::k2Pi + 0.5));
  EXPECT_NEAR(r->angle, 0.5, 1e-12);
  EXPECT_FALSE(r->SetAngle(r->angle));
  // A refused size gives 0 from SetProp, unlike the unchanged angle on the next line.
  EXPECT_EQ(r->SetProp(5395, GxPropValue::Double(0)), 0);
  EXPECT_EQ(r->SetProp(5396, GxPropValue::Double(r->angle)), 1);  // handled even when refused
  r->SetName(u"a name longer than fifteen");
  EXPECT_EQ(r->name, u"a name longer t");
}

TEST_F(ClipRectTest, TransformsKeepARectangleAndReportWhatChanged) {
  GxDbClipRect* r = NewRect(1, 1, 4, 2);
  // Both sides take the smaller factor 2, giving 8 x 4, while the centre uses each factor and
  // moves from (1, 1) to (2, 3).
  Count([&] { r->Scale({0, 0}, 2, 3); });
  ExpectClipPoint({r->cx, r->cy}, 2, 3, "scaled centre");
  EXPECT_EQ(r->width, 8);
  EXPECT_EQ(r->height, 4);
  // Reports arrive in the order centre x, centre y, width, height; the angle did not change and is
  // absent.
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5392, 5393, 5394, 5395}));
  Count([&] { r->Scale({0, 0}, 0, 3); });
  EXPECT_EQ(gPropEvents, 0);

  // A quarter turn takes (x, y) to (-y, x), so (2, 3) becomes (-3, 2).
  r->Rotate({0, 0}, ge::kPi / 2);
  ExpectClipPoint({r->cx, r->cy}, -3, 2, "turned centre");
  EXPECT_NEAR(r->angle, ge::kPi / 2, 1e-12);

  r->Mirror({0, 0}, {1, 0});  // about the x axis: the own x axis now points down
  ExpectClipPoint({r->cx, r->cy}, -3, -2, "mirrored centre");
  EXPECT_NEAR(r->angle, 3 * ge::kPi / 2, 1e-9);

  // The y coordinate stays the same, so it must not be reported.
  Count([&] { r->Move({1, 0}); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5392});
}

TEST_F(ClipRectTest, SnapPrefersTheNearestCandidate) {
  GxDbClipRect* r = NewRect(0, 0, 4, 2);
  GxOsnapQuery q;
  q.modes = 2 | 8;
  // The corner (2, 1) is about 0.28 away and the centre about 1.97.
  q.cursor = {1.8, 0.8};  // nearer the upper-right corner than the centre
  ASSERT_TRUE(r->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 2u);
  EXPECT_EQ(q.point, (CGePoint{2, 1}));

  q = {};
  q.modes = 16;
  q.cursor = {0.5, 3};
  ASSERT_TRUE(r->GetSnapPoints(q));
  ExpectClipPoint(q.point, 0.5, 1, "nearest on the top edge");

  q = {};
  q.modes = 64;
  q.cursor = {2.2, -0.5};
  q.hasFrom = 1;
  // The foot on the left edge, (-2, -0.4), is a candidate too but lies farther from the cursor.
  // The feet on the top and bottom edges would be at x = 5, beyond the ends.
  q.from = {5, -0.4};
  ASSERT_TRUE(r->GetSnapPoints(q));
  ExpectClipPoint(q.point, 2, -0.4, "perpendicular foot on the right edge");

  q = {};
  // Neither bit is among the modes the rectangle answers, so there is no candidate.
  q.modes = 1 | 32;
  EXPECT_FALSE(r->GetSnapPoints(q));
}

TEST_F(ClipRectTest, GripsResizeFromTheOppositeSide) {
  struct Case {
    int grip;
    CGePoint to;
    double cx, cy, w, h;
  };
  // A 4 x 2 rectangle at the origin: grip 7 is the right-edge midpoint, 6 the upper-right corner.
  const Case cases[] = {
      {7, {5, 7}, 1.5, 0, 7, 2},      // right edge dragged: the left edge stays
      {5, {3, 4}, 0, 1.5, 4, 5},      // top edge dragged: the bottom stays
      {6, {4, 3}, 1, 1, 6, 4},        // upper-right corner: the lower-left stays
      {2, {-3, -2}, -0.5, -0.5, 5, 3},  // lower-left corner: the upper-right stays
      {0, {9, 9}, 9, 9, 4, 2},        // centre
  };
  // Each case gets a fresh rectangle, so one drag cannot affect the next. For grip 2 the fixed
  // corner is (2, 1): the drag measures -5 and -3, and the centre lands at (2 - 2.5, 1 - 1.5).
  for (const Case& c : cases) {
    GxDbClipRect* r = NewRect(0, 0, 4, 2);
    ASSERT_TRUE(r->PutGrip(c.grip, c.to, 0, 0)) << c.grip;
    ExpectClipPoint({r->cx, r->cy}, c.cx, c.cy, "centre");
    EXPECT_NEAR(r->width, c.w, 1e-9) << c.grip;
    EXPECT_NEAR(r->height, c.h, 1e-9) << c.grip;
  }
  GxDbClipRect* r = NewRect(0, 0, 4, 2);
  EXPECT_FALSE(r->PutGrip(10, {0, 0}, 0, 0));
  EXPECT_TRUE(r->PutGrip(1, {0, 0}, 1.0, 0));
  EXPECT_EQ(r->angle, 1.0);
  GxGrip g;
  ASSERT_TRUE(r->GetGrip(9, g));
  EXPECT_FALSE(r->GetGrip(10, g));

  // Keeping proportions: 4 x 2 dragged by its upper-right corner to (4, 5).
  EngineCtx().keepProportions = true;
  GxDbClipRect* k = NewRect(0, 0, 4, 2);
  k->PutGrip(6, {4, 5}, 0, 0);
  // The engine context is shared, so the setting is put back before the checks and does not reach
  // later tests.
  EngineCtx().keepProportions = false;
  EXPECT_NEAR(k->width / k->height, 2.0, 1e-12);
  // The drag spans 6 by 6 from (-2, -1); the height keeps 6 and the width grows to 12.
  EXPECT_NEAR(k->height, 6, 1e-12);
}

TEST_F(ClipRectTest, PropertiesAndTheirTexts) {
  GxDbClipRect* r = NewRect(0, 0, 4, 2);
  // The heading and seven property rows.
  EXPECT_EQ(r->GetPropCount(), 8);
  GxPropRowInfo row;
  ASSERT_TRUE(r->GetRowInfo(1, row));
  EXPECT_EQ(row.id, 5390);
  EXPECT_TRUE(row.flags & kPropRowReadOnly);
  GxPropValue v;
  ASSERT_EQ(r->GetProp(5398, v), 1);
  // 2 * (4 + 2) for the perimeter; the area below is 4 * 2.
  EXPECT_EQ(v.d, 12);
  ASSERT_EQ(r->GetProp(5399, v), 1);
  EXPECT_EQ(v.d, 8);
  EXPECT_FALSE(r->PropFromText(5390, u"5"));
  EXPECT_TRUE(r->PropFromText(5391, u"Mark"));
  EXPECT_EQ(r->name, u"Mark");
  EXPECT_TRUE(r->PropFromText(5394, u"0"));  // handled, refused
  EXPECT_EQ(r->width, 4);
  std::u16string text;
  EXPECT_TRUE(r->PropToText(5390, text));
  EXPECT_EQ(text, u"0");
  EXPECT_EQ(r->CopyTo(model)->TypeCode(), gx::kTypeClipRect);
  auto* copy = static_cast<GxDbClipRect*>(model->LastEntity());
  EXPECT_EQ(copy->width, 4);
  // The name set above belongs to the source alone, since a clone takes over the geometry but not
  // the name.
  EXPECT_TRUE(copy->name.empty());
}

}  // namespace
