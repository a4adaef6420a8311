// The technician's path to the device settings: Corvane starts on the simulated
// machine's data as administrator, the ribbon's scanner parameters open the device
// settings sheet on its scanner tab, the page is unlocked with the settings password,
// a mark delay is typed and saved: the file holds it, the card is opened again on the
// simulated controller and the page shows the stored value.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <QAbstractButton>
#include <QDialog>
#include <QListWidget>
#include <functional>

#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/scanner_page.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/devices/laser.h"
#include "app/devices/laser_status.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/editing/dialogs/layer_map_dialog.h"
#include "app/shell/corvane_doc.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/editing/dialogs/value_dialogs.h"
#include "app/settings/power_meter_link.h"
#include "app/settings/settings_texts.h"
#include "app/settings/work_table_page.h"
#include "platform/machine/machine.h"
#include "app/shell/corvane_app.h"
#include "app/params/para_store.h"
#include "platform/core/profile.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using shell::test::ReadFile;

class SettingsEndToEnd : public shell::test::ProgramTest {
 protected:
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  static void AnswerPassword(const QString& text) { shell::test::AnswerPassword(text); }
};

TEST_F(SettingsEndToEnd, ScannerParametersOpenTheSheetAndSaveTheMarkDelay) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();

  ASSERT_TRUE(program.Frame().Hub()->Hooks().laserSpotCheck) << "the crystal spot check is installed";
  for (int dialog : {561, 295, 393, 465}) EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(dialog)) << dialog;
  view.Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr) << "the sheet is registered";
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kScanner);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  ASSERT_TRUE(page->isVisible());

  ASSERT_FALSE(Find(page, 1310)->isEnabled());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1377), Qt::LeftButton);
  EXPECT_TRUE(Find(page, 1310)->isEnabled()) << "unlocked by the settings password";

  auto* markDelay = Find<QLineEdit>(page, 1006);
  markDelay->selectAll();
  QTest::keyClicks(markDelay, "1235");
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton);

  const std::string file = ReadFile(home / "PrefDev.ini");
  EXPECT_NE(file.find("\nMarkDelay=124"), std::string::npos);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "I902=4"), log.end()) << "the scanner card was opened again";
  EXPECT_EQ(markDelay->text(), "1240");
  // The careful-cut set keeps the page's block limits and the cut-mode folder exists.
  EXPECT_TRUE(std::filesystem::is_directory(home / "CareFullCut"));
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(home / "QuickCarefulCut.ini", "SPLITBLOCK", "MaxBlockWidth2", "-1")),
                   std::stod(platform::profile::GetString(home / "PrefDev.ini", "SPLITBLOCK", "MaxBlockWidth", "-2")));
  const auto boxes = prompts.Prompts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().timeoutMs, 500);

  // The motor command shows the same sheet on its tab; a changed speed reaches the
  // controller as its I-variable.
  view.Dispatch(ID_BTN_MOTOR_PARA);
  EXPECT_EQ(view.Dialogs().Find("CDeviceParameterDlg"), sheet);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kMotor);
  QWidget* motor = sheet->Page(CDeviceParameterDlg::kMotor);
  ASSERT_TRUE(motor->isVisible());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(motor, 1376), Qt::LeftButton);
  auto* manualX = Find<QLineEdit>(motor, 1844);
  ASSERT_TRUE(manualX->isEnabled());
  manualX->selectAll();
  QTest::keyClicks(manualX, "25.5");
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(Find<QPushButton>(motor, 1773), Qt::LeftButton);
  const std::vector<std::string> lines = platform::varnel::SimController::Get(1).Log();
  for (const char* line : {"I124=25.5", "I224=20", "I125=20", "I625=10", "save"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_NE(ReadFile(home / "PrefDev.ini").find("MotorManualSpeedX=25.5"), std::string::npos);
}

// The scanner page's checks before anything is written: a value out of range is set to
// its bound and shown, the delay cross checks refuse, and the file stays as it was; the
// jump length is kept in whole millimetres times the factor; the factor calculator
// changes the factor only on the page until the next save; re-showing the page locks it.
TEST_F(SettingsEndToEnd, TheScannerPageRefusesBadDelaysKeepsTheFileAndSavesTheCalculatedFactor) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  ASSERT_TRUE(page->isVisible());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1377), Qt::LeftButton);
  ASSERT_TRUE(Find(page, 1310)->isEnabled());
  const auto type = [&](int id, const char* text) {
    auto* edit = Find<QLineEdit>(page, id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  const auto save = [&] { QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton); };
  const auto lastBox = [&] { return prompts.Prompts().empty() ? std::string() : prompts.Prompts().back().text; };
  const std::string stored = ReadFile(home / "PrefDev.ini");

  struct TRefusal {
    std::vector<std::pair<int, const char*>> typed;
    const char* box;
    int focus;
    const char* shown;  // what the focused field shows afterwards
  };
  const TRefusal refusals[] = {
      {{{1005, "100"}, {1017, "100"}}, "关光延时必须大于开光延时!", 1017, "100"},
      {{{1005, "0"}, {1017, "200"}, {1006, "200"}}, "刻画延时必须大于关光延时与开光延时之差!", 1006, "200"},
      {{{1006, "300"}, {1008, "60000"}}, "load dara fail!", 1008, "50000.000"},
      {{{1008, "2000"}, {1017, "9000"}}, "load dara fail!", 1017, "8000"},
  };
  for (const TRefusal& r : refusals) {
    for (const auto& [id, text] : r.typed) type(id, text);
    save();
    EXPECT_EQ(lastBox(), r.box) << r.box;
    auto* focused = Find<QLineEdit>(page, r.focus);
    EXPECT_EQ(page->window()->focusWidget(), focused) << r.box;
    EXPECT_EQ(focused->text().toStdString(), r.shown) << r.box;
    EXPECT_EQ(focused->selectedText(), focused->text()) << "the whole text selected";
    EXPECT_EQ(ReadFile(home / "PrefDev.ini"), stored) << "nothing written after \"" << r.box << "\"";
  }

  // Valid now: laser-off 200 (the bound is kept as typed again), a length of 2.9 mm.
  type(1017, "200");
  type(1310, "860");
  type(1010, "2.9");
  save();
  std::string file = ReadFile(home / "PrefDev.ini");
  for (const char* line : {"\nLaserOnDelay=0", "\nLaserOffDelay=200", "\nMarkDelay=30", "\nJumpSpeed=2000",
                           "\nJumpLengthLimit=1720", "\nCaliFactor=860"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  EXPECT_EQ(Find<QLineEdit>(page, 1010)->text(), "2.000") << "whole millimetres";
  ASSERT_EQ(lastBox(), settings::Text(settings::kTextSaveSuccess));
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 500);
  EXPECT_EQ(prompts.Prompts().back().icon, IPromptService::IconWarning) << "the exclamation mark";
  EXPECT_EQ(prompts.Prompts().back().caption, "Corvane");

  // The calculator: 860 x 50 / 49.5 rounded up; shown, then saved by the next save.
  type(1860, "50");
  type(1861, "49.5");
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(page, 1310)->text(), "869");
  EXPECT_EQ(lastBox(), settings::Text(settings::kTextCalculateQuestion));
  EXPECT_EQ(prompts.Prompts().back().buttons, IPromptService::ButtonsYesNo);
  EXPECT_EQ(prompts.Prompts().back().icon, IPromptService::IconWarning);
  EXPECT_EQ(Find<QLineEdit>(page, 1860)->text(), "0.000");
  EXPECT_EQ(Find<QLineEdit>(page, 1861)->text(), "0.000");
  EXPECT_NE(ReadFile(home / "PrefDev.ini").find("\nCaliFactor=860"), std::string::npos) << "not saved yet";
  save();
  EXPECT_NE(ReadFile(home / "PrefDev.ini").find("\nCaliFactor=869"), std::string::npos);

  // 1396: the block limits back to 50, 50, 10, 10 on the page.
  QTest::mouseClick(Find<QPushButton>(page, 1396), Qt::LeftButton);
  for (auto [id, text] : {std::pair{1352, "50.000"}, std::pair{1362, "50.000"}, std::pair{1366, "10.000"},
                          std::pair{1370, "10.000"}})
    EXPECT_EQ(Find<QLineEdit>(page, id)->text(), text) << id;

  // Another tab and back: the guarded controls are locked again, the delays are not.
  sheet->ShowPage(CDeviceParameterDlg::kLaser);
  sheet->ShowPage(CDeviceParameterDlg::kScanner);
  EXPECT_FALSE(Find(page, 1310)->isEnabled());
  EXPECT_FALSE(Find(page, 1396)->isEnabled());
  EXPECT_TRUE(Find(page, 1005)->isEnabled());
  EXPECT_TRUE(Find(page, 1773)->isEnabled());
}

