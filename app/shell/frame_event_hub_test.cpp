/*
 * Posts window messages to the frame event hub and checks what comes out: controller commands,
 * output bits, panel calls, alarm boxes and log lines. The machine, panel and prompt doubles each
 * record what the hub asks of them, and scripted replies such as "M205" decide whether a motor
 * counts as moving. Expected lists are compared whole, so an extra or reordered command fails as
 * surely as a lacking one. The hub keeps state between messages (clamps, saved targets, the wait
 * for the operator), so several tests depend on the order of their posts, while the table tests
 * build a new hub for each row.
 */
#include "app/shell/frame_event_hub.h"

#include <gtest/gtest.h>

#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/frame_test_machine.h"
#include "app/shell/prompt_service.h"
#include "platform/testing/temp_dir.h"

using frame_test::CLogCapture;
using frame_test::CRecordingPanel;
using frame_test::CSimFrameMachine;

namespace {

// The eight output writes of one alarm box, as bit=value: the first four set the alarm lamps
// before the box opens, the last four restore the normal lamps after it closes. Bits 2 and 7 go on
// and off again, bit 4 does the opposite and bit 3 stays off.
const std::vector<std::string> kAlarmThenNormal = {"2=1", "3=0", "4=0", "7=1", "2=0", "3=0", "4=1", "7=0"};

class FrameEventHubTest : public ::testing::Test {
 protected:
  // The language is set again for each test because the expected box and log texts are the Chinese
  // ones.
  FrameEventHubTest() : params(dir.Path()), hub(params, runState, machine, panel, prompts) {
    res::SetInterfaceLanguage(1);
  }

  // Takes lParam before wParam, the reverse of TWindowMessage, since most messages here need just
  // lParam. Post(WM_RESET_OUTPUTS, 0, 1) therefore sends wParam 1 and lParam 0.
  int64_t Post(uint32_t id, int64_t lParam = 0, uint64_t wParam = 0) {
    return hub.OnMessage(TWindowMessage{id, wParam, lParam});
  }
  // Sets only the run state, which is where the hub looks to decide whether the machine is
  // processing.
  void Processing() { runState.Set(RunState::kRunning); }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const auto& prompt : prompts.Prompts()) texts.push_back(prompt.text);
    return texts;
  }

  // Declaration order matters: params needs the directory's path, and the hub holds references to
  // the five objects passed to it, so it is built last and destroyed first.
  cv_testing::TempDir dir;
  CParaStore params;
  CRunState runState;
  CSimFrameMachine machine;
  CRecordingPanel panel;
  CScriptedPrompts prompts;
  CLogCapture log;
  CFrameEventHub hub;
};

// One clamp button event, sent twice to a new hub. platform travels in wParam (0 first, 1 second)
// and lParam is 1 for a press, 0 for a release; an empty list means that neither message may send
// a command.
struct TClampCase {
  const char* name;
  int axisMode;
  int autoStandardCut;
  uint64_t platform;
  int64_t lParam;
  std::vector<std::string> sendsAfterTwoPresses;
};

