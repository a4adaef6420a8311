/*
 * Drives the array window through its own widgets while a simulated panel stands in for the
 * machine. The fixture puts the panel in array mode and builds the dialog on the panel's parameter
 * store, cutter and control, so a click travels from the dialog into the run and the block grid
 * and can be checked at each place. Widgets are found by their control number, which is their Qt
 * object name. Messages are read back from the recorded prompts, and saved values from
 * PrefCtrl.ini in the test's home folder.
 */
#include "app/process/array_process_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/process/block_select_ctrl.h"
#include "app/process/process_test_support.h"
#include "app/process/production_modes.h"
#include "app/res/string_table.h"

namespace {

using process_test::SimulatedPanel;

// Qt allows one application object per process, so an existing one is reused. The argument count
// and array are static because QApplication keeps referring to them as long as it lives.
QApplication& ArrayDialogApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

class ArrayDialog : public SimulatedPanel {
 protected:
  void SetUp() override {
    // The application must exist before any widget is built.
    ArrayDialogApp();
    SimulatedPanel::SetUp();
    // Some tests switch to the English texts; TearDown puts this language back.
    language = res::InterfaceLanguage();
    MakeControl();
    control->SetArrayMode(true);
    TArrayDialogServices s;
    s.run.params = store.get();
    s.run.cutter = cutter.get();
    s.run.panel = control.get();
    s.run.prompts = &prompts;
    s.modes = &modes;
    s.settingsPassword = "abc123";
    // The prompt answers with whatever typed holds at the moment of the click; while it is empty
    // the prompt counts as cancelled.
    s.askPassword = [this](QWidget*) { return typed; };
    s.leaveArrayMode = [this] { control->SetArrayMode(false); };
    dialog = new CArrayProcess(s);
    dialog->show();
  }
  void TearDown() override {
    // The dialog goes before the panel because its run holds plain pointers to the store, cutter
    // and control. The QPointer is null when a test has already deleted the window, and deleting
    // null does nothing.
    delete dialog.data();
    res::SetInterfaceLanguage(language);
    SimulatedPanel::TearDown();
  }
  QLineEdit* Edit(int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); }
  QAbstractButton* Button(int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); }
  void Unlock() {
    typed = "abc123";
    QTest::mouseClick(Button(1377), Qt::LeftButton);
  }
  // The worker hands its view calls to the window's thread and waits for them, so events must be
  // processed here or the run could not reach its end.
  bool Pump(const std::function<bool()>& done) {
    return panel.PumpUntil([&] {
      QApplication::processEvents();
      return done();
    }, 120);
  }

  CProductionModes modes;
  std::optional<std::string> typed;
  QPointer<CArrayProcess> dialog;
  int language = 0;
};

TEST_F(ArrayDialog, ParametersStayLockedUntilTheRightPassword) {
  EXPECT_FALSE(Edit(1454)->isEnabled());
  typed = "wrong";
  QTest::mouseClick(Button(1377), Qt::LeftButton);
  EXPECT_FALSE(Edit(1454)->isEnabled());
  EXPECT_TRUE(prompts.Shown("密码错误不能修改相关参数"));
  Unlock();
  EXPECT_TRUE(Edit(1454)->isEnabled());
}

TEST_F(ArrayDialog, ApplyRefusesCountsOutsideOneToFortyAndKeepsTheGrid) {
  res::SetInterfaceLanguage(3);  // the English texts
  Unlock();
  Edit(1454)->setText("3");
  Edit(1456)->setText("2");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  ASSERT_EQ(dialog->GridCtrl().Grid().Columns(), 3);
  // One value just below the range, one just above it and one that is not a number; each must
  // leave 3 columns in force and put 3 back in the edit.
  for (const char* bad : {"0", "41", "x"}) {
    Edit(1454)->setText(bad);
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(dialog->Run().Params().numberX, 3) << bad;
    EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), 3) << bad;
    EXPECT_EQ(Edit(1454)->text(), "3") << bad;
  }
  EXPECT_TRUE(prompts.Shown("Please enter an integer between 1 and 40."));
}

