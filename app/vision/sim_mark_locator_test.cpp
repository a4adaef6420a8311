/*
 * Checks the mark locator in two settings: alone, with hooks and lists supplied by the test, and
 * on a cutter driving the simulated controller. Located results are recorded per platform and per
 * module and change what the mapping calls return, while the module list and the owner's hooks
 * fill the mark rows. The machine test joins these paths: a camera move maps its target first,
 * then adds the camera offset, and the stage position read back from the cutter proves it.
 */
#include "app/vision/sim_mark_locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/params/para_store.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

TEST(SimMarkLocatorTest, PointsMapOntoThemselvesUntilThePlatformIsLocated) {
  CSimMarkLocator locator;
  double x = 0;
  double y = 0;
  // False means no correction was applied, yet the outputs are still written with the input point.
  EXPECT_FALSE(locator.MapPoint(3, 4, x, y, nullptr));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_FALSE(locator.IsLocated(1));

  // With no turn only the shift acts: 3 + 1.5 = 4.5 and 4 - 2 = 2, both exact in binary, so plain
  // equality holds.
  locator.SetLocated(1, {0.0, 1.5, -2.0});
  EXPECT_TRUE(locator.IsLocated(1));
  EXPECT_TRUE(locator.MapPoint(3, 4, x, y, nullptr));
  EXPECT_EQ(x, 4.5);
  EXPECT_EQ(y, 2);

  // A clockwise quarter turn, as the contours turn.
  locator.SetLocated(1, {std::acos(-1.0) / 2, 0, 0});
  locator.MapPoint(1, 0, x, y, nullptr);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, -1, 1e-12);

  // MapPoint uses the current platform's result, so platform 1's turn must not leak into platform
  // 2.
  locator.SetCurrentPlatform(2);
  EXPECT_FALSE(locator.MapPoint(3, 4, x, y, nullptr)) << "platform 2 is not located";
  EXPECT_EQ(x, 3);
  locator.SetLocated(7, {0, 1, 1});
  EXPECT_FALSE(locator.IsLocated(7));
}

TEST(SimMarkLocatorTest, ResettingTheResultsForgetsEveryLocatedTransform) {
  CSimMarkLocator locator;
  int told = 0;
  locator.m_onResultsReset = [&told] { ++told; };
  locator.SetLocated(1, {0, 5, 5});
  locator.SetModuleLocated(1, {0, 1, 0});
  double x = 0;
  double y = 0;
  locator.TransformByModule(2, 2, x, y, 1);
  EXPECT_EQ(x, 3);
  locator.ResetLocateResults();
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(locator.IsLocated(1));
  locator.TransformByModule(2, 2, x, y, 1);
  EXPECT_EQ(x, 2) << "module results are reset too";
  locator.TransformByModule(2, 2, x, y, 9);
  EXPECT_EQ(x, 2) << "no module at that position";
}

TEST(SimMarkLocatorTest, ModuleTablesComeFromTheLocateModuleList) {
  CSimMarkLocator locator;
  CLocateModuleList& list = *locator.LocateModules();
  list.push_back({2, {{1, 1, "默认", 2}, {9, 1, "默认", 2}}});
  list.push_back({3, {{20, 1, "m3", 3}}});
  EXPECT_EQ(locator.PrepareModuleTables(1), 3);
  ASSERT_EQ(locator.MarkRows().size(), 3u);
  TPoint2d p;
  // Modules are looked up by number and rows count from 1: row 2 of module 2 is the mark at x = 9,
  // while module 3 has no second row.
  ASSERT_TRUE(locator.FindModuleMark(2, 2, p));
  EXPECT_EQ(p.x, 9);
  EXPECT_FALSE(locator.FindModuleMark(3, 2, p));
  EXPECT_FALSE(locator.FindModuleMark(4, 1, p));
  EXPECT_EQ(locator.AddModuleMarks(3), 0) << "listed already";
  // Empties the mark rows but leaves the module list, so module 3 can be added again and becomes
  // the first row.
  locator.ResetMarkData();
  EXPECT_EQ(locator.AddModuleMarks(3), 1);
  EXPECT_EQ(locator.MarkRows()[0].name, "m3");
}

