// The laser tab of the device settings sheet as a technician works it on the simulated
// machine: single commands hold the window while the laser settles, the output fires
// at the power last applied, and the end of a timed ramp down hides the tab's page, not
// the sheet.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/power_check_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

class LaserWindowsEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    if (!m_port.empty()) ::unsetenv(m_port.c_str());
    platform::varnel::SimController::ResetAll();
    ProgramTest::TearDown();
  }

  // The laser of hardware number `hardware` on a serial line whose peer answers "OK".
  void LayLaser(int hardware, int port, const char* current) {
    m_peer = std::make_unique<platform::serial::ScriptedPeer>([](const std::string&) { return std::string("OK\r\n"); },
                                                              "\n");
    m_port = "CORVANE_COM" + std::to_string(port);
    ::setenv(m_port.c_str(), m_peer->DevicePath().c_str(), 1);
    shell::test::WriteFile(home / "HwConf.dat", std::to_string(hardware) + "\r\n");
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(port)));
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS", current));
  }

  // Starts the program, logs in and opens the laser tab; the start-up's homing question
  // is past before the test scripts its own answers.
  QWidget* OpenLaserPage(CCorvaneProgram& program) {
    if (!program.Start()) return nullptr;
    shell::test::WaitUntil(
        [this] {
          return !prompts.Prompts().empty() && prompts.Prompts().back().text.find("回零") != std::string::npos;
        },
        3000);
    QTest::qWait(50);
    if (!shell::test::LogInAsAdministrator(program.Frame())) return nullptr;
    program.View().Dispatch(ID_BTN_LASER_PARA);
    m_sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
    return m_sheet ? m_sheet->Page(CDeviceParameterDlg::kLaser) : nullptr;
  }

  std::unique_ptr<platform::serial::ScriptedPeer> m_peer;
  std::string m_port;
  CDeviceParameterDlg* m_sheet = nullptr;
};

template <class T = QPushButton>
T* Control(QWidget* root, int id) {
  return root->findChild<T*>(QString::number(id));
}

// The analog outputs the controller was given since its log was cleared ("#nD<value>").
std::vector<std::string> AnalogCommands() {
  std::vector<std::string> lines;
  for (const std::string& line : platform::varnel::SimController::Get(1).Log())
    if (line.size() > 2 && line[0] == '#' && line.find('D') != std::string::npos) lines.push_back(line);
  return lines;
}

