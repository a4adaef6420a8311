/*
 * Runs the spot check against a fake crystal laser and recorded message boxes. The fake writes its
 * moves and emission switches into one list, so a test can compare their order as well as their
 * number. The tests cover a successful search, a cancelled one, a search with no spot left, and
 * the 24-hour limit.
 */
#include "app/settings/laser_spot_check.h"

#include <gtest/gtest.h>

#include <map>

#include "app/settings/settings_test_support.h"

namespace {

using namespace settings;

class CFakeSpotLaser : public ISpotLaser {
 public:
  int Spot() override { return spot; }
  // A spot missing from the map counts as used up, so a test lists just the spots it cares about.
  double Hours() override { return hours.count(spot) ? hours[spot] : 0.0; }
  bool SetSpot(int s) override {
    calls.push_back("spot " + std::to_string(s));
    // Refuses spots over 15; the attempt is still recorded.
    if (s > 15) return false;
    spot = s;
    return true;
  }
  bool EmissionOn() override { return emission; }
  void SetEmission(bool on) override {
    emission = on;
    calls.push_back(on ? "emission on" : "emission off");
  }
  int spot = 3;
  std::map<int, double> hours;
  bool emission = true;
  std::vector<std::string> calls;
};

class LaserSpotCheckTest : public ::testing::Test, public settings_test::TStoreFixture {
 protected:
  settings_test::TBoxRecorder boxes;
  TSettingsServices services = boxes.Services(store);
  CFakeSpotLaser laser;
};

TEST_F(LaserSpotCheckTest, ConfirmMovesToTheNextSpotWithHoursAndRestoresEmission) {
  laser.hours = {{3, 0.0}, {4, 0.0}, {5, 100.0}};
  RunLaserSpotCheck(&laser, services);
  EXPECT_EQ(laser.spot, 5);
  // Spot 4 is tried and passed over for its 0 hours. The emission goes off before the first move
  // and on after the last.
  EXPECT_EQ(laser.calls, (std::vector<std::string>{"emission off", "spot 4", "spot 5", "emission on"}));
  // Just the question and the result: spot 5 has 100 hours, too many for the warning.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(boxes.boxes[0].okCancel);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Point 3 laser crystals remaining time is less than 0.0 hours", 0), 0u);
  EXPECT_EQ(boxes.boxes[1].text, "Change laser points success!");
}

TEST_F(LaserSpotCheckTest, CancelChangesNothingAndTheLastSpotFails) {
  laser.hours = {{3, -1.0}};
  // The answer 0 is not a yes, so the run ends after the question.
  boxes.answers = {0};
  RunLaserSpotCheck(&laser, services);
  EXPECT_TRUE(laser.calls.empty());
  EXPECT_EQ(boxes.boxes.size(), 1u);

  boxes.boxes.clear();
  laser.spot = 15;
  laser.hours = {{15, 0.0}};
  // With the emission off at the start, a switch call would show up in the empty list expected
  // below.
  laser.emission = false;
  RunLaserSpotCheck(&laser, services);
  EXPECT_TRUE(laser.calls.empty()) << "no spot after the last";
  // The failure notice is second; the warning follows it because the hours are still 0.
  ASSERT_GE(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "Change laser points failed,please contact the device manufacturer!");
}

TEST_F(LaserSpotCheckTest, ADayOrLessLeftIsAnnounced) {
  // Exactly 24.0 still counts as a day or less, while 30.0 stays silent.
  laser.hours = {{3, 24.0}};
  RunLaserSpotCheck(&laser, services);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("24.0 hours, please change"), std::string::npos);
  laser.hours = {{3, 30.0}};
  boxes.boxes.clear();
  RunLaserSpotCheck(&laser, services);
  EXPECT_TRUE(boxes.boxes.empty());
  RunLaserSpotCheck(nullptr, services);
  EXPECT_EQ(SpotLaserOf(nullptr), nullptr);
}

}  // namespace