// The ribbon's laser switch on a serial UV laser: the shutter opens, the diode current
// ramps up after the operator's Yes, and the laser reports its emission on.
TEST_F(SettingsEndToEnd, LaserSwitchRampsASerialLaserAndSwitchesEmissionOn) {
  constexpr int kPort = 57;
  std::mutex lock;
  std::map<std::string, std::string> state;  // the peer laser's registers
  platform::serial::ScriptedPeer laser([&](const std::string& request) -> std::string {
    std::lock_guard<std::mutex> guard(lock);
    std::string body = request.substr(0, request.find('\r'));
    if (!body.empty() && body[0] == '?') {
      std::string value = state.count(body.substr(1)) ? state[body.substr(1)] : "0";
      value.resize(8, ' ');
      return value + "\r\n";
    }
    const size_t eq = body.find('=');
    if (eq != std::string::npos) state[body.substr(0, eq)] = body.substr(eq + 1);
    return "OK      \r\n";
  });
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "19\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS", "1"));

  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  XILaser* uv = program.App().Cutter().Laser();
  ASSERT_NE(uv, nullptr);
  ASSERT_STREQ(uv->GetName(), "LASERUV_OPTOWAVE_UV12");
  auto* button = program.Frame().findChild<QAbstractButton*>(QString::number(ID_LASER_SWITCH));
  ASSERT_NE(button, nullptr) << "the ribbon carries the laser switch";
  EXPECT_EQ(button->text(), QString::fromUtf8("打开激光器"));

  // The start-up's homing question comes first (declined); the switch's waits let
  // queued events through, so it must not be pending when the Yes is scripted.
  shell::test::WaitUntil([this] { return !prompts.Prompts().empty() && prompts.Prompts().back().text.find("回零") != std::string::npos; }, 3000);
  QTest::qWait(50);
  prompts.ScriptAnswer(IPromptService::kYes);
  program.View().Dispatch(ID_LASER_SWITCH);
  EXPECT_EQ(button->text(), QString::fromUtf8("关闭激光器"));
  const auto requests = laser.Requests();
  const std::vector<std::string> expected = {"SHT=1\r\n", "DIO=1\r\n", "IDI=5\r\n", "IDI=10\r\n", "QSW=1\r\n"};
  auto at = requests.begin();
  for (const std::string& line : expected) {
    at = std::find(at, requests.end(), line);
    EXPECT_NE(at, requests.end()) << "in order: " << line;
  }
  TLaserUVStatus status;
  ASSERT_EQ(uv->GetStatus(&status, kStatusQSW | kStatusDIO), 1);
  EXPECT_EQ(status.QSW, 1) << "emission on";
  EXPECT_EQ(status.DIO, 1);
  const auto boxes = prompts.Prompts();
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& box) {
    return box.text == "电流增加到 1.0 A ?" && box.buttons == IPromptService::ButtonsYesNo;
  }));

  // The second press runs the switch-off sequence.
  prompts.ScriptAnswer(IPromptService::kYes);
  program.View().Dispatch(ID_LASER_SWITCH);
  EXPECT_EQ(button->text(), QString::fromUtf8("打开激光器"));
  ASSERT_EQ(uv->GetStatus(&status, kStatusQSW | kStatusDIO), 1);
  EXPECT_EQ(status.QSW, 0);
  EXPECT_EQ(status.DIO, 0);
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

