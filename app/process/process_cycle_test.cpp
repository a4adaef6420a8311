// The semi-automatic cycle on the simulated machine: the message order of a cycle,
// the job's completion (count, status, outputs), a failed recognition that the
// operator stops, and the refusals of the start command.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/executor/executor_utils.h"
#include "app/process/process_test_support.h"
#include "platform/core/text.h"

namespace {

using namespace process_test;
namespace pt = process_text;
using platform::varnel::SimController;

std::vector<uint32_t> CycleIds(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> out;
  for (uint32_t id : ids)
    if (id == WM_CYCLE_PREPARE || id == WM_CYCLE_CUT || id == WM_CYCLE_END) out.push_back(id);
  return out;
}

bool Contains(const std::vector<std::string>& log, const std::string& command) {
  return std::find(log.begin(), log.end(), command) != log.end();
}

class CycleOnSimulatedMachine : public SimulatedPanel {
 protected:
  // "M56" is input 6 of the machine's input word.
  static void Door(int value) {
    platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 6, value != 0);
  }
};

TEST_F(CycleOnSimulatedMachine, StartRunsOneCycleToJobDoneAndCountsThePanel) {
  store->GlobalPara.Info.UseVacuumAdsorb = 1;
  store->GlobalPara.Info.CutFinishTurnOffVacuum = 1;
  store->GlobalPara.Info.AutoPullout = 0;
  MakeControl();
  const int before = StoredProcessCount();
  control->OnBtnStart();
  EXPECT_EQ(runState.Get(), RunState::kRunning);
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120)) << "the cycle ends";

  EXPECT_EQ(CycleIds(panel.Ids()), (std::vector<uint32_t>{WM_CYCLE_PREPARE, WM_CYCLE_CUT, WM_CYCLE_END}));
  ASSERT_EQ(panel.Of(WM_CYCLE_END).size(), 1u);
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0) << "success";
  ASSERT_EQ(panel.Of(WM_JOB_DONE).size(), 1u);
  EXPECT_EQ(panel.Of(WM_JOB_DONE)[0].lParam, 1) << "finished";

  EXPECT_EQ(StoredProcessCount(), before + 1);
  EXPECT_EQ(control->ProcessCount(), static_cast<unsigned>(before + 1));
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), (std::pair<int, std::string>{0, "切割完成"}));
  }
  EXPECT_TRUE(logs.Has("切割完成", CLogger::INFO));
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  const TPanelButtons buttons = control->Buttons();
  EXPECT_TRUE(buttons.start);
  EXPECT_FALSE(buttons.stop || buttons.pause || buttons.resume || buttons.repeating);

  // The end of a good cycle switches the vacuum off (CutFinishTurnOffVacuum) after
  // the start switched it on (UseVacuumAdsorb), and leaves the lamps as the job left them.
  const std::vector<std::string> log = ControllerLog();
  EXPECT_TRUE(executor_test::InOrder(log, {"M30=1", "M30=0"}));
  EXPECT_FALSE(platform::machine::Machine::Instance().Outputs(platform::machine::kBankGeneral) & (1u << 8))
      << "vacuum output 8 off";
  EXPECT_FALSE(platform::machine::Machine::Instance().Marked().empty()) << "the job marked its contours";
  EXPECT_EQ(control->Cycles(), 1);
}

// The finish tip names the job file and the cutting time: hours, minutes and
// seconds, or with the factory timing option the seconds times TimeScaleFactor, cut
// to a whole number.
TEST_F(CycleOnSimulatedMachine, TheFinishTipShowsTheTimeInTheChosenForm) {
  store->GlobalPara.Info.ShowMsgOnCutFinished = 1;
  store->GlobalPara.Info.AutoPullout = 0;
  store->GlobalPara.Info.TimeScaleFactor = 2.5;
  MakeControl();
  struct Case {
    int factoryTiming;
    int64_t result;
    std::vector<std::string> texts;  // the clock may pass one more second
  } const cases[] = {
      {0, 1, {"1:02:05", "1:02:06"}},
      {1, 1, {" 9312 s", " 9315 s"}},  // 3725 s x 2.5 = 9312.5
      {1, 2, {}},                        // a stopped job shows no tip
  };
  for (const Case& c : cases) {
    host.finishTips.clear();
    store->GlobalPara.Info.FactoryTimingMode = c.factoryTiming;
    cutter->Progress().startTime = LocalSeconds() - 3725;
    control->HandleMessage({WM_JOB_DONE, 0, c.result});
    if (c.texts.empty()) {
      EXPECT_TRUE(host.finishTips.empty());
      continue;
    }
    ASSERT_EQ(host.finishTips.size(), 1u) << c.factoryTiming;
    EXPECT_EQ(host.finishTips[0].first, "board.gbr");
    const std::string& time = host.finishTips[0].second;
    EXPECT_TRUE(time == c.texts[0] || time == c.texts[1]) << time;
  }
}

