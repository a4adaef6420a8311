/*
 * Checks the fibre laser rules and the two dialogs built on them, with no hardware behind them. A
 * recording link takes the controller's place and logs commands and waits as text in one list,
 * while message boxes go to a recorder. Most tests build a control from the fixture's parameter
 * store, override some field texts, run one action and compare the log, the boxes or the fields.
 * The last two click real Qt widgets, found by their numeric object names.
 */
#include "app/settings/fiber_laser.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/devices/laser.h"
#include "app/settings/fiber_dialogs.h"
#include "app/settings/settings_test_support.h"

namespace {

using namespace settings;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// Both routes and the waits share one list, so a test also checks their order. Commands sent
// through the motion controller get the prefix "mcc ", library commands stay bare, and a wait is
// logged instead of slept.
class CRecordingFiberLink : public IFiberLink {
 public:
  void Library(const std::string& c) override { lines.push_back(c); }
  void Controller(const std::string& c) override { lines.push_back("mcc " + c); }
  int CurrentHead() override { return head; }
  void Wait(int ms) override { lines.push_back("wait " + std::to_string(ms)); }
  std::vector<std::string> lines;
  int head = 1;
};

class FiberLaserTest : public ::testing::Test, public TStoreFixture {
 protected:
  // Single-laser is the starting point; the test for the second laser switches the flag on itself.
  FiberLaserTest() { store.DevicePara.Info.UseDoubleLaser = 0; }
  // Fields not named in edits keep the texts loaded from the store. Each call replaces the
  // previous control, so a reference from an earlier call is no longer valid.
  CFiberLaserControl& Control(std::map<int, std::string> edits = {}) {
    control = std::make_unique<CFiberLaserControl>(store, link, services);
    auto texts = control->Texts();
    for (auto& [id, t] : edits) texts[id] = t;
    EXPECT_TRUE(control->Read(texts));
    return *control;
  }
  // Declaration order matters: services is made from boxes, and control comes last so that it is
  // destroyed before the link it refers to.
  TBoxRecorder boxes;
  TSettingsServices services = boxes.Services(store);
  CRecordingFiberLink link;
  std::unique_ptr<CFiberLaserControl> control;
};

TEST_F(FiberLaserTest, ApplyWithZeroFrequencyCorrectsItAndSendsOnlyThePower) {
  CFiberLaserControl& c = Control({{fiber_ids::kFrequency, "0"}, {fiber_ids::kDutyCycle, "50"}, {fiber_ids::kPower, "50"}});
  c.Apply();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"The frequency is below the minimum: use the minimum!"}));
  EXPECT_EQ(boxes.boxes[0].caption, "Frequency");
  EXPECT_EQ(c.Texts()[fiber_ids::kFrequency], "1");
  // No SPWM line goes out for the corrected frequency. Power 50 becomes 128, which fits 50 * 255 /
  // 100 = 127.5 rounded up.
  EXPECT_EQ(link.lines, (std::vector<std::string>{"wait 8", "FLC PW,128"}));
}

TEST_F(FiberLaserTest, TheCorrectionsSpeakTheInterfaceLanguage) {
  struct TCase {
    int language;
    const char* text;
    const char* caption;
  };
  const TCase cases[] = {{1, "频率低于最小值，请使用最小值！", "频率"},
                         {2, "頻率低於最小值，請使用最小值！", "頻率"},
                         {3, "The frequency is below the minimum: use the minimum!", "Frequency"}};
  for (const TCase& t : cases) {
    res::SetInterfaceLanguage(t.language);
    boxes.boxes.clear();
    Control({{fiber_ids::kFrequency, "0"}, {fiber_ids::kDutyCycle, "50"}, {fiber_ids::kPower, "50"}}).Apply();
    ASSERT_EQ(boxes.boxes.size(), 1u) << t.language;
    EXPECT_EQ(boxes.boxes[0].text, t.text);
    EXPECT_EQ(boxes.boxes[0].caption, t.caption);
  }
  // The language is set outside the fixture and would carry over into later tests.
  res::SetInterfaceLanguage(3);
}

TEST_F(FiberLaserTest, ApplySendsFrequencyDutyAndPower) {
  Control({{fiber_ids::kFrequency, "100"}, {fiber_ids::kDutyCycle, "50"}, {fiber_ids::kPower, "100"}}).Apply();
  // Frequency 100 is sent as 100000, the duty cycle with four decimals, and power 100 as the full
  // 255.
  EXPECT_EQ(link.lines, (std::vector<std::string>{"SPWM 100000,50.0000", "wait 8", "FLC PW,255"}));
}