TEST_F(FrameEventHubTest, ClampButtonFollowsTheMachineLayout) {
  const TClampCase cases[] = {
      {"two platforms, first toggles M30", 1, 0, 0, 1, {"M30=1", "M30=0"}},
      {"two platforms, second toggles M31", 1, 0, 1, 1, {"M31=1", "M31=0"}},
      {"two platforms, release does nothing", 1, 0, 0, 0, {}},
      {"two heads drive M32 by the button", 2, 0, 0, 1, {"M32=1", "M32=1"}},
      {"two heads, release clears M32", 2, 0, 0, 0, {"M32=0", "M32=0"}},
      {"roll material drives M46", 3, 0, 0, 1, {"M46=1", "M46=1"}},
      {"single platform toggles M30", 0, 0, 0, 1, {"M30=1", "M30=0"}},
      {"single platform with automation: nothing", 0, 1, 0, 1, {}},
      {"other layouts: nothing", 4, 0, 0, 1, {}},
  };
  // Sending the same message twice tells the two behaviours apart: a toggling clamp gives M30=1
  // then M30=0, a clamp that follows its button gives M32=1 both times. The toggle state lives in
  // the hub, so a hub shared by the rows would carry one row's clamp into the next.
  for (const auto& c : cases) {
    CFrameEventHub fresh(params, runState, machine, panel, prompts);
    params.DevicePara.Info.AxisCtrlMode = c.axisMode;
    params.GlobalPara.Info.UseAutoStardardCut = c.autoStandardCut;
    machine.ClearTrace();
    fresh.OnMessage({WM_HW_CLAMP_TOGGLE, c.platform, c.lParam});
    fresh.OnMessage({WM_HW_CLAMP_TOGGLE, c.platform, c.lParam});
    EXPECT_EQ(machine.Sends(), c.sendsAfterTwoPresses) << c.name;
  }
  // The toggled clamp really reaches the controller's outputs (M30 is output 8).
  params.DevicePara.Info.AxisCtrlMode = 1;
  // Both rows that drive M30 end with M30=0, so the output bit checked below can only come from
  // this single press. The new hub starts with the clamp state at 0, which makes the press switch
  // it on.
  CFrameEventHub once(params, runState, machine, panel, prompts);
  once.OnMessage({WM_HW_CLAMP_TOGGLE, 0, 1});
  EXPECT_EQ(once.Clamp1State(), 1);
  EXPECT_TRUE(machine.OutputWord() & (1 << 8));
}

// Expected commands are compared letter by letter, so the capital J of the stop counts. The light
// curtain's stop is spelled with a small one, "#2j/".
struct TJogCase {
  const char* name;
  uint32_t id;
  int axisMode;
  std::vector<std::string> pressThenRelease;
};

TEST_F(FrameEventHubTest, HardwareJogButtonsStartAndStopTheirMotor) {
  const TJogCase cases[] = {
      {"jog A on two heads moves motor 3", WM_HW_JOG_A, 2, {"#3j+", "#3J/"}},
      {"jog A on roll material moves motor 4", WM_HW_JOG_A, 3, {"#4j+", "#4J/"}},
      {"jog A elsewhere does nothing", WM_HW_JOG_A, 0, {}},
      {"jog B always moves motor 4", WM_HW_JOG_B, 0, {"#4j+", "#4J/"}},
  };
  for (const auto& c : cases) {
    params.DevicePara.Info.AxisCtrlMode = c.axisMode;
    machine.ClearTrace();
    Post(c.id, 1);
    Post(c.id, 0);
    EXPECT_EQ(machine.Sends(), c.pressThenRelease) << c.name;
  }
  // The simulated controller keeps a list of commands it does not know; an empty list shows that
  // the jog strings are valid for it and not merely equal to the table.
  EXPECT_TRUE(machine.Sim().UnknownCommands().empty());
}

// These messages write lParam straight to the variable, with no toggling. The single M33=1 in the
// expected list belongs to the last post; the same message before the switch to mode 2 leaves no
// trace.
TEST_F(FrameEventHubTest, ClampMessagesWriteTheirVariable) {
  Post(WM_CLAMP1_SET, 1);
  Post(WM_CLAMP1_SET, 0);
  Post(WM_CLAMP2_SET, 1);
  Post(WM_CLAMP3_SET, 1);  // only on two-head machines
  params.DevicePara.Info.AxisCtrlMode = 2;
  Post(WM_CLAMP3_SET, 1);
  EXPECT_EQ(machine.Sends(), (std::vector<std::string>{"M30=1", "M30=0", "M31=1", "M33=1"}));
}

