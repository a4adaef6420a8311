// The dual-platform line with the TeldaVerson robot-arm loader, as the program runs it:
// Corvane on a copy of the simulated machine's data root set to machine type 1, with
// the arm fitted (GlobalPara.ini HaveMachanicalArm), in use (PrefDpa.ini
// UseMachanicalAram) and of the TeldaVerson kind (PrefDev.ini [WORKMODE]). The panel's
// Start starts the line, the line starts the arm, the arm loads the platforms through
// the frame, and the line cuts each platform the frame reports loaded. The arm's
// sensors follow its outputs as the real cylinder and suction would.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "app/executor/cutter.h"
#include "app/lines/dual_line.h"
#include "app/lines/dual_line_dialog.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/production_modes.h"
#include "app/process/robot_arm.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using platform::machine::kBankGeneral;
using shell::test::WaitUntil;
using shell::test::kRunTimeoutMs;
using shell::test::kSelectAllButton;
using shell::test::kStart;
using shell::test::kStop;

// Where the arm's travel (motor 5) goes, in mm.
constexpr double kUpPos = 10, kPlatPos1 = 100, kPlatUpPos1 = 110, kPlatPos2 = 200, kPlatUpPos2 = 210,
                 kDownPos = 300, kNormalPos = 350;

bool ArmOutput(int bit) { return (Machine::Instance().Outputs(kBankGeneral) >> bit) & 1u; }
void ArmInput(int bit, bool on) { Machine::Instance().SetInputBit(kBankGeneral, bit, on); }

