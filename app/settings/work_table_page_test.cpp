/*
 * Drives the platform page inside the real device sheet, with a recorder in place of the message
 * boxes and a model stage in place of the machine. The sheet creates the page through
 * services.makeWorkTablePage, which also hands the test its page and stage pointers. Clicks and
 * keys go to controls found by id, and results are read from the boxes, the parameter store and
 * PrefDev.ini.
 */
#include "app/settings/work_table_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/settings/device_sheet.h"
#include "app/settings/settings_test_support.h"
#include "platform/core/profile.h"

namespace {

namespace wtpt = settings::work_table_ids;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// A stage at (100, 50) with the origin (200, 300).
class CStageAt : public settings::IWorkTableMachine {
 public:
  bool Position(int, double& x, double& y) override {
    x = 100, y = 50;
    return true;
  }
  bool Origin(int, double& x, double& y) override {
    x = 200, y = 300;
    return true;
  }
  // Keeps the target as it reaches the machine, relative to the origin, and reports success.
  bool Move(int, double x, double y) override {
    moved = {x, y};
    return true;
  }
  std::pair<double, double> moved{-1, -1};
};

// page and stage are borrowed: the sheet and the page own the objects, so both pointers are usable
// only while the test's sheet lives. boxes is declared before services because services is built
// from it.
class WorkTablePageTest : public ::testing::Test, public TStoreFixture {
 protected:
  WorkTablePageTest() {
    settings_test::SettingsApp();
    services.makeWorkTablePage = [this](QWidget* parent) -> QWidget* {
      auto machine = std::make_unique<CStageAt>();
      stage = machine.get();
      return page = new CWorkTableSettingDiaolg(services, std::move(machine), parent);
    };
    services.showWorkRange = [this] { ++workRanges; };
  }
  template <class T = QWidget>
  T* Find(int id) {
    return page->findChild<T*>(QString::number(id));
  }
  void Type(int id, const char* text) {
    auto* box = Find<QLineEdit>(id);
    // Selecting first makes the typed keys replace the old text rather than add to it.
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void Click(int id) { QTest::mouseClick(Find<QPushButton>(id), Qt::LeftButton); }

  TBoxRecorder boxes;
  settings::TSettingsServices services = boxes.Services(store);
  CWorkTableSettingDiaolg* page = nullptr;
  CStageAt* stage = nullptr;
  int workRanges = 0;
};

TEST_F(WorkTablePageTest, PlatformTabHoldsThePageLockedUntilThePasswordAndSaves) {
  store.DevicePara.Info.OBSC_X = 10;
  store.DevicePara.Info.OBSC_Y = -5;
  CDeviceParameterDlg sheet(services);
  ASSERT_EQ(sheet.Page(CDeviceParameterDlg::kWorkTable), page);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kWorkTable);
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(Find(wtpt::kLoadX)->isEnabled());
  EXPECT_TRUE(Find(wtpt::kSave)->isEnabled());
  EXPECT_TRUE(Find(wtpt::kPassword)->isEnabled());

  boxes.passwords = {std::string("wrong")};
  Click(wtpt::kPassword);
  EXPECT_FALSE(Find(wtpt::kLoadX)->isEnabled());
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 500);

  boxes.passwords = {std::string("mop947")};
  Click(wtpt::kPassword);
  ASSERT_TRUE(Find(wtpt::kLoadX)->isEnabled());
  Click(wtpt::kCcdLoc);
  // Origin plus stage plus camera offset: 200 + 100 + 10 = 310 and 300 + 50 - 5 = 345.
  EXPECT_EQ(Find<QLineEdit>(wtpt::kLocX)->text(), "310.000");
  EXPECT_EQ(Find<QLineEdit>(wtpt::kLocY)->text(), "345.000");
  Click(wtpt::kMoveLoc);
  // The move takes the origin off again: 310 - 200 = 110 and 345 - 300 = 45.
  EXPECT_EQ(stage->moved, std::make_pair(110.0, 45.0));
  Type(wtpt::kLoadX, "12.5");
  // Set to 1 so that the 0 read from the file below must come from Save; the default of -1 would
  // show a missing key.
  store.DevicePara.Info.UseMicroDrillMode = 1;
  Click(wtpt::kSave);
  EXPECT_EQ(boxes.boxes.back().text, "Save successfully!");
  EXPECT_EQ(store.DevicePara.Info.LoadPosAbsX, 12.5);
  EXPECT_EQ(store.DevicePara.Info.LocPosAbsX, 310);
  EXPECT_EQ(platform::profile::GetInt(dir / "PrefDev.ini", "MCC", "UseMicroDrillMode", -1), 0);
  EXPECT_EQ(workRanges, 1);

  // Another tab and back: locked again.
  sheet.ShowPage(CDeviceParameterDlg::kLaser);
  sheet.ShowPage(CDeviceParameterDlg::kWorkTable);
  EXPECT_FALSE(Find(wtpt::kLoadX)->isEnabled());
}

TEST_F(WorkTablePageTest, ARefusedNumberSavesNothingAndTheRunTimeShows) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kWorkTable);
  boxes.passwords = {std::string("mop947")};
  Click(wtpt::kPassword);
  // The middle character is the letter O, so parsing stops after the 1 and the text is refused.
  Type(wtpt::kTop, "1O0");
  Click(wtpt::kSave);
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
  EXPECT_EQ(Find<QLineEdit>(wtpt::kTop)->selectedText(), "1O0") << "the refused box is selected";
  EXPECT_EQ(boxes.boxes.back().text, "Please enter a number");
  EXPECT_EQ(workRanges, 0);
  settings::CWorkTableSettings::ResetRunTime();
  Click(wtpt::kReset);
  EXPECT_EQ(Find<QLineEdit>(wtpt::kRunTime)->text(), "00 : 00 : 00");
}

}  // namespace