TEST_F(FrameEventHubTest, AxisLimitShowsASelfClosingBoxBetweenTheLampPatterns) {
  // Starts at -1, which has every bit set, so the masked check below fails if the prompt callback
  // does not run.
  long long wordDuringBox = -1;
  // Samples the output word at the moment the box is shown. The list of writes alone could not
  // prove that the alarm pattern is in force while the box is open.
  prompts.m_onPrompt = [&](const IPromptService::TPrompt&) { wordDuringBox = machine.OutputWord(); };
  Post(WM_AXIS_LIMIT, 3);

  ASSERT_EQ(prompts.Prompts().size(), 1u);
  const auto box = prompts.Prompts()[0];
  EXPECT_EQ(box.text, "3轴移动过程中碰到极限了，停止运动");
  EXPECT_EQ(box.timeoutMs, 2000);
  EXPECT_EQ(box.icon, IPromptService::IconWarning);
  EXPECT_EQ(box.caption, "Corvane");
  EXPECT_EQ(machine.Outputs(), kAlarmThenNormal);
  // Red and buzzer on, green off while the box is open; green alone afterwards.
  EXPECT_EQ(wordDuringBox & 0x9C, 0x84);
  // The mask 0x9C picks bits 2, 3, 4 and 7, the ones in kAlarmThenNormal, and leaves other outputs
  // out of the comparison. 0x84 is bits 7 and 2; 0x10 is bit 4 alone.
  EXPECT_EQ(machine.OutputWord() & 0x9C, 0x10);
  EXPECT_TRUE(log.Contains("3轴移动过程中碰到极限了"));
  EXPECT_TRUE(panel.calls.empty());  // the handler moves nothing
}

// The inputs that decide whether an alarm message acts. With text set, exactly one pause, one box
// and one lamp cycle are expected; with nullptr, none of the three.
struct TAlarmCase {
  const char* name;
  uint32_t id;
  int64_t lParam;
  bool processing;
  bool repeatRunning;
  int knifeCheck;
  int vacuumTest;
  const char* text;  // nullptr: ignored
};

// The conditions differ by message. The laser, air and water alarms need lParam 1 and a running
// process, and the knife check silences laser and water. The vacuum alarm, lParam 2, ignores the
// run state and needs both the repeat worker and the vacuum test. The PLC alarm acts even with
// lParam 0.
TEST_F(FrameEventHubTest, AlarmPausesActOnlyWhenTheirConditionsHold) {
  const TAlarmCase cases[] = {
      {"laser alarm while processing", WM_LASER_ALARM, 1, true, false, 0, 0, "激光器报警，暂停加工"},
      {"laser alarm when idle", WM_LASER_ALARM, 1, false, false, 0, 0, nullptr},
      {"laser alarm released", WM_LASER_ALARM, 0, true, false, 0, 0, nullptr},
      {"laser alarm with the knife check", WM_LASER_ALARM, 1, true, false, 1, 0, nullptr},
      {"air pressure", WM_AIR_ALARM, 1, true, false, 0, 0, "气压报警,暂停加工"},
      {"air pressure when idle", WM_AIR_ALARM, 1, false, false, 0, 0, nullptr},
      {"vacuum while the repeat worker runs, even idle", WM_AIR_ALARM, 2, false, true, 0, 1, "吸附不到位报警,暂停加工"},
      {"vacuum without the vacuum test", WM_AIR_ALARM, 2, true, true, 0, 0, nullptr},
      {"vacuum without the repeat worker", WM_AIR_ALARM, 2, true, false, 0, 1, nullptr},
      {"air alarm of another kind", WM_AIR_ALARM, 3, true, true, 0, 1, nullptr},
      {"motor X", WM_MOTOR_X_ALARM, 1, true, false, 0, 0, "电机X报警"},
      {"motor Z idle", WM_MOTOR_Z_ALARM, 1, false, false, 0, 0, nullptr},
      {"PLC", WM_PLC_ALARM, 0, true, false, 0, 0, "PLC报警，暂停加工"},
      {"water", WM_WATER_ALARM, 1, true, false, 0, 0, "水箱报警暂停加工"},
      {"water with the knife check", WM_WATER_ALARM, 1, true, false, 1, 0, nullptr},
  };
  // Hub, panel and prompts are new for each row, but params, run state and machine are shared.
  // Each row therefore sets all its conditions and clears the trace, so nothing is inherited from
  // the row before.
  for (const auto& c : cases) {
    CScriptedPrompts boxes;
    CRecordingPanel recorder;
    CFrameEventHub fresh(params, runState, machine, recorder, boxes);
    runState.Set(c.processing ? RunState::kRunning : RunState::kIdle);
    recorder.repeatRunning = c.repeatRunning;
    params.CoilAutoProc.Info.CheckKnifeDownUpInplace = c.knifeCheck;
    params.GlobalPara.Info.UseVacuumTest = c.vacuumTest;
    machine.ClearTrace();
    fresh.OnMessage({c.id, 0, c.lParam});
    if (c.text) {
      EXPECT_EQ(recorder.calls, std::vector<std::string>{"pause"}) << c.name;
      ASSERT_EQ(boxes.Prompts().size(), 1u) << c.name;
      EXPECT_EQ(boxes.Prompts()[0].text, c.text) << c.name;
      // No timeout, unlike the axis-limit box with its 2000 ms: an alarm that paused the process
      // has to be acknowledged.
      EXPECT_EQ(boxes.Prompts()[0].timeoutMs, 0) << c.name;
      EXPECT_EQ(machine.Outputs(), kAlarmThenNormal) << c.name;
    } else {
      EXPECT_TRUE(recorder.calls.empty()) << c.name;
      EXPECT_TRUE(boxes.Prompts().empty()) << c.name;
      EXPECT_TRUE(machine.Outputs().empty()) << c.name;
    }
  }
}

