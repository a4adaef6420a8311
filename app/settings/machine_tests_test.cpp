// The move test and the interference move test against a recording stage.

#include "app/settings/machine_tests.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/res/string_table.h"
#include "app/settings/settings_test_support.h"

namespace {

// Stands in for the machine: each platform, axis and laser call becomes a line in log, and waits
// return at once. The two stop counters raise the runner's stop flag from inside a chosen move, so
// a stop lands at the same place in each run, free of timing.
class CRecordingStage : public settings::IMachineTestStage {
 public:
  bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double, int) override {
    Put(platform::FormatC("xy %g %g", x, y));
    if (stopAtPlatformMove > 0 && --stopAtPlatformMove == 0) runner->stopFlag = 1;
    return true;
  }
  bool MoveAxisAndWait(CThreadRunner* runner, int axis, double mm, double, int) override {
    Put(platform::FormatC("axis %d %g", axis, mm));
    if (stopAtMove > 0 && --stopAtMove == 0) runner->stopFlag = 1;
    return true;
  }
  void Wait(int) override {}
  void CardLaser(bool on) override { Put(on ? "laser on" : "laser off"); }
  // The axis is checked first, so asking for axis 0 or 2 does not use up alarmY.
  bool TakeMotorAlarm(int axis) override { return axis == 1 && alarmY-- > 0; }
  void Put(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    log.push_back(s);
  }
  // Reads log without the lock, so call it once the worker has finished.
  std::vector<double> AxisPositions() {
    std::vector<double> p;
    // A line such as "axis 2 48" has its position from index 7 on, which holds for one-digit axis
    // numbers.
    for (const auto& l : log)
      if (l.rfind("axis", 0) == 0) p.push_back(std::stod(l.substr(7)));
    return p;
  }
  std::mutex m;
  std::vector<std::string> log;
  int stopAtMove = 0;
  int stopAtPlatformMove = 0;
  int alarmY = 0;
};

TEST(InterferenceTest, PositionsOutAndBack) {
  EXPECT_EQ(settings::InterferencePositions(0, 50, 20), (std::vector<double>{0, 20, 40, 50}));
  // 600 / 20 gives n = 30 and so 31 positions; each j * 20 is above the distance of -600, so each
  // one is replaced by the target 0.
  const std::vector<double> backwards = settings::InterferencePositions(600, 0, 20);
  EXPECT_EQ(backwards.size(), 31u);
  for (double p : backwards) EXPECT_EQ(p, 0) << "a positive step towards a lower target";
  EXPECT_TRUE(settings::InterferencePositions(0, 50, 0).empty()) << "a zero step would never arrive";

  CRecordingStage stage;
  settings::CInterferenceTest test(stage);
  test.start = 0, test.target = 50, test.step = 20, test.delayMs = 10, test.axisChoice = 1;
  bool done = false;
  test.done = [&done] { done = true; };
  ASSERT_TRUE(test.Start());
  ASSERT_TRUE(test.WaitFinished(10000));
  // The way out is 0 to 50, then 48 and 50 are the short move at the target, and the way back
  // begins at 50 again.
  EXPECT_EQ(stage.AxisPositions(), (std::vector<double>{0, 20, 40, 50, 48, 50, 50, 40, 20, 0}));
  EXPECT_EQ(stage.log.front(), "axis 2 0") << "Y is axis 2";
  EXPECT_TRUE(done);
}

TEST(InterferenceTest, AStopEndsAtOnceWithoutReenablingStart) {
  CRecordingStage stage;
  // The stop comes during the move to 20; the first check after that move sees the flag, so 40 is
  // never visited and done is not called.
  stage.stopAtMove = 2;
  settings::CInterferenceTest test(stage);
  test.start = 0, test.target = 50, test.step = 20, test.delayMs = 10;
  bool done = false;
  test.done = [&done] { done = true; };
  ASSERT_TRUE(test.Start());
  ASSERT_TRUE(test.WaitFinished(10000));
  EXPECT_EQ(stage.AxisPositions(), (std::vector<double>{0, 20}));
  EXPECT_FALSE(done);
}

