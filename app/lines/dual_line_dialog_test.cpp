// The line window's own rules, driven as the operator does on a window of its own:
// block combos and corner labels, the password, the range check, the block offsets
// and what Save keeps.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/lines/dual_line_dialog.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/process_test_support.h"
#include "app/process/production_modes.h"
#include "app/process/start_block_dialog.h"
#include "platform/varnel/sim_controller.h"

namespace {

namespace dl = dual_line;

// The file is read in binary, so two results compare byte for byte. A file that cannot be opened
// reads as an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Qt allows one application object per process, so an existing one is reused. The argument count
// and array are static because QApplication keeps referring to them as long as it lives.
QApplication& LineDialogApp() {
  static int argc = 1;
  static char name[] = "app_lines_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// Fixture that builds the window on the simulated panel's store, cutter, control and prompts, and
// reaches its controls by their numeric object names. The window borrows these objects, so it has
// to be destroyed before them.
class DualLineDialog : public process_test::SimulatedPanel {
 protected:
  void SetUp() override {
    // The application has to exist before the first widget is constructed.
    LineDialogApp();
    SimulatedPanel::SetUp();
  }
  std::unique_ptr<CDpaParaDlg> MakeDialog(CParaStore* params = nullptr, CProductionModes* modes = nullptr) {
    // A control that the test already made is kept. A test that needs production modes must
    // therefore call MakeAutomaticControl first; otherwise the control made here knows nothing of
    // them.
    if (!control) MakeControl();
    TDpaDialogServices s;
    s.modes = modes;
    s.line.params = params ? params : store.get();
    s.line.cutter = cutter.get();
    s.line.panel = control.get();
    s.line.prompts = &prompts;
    s.line.locator = &locator;
    s.settingsPassword = "abc123";
    // The answer is read when the prompt is called, not when the window is built, so a test can
    // change it between clicks. An empty optional stands for a cancelled prompt.
    s.askPassword = [this](QWidget*) { return typed; };
    return std::make_unique<CDpaParaDlg>(s);
  }
  // The panel's controller with the production modes the window installs the line in,
  // on a dual-platform machine that runs automatically.
  void MakeAutomaticControl(CProductionModes& modes) {
    // The control and later the window hold a pointer to the modes. A test that keeps them as a
    // local must drop the window before they go out of scope.
    MakeControl(nullptr, &modes);
    store->DevicePara.Info.AxisCtrlMode = 1;
    store->GlobalPara.Info.UseAutoProcess = 1;
  }
  // The window on that controller, its line on a grid of one block.
  void MakeOneBlockLine(CProductionModes& modes) {
    MakeAutomaticControl(modes);
    dialog = MakeDialog(nullptr, &modes);
    // The line and the grid control each hold their own grid, so both are set. This bypasses Save.
    dialog->Line().Grid() = {1, 1, 0, 0};
    dialog->GridCtrl().SetGrid(1, 1, 0, 0);
  }
  // Stop on the panel: the line's cycle ends.
  void StopTheLine() {
    control->OnBtnStop();
    // Events are processed while waiting because the line can hand work to the window's thread and
    // wait for it. Without that, the cycle might never finish.
    ASSERT_TRUE(panel.PumpUntil([&] {
      QCoreApplication::processEvents();
      return !dialog->Line().IsRunning();
    }, 120)) << "stop ends the line";
  }
  void TearDown() override {
    // The window goes first because it may have been built on the fresh store, and it uses the
    // base fixture's objects too.
    dialog.reset();
    fresh.reset();
    SimulatedPanel::TearDown();
  }
  QLineEdit* Edit(int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); }
  QAbstractButton* Button(int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); }
  QComboBox* Combo(int id) { return dialog->findChild<QComboBox*>(QString::number(id)); }
  QString Label(int id) { return dialog->findChild<QLabel*>(QString::number(id))->text(); }
  // Edit 1454 stands for the parameter controls here: once it is enabled, the password was
  // accepted. The assertion ends this helper, not the calling test.
  void Unlock() {
    typed = "abc123";
    QTest::mouseClick(Button(1379), Qt::LeftButton);
    ASSERT_TRUE(Edit(1454)->isEnabled());
  }
  void Save(int columns, int rows) {
    // setText does not apply an edit's validator, so even counts such as 41 or -1 reach the range
    // check behind the Save button.
    Edit(1454)->setText(QString::number(columns));
    Edit(1456)->setText(QString::number(rows));
    QTest::mouseClick(Button(1483), Qt::LeftButton);
  }
  // The expected text is looked up in the store's current language, so the checks do not depend on
  // which one is set.
  std::string T(int id) { return dl::Text(id, store->Settings.Info.Language.Get()); }

  std::optional<std::string> typed;
  std::unique_ptr<CParaStore> fresh;
  std::unique_ptr<CDpaParaDlg> dialog;
};

