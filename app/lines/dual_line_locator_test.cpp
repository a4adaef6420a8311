// The camera-axis line with the program's mark locator on the simulated machine: each
// block is located by its own fiducials before it is cut, the cut lands where the block
// really lies, and a block whose fiducials cannot be found is told and not cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/executor/executor_test_util.h"
#include "app/lines/dual_line.h"
#include "app/lines/dual_line_locator.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_test_support.h"
#include "app/vision/locator.h"
#include "app/vision/locator_test_support.h"
#include "platform/varnel/sim_controller.h"
#include "platform/vision/ir_dialog.h"

namespace {

using platform::machine::Machine;

class DualLineCameraLocating : public process_test::SimulatedPanel {
 protected:
  static constexpr double kPitchX = 100;
  // How far each block of the board really lies off its place in the grid.
  const std::array<std::pair<double, double>, 2> kShift = {{{0.05, -0.03}, {-0.04, 0.06}}};

  // The executor as the program asks it to cut each locate module by its own transform.
  class ModuleHost : public executor_test::RecordingHost {
   public:
    explicit ModuleHost(CMarkLocator*& locator) : m_locator(locator) {}
    bool IsPerModuleLocation() override { return true; }
    int MarkListCount() override { return m_locator ? m_locator->MarkCount() : 0; }

   private:
    CMarkLocator*& m_locator;
  };
  // How far each module of each block really lies off its place: [block][module - 2].
  const std::array<std::array<std::pair<double, double>, 2>, 2> kModuleShift = {
      {{{{0.05, -0.03}, {-0.04, 0.06}}}, {{{-0.06, 0.02}, {0.03, 0.05}}}}};