// The TeldaVerson arm's sensors: the cylinder's up (8) and down (9) follow output 10,
// the suction input (10) follows output 15; material (11) and the stack sensor (15) are
// what the test makes them. The stack sensor stays covered the whole run: on machine
// type 1 its input is also the laser-alarm input, whose rising edge pauses the line.
class TeldaArmSensors {
 public:
  TeldaArmSensors() {
    Mirror();
    m_thread = std::thread([this] {
      while (!m_quit) {
        Mirror();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
  }
  ~TeldaArmSensors() {
    m_quit = true;
    m_thread.join();
  }
  std::atomic<bool> material{true};
  std::atomic<bool> stackSensor{true};

 private:
  void Mirror() {
    const bool down = ArmOutput(10);
    ArmInput(9, down);
    ArmInput(8, !down);
    ArmInput(10, ArmOutput(15));
    ArmInput(11, material);
    ArmInput(15, stackSensor);
  }
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

class RobotArmLineEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    Machine::Instance().SetInputs(kBankGeneral, 0);
    Machine::Instance().SetOutputs(kBankGeneral, 0);
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\nUseAutoProcess=1\r\nHaveMachanicalArm=1\r\n"
                           "OpticalGrating=0\r\n");
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    dev = std::regex_replace(dev, std::regex("AxisCtrlMode=0"), "AxisCtrlMode=1");
    dev += "\r\n[WORKMODE]\r\nTeldaVerson=1\r\n";
    shell::test::WriteFile(home / "PrefDev.ini", dev);
    std::string machine = shell::test::ReadFile(home / "SimMachine.ini");
    machine = std::regex_replace(machine, std::regex("\\[Motor4\\]\r?\nNegativeLimit=-80000\r?\nPositiveLimit=80000"),
                                 "[Motor4]\nNegativeLimit=-640000\nPositiveLimit=640000");
    // Platform 2's table on its own Y motor (4), right of machine X 200 mm under the
    // same X gantry, its work origin 300 mm right of platform 1's: the machine records
    // each vector on the platform it was cut on.
    machine += "\n[Platform2]\nYMotor=4\nBeginX=200\n";
    shell::test::WriteFile(home / "SimMachine.ini", machine);
    platform::varnel::SimController::Get(1).SetVariable('P', 120, 300);
    Machine::Instance().ClearMarked();
  }
  /// The arm's settings as the operator keeps them in PrefDpa.ini.
  void WriteArmSettings(bool freeMode) {
    shell::test::WriteFile(
        home / "PrefDpa.ini",
        platform::FormatC("[MACHANICALARM]\r\nUseMachanicalAram=1\r\nbUseFreeMachanicalAram=%d\r\nUpPos=%g\r\n"
                          "PlatPos1=%g\r\nPlatUpPos1=%g\r\nPlatPos2=%g\r\nPlatUpPos2=%g\r\nDownPos=%g\r\n"
                          "NormalPos=%g\r\nUpPos2=5\r\nShakeCount=0\r\nfShakeSpeed=0\r\nfShakeDistanse=0\r\n"
                          "nFuYaDelay=100000000\r\nMotorSpeedWork1=500\r\nMotorSpeedWork2=500\r\n"
                          "MotorSpeedWork3=500\r\nMotorSpeedWork4=500\r\nMotorReturnHomeSpeed1=500\r\n"
                          "MotorReturnHomeSpeed2=500\r\nMotorReturnHomeSpeed3=500\r\n"
                          "[POSITION]\r\nNagativeLimt5=1000\r\nNagativeLimt6=1000\r\nNagativeLimt7=1000\r\n",
                          freeMode ? 1 : 0, kUpPos, kPlatPos1, kPlatUpPos1, kPlatPos2, kPlatUpPos2, kDownPos,
                          kNormalPos));
  }
  /// Starts the program on the board job, every contour to cut, the line window made.
  void StartOnBoard() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    CMainFrame& frame = program->Frame();
    CCorvaneApp& app = program->App();
    ASSERT_EQ(app.Params().DevicePara.Info.AxisCtrlMode.Get(), 1);
    ASSERT_EQ(app.Params().DevicePara.Info.TeldaVerson.Get(), 1);
    ASSERT_EQ(app.Params().DpaPara.Info.UseMachanicalAram.Get(), 1);
    auto* factory = frame.findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    // The arm's motors as fitted: 1000 counts per mm.
    for (int motor = 5; motor <= 8; ++motor) {
      if (Machine::Instance().Motor(motor).scale == 0)
        app.Cutter().Mcc()->Send(platform::FormatC("#%d->1000", motor).c_str());
      Machine::Instance().SetSpeed(motor, 500);
    }
    UseTestLayer();
    const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
    ASSERT_NE(dialog, nullptr);
    arm = static_cast<CProductionModes&>(frame.Control()->Modes()).Arm();
    ASSERT_NE(arm, nullptr);
    QAbstractButton* all = frame.Ribbon()->Button(kSelectAllButton);
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    QCoreApplication::processEvents();
    Machine::Instance().ClearMarked();
    platform::varnel::SimController::Get(1).ClearLog();
  }
  int Passes(int platform) {
    return dialog->findChild<QLineEdit*>(platform == 1 ? "2119" : "2120")->text().toInt();
  }
  /// The arm's travel targets in mm in the order sent, repeats folded; only the arm's
  /// configured places count.
  std::vector<double> ArmTravel() {
    std::vector<double> targets;
    const double known[] = {kUpPos, kPlatPos1, kPlatUpPos1, kPlatPos2, kPlatUpPos2, kDownPos, kNormalPos};
    const double scale = program->App().Cutter().GetAxisScale(5);
    for (const std::string& line : platform::varnel::SimController::Get(1).Log()) {
      const size_t at = line.find("#5j=");
      if (at == std::string::npos) continue;
      const double mm = std::stod(line.substr(at + 4)) / scale;
      bool armTarget = false;
      for (double k : known) armTarget |= std::abs(k - mm) < 1e-6;
      if (!armTarget) continue;
      if (targets.empty() || std::abs(targets.back() - mm) > 1e-6) targets.push_back(mm);
    }
    return targets;
  }
  static bool InOrder(const std::vector<double>& all, const std::vector<double>& wanted) {
    size_t k = 0;
    for (double v : all)
      if (k < wanted.size() && std::abs(v - wanted[k]) < 1e-6) ++k;
    return k == wanted.size();
  }
  /// The platforms of the marked vectors, one entry per run of vectors on one platform.
  static std::vector<int> CutPlatforms(const std::vector<platform::machine::MarkedVector>& marked) {
    std::vector<int> runs;
    for (const auto& v : marked)
      if (runs.empty() || runs.back() != v.platform) runs.push_back(v.platform);
    return runs;
  }
  std::string PromptTexts() {
    std::string all;
    for (const auto& p : prompts.Prompts()) all += p.text + " | ";
    return all;
  }
  bool Prompted(const std::string& text) { return PromptTexts().find(text) != std::string::npos; }

  CDpaParaDlg* dialog = nullptr;
  CMachanicalArm* arm = nullptr;
};

