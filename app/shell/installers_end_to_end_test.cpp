// Every hook and host interface that the process, line, vision, executor and factory
// code reads is installed by the program's own start-up: listed here in one place, with
// the reason where one is left empty on purpose. The hook records whose every member
// is a hook are counted, so a new member without a line here fails. Then what the
// installed hooks do, through the program's own wiring: the arm reads the panel's
// platform state, the cleaning line reaches the arm, the automated line bypasses the
// curtain, the reel pulls by the located marks and the line's PLC tool starts.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "app/executor/cutter.h"
#include "app/lines/cap_para_dlg.h"
#include "app/lines/cap_task_mgr.h"
#include "app/lines/dual_line_dialog.h"
#include "app/params/para_store.h"
#include "app/process/auto_line_dialog.h"
#include "app/process/outside_program_test_util.h"
#include "app/process/platform_clean.h"
#include "app/process/platform_clean_dialog.h"
#include "app/process/process_control.h"
#include "app/process/production_modes.h"
#include "app/process/robot_arm.h"
#include "app/process/settings_password.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_process_host.h"
#include "app/shell/view_process_host.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_executor_host.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"
#include "platform/core/clock.h"

namespace {

// One hook: whether the started program has it, or why it stays empty.
struct THook {
  std::string name;
  // Comes from a callable found in a std::function, from an override found at compile time, or
  // from a pointer check.
  bool installed;
  // The reasons passed in are string literals, so the raw pointer stays valid when records are
  // copied between lists. Null means the hook has to be installed. A reason on a hook that is
  // installed fails the test as well, so the text has to go once the hook is filled.
  const char* leftEmpty = nullptr;  // the reason it stays empty on purpose
};

// Takes hooks of different signatures and tests only that a target is set. The hook is not called
// here, so a callable that does nothing still counts as installed; the later tests look at what
// some of the hooks do.
template <class F>
THook Hook(std::string name, const F& hook, const char* leftEmpty = nullptr) {
  return {std::move(name), static_cast<bool>(hook), leftEmpty};
}

// A host interface's operation the program's host overrides: the member's own class.
#define CV_OVERRIDES(Host, Base, member) \
  (!std::is_same_v<decltype(&Host::member), decltype(&Base::member)>)

// Rests on std::function having the same size for every signature. The size of a record made only
// of hooks then gives its member count.
constexpr std::size_t kHookSize = sizeof(std::function<void()>);

// Starts the program on prepared settings and keeps hold of the line's window and the arm. SetUp
// only writes the settings; a test calls Start itself, so it can still change something before the
// program is built.
class InstallersEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    // At 1000000 minutes the idle auto-lock stays out of reach; a lock would drop the interface to
    // the operator level in the middle of a test.
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nTimeOutChangeOperater=1000000\r\nUseAutoProcess=0\r\n");
    // A dual-platform line: the view makes the line's window at start.
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    // The pattern needs the exact text AxisCtrlMode=0, without spaces. If the settings are written
    // otherwise, the file goes back unchanged, and a missing line mode first shows in Start's
    // check for the line's window.
    dev = std::regex_replace(dev, std::regex("AxisCtrlMode=0"), "AxisCtrlMode=1");
    shell::test::WriteFile(home / "PrefDev.ini", dev);
  }
  void TearDown() override {
    // The windows made here use the program's services: they go first.
    windows.clear();
    // The check covers a test that ended before Start built the program. The flag has to be set
    // while the frame still exists, so ahead of the reset.
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    // The program goes before the base fixture tears down, and the clock members outlive it, so
    // its shutdown still runs on the virtual clock.
    program.reset();
    ProgramTest::TearDown();
  }
  // An ASSERT returns from this function only, not from the test that called it. Callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null line or arm.
  void Start() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    // The dynamic cast turns both a missing window and one of another class into null, so the next
    // check covers the two cases.
    line = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
    ASSERT_NE(line, nullptr) << "the view makes the line's window on machine type 1";
    // This cast is unchecked: it holds only while the panel's Modes() is a CProductionModes, so a
    // change of that class has to be followed here.
    arm = static_cast<CProductionModes&>(program->Frame().Control()->Modes()).Arm();
    ASSERT_NE(arm, nullptr);
  }
  // Makes a window through the program's own registry, so that it carries the services the
  // start-up gave its template, and keeps it until TearDown. The result is null when the window is
  // not a T; the window itself is kept all the same.
  template <class T>
  T* Made(int templateId) {
    QWidget* made = CDialogRegistry::Instance().Create(templateId, &program->Frame());
    // A Qt parent deletes its children, so the window is detached from the frame to leave the
    // vector as its only owner.
    made->setParent(nullptr);
    windows.emplace_back(made);
    return dynamic_cast<T*>(made);
  }

  // Declared ahead of the program and therefore destroyed after it. The program starts at tick
  // 1000 and stays there, since no test here advances the clock; the QTest waits run on real time.
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
  // Declared after the program, so the windows are destroyed first even where TearDown's clear did
  // not run.
  std::vector<std::unique_ptr<QWidget>> windows;
  // Set by Start to objects reached through the program. Neither this nor arm is owned here, and
  // neither may be used once TearDown has reset the program.
  CDpaParaDlg* line = nullptr;
  CMachanicalArm* arm = nullptr;
};

