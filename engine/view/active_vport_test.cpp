/*
 * Checks the records model space keeps for the viewports switched on in it. The fixture's viewport
 * shows 100 by 50 paper units at zoom 2 about (10, 20), so its model area is 200 by 100, from
 * (-90, -30) to (110, 70), and most expected numbers start from there. The tests switch a viewport
 * on, act on its record, then look at both the record's points and the viewport's info, because an
 * accepted drag, move or turn has to reach both.
 */
#include "engine/view/active_vport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"

namespace {

// A viewport reduced to its info. The setters write it and the getter hands out a copy, so a test
// can watch what a record changed or set a lock or a turn directly.
class ActiveTestViewport : public GxDbEntity, public GxViewportSource {
 public:
  explicit ActiveTestViewport(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeViewport) {}
  GxViewportInfo GetViewportInfo() const override { return info; }
  void SetViewportActive(bool a) override { info.active = a; }
  void SetViewportView(const CGePoint& c, double zoom, double rotation) override {
    info.modelCentre = c;
    info.zoom = zoom;
    info.rotation = rotation;
  }
  GxViewportInfo info;
};

void ExpectActPoint(const CGePoint& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
}

class ActVportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    layout = drawing.Blocks().AddPaperBlock(u"Sheet");
    vp = Viewport({0, 0, 100, 50}, {10, 20}, 2.0);
  }
  ActiveTestViewport* Viewport(GxExtents paper, CGePoint centre, double zoom) {
    // The layout takes ownership. The cast relies on AppendEntity giving back the very entity it
    // was handed.
    auto* v = static_cast<ActiveTestViewport*>(layout->AppendEntity(std::make_unique<ActiveTestViewport>(layout)));
    v->info.paperRect = paper;
    v->info.modelCentre = centre;
    v->info.zoom = zoom;
    return v;
  }
  // Tests keep the returned pointer across later updates, so a record has to be changed in place,
  // not replaced.
  GxActVport* Activate(ActiveTestViewport* v) {
    SetVportActive(*ms, v, true);
    return FindActVport(*ms, v);
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxDbBlock* layout = nullptr;
  ActiveTestViewport* vp = nullptr;
};

TEST_F(ActVportTest, RecordShowsTheViewportsModelAreaWithItsHandles) {
  GxActVport* r = Activate(vp);
  ASSERT_NE(r, nullptr);
  ExpectActPoint(r->points[2], -90, -30, "lower left");
  ExpectActPoint(r->points[3], -90, 70, "upper left");
  ExpectActPoint(r->points[4], 110, 70, "upper right");
  ExpectActPoint(r->points[5], 110, -30, "lower right");
  ExpectActPoint(r->points[1], 60, 20, "turn handle");
  ExpectActPoint(r->points[6], 10, 32.5, "height handle");
  EXPECT_EQ(r->box, (GxExtents{-90, -30, 110, 70}));
  EXPECT_EQ(r->GetActVportInfo().rotationHandle, r->points[1]);

  // Twisted a quarter turn, the area turns back: the turn handle lies below the centre.
  vp->info.rotation = std::numbers::pi / 2;
  // Writing the info directly bypasses the record, so it has to be brought up to date by hand.
  UpdateActVport(*ms, vp);
  ExpectActPoint(r->points[1], 10, -30, "turned handle");
  // The corner's offset (-100, -50) from the centre, turned by minus 90 degrees, becomes (-50,
  // 100), which gives (-40, 120).
  ExpectActPoint(r->points[2], -40, 120, "turned lower left");
}

TEST_F(ActVportTest, ActivatingTwiceKeepsOneRecordAndDeactivatingIsHarmless) {
  Activate(vp);
  Activate(vp);
  EXPECT_EQ(ms->activeViewports.Count(), 1u);
  EXPECT_TRUE(vp->info.active);
  EXPECT_TRUE(HasActVports(*ms));
  SetVportActive(*ms, vp, false);
  SetVportActive(*ms, vp, false);
  EXPECT_FALSE(HasActVports(*ms));
  EXPECT_FALSE(vp->info.active);

  ActiveTestViewport* other = Viewport({0, 0, 10, 10}, {500, 500}, 1.0);
  Activate(vp);
  Activate(other);
  SetVportActive(*ms, nullptr, true);  // nothing to switch on
  EXPECT_EQ(ms->activeViewports.Count(), 2u);
  // Without a viewport, switching off means all of them, and each one's own active flag has to
  // follow.
  SetVportActive(*ms, nullptr, false);
  EXPECT_EQ(ms->activeViewports.Count(), 0u);
  EXPECT_FALSE(other->info.active);
  UpdateActVport(*ms, other);  // not active: nothing happens
}