TEST_F(CycleOnSimulatedMachine, AFailedRecognitionShowsItsAlarmAndStopEndsTheCycleStopped) {
  MakeControl(true);
  locator.recognise = false;
  std::atomic<bool> alarmShown{false};
  prompts.onPrompt = [&](const IPromptService::TPrompt& p) {
    if (p.text == pt::Text(pt::kRecognitionFailed)) alarmShown = true;
  };
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return alarmShown && runState.Get() == RunState::kPaused; }, 60))
      << "the failure pauses the cycle after its alarm";
  EXPECT_TRUE(logs.Has(pt::Text(pt::kLocateFailed), CLogger::ERROR));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kRecognitionFailed), CLogger::ERROR));
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kRecognitionFailed)));
  EXPECT_TRUE(panel.Of(WM_CYCLE_CUT).empty()) << "nothing is cut without a location";

  control->OnBtnStop();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 2) << "stopped";
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  EXPECT_TRUE(control->Buttons().start);
  EXPECT_TRUE(panel.Of(WM_JOB_DONE).empty());
}

// Production modes of a test: the array run's "skip this block" answer and the roll
// task's current section.
class ScriptedModes : public IProductionModes {
 public:
  bool Has(EMode) override { return true; }
  bool Act(EMode, EAction) override { return true; }
  bool SkipRequested(EMode mode) override { return mode == ArrayRun && skip; }
  int SectionIndex(EMode mode) override { return mode == Reel ? section.load() : 0; }
  std::atomic<bool> skip{false};
  std::atomic<int> section{0};
};

// An array element whose marks were not recognised, continued with "skip this block":
// the cycle ends the element well, without locating it again and without a cut.
TEST_F(CycleOnSimulatedMachine, AFailedLocateAnsweredSkipEndsTheArrayElementWithoutLocatingAgain) {
  ScriptedModes modes;
  modes.skip = true;
  MakeControl(&locator, &modes);
  control->SetArrayMode(true);
  locator.recognise = false;
  // As the array run starts each element's cycle.
  control->m_bStartRequested = 1;
  control->OnBtnRepeat();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60)) << "the skipped element never ended";
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_TRUE(panel.Of(WM_CYCLE_CUT).empty());
  EXPECT_EQ(locator.steps.load(), 1) << "the element was located again";
}

// A roll of two sections whose contours carry their section's locate module: each
// cycle builds only the contours of the section the roll task is at.
TEST_F(CycleOnSimulatedMachine, EachReelSectionCutsOnlyItsOwnContours) {
  store->DevicePara.Info.AxisCtrlMode = 3;
  store->GlobalPara.Info.UseAutoProcess = 1;
  store->CoilAutoProc.Info.ManySectionCut = 1;
  store->CoilAutoProc.Info.LengCutType = 1;
  store->FlyCutPara.Info.UseOnTheFly = 0;
  // Section 0 (module 2): the first block's square; section 1 (module 3): the rest.
  int n = 0;
  for (const shared_ptr_s<DVBlock>& block : host.blocks)
    for (const Handle(GxEntity)& entity : block->m_seqDrill)
      Handle(DVDrill)::DownCast(entity)->m_nLocateModule = n++ == 0 ? 2 : 3;
  ScriptedModes modes;
  MakeControl(nullptr, &modes);
  const struct {
    int section;
    int built;
  } cases[] = {{0, 1}, {1, 2}};
  for (const auto& c : cases) {
    modes.section = c.section;
    int count = 0;
    bool outOfRange = false;
    control->BuildProcessBlocks(&count, &outOfRange);
    int built = 0;
    for (const shared_ptr_s<DVBlock>& block : cutter->Blocks()) built += block->m_seqDrill.Length();
    EXPECT_EQ(built, c.built) << "section " << c.section;
  }
}

