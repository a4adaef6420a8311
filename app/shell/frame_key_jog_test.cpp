/*
 * Checks the keyboard jog at two levels. The free functions are compared with fixed tables of
 * directions, motors and command ids. CFrameKeyJog is then driven through a fixture whose target
 * records each call as text, so a test compares the whole sequence, including its order and the
 * absence of extra calls. The return values are checked as well, because they decide whether a key
 * goes on to the windows.
 */
#include "app/shell/frame_key_jog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/params/para_store.h"
#include "app/shell/core/run_state.h"
#include "platform/testing/temp_dir.h"

namespace {

TEST(FrameKeyJog, DirectionTable) {
  // Each row gives the precision and reverse flag of the key's own axis and the flag expected from
  // them. Down with precision 0.0 expects 1 because zero counts as not positive, the same result a
  // negative value would give.
  struct TCase {
    JogKey key;
    double precision;
    int reverse;
    int flag;
  } cases[] = {
      {JogKey::Right, 1.0, 0, 1},  {JogKey::Left, 1.0, 0, 0},  {JogKey::Up, 1.0, 0, 1},   {JogKey::Down, 1.0, 0, 0},
      {JogKey::Right, -1.0, 0, 0}, {JogKey::Left, -1.0, 0, 1}, {JogKey::Up, -0.5, 0, 0},  {JogKey::Down, 0.0, 0, 1},
      {JogKey::Right, 1.0, 1, 0},  {JogKey::Up, 1.0, 1, 0},    {JogKey::Down, 1.0, 1, 1},
      // A negative precision and the reverse flag together give the unreversed direction.
      {JogKey::Right, -1.0, 1, 1}, {JogKey::Left, -1.0, 1, 0}, {JogKey::Up, -1.0, 1, 1},
  };
  // Each row fills its own axis as listed and the other axis with the opposite values, so a
  // function that read the wrong axis would return the wrong flag.
  for (const auto& c : cases) {
    TJogDirectionSettings settings;
    if (IsXKey(c.key)) {
      settings.precisionX = c.precision;
      settings.reverseX = c.reverse;
      settings.precisionY = -c.precision;  // the other axis must not matter
      settings.reverseY = !c.reverse;
    } else {
      settings.precisionY = c.precision;
      settings.reverseY = c.reverse;
      settings.precisionX = -c.precision;
      settings.reverseX = !c.reverse;
    }
    EXPECT_EQ(JogDirectionFlag(c.key, settings), c.flag)
        << static_cast<int>(c.key) << " precision " << c.precision << " reverse " << c.reverse;
  }
}

TEST(FrameKeyJog, MotorsAndStepCommands) {
  EXPECT_EQ(JogMotor(JogKey::Left, 1), 1);
  EXPECT_EQ(JogMotor(JogKey::Down, 1), 2);
  EXPECT_EQ(JogMotor(JogKey::Right, 2), 5);
  EXPECT_EQ(JogMotor(JogKey::Up, 2), 6);
  EXPECT_EQ(JogStepCommand(JogKey::Left), 1114);
  EXPECT_EQ(JogStepCommand(JogKey::Up), 1092);
  EXPECT_EQ(JogStepCommand(JogKey::Right), 1079);
  EXPECT_EQ(JogStepCommand(JogKey::Down), 1121);
}

// Writes every call into one list in order of arrival. A direction of 1 on motor 5 is stored as
// "jog 5+" and a direction of 0 as "jog 5-".
class CRecordingJogTarget : public IKeyJogTarget {
 public:
  void CancelEngineCommand() override { calls.push_back("cancel"); }
  void ZoomExtents() override { calls.push_back("zoom"); }
  void JogMotor(int motor, int direction) override {
    calls.push_back("jog " + std::to_string(motor) + (direction ? "+" : "-"));
  }
  void StopJog(int motor, int waitMs) override {
    calls.push_back("stop " + std::to_string(motor) + " " + std::to_string(waitMs));
  }
  void PanelCommand(int id) override { calls.push_back("panel " + std::to_string(id)); }
  std::vector<std::string> calls;
};

// The member order matters: params is built from the path of dir, and keys refers to params,
// runState and target, so those are declared before it.
class FrameKeyJogTest : public ::testing::Test {
 protected:
  FrameKeyJogTest() : params(dir.Path()), keys(params, runState, target) {
    // Positive precisions on both axes fix the starting directions: Right and Up jog positive,
    // Left and Down negative.
    params.DevicePara.Info.AXIS_MEASURE_PRECISION_X = 1.0;
    params.DevicePara.Info.AXIS_MEASURE_PRECISION_Y = 1.0;
    // The callbacks read the fixture's fields at call time, so a test can change continuous,
    // platform or held after construction and the next key sees it.
    keys.continuousJog = [this] { return continuous; };
    keys.currentPlatform = [this] { return platform; };
    keys.isKeyDown = [this](JogKey key) { return held.count(key) > 0; };
  }

