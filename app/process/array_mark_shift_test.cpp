// The array run with the program's mark locator on the simulated machine: every copy is
// located by its own fiducials before it is cut. With the mark shift on, the copies of
// every second row carry their fiducials shifted; the camera must look for them there,
// and the cut must still follow the copy (not the shift).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/process/array_run.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_test_support.h"
#include "app/vision/locator.h"
#include "app/vision/locator_test_support.h"
#include "platform/vision/ir_dialog.h"

namespace {

using platform::machine::Machine;
using platform::machine::MarkedVector;
namespace pt = process_text;

class ArrayMarkShiftOnSimulatedMachine : public process_test::SimulatedPanel {
 protected:
  // Where the board really lies against its design: every copy is off by this.
  static constexpr double kBoardOffX = 0.05, kBoardOffY = -0.03;
  // The second row's fiducials sit this far from their copy's design marks: more than
  // half the camera's view (6.4 x 4.8 mm), so an unshifted look finds nothing.
  static constexpr double kShiftX = 7.0, kShiftY = 8.0;
  static constexpr double kPitchX = 90.0, kPitchY = 30.0;
  static constexpr double kMarks[2][2] = {{5, 5}, {70, 15}};

  void SetUp() override {
    SimulatedPanel::SetUp();
    store->DevicePara.Info.OBSC_X = 0;
    store->DevicePara.Info.OBSC_Y = 0;
    store->DevicePara.Info.Kcr = 1 / vistrel::CIRDialog::kPixelSize;
    Machine::Instance().SetCameraOffset(0, 0);
    Machine::Instance().ClearFiducials();
  }
  void TearDown() override {
    if (sim) sim->List().SetObserver(nullptr);
    run.reset();
    control.reset();
    sim.reset();
    Machine::Instance().ClearFiducials();
    SimulatedPanel::TearDown();
  }
  // The panel with the locator, in array mode, and the array run on it.
  void MakeLocatingRun() {
    sim = std::make_unique<CMarkLocator>(store.get(), cutter.get());
    for (const auto& m : kMarks) drawing.Add(m[0], m[1]);
    sim->SetDrawing(&drawing);
    sim->BuildMarkList(0);
    ASSERT_EQ(sim->MarkCount(), 2);
    MakeControl(sim.get());
    control->SetArrayMode(true);
    TArrayRunServices r;
    r.params = store.get();
    r.cutter = cutter.get();
    r.panel = control.get();
    r.prompts = &prompts;
    run = std::make_unique<CArrayRun>(r, grid);
    TArrayParams& p = run->Params();
    p.numberX = 2;
    p.numberY = 2;
    p.pitchX = kPitchX;
    p.pitchY = kPitchY;
    p.markShiftX = kShiftX;
    p.markShiftY = kShiftY;
    p.useMarkShift = 1;
    ASSERT_TRUE(grid.SetGrid(2, 2, kPitchX, kPitchY));
  }
  // The fiducials of every copy on the machine, shifted on the second row.
  void PlaceFiducials(double ox, double oy) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        for (const auto& m : kMarks) {
          const double sx = r % 2 == 1 ? kShiftX : 0, sy = r % 2 == 1 ? kShiftY : 0;
          Machine::Instance().AddFiducial(
              {ox + c * kPitchX + m[0] + sx + kBoardOffX, oy + r * kPitchY + m[1] + sy + kBoardOffY, "mark"});
        }
  }
  // Runs the array; false when a recognition failed (the run is stopped then).
  bool RunUntilEndOrRecognitionFailure() {
    std::atomic<bool> failed{false};
    prompts.onPrompt = [&](const IPromptService::TPrompt& prompt) {
      if (prompt.text == pt::Text(pt::kRecognitionFailed)) failed = true;
    };
    EXPECT_TRUE(run->Start());
    const bool ended = panel.PumpUntil([&] { return !run->IsRunning() || failed; }, 600);
    if (failed || !ended) {
      run->Stop();
      panel.PumpUntil([&] { return !run->IsRunning(); }, 120);
    }
    prompts.onPrompt = nullptr;
    return ended && !failed;
  }

  locator_test::TableDrawing drawing;
  std::unique_ptr<CMarkLocator> sim;
  std::mutex shownLock;
  std::vector<std::string> shown;
  CBlockSelectGrid grid;
  std::unique_ptr<CArrayRun> run;
};

