// The move test and the interference move test against a recording stage.

#include "app/settings/machine_tests.h"

#include <gtest/gtest.h>

#include "app/settings/settings_test_support.h"

namespace {

class CRecordingStage : public settings::IMachineTestStage {
 public:
  bool MovePlatformAndWait(CThreadRunner*, double x, double y, double, int) override {
    Put(platform::FormatC("xy %g %g", x, y));
    return true;
  }
  bool MoveAxisAndWait(CThreadRunner* runner, int axis, double mm, double, int) override {
    Put(platform::FormatC("axis %d %g", axis, mm));
    if (stopAtMove > 0 && --stopAtMove == 0) runner->stopFlag = 1;
    return true;
  }
  void Wait(int) override {}
  void CardLaser(bool on) override { Put(on ? "laser on" : "laser off"); }
  bool TakeMotorAlarm(int axis) override { return axis == 1 && alarmY-- > 0; }
  void Put(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    log.push_back(s);
  }
  std::vector<double> AxisPositions() {
    std::vector<double> p;
    for (const auto& l : log)
      if (l.rfind("axis", 0) == 0) p.push_back(std::stod(l.substr(7)));
    return p;
  }
  std::mutex m;
  std::vector<std::string> log;
  int stopAtMove = 0;
  int alarmY = 0;
};

TEST(InterferenceTest, PositionsOutAndBack) {
  EXPECT_EQ(settings::InterferencePositions(0, 50, 20), (std::vector<double>{0, 20, 40, 50}));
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
  EXPECT_EQ(stage.AxisPositions(), (std::vector<double>{0, 20, 40, 50, 48, 50, 50, 40, 20, 0}));
  EXPECT_EQ(stage.log.front(), "axis 2 0") << "Y is axis 2";
  EXPECT_TRUE(done);
}

TEST(InterferenceTest, AStopEndsAtOnceWithoutReenablingStart) {
  CRecordingStage stage;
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
  EXPECT_EQ(test.alarms[1], 1);
  EXPECT_EQ(status[5], "5/5.");
  EXPECT_EQ(status.back(), "Test Finished!");
}

TEST(MoveTest, MoveCutFiresBetweenThePointsOnce) {
  settings_test::TStoreFixture store;
  CRecordingStage stage;
  settings::CMoveTest test(store.store, stage);
  test.x1 = 1, test.y1 = 2, test.x2 = 3, test.y2 = 4;
  ASSERT_TRUE(test.Start(true));
  ASSERT_TRUE(test.WaitFinished(10000));
  EXPECT_EQ(stage.log, (std::vector<std::string>{"xy 1 2", "laser on", "xy 3 4", "laser off"}));
}

}  // namespace
