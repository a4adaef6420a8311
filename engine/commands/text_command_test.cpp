// TEXT with a scripted Add Text dialog: what is picked on screen or typed, in
// which order, and what Escape or a text of spaces leaves behind.
#include "engine/commands/text_command.h"

#include <cmath>
#include <deque>

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"

namespace {

// One scripted reply of the dialog. With the defaults, an answer such as {u"Now", {false, false,
// false}} confirms with alignment 0; one with confirm false leaves the text and the switches as
// they were.
struct DialogAnswer {
  const char16_t* text;
  GxOnScreenSwitches onScreen;
  int align = 0;
  bool confirm = true;
};

// The lambdas installed in SetUp capture nothing, so the script and the counters live at namespace
// scope and are reset before each test.
std::deque<DialogAnswer> g_answers;
int g_dialogs = 0;
int g_textAdds = 0;

class TextCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::text::RegisterTextEntities();
    g_answers.clear();
    g_dialogs = 0;
    g_textAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_textAdds; };
    SetAddTextDialog([](GxWindow&, GxDbText& text, GxDrawing&) {
      ++g_dialogs;
      // An exhausted script answers as cancelled, so a command that asks more often than planned
      // ends instead of looping.
      if (g_answers.empty()) return false;
      const DialogAnswer a = g_answers.front();
      g_answers.pop_front();
      if (!a.confirm) return false;
      text.SetText(a.text);
      text.SetAlign(a.align);
      // The switches are shared state that the command reads after the dialog returns; they
      // outlast the run, so TearDown resets them.
      TextOnScreenSwitches() = a.onScreen;
      return true;
    });
    Show();
    // The tests compare exact coordinates, so clicks must not be pulled to nearby geometry.
    drawing.osnap.on = 0;
  }
  void TearDown() override {
    SetAddTextDialog({});
    TextOnScreenSwitches() = {};
    CommandTest::TearDown();
  }
  // Hidden and erased entities are left out, so a preview that is merely hidden does not count as
  // an added text.
  std::vector<GxDbText*> Texts() const {
    std::vector<GxDbText*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<GxDbText*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(t);
    return out;
  }
  // Null when nothing runs or another command does, so the tests assert on it before they
  // dereference it.
  CCmd_TEXT* Cmd() const { return dynamic_cast<CCmd_TEXT*>(win->RunningCommand()); }
};

