/*
 * Runs the automated cutting line's window against a simulated machine, in its standard and
 * conveyor forms. The line's worker runs beside the test, which plays the loader and unloader by
 * setting input bits and pumps Qt events until LineStep reports the expected wait. A panel's round
 * is load wait, input 4, cutting, unload wait, input 9, and then the next load wait. Results are
 * read back from the controller, the parameter store, the recorded prompts and the callbacks in
 * TAutoLineServices. That struct holds plain pointers into the fixture, so a dialog has to go
 * before the objects it was given.
 */
#include "app/process/auto_line_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/motion/mcc.h"
#include "app/executor/fly_scan_2d.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/outside_program_test_util.h"
#include "app/process/process_test_support.h"
#include "app/process/production_modes.h"
#include "app/res/string_table.h"

namespace {

using platform::machine::Machine;
using process_test::SimulatedPanel;

// Reuses a QApplication that already exists, because Qt allows one per process, and otherwise
// makes one that is never deleted. argc and argv are static because QApplication keeps referring
// to them for as long as it lives.
QApplication& LineApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// Tests create their dialogs as locals, so these are destroyed at the end of the test body, while
// modes and the inherited store, cutter and control still exist.
class LineDialog : public SimulatedPanel {
 protected:
  // The application has to exist before any widget is made, hence LineApp first. The array is 2 by
  // 1 with a 15 pitch in X, so a full run cuts two elements; the cycle counts expected below rest
  // on that.
  void SetUp() override {
    LineApp();
    SimulatedPanel::SetUp();
    MakeControl();
    store->ControlPara.Info.NumberX = 2;
    store->ControlPara.Info.NumberY = 1;
    store->ControlPara.Info.ArrayOffsetX = 15;
    store->ControlPara.Info.ArrayOffsetY = 0;
    store->ControlPara.Info.UseClampPlace = 0;
    store->DevicePara.Info.UseZSafePos = 0;
    std::filesystem::create_directories(home / "jobs");
    // The temporary stream closes at the end of the statement, so the job is on disk before a
    // dialog can look for it.
    std::ofstream(home / "jobs" / "A1") << "job";
  }
  // Builds the standard line with only openJob recorded. The other callbacks stay empty, so a test
  // that needs one fills its own TAutoLineServices.
  std::unique_ptr<CAutoStandardCutDlg> Make() {
    TAutoLineServices s;
    s.run.params = store.get();
    s.run.cutter = cutter.get();
    s.run.panel = control.get();
    s.run.prompts = &prompts;
    s.modes = &modes;
    s.exchangeFile = home / "ProcessFile.txt";
    s.jobFolder = home / "jobs";
    s.openJob = [this](const std::filesystem::path& path) { opened.push_back(path); };
    return std::make_unique<CAutoStandardCutDlg>(s);
  }
  void Input(int bit, bool on) { Machine::Instance().SetInputBit(platform::machine::kBankGeneral, bit, on); }
  // Qt events are processed on each poll because the worker waits for jobs to be opened on the UI
  // thread, which is this one. A plain blocking wait here would leave both sides waiting for each
  // other.
  bool Pump(const std::function<bool()>& done) {
    return panel.PumpUntil([&] {
      QApplication::processEvents();
      return done();
    }, 120);
  }

