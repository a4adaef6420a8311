// The cycle with the program's mark locator on the simulated machine: the camera visits
// the job's marks, the vision device recognises their fiducials, the fitted shift is
// what the marks were placed off by, and a failed recognition stops the cycle.
#include <cmath>

#include "app/process/process_test_support.h"
#include "app/vision/mark_layer_marks.h"
#include "app/vision/locator.h"
#include "app/vision/locator_test_support.h"
#include "app/motion/mcc.h"
#include "platform/vision/ir_dialog.h"

namespace {

using namespace process_test;
namespace pt = process_text;
using platform::machine::Machine;

class SimLocatorCycle : public SimulatedPanel {
 protected:
  // The two marks of the job and where the panel really has them.
  static constexpr double kOffX = 0.05, kOffY = -0.03;
  void MakeWithSimLocator() {
    // The machine's camera looks where the locator aims it (no camera offset), with the
    // simulated camera's pixels.
    store->DevicePara.Info.OBSC_X = 0;
    store->DevicePara.Info.OBSC_Y = 0;
    store->DevicePara.Info.Kcr = 1 / vistrel::CIRDialog::kPixelSize;
    sim = std::make_unique<CMarkLocator>(store.get(), cutter.get());
    drawing.Add(5, 5);
    drawing.Add(70, 15);
    sim->SetDrawing(&drawing);
    sim->BuildMarkList(0);
    Machine::Instance().SetCameraOffset(0, 0);
    Machine::Instance().ClearFiducials();
    Machine::Instance().AddFiducial({5 + kOffX, 5 + kOffY, "m1"});
    Machine::Instance().AddFiducial({70 + kOffX, 15 + kOffY, "m2"});
    MakeControl(sim.get());
  }
  void TearDown() override {
    control.reset();
    sim.reset();
    Machine::Instance().ClearFiducials();
    SimulatedPanel::TearDown();
  }
  locator_test::TableDrawing drawing;
  std::unique_ptr<CMarkLocator> sim;
};

TEST_F(SimLocatorCycle, TheCycleLocatesThePanelByItsFiducialsAndCuts) {
  MakeWithSimLocator();
  ASSERT_EQ(sim->MarkCount(), 2);
  double ox = 0, oy = 0;
  cutter->Mcc()->GetOrigin1(&ox, &oy);
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 120));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_EQ(panel.Of(WM_LOCATE_RESULT).size(), 1u) << "both marks in one step";
  EXPECT_TRUE(sim->IsLocated(1));
  EXPECT_TRUE(sim->AllRecognised());
  // The origin moved by the located offset; design points map onto the panel.
  double nx = 0, ny = 0;
  cutter->Mcc()->GetOrigin1(&nx, &ny);
  double x = 0, y = 0;
  EXPECT_TRUE(sim->MapPoint(20, 10, x, y, nullptr));
  EXPECT_NEAR(x + nx - ox, 20 + kOffX, 2e-3);
  EXPECT_NEAR(y + ny - oy, 10 + kOffY, 2e-3);
  EXPECT_FALSE(panel.Of(WM_JOB_DONE).empty());
}

TEST_F(SimLocatorCycle, AFailedRecognitionIsReportedAndStopEndsTheCycle) {
  MakeWithSimLocator();
  Machine::Instance().ClearFiducials();  // nothing for the camera to find
  std::atomic<bool> alarm{false};
  prompts.onPrompt = [&](const IPromptService::TPrompt& p) {
    if (p.text == pt::Text(pt::kRecognitionFailed)) alarm = true;
  };
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return alarm && runState.Get() == RunState::kPaused; }, 60));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kLocateFailed), CLogger::ERROR));
  EXPECT_TRUE(logs.Has(pt::Text(pt::kRecognitionFailed), CLogger::ERROR));
  control->OnBtnStop();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 2);
  EXPECT_EQ(runState.Get(), RunState::kIdle);
  EXPECT_FALSE(sim->IsLocated(1));
}

TEST_F(SimLocatorCycle, HotKeysStepTheCameraFromMarkToMark) {
  MakeWithSimLocator();
  EXPECT_EQ(sim->HandleHotKey(0x22, true, true), 1) << "Ctrl+Page Down: next";
  EXPECT_EQ(sim->List().Selected(), 1);
  EXPECT_EQ(sim->HandleHotKey(0x22, true, true), 1);
  EXPECT_EQ(sim->List().Selected(), 0) << "after the last comes the first";
  EXPECT_EQ(sim->HandleHotKey(0x24, false, true), 0) << "only key-down counts";
  EXPECT_EQ(sim->HandleHotKey(0x24, true, true), 1);
  EXPECT_EQ(sim->List().Selected(), 0);
  ASSERT_TRUE(panel.PumpUntil([&] {
    double px = 0, py = 0;
    return cutter->GetPlatformPosition(&px, &py) && std::fabs(px - 5) < 0.01 && std::fabs(py - 5) < 0.01;
  }, 30));
  EXPECT_EQ(sim->HandleHotKey(0x71, true, false), 1) << "F2 recognises the mark under the camera";
  EXPECT_NEAR(sim->m_GlobalMarks1.MeasuredX(0), 5 + kOffX, 1e-3);
  EXPECT_NEAR(sim->m_GlobalMarks1.MeasuredY(0), 5 + kOffY, 1e-3);
}

TEST_F(SimLocatorCycle, TheJobsMarkLayerContoursAreTheMarks) {
  shared_ptr_s<DVBlock> block(new DVBlock);
  AddDrill(*block, MakeList({{6, 5}, {6, 5, SENSE_CCW, 5, 5}}), 7);  // circle about (5, 5)
  AddDrill(*block, Square(69, 14, 2), 7);                             // square about (70, 15)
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
