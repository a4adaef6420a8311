/*
 * Checks the block run at three levels: the pure helpers that choose the first step and limit the
 * counts, the worker on a simulated machine, and the dialog that feeds it. The machine tests set
 * the locator mode and mark count before StartRun, then pump the panel's messages until the worker
 * ends, since the run works on its own thread. What counts is the visible effect: the work origin
 * during each cycle, the counters of blocks and locating starts, and the grid's colours
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/process/block_select_ctrl.h"
#include "app/process/block_select_grid.h"
#include "app/process/high_low_dialog.h"
#include "app/process/high_low_run.h"
#include "app/process/process_test_support.h"
#include "app/process/production_modes.h"

namespace {

using process_test::SimulatedPanel;

// The rows show the precedence: a requested direction check wins whatever the mode and marks, so
// {2, 1, 0} still gives kStepCheckDirection. Without it, only mode 2 with at least one mark
// locates; modes 0 and 1 go straight to the blocks even with 3 marks.
TEST(HighLowSteps, TheFirstStepFollowsTheModeTheCheckAndTheMarks) {
  struct Case {
    int mode, direction, marks, step;
  } cases[] = {
      {0, 1, 3, kStepCheckDirection}, {2, 1, 0, kStepCheckDirection}, {2, 0, 3, kStepStartLocating},
      {2, 0, 0, kStepRunBlocks},      {0, 0, 3, kStepRunBlocks},      {1, 0, 3, kStepRunBlocks},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HighLowFirstStep(c.mode, c.direction, c.marks), c.step)
        << "mode " << c.mode << " direction " << c.direction << " marks " << c.marks;
}

TEST(HighLowSteps, BlockCountsAreOneToTen) {
  for (int n : {0, 11, -3}) EXPECT_FALSE(ValidHighLowCount(n)) << n;
  for (int n : {1, 10}) EXPECT_TRUE(ValidHighLowCount(n)) << n;
}

QApplication& HighLowApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object per process, so an existing one is reused. argc and argv are
  // static because QApplication keeps referring to them for its whole life.
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

class HighLowOnSimulatedMachine : public SimulatedPanel {
 protected:
  void SetUp() override {
    HighLowApp();
    SimulatedPanel::SetUp();
    // With the direction check off, the first step depends only on the locator mode and the mark
    // count, which each test sets itself.
    store->DevicePara.Info.HighAndLowPowerMirror = 1;
    store->DevicePara.Info.CameraRecogniseDirection = 0;
  }
  THighLowRunServices Services() {
    THighLowRunServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.panel = control.get();
    s.prompts = &prompts;
    s.programDir = home.Path().string();
    return s;
  }
  void Origin(double* x, double* y) { cutter->ServingMcc()->GetOrigin1(x, y); }
};

// Cell (1, 0) is left out, so the run goes down column 0 and then takes the rest of column 1:
// offsets (0, 0), (0, 9) and (12, 9) at pitches 12 and 9. An origin left shifted after the last
// block would displace the next job, hence the final check against ox and oy.
TEST_F(HighLowOnSimulatedMachine, TwoByTwoWithOneGreenCellRunsThreeBlocksAtTheirOriginsAndRestoresIt) {
  MakeControl(true);
  locator.marks = 0;
  store->DevicePara.Info.LocatorMode = 2;
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(2, 2, 12, 9));
  grid.SetCellColour(1, 0, grid_colour::kLeftOut);
  CHighLowRun run(Services(), grid);
  run.pitchX = 12;
  run.pitchY = 9;
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  // Where each cycle cuts: the origin when its job starts.
  std::vector<std::pair<double, double>> origins;
  ASSERT_TRUE(run.StartRun());
  ASSERT_TRUE(panel.PumpUntil([&] {
    // The pump polls many times per cycle. An origin is recorded only while a cycle runs, while
    // fewer than BlocksRun() + 1 are held, and when it differs from the last one, so one block
    // gives one entry.
    if (control->IsCycleRunning() && (origins.empty() || origins.size() < static_cast<size_t>(run.BlocksRun() + 1))) {
      double x = 0, y = 0;
      Origin(&x, &y);
      if (origins.empty() || origins.back() != std::make_pair(x, y)) origins.push_back({x, y});
    }
    return !run.IsRunning();
  }, 300));
  EXPECT_EQ(run.BlocksRun(), 3);
  EXPECT_EQ(run.LocatingStarts(), 0) << "mode 2 with an empty mark list starts no locating";
  const std::vector<std::pair<double, double>> expected = {{ox, oy}, {ox, oy + 9}, {ox + 12, oy + 9}};
  EXPECT_EQ(origins, expected);
  double x = 0, y = 0;
  Origin(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9);
  EXPECT_NEAR(y, oy, 1e-9);
  EXPECT_EQ(grid.GetCellColour(1, 0), grid_colour::kLeftOut);
  EXPECT_EQ(grid.GetCellColour(1, 1), grid_colour::kToProcess);
}

TEST_F(HighLowOnSimulatedMachine, ModeTwoWithMarksLocatesBeforeTheBlocks) {
  MakeControl(true);
  locator.marks = 2;
  store->DevicePara.Info.LocatorMode = 2;
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(1, 1, 0, 0));
  CHighLowRun run(Services(), grid);
  run.countX = run.countY = 1;
  ASSERT_TRUE(run.StartRun());
  ASSERT_TRUE(panel.PumpUntil([&] { return locator.threadStarts == 1; }, 60));
  // While the locator's repeat worker runs, no block starts.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // The result is ignored on purpose: this only keeps messages flowing for 300 ms, so a block that
  // started too early would have time to show.
  panel.PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, 5);
  EXPECT_EQ(run.BlocksRun(), 0);
  EXPECT_FALSE(control->IsCycleRunning());
  // Clearing the flag plays the end of the locator's worker, which is what lets the run go on to
  // its single block.
  locator.threadRunning = false;
  ASSERT_TRUE(panel.PumpUntil([&] { return !run.IsRunning(); }, 300));
  EXPECT_EQ(run.LocatingStarts(), 1);
  EXPECT_EQ(locator.threadStarts.load(), 1) << "the repeat worker locates";
  EXPECT_EQ(locator.passStarts.load(), 0) << "not the operator's locating pass";
  EXPECT_EQ(run.BlocksRun(), 1);
}

TEST_F(HighLowOnSimulatedMachine, TheWindowRefusesCountsOutsideOneToTenAndTheModesReachIt) {
  MakeControl();
  store->ControlPara.Info.NumberX = 2;
  store->ControlPara.Info.NumberY = 2;
  CProductionModes modes;
  // The dialog registers itself in modes and leaves it on destruction, so modes is declared first
  // and outlives it.
  auto dialog = std::make_unique<CHighAndLowMirrorDlg>(Services(), &modes);
  EXPECT_TRUE(modes.Has(IProductionModes::HighLow));
  auto* countX = dialog->findChild<QLineEdit*>("1454");
  // 0 and 11 are the nearest values outside the range. A refused save must leave both the stored
  // count and the displayed grid at 2.
  for (const char* bad : {"0", "11"}) {
    countX->setText(bad);
    EXPECT_FALSE(dialog->OnBtnSave()) << bad;
    EXPECT_EQ(store->ControlPara.Info.NumberX.Get(), 2) << bad;
    EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), 2) << bad;
  }
  EXPECT_TRUE(prompts.Shown("请输入1到10之间的整数。"));
  countX->setText("3");
  QTest::mouseClick(dialog->findChild<QPushButton*>("1612"), Qt::LeftButton);
  EXPECT_EQ(store->ControlPara.Info.NumberX.Get(), 3);
  EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), 3);
  dialog.reset();
  EXPECT_FALSE(modes.Has(IProductionModes::HighLow));
}

}  // namespace
