/*
 * Follows one drag of an active viewport's centre from the click to its undo. A paper-space
 * viewport is made active, which puts a record in the model block's list; the window then shows
 * model space and drops that record's centre handle at a pixel. The viewport's `info` is where
 * both the click and the undo must show.
 */
#include <gtest/gtest.h>

#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/view/active_vport.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

// A viewport that takes its view from the model side and from undo.
class DroppedVport : public GxDbEntity, public GxViewportSource {
 public:
  explicit DroppedVport(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeViewport) {}
  GxViewportInfo GetViewportInfo() const override { return info; }
  void SetViewportActive(bool a) override { info.active = a; }
  void SetViewportView(const CGePoint& c, double zoom, double rotation) override {
    info.modelCentre = c;
    info.zoom = zoom;
    info.rotation = rotation;
  }
  // Undo can restore the centre one coordinate at a time through these two ids. Other ids go to
  // the base class, whose result is passed on.
  int SetProp(int id, const GxPropValue& v) override {
    if (id == 5713) info.modelCentre.x = v.d;
    else if (id == 5714) info.modelCentre.y = v.d;
    else return GxDbEntity::SetProp(id, v);
    return 1;
  }
  double UpdateExtents() override {
    // Copied before the base call, so that the base works on the current paper rectangle.
    extents = info.paperRect;
    return GxDbEntity::UpdateExtents();
  }
  GxViewportInfo info;
};

TEST(VportFrameDrop, TheClickMovesTheViewAndOneUndoStepTakesItBack) {
  ResetEngineContext();
  GxDrawing drawing;
  drawing.InitNew();
  GxDbBlock* ms = drawing.ModelSpace();
  TestPoly::Add(ms, {{0, 0}, {1000, 1000}});
  GxDbBlock* layout = drawing.Blocks().AddPaperBlock(u"DropSheet");
  // The layout takes ownership; `vp` is a borrowed pointer, valid while the entity stays in the
  // drawing.
  auto* vp = static_cast<DroppedVport*>(layout->AppendEntity(std::make_unique<DroppedVport>(layout)));
  vp->info.paperRect = {0, 0, 100, 50};
  vp->info.modelCentre = {500, 500};
  vp->info.zoom = 2.0;
  vp->UpdateExtents();
  GxWindow win;
  win.SetBlock(layout, false);
  // The middle of the 100 by 50 paper rectangle, set before the toggle so that the cursor lies
  // within the viewport.
  win.cursorWorld = {50, 25};
  win.ToggleVport(true);
  auto* rec = dynamic_cast<GxActVport*>(ms->activeViewports.Head());
  ASSERT_NE(rec, nullptr);
  win.SetView({0, 0, 1000, 1000}, true);

  // Counted after the toggle and the view change, so the difference is the drop's alone.
  const std::size_t groups = drawing.Undo().GroupCount();
  win.SetDraggedVport(rec, GxActVport::kCentre);
  const GxPixel at = win.WorldToPixel(600, 300);
  win.OnLButtonDown(0, at.x, at.y);
  // A pixel covers a patch of world, so (600, 300) may not survive the rounding. The expected
  // centre is the clicked pixel turned back into world coordinates.
  const CGePoint dropped = win.PixelToWorld(at.x, at.y);
  EXPECT_NEAR(vp->info.modelCentre.x, dropped.x, 1e-9);
  EXPECT_NEAR(vp->info.modelCentre.y, dropped.y, 1e-9);
  EXPECT_EQ(win.DraggedVport(), nullptr);
  EXPECT_EQ(rec->dragHandle, -1) << "no handle stays marked as dragged";
  ASSERT_EQ(drawing.Undo().GroupCount(), groups + 1);
  drawing.Undo().Undo();
  // Both coordinates are back after a single undo, so they were recorded in one group.
  EXPECT_EQ(vp->info.modelCentre, CGePoint(500, 500));
}

}  // namespace