// Two panels on the stack: the arm fills platform 1, then platform 2; the locator rejects
// platform 2's panel. The stack runs empty, so the arm waits in its no-material state,
// unloads each platform once the line has cut it (platform 1's good panel to DownPos,
// platform 2's reject to NormalPos), and ends the line for lack of material.
TEST_F(RobotArmLineEndToEnd, TheArmFillsBothPlatformsAndEndsTheLineWhenTheStackRunsOut) {
  WriteArmSettings(false);
  TeldaArmSensors sensors;
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  CDualLine& line = dialog->Line();
  QTest::mouseClick(PanelButton(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning(); }, 10000)) << "Start runs the line" << PromptTexts();
  ASSERT_TRUE(WaitUntil([&] { return arm->Runner().IsRunning(); }, 10000)) << "the line starts the arm";

  // The second panel is on platform 2: the stack is empty now, and mark recognition
  // rejects platform 2's panel.
  ASSERT_TRUE(WaitUntil([&] { return arm->m_bPlat2Loaded != 0 || !arm->Runner().IsRunning(); }, kRunTimeoutMs))
      << PromptTexts();
  ASSERT_TRUE(arm->m_bPlat2Loaded != 0) << "the arm ended before loading platform 2: " << PromptTexts();
  sensors.material = false;
  program->App().Locator().Panel().clearRobotArmState(2);

  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning() && !arm->Runner().IsRunning(); }, kRunTimeoutMs))
      << "the arm ends the line" << PromptTexts();
  EXPECT_EQ(arm->m_nStep.load(), 7) << "failed state after the material alarm";
  EXPECT_EQ(arm->m_bStockOut.load(), 1) << "the no-material state saw the empty stack";
  EXPECT_TRUE(Prompted("没有检测到有料信号")) << PromptTexts();
  EXPECT_EQ(Passes(1), 1) << "platform 1 cut once: " << PromptTexts();
  EXPECT_TRUE(WaitUntil([&] { return Passes(2) == 1; }, 10000)) << "platform 2 cut once: " << Passes(2);
  EXPECT_FALSE(Machine::Instance().Marked().empty()) << "the laser cut";
  EXPECT_EQ(arm->m_bPlat1Loaded.load() + arm->m_bPlat2Loaded.load(), 0) << "both platforms unloaded";
  EXPECT_EQ(arm->Line().plat2BoardOk.load(), 1) << "the reject flag is reset once the panel is off";

  const std::vector<double> travel = ArmTravel();
  ASSERT_GE(travel.size(), 5u);
  EXPECT_EQ(std::vector<double>(travel.begin(), travel.begin() + 5),
            (std::vector<double>{kUpPos, kPlatPos1, kUpPos, kPlatPos2, kPlatUpPos1}))
      << "stack, platform 1, stack, platform 2, over platform 1";
  EXPECT_TRUE(InOrder(travel, {kPlatUpPos1, kDownPos, kPlatPos2, kPlatUpPos2, kNormalPos}))
      << "platform 1's panel to the unload stack, platform 2's reject to the reject place";
  EXPECT_TRUE(WaitUntil([&] { return PanelButton(kStart)->isEnabled(); }, 10000)) << "the ending steps free start";
}

// Free mode: no material sensor and no stack sensor answer, yet the arm starts, picks
// on positions and cylinder sensors only, and fills both platforms, which the line cuts.
// The stack sensor coming on while the line cuts does not pause it.
TEST_F(RobotArmLineEndToEnd, InFreeModeTheArmLoadsWithoutMaterialOrStackSensors) {
  WriteArmSettings(true);
  TeldaArmSensors sensors;
  sensors.material = false;
  sensors.stackSensor = false;
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  CDualLine& line = dialog->Line();
  QTest::mouseClick(PanelButton(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning(); }, 10000)) << "Start runs the line" << PromptTexts();
  // The stack reaches its sensor while platform 1 is cut: on this machine that input is
  // the laser alarm's too, which must not pause a line whose arm is in use.
  ASSERT_TRUE(WaitUntil([&] { return arm->m_bPlat1Loaded != 0 || !arm->Runner().IsRunning(); }, kRunTimeoutMs));
  sensors.stackSensor = true;
  ASSERT_TRUE(WaitUntil([&] { return (Passes(1) >= 1 && Passes(2) >= 1) || !arm->Runner().IsRunning(); },
                        kRunTimeoutMs))
      << PromptTexts();
  ASSERT_TRUE(arm->Runner().IsRunning()) << "free mode needs no material signal: " << PromptTexts();
  EXPECT_FALSE(Prompted("没有检测到有料信号")) << PromptTexts();
  EXPECT_FALSE(Prompted("激光器报警")) << PromptTexts();
  ASSERT_TRUE(WaitUntil([&] { return InOrder(ArmTravel(), {kPlatUpPos1, kDownPos}); }, kRunTimeoutMs))
      << "platform 1's cut panel goes to the unload stack";
  QAbstractButton* stop = PanelButton(kStop);
  ASSERT_NE(stop, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled(); }, 10000)) << "stop is on while the line runs";
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning() && !arm->Runner().IsRunning(); }, kRunTimeoutMs))
      << "Stop ends the line and the arm";
  EXPECT_FALSE(Machine::Instance().Marked().empty()) << "the laser cut";
  const std::vector<double> travel = ArmTravel();
  ASSERT_GE(travel.size(), 4u);
  EXPECT_EQ(std::vector<double>(travel.begin(), travel.begin() + 4),
            (std::vector<double>{kUpPos, kPlatPos1, kUpPos, kPlatPos2}));
}