// Collects one record per hook from the started program and judges them all in a single loop, so
// one run names every gap instead of stopping at the first. Three records are also measured by
// size. The remaining services and the host interfaces have no such count, so a new member there
// needs its line added by hand.
TEST_F(InstallersEndToEnd, EveryHookTheProgramReadsIsInstalledByItsStartUp) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CMainFrame& frame = program->Frame();
  const CMarkLocator::TPanelHooks& locator = program->App().Locator().Panel();
  const TFrameHubHooks& hub = frame.Hub()->Hooks();
  const TFrameServices& services = frame.Services();
  const TArmServices& armServices = arm->Services();
  const TDpaDialogServices& lineServices = line->Services();
  // The services of the automated line, the cleaning and the reel are read from a window instance,
  // so one of each is made here. The references taken from them stay valid because the fixture
  // keeps the windows until TearDown.
  auto* autoLine = Made<CAutoStandardCutDlg>(505);
  ASSERT_NE(autoLine, nullptr);
  const TAutoLineServices& autoServices = autoLine->Services();
  auto* cleaning = Made<CPlatCleanDlg>(3337);
  ASSERT_NE(cleaning, nullptr);
  const TPlatCleanServices& cleanServices = cleaning->Worker().Services();
  auto* reel = Made<CCapParaDlg>(418);
  ASSERT_NE(reel, nullptr);
  ASSERT_NE(reel->Services().manager, nullptr);
  // The reel's hooks sit on its task manager and not on the window, hence the null check on the
  // manager before this reference is bound.
  const TReelServices& reelServices = reel->Services().manager->Services();

  // Kept as a list of its own so that its length can be held against the size of the record; it
  // joins the common list further down.
  const std::vector<THook> locatorHooks = {
      Hook("locator.ask", locator.ask),
      Hook("locator.sendToPanel", locator.sendToPanel,
           "the locator hands its start and result to its own handler, the one the panel would call"),
      Hook("locator.postToPanel", locator.postToPanel,
           "the repeat worker runs the locate request itself, the panel's handler does the same"),
      Hook("locator.postVisionCommand", locator.postVisionCommand,
           "no outside vision program: the view's stand-in logs what it would be told"),
      Hook("locator.showDeformation", locator.showDeformation),
      Hook("locator.openDeformationView", locator.openDeformationView),
      Hook("locator.updatePanel", locator.updatePanel),
      Hook("locator.showWorkRange", locator.showWorkRange),
      Hook("locator.hasRight310", locator.hasRight310),
      Hook("locator.hasActiveView", locator.hasActiveView),
      Hook("locator.onWindowThread", locator.onWindowThread),
      Hook("locator.pressPause", locator.pressPause),
      Hook("locator.pressStop", locator.pressStop),
      Hook("locator.enableJogAndLocate", locator.enableJogAndLocate),
      Hook("locator.processingStopped", locator.processingStopped),
      Hook("locator.markRejected", locator.markRejected,
           "the customer work mode's reject count is kept by the locator itself (clearRobotArmState)"),
      Hook("locator.setOutputBit", locator.setOutputBit),
      Hook("locator.setLightChannel", locator.setLightChannel),
      Hook("locator.clearRobotArmState", locator.clearRobotArmState),
  };
  // With 19 lines the record has to be 19 times kHookSize. A hook added to the struct makes it 20
  // times and fails the check; a plain flag added beside the hooks fails it too, as does a hook
  // listed twice.
  EXPECT_EQ(sizeof(CMarkLocator::TPanelHooks), locatorHooks.size() * kHookSize)
      << "a locator hook without a line here";
  const std::vector<THook> hubHooks = {
      Hook("hub.closeAlarmBoxes", hub.closeAlarmBoxes), Hook("hub.makeCodeMarks", hub.makeCodeMarks),
      Hook("hub.optimizeDone", hub.optimizeDone),       Hook("hub.zoomExtents", hub.zoomExtents),
      Hook("hub.platformClean", hub.platformClean),     Hook("hub.rebuildMarkList", hub.rebuildMarkList),
      Hook("hub.processAllCleared", hub.processAllCleared),
      Hook("hub.operatorMode", hub.operatorMode),       Hook("hub.laserSpotCheck", hub.laserSpotCheck),
      Hook("hub.knifeCycleDone", hub.knifeCycleDone),
      Hook("hub.reelSection", hub.reelSection),
  };
  // The check counts and does not compare names: replacing one hook by another keeps the size at
  // 11 hooks, but then the line of the removed one no longer compiles.
  EXPECT_EQ(sizeof(TFrameHubHooks), hubHooks.size() * kHookSize) << "a hub hook without a line here";
  // Only this inner record is measured. The services around it hold the nested record line beside
  // their hooks, so their size would not divide into a hook count.
  const std::vector<THook> dualArmHooks = {
      Hook("line.arm.start", lineServices.line.arm.start),
      Hook("line.arm.stop", lineServices.line.arm.stop),
      Hook("line.arm.running", lineServices.line.arm.running),
      Hook("line.arm.stopJogs", lineServices.line.arm.stopJogs),
      Hook("line.arm.moveAxis6", lineServices.line.arm.moveAxis6),
      Hook("line.arm.busyOn", lineServices.line.arm.busyOn),
      Hook("line.arm.cleanRequested", lineServices.line.arm.cleanRequested),
      Hook("line.arm.clearCleanRequest", lineServices.line.arm.clearCleanRequest),
  };
  EXPECT_EQ(sizeof(TDualArm), dualArmHooks.size() * kHookSize) << "a line arm hook without a line here";

  // The last two entries are built without Hook. The reel's locator is a plain pointer, and the
  // executor's host is compared by address: a cutter working on any other host than the program's
  // own counts as not installed, even though it has one.
  std::vector<THook> hooks = {
      Hook("frame.dispatch", services.dispatch),
      Hook("frame.engineCommand", services.engineCommand),
      Hook("frame.captureScreen", services.captureScreen),
      Hook("frame.stopStatusMonitor", services.stopStatusMonitor),
      Hook("frame.quitDataOptimisation", services.quitDataOptimisation),
      Hook("frame.clearDocumentModified", services.clearDocumentModified),
      Hook("frame.applyLayerParameters", services.applyLayerParameters),
      Hook("frame.versionText", services.versionText),
      Hook("frame.login", services.login, "empty: the frame's own login dialog asks"),
      Hook("arm.platformLoaded", armServices.platformLoaded),
      Hook("arm.safetyPause", armServices.safetyPause),
      Hook("arm.stopLine", armServices.stopLine),
      Hook("arm.pauseLine", armServices.pauseLine),
      Hook("arm.platformBusy", armServices.platformBusy),
      Hook("line.startPlcTool", lineServices.startPlcTool),
      Hook("line.openCleaning", lineServices.openCleaning),
      Hook("line.openCoverPlate", lineServices.openCoverPlate),
      Hook("line.openDatabase", lineServices.openDatabase),
      Hook("line.openJob", lineServices.openJob),
      Hook("line.remarkDrills", lineServices.remarkDrills),
      Hook("line.panelControl", lineServices.panelControl),
      Hook("line.platformChanged", lineServices.platformChanged),
      Hook("line.drawingHeight", lineServices.drawingHeight),
      Hook("autoLine.openJob", autoServices.openJob),
      Hook("autoLine.remarkDrills", autoServices.remarkDrills),
      Hook("autoLine.showMes", autoServices.showMes),
      Hook("autoLine.jogStepMm", autoServices.jogStepMm),
      Hook("autoLine.continuousJog", autoServices.continuousJog),
      Hook("autoLine.selectAllForCut", autoServices.selectAllForCut),
      Hook("autoLine.applyLayerParameters", autoServices.applyLayerParameters),
      Hook("autoLine.curtainBypass", autoServices.curtainBypass),
      Hook("autoLine.startProgram", autoServices.startProgram,
           "empty: the panel starts the PLC program and ends it with itself"),
      Hook("cleaning.toLoadPositions", cleanServices.toLoadPositions),
      Hook("cleaning.drawingLength", cleanServices.drawingLength),
      Hook("reel.processPass", reelServices.processPass),
      Hook("reel.pauseLine", reelServices.pauseLine),
      Hook("reel.stopPanelWork", reelServices.stopPanelWork),
      Hook("reel.panelButtons", reelServices.panelButtons),
      Hook("reel.pauseButtons", reelServices.pauseButtons),
      Hook("reel.setRunState", reelServices.setRunState),
      Hook("reel.markCount", reelServices.markCount),
      Hook("reel.markOffsets", reelServices.markOffsets),
      Hook("reel.readPowerMeter", reelServices.readPowerMeter),
      Hook("reel.storeLayerPower", reelServices.storeLayerPower),
      Hook("reel.selectAllForCut", reelServices.selectAllForCut),
      Hook("reel.memoryStatus", reelServices.memoryStatus, "empty: the system's own memory figures"),
      {"reel.locator", reelServices.locator != nullptr},
      {"executor.host", &program->App().Cutter().Host() == program->ExecutorHost()},
  };
  hooks.insert(hooks.end(), locatorHooks.begin(), locatorHooks.end());
  hooks.insert(hooks.end(), hubHooks.begin(), hubHooks.end());
  hooks.insert(hooks.end(), dualArmHooks.begin(), dualArmHooks.end());

  // The executor's host: each operation the executor asks is the program's answer, or
  // the interface's own on purpose.
  using H = CProgramExecutorHost;
  using I = IExecutorHost;
  // A pointer to a member that a class merely inherits has the base class in its type, while one
  // that the class declares itself has the derived class. Equal types therefore mean that the
  // operation is not overridden. The compiler settles this without calling anything, and an
  // overloaded member name would not compile here.
  const std::vector<THook> host = {
      {"host.MainWindowExists", CV_OVERRIDES(H, I, MainWindowExists)},
      {"host.IsAutomaticCycle", CV_OVERRIDES(H, I, IsAutomaticCycle)},
      {"host.IsPlatformLoading", CV_OVERRIDES(H, I, IsPlatformLoading)},
      {"host.SetHomeButtonText", CV_OVERRIDES(H, I, SetHomeButtonText)},
      {"host.UnloadPlatform", CV_OVERRIDES(H, I, UnloadPlatform)},
      {"host.LiftRobotArmCylinder", CV_OVERRIDES(H, I, LiftRobotArmCylinder)},
      {"host.ScanHeadSelected", CV_OVERRIDES(H, I, ScanHeadSelected)},
      {"host.PlatformSelected", CV_OVERRIDES(H, I, PlatformSelected)},
      {"host.MarkListCount", CV_OVERRIDES(H, I, MarkListCount)},
      {"host.PauseProcess", CV_OVERRIDES(H, I, PauseProcess)},
      {"host.StopProcess", CV_OVERRIDES(H, I, StopProcess)},
      {"host.AskYesNo", CV_OVERRIDES(H, I, AskYesNo)},
      {"host.ShowAlarm", CV_OVERRIDES(H, I, ShowAlarm)},
      {"host.LayerDrillsFinished", CV_OVERRIDES(H, I, LayerDrillsFinished)},
      {"host.ShowProcessTime", CV_OVERRIDES(H, I, ShowProcessTime)},
      {"host.CountDrillsPerLayer", CV_OVERRIDES(H, I, CountDrillsPerLayer)},
      {"host.InsertProductionRecord", CV_OVERRIDES(H, I, InsertProductionRecord)},
      {"host.DocumentBlocks", CV_OVERRIDES(H, I, DocumentBlocks)},
      {"host.ShowStartupStage", CV_OVERRIDES(H, I, ShowStartupStage),
       "the executor opens its devices before the window exists: nothing to show the stage in"},
      {"host.ShowLaserTemperature", CV_OVERRIDES(H, I, ShowLaserTemperature)},
      {"host.IsPerModuleLocation", CV_OVERRIDES(H, I, IsPerModuleLocation)},
      {"host.DocumentHasModuleDrills", CV_OVERRIDES(H, I, DocumentHasModuleDrills)},
      {"host.CurrentRollSection", CV_OVERRIDES(H, I, CurrentRollSection)},
      {"host.CodeMarkContours", CV_OVERRIDES(H, I, CodeMarkContours)},
      {"host.ArrayCellOffset", CV_OVERRIDES(H, I, ArrayCellOffset),
       "the array run moves the work origin per cell itself"},
      {"host.ClearCodeStatus", CV_OVERRIDES(H, I, ClearCodeStatus)},
      {"host.SetCodeRunEvent", CV_OVERRIDES(H, I, SetCodeRunEvent),
       "the code window's worker is woken through the application's code-mark event"},
      {"host.SmoothCornerPath", CV_OVERRIDES(H, I, SmoothCornerPath)},
  };
  hooks.insert(hooks.end(), host.begin(), host.end());

  // The panel's host: the frame answers the panel's own operations and hands the
  // document's and the view's to the view's host, which must answer them itself.
  using F = CFrameProcessHost;
  using V = CViewProcessHost;
  using P = IProcessHost;
  // The names beginning with view are checked on the view's host on purpose. The frame's host
  // overrides an operation even when it only forwards it, so a check there would say nothing about
  // whether the view answers.
  const std::vector<THook> panelHost = {
      {"panel.PanelChanged", CV_OVERRIDES(F, P, PanelChanged)},
      {"panel.SetRunState", CV_OVERRIDES(F, P, SetRunState)},
      {"panel.EnableJogControls", CV_OVERRIDES(F, P, EnableJogControls)},
      {"panel.EnableZeroButtons", CV_OVERRIDES(F, P, EnableZeroButtons)},
      {"panel.ShowProcessCount", CV_OVERRIDES(F, P, ShowProcessCount)},
      {"panel.ShowAxisLamp", CV_OVERRIDES(F, P, ShowAxisLamp)},
      {"panel.SetVacuumColour", CV_OVERRIDES(F, P, SetVacuumColour)},
      {"panel.ShowPlatformRadio", CV_OVERRIDES(F, P, ShowPlatformRadio)},
      {"panel.EnableProtectedControls", CV_OVERRIDES(F, P, EnableProtectedControls)},
      {"panel.ShowBoardThickness", CV_OVERRIDES(F, P, ShowBoardThickness)},
      {"panel.RunStopHomeDialog", CV_OVERRIDES(F, P, RunStopHomeDialog)},
      {"panel.CloseStopHomeDialog", CV_OVERRIDES(F, P, CloseStopHomeDialog)},
      {"panel.AskPassword", CV_OVERRIDES(F, P, AskPassword)},
      {"view.HasJobData", CV_OVERRIDES(V, P, HasJobData)},
      {"view.IsBlockMode", CV_OVERRIDES(V, P, IsBlockMode)},
      {"view.IsScanProgram", CV_OVERRIDES(V, P, IsScanProgram)},
      {"view.ScanProgramBlocks", CV_OVERRIDES(V, P, ScanProgramBlocks)},
      {"view.JobBlocks", CV_OVERRIDES(V, P, JobBlocks)},
      {"view.JobLocateModules", CV_OVERRIDES(V, P, JobLocateModules)},
      {"view.IsEntityErased", CV_OVERRIDES(V, P, IsEntityErased)},
      {"view.IsEntityHidden", CV_OVERRIDES(V, P, IsEntityHidden)},
      {"view.HasDrawing", CV_OVERRIDES(V, P, HasDrawing)},
      {"view.DocumentName", CV_OVERRIDES(V, P, DocumentName)},
      {"view.JobBounds", CV_OVERRIDES(V, P, JobBounds)},
      {"view.WorkRange", CV_OVERRIDES(V, P, WorkRange)},
      {"view.SelectAllForCut", CV_OVERRIDES(V, P, SelectAllForCut)},
      {"view.SelectCutFromSelection", CV_OVERRIDES(V, P, SelectCutFromSelection)},
      {"view.MarkNoneForCut", CV_OVERRIDES(V, P, MarkNoneForCut)},
      {"view.MarkSelectionForCut", CV_OVERRIDES(V, P, MarkSelectionForCut)},
      {"view.UnmarkSelectionForCut", CV_OVERRIDES(V, P, UnmarkSelectionForCut)},
      {"view.SelectCutDrills", CV_OVERRIDES(V, P, SelectCutDrills)},
      {"view.RedrawAfterZero", CV_OVERRIDES(V, P, RedrawAfterZero)},
      {"view.RedrawAfterMarkReset", CV_OVERRIDES(V, P, RedrawAfterMarkReset)},
      {"view.OpenJobFile", CV_OVERRIDES(V, P, OpenJobFile)},
      {"view.SetFrameIdle", CV_OVERRIDES(V, P, SetFrameIdle),
       "the frame's idle flag is read by nothing: the idle auto-lock times the operator's input itself"},
      {"view.VisionWindowExists", CV_OVERRIDES(V, P, VisionWindowExists)},
      {"view.VisionWindowVisible", CV_OVERRIDES(V, P, VisionWindowVisible)},
      {"view.ShowVisionWindow", CV_OVERRIDES(V, P, ShowVisionWindow),
       "no outside vision program: its stand-in, the mark locator, has no window to show"},
      {"view.SendVisionCommand", CV_OVERRIDES(V, P, SendVisionCommand)},
      {"view.ShowFinishTip", CV_OVERRIDES(V, P, ShowFinishTip)},
      {"view.StartProductionRecord", CV_OVERRIDES(V, P, StartProductionRecord)},
  };
  hooks.insert(hooks.end(), panelHost.begin(), panelHost.end());

  int installed = 0, leftEmpty = 0;
  for (const THook& hook : hooks) {
    // An installed hook without a reason passes, and an empty one with a reason is counted. An
    // installed hook that still has a reason fails because the list is out of date, and an empty
    // one without a reason fails as a gap. Both failures are non-fatal, so the loop goes on to the
    // end.
    if (hook.installed) {
      ++installed;
      EXPECT_EQ(hook.leftEmpty, nullptr) << hook.name << " is listed as left empty but is installed now";
    } else if (hook.leftEmpty) {
      ++leftEmpty;
    } else {
      ADD_FAILURE() << hook.name << " is read by the program but nothing installs it";
    }
  }
  // The two counts add up to the total unless a hook is missing, and the difference is the number
  // of gaps. With the lists as they stand, a passing run prints 143 of 155 installed and 12 left
  // empty.
  std::printf("installers: %d of %zu hooks installed, %d left empty on purpose\n", installed, hooks.size(), leftEmpty);
}

