/*
 * Drives the laser page as an operator would, through widgets found by id, and checks the
 * parameter store, the recorded message boxes, the output lines and the commands sent to a
 * recording machine. The fixture supplies a parameter store and a cutter whose laser has nothing
 * but a name, since the name is what selects the template and captions. Tests set up the laser,
 * store and services first and build the sheet or dialog afterwards, because the page reads them
 * while it is being constructed.
 */
#include "app/settings/laser_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/settings/device_sheet.h"
#include "app/settings/laser_control_dialog.h"
#include "app/settings/laser_control_panel.h"
#include "app/settings/laser_test_support.h"
#include "app/settings/settings_test_support.h"

namespace {

using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// A laser of the given class that does nothing.
class CNamedLaser : public XILaser {
 public:
  explicit CNamedLaser(std::string name) : m_name(std::move(name)) {}
  // The pointer refers to m_name's own buffer, so it is valid only as long as this laser exists.
  const char* GetName() override { return m_name.c_str(); }
  int Init() override { return 1; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  void Attach(const TRS232Para&) override {}
  XIRS232* GetLink() override { return nullptr; }

 private:
  std::string m_name;
};

// Member order matters: services is initialised from boxes, so boxes must be declared before it.
// services.cutter is a plain pointer to the object that the cutter member owns.
class LaserPageTest : public ::testing::Test, public TStoreFixture {
 protected:
  LaserPageTest() { settings_test::SettingsApp(); }
  // A second call destroys the previous cutter, so a sheet built on the old one must be gone by
  // then. Sheets also copy the services, so call this before building one.
  void WithLaser(const std::string& name) {
    cutter = std::make_unique<DVCutter>(store);
    cutter->SetLaser(std::make_unique<CNamedLaser>(name));
    services.cutter = cutter.get();
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  void Type(QWidget* root, int id, const QString& text) {
    auto* edit = Find<QLineEdit>(root, id);
    // A fatal assertion in a helper returns from the helper only; the test that called it carries
    // on.
    ASSERT_NE(edit, nullptr) << id;
    // With the old text selected, the typed keys replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  void Click(QWidget* root, int id) {
    auto* button = Find<QPushButton>(root, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TBoxRecorder boxes;
  settings::TSettingsServices services = boxes.Services(store);
  std::unique_ptr<DVCutter> cutter;
};

TEST_F(LaserPageTest, FibreOnlyMachineGetsTheConnectionTemplateWithoutPassword) {
  WithLaser("LASER_FIBER");
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kLaser);
  auto* page = dynamic_cast<CLaserSettingDialog*>(sheet.Page(CDeviceParameterDlg::kLaser));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TemplateId(), 563);
  EXPECT_EQ(page->ControlPanel(), nullptr);
  EXPECT_EQ(Find(page, 1155), nullptr);
  auto* type = Find<QComboBox>(page, 2125);
  ASSERT_TRUE(type->isEnabled());
  // The temperature field is locked although the type list is not: without the laser part only
  // some of the fields need the password.
  EXPECT_FALSE(Find(page, 1166)->isEnabled());
  // Index 24 stands for hardware number 24 + 19 = 43, the network laser, so the serial text is
  // replaced by the network address as soon as the type changes. The store receives 43 only with
  // the click on save.
  type->setCurrentIndex(24);
  EXPECT_EQ(Find<QLineEdit>(page, 2126)->text(), settings::kNetworkLaserAddress);
  Click(page, 1773);
  EXPECT_EQ(store.DeviceFactoryPara.HardwareNumber.Get(), 43);
  EXPECT_EQ(boxes.Texts().back(), "Save successfully!");
}

TEST_F(LaserPageTest, ControlPartPageLocksItsConnectionUntilThePassword) {
  WithLaser("LASER_PHONY");
  // The type list is filled once, when the page is built, so the language has to be set before
  // that.
  store.Settings.Info.Language = 1;
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kLaser);
  auto* page = dynamic_cast<CLaserSettingDialog*>(sheet.Page(CDeviceParameterDlg::kLaser));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TemplateId(), 281);
  ASSERT_NE(page->ControlPanel(), nullptr);
  EXPECT_EQ(Find<QComboBox>(page, 2125)->itemText(0), QString::fromUtf8("01、光波纳秒激光器"));
  EXPECT_FALSE(Find(page, 2125)->isEnabled());
  boxes.passwords = {std::string("mop947")};
  Click(page, 1376);
  EXPECT_TRUE(Find(page, 2125)->isEnabled());
  EXPECT_TRUE(Find(page, 1166)->isEnabled());
  Type(page, 1166, "120");
  Click(page, 1773);
  // The range check refuses 120 before anything is copied to the store, so no file appears and the
  // stored temperature is still 30.
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini")) << "a temperature of 120 saves nothing";
  EXPECT_EQ(store.DevicePara.Info.LDTemperature.Get(), 30);
  // Leaving the tab hides the page and returning shows it, and either event locks the controls
  // again.
  sheet.ShowPage(CDeviceParameterDlg::kMotor);
  sheet.ShowPage(CDeviceParameterDlg::kLaser);
  EXPECT_FALSE(Find(page, 2125)->isEnabled()) << "locked again after a tab change";
  QImage picture = sheet.grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString(settings_test::PicturePath("laser_page.png"))));
}

