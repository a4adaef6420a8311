/*
 * Runs the page's rules against a parameter store in a temporary directory and a stage with
 * constant readings, so the expected texts, keys and moves can be worked out by hand. The tests
 * put values in the store, call the rules, then look at the store, the written PrefDev.ini or the
 * moves the stage recorded. The fixture is built anew for each test, but the run-time start is
 * static and belongs to no fixture.
 */
#include "app/settings/work_table_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/params/para_store.h"
#include "platform/core/profile.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace wtst = settings::work_table_ids;
using settings::CWorkTableSettings;

// A stage at a fixed place with a fixed origin; records the moves.
class CFixedStage : public settings::IWorkTableMachine {
 public:
  // Position (100, 50) and origin (200, 300) hold for either platform, so the absolute stage
  // position is (300, 350).
  bool Position(int, double& x, double& y) override {
    x = 100, y = 50;
    return true;
  }
  bool Origin(int, double& x, double& y) override {
    x = 200, y = 300;
    return true;
  }
  bool Move(int platform, double x, double y) override {
    moves.push_back({double(platform), x, y});
    return true;
  }
  std::vector<std::array<double, 3>> moves;
};

class WorkTableSettingsTest : public ::testing::Test {
 protected:
  // The order of the members matters: the store is built from the directory's path, and the rules
  // keep a reference to the store and a pointer to the stage, so they come last and are destroyed
  // first.
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  CFixedStage stage;
  CWorkTableSettings rules{store, &stage};
};

// 25 * 3600 seconds are one day and one hour, so the hours read 01; 86399 is the last second
// before they start again.
TEST_F(WorkTableSettingsTest, RunTimeHoursStartAgainEveryDay) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "00 : 00 : 00"}, {59, "00 : 00 : 59"}, {3661, "01 : 01 : 01"}, {25 * 3600, "01 : 00 : 00"},
               {86399, "23 : 59 : 59"}};
  for (const auto& c : cases) EXPECT_EQ(CWorkTableSettings::RunTimeText(c.seconds), c.text) << c.seconds;
  CWorkTableSettings::ResetRunTime();
  // A second may tick over between the reset and the reading, hence 1 and not 0.
  EXPECT_LE(CWorkTableSettings::RunSeconds(), 1);
}

TEST_F(WorkTableSettingsTest, PlatformTwoSavesItsOwnKeysAndClearsTheMicroDrillValues) {
  store.DevicePara.Info.UseMicroDrillMode = 1;
  store.DevicePara.Info.MicroDrillSize = 3;
  store.DevicePara.Info.LarserOnDelay = 5;
  store.DevicePara.Info.LoadPosAbsX = 1;
  auto boxes = rules.Load(2);
  boxes[wtst::kLoadX] = "12.5";
  // Blanks around a number are accepted; this one is stored as -7.
  boxes[wtst::kLoadY] = " -7 ";
  boxes[wtst::kDeviceName] = "Line 4";
  const auto result = rules.Save(boxes, 2);
  EXPECT_EQ(result.refusedBox, 0);
  EXPECT_TRUE(result.saved);
  EXPECT_EQ(store.DevicePara.Info.LoadPosAbsX2, 12.5);
  EXPECT_EQ(store.DevicePara.Info.LoadPosAbsY2, -7);
  EXPECT_EQ(store.DevicePara.Info.LoadPosAbsX, 1) << "platform 1 untouched";
  const auto file = dir / "PrefDev.ini";
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(file, "MCC", "LoadPosAbsX2", "0")), 12.5);
  // The default of -1 tells a key that was written as 0 from a key that is absent.
  for (const char* key : {"UseMicroDrillMode", "LarserOnDelay"})
    EXPECT_EQ(platform::profile::GetInt(file, "MCC", key, -1), 0) << key;
  EXPECT_EQ(rules.Load(2)[wtst::kLoadX], "12.500");
  EXPECT_EQ(rules.Load(2)[wtst::kDeviceName], "Line 4");
}

TEST_F(WorkTableSettingsTest, TextThatIsNotANumberIsRefusedAndNothingChanges) {
  store.DevicePara.Info.CutRangeLeft = 4;
  store.DevicePara.Info.UseMicroDrillMode = 1;
  auto boxes = rules.Load(1);
  // A valid change goes along with the bad text: a save that stored boxes while reading them could
  // leave 9 in CutRangeLeft instead of 4.
  boxes[wtst::kLeft] = "9";
  boxes[wtst::kUnloadY] = "12,5";
  const auto result = rules.Save(boxes, 1);
  EXPECT_EQ(result.refusedBox, wtst::kUnloadY);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(store.DevicePara.Info.CutRangeLeft, 4);
  EXPECT_EQ(store.DevicePara.Info.UseMicroDrillMode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
}

TEST_F(WorkTableSettingsTest, CameraPositionAddsTheCameraOffsetAndMovesSubtractTheOrigin) {
  store.DevicePara.Info.OBSC_X = 10;
  store.DevicePara.Info.OBSC_Y = -5;
  // X is 200 + 100 + 10 = 310 and Y is 300 + 50 - 5 = 345; without the camera the offsets drop
  // out.
  EXPECT_EQ(rules.PositionTexts(1, true), std::make_pair(std::string("310.000"), std::string("345.000")));
  EXPECT_EQ(rules.PositionTexts(1, false), std::make_pair(std::string("300.000"), std::string("350.000")));
  EXPECT_TRUE(rules.MoveTo(2, "250", "310.5"));
  ASSERT_EQ(stage.moves.size(), 1u);
  // The stage gets its own coordinates: 250 - 200 = 50 and 310.5 - 300 = 10.5.
  EXPECT_EQ(stage.moves[0], (std::array<double, 3>{2, 50, 10.5}));
  EXPECT_FALSE(rules.MoveTo(1, "abc", "1"));
  // The count is still one, so the refused text never reached the stage.
  EXPECT_EQ(stage.moves.size(), 1u);
  CWorkTableSettings noMachine(store, nullptr);
  EXPECT_FALSE(noMachine.PositionTexts(1, false));
}

}  // namespace