// Sets the panel's busy flags directly and asks the arm, so it passes only if the arm's answer
// follows the panel's state. Then it sends a reject through the locator's hook and looks for it in
// the arm's line data.
TEST_F(InstallersEndToEnd, TheArmReadsThePanelsPlatformStateAndTheLocatorsRejects) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CProcessControl& panel = *program->Frame().Control();
  for (int platform : {1, 2}) {
    // A std::atomic cannot be copied, and the write has to reach the panel itself, so the chosen
    // flag is bound by reference.
    std::atomic<int>& busy = platform == 1 ? panel.m_bPlat1Busy : panel.m_bPlat2Busy;
    busy = 1;
    EXPECT_TRUE(arm->PlatformBusy(platform)) << "platform " << platform << " is being cut";
    busy = 0;
    EXPECT_FALSE(arm->PlatformBusy(platform)) << "platform " << platform << " is done";
    // Both flags are left at 1 after the loop, so the reject below arrives while the two platforms
    // count as busy.
    busy = 1;
  }
  // A panel the locator rejects goes to the reject place, on the platform it was on.
  program->App().Locator().Panel().clearRobotArmState(2);
  // The argument 2 may clear platform 2's flags only. The test does not set plat1BoardOk itself,
  // so the last check also relies on its being 1 after the start.
  EXPECT_EQ(arm->Line().plat2BoardOk.load(), 0);
  EXPECT_EQ(arm->Line().plat2UnloadOk.load(), 0);
  EXPECT_EQ(arm->Line().plat1BoardOk.load(), 1) << "the other platform's panel stays good";
}