  // A 2 x 1 grid; the first `withFiducials` blocks carry their two fiducials. With
  // modules, each block has its two global fiducials (lying off by kShift) and two
  // locate modules (2 and 3) of two fiducials each, lying off by kModuleShift, and the
  // grid is located first (array locating).
  void MakeLine(int withFiducials, bool modules = false) {
    TDeviceParaInfo& d = store->DevicePara.Info;
    d.OBSC_X = 0;
    d.OBSC_Y = 0;
    d.Kcr = 1 / vistrel::CIRDialog::kPixelSize;
    d.AxisCtrlMode = 1;
    d.TeldaVerson = 0;
    store->GlobalPara.Info.UseAutoProcess = 1;
    store->GlobalPara.Info.HaveCCDAxis = 1;
    store->GlobalPara.Info.OpticalGrating = 0;
    store->DpaPara.Info.UseArrayLocator = 0;
    store->DpaPara.Info.UsePlcAuto = 0;
    store->DpaPara.Info.UseDoubleFiles = 0;
    store->DpaPara.Info.UseMachanicalAram = 0;
    // The camera rides its own X axis, motor 8, over platform 1's Y.
    cutter->Mcc()->Send("#8->1000");
    Machine::Instance().SetCameraXMotor(8);
    Machine::Instance().SetCameraOffset(0, 0);

    sim = std::make_unique<CMarkLocator>(store.get(), cutter.get());
    if (modules) {
      drawing.Add(2, 30);
      drawing.Add(78, 30);
      drawing.Add(5, 5, 2);
      drawing.Add(35, 15, 2);
      drawing.Add(45, 5, 3);
      drawing.Add(75, 15, 3);
    } else {
      drawing.Add(5, 5);
      drawing.Add(70, 15);
    }
    sim->SetDrawing(&drawing);
    sim->BuildMarkList(0);
    if (modules) {
      store->DpaPara.Info.UseArrayLocator = 1;
      sim->m_bLocalLocateBox = 1;
      simPointer = sim.get();
      // The executor maps each module's contours through the locator's module table.
      cutter->SetHost(&moduleHost);
      cutter->SetMarkLocator(sim.get());
      // Block 1's line is module 2's, block 2's new line module 3's.
      for (const Handle(GxEntity)& e : host.blocks[0]->m_seqDrill)
        if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e); !d.IsNull()) d->m_nLocateModule = 2;
      for (const Handle(GxEntity)& e : host.blocks[1]->m_seqDrill)
        if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e); !d.IsNull()) d->m_nLocateModule = 0;
      AddDrill(*host.blocks[1], MakeList({{60, 12}, {66, 12.5}}), 9);
      for (const Handle(GxEntity)& e : host.blocks[1]->m_seqDrill)
        if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e); !d.IsNull() && d->m_nLocateModule == 0)
          d->m_nLocateModule = 3;
    }
    sim->SetPauseEvent(gate);
    sim->Panel().ask = [this](const std::string& text, CMarkLocator::EIcon, CMarkLocator::EButtons, int, const std::string&) {
      std::lock_guard<std::mutex> lock(askMutex);
      asked.push_back(text);
      return CMarkLocator::kAnswerOk;
    };
    // As the panel's pause does: the worker waits for the operator's continue.
    sim->Panel().pressPause = [this] { gate->Reset(); };

    cutter->ServingMcc()->GetOrigin1(&ox, &oy);
    Machine::Instance().ClearFiducials();
    for (int b = 0; b < withFiducials; ++b) {
      if (modules) {
        const auto [gx, gy] = kShift[static_cast<size_t>(b)];
        Machine::Instance().AddFiducial({ox + b * kPitchX + 2 + gx, oy + 30 + gy, "g1"});
        Machine::Instance().AddFiducial({ox + b * kPitchX + 78 + gx, oy + 30 + gy, "g2"});
        for (int m = 0; m < 2; ++m) {
          const auto [sx, sy] = kModuleShift[static_cast<size_t>(b)][static_cast<size_t>(m)];
          Machine::Instance().AddFiducial({ox + b * kPitchX + 5 + 40 * m + sx, oy + 5 + sy, "m1"});
          Machine::Instance().AddFiducial({ox + b * kPitchX + 35 + 40 * m + sx, oy + 15 + sy, "m2"});
        }
        continue;
      }
      const auto [sx, sy] = kShift[static_cast<size_t>(b)];
      Machine::Instance().AddFiducial({ox + b * kPitchX + 5 + sx, oy + 5 + sy, "m1"});
      Machine::Instance().AddFiducial({ox + b * kPitchX + 70 + sx, oy + 15 + sy, "m2"});
    }

    MakeControl(sim.get());

    TDualLineServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.panel = control.get();
    s.prompts = &prompts;
    s.locator = sim.get();
    s.view = &view;
    s.locate = MakeDualLineLocator(*sim, *cutter);
    // Which block each locate was started for, in order.
    s.locate.start = [this, start = s.locate.start](int platform) {
      {
        std::lock_guard<std::mutex> lock(askMutex);
        locatedBlocks.push_back(line->CurrentBlock(platform));
      }
      if (stopBeforeTheFirstLocate.exchange(false)) {
        line->StopCycle();
        // The locate waits at its first recognition until the test lets it go.
        recognition->Reset();
      }
      return start(platform);
    };
    line = std::make_unique<CDualLine>(s, grid);
    ASSERT_TRUE(grid.SetGrid(2, 1, kPitchX, 0));
    line->Grid() = {2, 1, kPitchX, 0};
    line->testMode = 1;
  }
  void StopAndWait() {
    line->StopCycle();
    gate->Set();
    ASSERT_TRUE(panel.PumpUntil([&] {
      return !line->Worker(1).Runner().IsRunning() && !sim->IsLocateThreadRunning() && !sim->m_LocateRunner.IsRunning();
    }, 120));
  }
  void TearDown() override {
    cutter->SetHost(&executorHost);
    cutter->SetMarkLocator(nullptr);
    simPointer = nullptr;
    if (line) {
      line->StopCycle();
      gate->Set();
      panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning() && !sim->IsLocateThreadRunning(); }, 60);
    }
    line.reset();
    control.reset();
    sim.reset();
    Machine::Instance().ClearFiducials();
    Machine::Instance().SetCameraXMotor(1);
    SimulatedPanel::TearDown();
  }
  // The distance from (x, y) to the nearest end of a marked vector.
  static double NearestMarked(double x, double y) {
    double best = std::numeric_limits<double>::max();
    for (const auto& v : Machine::Instance().Marked())
      best = std::min({best, std::hypot(v.x0 - x, v.y0 - y), std::hypot(v.x1 - x, v.y1 - y)});
    return best;
  }
  std::vector<int> Located() {
    std::lock_guard<std::mutex> lock(askMutex);
    return locatedBlocks;
  }
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> lock(askMutex);
    return asked;
  }

  locator_test::TableDrawing drawing;
  std::unique_ptr<CMarkLocator> sim;
  CMarkLocator* simPointer = nullptr;
  ModuleHost moduleHost{simPointer};
  CBlockSelectGrid grid;
  IDualLineView view;
  std::unique_ptr<CDualLine> line;
  double ox = 0, oy = 0;
  std::mutex askMutex;
  std::vector<std::string> asked;
  std::vector<int> locatedBlocks;
  // The operator's stop comes after the worker last looked and before its first locate.
  std::atomic<bool> stopBeforeTheFirstLocate{false};
  std::shared_ptr<platform::Event> recognition = platform::NamedEvent("MarkRecgProcessEvent", true, true);
};