// Shutter, emission and trigger wait for the laser with the window held: work queued for
// the window runs only after the button's command is through. "Laser on" and "fire"
// drive the analog output with the power applied last, not with a power still typed in
// the field.
TEST_F(LaserWindowsEndToEnd, TheLaserPagesCommandsHoldTheWindowAndFireAtTheAppliedPower) {
  ASSERT_NO_FATAL_FAILURE(LayLaser(19, 61, "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "Power", "40"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "PowerTurnOver", "0"));
  CCorvaneProgram program(options);
  QWidget* page = OpenLaserPage(program);
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASERUV_OPTOWAVE_UV12");

  for (int id : {1080, 1082, 1068, 1078, 1089, 1091}) {
    QPushButton* button = Control(page, id);
    ASSERT_NE(button, nullptr) << id;
    bool clickReturned = false;
    bool queueRanInsideTheClick = false;
    bool queueRan = false;
    QTimer::singleShot(0, page, [&] {
      queueRan = true;
      queueRanInsideTheClick = !clickReturned;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    clickReturned = true;
    QCoreApplication::processEvents();
    EXPECT_TRUE(queueRan) << id;
    EXPECT_FALSE(queueRanInsideTheClick) << id << ": other work ran while the laser settled";
  }

  const TDeviceParaInfo& d = program.App().Params().DevicePara.Info;
  const std::string applied = platform::FormatC("D%.4f", 40.0 / 100.0 * d.MaxAnalogVolt);
  const std::string typed = platform::FormatC("D%.4f", 75.0 / 100.0 * d.MaxAnalogVolt);
  auto* power = Control<QLineEdit>(page, 1039);
  ASSERT_NE(power, nullptr);
  power->setText("75");
  const auto gave = [](const std::string& value) {
    const std::vector<std::string> lines = AnalogCommands();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(value) != std::string::npos; });
  };
  platform::varnel::SimController::Get(1).ClearLog();
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(Control(page, 1515), Qt::LeftButton);
  EXPECT_TRUE(gave(applied)) << "laser on: the applied 40 %";
  EXPECT_FALSE(gave(typed)) << "laser on: not the typed 75 %";
  QTest::mouseClick(Control(page, 1517), Qt::LeftButton);

  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mousePress(Control(page, 1076), Qt::LeftButton);
  QTest::mouseRelease(Control(page, 1076), Qt::LeftButton);
  EXPECT_TRUE(gave(applied)) << "fire: the applied 40 %";
  EXPECT_FALSE(gave(typed)) << "fire: not the typed 75 %";

  // Apply takes the typed power; the output then fires with it.
  QTest::mouseClick(Control(page, 1074), Qt::LeftButton);
  platform::varnel::SimController::Get(1).ClearLog();
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(Control(page, 1515), Qt::LeftButton);
  EXPECT_TRUE(gave(typed)) << "after apply: 75 %";
  QTest::mouseClick(Control(page, 1517), Qt::LeftButton);
}

// The timed ramp down of a Huaray laser hides the window carrying it at its end: on the
// device sheet that is the laser tab's page; the sheet stays open, and the page is back
// when its tab is chosen again.
TEST_F(LaserWindowsEndToEnd, TheTimedRampDownHidesTheLaserPageNotTheSheet) {
  ASSERT_NO_FATAL_FAILURE(LayLaser(12, 62, "1"));
  CCorvaneProgram program(options);
  QWidget* page = OpenLaserPage(program);
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASER_HUAEAYSPRUCE_Q532");
  ASSERT_TRUE(m_sheet->isVisible());
  ASSERT_TRUE(page->isVisible());
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(Control(page, 1073), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_sheet->isVisible()) << "the device sheet stays open";
  EXPECT_FALSE(page->isVisible()) << "the laser page hid itself";
  auto* tabs = m_sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  const int laserTab = tabs->currentIndex();
  tabs->setCurrentIndex(laserTab == 0 ? 1 : 0);
  tabs->setCurrentIndex(laserTab);
  EXPECT_TRUE(page->isVisible()) << "chosen again, the tab shows its page";
}

// The fixed texts of the laser tab stay as they are in a traditional-Chinese interface:
// the ramp down's closing text, and the power check's caption after a measurement.
TEST_F(LaserWindowsEndToEnd, TheLaserTabsFixedTextsAreTheSameInTheTraditionalInterface) {
  ASSERT_NO_FATAL_FAILURE(LayLaser(19, 63, "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "2"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "LaserStabyTime", "10"));
  CCorvaneProgram program(options);
  QWidget* page = OpenLaserPage(program);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(program.App().Params().Settings.Info.Language.Get(), 2);

  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(Control(page, 1073), Qt::LeftButton);
  const auto asked = prompts.Prompts();
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& box) {
    return box.text == "電流從 1 降到 0 A 和關閉電流 ?";
  })) << "the ramp down's question shows the whole amperes";
  auto* progress = Control<QLabel>(page, 1152);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->text(), QString::fromUtf8("Close current..")) << "the stepped ramp down's closing text";

  QTest::mouseClick(Control(page, 1377), Qt::LeftButton);
  auto* check = page->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr);
  auto* oneKey = static_cast<QPushButton*>(check->Control(2067));
  EXPECT_EQ(oneKey->text(), QString::fromUtf8("一鍵獲取")) << "the template's caption";
  QTest::mouseClick(oneKey, Qt::LeftButton);
  // The measurement's end reaches the caption through the window's events, not yet run.
  EXPECT_EQ(oneKey->text(), QString::fromUtf8("停止")) << "the fixed caption while it measures";
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !check->Setup().Running(); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_EQ(oneKey->text(), QString::fromUtf8("一键获取")) << "the fixed caption after the measurement";
}