TEST(MoveTest, StatusDotsCycleWithThePass) {
  EXPECT_EQ(settings::MoveTestStatus(5, 30), "5/30.");
  EXPECT_EQ(settings::MoveTestStatus(6, 30), "6/30..");
  EXPECT_EQ(settings::MoveTestStatus(8, 30), "8/30....");
}

TEST(MoveTest, PassesCountAlarmsAndIgnoreZWithoutAnAxis) {
  settings_test::TStoreFixture store;
  // With the Z axis off, Move skips axis 3, so z1 = 9 must leave no trace in log.
  store.store.GlobalPara.Info.NoUseAxisZ = 1;
  CRecordingStage stage;
  stage.alarmY = 1;
  settings::CMoveTest test(store.store, stage);
  test.x1 = 1, test.y1 = 2, test.z1 = 9, test.x2 = 3, test.y2 = 4, test.count = 5;
  std::vector<std::string> status;
  test.status = [&status](const std::string& s) { status.push_back(s); };
  ASSERT_TRUE(test.Start(false));
  ASSERT_TRUE(test.WaitFinished(10000));
  EXPECT_EQ(stage.log.size(), 10u) << "XY only";
  EXPECT_EQ(stage.log[0], "xy 1 2");
  EXPECT_EQ(stage.log[1], "xy 3 4");
  // alarmY = 1 gives one alarm after the first move; the nine later moves find none.
  EXPECT_EQ(test.alarms[1], 1);
  // Index 0 is the start line, so pass 5 is at index 5, with one dot as 5 mod 4 is 1.
  EXPECT_EQ(status[5], "5/5.");
  EXPECT_EQ(status.back(), "Test Finished!");
}

// The move test tells its start and its end in the interface language.
TEST(MoveTest, TheStatusSpeaksTheInterfaceLanguage) {
  const struct {
    int language;
    bool stop;
    const char* first;
    const char* last;
  } cases[] = {
      {1, false, "开始测试...", "测试完成！"}, {1, true, "开始测试...", "测试已中止！"},
      {2, false, "開始測試...", "測試完成！"}, {2, true, "開始測試...", "測試已中止！"},
      {0, false, "Start test...", "Test Finished!"}, {0, true, "Start test...", "Test Aborted!"},
  };
  for (const auto& c : cases) {
    settings_test::TStoreFixture store;
    res::SetInterfaceLanguage(c.language);
    CRecordingStage stage;
    // Stops in the move to the first point, so Run leaves before a pass is reported and status
    // holds just the start and the end line.
    if (c.stop) stage.stopAtPlatformMove = 1;
    settings::CMoveTest test(store.store, stage);
    test.count = 3;
    std::vector<std::string> status;
    test.status = [&status](const std::string& s) { status.push_back(s); };
    ASSERT_TRUE(test.Start(false));
    ASSERT_TRUE(test.WaitFinished(10000));
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status.front(), c.first) << c.language;
    EXPECT_EQ(status.back(), c.last) << c.language;
  }
  // The language is shared by the whole program; setting it here keeps the last case's value from
  // reaching later tests.
  res::SetInterfaceLanguage(3);
}

TEST(MoveTest, MoveCutFiresBetweenThePointsOnce) {
  settings_test::TStoreFixture store;
  CRecordingStage stage;
  settings::CMoveTest test(store.store, stage);
  test.x1 = 1, test.y1 = 2, test.x2 = 3, test.y2 = 4;
  ASSERT_TRUE(test.Start(true));
  ASSERT_TRUE(test.WaitFinished(10000));
  // count is still 30, yet one way is made: a single pass skips the loop, and with it Move and its
  // Z axis.
  EXPECT_EQ(stage.log, (std::vector<std::string>{"xy 1 2", "laser on", "xy 3 4", "laser off"}));
}

