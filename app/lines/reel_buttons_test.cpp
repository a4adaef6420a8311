/*
 * Presses the reel machine's buttons against a simulated panel and judges them by the text
 * commands in the controller log and by the output bits read back through the cutter. A test sets
 * the axis mode, and where it matters the work mode, in the store first, then clears the log, acts
 * and filters the log down to the commands it is about. Other traffic in the log therefore doesn't
 * disturb the comparisons, but the order of the kept commands counts.
 */
#include <gtest/gtest.h>

#include "app/lines/reel_buttons.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

class ReelButtons : public SimulatedPanel {
 protected:
  // Keeps the homing commands ("hmz") and the moves of motors 3 and 4, in the order they were
  // sent.
  std::vector<std::string> Motion() {
    std::vector<std::string> out;
    for (const std::string& line : ControllerLog())
      if (line.find("hmz") != std::string::npos || line.rfind("#3j", 0) == 0 || line.rfind("#4j", 0) == 0)
        out.push_back(line);
    return out;
  }
  // The wait really sleeps here, as there is no window to keep responsive.
  CReelMachineButtons Buttons() {
    return CReelMachineButtons(*store, *cutter, [](uint32_t ms) { platform::SleepMs(ms); });
  }
};

TEST_F(ReelButtons, TheKnifeTestMovesTheAxesOfTheMachine) {
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.Distance = 12;
  c.Distance2 = 20;
  // Both distances come out at 1600 counts per unit: 12 gives 19200 for motor 3 and 20 gives 32000
  // for motor 4. Axis mode 3 takes Distance2 even though its one axis cuts with knife 1.
  struct Case {
    int axisMode, workMode;
    std::vector<std::string> motion;
    std::vector<std::string> knives;
  } cases[] = {
      {3, 2, {"#4hmz", "#4j=32000"}, {"M30=1"}},  // one pull axis whatever the work mode
      {2, 0, {"#3hmz", "#4hmz", "#3j=19200"}, {"M30=1"}},
      {2, 1, {"#3hmz", "#4hmz", "#4j=32000"}, {"M31=1"}},
      {2, 2, {"#3hmz", "#4hmz", "#3j=19200", "#4j=32000"}, {"M30=1", "M31=1"}},
  };
  for (const Case& k : cases) {
    platform::varnel::SimController::ResetAll();
    store->DevicePara.Info.AxisCtrlMode = k.axisMode;
    c.WorkMode = k.workMode;
    platform::varnel::SimController::Get(1).ClearLog();
    Buttons().KnifeDistanceTest();
    EXPECT_EQ(Motion(), k.motion) << k.axisMode << "/" << k.workMode;
    std::vector<std::string> knives;
    for (const std::string& line : ControllerLog())
      if (line == "M30=1" || line == "M31=1") knives.push_back(line);
    EXPECT_EQ(knives, k.knives) << k.axisMode << "/" << k.workMode;
    EXPECT_FALSE(cutter->ReadIOBit(15, false)) << "the cut bit is cleared after the cycle";
  }
}

TEST_F(ReelButtons, OutputButtonsSwitchTheirBits) {
  struct Case {
    int axisMode, button, bit;
  } cases[] = {{2, 2114, 10}, {3, 2114, 6}, {2, 2112, 8}, {3, 2115, 11}, {2, 2116, 13}, {2, 2117, 14}};
  for (const Case& c : cases) {
    store->DevicePara.Info.AxisCtrlMode = c.axisMode;
    // The bit starts off, so the first toggle must report on and the second off.
    cutter->SetOutputBit(c.bit, false);
    CReelMachineButtons b = Buttons();
    EXPECT_TRUE(b.ToggleOutput(c.button)) << c.button;
    EXPECT_TRUE(cutter->ReadIOBit(c.bit, false)) << c.button << " on " << c.axisMode;
    EXPECT_FALSE(b.ToggleOutput(c.button));
    EXPECT_FALSE(cutter->ReadIOBit(c.bit, false));
  }
}

TEST_F(ReelButtons, PullJogAndHeadSelection) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  CReelMachineButtons b = Buttons();
  platform::varnel::SimController::Get(1).ClearLog();
  b.PullPressed(reel_buttons::kPull1, true, 1);
  b.PullReleased(reel_buttons::kPull1, true);
  b.PullPressed(reel_buttons::kPull2, false, 1);
  b.PullReleased(reel_buttons::kPull2, false);
  std::vector<std::string> jogs;
  // Jog starts contain "j+" and stops "J/". The relative move of the second button matches
  // neither, so an unwanted stop on its release would show up as an extra entry.
  for (const std::string& line : ControllerLog())
    if (line.find("j+") != std::string::npos || line.find("J/") != std::string::npos) jogs.push_back(line);
  EXPECT_EQ(jogs, (std::vector<std::string>{"#3j+", "#3J/"})) << "a single move sends nothing on release";
  platform::varnel::SimController::Get(1).ClearLog();
  b.SelectHeads(1);
  std::vector<std::string> heads;
  for (const std::string& line : ControllerLog())
    if (line.rfind("M3", 0) == 0) heads.push_back(line);
  EXPECT_EQ(heads, (std::vector<std::string>{"M35=0", "M36=1", "M34=0"}));
  double zx = 0, zy = 0, x = 0, y = 0;
  reel_buttons::ZeroFromPosition(10, 20, 100, 200, &zx, &zy);
  EXPECT_EQ(zx, 110);
  EXPECT_EQ(zy, 220);
  reel_buttons::WorkPositionOfZero(zx, zy, 100, 200, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

}  // namespace