TEST_F(DualLineCameraLocating, EachBlockIsLocatedBeforeItIsCutAndTheCutLandsOnTheLocatedBlock) {
  MakeLine(2);
  ASSERT_EQ(sim->MarkCount(), 2);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // Both blocks, then block 0 of the next board.
  ASSERT_TRUE(panel.PumpUntil([&] { return Located().size() >= 3; }, 300)) << Located().size();
  StopAndWait();
  const std::vector<int> located = Located();
  EXPECT_EQ(std::vector<int>(located.begin(), located.begin() + 3), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(Asked().empty()) << Asked().front();
  // The job's line from (15, 18) of each block is cut where that block really lies.
  for (int b = 0; b < 2; ++b) {
    const auto [sx, sy] = kShift[static_cast<size_t>(b)];
    EXPECT_LT(NearestMarked(ox + b * kPitchX + 15 + sx, oy + 18 + sy), 2e-3) << "block " << b;
    EXPECT_GT(NearestMarked(ox + b * kPitchX + 15, oy + 18), 0.03) << "block " << b << " is not cut unlocated";
  }
  double x = 0, y = 0;
  cutter->ServingMcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "the board origin is back after the stop";
  EXPECT_NEAR(y, oy, 1e-9);
}

TEST_F(DualLineCameraLocating, ABlockWhoseFiducialsAreNotFoundIsToldAndNotCut) {
  MakeLine(1);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  const std::vector<std::string> failed = {"MARK点识别失败", "Mark recognition failed", "MARK點識別失敗"};
  auto told = [&] {
    for (const std::string& text : Asked())
      if (std::find(failed.begin(), failed.end(), text) != failed.end()) return true;
    return false;
  };
  ASSERT_TRUE(panel.PumpUntil(told, 300)) << "the failed recognition is told";
  EXPECT_TRUE(panel.PumpUntil([&] { return !gate->Wait(0); }, 60)) << "the line waits for the operator";
  StopAndWait();
  EXPECT_EQ(Located(), (std::vector<int>{0, 1}));
  const auto [sx, sy] = kShift[0];
  EXPECT_LT(NearestMarked(ox + 15 + sx, oy + 18 + sy), 2e-3) << "block 0 was located and cut";
  EXPECT_GT(NearestMarked(ox + kPitchX + 15, oy + 18), 5.0) << "nothing is cut on block 1";
}

// A locate started just after the stop was asked is stopped too: left alone, it would
// move the camera while the stopped worker sends the platform to its locate point.
TEST_F(DualLineCameraLocating, AStopJustBeforeALocateStartsStopsThatLocate) {
  MakeLine(2, true);
  stopBeforeTheFirstLocate = true;
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  EXPECT_TRUE(panel.PumpUntil([&] { return sim->m_RepeatRunner.IsStopRequested(); }, 60))
      << "the locate the worker started is told to stop";
  recognition->Set();
  ASSERT_TRUE(panel.PumpUntil([&] {
    return !line->Worker(1).Runner().IsRunning() && !sim->IsLocateThreadRunning() && !sim->m_LocateRunner.IsRunning();
  }, 60));
  EXPECT_EQ(Located(), std::vector<int>{0}) << "no further block is located";
  EXPECT_TRUE(Asked().empty()) << Asked().front();
  EXPECT_TRUE(Machine::Instance().Marked().empty());
  double x = 0, y = 0;
  cutter->ServingMcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "the board origin is back after the stop";
  EXPECT_NEAR(y, oy, 1e-9);
}

// Array locating first locates every block, module by module, then cuts the grid in one
// pass: each module of each block is cut by that block's own transform of that module,
// not by the last located block's.
TEST_F(DualLineCameraLocating, ArrayLocatingCutsEachModuleOfEachBlockByItsOwnTransform) {
  MakeLine(2, true);
  ASSERT_EQ(sim->MarkCount(), 6);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // Both blocks located, cut, and the board finished: the worker waits for the next one.
  ASSERT_TRUE(panel.PumpUntil([&] { return Located().size() >= 2 && line->Worker(1).State() == 3 && !line->LaserBusy() &&
                                           !Machine::Instance().Marked().empty() && line->CurrentBlock(1) == 0; },
                              300));
  StopAndWait();
  const std::vector<int> located = Located();
  ASSERT_GE(located.size(), 2u);
  EXPECT_EQ(std::vector<int>(located.begin(), located.begin() + 2), (std::vector<int>{0, 0}))
      << "array locating starts the locator once per block of the first board";
  EXPECT_TRUE(Asked().empty()) << Asked().front();
  for (int b = 0; b < 2; ++b) {
    const auto [ax, ay] = kModuleShift[static_cast<size_t>(b)][0];
    const auto [bx, by] = kModuleShift[static_cast<size_t>(b)][1];
    EXPECT_LT(NearestMarked(ox + b * kPitchX + 15 + ax, oy + 18 + ay), 2e-3) << "block " << b << " module 2";
    EXPECT_LT(NearestMarked(ox + b * kPitchX + 60 + bx, oy + 12 + by), 2e-3) << "block " << b << " module 3";
  }
}

}  // namespace