  CProductionModes modes;
  std::vector<std::filesystem::path> opened;
};

// One full round, started and stopped through the production modes as the panel does it, with the
// job name taken from the exchange file.
TEST_F(LineDialog, APanelIsLoadedCutFromTheExchangeFilesJobAndUnloaded) {
  // The English interface: the line tells the array's end in it.
  const int language = res::InterfaceLanguage();
  res::SetInterfaceLanguage(0);
  auto dialog = Make();
  dialog->findChild<QCheckBox*>("1937")->setChecked(true);  // jobs from the exchange file
  // The name stands on the second line: the blank first line must not be taken for a job, and A1
  // has to resolve to jobs/A1.
  std::ofstream(home / "ProcessFile.txt") << "\nA1\n";
  ASSERT_TRUE(modes.Has(IProductionModes::AutoLine));
  ASSERT_TRUE(modes.Act(IProductionModes::AutoLine, IProductionModes::Start));
  ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitLoad; })) << "load requested";
  Input(4, true);  // the loader has put a panel down
  ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitUnload; })) << "cut, waiting for the unload";
  // The loader's input is cleared before the next round. Left on, it could carry the line straight
  // through the next load wait, which the test still has to observe.
  Input(4, false);
  EXPECT_EQ(dialog->PanelsCut(), 1);
  EXPECT_EQ(dialog->Status().toStdString(), "Array process finish");
  // Asserted rather than expected, since the next check indexes the first entry.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], home / "jobs" / "A1");
  EXPECT_FALSE(std::filesystem::exists(home / "ProcessFile.txt")) << "the exchange file is deleted";
  Input(9, true);  // the unloader took it
  ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitLoad; })) << "the next panel is asked for";
  Input(9, false);
  modes.Act(IProductionModes::AutoLine, IProductionModes::Stop);
  ASSERT_TRUE(Pump([&] { return !dialog->IsRunning(); }));
  EXPECT_FALSE((Machine::Instance().Outputs(platform::machine::kBankGeneral) >> 5) & 1u) << "line output off";
  res::SetInterfaceLanguage(language);
}

// Local-block locating with the panel in module-locate mode cuts each element once per
// locate module: the cut marks cleared, the mark list reset and the module's drills
// selected before the module's cycle. Without the box each element is one cycle.
TEST_F(LineDialog, LocalBlockLocatingCutsEachElementOncePerLocateModule) {
  for (const bool local : {false, true}) {
    // Declared before the dialog because the callbacks hold a reference to it; locals are
    // destroyed in reverse order, so it outlives the window and its worker.
    std::vector<std::string> events;
    TAutoLineServices s;
    s.run.params = store.get();
    s.run.cutter = cutter.get();
    s.run.panel = control.get();
    s.run.prompts = &prompts;
    s.modes = &modes;
    s.exchangeFile = home / "ProcessFile.txt";
    s.jobFolder = home / "jobs";
    // Module-locate mode is on in both passes, so the box 2507 alone makes the difference between
    // them.
    s.moduleLocateMode = [] { return true; };
    s.moduleCount = [] { return 2; };
    s.clearCutMarks = [&events] { events.push_back("none"); };
    s.resetMarkList = [&events] { events.push_back("reset"); };
    s.selectModuleDrills = [&events](int module) { events.push_back("select " + std::to_string(module)); };
    auto dialog = std::make_unique<CAutoStandardCutDlg>(s);
    dialog->findChild<QCheckBox*>("2507")->setChecked(local);
    // Both passes share one control, so the count of the first would otherwise add to the second.
    control->ResetCycles();
    dialog->OnBtnStart();
    ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitLoad; })) << "load requested";
    Input(4, true);
    ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitUnload; })) << "cut, waiting for the unload";
    Input(4, false);
    // With the box set, 2 elements times 2 modules give 4 cycles; without it, 2 elements give 2.
    EXPECT_EQ(control->Cycles(), local ? 4 : 2) << "two elements, " << (local ? "two modules each" : "one cycle each");
    // With a module count of 2 the numbers passed are 2 and 3, not 0 and 1. Two elements repeat
    // these six events, giving twelve; without the box the list must stay empty, so none of the
    // three callbacks may run.
    const std::vector<std::string> perElement = {"none", "reset", "select 2", "none", "reset", "select 3"};
    std::vector<std::string> expected;
    if (local) {
      expected = perElement;
      expected.insert(expected.end(), perElement.begin(), perElement.end());
    }
    EXPECT_EQ(events, expected);
    dialog->OnBtnStop();
    ASSERT_TRUE(Pump([&] { return !dialog->IsRunning(); }));
  }
}

// The file exists but names no job. The line still asks for a panel first, and only after input 4
// does the missing name end the run, with a prompt, no job opened and no panel counted.
TEST_F(LineDialog, AnEmptyExchangeFileStopsTheLine) {
  auto dialog = Make();
  dialog->findChild<QCheckBox*>("1937")->setChecked(true);
  std::ofstream(home / "ProcessFile.txt") << "";
  dialog->OnBtnStart();
  ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitLoad; }));
  Input(4, true);
  ASSERT_TRUE(Pump([&] { return !dialog->IsRunning(); })) << "the line stops";
  Input(4, false);
  EXPECT_TRUE(prompts.Shown("找不到对应加工文件"));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(dialog->PanelsCut(), 0);
}