// The laser tab's current-up (1066) on the diode-pumped UV laser (hardware 9): the diode
// goes on, its warm-up holds the window, then the current is set. Nothing queued for the
// window runs before the current is on the laser.
TEST_F(SettingsEndToEnd, TheDiodeWarmUpOfTheCurrentUpHoldsTheWindow) {
  constexpr int kPort = 55;
  platform::serial::ScriptedPeer laser([](const std::string&) -> std::string { return "OK\r"; }, "\r");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "9\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserIS", "2.5"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_NE(program.App().Cutter().Laser(), nullptr);
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASER_SP_PULSEO355");
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* up = Find<QPushButton>(page, 1066);
  ASSERT_NE(up, nullptr);
  ASSERT_TRUE(up->isEnabled());
  const size_t before = laser.Requests().size();
  bool queueRan = false;
  std::vector<std::string> sentWhenQueueRan;
  QTimer::singleShot(0, page, [&] {
    queueRan = true;
    const std::vector<std::string> all = laser.Requests();
    sentWhenQueueRan.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  });
  QTest::mouseClick(up, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(queueRan);
  EXPECT_EQ(sentWhenQueueRan, (std::vector<std::string>{"ON\r", "C1:2.50\r"}))
      << "the diode, its warm-up and the current ran through without letting other work in";
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

// The laser tab of the device sheet on a serial UV laser: Apply gives the laser the typed
// frequency and power, Save keeps them in PrefCtrl.ini, the unlocked connection settings
// go to PrefDev.ini and HwConf.dat, and the power test on a two-head machine switches the
// in-process power check off in memory only.
TEST_F(SettingsEndToEnd, TheLaserTabAppliesAndSavesTheLaserSettings) {
  constexpr int kPort = 56;
  std::mutex lock;
  std::map<std::string, std::string> state;  // the peer laser's registers
  platform::serial::ScriptedPeer laser([&](const std::string& request) -> std::string {
    std::lock_guard<std::mutex> guard(lock);
    std::string body = request.substr(0, request.find('\r'));
    if (!body.empty() && body[0] == '?') {
      std::string value = state.count(body.substr(1)) ? state[body.substr(1)] : "0";
      value.resize(8, ' ');
      return value + "\r\n";
    }
    const size_t eq = body.find('=');
    if (eq != std::string::npos) state[body.substr(0, eq)] = body.substr(eq + 1);
    return "OK      \r\n";
  });
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "19\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "ProcessPowerCheck ", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));

  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kLaser);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  ASSERT_EQ(page->objectName(), "281") << "a UV laser has the control part";

  const auto type = [&](int id, const char* text) {
    auto* edit = Find<QLineEdit>(page, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type(1037, "60");
  type(1039, "45");
  QTest::mouseClick(Find<QPushButton>(page, 1074), Qt::LeftButton);
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(state["PRF"], "60000") << "the laser runs at the typed frequency";
    EXPECT_EQ(state["PWF"], "450") << "and the typed power (tenths of a percent)";
  }
  QTest::mouseClick(Find<QPushButton>(page, 1), Qt::LeftButton);
  const std::string control = ReadFile(home / "PrefCtrl.ini");
  EXPECT_NE(control.find("\nFreq=60"), std::string::npos) << control;
  EXPECT_NE(control.find("\nPower=45.0000"), std::string::npos) << control;

  // The connection settings: locked until the password, then saved.
  EXPECT_FALSE(Find(page, 1154)->isEnabled());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  ASSERT_TRUE(Find(page, 1154)->isEnabled());
  type(1154, "58");
  Find<QComboBox>(page, 2125)->setCurrentIndex(14);  // number 33, the picosecond laser
  QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton);
  EXPECT_NE(ReadFile(home / "PrefDev.ini").find("\nLaserPort=58"), std::string::npos);
  EXPECT_EQ(ReadFile(home / "HwConf.dat").substr(0, 2), "33");

  // The power test on a two-head machine.
  CParaStore& params = program.App().Params();
  params.DevicePara.Info.AxisCtrlMode = 2;
  QTest::mouseClick(Find<QPushButton>(page, 1377), Qt::LeftButton);
  EXPECT_EQ(params.DevicePara.Info.ProcessPowerCheck, 0);
  EXPECT_EQ(platform::profile::GetString(home / "PrefDev.ini", "MISC", "ProcessPowerCheck ", ""), "1") << "not saved";
  params.DevicePara.Info.AxisCtrlMode = 0;
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

// The motor tab's Get takes the X motor's present position as its positive soft limit;
// once saved and switched on, a hand move beyond it from the motion control window stops
// there, and the saved manual speed is the motor's jog speed on the controller.
TEST_F(SettingsEndToEnd, TheMotorTabsSoftLimitHoldsTheStageAndItsSpeedReachesTheMotor) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  DVCutter& cutter = program.App().Cutter();
  ASSERT_TRUE(cutter.MovePlatformAndWait(nullptr, 5, 0, 0.01, 20000));
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  const double held = machine.Motor(1).position;

  view.Dispatch(ID_BTN_MOTOR_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* motor = sheet->Page(CDeviceParameterDlg::kMotor);
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(motor, 1376), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(motor, 2067), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(motor, 1848)->text().toStdString(), std::to_string(static_cast<int>(held)));
  Find<QAbstractButton>(motor, 1623)->setChecked(true);
  auto* manualX = Find<QLineEdit>(motor, 1844);
  manualX->selectAll();
  QTest::keyClicks(manualX, "35");
  QTest::mouseClick(Find<QPushButton>(motor, 1773), Qt::LeftButton);
  EXPECT_EQ(platform::profile::GetString(home / "PrefDev.ini", "MCC", "PosLimitX", ""),
            std::to_string(static_cast<int>(held)));
  EXPECT_EQ(platform::profile::GetString(home / "PrefDev.ini", "MCC", "UseSoftPosLimitX", ""), "1");
  EXPECT_DOUBLE_EQ(machine.Motor(1).speed, 35) << "I124 is the X motor's jog speed";

  view.Dispatch(ID_BTN_CONTROL);
  QWidget* motion = view.Dialogs().Find("CMotorControlDialog");
  ASSERT_NE(motion, nullptr);
  auto* x = Find<QLineEdit>(motion, 1045);
  x->selectAll();
  QTest::keyClicks(x, "20");
  QTest::mouseClick(Find<QPushButton>(motion, 1053), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !machine.Motor(1).moving; }, 20000));
  EXPECT_NEAR(machine.Motor(1).position, held, 1) << "the move ends at the soft limit";
}

