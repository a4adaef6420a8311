/*
 * Checks the pass count and runs FlyScanElement on a simulated machine, judging most runs by the
 * commands found in the controller's log. SetUp gives the machine a Z axis and layer 1 its
 * repeats, heights and pulse-width values; Services then bundles the fixture's objects for a
 * chosen hardware number. ZTargets and Spwm filter the log after a run, so a test that reads it
 * clears it first. The last test instead plans a drill, holds the fly short of its field and
 * counts sleeps on a wrapped clock.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/executor/fly_scan_2d.h"
#include "app/executor/layer_cut_para.h"
#include "app/process/mixed_fly_scan.h"
#include "app/process/process_test_support.h"
#include "platform/qorflyscan2d/qfs2.h"
#include "platform/core/text.h"

namespace {

using process_test::SimulatedPanel;

TEST(MixedFly, PassesFollowTheRepeatsPerPlatformMove) {
  // The quotient is rounded up: 5 repeats at 2 per move need 3 passes, and 6 at 5 need 2. With the
  // platform move off, or with 0 repeats per move, the answer is 1, so the zero never becomes a
  // divisor.
  struct Case {
    int repeats, enable, perMove, passes;
  } cases[] = {{5, 1, 2, 3}, {5, 0, 2, 1}, {5, 1, 0, 1}, {5, 1, 5, 1}, {6, 1, 5, 2}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    TLayerCutPara layer;
    layer.RepeatCnt = c.repeats;
    layer.EnablePlatformMove = c.enable;
    layer.CountForPlatformMove = c.perMove;
    EXPECT_EQ(MixedFlyPasses(layer), c.passes) << c.repeats << " / " << c.perMove << " enable " << c.enable;
  }
}

class MixedFlyOnSimulatedMachine : public SimulatedPanel {
 protected:
  // The values add up to the heights expected later: layer 2 + head 10 + focus 0.25 = 12.25 for
  // the first pass, then 0.5 more for each further pass. Five repeats at two per move make three
  // passes.
  void SetUp() override {
    SimulatedPanel::SetUp();
    TDeviceParaInfo& d = store->DevicePara.Info;
    d.HaveAxisZ = 1;
    d.HeadHeight = 10;
    d.HeadHeight2 = 20;
    d.FocusOffset = 0.25;
    store->GlobalPara.Info.NoUseAxisZ = 0;
    TLayerCutTable layers = cutter->CutParameters();
    layers[1].RepeatCnt = 5;
    layers[1].EnablePlatformMove = 1;
    layers[1].CountForPlatformMove = 2;
    layers[1].PatformMoveZDist = 0.5;
    layers[1].HeadHeight = 2;
    layers[1].SpwmFsInitPluseWide = 40;
    layers[1].SpwmFsPluseWideStep = 2;
    cutter->SetCutParameters(layers);
  }
  TMixedFlyServices Services(int hardware) {
    TMixedFlyServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    s.pauseGate = gate.get();
    s.hardwareNumber = hardware;
    return s;
  }
  // Recovers the heights motor 3 was sent to, in mm, by dividing the logged counts by the axis
  // scale. A target within 1e-6 of the one before is dropped, so a repeated command for one height
  // counts once.
  std::vector<double> ZTargets() {
    std::vector<double> z;
    const double scale = cutter->GetAxisScale(3);
    for (const std::string& line : ControllerLog()) {
      const size_t at = line.find("#3j=");
      if (at == std::string::npos) continue;
      // The + 4 steps over the four characters of "#3j=", leaving the number for stod.
      const double mm = std::stod(line.substr(at + 4)) / scale;
      if (z.empty() || std::abs(z.back() - mm) > 1e-6) z.push_back(mm);
    }
    return z;
  }
  // Keeps the lines that begin with SPWM, in the order they were logged, so a test can compare
  // order as well as content.
  std::vector<std::string> Spwm() {
    std::vector<std::string> lines;
    for (const std::string& line : ControllerLog())
      if (line.rfind("SPWM", 0) == 0) lines.push_back(line);
    return lines;
  }
};

TEST_F(MixedFlyOnSimulatedMachine, FiveRepeatsTwoPerMoveFlyThreeTimesWithZRisingAndPulseWidthOnlyOn44) {
  for (const int hardware : {44, 9}) {
    SCOPED_TRACE(hardware);
    // Without this the second round would also read the SPWM and Z lines of the first, and
    // hardware 9 would seem to have sent pulse-width commands.
    platform::varnel::SimController::Get(1).ClearLog();
    CThreadRunner runner;
    EXPECT_EQ(FlyScanElement(Services(hardware), &runner), 1);
    const std::vector<double> expected = {12.25, 12.75, 13.25};  // layer + head + focus, + 0.5 a pass
    const std::vector<double> z = ZTargets();
    ASSERT_EQ(z.size(), expected.size());
    for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(z[i], expected[i], 1e-3) << "pass " << i;
    // The width and step come from layer 1 (40 and 2) and are sent once with a single OPEN, while
    // CLOSE comes three times, once per pass.
    if (hardware == 44)
      EXPECT_EQ(Spwm(), (std::vector<std::string>{"SPWM FPS 40.00,2.00", "SPWM FPS OPEN", "SPWM FPS CLOSE",
                                                  "SPWM FPS CLOSE", "SPWM FPS CLOSE"}));
    else
      EXPECT_TRUE(Spwm().empty()) << "no pulse-width commands unless hardware 44";
  }
}

TEST_F(MixedFlyOnSimulatedMachine, AStopEndsTheElementAfterItsPassWithSuccess) {
  CThreadRunner runner;
  // The flag is up before the element starts, yet the first pass is still flown; the stop only
  // keeps the remaining two from following.
  runner.stopFlag = 1;
  platform::varnel::SimController::Get(1).ClearLog();
  EXPECT_EQ(FlyScanElement(Services(44), &runner), 1);
  int closes = 0;
  // The comparison adds 1 for each CLOSE line, and since CLOSE is sent once per pass the sum is
  // the number of passes.
  for (const std::string& line : Spwm()) closes += line == "SPWM FPS CLOSE";
  EXPECT_EQ(closes, 1) << "one pass only";
}

// On a machine whose analog power is turned over, the reel line's pass drives the channel
// with 100 - layer one's power, as the line drives its laser; the panel's pass gives
// the layer's power as it stands.
TEST_F(MixedFlyOnSimulatedMachine, OnlyTheReelPassTurnsTheAnalogPowerOver) {
  store->ControlPara.Info.PowerTurnOver = 1;
  TLayerCutTable layers = cutter->CutParameters();
  layers[1].Power = 30;
  cutter->SetCutParameters(layers);
  const TDeviceParaInfo& d = store->DevicePara.Info;
  // Builds the command prefix of the configured analog channel, so the filter below follows the
  // device setting instead of a fixed number.
  const std::string channel = platform::FormatC("#%dD", d.AxisCtrlAnalogVolt.Get());
  for (const bool reel : {false, true}) {
    SCOPED_TRACE(reel ? "reel pass" : "panel pass");
    platform::varnel::SimController::Get(1).ClearLog();
    CThreadRunner runner;
    TMixedFlyServices s = Services(9);
    s.reelPass = reel;
    EXPECT_EQ(FlyScanElement(s, &runner), 1);
    std::vector<std::string> analog;
    for (const std::string& line : ControllerLog())
      if (line.rfind(channel, 0) == 0) analog.push_back(line);
    // Power 30 turned over is 100 - 30 = 70, which is 0.70 of MaxAnalogVolt. Comparing with a
    // one-element list also proves that the channel is written just once.
    const double percent = reel ? 70 : 30;
    EXPECT_EQ(analog, std::vector<std::string>{channel + platform::FormatC("%.4f", percent / 100 * d.MaxAnalogVolt)});
  }
}

// Counts the 300 ms settling sleeps while passing time on to the fixture's clock.
class SettleCountingClock final : public platform::Clock {
 public:
  // Holds only a reference, so the wrapped clock must outlive this one.
  explicit SettleCountingClock(platform::Clock& inner) : inner_(inner) {}
  uint64_t TickMs() override { return inner_.TickMs(); }
  void SleepMs(uint32_t ms) override {
    if (ms == 300) ++settles;
    inner_.SleepMs(ms);
  }
  platform::LocalDateTime LocalTimeMs() override { return inner_.LocalTimeMs(); }
  bool IsVirtual() const override { return inner_.IsVirtual(); }
  uint32_t RealWaitMs(uint32_t ms) const override { return inner_.RealWaitMs(ms); }
  // Atomic because the sleeps may be counted on a different thread from the one that reads the
  // total.
  std::atomic<int> settles{0};

 private:
  platform::Clock& inner_;
};

// The fly is held on its way to its one field, so the stop always meets it flying: a fly
// that ended before the worker looked is a pass that ran to its end, and settles.
TEST_F(MixedFlyOnSimulatedMachine, AStoppedPassSettlesOnlyOnTheReelLine) {
  CFlyScan2DMgr& mgr = cutter->FlyScan2D();
  if (!mgr.Adapter().IsOpened()) cutter->OpenFly2D();
  NS_QOR_QFS2::TFlyScanPara fly;
  fly.Init();
  NS_QOR_QFS2::TLayersPara flyLayers;
  NS_QOR_QFS2::TMachinePara flyMachine{};
  cutter->BuildFly2DPara(fly, flyLayers, flyMachine);
  mgr.SetInitPara(fly, flyLayers, flyMachine);
  mgr.ClearDrills();
  auto drill = std::make_shared<NS_QOR_QFS2::CDrill>();
  // Two points from (40, 40) to (40, 41) make one short line, which is enough for a plan with a
  // single field.
  drill->vertices.resize(2);
  drill->vertices[0].x = drill->vertices[1].x = 40;
  drill->vertices[0].y = 40;
  drill->vertices[1].y = 41;
  mgr.AddDrill(drill);
  ASSERT_EQ(mgr.Prepare(), 1);
  // Lives to the end of the test, so the field stays out of reach for both the panel and the reel
  // pass.
  const executor_test::FirstFieldOutOfReach held(mgr);
  for (const bool reel : {false, true}) {
    SCOPED_TRACE(reel ? "reel pass" : "panel pass");
    SettleCountingClock counting(clock);
    // Declared after counting, so it is destroyed first and the counting clock is no longer
    // installed when it goes away.
    platform::ScopedClock installed(counting);
    CThreadRunner runner;
    runner.stopFlag = 1;
    TMixedFlyServices s = Services(9);
    s.reelPass = reel;
    EXPECT_EQ(FlyScanElement(s, &runner), 1);
    EXPECT_EQ(counting.settles.load(), reel ? 1 : 0);
    EXPECT_FALSE(mgr.LastFlyCompleted()) << "the fly never reached its field";
    EXPECT_TRUE(mgr.Errors().Empty()) << "only the stop ended the fly: " << mgr.Errors().GetErrString();
  }
}

}  // namespace