// Two platforms with one curtain each: the platform-1 curtain stops motor 2 and keeps
// the target the controller reports after ':'.
TEST_F(FrameEventHubTest, CurtainStopsTheMovingMotorAndResumesOnlyOnTheOperatorsContinue) {
  params.DevicePara.Info.AxisCtrlMode = 1;
  params.GlobalPara.Info.OpticalGrating = 1;
  params.GlobalPara.Info.DoubleOpticalGrating = 1;
  Processing();
  machine.m_nPlatform = 2;
  // "0" means that motor 2 is not in position, so the hub treats it as moving and stops it. With
  // "1" it would be left alone.
  machine.Reply("M205", "0");
  // The target is the text between ':' and ',', here 123456; the 35 after the comma is dropped.
  machine.Reply("#2V", "V:123456,35");
  int closed = 0;
  hub.Hooks().closeAlarmBoxes = [&] { ++closed; };

  Post(WM_PLAT1_CURTAIN, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"#2j/"});
  ASSERT_TRUE(hub.SavedTargetB());
  EXPECT_EQ(*hub.SavedTargetB(), (TInterruptedMove{2, 123456}));
  // The log line is the query "#2V" followed directly by its reply, hence the doubled V.
  EXPECT_TRUE(log.Contains("#2VV:123456,35"));
  EXPECT_TRUE(log.Contains("平台1有光栅信号"));
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].timeoutMs, 1000);
  // The stop's own lamp flash, then the box's pattern.
  std::vector<std::string> lamps = kAlarmThenNormal;
  lamps.insert(lamps.end(), kAlarmThenNormal.begin(), kAlarmThenNormal.end());
  EXPECT_EQ(machine.Outputs(), lamps);

  // The curtain clears: nothing moves by itself.
  machine.ClearTrace();
  Post(WM_PLAT1_CURTAIN, 0);
  EXPECT_TRUE(machine.Sends().empty());
  EXPECT_TRUE(hub.AwaitingContinue());
  EXPECT_TRUE(panel.calls.empty());

  // The operator continues: the interrupted move is issued again, then the panel goes on.
  Post(WM_HW_CONTINUE);
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"#2j=123456"});
  EXPECT_EQ(panel.calls, std::vector<std::string>{"continue"});
  // The slot is emptied once the move has been issued, so a later continue cannot send the stage
  // to an old target.
  EXPECT_FALSE(hub.SavedTargetB());
  EXPECT_FALSE(hub.AwaitingContinue());
}

