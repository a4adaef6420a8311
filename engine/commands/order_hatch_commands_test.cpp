// ORDER moves entities in the block's list; HATCH fills the selected closed
// curves through the hatch dialog.

#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/order_hatch_commands.h"
#include "engine/entities/circle.h"

namespace {

// Puts scripted dialogs behind the commands and reads the block's list back as the result.
class OrderHatchTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetCommandDialogs(&dialogs);
  }
  void TearDown() override {
    // The installed pointer leads into this fixture, so it is cleared before the fixture goes
    // away.
    SetCommandDialogs(nullptr);
    CommandTest::TearDown();
  }
  GxDbLine* AddLine(CGePoint a, CGePoint b) {
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetStart(a);
    l->SetEndPoint(b);
    l->UpdateExtents();
    ms->UpdateExtents();
    return l;
  }
  // Walks from the first drawn to the last, so the last entry of an expected list is the topmost
  // entity.
  std::vector<GxDbEntity*> Order() const {
    std::vector<GxDbEntity*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) out.push_back(e);
    return out;
  }
  GxScriptedCommandDialogs dialogs;
};

TEST_F(OrderHatchTest, SwapTwiceRestoresAndAboveWaitsForAnotherReference) {
  Show();
  GxDbLine* a = AddLine({10, 10}, {50, 10});
  GxDbLine* b = AddLine({10, 30}, {50, 30});
  GxDbLine* c = AddLine({10, 50}, {50, 50});
  // Mode 5 is kSwap: the first click holds a and goes from step 51 to 52, the second swaps it with
  // c and returns to 51.
  ASSERT_TRUE(win->ExecCommand(316, 5));
  EXPECT_EQ(win->CmdPrompt(), u" Order (Swap objects) ");
  Click({30, 10});
  Click({30, 50});
  EXPECT_EQ(Order(), (std::vector<GxDbEntity*>{c, b, a}));
  // The command is still running, so a second pair needs no restart. Both clicks lie 2 units off
  // their lines.
  Click({30, 12});
  Click({30, 48});
  EXPECT_EQ(Order(), (std::vector<GxDbEntity*>{a, b, c})) << "the same pair again restores";
  Escape();

  ASSERT_TRUE(win->ExecCommand(316, 3));
  Click({30, 10});
  Click({31, 10});  // the same object again: still waiting
  EXPECT_EQ(win->RunningCommand()->step, 32);
  Click({30, 50});
  EXPECT_EQ(Order(), (std::vector<GxDbEntity*>{b, c, a})) << "a directly above c";
  // Id 12 means mode 12 - 11 + 1 = 2, kBack. With nothing selected the restart waits at step 2 *
  // 10 + 1 = 21.
  menu.answers.push_back(12);
  RightClick({200, 200});
  EXPECT_EQ(win->CmdPrompt(), u" Order (Bring to back) ");
  EXPECT_EQ(win->RunningCommand()->step, 21);
  Escape();
}

// With end-point snaps running a pick names the entity at the snapped point: a
// click on A beside B's end brings B to the front, onto whose end the snap moved
// the pick.
TEST_F(OrderHatchTest, APickTakesTheEntityAtTheSnappedPoint) {
  Show();
  win->osnapPrm->on = 1;
  win->osnapPrm->modes = 0x2;  // end points
  GxDbLine* a = AddLine({10, 10}, {90, 10});
  GxDbLine* b = AddLine({50, 17}, {50, 60});  // its end 7 px above A
  GxDbLine* c = AddLine({200, 200}, {260, 200});
  ASSERT_TRUE(win->ExecCommand(316, 1));
  // The point lies on a, but the snap moves it to (50, 17), so b goes to the end of the list.
  Click({50, 10});
  EXPECT_EQ(Order(), (std::vector<GxDbEntity*>{a, c, b}));
  Escape();
}

TEST_F(OrderHatchTest, FrontWithASelectionEndsAtOnceInSelectionOrder) {
  Show();
  GxDbLine* a = AddLine({10, 10}, {50, 10});
  GxDbLine* b = AddLine({10, 30}, {50, 30});
  GxDbLine* c = AddLine({10, 50}, {50, 50});
  // Selected against the list order, since going by the list would give c, a, b.
  ms->SelectEntity(b, true);
  ms->SelectEntity(a, true);
  win->ExecCommand(316, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Order(), (std::vector<GxDbEntity*>{c, b, a}));
  EXPECT_EQ(ms->Selection().count, 0);
}

TEST_F(OrderHatchTest, HatchNeedsClosedCurvesAndADialogThatConfirms) {
  Show();
  GxDbLine* l = AddLine({10, 10}, {50, 10});
  win->ExecCommand(233, 0);
  EXPECT_EQ(boxes.asked.back().text, u"No selected entities");
  // A line alone leaves the hatch bounds at zero, so the message comes before the dialog is asked.
  ms->SelectEntity(l, true);
  win->ExecCommand(233, 0);
  EXPECT_EQ(boxes.asked.back().text, u"The selection don't contain valid entities");
  auto circle = GxDbCircle::New(ms);
  circle->SetCenter({100, 100});
  circle->SetRadius(20);
  GxDbEntity* c = ms->AppendEntity(std::move(circle));
  c->UpdateExtents();
  // The line stays selected beside the circle, so one usable curve is enough to pass the bounds
  // check.
  ms->SelectEntity(c, true);
  const int before = EntityCount();
  win->ExecCommand(233, 0);  // the dialog cancels
  EXPECT_EQ(EntityCount(), before);
  dialogs.hatchAnswers.push_back(gx::kIdOk);
  dialogs.hatchName = u"0,0,0,0,1";
  win->ExecCommand(233, 0);
  ASSERT_EQ(EntityCount(), before + 1);
  EXPECT_EQ(ms->LastEntity()->TypeCode(), 124);
  EXPECT_EQ(ms->Selection().count, 2) << "the selection stays";
}

}  // namespace