// The job's locate modules go to the executor with the blocks, in the job's order: a
// roll section located per module cuts module after module.
TEST_F(CycleOnSimulatedMachine, TheJobsLocateModulesGoToTheExecutorWithItsBlocks) {
  host.modules = {2, 5, 3};
  MakeControl();
  int count = 0;
  bool outOfRange = false;
  control->BuildProcessBlocks(&count, &outOfRange);
  EXPECT_EQ(cutter->LocateModules(), (std::vector<int>{2, 5, 3}));
  host.modules.clear();
  control->BuildProcessBlocks(&count, &outOfRange);
  EXPECT_TRUE(cutter->LocateModules().empty()) << "a job without modules leaves none of the last one";
}

// On a reel machine without automation the production record's area carries the
// job's total contour length when ShowAllDrillsLength is set.
TEST_F(CycleOnSimulatedMachine, AReelRecordWithoutAutomationCarriesTheTotalLength) {
  store->DevicePara.Info.AxisCtrlMode = 3;
  store->GlobalPara.Info.ShowAllDrillsLength = 1;
  host.totalLength = 123.456;
  MakeControl();
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  const auto records = host.Records();
  ASSERT_EQ(records.size(), 1u);
  const std::string& area = records[0].second;
  ASSERT_GE(area.size(), 7u);
  EXPECT_EQ(area.substr(area.size() - 7), ":123.46") << area;
}

// Stop handled by the window while the cycle hands it the cut (the cycle's own stop
// check already passed): the job does not start.
TEST_F(CycleOnSimulatedMachine, AStopTheWindowHandlesBeforeTheCutMessageStartsNoJob) {
  MakeControl();
  panel.beforeHandling = [&](const TWindowMessage& m) {
    if (m.id == WM_CYCLE_CUT) control->OnBtnStop();
  };
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  panel.beforeHandling = nullptr;
  EXPECT_EQ(panel.Of(WM_CYCLE_CUT).size(), 1u);
  EXPECT_NE(panel.Of(WM_CYCLE_END)[0].lParam, 0) << "not a finished cycle";
  EXPECT_TRUE(panel.Of(WM_JOB_DONE).empty());
  EXPECT_EQ(cutter->BlockCount(), 0u) << "no job was built";
  EXPECT_TRUE(platform::machine::Machine::Instance().Marked().empty());
  EXPECT_EQ(runState.Get(), RunState::kIdle);
}

// The dual-platform machine (type 1): platform 2's X and Y are axes 5 and 6, which its
// controller drives with motors 1 and 4; motors 5, 6 and 7 are the robot arm's.
class CycleOnDualPlatformMachine : public SimulatedPanel {
 protected:
  void EditMachineFiles() override {
    const std::filesystem::path dev = home / "PrefDev.ini";
    std::ifstream in(dev, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("AxisCtrlMode=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "AxisCtrlMode=1");
    std::ofstream(dev, std::ios::binary) << text;
  }
};

// A panel that platform 2's camera cannot locate is pulled out on platform 2's own Y
// axis (motor 4 here) to its fetch position; the arm's motor 6 does not move.
TEST_F(CycleOnDualPlatformMachine, AFailedRecognitionOnPlatform2PullsThePanelOutOnPlatform2sYAxis) {
  ASSERT_EQ(store->DevicePara.Info.AxisCtrlMode.Get(), 1);
  store->GlobalPara.Info.RecogniseFailPullOut = 1;
  store->DevicePara.Info.FetchPosAbsY2 = 25;
  MakeControl(true);
  cutter->SelectPlatform(2);
  locator.recognise = false;
  std::atomic<bool> alarmShown{false};
  prompts.onPrompt = [&](const IPromptService::TPrompt& p) {
    if (p.text == pt::Text(pt::kRecognitionFailed)) alarmShown = true;
  };
  SimController::Get(1).ClearLog();
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return alarmShown && runState.Get() == RunState::kPaused; }, 60));
  const double scale4 = platform::machine::Machine::Instance().Motor(4).scale;
  ASSERT_GT(scale4, 0);
  // The move takes the platform's origin off and the controller puts it back on.
  const std::string pullOut = platform::FormatC("#4j=%d", static_cast<int>(scale4 * 25));
  const std::vector<std::string> log = ControllerLog();
  EXPECT_TRUE(Contains(log, pullOut)) << "platform 2's Y goes to FetchPosAbsY2: " << pullOut;
  for (const std::string& line : log) EXPECT_NE(line.rfind("#6j", 0), 0u) << "the arm's motor 6 moved: " << line;
  control->OnBtnStop();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
}

TEST_F(CycleOnSimulatedMachine, ARecognisedPanelIsCutAfterItsRecognitionSteps) {
  MakeControl(true);
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_GE(locator.steps.load(), 1);
  EXPECT_EQ(panel.Of(WM_LOCATE_RESULT).size(), static_cast<size_t>(locator.steps.load()));
  EXPECT_TRUE(logs.Has("[OK]"));
}