TEST_F(FrameEventHubTest, ASecondInterruptionKeepsOnlyTheLatestTarget) {
  params.DevicePara.Info.AxisCtrlMode = 1;
  params.GlobalPara.Info.OpticalGrating = 1;
  params.GlobalPara.Info.DoubleOpticalGrating = 1;
  Processing();
  machine.m_nPlatform = 2;
  machine.Reply("M205", "0");
  machine.Reply("#2V", "V:100,1");
  // No closeAlarmBoxes hook is set in this test. Calling an empty std::function throws, so the hub
  // has to check a hook before it uses it.
  Post(WM_PLAT1_CURTAIN, 1);
  machine.Reply("#2V", "V:-250,1");
  Post(WM_PLAT1_CURTAIN, 1);
  // Both interruptions of motor 2 write the same slot: 100 is replaced by -250, and a negative
  // target is as valid as a positive one.
  EXPECT_EQ(*hub.SavedTargetB(), (TInterruptedMove{2, -250}));
}

// The real controller answers "#1V" with a bare velocity: the motor is stopped, but no
// move is made up for it later.
TEST_F(FrameEventHubTest, AReplyWithoutColonStopsTheMotorButNeverResumesIt) {
  params.DevicePara.Info.AxisCtrlMode = 0;
  params.GlobalPara.Info.OpticalGrating = 1;
  // Motor 1 is moving and motor 2 is in position, so only motor 1 may be queried and stopped.
  machine.Reply("M105", "0");
  machine.Reply("M205", "1");

  Post(WM_PLAT1_CURTAIN, 1);
  // The trace marks a query with a leading "?", which keeps it apart from the commands listed by
  // Sends().
  EXPECT_EQ(machine.Count("?#1V"), 1);
  // The stop must go out even though the target could not be read; only the later resumption
  // depends on the reply.
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"#1j/"});
  EXPECT_FALSE(hub.SavedTargetA());
  EXPECT_FALSE(hub.SavedTargetB());
  EXPECT_TRUE(log.Contains("will not resume"));
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"平台1有光栅信号"});

  machine.ClearTrace();
  Post(WM_PLAT1_CURTAIN, 0);
  Post(WM_HW_CONTINUE);
  EXPECT_TRUE(machine.Sends().empty());
  EXPECT_TRUE(machine.Sim().UnknownCommands().empty());
}

TEST_F(FrameEventHubTest, CurtainWithoutMovingMotorsStopsAndShowsNothing) {
  params.GlobalPara.Info.OpticalGrating = 1;
  machine.Reply("M105", "1");
  machine.Reply("M205", "1");
  // With both motors in position there is no move to stop, hence no box, and the release that
  // follows has nothing for the operator to continue.
  Post(WM_PLAT1_CURTAIN, 1);
  Post(WM_PLAT1_CURTAIN, 0);
  EXPECT_TRUE(machine.Sends().empty());
  EXPECT_TRUE(prompts.Prompts().empty());
  EXPECT_FALSE(hub.AwaitingContinue());
  // Without a curtain configured the messages are ignored altogether.
  params.GlobalPara.Info.OpticalGrating = 0;
  machine.ClearTrace();
  Post(WM_PLAT1_CURTAIN, 1);
  // The whole trace is checked, not just the sends: with the curtain setting off, the hub does not
  // even ask for the motors' positions.
  EXPECT_TRUE(machine.Trace().empty());
}