// The scanner tab's direction test marks the axis figure (X axis ending in an X, Y axis
// ending in a Y) on the card's identity, around the stage, and gives the head its own
// matrix back afterwards.
TEST_F(SettingsEndToEnd, TheDirectionTestMarksTheAxisFigureAndRestoresTheHeadsMatrix) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  TDeviceParaInfo& d = program.App().Params().DevicePara.Info;
  d.LinearTransM11 = 0, d.LinearTransM12 = 1, d.LinearTransM21 = -1, d.LinearTransM22 = 0;
  program.View().Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  auto* test = Find<QPushButton>(page, 1084);
  ASSERT_NE(test, nullptr);
  const QString caption = test->text();
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearMarked();
  double stageX = 0, stageY = 0;
  machine.StagePosition(stageX, stageY);
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  controller.ClearLog();
  QTest::mouseClick(test, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return test->text() == caption; }, 20000));
  QCoreApplication::processEvents();

  // The figure's strokes, relative to the stage, in the order they were sent.
  const std::vector<std::array<double, 4>> strokes = {{-10, 0, 12, 0},  {12, 4, 10, -4}, {10, 4, 12, -4},
                                                      {0, -10, 0, 10},  {0, 10, -4, 14}, {0, 10, 4, 14}};
  const std::vector<platform::machine::MarkedVector> marked = machine.Marked();
  size_t next = 0;
  for (const auto& v : marked) {
    if (next == strokes.size()) break;
    const auto& s = strokes[next];
    // A stroke may arrive in pieces; it is done when a piece ends at its end.
    if (std::hypot(v.x1 - stageX - s[2], v.y1 - stageY - s[3]) < 0.01) ++next;
  }
  EXPECT_EQ(next, strokes.size()) << marked.size() << " vectors marked";
  std::vector<std::string> matrices;
  for (const std::string& line : controller.Log())
    if (line.rfind("CSLT 1,", 0) == 0) {
      const std::string matrix = line.substr(0, line.rfind(','));
      matrices.push_back(matrix.substr(0, matrix.rfind(',')));
    }
  ASSERT_GE(matrices.size(), 2u);
  EXPECT_EQ(matrices.front(), "CSLT 1,1.0000000000000000,0.0000000000000000,0.0000000000000000,1.0000000000000000");
  const std::string headsMatrix =
      "CSLT 1,0.0000000000000000,1.0000000000000000,-1.0000000000000000,0.0000000000000000";
  EXPECT_EQ(matrices.back(), headsMatrix);

  // The list's own laser lines mark the figure: neither the test, the verify nor a stop
  // switches the card's laser output ("SPWM ...") or its gate (output 3).
  const auto lastMatrix = [&] {
    std::string last;
    for (const std::string& line : controller.Log())
      if (line.rfind("CSLT 1,", 0) == 0) last = line.substr(0, line.rfind(',', line.rfind(',') - 1));
    return last;
  };
  const auto outputSwitches = [&] {
    std::vector<std::string> found;
    for (const std::string& line : controller.Log())
      if (line.rfind("SPWM", 0) == 0 || line.rfind("M43=", 0) == 0) found.push_back(line);
    return found;
  };
  EXPECT_EQ(outputSwitches(), std::vector<std::string>{}) << "test";
  settings::CDirectionTest* worker = dynamic_cast<CScannerSettingDialog*>(page)->DirectionTest();
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !worker->Running(); }, 20000));
  auto* verify = Find<QPushButton>(page, 1085);
  const QString verifyCaption = verify->text();
  machine.ClearMarked();
  controller.ClearLog();
  QTest::mouseClick(verify, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return verify->text() == verifyCaption && !worker->Running(); }, 20000));
  QCoreApplication::processEvents();
  EXPECT_GE(machine.Marked().size(), strokes.size()) << "verify marks the figure too";
  EXPECT_EQ(outputSwitches(), std::vector<std::string>{}) << "verify";
  // Stopped while the board holds the list: the card is stopped, the output left alone.
  machine.ClearMarked();
  controller.ClearLog();
  controller.HoldExecution(true);
  QTest::mouseClick(test, Qt::LeftButton);
  ASSERT_NE(test->text(), caption);
  QTest::mouseClick(test, Qt::LeftButton);
  EXPECT_EQ(test->text(), caption);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !worker->Running(); }, 20000));
  controller.HoldExecution(false);
  EXPECT_EQ(lastMatrix(), headsMatrix) << "the head's matrix back after the stop";
  const std::vector<std::string> stopped = controller.Log();
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), "&1"), stopped.end()) << "the card was stopped";
  EXPECT_EQ(outputSwitches(), std::vector<std::string>{}) << "stop";
}