TEST_F(CycleOnSimulatedMachine, ACutStartWithoutMarkedContoursEndsFailedWithoutTheFailureLineAfterStop) {
  for (const auto& block : host.blocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) Handle(DVDrill)::DownCast(e)->m_bMarked = 0;
  MakeControl();
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 1) << "failed";
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kSelectDrills)));
  EXPECT_FALSE(logs.Has(pt::Text(pt::kCutFailed))) << "the refused start ran the stop command";
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  EXPECT_EQ(cutter->BlockCount(), 0u);
}

TEST_F(CycleOnSimulatedMachine, PauseHoldsTheCycleAndContinueLetsItFinish) {
  MakeControl();
  control->OnBtnStart();
  control->OnBtnPause();
  EXPECT_EQ(runState.Get(), RunState::kPaused);
  EXPECT_FALSE(gate->IsSet());
  EXPECT_TRUE(control->Buttons().resume);
  EXPECT_FALSE(panel.PumpUntil([&] { return !panel.Of(WM_CYCLE_CUT).empty(); }, 1)) << "held at the gate";
  control->OnBtnContinue();
  EXPECT_TRUE(gate->IsSet());
  EXPECT_EQ(runState.Get(), RunState::kRunning);
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
}

// ---- refusals of the start command ----

TEST_F(CycleOnSimulatedMachine, StartRefusesUnhomedAxesWithoutBlocksAndWithAnOpenDoor) {
  MakeControl();
  // Unhomed: the home-complete flag of Y reads 0.
  store->GlobalPara.Info.CheckProcessFinishHome = 1;
  platform::machine::Machine::Instance().HomeHere(1);
  platform::machine::Machine::Instance().HomeHere(3);
  control->OnBtnStart();
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kAxesNotHomed)));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kAxesNotHomed), CLogger::INFO));
  EXPECT_FALSE(control->IsCycleRunning());

  // Homed, but the document is not split into blocks.
  platform::machine::Machine::Instance().HomeHere(2);
  host.blockMode = false;
  control->OnBtnStart();
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kNoBlocks)));
  EXPECT_FALSE(control->IsCycleRunning());

  // Blocks, but "M56" reads the door open.
  host.blockMode = true;
  store->GlobalPara.Info.SafetyDoorCheck = 1;
  Door(1);
  control->OnBtnStart();
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kDoorOpen)));
  EXPECT_FALSE(control->IsCycleRunning());
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  EXPECT_EQ(control->m_bStartRequested.load(), 1) << "a refused start leaves the request set";
}

TEST_F(CycleOnSimulatedMachine, WithTheReversedDoorInputAZeroReadsOpen) {
  MakeControl();
  store->GlobalPara.Info.SafetyDoorCheck = 1;
  store->GlobalPara.Info.SafetyDoorReverse = 1;
  Door(0);
  control->OnBtnStart();
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kDoorOpen)));
  EXPECT_FALSE(control->IsCycleRunning());
  // The closed door under reversal (1) lets the cycle start.
  Door(1);
  control->OnBtnStart();
  EXPECT_TRUE(control->IsCycleRunning());
  control->OnBtnStop();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
}

TEST_F(CycleOnSimulatedMachine, AProductionModeThatIsNotThereLogsAndStartsNothing) {
  store->GlobalPara.Info.UseAutoProcess = 1;
  MakeControl();
  control->OnBtnStart();
  EXPECT_FALSE(control->IsCycleRunning());
  EXPECT_TRUE(logs.Has("not available"));
  EXPECT_EQ(runState.Get(), RunState::kIdle);
}

// ---- emergency stop ----

std::vector<std::string> OutputCommands(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& c : log)
    if (c.size() >= 4 && c[0] == 'M' && c.find('=') != std::string::npos &&
        (c.rfind("M4", 0) == 0 || c.rfind("M39=", 0) == 0))
      out.push_back(c);
  return out;
}

