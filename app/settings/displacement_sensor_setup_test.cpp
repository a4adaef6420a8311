// The displacement sensor set-up: positions taught from the stage in machine
// coordinates, moves to the stored (not the typed) positions, a silent sensor, saving.

#include "app/settings/displacement_sensor_setup.h"

#include <gtest/gtest.h>

#include "app/settings/settings_test_support.h"

namespace {

// Takes the place of stage and sensor: readings are fixed or set by the test, and each move is
// kept as text for comparison.
class CRecordingSensorMachine : public settings::ISensorMachine {
 public:
  double ReadHeight() override { return height; }
  // Each platform gets its own origin, (100, 10) or (200, 20), so using the wrong one changes the
  // result.
  void Origin(int platform, double* x, double* y) override { *x = platform * 100, *y = platform * 10; }
  void Position(int, double* x, double* y) override { *x = 1.5, *y = 2.5; }
  void MoveXY(int platform, double x, double y) override { moves.push_back(platform::FormatC("%d %.1f %.1f", platform, x, y)); }
  double height = 0;
  std::vector<std::string> moves;
};

TEST(DisplacementSensorSetup, PositionsAreTaughtAndVisitedInMachineCoordinates) {
  settings_test::TStoreFixture store;
  CRecordingSensorMachine machine;
  settings::CDisplacementSensorSetup setup(store.store, machine);
  setup.TakeCurrentPosition(2, 3);
  // Position 1.5, 2.5 plus origin 200, 20; platform 2, position 3 lands at indexes [1][2].
  EXPECT_EQ(setup.values.points[1][2], (std::array<double, 2>{201.5, 22.5}));
  setup.MoveToPosition(2, 3);
  EXPECT_EQ(machine.moves.back(), "2 1.5 2.5");
  setup.TakeCurrentPosition(1, 1);
  setup.MoveToPosition(1, 1);
  EXPECT_EQ(machine.moves.back(), "1 1.5 2.5");
  // Must add nothing to the two moves recorded above.
  setup.MoveToPosition(3, 1);
  EXPECT_EQ(machine.moves.size(), 2u) << "no third platform";
}

TEST(DisplacementSensorSetup, ASilentSensorGivesZeroAndSaveWritesTheKeys) {
  settings_test::TStoreFixture store;
  CRecordingSensorMachine machine;
  settings::CDisplacementSensorSetup setup(store.store, machine);
  // Starts at something other than 0, so that the silent sensor's 0 is seen to replace it.
  setup.values.base1 = 3;
  setup.GetBase(1);
  EXPECT_EQ(setup.values.base1, 0);
  machine.height = 1.25;
  setup.GetBase(2);
  EXPECT_EQ(setup.values.base2, 1.25);
  setup.values.points[1][3] = {7, 8};
  setup.values.positions = 2;
  ASSERT_TRUE(setup.Save());
  // Checks the file's text rather than the store, which would hold the values even without a
  // written file.
  const std::string file = cv_testing::ReadFile(store.dir / "PrefDev.ini");
  EXPECT_NE(file.find("DisplacementSensorPlatform2DetectorX4=7"), std::string::npos);
  EXPECT_NE(file.find("SenorHightCheckPosType=2"), std::string::npos);
  EXPECT_NE(file.find("SenorBaseHight2=1.25"), std::string::npos);
}

}  // namespace