// Both delimiters are required, so "12.5" and "V:123" give no target, and neither does the empty
// field in ":,". Blanks around the number are accepted. "V:0,1" yields 0, a real position that
// must stay distinct from "no target".
TEST_F(FrameEventHubTest, CurtainParsingTable) {
  const std::pair<const char*, std::optional<long long>> cases[] = {
      {"V:123,4", 123}, {"x: -77 ,", -77}, {"12.5", std::nullopt}, {"a:b,", std::nullopt},
      {"V:123", std::nullopt}, {":,", std::nullopt}, {"V:0,1", 0},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(ParseCurtainTarget(reply), expected) << reply;
}

TEST_F(FrameEventHubTest, DoorOpenPausesAndClosingWaitsForTheOperator) {
  Processing();
  Post(WM_DOOR_OPEN_PAUSE, 1);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"pause"});
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"安全门已经打开，暂停加工"});
  EXPECT_EQ(machine.Outputs(), kAlarmThenNormal);

  // The call list is not cleared between the posts, so the single "pause" below shows that closing
  // the door added nothing; the continue comes only with the button.
  Post(WM_DOOR_OPEN_PAUSE, 0);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"pause"});
  EXPECT_TRUE(hub.AwaitingContinue());
  Post(WM_HW_CONTINUE);
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"pause", "continue"}));

  // Pause-to-stop: the alarm outputs, 300 ms, then stop.
  panel.calls.clear();
  machine.ClearTrace();
  // This setting replaces the pause by a stop. The 300 ms are a plain sleep, so no other message
  // is handled between the alarm outputs and the stop.
  params.GlobalPara.Info.SafetyDoorPauseToStop = 1;
  Post(WM_DOOR_OPEN_PAUSE, 1);
  EXPECT_EQ(machine.Trace(), (std::vector<std::string>{"M42=1", "M47=1", "sleep 300"}));
  EXPECT_EQ(panel.calls, std::vector<std::string>{"stop"});
}

TEST_F(FrameEventHubTest, CurtainPauseClearedDoesNotContinueByItself) {
  params.GlobalPara.Info.OpticalGrating = 1;
  Processing();
  Post(WM_CURTAIN_PAUSE, 1);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>{"检测到平台1有光栅信号，不能启动加工"});
  Post(WM_CURTAIN_PAUSE, 0);
  // One pause covers both messages: clearing the curtain only raises the wait for the operator.
  EXPECT_EQ(panel.calls, std::vector<std::string>{"pause"});
  EXPECT_TRUE(hub.AwaitingContinue());
}

// Four calls remain of the first eight messages. The second start is dropped because processing
// already runs, the second stop and WM_EXT_PAUSE because the machine is idle; the emergency stop
// passes even when idle.
TEST_F(FrameEventHubTest, StartStopAndPauseFollowTheRunState) {
  Post(WM_HW_START);
  Processing();
  Post(WM_HW_START);  // already processing: nothing
  Post(WM_HW_PAUSE);
  Post(WM_HW_STOP);
  runState.Set(RunState::kIdle);
  Post(WM_HW_STOP);  // idle: nothing
  Post(WM_EXT_PAUSE);
  Post(WM_HW_ESTOP, 1);
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"start", "pause", "stop", "estop 1"}));
  params.DevicePara.Info.AxisCtrlMode = 5;
  panel.calls.clear();
  Post(WM_HW_STOP);
  Post(WM_HW_STOP_LINE);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"pause"});
  // The trace was not cleared in this test, so the list also shows that none of the earlier
  // messages sent a controller command.
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"M38=0"});
}

