/*
 * Runs the text command with a scripted dialog that records the values it is shown and then plays
 * back the next answer. The tests send clicks, a right click and typed text, then compare the
 * visible texts, the add events, the undo groups and the entity count. They check that a finished
 * run leaves exactly one text, that a cancelled or refused one leaves none, and that the block
 * reports again afterwards.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/commands/wintext_command.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/text/text_win.h"

namespace {

// Counts the calls of the event handler set in SetUp. It lives outside the fixture because that
// handler captures nothing.
int g_wtextAdds = 0;

class WinTextCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // An empty initializer turns all three switches on, whatever an earlier test left in the
    // shared object.
    WinTextOnScreenSwitches() = {};
    g_wtextAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_wtextAdds; };
    SetAddWinTextDialog([this](GxWindow&, GxDbTextWin& text, GxDrawing&) {
      const GxOnScreenSwitches s = WinTextOnScreenSwitches();
      // Recorded before the answer is applied, so it holds what the command proposed.
      shown.push_back({text.Text(), text.height, s.point, s.height, s.rotation});
      // With no answers left the dialog counts as cancelled, so a test cancels by giving too few.
      if (answers.empty()) return false;
      const Answer a = answers.front();
      answers.erase(answers.begin());
      text.SetText(a.text);
      // A height of 0 in an answer leaves the text's own height untouched.
      if (a.height > 0) text.SetHeight(a.height);
      WinTextOnScreenSwitches() = {a.point, a.height0, a.rotation};
      return true;
    });
  }
  void TearDown() override {
    // The installed dialog captures this fixture, so it must be removed before the fixture goes.
    SetAddWinTextDialog({});
    CommandTest::TearDown();
  }
  void TrueTypeStyle() {
    GxDbTextStyle* s = drawing.TextStyles().Add(u"Arial", u"arial.ttf", true);
    ASSERT_NE(s, nullptr);
    drawing.TextStyles().SetCurrent(s);
  }
  // Leaves out hidden and erased entities, so the command's temporary text is not counted while it
  // is being placed.
  std::vector<GxDbTextWin*> Texts() const {
    std::vector<GxDbTextWin*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<GxDbTextWin*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(t);
    return out;
  }
  CCmd_TEXTW* Cmd() const { return dynamic_cast<CCmd_TEXTW*>(win->FindCommandById(CCmd_TEXTW::kId)); }
  struct Shown {
    std::u16string text;
    double height;
    bool point, heightSwitch, rotation;
  };
  struct Answer {
    std::u16string text;
    double height;
    bool point, height0, rotation;  // the switches the dialog closes with
  };
  std::vector<Shown> shown;
  std::vector<Answer> answers;
};

TEST_F(WinTextCommandTest, FirstRunShowsAllSwitchesOnAndPicksPointHeightRotation) {
  TrueTypeStyle();
  Show();
  WinTextOnScreenSwitches() = {true, true, true};  // as the engine starts
  answers = {{u"Laser", 0, true, true, true}};
  ASSERT_TRUE(win->RunCommandLine(u"WTEXT"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].point && shown[0].heightSwitch && shown[0].rotation);
  win->RunCommandLine(u"10,10");  // typed input does nothing
  EXPECT_TRUE(Cmd()->PointPending());
  Click({100, 100});
  EXPECT_FALSE(Cmd()->PointPending());
  Click({100, 120});  // height 20
  EXPECT_FALSE(Cmd()->HeightPending());
  // The text already exists in the block but stays hidden until the rotation is picked.
  EXPECT_TRUE(Texts().empty());
  Click({100, 150});  // straight up: 90 degrees
  EXPECT_EQ(win->RunningCommand(), nullptr);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  ExpectNear(texts[0]->insertion, {100, 100});
  EXPECT_NEAR(texts[0]->height, 20, 1e-9);
  EXPECT_NEAR(texts[0]->rotation, std::numbers::pi / 2, 1e-9);
  EXPECT_EQ(texts[0]->Text(), u"Laser");
  // One event for the finished text; the temporary one must not have been announced.
  EXPECT_EQ(g_wtextAdds, 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(WinTextCommandTest, AllSwitchesOffAddsAtOnceAndTheNextRunOffersTheValues) {
  TrueTypeStyle();
  Show();
  const std::size_t groups = drawing.Undo().GroupCount();
  // The blank answer is refused and asked again, so a single run uses both answers.
  answers = {{u"   ", 0, false, false, false}, {u"Mark", 7, false, false, false}};
  ASSERT_TRUE(win->ExecCommand(CCmd_TEXTW::kId));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(shown.size(), 2u) << "a blank text opens the dialog again";
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0]->Text(), u"Mark");
  EXPECT_EQ(g_wtextAdds, 1);
  // The repeated dialog must not add an undo step of its own.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);

  // The second run: the dialog gets the first run's text, height and switches.
  answers = {};
  ASSERT_TRUE(win->ExecCommand(CCmd_TEXTW::kId));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text, u"Mark");
  EXPECT_DOUBLE_EQ(shown[2].height, 7);
  EXPECT_FALSE(shown[2].point || shown[2].heightSwitch || shown[2].rotation);
  // Cancelled: nothing more is added, nothing is left behind.
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Texts().size(), 1u);
  // Counts hidden entities as well, to show that the cancelled run removed its temporary text.
  EXPECT_EQ(EntityCount(), 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(WinTextCommandTest, WithoutATrueTypeStyleAnErrorAndNothingCreated) {
  Show();
  const int entities = EntityCount();
  // This answer must stay unused: the style check comes before the dialog, as the empty record
  // below shows.
  answers = {{u"X", 0, false, false, false}};
  win->ExecCommand(CCmd_TEXTW::kId);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Current text style don't have TrueType font");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(WinTextCommandTest, EscapeOrARightClickCancelLeaveNoText) {
  TrueTypeStyle();
  Show();
  const int entities = EntityCount();
  // Point and height are to be picked, while rotation comes from the dialog. It is the only
  // answer, so the dialog reopened later is cancelled.
  answers = {{u"Laser", 0, true, true, false}};
  ASSERT_TRUE(win->ExecCommand(CCmd_TEXTW::kId));
  Click({100, 100});
  // The right click reopens the dialog with only the height still pending.
  RightClick({150, 150});
  ASSERT_EQ(shown.size(), 2u);
  // The point was settled by the click, so its switch is now off.
  EXPECT_FALSE(shown[1].point);
  EXPECT_TRUE(shown[1].heightSwitch);
  EXPECT_FALSE(shown[1].rotation);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "the cancelled dialog ends the command";
  // Back to the count before the run, so the half-placed text is gone and not merely hidden.
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(g_wtextAdds, 0);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

}  // namespace
