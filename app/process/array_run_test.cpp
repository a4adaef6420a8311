#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "app/process/array_run.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

std::vector<std::pair<int, int>> Cells(const std::vector<TArrayElement>& plan) {
  std::vector<std::pair<int, int>> cells;
  for (const auto& e : plan) cells.push_back({e.column + 1, e.row + 1});
  return cells;
}

TEST(ArrayPlan, SkipsGreenCellsButKeepsCountingTheElements) {
  CBlockSelectGrid grid;
  ASSERT_TRUE(grid.SetGrid(3, 2, 5, 7));
  grid.SetCellColour(1, 0, grid_colour::kLeftOut);  // element (2,1)
  TArrayParams p;
  p.numberX = 3;
  p.numberY = 2;
  p.pitchX = 5;
  p.pitchY = 7;
  const auto plan = PlanArrayElements(p, grid, 100, 200);
  EXPECT_EQ(Cells(plan), (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  ASSERT_EQ(plan.size(), 5u);
  EXPECT_EQ(plan[1].index, 2) << "element (3,1) uses compensation entry 2";
  EXPECT_EQ(plan[3].index, 4);
  EXPECT_DOUBLE_EQ(plan[1].originX, 110);
  EXPECT_DOUBLE_EQ(plan[3].originY, 207);
}

TEST(ArrayPlan, TheSecondOffsetMovesTheSecondHalf) {
  struct Case {
    const char* what;
    int numberX, numberY, transverse;
    std::vector<double> expectedX, expectedY;  // per element in order
  } cases[] = {
      {"rows 3 and 4 lie 15 mm further", 2, 4, 0, {0, 3, 0, 3, 0, 3, 0, 3}, {0, 0, 10, 10, 35, 35, 45, 45}},
      {"transverse: the right half moves 22 mm further in X", 4, 1, 1, {0, 3, 28, 31}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CBlockSelectGrid grid;
    ASSERT_TRUE(grid.SetGrid(c.numberX, c.numberY, 3, 10));
    TArrayParams p;
    p.numberX = c.numberX;
    p.numberY = c.numberY;
    p.pitchX = 3;
    p.pitchY = 10;
    p.secondOffset = 25;
    p.useSecondOffset = 1;
    p.transverse = c.transverse;
    const auto plan = PlanArrayElements(p, grid, 0, 0);
    ASSERT_EQ(plan.size(), c.expectedX.size()) << c.what;
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_DOUBLE_EQ(plan[i].originX, c.expectedX[i]) << c.what << " element " << i;
      EXPECT_DOUBLE_EQ(plan[i].originY, c.expectedY[i]) << c.what << " element " << i;
    }
  }
}

TEST(ArrayPlan, CountsOutsideOneToFortyAreInvalid) {
  for (int n : {0, -1, 41, 100}) EXPECT_FALSE(TArrayParams::ValidCount(n)) << n;
  for (int n : {1, 40}) EXPECT_TRUE(TArrayParams::ValidCount(n)) << n;
}

// The module steps of local locating, in the order the run takes them.
class ModuleStepsView : public IArrayRunView {
 public:
  bool ModuleLocateMode() override { return moduleMode; }
  void ClearCutMarks() override { Event("none"); }
  void ResetMarkList() override { Event("reset"); }
  void SelectModuleDrills(int module) override { Event("select " + std::to_string(module)); }
  void RemarkProcessedDrills() override { Event("remark"); }
  int LocateModuleCount() override { return 2; }
  void StatusText(const std::string& text) override {
    if (text.find("(1,1)") != std::string::npos) Event("names (1,1)");
  }
  void Event(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(what);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  std::atomic<bool> moduleMode{false};
  std::mutex mutex;
  std::vector<std::string> events;
};

class ModuleMarksLocator : public process_test::FakeLocator {
 public:
  explicit ModuleMarksLocator(ModuleStepsView& view) : m_view(view) {}
  int AddModuleMarks(int module) override {
    m_view.Event("marks " + std::to_string(module));
    return 1;
  }

 private:
  ModuleStepsView& m_view;
};

class ArrayOnSimulatedMachine : public SimulatedPanel {
 protected:
  void MakeRun(IMarkLocator* markLocator = nullptr, IArrayRunView* view = nullptr) {
    if (markLocator) MakeControl(markLocator);
    else MakeControl();
    control->SetArrayMode(true);
    TArrayRunServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.panel = control.get();
    s.prompts = &prompts;
    s.view = view;
    run = std::make_unique<CArrayRun>(s, grid);
  }
  void TearDown() override {
    run.reset();
    SimulatedPanel::TearDown();
  }
  void Origin(double* x, double* y) { cutter->ServingMcc()->GetOrigin1(x, y); }
  std::vector<platform::machine::MarkedVector> Marked() { return platform::machine::Machine::Instance().Marked(); }

  CBlockSelectGrid grid;
  std::unique_ptr<CArrayRun> run;
};

TEST_F(ArrayOnSimulatedMachine, ThreeByTwoWithOneCellLeftOutCutsFiveCopiesAndRestoresTheOrigin) {
  MakeRun();
  // One ordinary cycle first: where the job's vectors land with the origin as it is.
  control->OnBtnRepeat();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  const std::vector<platform::machine::MarkedVector> single = Marked();
  ASSERT_FALSE(single.empty());
  platform::machine::Machine::Instance().ClearMarked();

  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  TArrayParams& p = run->Params();
  p.numberX = 3;
  p.numberY = 2;
  p.pitchX = 30.5;
  p.pitchY = -20.25;
  ASSERT_TRUE(grid.SetGrid(3, 2, p.pitchX, p.pitchY));
  grid.SetCellColour(1, 0, grid_colour::kLeftOut);
  store->RunSummary.Texts[TRunSummary::Pieces] = "2";
  store->RunSummary.Texts[TRunSummary::StartDate] = "";
  ASSERT_TRUE(run->Start());
  EXPECT_FALSE(run->StartRefused());
  ASSERT_TRUE(panel.PumpUntil([&] { return !run->IsRunning(); }, 300)) << "the run ends";
  EXPECT_TRUE(runState.IsIdle()) << "the run's end leaves the run state " << RunStateName(runState.Get());

  EXPECT_EQ(run->ProcessedCount(), 5);
  // The run summary: its start and end, and the pieces of five panels of two.
  const TRunSummary& summary = store->RunSummary;
  EXPECT_EQ(summary.Texts[TRunSummary::StartDate].Get().size(), 10u) << summary.Texts[TRunSummary::StartDate].Get();
  EXPECT_EQ(summary.Texts[TRunSummary::EndTime].Get().size(), 8u);
  EXPECT_EQ(summary.Texts[TRunSummary::Result].Get(), "OK");
  EXPECT_EQ(summary.Texts[TRunSummary::Pieces].Get(), "10");
  EXPECT_EQ(summary.Texts[TRunSummary::PiecesCopy].Get(), "10");
  double x = 0, y = 0;
  Origin(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9);
  EXPECT_NEAR(y, oy, 1e-9);
  EXPECT_EQ(grid.GetCellColour(1, 0), grid_colour::kLeftOut) << "the green cell stays green";
  EXPECT_EQ(grid.GetCellColour(2, 1), grid_colour::kToProcess) << "finished cells turn magenta again";

  // Every copy is the single cut moved by its element's offset, within 1 um.
  const std::vector<std::pair<int, int>> elements = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  const std::vector<platform::machine::MarkedVector> marked = Marked();
  ASSERT_EQ(marked.size(), single.size() * elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    const double dx = elements[k].first * p.pitchX;
    const double dy = elements[k].second * p.pitchY;
    for (size_t i = 0; i < single.size(); ++i) {
      const auto& got = marked[k * single.size() + i];
      EXPECT_NEAR(got.x0, single[i].x0 + dx, 1e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.y0, single[i].y0 + dy, 1e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.x1, single[i].x1 + dx, 1e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.y1, single[i].y1 + dy, 1e-3) << "element " << k << " vector " << i;
    }
  }
  EXPECT_TRUE(logs.Has("阵列加工完成", CLogger::INFO));
}

TEST_F(ArrayOnSimulatedMachine, EachElementCutsWithTheCompensationOfItsOwnNumber) {
  MakeRun();
  store->ControlPara.Info.UseOffset = 1;
  store->ControlPara.Info.OffsetX = 0;
  store->ControlPara.Info.OffsetY = 0;
  control->OnBtnRepeat();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  const std::vector<platform::machine::MarkedVector> single = Marked();
  ASSERT_FALSE(single.empty());
  platform::machine::Machine::Instance().ClearMarked();

  TArrayParams& p = run->Params();
  p.numberX = 3;
  p.numberY = 2;
  p.pitchX = 30;
  p.pitchY = 20;
  // Entry e moves its element by 0.1 x (e + 1) in X and half that in Y; the left-out
  // element (2,1) keeps entry 1 to itself.
  for (int e = 0; e < 6; ++e) {
    p.compX[e] = 0.1 * (e + 1);
    p.compY[e] = 0.05 * (e + 1);
  }
  ASSERT_TRUE(grid.SetGrid(3, 2, p.pitchX, p.pitchY));
  grid.SetCellColour(1, 0, grid_colour::kLeftOut);
  ASSERT_TRUE(run->Start());
  ASSERT_TRUE(panel.PumpUntil([&] { return !run->IsRunning(); }, 300)) << "the run ends";

  struct Element {
    int column, row, entry;
  } elements[] = {{0, 0, 0}, {2, 0, 2}, {0, 1, 3}, {1, 1, 4}, {2, 1, 5}};
  const std::vector<platform::machine::MarkedVector> marked = Marked();
  ASSERT_EQ(marked.size(), single.size() * 5);
  // The compensation moves the platform; which way the cut goes is the machine's sense,
  // the same for every element: taken from the first one.
  const double senseX = (marked[0].x0 - single[0].x0) / p.compX[0];
  const double senseY = (marked[0].y0 - single[0].y0) / p.compY[0];
  ASSERT_NEAR(std::fabs(senseX), 1, 1e-3);
  ASSERT_NEAR(std::fabs(senseY), 1, 1e-3);
  for (size_t k = 0; k < 5; ++k) {
    const Element& e = elements[k];
    const double dx = e.column * p.pitchX + senseX * p.compX[e.entry];
    const double dy = e.row * p.pitchY + senseY * p.compY[e.entry];
    for (size_t i = 0; i < single.size(); ++i) {
      const auto& got = marked[k * single.size() + i];
      EXPECT_NEAR(got.x0, single[i].x0 + dx, 1e-3) << "element " << k << " entry " << e.entry << " vector " << i;
      EXPECT_NEAR(got.y0, single[i].y0 + dy, 1e-3) << "element " << k << " entry " << e.entry << " vector " << i;
    }
  }
}

TEST_F(ArrayOnSimulatedMachine, StopEndsTheRunAndRestoresTheOrigin) {
  MakeRun();
  double ox = 0, oy = 0;
  Origin(&ox, &oy);
  TArrayParams& p = run->Params();
  p.numberX = 4;
  p.numberY = 4;
  p.pitchX = 10;
  p.pitchY = 10;
  ASSERT_TRUE(grid.SetGrid(4, 4, 10, 10));
  ASSERT_TRUE(run->Start());
  ASSERT_TRUE(panel.PumpUntil([&] { return control->IsCycleRunning(); }, 60));
  run->Stop();
  ASSERT_TRUE(panel.PumpUntil([&] { return !run->IsRunning(); }, 120)) << "the run ends after stop";
  EXPECT_LT(run->ProcessedCount(), 16);
  double x = 0, y = 0;
  Origin(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9);
  EXPECT_NEAR(y, oy, 1e-9);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(grid.GetCellColour(c, r), grid_colour::kToProcess);
}

TEST_F(ArrayOnSimulatedMachine, AnUnhomedMachineRefusesTheStart) {
  MakeRun();
  store->GlobalPara.Info.CheckProcessFinishHome = 1;
  if (control->AreAxesHomed()) GTEST_SKIP() << "the simulated machine starts homed";
  bool read = false;
  EXPECT_FALSE(run->Start([&read] { read = true; }));
  EXPECT_FALSE(run->IsRunning());
  EXPECT_TRUE(run->StartRefused()) << "the window starts no run timer";
  EXPECT_FALSE(read) << "a refused start reads nothing from the window";
  EXPECT_TRUE(prompts.Shown("检测到轴没有回零，不能加工"));
}

// Local locating with the panel in module-locate mode runs each element once per locate
// module: the cut marks cleared, the mark list reset, the module's marks listed and its
// drills selected before the module's cycle. Outside that mode the box changes nothing.
TEST_F(ArrayOnSimulatedMachine, LocalLocatingRunsEachModuleWithItsOwnMarksInModuleLocateMode) {
  ModuleStepsView view;
  ModuleMarksLocator modules(view);
  modules.marks = 0;  // nothing to locate: the cycles cut at once
  MakeRun(&modules, &view);
  TArrayParams& p = run->Params();
  p.numberX = 1;
  p.numberY = 1;
  p.localLocate = 1;
  ASSERT_TRUE(grid.SetGrid(1, 1, 0, 0));
  for (const bool moduleMode : {false, true}) {
    view.moduleMode = moduleMode;
    control->ResetCycles();
    ASSERT_TRUE(run->Start());
    ASSERT_TRUE(panel.PumpUntil([&] { return !run->IsRunning(); }, 300)) << "the run ends";
    EXPECT_EQ(control->Cycles(), moduleMode ? 2 : 1) << "module mode " << moduleMode;
  }
  // PrepareModuleTables comes first and is not a module step. The last (here the only)
  // element's contours are marked to be cut again once it is done. A single cycle names
  // the element as it starts; module cycles name it once they all are done.
  EXPECT_EQ(view.Events(),
            (std::vector<std::string>{"names (1,1)", "remark", "none", "reset", "marks 2", "select 2", "none", "reset",
                                      "marks 3", "select 3", "names (1,1)", "remark"}));
}

// A start that will locate brings the outside vision program's hidden camera window up,
// as the panel's own start does; with no marks to locate the window is left alone.
TEST_F(ArrayOnSimulatedMachine, AStartWithMarksShowsTheHiddenCameraWindow) {
  MakeRun(&locator);
  run->Params().numberX = 1;
  run->Params().numberY = 1;
  ASSERT_TRUE(grid.SetGrid(1, 1, 0, 0));
  for (const int marks : {0, 2}) {
    locator.marks = marks;
    host.visionVisible = false;
    host.visionShown = 0;
    ASSERT_TRUE(run->Start());
    EXPECT_EQ(host.visionShown.load(), marks > 0 ? 1 : 0) << marks << " marks";
    ASSERT_TRUE(panel.PumpUntil([&] { return !run->IsRunning(); }, 300)) << "the run ends";
  }
}

}  // namespace