TEST(SimMarkLocatorTest, MarkListAndCompanionMarksComeFromTheOwnersHooks) {
  CSimMarkLocator locator;
  locator.m_markSource = [] { return std::vector<TModuleMark>{{5, 6, "默认", 1}, {7, 8, "默认", 1}}; };
  locator.RebuildMarkList();
  ASSERT_EQ(locator.MarkRows().size(), 2u);
  EXPECT_EQ(locator.MarkRows()[1].savedY, 8);

  std::vector<TPoint2d> asked;
  double tolerance = 0;
  locator.m_companionMarks = [] { return std::vector<TPoint2d>{{1, 2}, {3, 4}}; };
  locator.m_selectMarkNear = [&](double x, double y, double tol) {
    asked.push_back({x, y});
    tolerance = tol;
    return true;
  };
  // This module's single mark replaces the two rows from m_markSource, hence the final size of 1.
  locator.LocateModules()->push_back({2, {{1, 2, "默认", 2}}});
  locator.SelectCompanionMarks();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].x, 3);
  EXPECT_EQ(tolerance, 0.02);
  EXPECT_EQ(locator.MarkRows().size(), 1u) << "the module tables are rebuilt afterwards";
}

TEST(SimMarkLocatorTest, WithoutAStageTheCameraCannotMove) {
  CSimMarkLocator locator;
  EXPECT_EQ(locator.MoveCameraTo(1, 2, 0, nullptr, 1, 0), 0);
}

class SimLocatorOnMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    // The folder must stay flat, since copy_file throws on a subdirectory.
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine")) {
      std::filesystem::copy_file(file.path(), home / file.path().filename().string());
    }
    ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    platform::varnel::SimController::ResetAll();
    ResetDeviceFactory();
  }
  void TearDown() override {
    ResetDeviceFactory();
    platform::varnel::SimController::ResetAll();
    ::unsetenv("CORVANE_HOME");
    CLogger::DestroyInstance();
  }

  params::test::TempDir home;
  platform::serial::PacedVirtualClock clock{1};
  // Declared after the clock it refers to, so it is destroyed first.
  platform::ScopedClock installed{clock};
  executor_test::NoticeRecorder notices;
  executor_test::RecordingHost host;
};

TEST_F(SimLocatorOnMachine, TheCameraMovesTheStageToTheMappedPointPlusItsOffset) {
  CParaStore store(home.Path());
  ASSERT_EQ(store.LoadAll(), 1) << store.LastLoadError.Get();
  // Set after loading and before the locator is built, because its constructor picks up the
  // offsets.
  store.DevicePara.Info.OBSC_X = 12.5;
  store.DevicePara.Info.OBSC_Y = -3.0;
  DVCutter cutter(store);
  cutter.SetHost(&host);
  ASSERT_EQ(cutter.Init(), 1);
  ASSERT_EQ(cutter.Open(), 1);

  CSimMarkLocator locator(&cutter, &store);
  EXPECT_EQ(locator.CameraOffsetX(), 12.5);
  // Lands at 40 + 12.5 = 52.5 and 30 - 3 = 27.
  ASSERT_EQ(locator.MoveCameraTo(40, 30, 0, nullptr, 1, 0), 1);
  double x = 0;
  double y = 0;
  ASSERT_TRUE(cutter.GetPlatformPosition(&x, &y));
  EXPECT_NEAR(x, 52.5, 0.005);
  EXPECT_NEAR(y, 27.0, 0.005);

  locator.SetLocated(cutter.CurrentPlatform(), {0, 1, 1});
  // The locator keeps its own platform number, so it must match the cutter's for the shift to
  // apply: 40 + 1 + 12.5 = 53.5.
  locator.SetCurrentPlatform(cutter.CurrentPlatform());
  ASSERT_EQ(locator.MoveCameraTo(40, 30, 0, nullptr, 1, 0), 1);
  ASSERT_TRUE(cutter.GetPlatformPosition(&x, &y));
  EXPECT_NEAR(x, 53.5, 0.005) << "a located platform moves to the corrected point";
  cutter.Close();
}

}  // namespace
