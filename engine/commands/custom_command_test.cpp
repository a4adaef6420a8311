/*
 * Tests host-defined commands by hanging a recording procedure on event 155 and driving the window
 * with clicks and exported calls. RecordStep notes each step in the log that the fixture publishes
 * through g_log, and answers from the values the test has put there. Property tests pass their
 * values through one shared register, which is loaded before a put and read after a get.
 */
#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/custom_command.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"

namespace {

// By default the host accepts the start and leaves snapping alone; a test changes the two answers
// to script the host.
struct StepLog {
  std::vector<int> steps;
  int startAnswer = 1;
  int snapAnswer = 0;
  CGePoint lastPoint;
  void* command = nullptr;
  int commandId = 0;
};
// The event takes a plain function, which cannot carry the fixture, so the log is reached through
// this pointer. Null makes the procedure ignore the event.
StepLog* g_log = nullptr;

void RecordStep(GxEvent* ev) {
  if (!g_log) return;
  g_log->steps.push_back(ev->intValue);
  g_log->command = gx::HandleOf(ev->handle1);
  g_log->commandId = ev->ints[0];
  if (ev->intValue == 3) ev->returnCode = g_log->startAnswer;
  if (ev->intValue == 5) g_log->lastPoint = {ev->doubles[0], ev->doubles[1]};
  // Changing the coordinates is not enough: the non-zero return code is what makes Snap take the
  // new point.
  if (ev->intValue == 11 && g_log->snapAnswer) {
    ev->doubles[0] = 7;
    ev->doubles[1] = 9;
    ev->returnCode = 1;
  }
}

class CustomCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_log = &log;
    Show();
  }
  void TearDown() override {
    win.reset();  // the commands' "deleted" steps still reach the log
    g_log = nullptr;
    CommandTest::TearDown();
  }
  void* WindowHandle() const { return gx::HandleOf(static_cast<GxWindowHead*>(win.get())); }
  // The register is cleared first so that a value from an earlier get cannot pass for this one. A
  // refused get gives -999, which differs from a field that holds 0.
  int GetInt(void* h, int id) {
    gx::PropRegister().Clear();
    return gx::DispatchGet(h, id, gx::kPropInt) ? gx::PropRegister().intValue : -999;
  }
  StepLog log;
};

