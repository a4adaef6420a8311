/*
 * Checks the camera frame's defaults, loading, setters, grips, transforms and picking, mostly on a
 * fresh 100 by 70 frame at the origin. Expected rectangles are written as left, bottom, right,
 * top. Where events matter, the edit runs inside the Count helper, and the test then looks at the
 * number or the ids of the property events.
 */
#include "engine/entities/camera_view.h"

#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class CameraViewTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Creating an entity by type code needs this registration, which comes after the base set-up.
    RegisterCameraEntity();
  }
  GxDbCamera* NewFrame() {
    auto* c = Add<GxDbCamera>();
    c->UpdateExtents();
    return c;
  }
};

TEST_F(CameraViewTest, NewFrameIs100By70AtTheOriginAndIsACameraView) {
  GxDbCamera* c = NewFrame();
  GxPropValue v;
  ASSERT_EQ(c->GetProp(5623, v), 1);
  EXPECT_EQ(v.d, 100);
  ASSERT_EQ(c->GetProp(5624, v), 1);
  EXPECT_EQ(v.d, 70);
  EXPECT_FALSE(c->flags & gx::kEntClosed);
  // Goes through the entity base on purpose: code that holds only a GxDbEntity must be able to
  // find the camera-view interface.
  EXPECT_NE(dynamic_cast<GxCameraViewSource*>(static_cast<GxDbEntity*>(c)), nullptr);
  EXPECT_EQ(model->NewEntity(kTypeCamera)->TypeCode(), kTypeCamera);

  EXPECT_EQ(BlockAddCamera(model, 0, 0, 0, 5), nullptr);
  EXPECT_EQ(BlockAddCamera(model, 0, 0, 5, -1), nullptr);
  GxDbCamera* made = BlockAddCamera(model, 10, 20, 30, 40);
  ASSERT_NE(made, nullptr);
  // Width and height become edges: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(made->Frame(), (GxExtents{10, 20, 40, 60}));
}

TEST_F(CameraViewTest, ReversedStoredCornersLoadOrderedAndTheRecordRoundTrips) {
  auto* c = dynamic_cast<GxDbCamera*>(LoadFixture(kTypeCamera, "camera_reversed.rec"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Frame(), (GxExtents{10, 20, 50, 40}));
  EXPECT_FALSE(c->flags & gx::kEntClosed);
  const std::vector<std::uint8_t> own = OwnRecord(*c);
  // Four doubles of 8 bytes each.
  EXPECT_EQ(own.size(), 32u);
}

TEST_F(CameraViewTest, WidthHeightAndLeftSetters) {
  GxDbCamera* c = NewFrame();
  EXPECT_EQ(Count([&] { EXPECT_EQ(c->SetProp(5623, GxPropValue::Double(50)), 1); }).first, 1);
  EXPECT_EQ(c->right, 50);
  EXPECT_EQ(c->SetProp(5623, GxPropValue::Double(0)), 0);
  // The width is already 50, and an unchanged value is refused like an invalid one.
  EXPECT_EQ(c->SetProp(5623, GxPropValue::Double(50)), 0);
  // Restores the width outside Count, so its event does not mix with those of the next step.
  c->SetWidth(100);
  Count([&] { c->SetLeft(10); });
  // The right edge moves too, but the width stays 100, so left is the only property reported.
  EXPECT_EQ(gPropEventIds, std::vector<int>{5621});
  EXPECT_EQ(c->Frame(), (GxExtents{10, 0, 110, 70}));
  EXPECT_TRUE(c->PropFromText(5624, u"-1"));  // refused by the setter, still handled
  EXPECT_EQ(c->Height(), 70);
  EXPECT_FALSE(c->PropFromText(5625, u"1"));
}

TEST_F(CameraViewTest, CornerGripsKeepTheAspectRatio) {
  struct Case {
    int grip;
    CGePoint to;
    GxExtents frame;
  };
  // The centre grip moves the middle from (50, 35) to (10, 10), a shift of (-40, -25). The
  // lower-left grip at (50, 35) halves both sides, which already fits the aspect ratio.
  const Case cases[] = {
      {2, {200, 70}, {0, 0, 200, 140}},    // the lower-left corner stays
      {2, {-5, 30}, {0, 0, 100, 70}},      // crossing the fixed corner: nothing
      {0, {50, 35}, {50, 35, 100, 70}},    // the upper-right corner stays
      {4, {10, 10}, {-40, -25, 60, 45}},   // the centre moves
  };
  for (const Case& c : cases) {
    // A new frame for each case, so one drag does not feed into the next.
    GxDbCamera* f = NewFrame();
    EXPECT_TRUE(f->PutGrip(c.grip, c.to, 0, 0));
    const GxExtents got = f->Frame();
    EXPECT_NEAR(got.xMin, c.frame.xMin, 1e-9) << c.grip;
    EXPECT_NEAR(got.yMin, c.frame.yMin, 1e-9) << c.grip;
    EXPECT_NEAR(got.xMax, c.frame.xMax, 1e-9) << c.grip;
    EXPECT_NEAR(got.yMax, c.frame.yMax, 1e-9) << c.grip;
  }
  EXPECT_FALSE(NewFrame()->PutGrip(5, {0, 0}, 0, 0));
}

TEST_F(CameraViewTest, TransformsKeepTheFrameUpright) {
  GxDbCamera* c = NewFrame();
  c->Rotate({0, 0}, ge::kPi / 2);
  EXPECT_NEAR(c->Width(), 100, 1e-9);
  EXPECT_NEAR(c->Height(), 70, 1e-9);
  // The centre (50, 35) turns to (-35, 50), while width and height stay as they were instead of
  // swapping.
  EXPECT_NEAR((c->left + c->right) / 2, -35, 1e-9);
  EXPECT_NEAR((c->bottom + c->top) / 2, 50, 1e-9);
  GxDbCamera* s = NewFrame();
  s->Scale({0, 0}, 2, 0.5);
  EXPECT_EQ(s->Frame(), (GxExtents{0, 0, 200, 35}));
  Count([&] { s->Move({1, 0}); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5621});
  s->Mirror({0, 0}, {1, 1});
  // Mirror does nothing to a camera frame, so left keeps the 1 it got from the move.
  EXPECT_EQ(s->left, 1);
}

TEST_F(CameraViewTest, HitTestByWindowEdgesAndInside) {
  GxDbCamera* c = NewFrame();
  EXPECT_TRUE(c->HitTest({-1, -1, 101, 71}, false, false));
  EXPECT_TRUE(c->HitTest({99, 30, 101, 32}, true, false));  // across the right edge
  EXPECT_FALSE(c->HitTest({40, 30, 42, 32}, true, false));  // inside, no edge
  EXPECT_TRUE(c->HitTest({40, 30, 42, 32}, false, true));  // picking inside images
  // Inside picking depends on this option; with it off, the same box that hit above no longer
  // does.
  EngineCtx().selOptions.pickInImage = 0;
  EXPECT_FALSE(c->HitTest({40, 30, 42, 32}, false, true));
  GxPaintBuf buf(16, 2);
  c->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  // Four corners without repeating the first.
  EXPECT_EQ(buf.runs[0].count, 4);
  EXPECT_EQ(buf.runs[0].flags, 1);
}

}  // namespace
