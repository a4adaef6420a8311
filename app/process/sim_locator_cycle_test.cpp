// The cycle with the simulated mark locator: the camera visits the job's marks on the
// simulated machine, the vision device recognises their fiducials, the fitted shift is
// what the marks were placed off by, and a forced recognition failure stops the cycle.
#include <cmath>

#include "app/process/process_test_support.h"
#include "app/vision/mark_layer_marks.h"
#include "app/vision/sim_cycle_locator.h"

namespace {

using namespace process_test;
namespace pt = process_text;
using platform::machine::Machine;

class SimLocatorCycle : public SimulatedPanel {
 protected:
  // The two marks of the job and where the panel really has them.
  static constexpr double kOffX = 0.05, kOffY = -0.03;
  // Builds the locator before the control, which is handed a bare pointer to it. Both fiducials
  // sit off their marks by the same amount, (5, 5) at (5.05, 4.97) and (70, 15) at (70.05, 14.97),
  // so the fit should be a plain shift without rotation or scale.
  void MakeWithSimLocator() {
    sim = std::make_unique<CSimCycleLocator>(cutter.get(), store.get());
    sim->m_markSource = [] {
      return std::vector<TModuleMark>{{5, 5, "默认", 0}, {70, 15, "默认", 0}};
    };
    // Comes after the mark source is set, so that the list is made from these two marks.
    sim->RebuildMarkList();
    // The machine's camera looks where the locator aims it (no camera offset).
    store->DevicePara.Info.OBSC_X = 0;
    store->DevicePara.Info.OBSC_Y = 0;
    // The camera offsets in the store are zeroed before this load; the machine's own camera offset
    // is set to the same zero below, so both sides agree on where the camera looks.
    sim->LoadSettings();
    Machine::Instance().SetCameraOffset(0, 0);
    Machine::Instance().ClearFiducials();
    Machine::Instance().AddFiducial({5 + kOffX, 5 + kOffY, "m1"});
    Machine::Instance().AddFiducial({70 + kOffX, 15 + kOffY, "m2"});
    TProcessServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &host;
    s.locator = sim.get();
    control = std::make_unique<CProcessControl>(s);
    panel.control = control.get();
  }
  void TearDown() override {
    // The control holds a pointer to the locator, and the locator was built on the cutter and the
    // store, so they go in that order and the base teardown runs last. The machine is one shared
    // instance, so its fiducials are cleared for the next test.
    control.reset();
    sim.reset();
    Machine::Instance().ClearFiducials();
    SimulatedPanel::TearDown();
  }
  std::unique_ptr<CSimCycleLocator> sim;
};

TEST_F(SimLocatorCycle, TheCycleLocatesThePanelByItsFiducialsAndCuts) {
  MakeWithSimLocator();
  ASSERT_EQ(sim->MarkCount(), 2);
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_EQ(panel.Of(WM_LOCATE_RESULT).size(), 1u) << "both marks in one step";
  EXPECT_TRUE(sim->IsLocated(1));
  EXPECT_TRUE(sim->AllRecognised());
  for (int row = 0; row < 2; ++row) {
    const TPoint2d m = sim->Measured(row);
    const TMarkRow& r = sim->MarkRows()[static_cast<size_t>(row)];
    // The expected value is the mark's saved place plus the offset: row 0 gives 5.05 and 4.97.
    EXPECT_NEAR(m.x, r.savedX + kOffX, 1e-6) << row;
    EXPECT_NEAR(m.y, r.savedY + kOffY, 1e-6) << row;
  }
  double x = 0, y = 0;
  // A point that is no mark must move by the fitted shift too: (20, 10) becomes (20.05, 9.97).
  EXPECT_TRUE(sim->MapPoint(20, 10, x, y, nullptr));
  EXPECT_NEAR(x, 20 + kOffX, 1e-6);
  EXPECT_NEAR(y, 10 + kOffY, 1e-6);
  EXPECT_FALSE(panel.Of(WM_JOB_DONE).empty());
}

TEST_F(SimLocatorCycle, AForcedRecognitionFailureIsReportedAndStopEndsTheCycle) {
  MakeWithSimLocator();
  sim->SetRecognitionFails(true);
  // Atomic, so that the prompt may be raised on another thread while this one polls the flag.
  std::atomic<bool> alarm{false};
  prompts.onPrompt = [&](const IPromptService::TPrompt& p) {
    if (p.text == pt::Text(pt::kRecognitionFailed)) alarm = true;
  };
  control->OnBtnStart();
  // Waits for the prompt and the pause together, so that Stop is pressed on a cycle that is
  // already held by the failure. The end message then carries 2 for stopped, where the completed
  // cycle above carries 0.
  ASSERT_TRUE(panel.PumpUntil([&] { return alarm && runState.Get() == RunState::kPaused; }, 60));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kLocateFailed), CLogger::ERROR));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kRecognitionFailed), CLogger::ERROR));
  control->OnBtnStop();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 2);
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  EXPECT_FALSE(sim->IsLocated(1));
}

// Walks the mark index 0, 1, 0 without starting a cycle. A return of 1 means the key was acted on,
// 0 that it was not; the second argument tells a press from a release.
TEST_F(SimLocatorCycle, HotKeysStepTheCameraFromMarkToMark) {
  MakeWithSimLocator();
  EXPECT_EQ(sim->HandleHotKey(0x22, true, true), 1) << "Ctrl+Page Down: next";
  EXPECT_EQ(sim->CurrentMark(), 1);
  EXPECT_EQ(sim->HandleHotKey(0x22, true, true), 0) << "no mark after the last";
  EXPECT_EQ(sim->HandleHotKey(0x24, false, true), 0) << "only key-down counts";
  EXPECT_EQ(sim->HandleHotKey(0x24, true, true), 1);
  EXPECT_EQ(sim->CurrentMark(), 0);
  EXPECT_EQ(sim->HandleHotKey(0x71, true, false), 1) << "F2 recognises the mark under the camera";
  // Recognition by key fills the same measured row as the cycle does: 5.05 for the first mark.
  EXPECT_NEAR(sim->Measured(0).x, 5 + kOffX, 1e-6);
}

TEST_F(SimLocatorCycle, TheJobsMarkLayerContoursAreTheMarks) {
  shared_ptr_s<DVBlock> block(new DVBlock);
  // One arc from (6, 5) back to (6, 5) about (5, 5), a full circle of radius 1 whose centre is the
  // expected mark.
  AddDrill(*block, MakeList({{6, 5}, {6, 5, SENSE_CCW, 5, 5}}), 7);  // circle about (5, 5)
  AddDrill(*block, Square(69, 14, 2), 7);                             // square about (70, 15)
  // Added with 8 where the other two have 7, so it must stay out: three contours go in and two
  // marks come out, in the order they were added.
  AddDrill(*block, Square(30, 10, 2), 8);                             // a working contour
  const std::vector<TModuleMark> marks = MarkLayerMarks({block});
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_NEAR(marks[0].x, 5, 1e-9);
  EXPECT_NEAR(marks[0].y, 5, 1e-9);
  EXPECT_NEAR(marks[1].x, 70, 1e-9);
  EXPECT_NEAR(marks[1].y, 15, 1e-9);
  EXPECT_EQ(marks[1].name, "默认");
}

}  // namespace