// Every panel good and the stack full, on the alternating line: once the line has cut
// platform 1's panel the arm takes it to the unload stack and puts the next panel on
// platform 1, which the line cuts in its turn. This line has no platform workers to
// clean a platform, so the arm's hold on the platform it emptied ends as soon as the
// platform stands at loading.
TEST_F(RobotArmLineEndToEnd, OnTheAlternatingLineTheArmRefillsThePlatformItEmptied) {
  WriteArmSettings(false);
  TeldaArmSensors sensors;
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  CDualLine& line = dialog->Line();
  QTest::mouseClick(PanelButton(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning(); }, 10000)) << "Start runs the line" << PromptTexts();
  ASSERT_TRUE(WaitUntil([&] { return Passes(1) >= 2 || !arm->Runner().IsRunning(); }, kRunTimeoutMs))
      << "the arm keeps platform 1 " << (arm->m_bPlat1Hold ? "held" : "free") << " in state " << arm->m_nStep.load()
      << PromptTexts();
  EXPECT_GE(Passes(1), 2) << "platform 1 cut its second panel: " << PromptTexts();
  EXPECT_GE(Passes(2), 1);
  QAbstractButton* stop = PanelButton(kStop);
  ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled(); }, 10000));
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning() && !arm->Runner().IsRunning(); }, kRunTimeoutMs));

  // Where the panels went: platform 1's first panel to the unload stack, then a new
  // panel from the stack onto platform 1; nothing to the reject place.
  const std::vector<double> travel = ArmTravel();
  EXPECT_TRUE(InOrder(travel, {kUpPos, kPlatPos1, kUpPos, kPlatPos2, kPlatUpPos1, kDownPos, kUpPos, kPlatPos1}))
      << "stack, platform 1, stack, platform 2, platform 1's panel off to the unload stack, stack, platform 1";
  EXPECT_EQ(std::count(travel.begin(), travel.end(), kNormalPos), 0) << "no panel was rejected";
  // What was cut where: platform 1's panel, platform 2's, then platform 1's second.
  const std::vector<int> runs = CutPlatforms(Machine::Instance().Marked());
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 3), (std::vector<int>{1, 2, 1}));
}