// A fibre laser machine (hardware 22): the laser settings command opens the fibre laser
// controller instead of the laser tab; Apply sets the board's pulse train and the laser's
// power on the controller, and Save keeps the values.
TEST_F(SettingsEndToEnd, TheFibreLaserControllerSetsThePulseTrainAndPower) {
  shell::test::WriteFile(home / "HwConf.dat", "22\r\n");
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_NE(program.App().Cutter().Laser(), nullptr);
  ASSERT_STREQ(program.App().Cutter().Laser()->GetName(), "LASER_FIBER");
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER);
  QWidget* fibre = program.View().Dialogs().Find("CFiberLaserCtrlDlg");
  ASSERT_NE(fibre, nullptr) << "the laser command opens the fibre controller";
  ASSERT_TRUE(fibre->isVisible());
  const auto type = [&](int id, const char* text) {
    auto* edit = Find<QLineEdit>(fibre, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type(1037, "100");
  type(1359, "50");
  type(1039, "50");
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  controller.ClearLog();
  QTest::mouseClick(Find<QPushButton>(fibre, 1361), Qt::LeftButton);
  const std::vector<std::string> log = controller.Log();
  const auto sent = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(sent("SPWM 100000,50.0000"));
  EXPECT_TRUE(sent("FLC PW,128")) << "50 % is 128 of 255";
  const platform::machine::HeadState head = platform::machine::Machine::Instance().Head(1);
  EXPECT_DOUBLE_EQ(head.frequencyHz, 100000) << "the board's pulse train";
  EXPECT_DOUBLE_EQ(head.dutyPercent, 50);
  QTest::mouseClick(Find<QPushButton>(fibre, 1612), Qt::LeftButton);
  const std::string control = ReadFile(home / "PrefCtrl.ini");
  EXPECT_NE(control.find("\nFreq=100"), std::string::npos);
  EXPECT_NE(control.find("\nDutyCycle=50"), std::string::npos) << control;
}

// The ribbon's layer parameters show the layer window made at the view's start; a set
// chosen from the list shows every layer, and Layer2's typed speed and power reach the
// application's table, LayerPara.ini and the chosen set's file.
TEST_F(SettingsEndToEnd, LayerParameterWindowSavesLayer2) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  QWidget* made = view.Dialogs().Find("CLayerParaDlg");
  ASSERT_NE(made, nullptr) << "made by the view's first update";
  view.Dispatch(ID_LAYER_PARA);
  auto* dialog = dynamic_cast<CLayerParaDlg*>(view.Dialogs().Find("CLayerParaDlg"));
  ASSERT_EQ(dialog, made);
  ASSERT_TRUE(dialog->isVisible());
  auto* list = Find<QListWidget>(dialog, 1920);
  ASSERT_GT(list->count(), 0);
  // The start-up's homing question comes first; then the switch question is answered Yes.
  shell::test::WaitUntil([this] { return !prompts.Prompts().empty() && prompts.Prompts().back().text.find("回零") != std::string::npos; }, 3000);
  QTest::qWait(50);
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  ASSERT_EQ(dialog->Tabs()->count(), 13);
  dialog->Tabs()->setCurrentIndex(2);
  CLayerParaPage* layer2 = dialog->Page(2);
  for (const auto& [id, text] : {std::pair{1219, "345"}, std::pair{1132, "60"}}) {
    auto* box = Find<QLineEdit>(layer2, id);
    ASSERT_TRUE(box->isEnabled()) << id;
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  QTest::mouseClick(Find<QPushButton>(dialog, 1772), Qt::LeftButton);
  EXPECT_EQ(program.App().LayerParaTable().m_layers[2].MarkSpeed, 345);
  EXPECT_EQ(program.App().LayerParaTable().m_layers[2].Power, 60);
  EXPECT_NE(ReadFile(home / "LayerPara.ini").find("MarkSpeed=345"), std::string::npos);
  const std::string set = list->item(0)->text().toStdString();
  EXPECT_NE(ReadFile(home / "LayerPara" / (set + ".ini")).find("MarkSpeed=345"), std::string::npos);
  EXPECT_EQ(prompts.Prompts().back().text, program.App().Params().Settings.Info.Language == 1 ? "保存成功" : "Save successfully!");

  // A job save first commits what is typed on the pages.
  auto* speed = Find<QLineEdit>(layer2, 1219);
  speed->selectAll();
  QTest::keyClicks(speed, "456");
  ASSERT_TRUE(program.Doc().m_beforeJobSave) << "installed by the program";
  program.Doc().m_beforeJobSave();
  EXPECT_EQ(program.App().LayerParaTable().m_layers[2].MarkSpeed, 456);
}

// The editing windows open from their commands: the layer map (220), the offset (1861),
// the area (1954, only with a selection) and the rotation question of "Rotate...".
TEST_F(SettingsEndToEnd, EditingWindowsOpenFromTheirCommands) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  for (int id : {269, 220, 261, 228, 583, 449}) EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(id)) << id;
  view.Dispatch(IDD_LAYER_MAP);
  QWidget* map = view.Dialogs().Find("CLayerMapDialog");
  ASSERT_NE(dynamic_cast<CLayerMapDialog*>(map), nullptr);
  EXPECT_TRUE(map->isVisible());
  program.App().Params().ControlPara.Info.OffsetX = 0.1234567;
  view.Dispatch(ID_BTN_OFFSET);
  QWidget* offset = view.Dialogs().Find("COffsetDialog");
  ASSERT_NE(dynamic_cast<COffsetDialog*>(offset), nullptr);
  EXPECT_TRUE(offset->isVisible());
  // Saved without a change, the offset keeps every digit.
  QTest::mouseClick(Find<QPushButton>(offset, 1), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(program.App().Params().ControlPara.Info.OffsetX.Get(), 0.1234567);
  // A PrefCtrl.ini that cannot be written is not looked at: no box, the window closes.
  const std::filesystem::path prefCtrl = program.App().Params().ControlPara.Path();
  std::filesystem::remove(prefCtrl);
  std::filesystem::create_directory(prefCtrl);
  shell::test::WriteFile(prefCtrl / "keep", "a folder in the file's place");
  view.Dispatch(ID_BTN_OFFSET);
  ASSERT_TRUE(offset->isVisible());
  const size_t boxesBefore = prompts.Prompts().size();
  QTest::mouseClick(Find<QPushButton>(offset, 1), Qt::LeftButton);
  EXPECT_EQ(prompts.Prompts().size(), boxesBefore);
  EXPECT_FALSE(offset->isVisible());
  std::filesystem::remove_all(prefCtrl);
  // With nothing selected the area window does not open: the operator is told why instead.
  view.Dispatch(ID_SHOW_AREA);
  QWidget* area = view.Dialogs().Find("CAreaDialog");
  EXPECT_TRUE(area == nullptr || !area->isVisible()) << "nothing selected";

  bool asked = false;
  QTimer::singleShot(0, [&asked] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != "261") return;
    asked = true;
    Find<QLineEdit>(modal, 1762)->setText("45.7");
    QTest::mouseClick(Find<QPushButton>(modal, 1), Qt::LeftButton);
  });
  view.Dispatch(ID_POPUP_ROTATE_ANY);
  EXPECT_TRUE(asked) << "the rotation question of the canvas menu";
  const auto lines = prompts.Prompts();
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const auto& p) { return p.text.find("0-360") != std::string::npos; }));
}