// The current mode chosen on the laser tab holds for the ribbon's laser switch as well:
// after "Amp1" on an AIO laser the switch's ramp sets the Amp1 current (LaserIS2) on the
// Amp1 stage, not the seed current.
TEST_F(LaserWindowsEndToEnd, TheRibbonSwitchRampsTheStageChosenOnTheLaserTab) {
  constexpr int kPort = 64;
  platform::serial::ScriptedPeer laser([](const std::string&) { return std::string("OK\r"); }, "\r");
  m_port = "CORVANE_COM" + std::to_string(kPort);
  ::setenv(m_port.c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "27\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS", "31"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS2", "12"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS3", "7"));
  CCorvaneProgram program(options);
  QWidget* page = OpenLaserPage(program);
  ASSERT_NE(page, nullptr);
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASER_AIO_DSH355");

  auto* unit = Control<QLabel>(page, 1750);
  ASSERT_NE(unit, nullptr) << "the power factor's unit label";
  EXPECT_EQ(unit->text(), QString("%"));
  EXPECT_TRUE(unit->isVisible());
  EXPECT_EQ(Control<QLabel>(page, 1749)->text(), QString::fromUtf8("功率因子:"));

  auto* mode = Control<QComboBox>(page, 1632);
  ASSERT_NE(mode, nullptr);
  ASSERT_TRUE(mode->isEnabled());
  ASSERT_EQ(mode->currentText(), QString("Seed"));
  mode->setFocus();
  QTest::keyClick(mode, Qt::Key_Down);
  ASSERT_EQ(mode->currentText(), QString("Amp1"));

  auto* ribbonSwitch = program.Frame().findChild<QAbstractButton*>(QString::number(ID_LASER_SWITCH));
  ASSERT_NE(ribbonSwitch, nullptr);
  ASSERT_EQ(ribbonSwitch->text(), QString::fromUtf8("打开激光器"));
  QTest::mouseClick(ribbonSwitch, Qt::LeftButton);
  EXPECT_EQ(ribbonSwitch->text(), QString::fromUtf8("关闭激光器"));
  // A current setting frame: write, two bytes, the stage, register 11, amperes × 100.
  const auto currents = [&laser] {
    std::vector<std::string> frames;
    for (const std::string& request : laser.Requests())
      if (request.size() > 8 && request.compare(0, 4, "0002") == 0 && request.compare(6, 2, "11") == 0)
        frames.push_back(request.substr(4, 2) + " " + request.substr(8, 4));
    return frames;
  };
  EXPECT_EQ(currents(), std::vector<std::string>{"01 04B0"}) << "Amp1 gets the Amp1 current, 12 A";
}

// The fibre laser controller that the ribbon's laser switch opens names its two-laser
// box "Double laser" in the English interface.
TEST_F(LaserWindowsEndToEnd, TheFibreControllersTwoLaserBoxReadsDoubleLaserInEnglish) {
  shell::test::WriteFile(home / "HwConf.dat", "22\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "3"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASER_FIBER");
  auto* ribbonSwitch = program.Frame().findChild<QAbstractButton*>(QString::number(ID_LASER_SWITCH));
  ASSERT_NE(ribbonSwitch, nullptr);
  QTest::mouseClick(ribbonSwitch, Qt::LeftButton);
  QWidget* fibre = program.View().Dialogs().Find("CFiberLaserCtrlDlg");
  ASSERT_NE(fibre, nullptr);
  auto* twin = fibre->findChild<QCheckBox*>("1953");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->text(), QString("Double laser"));
}

}  // namespace