TEST_F(LineDialog, SaveRefusesCountsOutsideOneToForty) {
  auto dialog = Make();
  // 41 is the first value above the limit. The refused save must leave the stored 2 untouched,
  // while the accepted 3 has to reach both the store and the grid.
  dialog->findChild<QLineEdit*>("1454")->setText("41");
  EXPECT_FALSE(dialog->OnOK());
  EXPECT_EQ(store->ControlPara.Info.NumberX.Get(), 2);
  dialog->findChild<QLineEdit*>("1454")->setText("3");
  EXPECT_TRUE(dialog->OnOK());
  EXPECT_EQ(store->ControlPara.Info.NumberX.Get(), 3);
  EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), 3);
}

// The conveyor form registers as AutoLine2 and takes counts up to 10, so 11 is refused here
// although the standard line would accept it.
TEST_F(LineDialog, TheConveyorLineRefusesElevenAndRightToLeftLoadsAtTheFetchPosition) {
  // The fetch and load positions differ clearly, (40, 30) against (5, 6), so loading on the wrong
  // side cannot pass the position check.
  store->DevicePara.Info.FetchPosAbsX = 40;
  store->DevicePara.Info.FetchPosAbsY = 30;
  store->DevicePara.Info.LoadPosAbsX = 5;
  store->DevicePara.Info.LoadPosAbsY = 6;
  store->ControlPara.Info.StandardAutoWorkMode = 1;  // 右进左出
  TAutoLineServices s;
  s.run.params = store.get();
  s.run.cutter = cutter.get();
  s.run.panel = control.get();
  s.run.prompts = &prompts;
  s.modes = &modes;
  auto dialog = std::make_unique<CAutoStandardCutDlg>(s, nullptr, CAutoStandardCutDlg::kConveyorLine);
  EXPECT_EQ(dialog->objectName(), "567");
  EXPECT_TRUE(modes.Has(IProductionModes::AutoLine2));
  dialog->findChild<QLineEdit*>("1454")->setText("11");
  EXPECT_FALSE(dialog->OnOK());
  EXPECT_TRUE(prompts.Shown("请输入1到10之间的整数。"));
  EXPECT_EQ(store->ControlPara.Info.NumberX.Get(), 2);
  dialog->findChild<QLineEdit*>("1454")->setText("2");
  ASSERT_TRUE(modes.Act(IProductionModes::AutoLine2, IProductionModes::Start));
  ASSERT_TRUE(Pump([&] { return dialog->LineStep() == kLineWaitLoad; }));
  double x = 0, y = 0, z = 0, w = 0, ox = 0, oy = 0;
  // GetPosition1 is relative to the current origin, so the origin is added to compare with the
  // absolute fetch position: an origin of 15 and a position of 25 would make 40.
  cutter->Mcc()->GetOrigin1(&ox, &oy);
  cutter->Mcc()->GetPosition1(&x, &y, &z, &w);
  EXPECT_NEAR(x + ox, 40, 0.05) << "the load side is the fetch position";
  EXPECT_NEAR(y + oy, 30, 0.05);
  EXPECT_TRUE((Machine::Instance().Outputs(platform::machine::kBankGeneral) >> 5) & 1u) << "output 5 on";
  modes.Act(IProductionModes::AutoLine2, IProductionModes::Stop);
  ASSERT_TRUE(Pump([&] { return !dialog->IsRunning(); }));
}