// Plays the arm's part by setting its hold flag by hand and watches it through the hooks the
// cleaning line uses. The order carries the proof: no request at first, then one for platform 1,
// then none once the line has cleared it.
TEST_F(InstallersEndToEnd, TheCleaningLineSeesTheArmsRequestAndClearsIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TDualArm& hooks = line->Services().line.arm;
  // Calling an empty std::function throws, so the three hooks used below are required first.
  ASSERT_TRUE(hooks.cleanRequested && hooks.clearCleanRequest && hooks.busyOn);
  EXPECT_FALSE(hooks.busyOn(1)) << "the arm is not over platform 1";
  EXPECT_FALSE(hooks.cleanRequested(1));
  // The arm took platform 1's panel off and waits to put the next one on.
  arm->m_bPlat1Hold = 1;
  EXPECT_TRUE(hooks.cleanRequested(1));
  // Guards the platform argument: a hook that ignored it would report platform 1's request for
  // platform 2 as well.
  EXPECT_FALSE(hooks.cleanRequested(2));
  // The clear has to reach the arm's own flag, which is why the check after it reads the arm and
  // not the hook.
  hooks.clearCleanRequest(1);
  EXPECT_EQ(arm->m_bPlat1Hold.load(), 0) << "the platform is ready for a new panel";
}