TEST_F(DualLineDialog, ThreeByTwoGivesSixBlocksAndTheCornerLabels) {
  dialog = MakeDialog();
  dialog->show();
  Unlock();
  Save(3, 2);
  // Columns run fastest: with 3 columns, index 3 is the first block of the second row, "1,2", and
  // index 5 is "3,2". Both platforms' combos list the same blocks.
  for (int id : {1962, 1963}) {
    QStringList items;
    for (int i = 0; i < Combo(id)->count(); ++i) items << Combo(id)->itemText(i);
    EXPECT_EQ(items, (QStringList{"1,1", "2,1", "3,1", "1,2", "2,2", "3,2"})) << id;
  }
  EXPECT_EQ(Label(1729), "(3 ,1)");
  EXPECT_EQ(Label(1731), "(1 ,2)");
  EXPECT_EQ(Label(1732), "(3 ,2)");
  EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), 3);
  EXPECT_TRUE(prompts.Shown(T(dl::kTextSaveOk)));
}

TEST_F(DualLineDialog, AWrongPasswordKeepsTheControlsLockedAndShowingLocksThemAgain) {
  dialog = MakeDialog();
  dialog->show();
  EXPECT_FALSE(Edit(1454)->isEnabled());
  typed = "nope";
  QTest::mouseClick(Button(1379), Qt::LeftButton);
  EXPECT_FALSE(Edit(1454)->isEnabled());
  EXPECT_TRUE(prompts.Shown(T(dl::kTextWrongPassword)));
  typed.reset();
  QTest::mouseClick(Button(1379), Qt::LeftButton);
  EXPECT_FALSE(Edit(1454)->isEnabled()) << "cancelled";
  // Unlocking first proves that the lock found below comes from showing the window again, not from
  // the earlier refusals.
  Unlock();
  dialog->hide();
  dialog->show();
  EXPECT_FALSE(Edit(1454)->isEnabled()) << "every show locks again";
}

TEST_F(DualLineDialog, CountsOutsideOneToFortyAreRefusedAndNothingIsSaved) {
  dialog = MakeDialog();
  dialog->show();
  Unlock();
  Save(3, 2);
  const std::string before = FileText(home / "PrefCtrl.ini");
  // Each pair has one bad count beside a valid one, so the refusal can be put down to that count:
  // 0 and 41 for the columns, 41 and -1 for the rows.
  for (auto [columns, rows] : {std::pair{0, 2}, {41, 2}, {3, 41}, {3, -1}}) {
    Save(columns, rows);
    EXPECT_EQ(dialog->Line().Grid().numberX, 3) << columns << "x" << rows;
    EXPECT_EQ(dialog->Line().Grid().numberY, 2) << columns << "x" << rows;
    EXPECT_EQ(Edit(1454)->text(), "3") << "the edit shows the kept count again";
  }
  EXPECT_TRUE(prompts.Shown(T(dl::kTextCountRange)));
  EXPECT_EQ(FileText(home / "PrefCtrl.ini"), before) << "nothing saved";
}

TEST_F(DualLineDialog, OffsetsAreSavedAndReloadedAndOnesPastTheStoredBlocksActOnlyUntilTheEnd) {
  dialog = MakeDialog();
  dialog->show();
  Unlock();
  // 10 by 8 gives 80 blocks, so indexes 63 and 70 both exist in the combos, although the file has
  // no key for 70.
  Save(10, 8);
  // The selected combo entry decides which block the offset button writes to. Combo 1962, edits
  // 1449 and 1452 and button 1692 serve platform 1; 1963, 1450, 1453 and 1693 serve platform 2.
  Combo(1962)->setCurrentIndex(5);
  Edit(1449)->setText("0.125");
  Edit(1452)->setText("-0.5");
  QTest::mouseClick(Button(1692), Qt::LeftButton);
  Combo(1963)->setCurrentIndex(63);
  Edit(1450)->setText("1.5");
  Edit(1453)->setText("2.25");
  QTest::mouseClick(Button(1693), Qt::LeftButton);
  // Block 70 has no key in the file: its offset acts for the run, and Save keeps it
  // in memory without storing it.
  Combo(1962)->setCurrentIndex(70);
  Edit(1449)->setText("9");
  Edit(1452)->setText("-3");
  QTest::mouseClick(Button(1692), Qt::LeftButton);
  EXPECT_TRUE(prompts.Shown(T(dl::kTextOffsetSet)));
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetX(1)[70], 9);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetY(1)[70], -3);
  QTest::mouseClick(Button(1483), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetX(1)[70], 9) << "acts until the program ends";
  // Leaving the block and coming back refills the edit from the line's table. The text "9.000",
  // where "9" was typed, shows that it was reloaded.
  Combo(1962)->setCurrentIndex(0);
  Combo(1962)->setCurrentIndex(70);
  EXPECT_EQ(Edit(1449)->text(), "9.000");

  // A fresh store and window, as after a restart.
  dialog.reset();
  // The second store reads the same home folder, so it sees just what the first one wrote to disk.
  fresh = std::make_unique<CParaStore>(home.Path());
  ASSERT_EQ(fresh->LoadAll(), 1);
  dialog = MakeDialog(fresh.get());
  dialog->show();
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetX(1)[5], 0.125);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetY(1)[5], -0.5);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetX(2)[63], 1.5);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetY(2)[63], 2.25);
  EXPECT_EQ(dialog->Line().OffsetX(1)[70], 0) << "block 70's offset was not stored";
  EXPECT_EQ(dialog->Line().OffsetY(1)[70], 0);
  Combo(1962)->setCurrentIndex(5);
  EXPECT_EQ(Edit(1449)->text(), "0.125");
  EXPECT_EQ(Edit(1452)->text(), "-0.500");
  EXPECT_EQ(dialog->Line().Grid().numberX, 10);

  // Reset clears a platform's whole table.
  Unlock();
  QTest::mouseClick(Button(1031), Qt::LeftButton);
  EXPECT_EQ(dialog->Line().OffsetX(1)[5], 0);
  EXPECT_DOUBLE_EQ(dialog->Line().OffsetX(2)[63], 1.5) << "the other platform keeps its offsets";
}