TEST_F(ArrayMarkShiftOnSimulatedMachine, SecondRowMarksAreLookedForAtTheShiftAndTheCutFollowsTheBoard) {
  // Where the job lands without locating, at the present origin.
  MakeControl();
  control->OnBtnRepeat();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  control.reset();
  Machine::Instance().ClearMarked();

  MakeLocatingRun();
  double ox = 0, oy = 0;
  cutter->ServingMcc()->GetOrigin1(&ox, &oy);
  PlaceFiducials(ox, oy);
  // The first mark's design position as the panel's list shows it, change by change.
  sim->List().SetObserver([&] {
    const std::string text = sim->List().Count() > 0 ? sim->List().Text(0, 1) : std::string();
    std::lock_guard<std::mutex> lock(shownLock);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  });

  ASSERT_TRUE(RunUntilEndOrRecognitionFailure()) << "a copy's fiducials were not where the camera looked";
  sim->List().SetObserver(nullptr);
  EXPECT_EQ(run->ProcessedCount(), 4);
  EXPECT_EQ(panel.Of(WM_LOCATE_RESULT).size(), 4u) << "every copy is located once";

  // Each copy is the plain cut moved by its element's pitch and by the board's offset,
  // whichever row it is on.
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), single.size() * 4);
  for (int k = 0; k < 4; ++k) {
    const double dx = (k % 2) * kPitchX + kBoardOffX, dy = (k / 2) * kPitchY + kBoardOffY;
    for (size_t i = 0; i < single.size(); ++i) {
      const MarkedVector& got = marked[k * single.size() + i];
      EXPECT_NEAR(got.x0, single[i].x0 + dx, 2e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.y0, single[i].y0 + dy, 2e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.x1, single[i].x1 + dx, 2e-3) << "element " << k << " vector " << i;
      EXPECT_NEAR(got.y1, single[i].y1 + dy, 2e-3) << "element " << k << " vector " << i;
    }
  }

  // The list showed the second row's shifted marks, and the marks are home again.
  {
    std::lock_guard<std::mutex> lock(shownLock);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "(12.000,13.000)"), shown.end()) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), "(5.000,5.000)") << ::testing::PrintToString(shown);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(sim->m_GlobalMarks1.DesignX(i), kMarks[i][0]);
    EXPECT_DOUBLE_EQ(sim->m_GlobalMarks1.DesignY(i), kMarks[i][1]);
  }
  double x = 0, y = 0;
  cutter->ServingMcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9);
  EXPECT_NEAR(y, oy, 1e-9);
}

TEST_F(ArrayMarkShiftOnSimulatedMachine, WithoutTheShiftTheSecondRowsMarksAreNotFound) {
  MakeLocatingRun();
  run->Params().useMarkShift = 0;
  double ox = 0, oy = 0;
  cutter->ServingMcc()->GetOrigin1(&ox, &oy);
  PlaceFiducials(ox, oy);
  EXPECT_FALSE(RunUntilEndOrRecognitionFailure()) << "the fixture's shift must be needed to find the marks";
  EXPECT_LE(run->ProcessedCount(), 3);
  EXPECT_FALSE(run->IsRunning());
}

TEST(MarkLocatorSavedPositions, ShiftAndRestoreFollowTheSavedCopyUnlessTheListWasRebuilt) {
  locator_test::TableDrawing drawing;
  drawing.Add(1, 2);
  drawing.Add(3, 4);
  CMarkLocator locator;
  locator.SetDrawing(&drawing);
  locator.BuildMarkList(0);
  ASSERT_EQ(locator.MarkCount(), 2);
  EXPECT_FALSE(locator.RestoreMarkPositions()) << "nothing saved yet";
  locator.SaveMarkPositions();
  locator.ShiftMarkPositions(0.5, -1);
  locator.RefreshMarkList();
  EXPECT_EQ(locator.List().Text(1, 1), "(3.500,3.000)");
  EXPECT_DOUBLE_EQ(locator.m_GlobalMarks2.DesignX(1), 3.5) << "the second platform's set moves too";
  EXPECT_TRUE(locator.RestoreMarkPositions());
  locator.RefreshMarkList();
  EXPECT_EQ(locator.List().Text(1, 1), "(3.000,4.000)");
  EXPECT_DOUBLE_EQ(locator.m_GlobalMarks2.DesignX(1), 3);

  // A list rebuilt with another mark count keeps the drawing's positions.
  locator.ShiftMarkPositions(2, 2);
  drawing.Add(9, 9);
  locator.RebuildMarkList();
  locator.BuildMarkList(0);
  ASSERT_EQ(locator.MarkCount(), 3);
  EXPECT_FALSE(locator.RestoreMarkPositions());
  EXPECT_DOUBLE_EQ(locator.m_GlobalMarks1.DesignX(2), 9);
}

}  // namespace