// The offset window (1861) in each language: a scaling that is no number is taken as 0
// (no scaling) and saved, one that begins with a number as that number; an offset that
// is no number keeps the window open behind a box in the operator's language that waits
// to be read, and changes nothing.
TEST_F(SettingsEndToEnd, TheOffsetWindowTakesAScaleThatIsNoNumberAsNoneAndAsksForOffsetNumbers) {
  const std::pair<int, const char*> cases[] = {
      {1, "请输入一个数字。"}, {2, "請輸入一個數字。"}, {3, "Please enter a number."}};
  for (const auto& [language, asked] : cases) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
    CCorvaneProgram program(options);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
    CCorvaneView& view = program.View();
    TControlParaInfo& control = program.App().Params().ControlPara.Info;
    control.ReduceExpandX = 0.25;
    control.ReduceExpandY = 0.25;
    control.OffsetX = 1.5;
    view.Dispatch(ID_BTN_OFFSET);
    QWidget* offset = view.Dialogs().Find("COffsetDialog");
    ASSERT_NE(offset, nullptr);
    ASSERT_TRUE(offset->isVisible());
    Find<QLineEdit>(offset, 2069)->setText("abc");
    Find<QLineEdit>(offset, 2070)->setText("0.5x");
    const size_t before = prompts.Prompts().size();
    QTest::mouseClick(Find<QPushButton>(offset, 1), Qt::LeftButton);
    EXPECT_FALSE(offset->isVisible());
    EXPECT_EQ(prompts.Prompts().size(), before) << "no box for the scaling";
    EXPECT_EQ(control.ReduceExpandX.Get(), 0);
    EXPECT_EQ(control.ReduceExpandY.Get(), 0.5);
    EXPECT_EQ(platform::profile::GetString(home / "PrefCtrl.ini", "CONTROLPARA", "ReduceExpandY", ""), "0.5000");

    view.Dispatch(ID_BTN_OFFSET);
    ASSERT_TRUE(offset->isVisible());
    Find<QLineEdit>(offset, 1377)->setText("1,5");
    QTest::mouseClick(Find<QPushButton>(offset, 1), Qt::LeftButton);
    EXPECT_TRUE(offset->isVisible()) << "the window waits for a number";
    ASSERT_EQ(prompts.Prompts().size(), before + 1);
    const IPromptService::TPrompt box = prompts.Prompts().back();
    EXPECT_EQ(box.text, asked);
    EXPECT_EQ(box.timeoutMs, 0) << "the box stays until it is read";
    EXPECT_EQ(control.OffsetX.Get(), 1.5) << "nothing was taken";
    EXPECT_EQ(control.OffsetY.Get(), 0);
    program.Frame().m_bExitWithoutAsking = 1;
  }
}

// The layer map window (220) set to the manual table with "TOP" on Layer3: a drawing
// whose contours lie on its TOP layer opens with them on Layer3; a contour of another
// layer takes the manual table's default layer.
TEST_F(SettingsEndToEnd, LayerMapPutsADrawingsTopLayerOnLayer3) {
  constexpr int kLayer3 = 10;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(IDD_LAYER_MAP);
  auto* map = dynamic_cast<CLayerMapDialog*>(view.Dialogs().Find("CLayerMapDialog"));
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->isVisible());
  QTest::mouseClick(Find<QRadioButton>(map, 1175), Qt::LeftButton);
  auto* name = Find<QLineEdit>(map, 1185);
  name->clear();
  QTest::keyClicks(name, "TOP");
  auto* layer = Find<QComboBox>(map, 1188);
  const int layer3 = layer->findData(kLayer3);
  ASSERT_GE(layer3, 0) << "Layer3 is offered";
  layer->setCurrentIndex(layer3);
  QTest::mouseClick(Find<QPushButton>(map, 1048), Qt::LeftButton);
  auto* list = Find<QTableWidget>(map, 1182);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 1)->text(), "TOP");
  QTest::mouseClick(Find<QPushButton>(map, 1), Qt::LeftButton);
  const TSettingsInfo& settings = program.App().Params().Settings.Info;
  ASSERT_EQ(settings.LayerMapMode.Get(), 1);
  EXPECT_EQ(settings.LayerMap.Get(), (std::map<std::string, int>{{"TOP", kLayer3}}));
  EXPECT_NE(ReadFile(home / "PrefSys.ini").find("TOP,10"), std::string::npos);

  // A square and a circle on TOP, a line on BOTTOM.
  const std::filesystem::path drawing = home / "top.dxf";
  shell::test::WriteFile(drawing,
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nPOLYLINE\n8\nTOP\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\nTOP\n10\n0\n20\n0\n0\nVERTEX\n8\nTOP\n10\n8\n20\n0\n"
                         "0\nVERTEX\n8\nTOP\n10\n8\n20\n8\n0\nVERTEX\n8\nTOP\n10\n0\n20\n8\n0\nSEQEND\n8\nTOP\n"
                         "0\nCIRCLE\n8\nTOP\n10\n20\n20\n4\n40\n2\n"
                         "0\nLINE\n8\nBOTTOM\n10\n0\n20\n20\n11\n10\n21\n25\n"
                         "0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(program.OpenDocumentFile(drawing.string()), 1);
  CCorvaneDoc& doc = program.Doc();
  ASSERT_TRUE(shell::test::WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  QCoreApplication::processEvents();
  std::map<int, int> perLayer;
  const auto count = [&perLayer](const Handle(DVDrill)& d) { ++perLayer[d->m_nLayerId]; };
  if (doc.m_jobData.m_nBlockMode == 2) {
    ForEachBlockDrill(doc.m_jobData, count);
  } else {
    for (const Handle(DVImage)& image : doc.m_jobData.m_seqImages)
      for (const Handle(DVLayer)& l : image->m_seqLayers)
        for (const Handle(GxEntity)& e : l->m_seqDrill) {
          const Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
          if (!d.IsNull()) count(d);
        }
  }
  EXPECT_EQ(perLayer[kLayer3], 2) << "the square and the circle of TOP";
  const int fallback = settings.ManualMapDefLayerType.Get();
  if (fallback != kLayer3) {
    EXPECT_EQ(perLayer[fallback], 1) << "BOTTOM's line on the table's default layer";
  }
}

// The ribbon's platform parameters open the sheet on the platform page; when the
// executor switches to platform 2 the page on show takes platform 2's positions.
TEST_F(SettingsEndToEnd, PlatformPageFollowsTheExecutorsPlatform) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "LoadPosAbsX", "11"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "LoadPosAbsX2", "22"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_WORKTABBLE_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kWorkTable);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kWorkTable);
  ASSERT_NE(dynamic_cast<CWorkTableSettingDiaolg*>(page), nullptr) << "the platform page, not a placeholder";
  EXPECT_EQ(view.DevicePages().Page(CDeviceParameterDlg::kWorkTable), page) << "the view holds the pages";
  ASSERT_TRUE(page->isVisible());
  auto* loadX = Find<QLineEdit>(page, 1411);
  EXPECT_EQ(loadX->text(), "11.000");
  program.App().Cutter().SelectPlatform(2);
  QApplication::processEvents();
  EXPECT_EQ(loadX->text(), "22.000");
  program.App().Cutter().SelectPlatform(1);
  QApplication::processEvents();
  EXPECT_EQ(loadX->text(), "11.000");
}