  cv_testing::TempDir dir;
  CParaStore params;
  CRunState runState;
  CRecordingJogTarget target;
  CFrameKeyJog keys;
  bool continuous = true;
  int platform = 1;
  std::set<JogKey> held;
};

// Three key-downs leave three zooms but a single jog, as the two repeats return before the motor
// call. The final stop carries motor 1 and the 20 ms wait.
TEST_F(FrameKeyJogTest, HoldingCtrlRightJogsOnceAndStopsOnRelease) {
  EXPECT_TRUE(keys.KeyDown(JogKey::Right, true, false));
  EXPECT_FALSE(keys.KeyDown(JogKey::Right, true, true));  // auto-repeat
  EXPECT_FALSE(keys.KeyDown(JogKey::Right, true, true));
  const JogKey right = JogKey::Right;
  EXPECT_TRUE(keys.KeyUp(&right, true));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"zoom", "jog 1+", "zoom", "zoom", "stop 1 20"}));
}

TEST_F(FrameKeyJogTest, ReleasingCtrlFirstStopsTheHeldAxis) {
  keys.KeyDown(JogKey::Right, true, false);
  held = {JogKey::Right};
  // With no arrow and Ctrl up, the motor can only be found from the held set, which is why the
  // test fills it first.
  EXPECT_FALSE(keys.KeyUp(nullptr, false));  // Ctrl's own key-up goes on to the windows
  EXPECT_EQ(target.calls, (std::vector<std::string>{"zoom", "jog 1+", "stop 1 20"}));
}

TEST_F(FrameKeyJogTest, StepJogRunsThePanelsButtonCommand) {
  continuous = false;
  EXPECT_TRUE(keys.KeyDown(JogKey::Up, true, false));
  const JogKey up = JogKey::Up;
  EXPECT_FALSE(keys.KeyUp(&up, true));  // nothing to stop
  EXPECT_EQ(target.calls, (std::vector<std::string>{"zoom", "panel 1092"}));
}

TEST_F(FrameKeyJogTest, PlainArrowCancelsTheEngineCommandAndPassesOn) {
  EXPECT_FALSE(keys.KeyDown(JogKey::Left, false, false));
  EXPECT_EQ(target.calls, std::vector<std::string>{"cancel"});
}

// Left at a positive precision gives 0, hence "jog 5-". Up would give 1, but the Y reverse turns
// it into 0, hence "jog 6-".
TEST_F(FrameKeyJogTest, PlatformTwoMovesMotorsFiveAndSix) {
  platform = 2;
  params.DevicePara.Info.JogDirectReverseY = 1;
  keys.KeyDown(JogKey::Left, true, false);
  keys.KeyDown(JogKey::Up, true, false);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"zoom", "jog 5-", "zoom", "jog 6-"}));
}

// The plain arrow is tried too, since even its cancel call has to stay away in these states.
TEST_F(FrameKeyJogTest, WhileProcessingKeysReachTheWindowsUnchanged) {
  for (RunState state : {RunState::kRunning, RunState::kPaused, RunState::kHoming}) {
    runState.Set(state);
    const JogKey right = JogKey::Right;
    EXPECT_FALSE(keys.KeyDown(JogKey::Right, true, false));
    EXPECT_FALSE(keys.KeyDown(JogKey::Right, false, false));
    EXPECT_FALSE(keys.KeyUp(&right, true));
  }
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