TEST_F(ArrayDialog, ACompensationBeyondEntry63IsToldItIsNotKept) {
  res::SetInterfaceLanguage(3);  // the English texts
  Unlock();
  Edit(1454)->setText("10");
  Edit(1456)->setText("10");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  auto* element = dialog->findChild<QComboBox*>("1962");
  ASSERT_EQ(element->count(), 100);
  // The grid has 10 x 10 = 100 elements. Index 2 lies within the 64 stored compensations and 70
  // beyond them, yet the run's parameters take both.
  for (int index : {2, 70}) {
    element->setCurrentIndex(index);
    Edit(1449)->setText("0.25");
    Edit(1452)->setText("-0.5");
    QTest::mouseClick(Button(1692), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(dialog->Run().Params().compX[index], 0.25);
  }
  EXPECT_TRUE(prompts.Shown("Set offset"));
  EXPECT_TRUE(prompts.Shown("Set offset (not saved: beyond entry 63)"));
  QTest::mouseClick(Button(1612), Qt::LeftButton);
  // A second store loads the file from disk, so the checks see what was saved and not what the
  // first store still holds in memory.
  CParaStore fresh(home.Path());
  ASSERT_EQ(fresh.ControlPara.Load(), 1);
  EXPECT_DOUBLE_EQ(fresh.ControlPara.Info.ArrayBlockOffsetX[2].Get(), 0.25);
  EXPECT_DOUBLE_EQ(fresh.ControlPara.Info.ArrayBlockOffsetY[2].Get(), -0.5);
  EXPECT_EQ(fresh.ControlPara.Info.NumberX.Get(), 10);
}

TEST_F(ArrayDialog, ClosingWhileRunningIsRefusedButSavesTheSettings) {
  Unlock();
  Edit(1454)->setText("4");
  Edit(1456)->setText("4");
  Edit(1448)->setText("10");
  Edit(1451)->setText("10");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  // The file may not exist yet; a default time then serves as the stamp to compare with.
  const auto stamp = std::filesystem::exists(home / "PrefCtrl.ini")
                         ? std::filesystem::last_write_time(home / "PrefCtrl.ini")
                         : std::filesystem::file_time_type{};
  // The panel's Start reaches the window through the production modes.
  ASSERT_TRUE(modes.Act(IProductionModes::ArrayRun, IProductionModes::Start));
  ASSERT_TRUE(modes.IsRunning(IProductionModes::ArrayRun));
  dialog->close();
  EXPECT_TRUE(dialog->isVisible()) << "the window stays while the array runs";
  EXPECT_TRUE(prompts.Shown("正在加工不能关闭窗口，关窗口前请先中止加工！"));
  EXPECT_TRUE(control->ArrayMode());
  EXPECT_NE(std::filesystem::last_write_time(home / "PrefCtrl.ini"), stamp) << "PrefCtrl.ini saved";
  ASSERT_TRUE(modes.Act(IProductionModes::ArrayRun, IProductionModes::Stop));
  // The second close is accepted just when the worker has ended, so the test waits for that first.
  ASSERT_TRUE(Pump([&] { return !dialog->Run().IsRunning(); })) << "stop ends the run";
  dialog->close();
  QApplication::processEvents();
  EXPECT_FALSE(control->ArrayMode()) << "closing leaves array mode";
}

TEST_F(ArrayDialog, TheModesForgetTheWindowWithIt) {
  EXPECT_TRUE(modes.Has(IProductionModes::ArrayRun));
  // Deleting the window must also remove its entry from the modes, or a later Start would call
  // into a freed dialog.
  delete dialog.data();
  EXPECT_FALSE(modes.Has(IProductionModes::ArrayRun));
  EXPECT_FALSE(modes.Act(IProductionModes::ArrayRun, IProductionModes::Start));
}

}  // namespace