TEST_F(FrameEventHubTest, PlatformLoadedOnTheDualLine) {
  params.DevicePara.Info.AxisCtrlMode = 1;
  params.GlobalPara.Info.OpticalGrating = 1;
  params.GlobalPara.Info.UseVacuumAdsorb = 1;
  // The move is given relative to the work origin: absolute Y 40.0 less the origin's Y of 10.0
  // gives the 30.000 expected in the trace.
  params.DpaPara.Info.Platform1LocNearPosAbsY = 40.0;
  machine.Mcc().SetOrigin1(5.0, 10.0);
  machine.Reply("M69", "1");  // the curtain of platform 1 reports a signal
  Post(WM_PLAT1_LOADED);
  EXPECT_TRUE(log.Contains("检测到平台1有光栅信号"));
  EXPECT_FALSE(panel.PlatformBusy(1));

  machine.Reply("M69", "0");
  machine.ClearTrace();
  Post(WM_PLAT1_LOADED);
  EXPECT_TRUE(panel.PlatformBusy(1));
  const auto& trace = machine.Trace();
  // Only the last five entries are compared, because the curtain check and other queries come
  // before them. Their order matters: speeds and outputs are set, 100 ms pass, and only then does
  // the stage move.
  const std::vector<std::string> tail(trace.end() - 5, trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"speeds 2", "M30=1", "out 6=1", "wait 100", "move 2 30.000"}));
  EXPECT_TRUE(log.Contains("平台1上料完成"));

  // Busy: nothing after the curtain check.
  machine.ClearTrace();
  Post(WM_PLAT1_LOADED);
  // "speeds 2" opens the loading sequence, so its absence shows that a busy platform ends the
  // handler before anything is set or moved.
  EXPECT_EQ(machine.Count("speeds 2"), 0);
}

TEST_F(FrameEventHubTest, ResetOutputsGivesUpAfter102Reads) {
  machine.Reply("M105", "0");
  machine.Reply("M205", "0");
  Post(WM_RESET_OUTPUTS, 0, 1);
  // The motors stay out of position, so the wait runs to its limit: 102 reads with 101 pauses of
  // 100 ms between them, 10.1 s in all. Afterwards the reset is carried out anyway, as M30=0
  // shows.
  EXPECT_EQ(machine.Count("?M105"), 102);
  EXPECT_EQ(machine.Count("wait 100"), 101);
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"M30=0"});
  machine.Reply("M105", "1");
  machine.Reply("M205", "1");
  machine.ClearTrace();
  params.DevicePara.Info.AxisCtrlMode = 2;
  Post(WM_RESET_OUTPUTS, 0, 1);
  EXPECT_EQ(machine.Count("wait 100"), 0);
  EXPECT_EQ(machine.Outputs(), (std::vector<std::string>{"10=0", "11=0"}));
}

// Start pressed while the stage still travels to unload: the cycle keeps its speeds and
// its vacuum. An unload asked by a running cycle (at its end) still resets both.
TEST_F(FrameEventHubTest, ResetOutputsLeavesACycleStartedMeanwhileAlone) {
  machine.Reply("M105", "0");
  machine.Reply("M205", "0");
  int waits = 0;
  // Stands in for a start message handled during WaitWithMessages: at the third wait the run state
  // turns to running while the handler is still in its loop.
  machine.onWait = [&] {
    if (++waits == 3) Processing();
  };
  Post(WM_RESET_OUTPUTS, 0, 1);
  EXPECT_EQ(machine.Count("speeds 3"), 0);
  EXPECT_TRUE(machine.Sends().empty());
  EXPECT_TRUE(log.Contains("出料到位前已开始加工"));

  machine.onWait = nullptr;
  machine.ClearTrace();
  // The run state is still running from the callback above, so this call begins inside a cycle.
  // The hub must tell that apart from a cycle started during the wait, and reset speeds and M30
  // here.
  machine.Reply("M105", "1");
  machine.Reply("M205", "1");
  Post(WM_RESET_OUTPUTS, 0, 1);
  EXPECT_EQ(machine.Count("speeds 3"), 1);
  EXPECT_EQ(machine.Sends(), std::vector<std::string>{"M30=0"});
}

