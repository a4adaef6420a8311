// The calibration window as an operator uses it: 3 x 3 grid, Start, the list fills with
// the measured offsets of the distorted model head, Generate and Apply make the new own
// table current, a second Start on fresh material measures within the limit.

#include "app/settings/scanner_cali_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "app/settings/scanner_cali_test_support.h"
#include "platform/core/clock.h"

namespace {

using settings_test::CModelCaliMachine;

// Binary mode returns the bytes as they were written, line endings included. A file that cannot be
// opened gives an empty string, so a search in it finds nothing and the expectation fails.
std::string ReadDevFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ScannerCaliDialog, AnOperatorCalibratesAppliesAndChecksAgain) {
  settings_test::SettingsApp();
  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  TDeviceParaInfo& d = store.store.DevicePara.Info;
  d.ScanCaliType = 1, d.OwnCorFile = "StdCor.txt", d.AxisCtrlMode = 0;
  d.Kcr = 200, d.ImageWidth = 1280, d.ImageHeight = 960, d.OBSC_X = 0, d.OBSC_Y = 0;
  d.HighAndLowPowerMirror = 0, d.DoubleAdgMode = 0, d.DoubleCameraFactor = 0, d.MultiCCDLocation = 0;
  d.MaxBlockWidth = 20, d.CaliValue = 0.005, d.CaliMarkSpeed = 300, d.CaliFreq = 40, d.CaliPower = 60;
  d.LinearTransM11 = 1, d.LinearTransM12 = 0, d.LinearTransM21 = 0, d.LinearTransM22 = 1;
  store.store.GlobalPara.Info.NoUseAxisZ = 1;
  store.store.GlobalPara.Info.HaveCCDAxis = 0;
  store.store.GlobalPara.Info.RecognizeCount = 1;
  store.store.Settings.Info.Language = 3;
  store.store.CoilAutoProc.Info.ComposionLight = 0;
  CScanner2DCompTable standard;
  // The table must lie in the program folder under the name in OwnCorFile before the window is
  // built. It spans 20, the same as MaxBlockWidth.
  standard.Build(20, 860, 3, 3);
  ASSERT_TRUE(standard.Save((store.dir.Path() / "StdCor.txt").string()));

  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  auto model = std::make_unique<CModelCaliMachine>();
  // The dialog takes ownership of the model below. Moving the unique_ptr leaves the object where
  // it is, so this reference holds for as long as the dialog lives.
  CModelCaliMachine& machine = *model;
  machine.dir = store.dir.Path();
  // At (-10,10) dx = -0.015 + 0.002 = -0.013 and dy = 0.02 + 0.005 = 0.025, which the first row
  // shows as (-10.013,10.025). Both exceed CaliValue, 0.005.
  machine.distortion.at = [](double x, double y, double& dx, double& dy) {
    dx = 0.0015 * x + 0.0002 * y;
    dy = 0.02 - 0.0005 * x;
  };
  CScannerCaliDialog dialog(boxes.Services(store.store), std::move(model), store.dir.Path());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  auto* grid = dialog.findChild<QComboBox*>("1302");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->itemText(grid->count() - 1), "51X51");
  EXPECT_EQ(grid->currentText(), "5X5");
  // The first entry is the 3 x 3 grid, which gives the nine rows expected later.
  grid->setCurrentIndex(0);
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(1296))->text(), "20.000");
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(1304))->text(), "StdCor.txt");
  EXPECT_FALSE(dialog.Control(1012)->isEnabled()) << "pause only while running";
  EXPECT_FALSE(dialog.Control(1305)->isEnabled()) << "one head";

  auto* list = dialog.findChild<QTreeWidget*>("1298");
  // The click starts a worker and returns before it ends. qWaitFor keeps the event loop turning
  // meanwhile, so updates posted to the window are carried out while the test waits.
  const auto run = [&] {
    QTest::mouseClick(static_cast<QPushButton*>(dialog.Control(1294)), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Calibration().WorkerActive(); }, 20000));
    QTest::qWait(50);  // the queued list and log updates
  };
  run();
  ASSERT_EQ(list->topLevelItemCount(), 9);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "(-10.000,10.000)");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "(-10.013,10.025)");
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1) << "over the limit: white on red";
  // Point 3 at (10,10) has dx = 0.015 + 0.002 = 0.017. Point 7 is as large with the opposite sign,
  // and points 1, 4 and 7 share dy = 0.025: the log is expected to name the first of equals.
  EXPECT_NE(dialog.findChild<QTextEdit*>("1288")->toPlainText().indexOf("Max offset:X(3)=0.017, Y(1)=0.025"), -1)
      << dialog.findChild<QTextEdit*>("1288")->toPlainText().toStdString();
  EXPECT_FALSE(dialog.Control(1012)->isEnabled());
  dialog.grab().save(QString::fromStdString(settings_test::PicturePath("scanner_cali_dialog.png")));

  // Generate has to come first: Apply puts the table it wrote into the parameters and onto the
  // card.
  QTest::mouseClick(static_cast<QPushButton*>(dialog.Control(1314)), Qt::LeftButton);
  QTest::mouseClick(static_cast<QPushButton*>(dialog.Control(1024)), Qt::LeftButton);
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(1304))->text(), "Auto_MyCor.txt");
  EXPECT_NE(ReadDevFile(store.dir.Path() / "PrefDev.ini").find("OwnCorFile=Auto_MyCor.txt"), std::string::npos);
  EXPECT_EQ(machine.loaded.back(), "1 Auto_MyCor.txt") << "the new table went to the card";

  // 50 is more than the region of 20, so the second grid shares no place with the first one's
  // marks.
  machine.stageX += 50;  // fresh material
  run();
  ASSERT_EQ(list->topLevelItemCount(), 9);
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(list->topLevelItem(row)->data(0, Qt::UserRole).toInt(), 0) << row;
  }
  // The same 0.005 that was set as CaliValue.
  const settings::TOffsetSummary s = dialog.Calibration().LastSummary();
  EXPECT_LT(s.x, 0.005);
  EXPECT_LT(s.y, 0.005);

  QTest::mouseClick(static_cast<QPushButton*>(dialog.Control(2)), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible()) << "exit only hides";
}

}  // namespace