// The captions a laser class gives the control part are fixed texts, the same in every
// interface language.
TEST_F(LaserPageTest, TheLaserClassCaptionsAreTheSameInEveryLanguage) {
  // The language setting outlives the test, so it is remembered here and put back at the end for
  // the tests that follow.
  const int before = res::InterfaceLanguage();
  const struct {
    const char* laser;
    int id;
    const char* caption;
  } cases[] = {
      {"LASER_AIO_DSH355", 1749, "功率因子:"}, {"LASER_AIO_DSH355", 1068, "开PC"},
      {"LASER_AIO_DSH355", 1078, "关PC"},     {"LASER_EDGEWAVE_BX", 1068, "开激光使能"},
      {"LASER_EDGEWAVE_BX", 1078, "关激光使能"},
  };
  for (int language : {0, 1, 2}) {
    res::SetInterfaceLanguage(language);
    for (const auto& c : cases) {
      WithLaser(c.laser);
      // The sheet is built anew for each case and is gone before the next WithLaser call replaces
      // the cutter it uses. It need not be shown, since the captions are set during construction.
      CDeviceParameterDlg sheet(services);
      QWidget* page = sheet.Page(CDeviceParameterDlg::kLaser);
      ASSERT_NE(page, nullptr);
      QWidget* control = Find(page, c.id);
      ASSERT_NE(control, nullptr) << c.id;
      // Labels and buttons both have a text, but their common base QWidget does not offer one, so
      // the kind is tested first. A control that is not a label is taken to be a button.
      const QString shown = qobject_cast<QLabel*>(control) ? static_cast<QLabel*>(control)->text()
                                                          : static_cast<QAbstractButton*>(control)->text();
      EXPECT_EQ(shown, QString::fromUtf8(c.caption)) << c.laser << " " << c.id << " in " << language;
    }
  }
  res::SetInterfaceLanguage(before);
}

// The output pane's lines, as the operator reads them.
class CLineRecorder : public ICustomOutputDest {
 public:
  // The recorder is the logger's sink for exactly its own lifetime. Destroying it clears the sink,
  // so two recorders must not overlap.
  CLineRecorder() { CLogger::GetInstance()->SetSink(this); }
  ~CLineRecorder() override { CLogger::GetInstance()->SetSink(nullptr); }
  void output(const std::string& text, int) override { lines.push_back(text); }
  bool Holds(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&part](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

// A power test that this program cannot open is told in the interface language.
TEST_F(LaserPageTest, AMissingPowerCheckIsToldInTheInterfaceLanguage) {
  const int before = res::InterfaceLanguage();
  WithLaser("LASER_PHONY");
  // The power test button's visibility is decided when the page is built, so the detector has to
  // be switched on before the sheet exists.
  store.GlobalPara.Info.UseDetector = 1;
  // The empty callback sends the click to the branch that writes a warning line instead of opening
  // a window.
  services.openPowerCheck = nullptr;
  for (const auto& [language, line] : {std::pair{0, "Dialog 531 is not available in this program"},
                                       std::pair{1, "此程序没有提供对话框531"}, std::pair{2, "此程式沒有提供對話方塊531"}}) {
    res::SetInterfaceLanguage(language);
    CDeviceParameterDlg sheet(services);
    sheet.show();
    sheet.ShowPage(CDeviceParameterDlg::kLaser);
    // Created after the page is up, so it holds only what is logged from the click onwards.
    CLineRecorder recorder;
    Click(sheet.Page(CDeviceParameterDlg::kLaser), 1377);
    EXPECT_TRUE(recorder.Holds(line)) << language << ": " << ::testing::PrintToString(recorder.lines);
  }
  res::SetInterfaceLanguage(before);
}

TEST_F(LaserPageTest, HiddenControlDialogRunsTheSwitchSequences) {
  auto machine = std::make_unique<settings_test::CRecordingLaserMachine>();
  machine->Lasers("LASER_PHONY");
  // The dialog takes ownership of the machine in the move below. The object itself stays where it
  // is, so this reference can still read the log while the dialog lives.
  settings_test::CRecordingLaserMachine& m = *machine;
  store.DevicePara.Info.LaserIS = 1.0;
  CLaserControlDialog dialog(services, std::move(machine));
  for (int id : {1080, 1066, 1068}) Click(&dialog, id);
  // The log must show the shutter first, then the diode, then the current rising by 0.5 to the
  // stored 1.0, and the emission last.
  EXPECT_EQ(m.log, (std::vector<std::string>{"1 shutter 1", "wait 500", "1 diode 1", "wait 1000 pumping",
                                             "1 current 0.5", "wait 250 pumping", "1 current 1.0", "wait 250 pumping",
                                             "1 current 1.0", "wait 250 pumping", "wait 1000 pumping",
                                             "1 emission 1", "wait 500"}));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"电流增加到 1.0 A ?"})) << "fixed texts in every language";
  EXPECT_EQ(Find<QLabel>(&dialog, 1151)->text(), "100%");
  // Switch off answered No: the current stays, shutter and emission close all the same.
  m.log.clear();
  boxes.answers = {0};
  for (int id : {1073, 1082, 1078}) Click(&dialog, id);
  EXPECT_EQ(m.log, (std::vector<std::string>{"1 shutter 0", "wait 500", "1 emission 0", "wait 500"}));
}

}  // namespace