// The bypass is switched through the automated line's service and observed on the executor's host,
// two objects that the start-up has to join. The host must answer no, then yes, then no again,
// which rules out a fixed answer.
TEST_F(InstallersEndToEnd, TheAutomatedLineBypassesTheCurtainWhileItRuns) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CProgramExecutorHost& host = *program->ExecutorHost();
  EXPECT_FALSE(host.IsPlatformLoading());
  EXPECT_FALSE(host.IsAutomaticCycle()) << "no line runs";
  auto* autoLine = Made<CAutoStandardCutDlg>(505);
  ASSERT_NE(autoLine, nullptr);
  ASSERT_TRUE(autoLine->Services().curtainBypass);
  autoLine->Services().curtainBypass(true);
  EXPECT_TRUE(host.IsPlatformLoading()) << "the button watch ignores the curtain";
  // A bypass that stayed on here would leave the curtain ignored after the line has ended.
  autoLine->Services().curtainBypass(false);
  EXPECT_FALSE(host.IsPlatformLoading());
}

// Checks axis and sign of the reel's pull over the four combinations of two settings. The offsets
// are written straight into the locator and differ in size as well as in sign, so a mixed-up axis
// cannot pass for a mixed-up sign.
TEST_F(InstallersEndToEnd, TheReelPullsByTheLocatedMarksOffset) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto* reel = Made<CCapParaDlg>(418);
  ASSERT_NE(reel, nullptr);
  CCapTaskMgr& manager = *reel->Services().manager;
  CMarkLocator& locator = program->App().Locator();
  locator.m_dOffsetX = 0.25;
  locator.m_dOffsetY = -0.5;
  // A reference into the program's parameters: the same manager is asked after each change, so it
  // has to read the settings at the call and not keep those from its creation.
  TCoilAutoProcInfo& c = program->App().Params().CoilAutoProc.Info;
  struct Case {
    int lengthwise, rightIn;
    double pull;
  };
  // LengthAways chooses the offset, 0 for X and 1 for Y; RightInLeftOut keeps its sign at 1 and
  // turns it at 0. With Y at -0.5, the pair 1, 1 gives -0.5 and the pair 1, 0 gives 0.5.
  for (const Case& k : {Case{0, 1, 0.25}, Case{0, 0, -0.25}, Case{1, 1, -0.5}, Case{1, 0, 0.5}}) {
    c.LengthAways = k.lengthwise;
    c.RightInLeftOut = k.rightIn;
    EXPECT_DOUBLE_EQ(manager.MarkOffsetPull(), k.pull) << "lengthwise " << k.lengthwise << " right in " << k.rightIn;
  }
}

