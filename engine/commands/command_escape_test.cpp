// Every drawing and editing command of the window, stopped by Escape after each
// of its first inputs: nothing temporary stays, no id is used up, the undo list
// is as before and the block reports again.

#include <string>

#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"

namespace {

int g_escapeAdds = 0;

class CommandEscapeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetCommandDialogs(&dialogs);
  }
  void TearDown() override {
    SetCommandDialogs(nullptr);
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  GxScriptedCommandDialogs dialogs;
};

TEST_F(CommandEscapeTest, EscapeAtEveryStepOfEveryCommandLeavesNothing) {
  // The typed inputs each case takes before an entity or a copy would be made.
  struct Case {
    int id;
    int mode;
    int inputs;
  } const cases[] = {
      {203, 1, 1}, {203, 2, 0}, {203, 3, 1}, {209, 1, 1}, {209, 2, 1}, {209, 3, 2}, {210, 1, 2}, {210, 2, 2},
      {210, 3, 2}, {210, 4, 2}, {210, 5, 2}, {210, 6, 0}, {238, 1, 2}, {238, 2, 2}, {240, 0, 1}, {241, 0, 2},
      {243, 0, 2}, {306, 1, 1}, {306, 2, 1}, {306, 3, 1}, {306, 4, 1}, {308, 0, 1}, {311, 0, 1}, {316, 3, 2},
      {316, 5, 2}, {321, 0, 2}, {322, 0, 2}, {323, 1, 0}, {323, 2, 2}, {205, 0, 3}, {206, 0, 3}, {242, 0, 3},
      {211, 1, 2}, {211, 2, 3}, {211, 3, 1}, {208, 1, 1}, {208, 2, 2}, {208, 3, 2},
      {111, 0, 1}, {324, 0, 1}, {326, 0, 1}, {309, 1, 1}, {309, 2, 2}, {310, 0, 1}, {318, 0, 0},
      {231, 0, 1}, {201, 0, 0}, {215, 0, 1},
      {221, 0, 2}, {223, 0, 2}, {224, 0, 1}, {225, 0, 1}, {226, 0, 1}, {227, 0, 3}, {228, 0, 2}, {217, 8, 1},
  };
  const char16_t* inputs[] = {u"310,210", u"330,260", u"350,220"};
  Show();
  // The selected line the editing commands work on, away from the typed points.
  drawing.Undo().BeginGroup();
  auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
  l->SetStart({10, 10});
  l->SetEndPoint({60, 10});
  l->UpdateExtents();
  ms->AnnounceAdded(l);
  drawing.Undo().EndGroup();
  // A first rubber band adds the linetype record the pen needs (one id).
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({300, 250});
  Move({320, 260});
  Escape();
  g_escapeAdds = 0;
  GetEventRec(132)->proc = [](GxEvent*) { ++g_escapeAdds; };
  for (const Case& c : cases) {
    for (int steps = 0; steps <= c.inputs; ++steps) {
      ms->UnselectAll();
      ms->SelectEntity(l, true);
      g_escapeAdds = 0;
      const int entities = EntityCount();
      const std::int64_t nextId = drawing.NextId();
      const std::size_t groups = drawing.Undo().GroupCount();
      const std::string what =
          std::to_string(c.id) + " mode " + std::to_string(c.mode) + " after " + std::to_string(steps);
      win->ExecCommand(c.id, c.mode);
      for (int i = 0; i < steps && win->RunningCommand(); ++i) win->RunCommandLine(inputs[i]);
      Move({200, 150});
      Escape();
      EXPECT_EQ(win->RunningCommand(), nullptr) << what;
      EXPECT_EQ(EntityCount(), entities) << what;
      EXPECT_EQ(drawing.NextId(), nextId) << what;
      EXPECT_EQ(drawing.Undo().GroupCount(), groups) << what;
      EXPECT_EQ(ms->reportsSuspended, 0) << what;
      EXPECT_EQ(g_escapeAdds, 0) << what;
    }
  }
}

}  // namespace