TEST_F(ActVportTest, DraggingACornerScalesTheViewUnlessItsScaleIsLocked) {
  GxActVport* r = Activate(vp);
  r->dragHandle = 2;
  // Corner 2 at (-90, -30) dragged to twice its distance from the centre (10, 20).
  ASSERT_TRUE(r->DragGrip({-190, -80}));
  EXPECT_NEAR(vp->info.zoom, 4.0, 1e-12);
  ExpectActPoint(r->points[4], 210, 120, "scaled upper right");

  vp->info.zoomLocked = true;
  r->dragHandle = 2;
  ASSERT_TRUE(r->DragGrip({-180, -80}));  // the corner moves by (10, 0): so does everything
  EXPECT_NEAR(vp->info.zoom, 4.0, 1e-12);
  ExpectActPoint(vp->info.modelCentre, 20, 20, "moved view centre");
  ExpectActPoint(r->points[2], -180, -80, "dragged corner");

  r->dragHandle = 6;  // the height handle is not dragged
  EXPECT_FALSE(r->DragGrip({0, 0}));
}

TEST_F(ActVportTest, MovingAndTurningChangeTheViewButNotWithAPreview) {
  GxActVport* r = Activate(vp);
  CGePoint preview[GxActVport::kPointCount];
  r->MoveTo({110, 20}, preview);
  // The shift is (100, 0), which takes corner 2 from (-90, -30) to (10, -30) in the preview array
  // alone.
  ExpectActPoint(preview[2], 10, -30, "previewed corner");
  ExpectActPoint(r->points[2], -90, -30, "unchanged corner");
  ExpectActPoint(vp->info.modelCentre, 10, 20, "unchanged centre");

  r->TurnTo({10, 120});  // the turn handle now points straight up
  // The view turns against its area: the handle stands at pi/2, so the rotation is 2 pi - pi/2.
  EXPECT_NEAR(vp->info.rotation, 3 * std::numbers::pi / 2, 1e-12);
  ExpectActPoint(r->points[1], 10, 70, "turned handle");
  ExpectActPoint(r->points[2], 60, -80, "turned corner");

  r->MoveTo({0, 0});
  ExpectActPoint(vp->info.modelCentre, 0, 0, "moved centre");
  ExpectActPoint(r->points[1], 0, 50, "moved handle");
  r->ScaleTo(r->points[0]);  // no distance from the centre: nothing
  EXPECT_NEAR(vp->info.zoom, 2.0, 1e-12);
}

TEST_F(ActVportTest, PicksFindRecordsStrictlyInsideAndHandlesWithinReach) {
  GxActVport* r = Activate(vp);
  EXPECT_EQ(FindActVportAt(*ms, {0, 0}), r);
  EXPECT_EQ(FindActVportAt(*ms, {-90, 0}), nullptr);  // on the left edge
  EXPECT_EQ(FindActVportAt(*ms, {200, 0}), nullptr);

  CGePoint p{111, 69};
  // The point is about 1.41 from corner 4, within the reach of 2. It is moved onto the corner
  // exactly, and the corner becomes the dragged handle.
  EXPECT_TRUE(HitActVportGrip(*ms, p, 2, true));
  EXPECT_EQ(p, (CGePoint{110, 70}));
  EXPECT_EQ(r->dragHandle, 4);
  EXPECT_EQ(GetDraggedActVport(*ms), r);
  CGePoint q{9, 21};
  EXPECT_TRUE(HitActVportGrip(*ms, q, 2, true));  // the centre: reached, not started
  EXPECT_EQ(r->dragHandle, 4);
  CGePoint far{500, 500};
  EXPECT_FALSE(HitActVportGrip(*ms, far, 2, true));

  EXPECT_EQ(FindViewportAt(*layout, {50, 25}), vp);
  EXPECT_EQ(FindViewportAt(*layout, {100, 25}), nullptr);  // on the rectangle's edge
  // Erased entities stay in the block's list, so the search has to pass over them itself.
  vp->flags |= gx::kEntErased;
  EXPECT_EQ(FindViewportAt(*layout, {50, 25}), nullptr);

  r->Reset();
  EXPECT_EQ(r->viewport, nullptr);
  EXPECT_EQ(r->dragHandle, -1);
}

}  // namespace