// The direction pickers show what each entry does: eight different pictures of the
// data's axes as the head sees them, beside the picture of the data's own axes.
TEST_F(SettingsEndToEnd, TheDirectionPickersShowTheirPictures) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  auto* data = Find<QLabel>(page, 496);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->isVisible());
  EXPECT_FALSE(data->pixmap().isNull());
  for (int id : {1061, 1062}) {
    auto* picker = Find<QComboBox>(page, id);
    ASSERT_NE(picker, nullptr) << id;
    ASSERT_EQ(picker->count(), 8) << id;
    std::vector<QImage> pictures;
    for (int i = 0; i < picker->count(); ++i) {
      const QIcon icon = picker->itemIcon(i);
      ASSERT_FALSE(icon.isNull()) << id << " entry " << i;
      pictures.push_back(icon.pixmap(40, 40).toImage());
    }
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j)
        EXPECT_NE(pictures[i], pictures[j]) << "entries " << i << " and " << j << " look the same";
  }
}

// Pages that are not on show follow the executor too: the scanner page of an SGCP
// machine takes head 2's adjustments while the platform tab is chosen, and saves them
// as head 2's; the platform page takes platform 2's positions while the scanner tab is.
TEST_F(SettingsEndToEnd, HiddenPagesFollowTheExecutorsHeadAndPlatform) {
  for (const auto& [key, value] : {std::pair{"SGCP", "1"}, std::pair{"Kpx0", "1.1"}, std::pair{"Kpx1", "1.3"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "SCANNER", key, value));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "LoadPosAbsX", "11"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "LoadPosAbsX2", "22"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  DVCutter& cutter = program.App().Cutter();
  cutter.SelectScanHead(1);
  cutter.SelectPlatform(1);
  view.Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* scanner = sheet->Page(CDeviceParameterDlg::kScanner);
  QWidget* table = sheet->Page(CDeviceParameterDlg::kWorkTable);
  ASSERT_EQ(Find<QLineEdit>(scanner, 1371)->text(), "1.100") << "head 1's scale X+";

  // The platform switches while the scanner tab is on show.
  cutter.SelectPlatform(2);
  QApplication::processEvents();
  view.Dispatch(ID_BTN_WORKTABBLE_PARA);
  ASSERT_TRUE(table->isVisible());
  EXPECT_EQ(Find<QLineEdit>(table, 1411)->text(), "22.000");

  // The head switches while the platform tab is on show.
  ASSERT_FALSE(scanner->isVisible());
  cutter.SelectScanHead(2);
  QApplication::processEvents();
  view.Dispatch(ID_BTN_SCANNER_PARA);
  ASSERT_TRUE(scanner->isVisible());
  EXPECT_EQ(Find<QLineEdit>(scanner, 1371)->text(), "1.300") << "head 2's scale X+";
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(scanner, 1377), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(scanner, 1773), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(home / "PrefDev.ini", "SCANNER", "Kpx0", "-1")), 1.1);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(home / "PrefDev.ini", "SCANNER", "Kpx1", "-1")), 1.3);
  cutter.SelectScanHead(1);
  cutter.SelectPlatform(1);
}

// The code dialog (602) on show takes the code position of the platform the executor
// switches to; hidden, it is left alone.
TEST_F(SettingsEndToEnd, CodeDialogOnShowFollowsThePlatformsCodePosition) {
  constexpr int kCodeDialog = 602;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QWidget* code = program.View().Dialogs().Get("CCodeParaDlg", kCodeDialog);
  ASSERT_NE(code, nullptr);
  // After the window is made: it loads the code settings from their file.
  TQRCodeParaInfo& q = program.App().Params().QRCodePara.Info;
  q.MarkCodePosX = 11, q.MarkCodePosY = 12, q.MarkCodePosX2 = 21, q.MarkCodePosY2 = 22;
  ASSERT_NE(dynamic_cast<ICodePositionView*>(code), nullptr) << "the program's code window follows the platform";
  auto* x = Find<QLineEdit>(code, 2186);
  auto* y = Find<QLineEdit>(code, 2187);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  x->setText(QStringLiteral("0"));
  program.App().Cutter().SelectPlatform(2);
  QApplication::processEvents();
  EXPECT_EQ(x->text(), QStringLiteral("0")) << "hidden: left alone";
  code->show();
  program.App().Cutter().SelectPlatform(2);
  QApplication::processEvents();
  EXPECT_EQ(x->text(), QStringLiteral("21.000"));
  EXPECT_EQ(y->text(), QStringLiteral("22.000"));
  program.App().Cutter().SelectPlatform(1);
  QApplication::processEvents();
  EXPECT_EQ(x->text(), QStringLiteral("11.000"));
  EXPECT_EQ(y->text(), QStringLiteral("12.000"));
  code->hide();
}