TEST_F(FiberLaserTest, SecondLaserFormsWithTwoLasersOnHeadTwo) {
  store.DevicePara.Info.UseDoubleLaser = 1;
  link.head = 2;
  Control({{fiber_ids::kFrequency, "100"}, {fiber_ids::kDutyCycle, "50"}, {fiber_ids::kPower, "50"}}).OneKey();
  for (const std::string& line : link.lines) {
    if (line.rfind("wait", 0) == 0) continue;
    const bool second = line.find("FLC2") != std::string::npos || line.find("SPWM2") != std::string::npos;
    EXPECT_TRUE(second) << line;
  }
  EXPECT_NE(std::find(link.lines.begin(), link.lines.end(), "mcc FLC2 PA,0"), link.lines.end());
  EXPECT_EQ(boxes.Texts().back(), "One key set-up done!");
}

TEST_F(FiberLaserTest, TogglesSendTheirStateAndNameTheNextAction) {
  CFiberLaserControl& c = Control();
  EXPECT_EQ(c.ToggleCaption(0), "开急停");
  c.Toggle(0);
  EXPECT_EQ(link.lines, (std::vector<std::string>{"FLC ES,1"}));
  EXPECT_EQ(c.ToggleCaption(0), "关急停");
  c.Initialise();
  // The log still holds the toggle's line; Initialise adds the other five and resets the toggle,
  // so its caption offers switching on again.
  EXPECT_EQ(link.lines, (std::vector<std::string>{"FLC ES,1", "FLC PW,0", "FLC PA,0", "FLC ES,0", "FLC MO,0", "FLC CL"}));
  EXPECT_EQ(c.ToggleCaption(0), "开急停");
}

TEST_F(FiberLaserTest, PowerOutOfRangeIsCorrectedAndNotSent) {
  CFiberLaserControl& c = Control({{fiber_ids::kPower, "120"}});
  c.PowerSetting();
  EXPECT_TRUE(link.lines.empty());
  EXPECT_EQ(c.Texts()[fiber_ids::kPower], "100.000");
  int bad = 0;
  // "1e" begins like a number but is not one as a whole, so Read refuses it and names the field.
  EXPECT_FALSE(c.Read({{fiber_ids::kFrequency, "1e"}}, &bad));
  EXPECT_EQ(bad, fiber_ids::kFrequency);
}

TEST_F(FiberLaserTest, SaveReportsOnlyASuccessfulSave) {
  CFiberLaserControl& c = Control({{fiber_ids::kDutyCycle, "33"}});
  c.Save();
  EXPECT_DOUBLE_EQ(store.ControlPara.Info.DutyCycle.Get(), 33.0);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Save successfully!"}));
}

// A JPT laser that records its settings.
class CJptRecorder : public XILaser {
 public:
  const char* GetName() override { return "LASER_JPT_FIBER"; }
  int Init() override { return 1; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  void Attach(const TRS232Para&) override {}
  XIRS232* GetLink() override { return nullptr; }
  // The four flags are logged as one run of digits.
  int SetControlModes(int a, int b, int c, int d) override {
    calls.push_back("modes " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d));
    return 1;
  }
  int SetFrequency(int f) override {
    calls.push_back("freq " + std::to_string(f));
    return 1;
  }
  int SetBurst(int p) override {
    calls.push_back("pulse " + std::to_string(p));
    return 1;
  }
  std::vector<std::string> calls;
};

TEST_F(FiberLaserTest, JptDialogStoresTheFlagsAndSetsTheLaser) {
  settings_test::SettingsApp();
  CJptRecorder laser;
  CLaserJptFiberDlg dialog(services, &laser);
  dialog.findChild<QCheckBox*>("1939")->setChecked(true);
  dialog.findChild<QCheckBox*>("1938")->setChecked(false);
  auto* freq = dialog.findChild<QLineEdit*>("1142");
  freq->setText("60");
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(store.ControlPara.Info.ControlFreq.Get(), 1);
  EXPECT_EQ(store.ControlPara.Info.ControlPulse.Get(), 0);
  ASSERT_EQ(laser.calls.size(), 3u);
  // The frequency is the second of three calls and reaches the laser unscaled, unlike the
  // controller's SPWM command.
  EXPECT_EQ(laser.calls[1], "freq 60") << "kHz";
}

TEST_F(FiberLaserTest, FiberDialogButtonsDriveTheController) {
  settings_test::SettingsApp();
  auto owned = std::make_unique<CRecordingFiberLink>();
  // Taken before the move: ownership passes to the dialog but the object stays at its address, so
  // the reference holds while the dialog lives.
  CRecordingFiberLink& rec = *owned;
  CFiberLaserCtrlDlg dialog(services, std::move(owned));
  auto* stop = dialog.findChild<QPushButton*>("1364");
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"FLC ES,1"}));
  EXPECT_EQ(stop->text(), QString::fromUtf8("关急停")) << "the switched toggle's fixed caption, in English too";
}

}  // namespace