TEST_F(FrameEventHubTest, MotionErrorSwitchesTheLaserOffStopsAndReports) {
  Processing();
  Post(WM_MOTION_ERROR);
  // The laser is switched off in both ways before the alarm pulses, which take time; the pulses
  // must not delay it. The full trace also shows that this handler leaves the lamp pattern alone.
  EXPECT_EQ(machine.Trace(), (std::vector<std::string>{"emission off", "scanner laser off", "pulse alarm"}));
  EXPECT_EQ(panel.calls, std::vector<std::string>{"stop"});
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].caption, "错误");
  EXPECT_EQ(prompts.Prompts()[0].icon, IPromptService::IconError);
  bool errorLevel = false;
  // && is evaluated before |=, so one and the same line must have level 3 and contain the text.
  for (const auto& [text, level] : log.lines) errorLevel |= level == 3 && text.find("运动系统") != std::string::npos;
  EXPECT_TRUE(errorLevel);
}

// Each output has its own state: 10 goes on, ignores the release and goes off at the next press,
// while the first press of 11 switches it on regardless of 10.
TEST_F(FrameEventHubTest, OutputTogglesFlipOnPressOnly) {
  Post(WM_TOGGLE_OUT10, 1);
  Post(WM_TOGGLE_OUT10, 0);
  Post(WM_TOGGLE_OUT10, 1);
  Post(WM_TOGGLE_OUT11, 1);
  EXPECT_EQ(machine.Outputs(), (std::vector<std::string>{"10=1", "10=0", "11=1"}));
  EXPECT_TRUE(hub.Out11On());
  EXPECT_TRUE(machine.OutputWord() & (1 << 11));
}

TEST_F(FrameEventHubTest, AxesHomedTable) {
  // The arm's M503 counts only when an arm is configured: "0" passes in the first row and fails in
  // the third. Homing forced at start overrides three good flags, and a reply that is not a number
  // counts as not homed.
  struct TCase {
    const char* x;
    const char* y;
    const char* arm;
    int haveArm;
    int homeAtStart;
    bool homed;
  } cases[] = {
      {"1", "1", "0", 0, 0, true},  {"1", "0", "1", 0, 0, false}, {"1", "1", "0", 1, 0, false},
      {"1", "1", "1", 1, 0, true},  {"1", "1", "1", 0, 1, false}, {"junk", "1", "1", 0, 0, false},
  };
  for (const auto& c : cases) {
    machine.Reply("M103", c.x);
    machine.Reply("M203", c.y);
    machine.Reply("M503", c.arm);
    params.GlobalPara.Info.HaveMachanicalArm = c.haveArm;
    params.GlobalPara.Info.StartFinisReturnHome = c.homeAtStart;
    EXPECT_EQ(hub.AreAxesHomed(), c.homed) << c.x << c.y << c.arm << c.haveArm << c.homeAtStart;
  }
}

TEST_F(FrameEventHubTest, AxesNotHomedAsksAndHomesOnYes) {
  // Answers are used in the order scripted, so the first message gets No and the second Yes; the
  // single "home" below must come from the second.
  prompts.ScriptAnswer(IPromptService::kNo);
  prompts.ScriptAnswer(IPromptService::kYes);
  Post(WM_AXES_NOT_HOMED);
  Post(WM_AXES_NOT_HOMED);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"home"});
  EXPECT_EQ(prompts.Prompts()[0].buttons, IPromptService::ButtonsYesNo);
}

TEST_F(FrameEventHubTest, OperatorModeAndMarkListReachTheirHooks) {
  int64_t mode = -1;
  int rebuilt = 0;
  hub.Hooks().operatorMode = [&](int64_t l) { mode = l; };
  hub.Hooks().rebuildMarkList = [&] { ++rebuilt; };
  params.GlobalPara.Info.NoAllProcess = 1;
  // Post hands back the hub's answer, which is 1 for this message whatever the hook does.
  EXPECT_EQ(Post(WM_OPERATOR_MODE, 1), 1);
  Post(WM_RESET_MARK_LIST);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(params.GlobalPara.Info.NoAllProcess.Get(), 0);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"clear all process"});
}

}  // namespace
