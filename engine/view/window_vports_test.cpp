/*
 * Checks the way between a layout and model space through paper viewports, and the preview drawn
 * while an active viewport's frame is dragged. A small viewport entity with directly settable data
 * stands on a paper sheet, and the window is steered by writing cursorWorld or by double clicks.
 * Results are read from the current block, the visible rectangle and the number of active-viewport
 * records in model space; the preview is caught by a recording paint device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/database/engine_context.h"
#include "engine/view/active_vport.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

// Being both entity and GxViewportSource is what lets the window find it: the search checks the
// type code and then casts.
class Vport : public GxDbEntity, public GxViewportSource {
 public:
  explicit Vport(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeViewport) {}
  static Vport* Add(GxDbBlock* b, GxExtents paper, CGePoint centre, double zoom) {
    auto* v = static_cast<Vport*>(b->AppendEntity(std::make_unique<Vport>(b)));
    v->info.paperRect = paper;
    v->info.modelCentre = centre;
    v->info.zoom = zoom;
    // Needed after paperRect is set, because the search tests the entity's extents and not the
    // viewport data.
    v->UpdateExtents();
    return v;
  }
  GxViewportInfo GetViewportInfo() const override { return info; }
  void SetViewportActive(bool a) override { info.active = a; }
  double UpdateExtents() override {
    extents = info.paperRect;
    return GxDbEntity::UpdateExtents();
  }
  GxViewportInfo info;
};

bool Covers(const GxExtents& outer, const GxExtents& inner) {
  // Allows for rounding in the zoom. The window may show more than the box to suit its own
  // proportions, so tests ask for covering, not equality.
  const double t = 1e-6;
  return outer.xMin <= inner.xMin + t && outer.yMin <= inner.yMin + t && outer.xMax >= inner.xMax - t &&
         outer.yMax >= inner.yMax - t;
}

class VportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    TestPoly::Add(ms, {{0, 0}, {1000, 1000}});
    layout = drawing.Blocks().AddPaperBlock(u"VportSheet");
    // 100 by 50 on paper at zoom 2 shows 200 by 100 of model space, from 400, 450 to 600, 550. The
    // tests' numbers build on this.
    vp = Vport::Add(layout, {0, 0, 100, 50}, {500, 500}, 2.0);
    win.SetBlock(layout, false);
    win.cursorWorld = {50, 25};
  }
  std::size_t Records() const { return ms->activeViewports.Count(); }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxDbBlock* layout = nullptr;
  Vport* vp = nullptr;
  // Declared last, so it is destroyed before the drawing whose block it shows.
  GxWindow win;
};

TEST_F(VportTest, ModelCornersFollowCentreZoomAndRotation) {
  GxViewportInfo i;
  i.paperRect = {0, 0, 100, 50};
  i.modelCentre = {500, 500};
  i.zoom = 2;
  // Half the paper, 50 by 25, times 2 gives 100 by 50 to each side of the centre.
  EXPECT_EQ(ViewportViewExtents(i), (GxExtents{400, 450, 600, 550}));
  i.rotation = std::numbers::pi / 2;  // the paper shows model space turned: the area turns back
  // A quarter turn swaps the half sizes: now 50 across and 100 up.
  const GxExtents e = ViewportViewExtents(i);
  EXPECT_NEAR(e.xMin, 450, 1e-9);
  EXPECT_NEAR(e.xMax, 550, 1e-9);
  EXPECT_NEAR(e.yMin, 400, 1e-9);
  EXPECT_NEAR(e.yMax, 600, 1e-9);
}

TEST_F(VportTest, ActivatingShowsModelSpaceAtTheViewportAndTogglingTwiceChangesNothing) {
  win.ToggleVport(false);  // inactive: nothing to deactivate
  EXPECT_EQ(win.CurrentBlock(), layout);
  win.ToggleVport(true);
  EXPECT_EQ(win.CurrentBlock(), ms);
  ASSERT_EQ(Records(), 1u);
  EXPECT_TRUE(vp->info.active);
  EXPECT_TRUE(win.HasActiveVports());
  EXPECT_TRUE(Covers(win.VisibleRect(), {350, 425, 650, 575}));
  // Shows that the view really closed in on the viewport, since the drawing in model space is 1000
  // wide.
  EXPECT_LT(win.VisibleRect().Width(), 700);

  win.ToggleVport(false);  // only in a layout
  EXPECT_EQ(Records(), 1u);
  // Deactivating needs the layout and a cursor over the viewport, so the test goes back there; the
  // record survives the change of block.
  win.SetBlock(layout, false);
  win.ToggleVport(true);  // already active: nothing
  EXPECT_EQ(win.CurrentBlock(), layout);
  EXPECT_EQ(Records(), 1u);
  win.ToggleVport(false);
  EXPECT_EQ(Records(), 0u);
  EXPECT_FALSE(vp->info.active);
}

TEST_F(VportTest, NothingHappensOutsideEveryViewport) {
  win.cursorWorld = {150, 25};
  win.ToggleVport(true);
  win.ZoomToVport();
  EXPECT_EQ(win.CurrentBlock(), layout);
  EXPECT_EQ(Records(), 0u);
  // Erased, the viewport no longer counts even with the cursor in its middle.
  vp->flags |= gx::kEntErased;
  win.cursorWorld = {50, 25};
  win.ToggleVport(true);
  EXPECT_EQ(Records(), 0u);
}

TEST_F(VportTest, ZoomToVportGoesToModelSpaceAndBackToThePaper) {
  win.ZoomToVport();
  EXPECT_EQ(win.CurrentBlock(), ms);
  EXPECT_EQ(Records(), 1u);
  EXPECT_TRUE(vp->info.active);
  EXPECT_TRUE(Covers(win.VisibleRect(), {350, 425, 650, 575}));

  win.cursorWorld = {900, 900};  // outside the frame
  win.ZoomToVport();
  EXPECT_EQ(win.CurrentBlock(), ms);
  // Inside the model frame of 400, 450 to 600, 550, so this call leads back.
  win.cursorWorld = {420, 460};
  win.ZoomToVport();
  EXPECT_EQ(win.CurrentBlock(), layout);
  // The paper rectangle 0, 0 to 100, 50 scaled by 1.5 about its centre (50, 25).
  EXPECT_TRUE(Covers(win.VisibleRect(), {-25, -12.5, 125, 62.5}));
  EXPECT_EQ(Records(), 1u);  // one record per viewport
}

TEST_F(VportTest, DraggedCornerScalesTheFrameUnlessTheZoomIsLocked) {
  win.ToggleVport(true);
  auto* rec = dynamic_cast<GxActVport*>(ms->activeViewports.Head());
  ASSERT_NE(rec, nullptr);
  win.SetView({0, 0, 1000, 1000}, true);
  // Corner 2 (upper right, handle 4) dragged out to (700, 600): 1.5 times as far from the lower left.
  const GxPixel cursor = win.WorldToPixel(700, 600);
  struct Case {
    bool locked;
    CGePoint lowerLeft, upperRight;
  };
  // From the lower left (400, 450) the corner was 200, 100 away and the cursor is 300, 150 away,
  // hence 1.5. With the zoom locked the size stays 200 by 100 and the whole frame shifts until its
  // corner is at the cursor.
  for (const Case& c : {Case{false, {400, 450}, {700, 600}}, Case{true, {500, 500}, {700, 600}}}) {
    vp->info.zoomLocked = c.locked;
    win.SetDraggedVport(rec, 4);
    GxRecordingPaintDevice dc(win.PixelWidth(), win.PixelHeight());
    win.DrawVportDragFrame(dc, cursor);
    const auto lines = dc.Of(GxRecordingPaintDevice::Op::kPolyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->points[1], win.WorldToPixel(600, 550));  // to the dragged corner
    const auto& frame = lines[1]->points;
    // Four corners and the first again, so index 2 is the upper right.
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_EQ(frame[0], win.WorldToPixel(c.lowerLeft)) << c.locked;
    EXPECT_EQ(frame[2], win.WorldToPixel(c.upperRight)) << c.locked;
  }
  win.SetDraggedVport(nullptr, -1);
  GxRecordingPaintDevice dc(100, 100);
  win.DrawVportDragFrame(dc, cursor);
  EXPECT_TRUE(dc.calls.empty());
}

TEST_F(VportTest, MoveAndRotatePreviews) {
  GxActVport rec(vp);
  CGePoint c[4];
  rec.PreviewMove({0, 0}, c);
  // The centre goes to (0, 0), and the lower left keeps its offset of -100, -50.
  EXPECT_NEAR(c[0].x, -100, 1e-9);
  EXPECT_NEAR(c[0].y, -50, 1e-9);
  // The rotation handle lies on the +x side of the centre: a point straight above turns the frame by 90 degrees.
  rec.PreviewRotate({500, 900}, c);
  // Turned by 90 degrees, the lower left's offset of -100, -50 becomes 50, -100, which from (500,
  // 500) gives (550, 400).
  EXPECT_NEAR(c[0].x, 550, 1e-9);
  EXPECT_NEAR(c[0].y, 400, 1e-9);
  // Still the frame from before the previews: they fill c and leave the record's own corners
  // alone.
  EXPECT_TRUE(rec.Contains({599, 549}));
  EXPECT_FALSE(rec.Contains({601, 500}));
}

}  // namespace

namespace {

TEST_F(VportTest, DoubleClickOnAViewportActivatesItAndInsideItsFrameGoesBack) {
  const GxPixel p = win.WorldToPixel({50, 25});
  win.OnLButtonDblClk(p.x, p.y);
  EXPECT_EQ(win.CurrentBlock(), ms);
  EXPECT_TRUE(vp->info.active);
  // Computed after the first click, because the switch to model space changed the mapping from
  // world to pixels.
  const GxPixel c = win.WorldToPixel({500, 500});
  win.OnLButtonDblClk(c.x, c.y);
  EXPECT_EQ(win.CurrentBlock(), layout);
  // Beside every viewport the click is the host's (and nothing changes here).
  const GxPixel off = win.WorldToPixel({300, 300});
  win.OnLButtonDblClk(off.x, off.y);
  EXPECT_EQ(win.CurrentBlock(), layout);
}

}  // namespace