TEST_F(DualLineDialog, SaveWhileTheCycleRunsDoesNothing) {
  dialog = MakeDialog();
  dialog->show();
  Unlock();
  Save(2, 2);
  dialog->Line().testMode = 1;
  dialog->Line().Grid() = {1, 1, 0, 0};
  dialog->GridCtrl().SetGrid(1, 1, 0, 0);
  ASSERT_TRUE(dialog->Line().StartCycle());
  const std::string before = FileText(home / "PrefCtrl.ini");
  // The handler is called directly instead of clicking the button, so the check covers the
  // handler's own refusal whatever state the button is in.
  dialog->OnBtnSave();
  EXPECT_EQ(FileText(home / "PrefCtrl.ini"), before);
  dialog->Line().StopCycle();
  ASSERT_TRUE(panel.PumpUntil([&] {
    QCoreApplication::processEvents();
    return !dialog->Line().IsRunning();
  }, 120));
}

TEST_F(DualLineDialog, TheWindowInstallsTheLineAsTheDualPlatformMode) {
  CProductionModes modes;
  control.reset();
  MakeControl();
  TDpaDialogServices s;
  s.line.params = store.get();
  s.line.cutter = cutter.get();
  s.line.panel = control.get();
  s.line.prompts = &prompts;
  s.line.locator = &locator;
  s.modes = &modes;
  {
    // The inner block ends the window's life while the modes still exist, so its removal from them
    // can be observed afterwards.
    CDpaParaDlg window(s);
    EXPECT_TRUE(modes.Has(IProductionModes::DualPlatform));
    EXPECT_FALSE(modes.IsRunning(IProductionModes::DualPlatform));
  }
  EXPECT_FALSE(modes.Has(IProductionModes::DualPlatform)) << "removed with the window";
}

TEST_F(DualLineDialog, ThePanelsStartPauseContinueAndStopDriveTheCycleOnMachineTypeOne) {
  CProductionModes modes;
  MakeOneBlockLine(modes);
  dialog->Line().testMode = 1;
  // Returns the index of the first log entry at or after the given position that equals the
  // command, or npos. Starting from npos finds nothing, so a missing pause makes the continue
  // check fail as well.
  auto after = [this](const std::string& command, size_t from) {
    const auto log = ControllerLog();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i] == command) return i;
    return std::string::npos;
  };
  control->OnBtnStart();
  ASSERT_TRUE(dialog->Line().IsRunning()) << "Start reaches the line";
  EXPECT_TRUE(modes.IsRunning(IProductionModes::DualPlatform));
  // Taking the log size here keeps commands sent during the start from being mistaken for the
  // pause.
  const size_t started = ControllerLog().size();
  control->OnBtnPause();
  const size_t paused = after("M35=1", started);
  EXPECT_NE(paused, std::string::npos) << "pause reaches the line";
  EXPECT_TRUE(control->Buttons().resume);
  control->OnBtnContinue();
  EXPECT_NE(after("M35=0", paused), std::string::npos) << "continue reaches the line";
  EXPECT_TRUE(control->Buttons().pause);
  StopTheLine();
  EXPECT_TRUE(control->Buttons().start);
  dialog.reset();  // before the modes it removes itself from
}

