/*
 * Checks the motor settings from two sides: the CMotorSettings logic called directly, and its page
 * on the device sheet driven with simulated clicks and keys. The logic tests that enter values
 * take the page's texts, change entries by control id and hand the map to Save or Calculate. They
 * then compare the controller lines, the stored parameters and the message boxes. The fixture
 * shares one parameter store, so each test sets the machine variant it needs before it builds its
 * page.
 */
#include "app/settings/motor_settings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/executor/cutter.h"
#include "app/executor/sm_device.h"
#include "app/motion/mcc.h"
#include "app/settings/device_sheet.h"
#include "app/settings/motor_page.h"
#include "app/settings/settings_test_support.h"

namespace {

using namespace settings;
using namespace settings::motor_ids;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// Keeps the queried lines in order and gives the same reply to each. configured stays empty until
// ConfigureAxes runs, so a test can tell "never configured" from a set of default values.
class CRecordingMotor : public IMotorMachine {
 public:
  std::string Query(const std::string& command) override {
    lines.push_back(command);
    return reply;
  }
  void ConfigureAxes(const TMCCPara& para) override { configured = para; }
  std::vector<std::string> lines;
  std::string reply;
  std::optional<TMCCPara> configured;
};

class MotorSettingsTest : public ::testing::Test, public TStoreFixture {
 protected:
  // Declared ahead of services, whose initializer calls boxes.Services(store): members are
  // initialized in declaration order, and the base with the store comes before them.
  TBoxRecorder boxes;
  TSettingsServices services = boxes.Services(store);
  CRecordingMotor machine;
};

TEST_F(MotorSettingsTest, SaveWritesTheSpeedsAsIVariables) {
  CMotorSettings page(store);
  auto texts = page.Texts();
  // The trailing space here and the trailing zero of "7.250" must not reach the controller: the
  // lines below expect 12.5 and 7.25.
  texts[kManualSpeeds[0]] = "12.5 ";
  texts[kHomeSpeeds[5]] = "7.250";
  texts[kSoftLimits[2]] = "4000";
  texts[kEnables[2]] = "1";
  ASSERT_TRUE(page.Save(texts, machine, services).ok);
  // Twelve speed lines and the closing "save". The checked indexes fit six manual speeds first (0
  // is I124, 4 is I524) and six home speeds after them (11 is I625).
  ASSERT_EQ(machine.lines.size(), 13u);
  EXPECT_EQ(machine.lines[0], "I124=12.5");
  EXPECT_EQ(machine.lines[4], "I524=" + store.DevicePara.Info.MotorManualSpeedX2.Get());
  EXPECT_EQ(machine.lines[11], "I625=7.25");
  EXPECT_EQ(machine.lines[12], "save");
  EXPECT_EQ(store.DevicePara.Info.MotorManualSpeedX.Get(), "12.5");
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Save successfully!"}));
  ASSERT_TRUE(machine.configured.has_value());
  // The limit controls go in pairs per axis: 2 / 2 = 1 with no remainder, so control 2 is the
  // maximum of the axis at index 1. The enables follow the same scheme.
  EXPECT_EQ(machine.configured->limits[1].maximum, 4000);
  EXPECT_EQ(machine.configured->limitEnables[1].maximum, 1);
  EXPECT_DOUBLE_EQ(machine.configured->scales[2], store.DevicePara.Info.AXIS_MEASURE_PRECISION_Z.Get());
}

TEST_F(MotorSettingsTest, TeldaVersionLeavesOutTheManualSpeedsOfMotorsFiveAndSix) {
  store.DevicePara.Info.TeldaVerson = 1;
  CMotorSettings page(store);
  const auto lines = page.ControllerLines();
  // rfind with position 0 can match only at the start of a line, and the "=" in the prefix keeps a
  // longer variable number from matching.
  auto has = [&lines](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_FALSE(has("I524="));
  EXPECT_FALSE(has("I624="));
  EXPECT_TRUE(has("I525="));
  EXPECT_TRUE(has("I625="));
}

TEST_F(MotorSettingsTest, ANonNumericSpeedIsRefusedAndNothingIsSent) {
  CMotorSettings page(store);
  auto texts = page.Texts();
  texts[kRunSpeeds[1]] = "fast";
  const TMotorOutcome out = page.Save(texts, machine, services);
  EXPECT_FALSE(out.ok);
  // The outcome names the control that was refused, so the caller knows where to put the focus.
  EXPECT_EQ(out.focus, kRunSpeeds[1]);
  // Together these three checks show that the texts are validated before the first side effect: no
  // controller line, no axis set-up and no parameter file.
  EXPECT_TRUE(machine.lines.empty());
  EXPECT_FALSE(machine.configured.has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
}

TEST_F(MotorSettingsTest, PullAxisScaleFromTheMeasuredLength) {
  store.DevicePara.Info.AxisCtrlMode = 2;
  store.DevicePara.Info.AXIS_MEASURE_PRECISION_W = 1600.0;
  store.Settings.Info.Language = 2;
  CMotorSettings page(store);
  EXPECT_EQ(page.PullAxisItems(), (std::vector<std::string>{"拉料1", "拉料2"}));
  store.Settings.Info.Language = 0;
  EXPECT_EQ(CMotorSettings(store).PullAxisItems(), (std::vector<std::string>{"Pull 1", "Pull 2"}));
  store.Settings.Info.Language = 2;
  auto texts = page.Texts();
  texts[kMotorTheory] = "100";
  texts[kMotorActual] = "99.5";
  texts[kPullAxis] = "1";
  ASSERT_TRUE(page.Calculate(texts, services).ok);
  // 1600 * 100 / 99.5 = 1608.0402, which is kept with two decimals. The theoretical length goes
  // back to zero afterwards.
  EXPECT_DOUBLE_EQ(page.Scale(3), 1608.04);
  EXPECT_EQ(page.Texts()[kMotorTheory], "0.000");
  store.DevicePara.Info.AxisCtrlMode = 0;
  EXPECT_TRUE(CMotorSettings(store).PullAxisItems().empty());
}

TEST_F(MotorSettingsTest, GetStoresTheMotorPosition) {
  CMotorSettings page(store);
  // The controller ends its answer with a carriage return, which must not end up in the field.
  machine.reply = "-1234\r";
  page.GetLimit(5, machine);
  // Control 5 belongs to the third pair (5 / 2 = 2, counted from 0), hence motor 3 in the query.
  EXPECT_EQ(machine.lines, (std::vector<std::string>{"#3P"}));
  EXPECT_EQ(page.Texts()[kSoftLimits[5]], "-1234");
}

TEST_F(MotorSettingsTest, PageOnTheSheetLocksAndSaves) {
  settings_test::SettingsApp();
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kMotor);
  auto* page = dynamic_cast<CMotorSettingDialog*>(sheet.Page(CDeviceParameterDlg::kMotor));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TemplateId(), 277);
  auto* speed = page->findChild<QLineEdit*>(QString::number(kManualSpeeds[0]));
  EXPECT_FALSE(speed->isEnabled());
  // Queued before the click, because the answer is needed while the click is being handled.
  boxes.passwords = {std::string("mop947")};
  QTest::mouseClick(page->findChild<QPushButton*>(QString::number(kMotorPassword)), Qt::LeftButton);
  ASSERT_TRUE(speed->isEnabled());
  // With the old text selected, the typed digits replace it; otherwise they would be added to it.
  speed->selectAll();
  QTest::keyClicks(speed, "33");
  QTest::mouseClick(page->findChild<QPushButton*>(QString::number(kMotorSave)), Qt::LeftButton);
  EXPECT_EQ(store.DevicePara.Info.MotorManualSpeedX.Get(), "33");
  EXPECT_NE(cv_testing::ReadFile(dir / "PrefDev.ini").find("MotorManualSpeedX=33"), std::string::npos);
  // Leaving the page and coming back must lock it again, although the password was given before.
  sheet.ShowPage(CDeviceParameterDlg::kScanner);
  sheet.ShowPage(CDeviceParameterDlg::kMotor);
  EXPECT_FALSE(speed->isEnabled());
}

// Hardware 4 has a serial stepper drive for Z: a save gives it its jog speed,
// acceleration, deceleration and scale, then stores them; other machines send it nothing.
TEST_F(MotorSettingsTest, StepperDriveOfHardwareFourGetsItsLines) {
  // 12.25 lies exactly between two one-decimal values and is expected as 12.2; the scale 1600.4 is
  // sent as 1600. The single ZJogAcc value serves both AC and DE.
  store.DevicePara.Info.ZJogSpeed = 12.25;
  store.DevicePara.Info.ZJogAcc = 300;
  store.DevicePara.Info.AXIS_MEASURE_PRECISION_Z = 1600.4;
  for (const int number : {4, 19}) {
    store.DeviceFactoryPara.HardwareNumber = number;
    DVCutter cutter(store);
    auto drive = std::make_unique<CSimulatedSM>();
    // The cutter takes ownership of the drive on the next line, so this plain pointer is kept for
    // the checks and is valid while this pass's cutter lives.
    CSimulatedSM* board = drive.get();
    cutter.SetSmDevice(std::move(drive));
    auto motor = MakeCutterMotorMachine(cutter);
    CMotorSettings page(store);
    ASSERT_TRUE(page.Save(page.Texts(), *motor, services).ok);
    if (number == 4)
      EXPECT_EQ(board->Lines(), (std::vector<std::string>{"VE12.2\r\n", "AC300\r\n", "DE300\r\n", "EG1600\r\n",
                                                          "SA\r\n"}));
    else
      EXPECT_TRUE(board->Lines().empty()) << number;
  }
  store.DeviceFactoryPara.HardwareNumber = 4;
  // The hardware number alone does not make a stepper: this cutter never got a drive.
  DVCutter bare(store);
  auto motor = MakeCutterMotorMachine(bare);
  EXPECT_FALSE(motor->HasStepper()) << "no drive: nothing to send";
}

}  // namespace