TEST_F(TextCommandTest, WithNothingOnScreenTheTextIsAddedWhenTheDialogIsConfirmed) {
  g_answers = {{u"Now", {false, false, false}}};
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0]->Text(), u"Now");
  // The whole command must leave a single undo group, however many steps it took inside.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(g_textAdds, 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(TextCommandTest, ClicksGiveInsertionHeightAndRotationInThatOrder) {
  g_answers = {{u"Picked", {true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
  ASSERT_NE(Cmd(), nullptr);
  Click({100, 100});
  EXPECT_FALSE(Cmd()->InsertionPending());
  Click({100, 120});
  EXPECT_FALSE(Cmd()->HeightPending());
  // Height and angle are both measured from the insertion point (100, 100): the second click lies
  // 20 above it, the third straight up, which gives 90 degrees.
  Click({100, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Texts().size(), 1u);
  const GxTextLine& line = Texts()[0]->line;
  EXPECT_DOUBLE_EQ(line.insertion.x, 100);
  EXPECT_DOUBLE_EQ(line.insertion.y, 100);
  EXPECT_NEAR(line.height, 20, 1e-9);
  EXPECT_NEAR(line.rotation, M_PI / 2, 1e-9);
}

TEST_F(TextCommandTest, TypedValuesAnswerThePendingStepAndBadOnesAreIgnored) {
  g_answers = {{u"Typed", {true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
  win->RunCommandLine(u"50,60");
  ASSERT_NE(Cmd(), nullptr);
  EXPECT_FALSE(Cmd()->InsertionPending());
  // Neither a negative number, zero nor a word may be taken as a height or end the command.
  for (const char16_t* bad : {u"-3", u"0", u"abc"}) {
    win->RunCommandLine(bad);
    ASSERT_NE(Cmd(), nullptr);
    EXPECT_TRUE(Cmd()->HeightPending()) << "the height step stays";
  }
  win->RunCommandLine(u"4");
  ASSERT_NE(Cmd(), nullptr);
  EXPECT_FALSE(Cmd()->HeightPending());
  win->RunCommandLine(u"xyz");
  ASSERT_NE(Cmd(), nullptr) << "no number: the rotation step stays";
  // The angle is typed in degrees but stored in radians, hence the comparison with pi / 2.
  win->RunCommandLine(u"90");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Texts().size(), 1u);
  const GxTextLine& line = Texts()[0]->line;
  EXPECT_DOUBLE_EQ(line.insertion.x, 50);
  EXPECT_DOUBLE_EQ(line.insertion.y, 60);
  EXPECT_DOUBLE_EQ(line.height, 4);
  EXPECT_NEAR(line.rotation, M_PI / 2, 1e-9);
}

TEST_F(TextCommandTest, TwoPointAlignmentsAskFirstPointHeightSecondPoint) {
  struct Case {
    int align;
    std::vector<int> steps;  // the step before each click
  } const cases[] = {{12, {CCmd_TEXT::kStepFirstPoint, CCmd_TEXT::kStepHeight, CCmd_TEXT::kStepSecondPoint}},
                     {11, {CCmd_TEXT::kStepFirstPoint, CCmd_TEXT::kStepSecondPoint}}};
  const CGePoint clicks[] = {{100, 100}, {100, 110}, {200, 100}};
  for (const Case& c : cases) {
    g_answers = {{u"Fit", {true, true, false}, c.align}};
    ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      ASSERT_NE(Cmd(), nullptr) << c.align << " click " << i;
      EXPECT_EQ(Cmd()->step, c.steps[i]) << c.align << " click " << i;
      // The second point has a fixed click because its index differs: it is click 2 for alignment
      // 12 but click 1 for alignment 11, where clicks[1] would be the height pick. For alignment
      // 12 that pick is 10 above the first point, so the height is 10.
      Click(c.steps[i] == CCmd_TEXT::kStepSecondPoint ? clicks[2] : clicks[i]);
    }
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.align;
    ASSERT_FALSE(Texts().empty());
    EXPECT_DOUBLE_EQ(Texts().back()->line.alignPoint.x, 200) << c.align;
    if (c.align == 12) {
      EXPECT_NEAR(Texts().back()->line.height, 10, 1e-9);
    }
  }
}

TEST_F(TextCommandTest, SpacesAskAgainCancelAndEscapeLeaveNothing) {
  // A text of spaces is never added: the dialog comes again.
  // (The first preview also adds the table records a text needs.)
  g_answers = {{u"   ", {false, false, false}}, {u"", {}, 0, false}};
  win->RunCommandLine(u"TEXT");
  EXPECT_EQ(g_dialogs, 2);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Texts().empty());
  // A first rubber band adds the linetype record the pen needs.
  g_answers = {{u"Warm", {true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
  Click({100, 100});
  Move({150, 150});
  Escape();
  // The baseline is read after the warm-up runs, since the records they add would otherwise look
  // like leftovers of the run under test.
  const int entities = EntityCount();
  const std::int64_t nextId = drawing.NextId();
  const std::size_t groups = drawing.Undo().GroupCount();
  // Escape after the insertion point.
  g_answers = {{u"Esc", {true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"TEXT"));
  Click({100, 100});
  Move({150, 150});
  Escape();
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), entities);
  // The ids used by the preview must be given back too, not just its entities removed.
  EXPECT_EQ(drawing.NextId(), nextId);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups);
  EXPECT_EQ(ms->reportsSuspended, 0);
  EXPECT_EQ(g_textAdds, 0);
  // The next run starts from the last confirmed text.
  g_answers.clear();
  std::u16string shown;
  // This dialog notes the text it is offered and cancels. The Escape above dropped the placement,
  // yet the values confirmed in that dialog are still remembered.
  SetAddTextDialog([&shown](GxWindow&, GxDbText& text, GxDrawing&) {
    shown = text.Text();
    return false;
  });
  win->RunCommandLine(u"TEXT");
  EXPECT_EQ(shown, u"Esc");
}

}  // namespace