// The operator may press pause while the cycle is still getting ready (moving the
// platforms to load, waiting for them): once it runs on, the panel must still offer to
// continue.
TEST_F(DualLineDialog, APausePressedWhileTheCycleGetsReadyKeepsContinueOffered) {
  CProductionModes modes;
  MakeOneBlockLine(modes);
  // Neither platform reports ready: the cycle waits before it runs.
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  controller.SetVariable('M', 205, 0);
  controller.SetVariable('M', 405, 0);
  control->OnBtnStart();
  ASSERT_TRUE(dialog->Line().IsRunning());
  control->OnBtnPause();
  ASSERT_TRUE(control->Buttons().resume);
  // The first platform reports ready: the cycle runs on and waits for a board.
  const size_t before = ControllerLog().size();
  controller.SetVariable('M', 205, 1);
  ASSERT_TRUE(panel.PumpUntil([&] { return ControllerLog().size() > before + 2; }, 60)) << "the cycle ran on";
  // The condition is the unwanted outcome, so the expected result is a timeout: the continue
  // button stayed offered for the whole wait.
  EXPECT_FALSE(panel.PumpUntil([&] { return !control->Buttons().resume; }, 1)) << "continue is still offered";
  EXPECT_FALSE(control->Buttons().pause);
  StopTheLine();
  dialog.reset();  // before the modes it removes itself from
}

TEST_F(DualLineDialog, TheStartOfACameraAxisLineAsksTheStartBlocksInTheStartBlockDialog) {
  // Operators type blocks counted from 1 while the line counts from 0, so "3" and "2" become 2 and
  // 1. On the 2 by 2 grid, "5" is past the fourth block and "0" is before the first. The block
  // numbers of refused cases are not checked.
  struct Case {
    const char *first, *second;
    bool starts;
    int block1, block2;
  } cases[] = {{"3", "2", true, 2, 1}, {"5", "1", false, 0, 0}, {"1", "0", false, 0, 0}};
  for (const Case& c : cases) {
    CProductionModes modes;
    MakeAutomaticControl(modes);
    store->GlobalPara.Info.HaveCCDAxis = 1;
    store->DpaPara.Info.UseArrayLocator = 0;
    // The prompt texts accumulate over the rounds, so the refusal is counted from this position
    // on.
    const size_t before = prompts.Texts().size();
    dialog = MakeDialog(nullptr, &modes);
    dialog->Line().Grid() = {2, 2, 10, 10};
    dialog->GridCtrl().SetGrid(2, 2, 10, 10);
    // The operator answers the start-block dialog that the start opens.
    int asked = 0;
    // The answer is queued before the start because OnBtnStart does not return until the dialog is
    // closed; the dialog's own event loop runs it. If no dialog is visible, asked stays 0 and the
    // check below fails.
    QTimer::singleShot(0, [&] {
      auto* ask = dialog->findChild<CDpaHaveCcdAxisStartCutDlg*>();
      if (!ask || !ask->isVisible()) return;
      ++asked;
      EXPECT_EQ(ask->objectName(), "591");
      for (auto [id, text] : {std::pair{2184, c.first}, std::pair{2185, c.second}}) {
        auto* edit = ask->findChild<QLineEdit*>(QString::number(id));
        EXPECT_EQ(edit->text(), "1") << "preset to 1";
        // Without clearing, typing "3" after the preset would give "13".
        edit->clear();
        QTest::keyClicks(edit, text);
      }
      QTest::mouseClick(ask->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    control->OnBtnStart();
    EXPECT_EQ(asked, 1) << c.first << "," << c.second;
    EXPECT_EQ(dialog->Line().IsRunning(), c.starts) << c.first << "," << c.second;
    const auto texts = prompts.Texts();
    // A refused start must show this text exactly once, so the line may not add a second box to
    // the dialog's. An accepted start shows none.
    EXPECT_EQ(std::count(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end(),
                         std::string("设置阵列起始位置不对，不能加工")),
              c.starts ? 0 : 1)
        << "one refusal box, the dialog's";
    if (c.starts) {
      EXPECT_EQ(dialog->Line().CurrentBlock(1), c.block1);
      EXPECT_EQ(dialog->Line().CurrentBlock(2), c.block2);
      control->OnBtnStop();
      ASSERT_TRUE(panel.PumpUntil([&] {
        // The platform workers have runners of their own, so the wait covers them as well as the
        // line before the window is destroyed.
        QCoreApplication::processEvents();
        return !dialog->Line().IsRunning() && !dialog->Line().Worker(1).Runner().IsRunning() &&
               !dialog->Line().Worker(2).Runner().IsRunning();
      }, 120));
    }
    // The window goes before the control it uses, and both go before this round's modes leave
    // scope. The next round then builds a control on its own modes.
    dialog.reset();
    control.reset();
  }
}

}  // namespace