// Clicks the same button twice, first without the tool's file and then with it. The first click
// must lead to a prompt and start nothing; the second must start one program.
TEST_F(InstallersEndToEnd, TheLinesPlcButtonStartsTheToolOrSaysItIsMissing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  line->show();
  // Showing a window completes asynchronously, so the visibility check and the click wait until it
  // is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
  auto* plc = line->findChild<QAbstractButton*>("1377");
  ASSERT_NE(plc, nullptr);
  ASSERT_TRUE(plc->isVisible() && plc->isEnabled()) << "a line without an arm shows its PLC button";
  // Earlier prompts may already be on the list, so the click is judged by the growth of the list
  // and by its newest entry.
  const std::size_t before = prompts.Prompts().size();
  QTest::mouseClick(plc, Qt::LeftButton);
  ASSERT_GT(prompts.Prompts().size(), before) << "the operator is told";
  EXPECT_NE(prompts.Prompts().back().text.find("PLC_ComSet"), std::string::npos) << prompts.Prompts().back().text;
  EXPECT_TRUE(program->Frame().Control()->OutsidePrograms().Running().empty());

  const std::filesystem::path folder = home / "PLC";
  // Written only now, so that the first click found no file. The program's process id is expected
  // in self.pid in the same folder.
  outside_test::WriteSleepingProgram(folder / "PLC_ComSet.exe");
  QTest::mouseClick(plc, Qt::LeftButton);
  // The tool is a process of its own and starts in its own time, so the test polls for up to 20
  // seconds until a process id other than 0 can be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outside_test::ReadPid(folder / "self.pid") != 0; }, 20000))
      << "the tool runs after the click";
  // Exactly one entry: the failed first click must not have left one behind.
  EXPECT_EQ(program->Frame().Control()->OutsidePrograms().Running().size(), 1u);
}