// A process panel whose cycles finish as soon as they are started (finishes false: they
// never do), recording what the cut test asks of it.
class CRecordingCutPanel : public settings::ICutTestPanel {
 public:
  bool ControllerOpen() override { return open; }
  void ResetFinishedCycles() override { log.push_back("reset"), cycles = 0; }
  int FinishedCycles() override { return cycles; }
  void SetRepeatSwitch(bool on) override { log.push_back(on ? "switch on" : "switch off"); }
  void TriggerRepeat() override {
    log.push_back("repeat");
    // Counts the cycle before raising the flag, because Run takes the flag and then wants a count
    // other than 0.
    if (finishes) ++cycles, ended = 1;
  }
  void DisableStopButton() override { log.push_back("stop off"); }
  bool TakeCycleFinished() override {
    // Made anew for each call, since a failed exchange overwrites it with the current value. A
    // successful one turns 1 into 0, so a finished cycle is taken once.
    int one = 1;
    return ended.compare_exchange_strong(one, 0);
  }
  void Stop() override { log.push_back("panel stop"); }
  void Wait(int) override {}
  std::vector<std::string> Count(const std::string& what) const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l == what) out.push_back(l);
    return out;
  }
  bool open = true, finishes = true;
  int cycles = 0;
  std::atomic<int> ended{0};
  std::vector<std::string> log;
};

TEST(CutTest, EachCycleIsStartedByTheTestAndCountedOnce) {
  settings_test::TStoreFixture store;
  struct TCase {
    int count;
    size_t switchedOff;
  };
  // Below 30 cycles the panel's own repetition is switched off after every cycle.
  for (const TCase c : {TCase{3, 3}, TCase{30, 0}}) {
    CRecordingCutPanel panel;
    settings::CCutTest test(store.store, panel);
    test.count = c.count;
    test.intervalMs = 0;
    std::vector<std::string> shown;
    test.progress = [&shown](const std::string& t) { shown.push_back(t); };
    // Called directly with no runner, so the whole test runs on this thread and log and shown can
    // be read without waiting.
    test.Run(nullptr);
    EXPECT_EQ(test.Done(), c.count);
    EXPECT_EQ(panel.Count("repeat").size(), static_cast<size_t>(c.count));
    EXPECT_EQ(panel.Count("stop off").size(), static_cast<size_t>(c.count));
    EXPECT_EQ(panel.Count("switch off").size(), c.switchedOff);
    EXPECT_EQ(panel.log.front(), "reset");
    EXPECT_EQ(panel.log.back(), "switch on");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], platform::FormatC("%d / %d", c.count, c.count));
    EXPECT_EQ(shown.back(), std::to_string(c.count));
  }
}

TEST(CutTest, StartAndStopFollowTheControllerAndAutomation) {
  settings_test::TStoreFixture store;
  store.store.Settings.Info.Language = 3;
  CRecordingCutPanel panel;
  // The first cycle never ends, so the worker stays in its loop until Stop and Running is true
  // when asked.
  panel.finishes = false;
  settings::CCutTest test(store.store, panel);
  test.intervalMs = 0;

  panel.open = false;
  EXPECT_EQ(test.Start(), "");
  EXPECT_FALSE(test.Running()) << "nothing without an open controller";
  panel.open = true;
  store.store.GlobalPara.Info.UseAutoProcess = 1;
  EXPECT_EQ(test.Start(), "Automation cannot be turned on in test mode, please turn off automation");
  EXPECT_FALSE(test.Running());
  EXPECT_EQ(test.Stop(), "Automation cannot be turned on in test mode, please turn off automation");
  EXPECT_TRUE(panel.Count("panel stop").empty());
  test.count = 0;
  store.store.GlobalPara.Info.UseAutoProcess = 0;
  EXPECT_EQ(test.Start(), "");
  EXPECT_FALSE(test.Running()) << "a count below 1 starts no cycle";

  test.count = 5;
  EXPECT_EQ(test.Start(), "");
  EXPECT_TRUE(test.Running());
  EXPECT_EQ(test.Stop(), "");
  ASSERT_TRUE(test.WaitFinished(10000));
  EXPECT_EQ(panel.Count("panel stop").size(), 1u);
  // Run triggers the first cycle before it looks at the stop flag, so there is one however early
  // Stop comes.
  EXPECT_EQ(panel.Count("repeat").size(), 1u) << "a pending cycle is not started again";
  EXPECT_EQ(test.Done(), 0);
}

}  // namespace