TEST_F(LineDialog, TheConveyorsClampLoadJogAndPlcButtonsDriveTheirOutputsAndMotorFour) {
  // Starts with the outputs clear, so the first click on each button below is the one that
  // switches its bit on.
  Machine::Instance().SetOutputs(platform::machine::kBankGeneral, 0);
  // Captured by reference, like startWorks, so the test can change the answer while the window is
  // open.
  bool continuous = false;
  std::vector<std::filesystem::path> started;
  bool startWorks = true;
  TAutoLineServices s;
  s.run.params = store.get();
  s.run.cutter = cutter.get();
  s.run.panel = control.get();
  s.run.prompts = &prompts;
  s.jogStepMm = [] { return 2.5; };
  s.continuousJog = [&] { return continuous; };
  s.startProgram = [&](const std::filesystem::path& program) {
    started.push_back(program);
    return startWorks;
  };
  s.programDir = home.Path();
  CAutoStandardCutDlg dialog(s, nullptr, CAutoStandardCutDlg::kConveyorLine);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto output = [](int bit) { return ((Machine::Instance().Outputs(platform::machine::kBankGeneral) >> bit) & 1u) != 0; };

  // Clamp (12) and manual load (13): each click inverts its own bit only; red while on.
  struct Case {
    const char* button;
    int bit;
  } cases[] = {{"2067", 12}, {"2103", 13}};
  for (const Case& c : cases) {
    QPushButton* b = dialog.findChild<QPushButton*>(c.button);
    ASSERT_NE(b, nullptr) << c.button;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(output(c.bit)) << c.button;
    // The colour follows the state before the click: the bit was clear, so the button turns red as
    // the output comes on.
    EXPECT_TRUE(b->property("red").toBool());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(output(c.bit)) << c.button;
    EXPECT_FALSE(b->property("red").toBool());
  }
  EXPECT_FALSE(output(12) || output(13));

  // Width jog: by steps with continuous jog off, by jogs with it on.
  platform::varnel::SimController::Get(1).ClearLog();
  QPushButton* minus = dialog.findChild<QPushButton*>("2003");
  double before = 0, after = 0;
  cutter->GetAxisPosition(4, &before);
  // Only motor 4's lines count: the controller's status polls may land in between.
  auto motorFourLines = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : ControllerLog())
      if (line.find("#4") != std::string::npos) lines.push_back(line);
    return lines;
  };
  QTest::mousePress(minus, Qt::LeftButton);
  // Taken between press and release, so that anything the release sent to motor 4 would show as a
  // difference.
  const std::vector<std::string> logged = motorFourLines();
  QTest::mouseRelease(minus, Qt::LeftButton);
  EXPECT_EQ(motorFourLines(), logged) << "releasing sends nothing";
  // The move takes time, so the position is polled: starting from 0, the axis has to arrive at
  // -2.5.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    cutter->GetAxisPosition(4, &after);
    return std::abs(after - (before - 2.5)) < 0.01;
  }, 10000)) << "+>> moves motor 4 by minus the step: " << before << " -> " << after;
  continuous = true;
  platform::varnel::SimController::Get(1).ClearLog();
  QPushButton* plus = dialog.findChild<QPushButton*>("2002");
  QTest::mousePress(plus, Qt::LeftButton);
  QTest::mouseRelease(plus, Qt::LeftButton);
  // In continuous mode the release matters: the press sends the first line and the release the
  // second, whereas in step mode the release added nothing.
  EXPECT_EQ(motorFourLines(), (std::vector<std::string>{"#4j+", "#4J/"}));

  // PLC: the IO program below the program folder; a failed start is told.
  QTest::mouseClick(dialog.findChild<QPushButton*>("1376"), Qt::LeftButton);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], home / "PLC" / "OmronPlcIO.exe");
  startWorks = false;
  QTest::mouseClick(dialog.findChild<QPushButton*>("1376"), Qt::LeftButton);
  EXPECT_TRUE(prompts.Shown("无法启动 " + (home / "PLC" / "OmronPlcIO.exe").string()));

  // Escape does not close the conveyor's window.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LineDialog, PlanningTheFlyDataOfAJobWithoutDrillsIsToldAndPlansNothing) {
  store->CoilAutoProc.Info.EnableMixCut = 1;
  int selections = 0;
  TAutoLineServices s;
  s.run.params = store.get();
  s.run.cutter = cutter.get();
  s.run.panel = control.get();
  s.run.prompts = &prompts;
  // Reports that no contour was selected, which leaves the planning without drills.
  s.selectAllForCut = [&] {
    ++selections;
    return 0;
  };
  CAutoStandardCutDlg dialog(s);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QPushButton* plan = dialog.findChild<QPushButton*>("2158");
  ASSERT_NE(plan, nullptr);
  ASSERT_TRUE(plan->isVisible()) << "the mixed cut offers its planning";
  QTest::mouseClick(plan, Qt::LeftButton);
  EXPECT_EQ(selections, 1) << "the job's contours are selected first";
  EXPECT_TRUE(prompts.Shown("数据准备失败"));
  EXPECT_TRUE(cutter->FlyScan2D().Drills().empty());
}