// The camera-axis line with the arm: each platform's worker cuts its board and brings
// the platform back to loading. Platform 1's way back is blocked (an obstacle on its Y
// motor), so platform 1 stays busy; meanwhile platform 2's board, once cut, is judged
// bad (the locator's reject signal). With platform 1 still busy the arm services
// platform 2 from its place over platform 1: the rejected panel to the reject place,
// the arm's second axis back to UpPos2, a new panel from the stack onto platform 2,
// which the line cuts. Only then does platform 1 come back, and the arm takes its good
// panel to the unload stack.
TEST_F(RobotArmLineEndToEnd, WhilePlatform1IsBusyTheArmReplacesPlatform2sRejectedPanel) {
  WriteArmSettings(false);
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "HaveCCDAxis", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "NumberX", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "NumberY", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDpa.ini", "MACHANICALARM", "CleanCount", "0"));
  // Both boards lie 60 mm up their platforms' Y from the loading place (Y 0).
  constexpr double kBoardY = 60, kObstacleY = 30;
  platform::varnel::SimController::Get(1).SetVariable('P', 210, kBoardY);
  platform::varnel::SimController::Get(1).SetVariable('P', 220, kBoardY);
  TeldaArmSensors sensors;
  ASSERT_NO_FATAL_FAILURE(StartOnBoard());
  ASSERT_EQ(program->App().Params().GlobalPara.Info.HaveCCDAxis.Get(), 1);
  Machine& machine = Machine::Instance();
  const double scale2 = machine.Motor(2).scale, scale4 = machine.Motor(4).scale, scale6 = machine.Motor(6).scale;
  ASSERT_GT(scale2, 0);
  ASSERT_GT(scale4, 0);
  // Between each board and the loading place: held on the way back down only.
  machine.PlaceObstacle(2, kObstacleY * scale2, -1);
  machine.PlaceObstacle(4, kObstacleY * scale4, -1);
  CDualLine& line = dialog->Line();
  QTest::mouseClick(PanelButton(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning(); }, 10000)) << "Start runs the line" << PromptTexts();
  ASSERT_TRUE(WaitUntil([&] { return line.Worker(1).Runner().IsRunning() && line.Worker(2).Runner().IsRunning(); },
                        10000))
      << "the camera-axis line runs a worker per platform";

  // Both boards cut, both platforms held on their way back.
  constexpr int kReturning = 2;
  auto cutOn = [&](int platform) {
    int n = 0;
    for (const auto& v : machine.Marked()) n += v.platform == platform ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] {
    return (line.Worker(1).State() == kReturning && line.Worker(2).State() == kReturning && arm->m_nStep == 4) ||
           !arm->Runner().IsRunning();
  }, kRunTimeoutMs)) << PromptTexts();
  ASSERT_TRUE(arm->Runner().IsRunning()) << PromptTexts();
  const int perBoard = cutOn(1);
  ASSERT_GT(perBoard, 0);
  ASSERT_EQ(cutOn(2), perBoard);
  // Platform 2's panel is rejected; its platform comes back to loading.
  program->App().Locator().Panel().clearRobotArmState(2);
  machine.ClearObstacle(4);

  // The arm replaces it while platform 1 stays busy; the line cuts the new panel.
  ASSERT_TRUE(WaitUntil([&] { return cutOn(2) == 2 * perBoard || !arm->Runner().IsRunning(); }, kRunTimeoutMs))
      << PromptTexts();
  EXPECT_EQ(line.Worker(1).State(), kReturning) << "platform 1 was busy all along";
  EXPECT_EQ(cutOn(1), perBoard);
  EXPECT_EQ(arm->m_nStep.load(), 4) << "the arm went on waiting over platform 1";
  EXPECT_EQ(arm->Line().plat2BoardOk.load(), 1) << "the reject flag is reset once the panel is off";

  // Platform 1 comes back: the arm takes its good panel to the unload stack.
  machine.ClearObstacle(2);
  ASSERT_TRUE(WaitUntil([&] { return InOrder(ArmTravel(), {kNormalPos, kPlatPos2, kPlatUpPos1, kDownPos}); },
                        kRunTimeoutMs))
      << PromptTexts();
  QAbstractButton* stop = PanelButton(kStop);
  ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled(); }, 10000));
  QTest::mouseClick(stop, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning() && !arm->Runner().IsRunning(); }, kRunTimeoutMs));

  // Where the panels went.
  const std::vector<double> travel = ArmTravel();
  EXPECT_TRUE(InOrder(travel, {kUpPos, kPlatPos1, kUpPos, kPlatPos2, kPlatUpPos1, kPlatUpPos2, kNormalPos, kUpPos,
                               kPlatPos2, kPlatUpPos1, kDownPos}))
      << "stack, platform 1, stack, platform 2, over platform 1; platform 2's reject to the reject place, a new "
         "panel from the stack onto platform 2; back over platform 1, whose panel goes to the unload stack";
  // The arm's second axis went back to UpPos2 after the reject was dropped, before the
  // arm went for the new panel.
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  const double scale5 = program->App().Cutter().GetAxisScale(5);
  auto sent = [&](std::vector<std::string>::const_iterator from, const std::string& command) {
    return std::find_if(from, log.end(), [&](const std::string& l) { return l.find(command) != std::string::npos; });
  };
  const auto dropped = sent(log.begin(), platform::FormatC("#5j=%.4f", kNormalPos * scale5));
  ASSERT_NE(dropped, log.end());
  const auto toStack = sent(dropped, platform::FormatC("#5j=%.4f", kUpPos * scale5));
  ASSERT_NE(toStack, log.end());
  const auto parked = sent(dropped, platform::FormatC("#6j=%.4f", 5 * scale6));
  EXPECT_TRUE(parked < toStack) << "motor 6 to UpPos2 between the reject's drop and the next pick";
  // What was cut where: platform 1's board, then platform 2's two boards (the line may
  // have gone on with a new panel on platform 1 before Stop).
  const std::vector<int> runs = CutPlatforms(machine.Marked());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 2), (std::vector<int>{1, 2}));
}

}  // namespace
