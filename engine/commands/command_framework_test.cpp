#include <QApplication>
#include <QTimer>

#include "engine/commands/command_test_support.h"
#include "engine/commands/line_command.h"

namespace {

/// A command that records its steps; its Start answers as told.
class RecordingStepsCommand : public CBaseCmd {
 public:
  RecordingStepsCommand(int id, std::u16string keyword, std::u16string title, GxWindow* w, bool startOk = true)
      : CBaseCmd(id, std::move(keyword), std::move(title), w), startOk_(startOk) {}
  bool Start(int mode) override {
    ++starts;
    lastMode = mode;
    return startOk_;
  }
  void Finish(int code, int) override {
    finishes.push_back({finishing, finishCode, code});
  }
  void OnLButtonDown(const CGePoint&, GxPixel, bool, bool) override {
    ++clicks;
    if (exitOnClick) Exit();
  }
  void OnText(std::u16string_view text) override { texts.emplace_back(text); }
  struct FinishCall {
    bool finishing;
    int finishCode;
    int code;
  };
  int starts = 0;
  int lastMode = -1;
  int clicks = 0;
  bool exitOnClick = false;
  std::vector<FinishCall> finishes;
  std::vector<std::u16string> texts;

 private:
  bool startOk_;
};

class FrameworkTest : public CommandTest {
 protected:
  RecordingStepsCommand* Add(int id, const char16_t* keyword, const char16_t* title, bool startOk = true) {
    return static_cast<RecordingStepsCommand*>(
        win->AddCommand(std::make_unique<RecordingStepsCommand>(id, keyword, title, win.get(), startOk)));
  }
};

// The window's commands follow the command table: the one-shots, then the
// interactive commands from DIST to the TIN point editor, the mesh one-shot
// between XLINE and PLINE.
TEST_F(FrameworkTest, InteractiveCommandsAreCreatedInTheTableOrder) {
  Show();
  const int order[] = {111, 112, 421, 3,   4,   29999, 201, 202, 203, 204, 205, 206, 207, 243, 242, 240, 208, 209,
                       210, 211, 212, 213, 214, 215,   217, 221, 223, 224, 225, 226, 227, 228, 231, 232, 233, 235,
                       238, 241, 307, 306, 308, 309,   310, 311, 323, 312, 313, 314, 357, 321, 322, 324, 326, 510,
                       332, 303, 508, 509, 216, 320,   316, 318, 257, 266, 267, 260, 263, 264, 259};
  const GxCommandList& list = win->Commands();
  std::size_t first = 0;
  while (first < list.Size() && list.At(first)->Id() != 111) ++first;
  ASSERT_LE(first + std::size(order), list.Size());
  for (std::size_t i = 0; i < first; ++i) EXPECT_TRUE(list.At(i)->IsOneShot()) << list.At(i)->Id();
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(list.At(first + i)->Id(), order[i]) << i;
}

// A command gives picking back as it found it: started while the view had lost
// the focus (no picking), the view still does not pick after it, whether its start
// gave up or it ran and ended itself.
TEST_F(FrameworkTest, TheSelectionStateAfterACommandIsTheOneItFound) {
  Show();
  RecordingStepsCommand* a = Add(31001, u"AAA", u"CMD_A");
  ASSERT_TRUE(Add(31002, u"FAIL", u"CMD_F", false));
  ASSERT_TRUE(a);
  a->exitOnClick = true;
  ASSERT_EQ(win->SelectionState(), 1);
  QWidget elsewhere;
  elsewhere.setFocusPolicy(Qt::StrongFocus);
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  elsewhere.setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(view()->hasFocus());
  ASSERT_EQ(win->SelectionState(), 0) << "the view lost the focus";

  EXPECT_TRUE(win->ExecCommand(31002, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->SelectionState(), 0) << "after a start that gave up";

  ASSERT_TRUE(win->ExecCommand(31001, 0));
  ASSERT_EQ(win->RunningCommand(), a);
  EXPECT_EQ(win->SelectionState(), 0);
  a->Exit();
  win->CheckCommandExit();
  ASSERT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->SelectionState(), 0) << "after a command that ended itself";
}

TEST_F(FrameworkTest, StartingEndingAndCancelling) {
  Show();
  RecordingStepsCommand* a = Add(31001, u"AAA", u"CMD_A");
  RecordingStepsCommand* failing = Add(31002, u"FAIL", u"CMD_F", false);
  ASSERT_TRUE(a && failing);

  // An unknown id ends the running command and answers false.
  ASSERT_TRUE(win->ExecCommand(31001, 7));
  EXPECT_EQ(a->lastMode, 7);
  EXPECT_FALSE(win->ExecCommand(987654, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(a->finishes.size(), 1u);
  EXPECT_TRUE(a->finishes[0].finishing) << "ended from outside";
  EXPECT_EQ(a->finishes[0].finishCode, 0);

  // A Start that gives up still gets exactly one Finish, as an own end.
  EXPECT_TRUE(win->ExecCommand(31002, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(failing->finishes.size(), 1u);
  EXPECT_FALSE(failing->finishes[0].finishing);

  // Escape finishes with code 1.
  ASSERT_TRUE(win->ExecCommand(31001, 0));
  Escape();
  ASSERT_EQ(a->finishes.size(), 2u);
  EXPECT_TRUE(a->finishes[1].finishing);
  EXPECT_EQ(a->finishes[1].finishCode, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);

  // The cancel id finishes with the code 1003.
  ASSERT_TRUE(win->ExecCommand(31001, 0));
  EXPECT_TRUE(win->ExecCommand(1003, 0));
  ASSERT_EQ(a->finishes.size(), 3u);
  EXPECT_EQ(a->finishes[2].code, 1003);

  // Starting another command ends the first with finishing set.
  ASSERT_TRUE(win->ExecCommand(31001, 0));
  ASSERT_TRUE(win->ExecCommand(202, 0));
  ASSERT_EQ(a->finishes.size(), 4u);
  EXPECT_TRUE(a->finishes[3].finishing);
  EXPECT_EQ(win->RunningCommand()->Id(), 202);

  // A command's own exit ends it after the step, with finishing clear.
  Escape();
  a->exitOnClick = true;
  ASSERT_TRUE(win->ExecCommand(31001, 0));
  Click({10, 10});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(a->finishes.size(), 5u);
  EXPECT_FALSE(a->finishes[4].finishing);
  EXPECT_TRUE(win->CmdPrompt().empty());
}

TEST_F(FrameworkTest, ACommandLockRefusesEveryStart) {
  Show();
  RecordingStepsCommand* a = Add(31001, u"AAA", u"CMD_A");
  win->SetPreviewMode(true);
  for (int id : {31001, 202, 401, 1003, 501}) EXPECT_FALSE(win->ExecCommand(id, 0)) << id;
  EXPECT_EQ(a->starts, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(FrameworkTest, RecentListRepeatsTheLastRecordedCommandOnAnEmptyLine) {
  Show();
  // Nothing recorded yet: an empty line does nothing.
  EXPECT_FALSE(win->RunCommandLine(u""));
  EXPECT_EQ(win->RunningCommand(), nullptr);

  ASSERT_TRUE(win->RunCommandLine(u"line"));
  EXPECT_EQ(win->GetRecentCommand(0), 202);
  Escape();
  // A command without a title key (as ZOOM) never enters the list.
  RecordingStepsCommand* untitled = Add(31003, u"UNTITLED", u"");
  ASSERT_TRUE(win->RunCommandLine(u"UNTITLED"));
  EXPECT_EQ(untitled->starts, 1);
  EXPECT_EQ(win->GetRecentCommand(0), 202);
  Escape();
  ASSERT_TRUE(win->RunCommandLine(u""));
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->Id(), 202);
  Escape();

  // At most 20 ids, most recent first, no duplicates.
  for (int i = 0; i < 25; ++i) win->PushRecentCommand(500 + i);
  win->PushRecentCommand(520);
  EXPECT_EQ(win->GetRecentCommand(0), 520);
  EXPECT_EQ(win->GetRecentCommand(1), 524);
  EXPECT_EQ(win->GetRecentCommand(19), 505);
  EXPECT_EQ(win->GetRecentCommand(20), 0);
}

TEST_F(FrameworkTest, TypedLinesNeedAShownCommandWindowAndGoToTheRunningCommand) {
  Show();
  RecordingStepsCommand* a = Add(31001, u"AAA", u"CMD_A");
  win->AttachCommandPane(nullptr);
  EXPECT_FALSE(win->RunCommandLine(u"AAA"));
  EXPECT_EQ(a->starts, 0);
  pane.shown = false;
  win->AttachCommandPane(&pane);
  EXPECT_FALSE(win->RunCommandLine(u"AAA"));
  pane.shown = true;
  ASSERT_TRUE(win->RunCommandLine(u"aaa"));
  EXPECT_EQ(a->starts, 1);
  // A keyword typed while a command runs is that command's text.
  ASSERT_TRUE(win->RunCommandLine(u"LINE"));
  ASSERT_EQ(a->texts.size(), 1u);
  EXPECT_EQ(a->texts[0], u"LINE");
  EXPECT_EQ(win->RunningCommand(), a);
}

TEST_F(FrameworkTest, UnknownKeywordGoesToTheHistory) {
  Show();
  EXPECT_FALSE(win->RunCommandLine(u"FOO"));
  EXPECT_NE(win->CmdHistory().find(u"Unknown command \"FOO\".  Press F1 for help."), std::u16string::npos);
  EXPECT_EQ(pane.Prompt(), GetLangStr(u"COMMAND"));
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(FrameworkTest, HistoryDropsItsOldestLinesPastItsLimit) {
  Show();
  const std::u16string line(600, u'x');
  for (int i = 0; i < 7; ++i) win->AppendCmdHistory(line + static_cast<char16_t>(u'0' + i));
  const std::u16string& h = win->CmdHistory();
  EXPECT_LE(h.size(), 4095u);
  EXPECT_EQ(h.find(line + u"0"), std::u16string::npos) << "the oldest line went";
  EXPECT_NE(h.find(line + u"2"), std::u16string::npos);
  EXPECT_EQ(h.substr(h.size() - 601), line + u"6");
  EXPECT_EQ(pane.History(), h);
}

TEST_F(FrameworkTest, NestedLoopHoldsTheStartingCallUntilTheCommandEnds) {
  Show();
  GxWindow::SetNestedCommandLoops(true);
  RecordingStepsCommand* a = Add(31001, u"AAA", u"CMD_A");
  a->exitOnClick = true;
  // The clicks arrive while the starting call waits in the command's loop.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(win->RunningCommand(), a);
    EXPECT_EQ(win->CommandLoopDepth(), 1);
    Click({20, 20});
  });
  EXPECT_TRUE(win->ExecCommand(31001, 0));
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->CommandLoopDepth(), 0);
  ASSERT_EQ(a->finishes.size(), 1u);
  EXPECT_FALSE(a->finishes[0].finishing);

  // Escape inside the loop: the starting call answers false.
  QTimer::singleShot(0, [&] { Escape(); });
  EXPECT_FALSE(win->ExecCommand(31001, 0));
  ASSERT_EQ(a->finishes.size(), 2u);
  EXPECT_EQ(a->finishes[1].finishCode, 1);
}

TEST_F(FrameworkTest, LineThroughTheNestedLoopLeavesTwoLines) {
  Show();
  GxWindow::SetNestedCommandLoops(true);
  QTimer::singleShot(0, [&] {
    Click({10, 10});
    Click({110, 10});
    Click({110, 110});
    menu.answers.push_back(1);
    RightClick({200, 200});
  });
  EXPECT_TRUE(win->ExecCommand(202, 1));
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(EntityCount(), 2);
}

TEST_F(FrameworkTest, DestroyingTheWindowInsideTheLoopReturnsSafely) {
  Show();
  GxWindow::SetNestedCommandLoops(true);
  Add(31001, u"AAA", u"CMD_A");
  GxWindow* raw = win.get();
  QTimer::singleShot(0, [&] { win.reset(); });
  EXPECT_FALSE(raw->ExecCommand(31001, 0));
  EXPECT_EQ(win, nullptr);
}

}  // namespace

namespace {

// A step prompt goes to the prompt box; the command window gets only what a command
// prints there, and a pane attached while a command runs shows the last printed line.
TEST_F(FrameworkTest, StepPromptsStayInThePromptBox) {
  Show();
  const std::u16string historyBefore = pane.History();
  ASSERT_TRUE(win->RunCommandLine(u"LINE"));
  EXPECT_EQ(win->CmdPrompt(), u" Line (Serial) ");
  EXPECT_EQ(pane.Prompt(), GetLangStr(u"COMMAND"));
  Type("12");
  EXPECT_EQ(pane.Input(), u"12");
  Escape();
  EXPECT_EQ(pane.History().find(u"Line (Serial)"), std::u16string::npos);

  ASSERT_TRUE(win->ExecCommand(209, 1));
  EXPECT_EQ(win->CmdPrompt(), u" Circle (Center, Radius) ");
  EXPECT_EQ(pane.History().find(u"Circle (Center, Radius)"), std::u16string::npos) << "no line for the prompt";
  EXPECT_NE(pane.History().find(u"Current mode:  Center, Radius"), std::u16string::npos);
  const std::u16string printed = pane.Prompt();
  EXPECT_NE(printed.find(u"<0.0,0.0>"), std::u16string::npos);
  GxCommandPane second;
  win->AttachCommandPane(&second);
  EXPECT_EQ(second.Prompt(), printed);
  Escape();
  EXPECT_EQ(second.Prompt(), GetLangStr(u"COMMAND"));
  win->AttachCommandPane(nullptr);
}

}  // namespace

namespace {

std::vector<std::string> g_oneShotCalls;

TEST_F(FrameworkTest, OneShotCommandsRunInsideTheirHostEvent) {
  Show();
  g_oneShotCalls.clear();
  GxEvent* ev = GetEventRec(212);
  ev->beginProc = [](GxEvent*) { g_oneShotCalls.push_back("begin"); };
  ev->proc = [](GxEvent* e) {
    g_oneShotCalls.push_back("proc " + std::to_string(e->ints[0]) + " " + std::to_string(e->ints[1]));
  };
  ev->endProc = [](GxEvent*) { g_oneShotCalls.push_back("end"); };
  ASSERT_TRUE(win->ExecCommand(202, 1));
  EXPECT_TRUE(win->ExecCommand(1011, 5));  // the grid key's id
  EXPECT_EQ(win->RunningCommand(), nullptr) << "a one-shot command ends the running one";
  EXPECT_EQ(g_oneShotCalls, (std::vector<std::string>{"begin", "proc 1011 5", "end"}));
  ev->beginProc = nullptr;
  ev->endProc = nullptr;
  ev->proc = nullptr;
}

}  // namespace
