// SPIRAL: one click with the default radius, a picked radius, two radii with
// Shift, refused clicks on the centre, and the parameters from the menu.
#include "engine/commands/spiral_command.h"

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/entities/spiral.h"

namespace {

int g_spiralAdds = 0;

class SpiralCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The counter is a global and would otherwise carry over from the test before.
    g_spiralAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_spiralAdds; };
    Show();
    // Object snap is off so that clicks land on the given coordinates and are not drawn to spirals
    // added earlier.
    drawing.osnap.on = 0;
  }
  void TearDown() override {
    // The installed dialog is a static that outlives the test. Emptying it drops a lambda that may
    // refer to a local variable of the test just ended.
    SetSpiralParamsDialog({});
    CommandTest::TearDown();
  }
  // Hidden spirals are left out because the running command keeps one waiting in the block: after
  // two clicks there are two to count and a third still hidden.
  std::vector<GxDbSpiral*> Spirals() const {
    std::vector<GxDbSpiral*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* s = dynamic_cast<GxDbSpiral*>(e); s && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(s);
    return out;
  }
};

TEST_F(SpiralCommandTest, OneClickWithTheDefaultRadiusWhenTheRadiusIsNotPicked) {
  drawing.spiralRadiusOnScreen = 0;
  drawing.spiralRadius = 7;
  drawing.spiralTurns = 5;
  drawing.spiralClockwise = 1;
  drawing.spiralOuterCircle = 0;
  ASSERT_TRUE(win->RunCommandLine(u"SPIRAL"));
  Click({100, 100});
  Click({200, 150});
  ASSERT_EQ(Spirals().size(), 2u) << "one spiral per click";
  for (GxDbSpiral* s : Spirals()) {
    EXPECT_DOUBLE_EQ(s->radius, 7);
    EXPECT_DOUBLE_EQ(s->turns, 5);
    EXPECT_EQ(s->clockwise, 1);
    EXPECT_EQ(s->outerCircle, 0);
  }
  EXPECT_DOUBLE_EQ(Spirals()[1]->cx, 200);
  EXPECT_EQ(g_spiralAdds, 2);
  EXPECT_NE(win->RunningCommand(), nullptr) << "it goes on until Escape";
  Escape();
  EXPECT_EQ(Spirals().size(), 2u);
}

TEST_F(SpiralCommandTest, PickedRadiusAndTwoRadiiWithShiftAndClicksOnTheCentreAreIgnored) {
  drawing.spiralRadiusOnScreen = 1;
  ASSERT_TRUE(win->RunCommandLine(u"SPIRAL"));
  Click({100, 100});
  Click({100, 100});  // radius 0: ignored
  EXPECT_EQ(win->RunningCommand()->step, 2);
  Click({103, 104});
  ASSERT_EQ(Spirals().size(), 1u);
  EXPECT_NEAR(Spirals()[0]->radius, 5, 1e-9);
  EXPECT_DOUBLE_EQ(Spirals()[0]->ratio, 1);
  Click({200, 100});
  Click({204, 100}, Qt::ShiftModifier);  // on the centre's horizontal: ignored
  EXPECT_EQ(win->RunningCommand()->step, 2);
  Click({206, 103}, Qt::ShiftModifier);
  ASSERT_EQ(Spirals().size(), 2u);
  EXPECT_NEAR(Spirals()[1]->radius, 6, 1e-9);
  EXPECT_NEAR(Spirals()[1]->radius * Spirals()[1]->ratio, 3, 1e-9) << "second radius 3";
  Move({250, 250});  // a first rubber band adds the linetype record the pen needs
  // Both values are read after the move above, so only the spiral given up below could change
  // them.
  const std::size_t groups = drawing.Undo().GroupCount();
  const std::int64_t nextId = drawing.NextId();
  Click({300, 200});
  // Gives the waiting spiral a radius, so Escape has to drop one that is fully shaped but not
  // committed.
  Move({320, 210});
  Escape();
  EXPECT_EQ(Spirals().size(), 2u);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups);
  // The waiting spiral already had its id when nextId was read, so the counter may end lower than
  // that.
  EXPECT_LE(drawing.NextId(), nextId) << "the waiting spiral's id goes back";
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(SpiralCommandTest, ParametersFromTheMenuReachTheNextSpiral) {
  drawing.spiralRadiusOnScreen = 0;
  drawing.spiralRadius = 2;
  bool asked = false;
  // Changes the drawing and confirms, which makes the command copy the settings into the spiral
  // already waiting: its radius goes from 2 to 9.
  SetSpiralParamsDialog([&asked](GxWindow&, GxDrawing& d, GxPixel) {
    asked = true;
    d.spiralRadius = 9;
    d.spiralTurns = 4;
    return true;
  });
  ASSERT_TRUE(win->RunCommandLine(u"SPIRAL"));
  // Queued ahead of the right click, since the menu takes its answer while that click is being
  // handled.
  menu.answers.push_back(CCmd_SPIRAL::kMenuParams);
  RightClick({300, 50});
  EXPECT_TRUE(asked);
  ASSERT_NE(win->RunningCommand(), nullptr);
  Click({100, 100});
  ASSERT_EQ(Spirals().size(), 1u);
  EXPECT_DOUBLE_EQ(Spirals()[0]->radius, 9);
  EXPECT_DOUBLE_EQ(Spirals()[0]->turns, 4);
  // The command's exit constant is local to its source file, hence the bare number.
  menu.answers.push_back(1);  // Exit
  RightClick({300, 50});
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

}  // namespace
