#include <gtest/gtest.h>

#include "app/process/platform_clean.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

TEST(PlatformClean, TheStartPointFollowsTheDrawingOnTheStartSide) {
  struct Case {
    double origin, end, length, compensation;
    bool automatic;
    double start;
  } cases[] = {
      {100, 400, 120, 5, true, 275},   // end beyond the origin: length before the end
      {400, 100, 120, 5, true, 225},   // end before the origin: length after the end
      {100, 400, 0, 5, true, 100},     // no drawing: the set start point
      {100, 400, 120, 5, false, 100},  // no automatic range
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CleanStartPoint(c.origin, c.end, c.length, c.compensation, c.automatic), c.start)
        << c.origin << " -> " << c.end << " length " << c.length;
}

class CleanOnSimulatedMachine : public SimulatedPanel {};

TEST_F(CleanOnSimulatedMachine, CountZeroMakesNoPassAndBothPlatformsStillGoToLoad) {
  store->DpaPara.Info.CleanCount = 0;
  int loads = 0;
  TPlatCleanServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.toLoadPositions = [&] { ++loads; };
  CPlatCleanRun run(s);
  const size_t before = ControllerLog().size();
  for (int platform : {1, 2}) {
    ASSERT_TRUE(run.StartCleaning(platform));
    ASSERT_TRUE(run.WaitFinished(10000));
    EXPECT_EQ(run.PassesDone(), 0);
  }
  EXPECT_EQ(loads, 2);
  const std::vector<std::string> log = ControllerLog();
  for (size_t i = before; i < log.size(); ++i) {
    EXPECT_EQ(log[i].find("I224="), std::string::npos) << "no pass was started: " << log[i];
    EXPECT_EQ(log[i].find("I424="), std::string::npos) << "no pass was started: " << log[i];
  }
}

}  // namespace