// Takes the operator's way to the measurement: log in, open the array window with command 1825,
// unlock it with the settings password, then press the button. The order matters, since the button
// stays disabled until the password is accepted.
TEST_F(InstallersEndToEnd, TheArrayWindowsOffsetMeasurementOpens) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto* factory = program->Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  program->View().Dispatch(1825);
  QWidget* array = program->View().Dialogs().Find("CArrayProcess");
  ASSERT_NE(array, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(array));
  auto* measure = array->findChild<QAbstractButton*>("2067");
  ASSERT_NE(measure, nullptr);
  EXPECT_FALSE(measure->isEnabled()) << "locked until the settings password is given";
  // Read from the test's home folder, so the test follows whatever password is set there.
  const std::string password = LoadSettingsPassword(home.Path());
  // The answer is prepared ahead of the click that asks for it, since a modal dialog would hold
  // mouseClick until it is closed.
  shell::test::AnswerPassword(QString::fromStdString(password));
  // The search starts at the array window because control numbers repeat between windows: 1377 is
  // also the PLC button of the line's window.
  QTest::mouseClick(array->findChild<QAbstractButton*>("1377"), Qt::LeftButton);
  ASSERT_TRUE(measure->isEnabled()) << "the password unlocks the measurement";
  QTest::mouseClick(measure, Qt::LeftButton);
  // Looked up only after the click that opens it, and under the array window, which has to be its
  // parent for this search to find it.
  QWidget* offset = array->findChild<QWidget*>("515");
  ASSERT_NE(offset, nullptr) << "偏移测量 opens the offset measurement";
  EXPECT_TRUE(offset->isVisible());
}

}  // namespace