TEST_F(LineDialog, ThePlcProgramStartedByTheConveyorEndsWithThePanelAndNoOtherOfItsName) {
  using outside_test::ProcessAlive;
  using outside_test::ReadPid;
  const std::filesystem::path program = home / "PLC" / "OmronPlcIO.exe";
  outside_test::WriteSleepingProgram(program);
  // A program of the same name that the panel did not start: it must be left alone.
  const std::filesystem::path other = home / "other" / "PLC" / "OmronPlcIO.exe";
  outside_test::WriteSleepingProgram(other);
  // Holds the second program outside the panel's own list, so ending the panel's programs by name
  // instead of by process would be noticed.
  COutsidePrograms elsewhere;
  ASSERT_GT(elsewhere.Start(other), 0);

  TAutoLineServices s;
  s.run.params = store.get();
  s.run.cutter = cutter.get();
  s.run.panel = control.get();
  s.run.prompts = &prompts;
  // startProgram stays empty, so the panel itself starts the program and becomes responsible for
  // ending it.
  s.programDir = home.Path();
  auto dialog = std::make_unique<CAutoStandardCutDlg>(s, nullptr, CAutoStandardCutDlg::kConveyorLine);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QTest::mouseClick(dialog->findChild<QPushButton*>("1376"), Qt::LeftButton);
  // The pid file appears only once the program is running, and ReadPid gives 0 until then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadPid(home / "PLC" / "self.pid") != 0; }, 20000)) << "PLC started";
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadPid(home / "other" / "PLC" / "self.pid") != 0; }, 20000));
  const pid_t plc = ReadPid(home / "PLC" / "self.pid");
  const pid_t plcChild = ReadPid(home / "PLC" / "child.pid");
  const pid_t stranger = ReadPid(home / "other" / "PLC" / "self.pid");
  EXPECT_TRUE(ProcessAlive(plc));
  EXPECT_TRUE(ProcessAlive(plcChild));
  // The list holds just the process started directly, neither its child nor the program of the
  // same name.
  EXPECT_EQ(control->OutsidePrograms().Running(), std::vector<pid_t>{plc}) << "the panel keeps what it started";
  EXPECT_TRUE(prompts.Texts().empty()) << "no failure box";

  // The window goes first, then the panel: what the panel started ends with it.
  dialog.reset();
  EXPECT_TRUE(ProcessAlive(plc)) << "closing the line's window leaves the PLC program running";
  control.reset();
  // The panel helper would otherwise keep pointing at the control just destroyed.
  panel.control = nullptr;
  // The program itself must be gone as soon as the control is destroyed, so this is checked
  // without waiting; its child is given up to ten seconds.
  EXPECT_FALSE(ProcessAlive(plc));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ProcessAlive(plcChild); }, 10000)) << "and what it started";
  EXPECT_TRUE(ProcessAlive(stranger)) << "a program of the same name that the panel did not start";
  // Ends the remaining program so that it does not outlive the test; the 1 confirms that it was
  // still held.
  EXPECT_EQ(elsewhere.EndAll(), 1);
}

// No program is written below the folder and startProgram is empty, so the panel's own start
// fails, unlike the simulated refusal in the conveyor button test.
TEST_F(LineDialog, AMissingPlcProgramIsToldAndNothingIsKept) {
  TAutoLineServices s;
  s.run.params = store.get();
  s.run.cutter = cutter.get();
  s.run.panel = control.get();
  s.run.prompts = &prompts;
  s.programDir = home.Path();
  CAutoStandardCutDlg dialog(s, nullptr, CAutoStandardCutDlg::kConveyorLine);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.findChild<QPushButton*>("1376"), Qt::LeftButton);
  EXPECT_TRUE(prompts.Shown("无法启动 " + (home / "PLC" / "OmronPlcIO.exe").string()));
  EXPECT_TRUE(control->OutsidePrograms().Running().empty());
}

}  // namespace
