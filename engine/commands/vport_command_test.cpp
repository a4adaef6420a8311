// VPORT on a paper layout: each box shows the whole model space with a 2 % margin;
// a flat box or another block makes nothing.
#include "engine/commands/vport_command.h"

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/raster/viewport.h"

namespace {

class VportCommandTest : public CommandTest {
 protected:
  void ShowLayout() {
    layout = drawing.Blocks().AddPaperBlock(u"");
    ASSERT_NE(layout, nullptr);
    Show();
    // Snapping is off so that the corners are taken exactly where the test clicks.
    drawing.osnap.on = 0;
    win->SetBlock(layout, false);
    win->ZoomBox({0, 0, 400, 300});
  }
  // Walks the layout's entity list and leaves out erased viewports, so the counts cover just the
  // live ones.
  std::vector<GxDbViewport*> Viewports() const {
    std::vector<GxDbViewport*> out;
    for (GxDbEntity* e = layout->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* v = dynamic_cast<GxDbViewport*>(e); v && !e->IsErased()) out.push_back(v);
    return out;
  }
  GxDbBlock* layout = nullptr;
};

TEST_F(VportCommandTest, AnEmptyModelFitsItsHundredUnitBoxIntoEachPickedBox) {
  ShowLayout();
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->RunCommandLine(u"VPORT"));
  Click({100, 100});
  Click({150, 120});  // 50 x 20
  ASSERT_EQ(Viewports().size(), 1u);
  GxDbViewport* vp = Viewports()[0];
  EXPECT_DOUBLE_EQ(vp->left, 100);
  EXPECT_DOUBLE_EQ(vp->top, 120);
  EXPECT_DOUBLE_EQ(vp->viewCentre.x, 50);
  EXPECT_DOUBLE_EQ(vp->viewCentre.y, 50);
  // The ratios are 100/50 = 2 and 100/20 = 5; the larger one times 1.02 gives 5.1.
  EXPECT_NEAR(vp->viewScale, 5.1, 1e-12);
  // The viewport must be one undo step, although adding it also updates extents and sends a
  // notification.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  // Further boxes make further viewports; a box without height makes none.
  EXPECT_EQ(win->RunningCommand()->step, 1);
  Click({200, 200});
  Click({260, 200});
  EXPECT_EQ(Viewports().size(), 1u) << "a flat box has no scale";
  // The flat box left the first corner at (200,200), so this click closes a box of no size and is
  // refused too. The next one closes a 40 x 40 box from the same corner.
  Click({200, 200});
  Click({240, 240});
  EXPECT_EQ(Viewports().size(), 2u);
  RightClick({300, 50});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  // Checks that Finish undid the suspension that AddViewport had renewed after the last box.
  EXPECT_EQ(layout->reportsSuspended, 0);
}

TEST_F(VportCommandTest, ModelSpaceIsRefusedWithAMessage) {
  Show();
  boxes.answers = {gx::kIdOk};
  win->RunCommandLine(u"VPORT");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Viewport can be added only on Paper Layout");
}

}  // namespace