TEST_F(CustomCommandTest, HostStepsRunTheCommand) {
  // The hook is in place before the command is created, because creation itself already raises
  // step 1.
  GetEventRec(155)->proc = &RecordStep;
  void* handle = gxCreateCommand(WindowHandle(), 30500, u"MY_TITLE");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(log.steps, std::vector<int>({1}));
  EXPECT_EQ(log.commandId, 30500);
  EXPECT_EQ(log.command, handle);

  ASSERT_TRUE(win->ExecCommand(30500, 4));
  EXPECT_EQ(gx::HandleOf(static_cast<CQvObject*>(win->RunningCommand())), handle)
      << "a non-zero answer to the start keeps it running";
  EXPECT_EQ(win->CmdPrompt(), u" MY_TITLE ");
  // Property 2002 is the start parameter and 2003 the current step, which Start sets to 1.
  EXPECT_EQ(GetInt(handle, 2002), 4);
  EXPECT_EQ(GetInt(handle, 2003), 1);
  Click({40, 60});
  ExpectNear(log.lastPoint, {40, 60});
  log.snapAnswer = 1;
  // Snapping runs before the button step, so the click at (200, 200) reaches step 5 as (7, 9).
  Click({200, 200});
  ExpectNear(log.lastPoint, {7, 9}, "the host moved the snapped point");
  EXPECT_EQ(gxCmdExit(handle), 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(log.steps.back(), 4) << "Finish";

  log.startAnswer = 0;
  log.steps.clear();
  // A refused start still counts as executed and is followed by Finish, hence the steps 3 and 4.
  EXPECT_TRUE(win->ExecCommand(30500, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(log.steps, std::vector<int>({3, 4}));
}

TEST_F(CustomCommandTest, CreationRules) {
  // Host ids begin at 30001, so 30000 is just outside the range.
  EXPECT_EQ(gxCreateCommand(WindowHandle(), 30000, u"X"), nullptr);
  // Made before the hook is set, so its creation step does not appear in the log checked below.
  void* first = gxCreateCommand(WindowHandle(), 30001, u"X");
  EXPECT_NE(first, nullptr);
  GetEventRec(155)->proc = &RecordStep;
  EXPECT_EQ(gxCreateCommand(WindowHandle(), 30001, u"X"), nullptr) << "the id is taken";
  EXPECT_EQ(log.steps, std::vector<int>({1, 2})) << "the refused command is made and deleted";
  GetEventRec(155)->proc = nullptr;
  int notAWindow = 0;
  EXPECT_EQ(gxCreateCommand(&notAWindow, 30002, u"X"), nullptr);
  // A handle that is no window sets the error code as well as returning null.
  EXPECT_EQ(gx::ErrorCode(), 1);
  // Without a host procedure the command ends at once.
  EXPECT_TRUE(win->ExecCommand(30001, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

// Built-in and host-defined commands answer the same property ids: LINE is started for the running
// state, and the custom command shows that the host fields are kept per command.
TEST_F(CustomCommandTest, CommandProperties) {
  void* custom = gxCreateCommand(WindowHandle(), 30700, u"T");
  void* line = gx::HandleOf(static_cast<CQvObject*>(win->FindCommandById(202)));
  ASSERT_TRUE(custom && line);
  ASSERT_TRUE(win->ExecCommand(202, 1));
  EXPECT_EQ(GetInt(line, 2001), 202);
  EXPECT_EQ(GetInt(line, 2003), 1);
  gx::PropRegister().Clear();
  ASSERT_TRUE(gx::DispatchGet(line, 2007, gx::kPropHandle));
  EXPECT_EQ(gx::HandleOf(gx::PropRegister().handleValue), gx::HandleOf(ms));
  ASSERT_TRUE(gx::DispatchGet(line, 2004, gx::kPropHandle));
  EXPECT_EQ(gx::HandleOf(gx::PropRegister().handleValue), WindowHandle());
  ASSERT_TRUE(gx::DispatchGet(line, 2008, gx::kPropBool));
  EXPECT_TRUE(gx::PropRegister().boolValue) << "a started command shows the cross-hair";
  // Writing 0 to property 2008 suspends the cross-hair of the window, and writing 1 restores it.
  gx::PropRegister().boolValue = 0;
  ASSERT_TRUE(gx::DispatchPut(line, 2008, gx::kPropBool));
  EXPECT_FALSE(win->CrosshairShown());
  gx::PropRegister().boolValue = 1;
  ASSERT_TRUE(gx::DispatchPut(line, 2008, gx::kPropBool));
  EXPECT_TRUE(win->CrosshairShown());
  // A command that ends while it keeps the cross-hair suspended gives it back.
  gx::PropRegister().boolValue = 0;
  ASSERT_TRUE(gx::DispatchPut(line, 2008, gx::kPropBool));
  ASSERT_FALSE(win->CrosshairShown());
  win->CancelCommand(1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(win->CrosshairShown());
  ASSERT_TRUE(win->ExecCommand(202, 1));

  // The host's fields exist on every command: built-in ones and host-defined ones.
  EXPECT_EQ(GetInt(line, 2002), 1) << "the parameter LINE was started with";
  EXPECT_EQ(GetInt(line, 2010), 0);
  gx::PropRegister().intValue = 42;
  EXPECT_TRUE(gx::DispatchPut(line, 2010, gx::kPropInt));
  EXPECT_EQ(GetInt(line, 2010), 42);
  EXPECT_EQ(GetInt(custom, 2010), 0) << "each command has its own fields";
  // The gets in between have overwritten the register, so the value is loaded again before this
  // put.
  gx::PropRegister().intValue = 42;
  EXPECT_TRUE(gx::DispatchPut(custom, 2019, gx::kPropInt));
  EXPECT_EQ(GetInt(custom, 2019), 42);
  EXPECT_FALSE(gx::DispatchPut(line, 2002, gx::kPropInt)) << "the start parameter is read only";
  const std::u16string longText(1500, u'w');
  gx::PropRegister().SetText(longText);
  // The put succeeds although the text is too long; it is cut to 1023 characters without an error.
  ASSERT_TRUE(gx::DispatchPut(custom, 2040, gx::kPropString));
  gx::PropRegister().Clear();
  ASSERT_TRUE(gx::DispatchGet(custom, 2040, gx::kPropString));
  EXPECT_EQ(gx::PropRegister().Text().size(), 1023u);

  // A stale command handle answers nothing.
  win.reset();
  // The commands went with their window, so the old handles are refused instead of being followed.
  EXPECT_EQ(GetInt(line, 2001), -999);
  EXPECT_EQ(gxCmdExit(line), 0);
  EXPECT_EQ(gxCmdCursorText(line, u"x"), 0);
}

}  // namespace
