// The global parameter page and the machine check windows in the running program:
// Corvane on the simulated machine's data root, driven from the ribbon as the
// technician does.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/devices/displacement_sensor.h"
#include "app/devices/power_check.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/process/power_check.h"
#include "app/process/process_control.h"
#include "app/settings/displacement_sensor_dialog.h"
#include "app/settings/energy_check_dialog.h"
#include "app/settings/machine_test_dialogs.h"
#include "app/settings/power_meter_link.h"
#include "app/shell/dialog_registry.h"
#include "platform/serial/scripted_peer.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/settings/global_para_page.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

class CheckWindowsEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  static void AnswerPassword(const QString& text) { shell::test::AnswerPassword(text); }
  std::string Global(const char* key) const {
    return platform::profile::GetString(home / "GlobalPara.ini", "SYSTEM", key, "<none>");
  }
};

// Ribbon "Layer parameter", first tab: the page is editable for the administrator, its
// save (through the layer window's Save) reaches GlobalPara.ini and the panel's two
// switches, a refused number spoils the success notice and changes nothing, and its
// Sky Mark button opens the scanner type's sky-writing window once.
TEST_F(CheckWindowsEndToEnd, TheLayerWindowsGlobalTabSavesTheSwitchesAndOpensItsWindows) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_LAYER_PARA);
  auto* dialog = dynamic_cast<CLayerParaDlg*>(view.Dialogs().Find("CLayerParaDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* page = qobject_cast<CGlobalParaPage*>(dialog->Tabs()->widget(0));
  ASSERT_NE(page, nullptr) << "the first tab is the global parameter page";
  QTest::mouseClick(dialog->Tabs()->tabBar(), Qt::LeftButton, {}, dialog->Tabs()->tabBar()->tabRect(0).center());
  ASSERT_EQ(dialog->Tabs()->currentIndex(), 0);
  ASSERT_TRUE(page->isVisible());

  auto* all = Find<QCheckBox>(page, 1869);
  ASSERT_TRUE(all->isEnabled()) << "editable for right 101 while no job runs";
  const bool wasAll = all->isChecked();
  QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
  ASSERT_NE(all->isChecked(), wasAll);
  auto* delay = Find<QLineEdit>(page, 1224);
  delay->selectAll();
  QTest::keyClicks(delay, "600");
  QTest::mouseClick(Find<QPushButton>(dialog, 1772), Qt::LeftButton);
  EXPECT_EQ(Global("NoAllProcess"), wasAll ? "0" : "1");
  EXPECT_EQ(Global("RecognizeDelay"), "600.0000");
  auto* panelAll = qobject_cast<QCheckBox*>(program.Frame().Panel()->Control(1869));
  ASSERT_NE(panelAll, nullptr);
  EXPECT_EQ(panelAll->isChecked(), !wasAll) << "the panel shows the saved switch";
  const std::string success =
      program.App().Params().Settings.Info.Language == 1 ? "保存成功" : "Save successfully!";
  EXPECT_EQ(prompts.Prompts().back().text, success);

  // A negative wait is refused: no success notice, the file keeps 600.
  delay->selectAll();
  QTest::keyClicks(delay, "-5");
  QTest::mouseClick(Find<QPushButton>(dialog, 1772), Qt::LeftButton);
  EXPECT_NE(prompts.Prompts().back().text, success);
  EXPECT_EQ(Global("RecognizeDelay"), "600.0000");

  // The data zero point is saved as soon as it is chosen, before any Save.
  Find<QComboBox>(page, 1870)->setCurrentIndex(3);
  EXPECT_EQ(Global("DataZeroPos"), "3");

  // ScanerType 0: the corner-smoothing window, made once as the page's child.
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  EXPECT_EQ(page->findChildren<QDialog*>("569").size(), 1u);

  // An operator gets the page locked when the tab is chosen again.
  ASSERT_TRUE(shell::test::LogIn(program.Frame(), kLevelOperator, "any"));
  dialog->Tabs()->setCurrentIndex(1);
  dialog->Tabs()->setCurrentIndex(0);
  EXPECT_FALSE(all->isEnabled());
  EXPECT_TRUE(Find(page, 2185)->isEnabled()) << "the sync pause stays enabled";
}

// A machine with a detector on the controller and a displacement sensor on COM13: the
// executor makes and opens both; the panel's power check, the power map's meter and the
// sensor window all read these objects (the window opens no port of its own).
TEST_F(CheckWindowsEndToEnd, TheExecutorsMetersAndSensorServeThePanelAndTheWindows) {
  platform::serial::ScriptedPeer sensor([](const std::string&) { return std::string("%01$RMD+00012345**\r"); }, "\r");
  ::setenv("CORVANE_COM13", sensor.DevicePath().c_str(), 1);
  for (const auto& [key, value] : {std::pair{"UseDetector", "1"}, std::pair{"NewPowerCheckMode", "1"},
                                   std::pair{"UseDisplacementSensor", "1"}, std::pair{"DisplacementSensorType", "1"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", key, value));
  for (const auto& [key, value] : {std::pair{"PowerCaliFactor", "1"}, std::pair{"DisplaymentSensorPort", "13"},
                                   std::pair{"LaserStabyTime", "10"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", key, value));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  DVCutter& cutter = program.App().Cutter();
  ASSERT_NE(dynamic_cast<CPowerCheckQorMCC*>(cutter.PowerMeter(1)), nullptr);
  ASSERT_NE(cutter.DisplacementSensor(), nullptr);
  for (const auto& prompt : prompts.Prompts()) EXPECT_EQ(prompt.text.find("位移传感器连接失败"), std::string::npos);

  // The panel's check at the detector: the laser fires on the meter and the reading is
  // the executor's meter, not 0.
  platform::machine::Machine::Instance().SetRatedWatts(20.0);
  program.App().LayerParaTable().m_layers[1].Power = 50;
  cutter.SetCutParameters(program.App().LayerParaTable().m_layers);
  // The laser's analog power on output 1, the meter's; the simulated scan board keeps
  // its beam gate for its mark lines, so it is held open here.
  program.App().Params().DevicePara.Info.AxisCtrlAnalogVolt = 1;
  platform::machine::Machine::Instance().SetHeadGate(1, true);
  CPowerCheck& check = program.Frame().Control()->PowerCheck();
  check.PowerCheckSingle(nullptr);
  // 50 % of the 5 V range on a 20 W source at 10 V.
  EXPECT_DOUBLE_EQ(check.LastPower(), 5.0) << "the installed reader reads the executor's meter";
  platform::machine::Machine::Instance().SetHeadGate(1, false);

  // The board-height check reads the executor's sensor: 1.2345 mm within 0.01 of the base.
  TDeviceParaInfo& d = program.App().Params().DevicePara.Info;
  d.SenorBaseHight = 1.2345, d.SenorHight = 0.01, d.SenorHightCheckPosType = 0;
  program.App().Params().GlobalPara.Info.RecognizeDelay = 0;
  EXPECT_TRUE(check.CheckBoardHeight(nullptr));
  d.SenorBaseHight = 1.5;
  EXPECT_FALSE(check.CheckBoardHeight(nullptr));

  // The power map's meter is the executor's.
  std::string error;
  std::function<double()> meter = settings::OpenPowerMeter(program.App().Params(), cutter, &error);
  ASSERT_TRUE(meter) << error;
  XIMCC* mcc = cutter.Mcc();
  ASSERT_NE(mcc, nullptr);
  mcc->Send("#1D5.0000");
  platform::machine::Machine::Instance().SetHeadGate(1, true);
  EXPECT_DOUBLE_EQ(meter(), 10.0);
  platform::machine::Machine::Instance().SetHeadGate(1, false);

  // The sensor window reads through the executor's open link even when the port setting
  // now names a port with nothing behind it.
  program.App().Params().DevicePara.Info.DisplaymentSensorPort = 88;
  std::unique_ptr<QWidget> window(CDialogRegistry::Instance().Create(487, nullptr));
  auto* sensorWindow = dynamic_cast<CDisplacementSensorDlg*>(window.get());
  ASSERT_NE(sensorWindow, nullptr);
  sensorWindow->show();
  QTest::mouseClick(Find<QPushButton>(sensorWindow, 1376), Qt::LeftButton);
  EXPECT_NEAR(Find<QLineEdit>(sensorWindow, 2052)->text().toDouble(), 1.2345, 0.001);
  ::unsetenv("CORVANE_COM13");
}

// The energy check as the reel window's button 2529 opens it: through the registry, as
// a window of its own; locked until the administrator types the settings password; Get
// takes the stage position of the current platform and Save writes CoilAutoProc.ini.
TEST_F(CheckWindowsEndToEnd, TheEnergyCheckOpensLockedAndSavesTheMarkPosition) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  ASSERT_TRUE(CDialogRegistry::Instance().IsRegistered(626)) << "installed by the program";
  QWidget* made = CDialogRegistry::Instance().Create(626, &program.Frame());
  auto* dialog = dynamic_cast<CRcogniseCheckLaserPower*>(made);
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  EXPECT_TRUE(dialog->isWindow());
  EXPECT_FALSE(dialog->Control(1376)->isEnabled());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(dialog->Control(1376)->isEnabled()) << "unlocked by the settings password";

  XIMCC* mcc = program.App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&px, &py, nullptr, nullptr);
  mcc->GetOrigin1(&ox, &oy);
  QTest::mouseClick(Find<QPushButton>(dialog, 1376), Qt::LeftButton);
  EXPECT_NEAR(Find<QLineEdit>(dialog, 2186)->text().toDouble(), px + ox, 1e-3);
  EXPECT_NEAR(Find<QLineEdit>(dialog, 2187)->text().toDouble(), py + oy, 1e-3);
  auto* frequency = Find<QLineEdit>(dialog, 2025);
  frequency->selectAll();
  QTest::keyClicks(frequency, "25");
  QTest::mouseClick(Find<QPushButton>(dialog, 1612), Qt::LeftButton);
  const std::filesystem::path file = program.App().Params().CoilAutoProc.Path();
  EXPECT_EQ(platform::profile::GetString(file, "COILAUTOPROC", "PowerCheckFreq", ""), "25");
  EXPECT_EQ(platform::profile::GetString(file, "COILAUTOPROC", "RecogniseMode", ""),
            Find<QComboBox>(dialog, 2526)->currentText().toStdString());
  dialog->hide();
  dialog->show();
  EXPECT_FALSE(dialog->Control(1376)->isEnabled()) << "locked again when shown";
  delete dialog;
}

// Ribbon "Cut test" (394) opens the cut test over the frame's panel: with automation on
// Start only explains; otherwise it starts the panel's repeat command, the window refuses
// to close while the test runs, and Stop ends it through the panel's Stop.
TEST_F(CheckWindowsEndToEnd, TheCutTestDrivesThePanelFromTheRibbon) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_TEST_CUTTING);
  auto* dialog = dynamic_cast<CCutTestDlg*>(view.Dialogs().Find("CCutTestDlg"));
  ASSERT_NE(dialog, nullptr) << "registered for template 260";
  ASSERT_TRUE(dialog->isVisible());
  auto* start = Find<QPushButton>(dialog, 1001);

  program.App().Params().GlobalPara.Info.UseAutoProcess = 1;
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_FALSE(dialog->Test().Running());
  const std::string automation = settings::CutTestAutomationText(program.App().Params().Settings.Info.Language);
  EXPECT_EQ(prompts.Prompts().back().text, automation);

  program.App().Params().GlobalPara.Info.UseAutoProcess = 0;
  auto* count = Find<QLineEdit>(dialog, 1759);
  count->selectAll();
  QTest::keyClicks(count, "2");
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(dialog->Test().Running());
  // A cycle without a job fails at once, so the first progress shown may already count it.
  ASSERT_TRUE(shell::test::WaitUntil([&] { return count->text() == "0 / 2" || count->text() == "1 / 2"; }, 5000))
      << "progress in the count field: " << count->text().toStdString();
  dialog->close();
  EXPECT_TRUE(dialog->isVisible()) << "not closed while the test runs";
  EXPECT_EQ(prompts.Prompts().back().text, "当前正处于加工状态,不能关闭窗口");
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 2000);
  QTest::mouseClick(Find<QPushButton>(dialog, 1009), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Test().Running(); }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(count->text(), "2");
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