// The laser page's power map button opens the power map over the configured meter:
// on the simulated machine the meter on the controller's analog input, which sees the
// laser's analog output while the gate is open. A serial meter that does not answer the
// link is reported and opens nothing.
TEST_F(SettingsEndToEnd, PowerMapOpensOverTheConfiguredPowerMeter) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "PowerCaliFactor", "1"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* button = Find<QPushButton>(page, 1075);
  ASSERT_NE(button, nullptr) << "a laser page with the control part";
  EXPECT_FALSE(button->isVisible()) << "hidden by the page's initialisation";

  button->click();
  auto* map = page->findChild<QDialog*>("634");
  ASSERT_NE(map, nullptr) << "the power map is a child of the page";
  EXPECT_TRUE(map->isVisible());
  EXPECT_FALSE(map->isModal());
  button->click();
  EXPECT_EQ(page->findChildren<QDialog*>("634").size(), 1) << "shown again, not made twice";

  // The meter the map reads is the simulated one.
  std::string error;
  std::function<double()> meter = settings::OpenPowerMeter(program.App().Params(), program.App().Cutter(), &error);
  ASSERT_TRUE(meter) << error;
  platform::machine::Machine::Instance().SetRatedWatts(20.0);
  XIMCC* mcc = program.App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  mcc->Send("#1D5.0000");
  platform::machine::Machine::Instance().SetHeadGate(1, true);
  EXPECT_DOUBLE_EQ(meter(), 10.0);
  platform::machine::Machine::Instance().SetHeadGate(1, false);
  EXPECT_DOUBLE_EQ(meter(), 0.0);
  map->close();

  // A serial meter on a port with nothing behind it.
  delete map;
  program.App().Params().GlobalPara.Info.NewPowerCheckMode = 0;
  program.App().Params().DevicePara.Info.PowerCheckPort = 88;
  const size_t before = prompts.Prompts().size();
  button->click();
  EXPECT_EQ(page->findChild<QDialog*>("634"), nullptr);
  const auto boxes = prompts.Prompts();
  ASSERT_GT(boxes.size(), before);
  EXPECT_EQ(boxes.back().text, "功率计连接失败！");
  // The refusal speaks the interface language.
  const int kept = res::InterfaceLanguage();
  for (const auto& [language, text] : {std::pair<int, std::string>{0, "The power meter cannot be connected!"},
                                       std::pair<int, std::string>{2, "功率計連線失敗！"}}) {
    res::SetInterfaceLanguage(language);
    button->click();
    ASSERT_FALSE(prompts.Prompts().empty());
    EXPECT_EQ(prompts.Prompts().back().text, text) << language;
  }
  res::SetInterfaceLanguage(kept);
}

// The device sheet from the ribbon fits the screen on every tab (a page larger than the
// screen scrolls inside its tab) and closes with its own Close button and with Escape.
TEST_F(SettingsEndToEnd, TheDeviceSheetFitsTheScreenAndCloses) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CMainFrame& frame = program.Frame();
  frame.show();
  QToolButton* motor = frame.Ribbon()->Button(1816);
  ASSERT_NE(motor, nullptr);
  QTest::mouseClick(motor, Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  const QRect screen = sheet->screen()->availableGeometry();
  auto* tabs = sheet->findChild<QTabWidget*>("2123");
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    EXPECT_LE(sheet->frameGeometry().width(), screen.width()) << "tab " << i;
    EXPECT_LE(sheet->frameGeometry().height(), screen.height()) << "tab " << i;
    EXPECT_LE(sheet->minimumSizeHint().width(), std::max(screen.width(), 1366)) << "tab " << i;
    EXPECT_TRUE(sheet->Page(i)->isVisible()) << "tab " << i;
  }
  EXPECT_LE(sheet->width(), 1366);
  EXPECT_LE(sheet->height(), 768);

  auto* close = sheet->findChild<QPushButton*>("2");
  ASSERT_NE(close, nullptr) << "no Close button";
  EXPECT_TRUE(close->isVisible());
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible()) << "Close left the sheet open";

  // Shown again by the next device command, and Escape closes it too.
  QTest::mouseClick(motor, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kMotor);
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible()) << "Escape left the sheet open";
  frame.m_bExitWithoutAsking = 1;
}

// The laser tab's refusals of a temperature out of 0..100 and of serial settings over 19
// characters speak the interface language alone, and save nothing. (The interface mode is
// a list of its two values on the page.)
// The scanner page's two delay cross checks are one text in every interface language.
class DelayCheckLanguage : public SettingsEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(DelayCheckLanguage, TheScannerPagesDelayCrossChecksAreTheSameInEveryLanguage) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(GetParam())));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1377), Qt::LeftButton);
  ASSERT_TRUE(Find(page, 1310)->isEnabled());
  const std::pair<std::vector<std::pair<int, const char*>>, const char*> cases[] = {
      {{{1005, "100"}, {1017, "100"}}, "关光延时必须大于开光延时!"},
      {{{1005, "0"}, {1017, "200"}, {1006, "200"}}, "刻画延时必须大于关光延时与开光延时之差!"},
  };
  for (const auto& [typed, box] : cases) {
    for (const auto& [id, text] : typed) {
      auto* edit = Find<QLineEdit>(page, id);
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    const std::size_t boxes = prompts.Prompts().size();
    QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton);
    ASSERT_GT(prompts.Prompts().size(), boxes) << box;
    EXPECT_EQ(prompts.Prompts().back().text, box);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DelayCheckLanguage, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 2 ? "Traditional" : "English";
                         });

class LaserRefusalLanguage : public SettingsEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(LaserRefusalLanguage, TheLaserTabsRefusalsSpeakTheInterfaceLanguage) {
  const int language = GetParam();
  constexpr int kPort = 57;
  platform::serial::ScriptedPeer laser([](const std::string&) -> std::string { return "OK      \r\n"; });
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "19\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));

  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  ASSERT_EQ(page->objectName(), "281");
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  ASSERT_TRUE(Find(page, 1166)->isEnabled());
  const std::string devBefore = ReadFile(home / "PrefDev.ini");

  struct TCase {
    int edit;
    const char* typed;
    const char* texts[3];  // English, simplified, traditional
  };
  const TCase cases[] = {
      {1166, "120", {"Enter an integer between 0 and 100.", "请输入 0 到 100 之间的整数。", "請輸入 0 到 100 之間的整數。"}},
      {2126, "12345678901234567890",
       {"The serial settings may have at most 19 characters.", "串口参数不能超过19个字符!", "串列埠參數不能超過19個字元!"}},
  };
  const int index = language == 1 ? 1 : language == 2 ? 2 : 0;
  for (const TCase& c : cases) {
    auto* edit = Find<QLineEdit>(page, c.edit);
    ASSERT_NE(edit, nullptr) << c.edit;
    const QString kept = edit->text();
    edit->selectAll();
    QTest::keyClicks(edit, c.typed);
    const std::size_t boxes = prompts.Prompts().size();
    QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton);
    ASSERT_GT(prompts.Prompts().size(), boxes) << c.edit << " is refused with a box";
    EXPECT_EQ(prompts.Prompts().back().text, c.texts[index]) << c.edit;
    EXPECT_EQ(ReadFile(home / "PrefDev.ini"), devBefore) << c.edit << ": nothing is saved";
    edit->setText(kept);
  }
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, LaserRefusalLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