TEST_F(CycleOnSimulatedMachine, EmergencyStopWithoutAJobGoesStraightToItsOutputs) {
  MakeControl();
  SimController::Get(1).ClearLog();
  control->OnEmergencyStop(true);
  const std::vector<std::string> log = ControllerLog();
  const std::vector<std::string> outputs = OutputCommands(log);
  CBaseDeviceFactory* factory = cutter->Factory();
  const std::vector<std::string> expected = {"M42=0", "M47=0", "M43=1", factory->GetOutputCmd(2, 1),
                                             factory->GetOutputCmd(1, 1), factory->GetOutputCmd(6, 0)};
  ASSERT_GE(outputs.size(), expected.size());
  EXPECT_TRUE(executor_test::InOrder(outputs, expected));
  for (int motor = 1; motor <= 8; ++motor)
    EXPECT_TRUE(Contains(log, platform::FormatC("#%dk", motor))) << "motor " << motor << " killed";
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kHomeAfterEstop)));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kEstopPressed), CLogger::INFO));
  EXPECT_FALSE(cutter->ReadIOBit(3, false));

  SimController::Get(1).ClearLog();
  control->OnEmergencyStop(false);
  EXPECT_TRUE(executor_test::InOrder(
      OutputCommands(ControllerLog()),
      {factory->GetOutputCmd(2, 0), factory->GetOutputCmd(1, 0), factory->GetOutputCmd(3, 1)}));
}

TEST_F(CycleOnSimulatedMachine, EmergencyStopDuringACycleStopsItBeforeTheOutputsGoOff) {
  MakeControl();
  control->OnBtnStart();
  ASSERT_TRUE(control->IsCycleRunning());
  control->OnEmergencyStop(true);
  // The stop ran first and the message pump let the cycle end before the sixth output.
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_NE(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_EQ(control->m_bStoppedByUser.load(), 1);
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kHomeAfterEstop)));
  EXPECT_TRUE(executor_test::InOrder(OutputCommands(ControllerLog()),
                                     {"M42=0", "M47=0", "M43=1", cutter->Factory()->GetOutputCmd(6, 0)}));
}


// A recognition that starts locks the panel's local-location box, which the pass reads.
TEST_F(CycleOnSimulatedMachine, ARecognitionStartLocksTheLocalLocationBox) {
  MakeControl(true);
  EXPECT_EQ(control->HandleMessage({WM_MARK_RECOG_START, 0, 0}), 0);
  EXPECT_EQ(locator.localLocateEnabled, std::vector<int>({0}));
}

}  // namespace

namespace {

using namespace process_test;
namespace pt = process_text;

// A cut start refused after the locate (here: the document is no longer split into
// blocks) shows its box and stops the cycle: it ends stopped, without the cut failure.
TEST_F(CycleOnSimulatedMachine, ARefusedCutStartEndsTheCycleStoppedWithoutTheFailureLine) {
  MakeControl();
  panel.beforeHandling = [&](const TWindowMessage& m) {
    if (m.id == WM_CYCLE_CUT) host.blockMode = false;
  };
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  panel.beforeHandling = nullptr;
  EXPECT_TRUE(prompts.Shown(pt::Text(pt::kNotSplit)));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 2) << "stopped";
  EXPECT_FALSE(logs.Has(pt::Text(pt::kCutFailed)));
  EXPECT_EQ(control->m_bCutOk.load(), 0) << "a run waiting for this cut counts it as not done";
  EXPECT_TRUE(platform::machine::Machine::Instance().Marked().empty());
  EXPECT_EQ(runState.Get(), RunState::kIdle);
}

// A locator whose expansion check finds the panel stretched beyond its limit.
class OverExpandedLocator : public FakeLocator {
 public:
  int ExpansionCheck() override { return kExpansionTooLargeY; }
};

// The robot-arm line's board-good flags, as the production modes keep them.
class RecordingModes : public IProductionModes {
 public:
  void RejectBoard(int platform) override { rejected.push_back(platform); }
  std::vector<int> rejected;
};

// An over-expanded panel ends the cycle failed, and the arm is told the panel on the
// platform in use is a bad board, so that it does not stack it with the good ones.
TEST_F(CycleOnDualPlatformMachine, AnOverExpandedPanelIsABadBoardForTheArmOfItsPlatform) {
  for (int platform : {1, 2}) {
    SCOPED_TRACE(platform);
    OverExpandedLocator stretched;
    RecordingModes modes;
    MakeControl(&stretched, &modes);
    cutter->SelectPlatform(platform);
    {
      std::lock_guard<std::mutex> lock(panel.mutex);
      panel.messages.clear();
    }
    control->OnBtnStart();
    ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
    EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 1) << "failed";
    EXPECT_EQ(modes.rejected, std::vector<int>{platform});
    EXPECT_TRUE(panel.Of(WM_JOB_DONE).empty()) << "not cut";
    control.reset();
  }
}

}  // namespace
