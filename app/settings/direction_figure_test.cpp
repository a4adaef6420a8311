/*
 * Runs CDirectionTest against a recording card and a recording scanner and compares the ordered
 * command logs with what each mode must send. Both tests share the fixture's parameter store and
 * recorders but build their own worker, because the platform callback and the mode differ. The
 * first calls Run directly; the second goes through Start, Stop and WaitFinished.
 */
#include "app/settings/direction_figure.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/motion/scanner.h"
#include "app/settings/scanner_settings.h"
#include "app/settings/settings_test_support.h"
#include "platform/core/text.h"

namespace {

using namespace settings;

using settings_test::CRecordingCard;

class DirectionTestTest : public ::testing::Test, public settings_test::TStoreFixture {
 protected:
  // A quarter-turn matrix for platform 2 differs from identity in all four terms, so a log entry
  // tells which of the two was sent.
  DirectionTestTest() {
    TDeviceParaInfo& p = store.DevicePara.Info;
    p.LinearTransM11_2 = 0.0, p.LinearTransM12_2 = 1.0, p.LinearTransM21_2 = -1.0, p.LinearTransM22_2 = 0.0;
  }
  CRecordingCard card;
  settings_test::CRecordingScanner controller;
};

TEST_F(DirectionTestTest, TestMarksTheFigureThroughIdentityAndRestoresTheMatrix) {
  // Both values differ from what the run sends first (SGCP 2, RVX0), so the RVX1 in the second
  // scanner call shows the stored setting coming back.
  store.DevicePara.Info.SGCP = 1;
  store.DevicePara.Info.RVX1 = 1;
  CScannerSettings rules(store);
  CDirectionTest worker(store, &card, [] { return 2; }, rules, controller);
  worker.SetMode(CDirectionTest::kTest);
  ASSERT_EQ(worker.Run(nullptr), 1);
  const auto calls = card.Calls();
  // Seventeen entries put the last one after "end" at index 15.
  ASSERT_GE(calls.size(), 17u);
  EXPECT_EQ(calls[1], "matrix2 1 0 0 1");
  EXPECT_EQ(calls[2], "offset2 0 0");
  EXPECT_EQ(calls[3], "begin");
  EXPECT_EQ(calls[4], "jump -10 0");
  EXPECT_EQ(calls[14], "mark 4 14");
  EXPECT_EQ(calls[15], "end");
  EXPECT_EQ(calls.back(), "matrix2 0 1 -1 0");
  ASSERT_EQ(controller.calls.size(), 2u);
  EXPECT_NE(controller.calls[0].find("SGCP 2 "), std::string::npos);
  EXPECT_NE(controller.calls[0].find("SWT0 RVX0 RVY0"), std::string::npos);
  EXPECT_NE(controller.calls[1].find("SWT0 RVX1 RVY0"), std::string::npos);
  // The list's own laser lines mark the figure; the card's laser output stays as it was.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "laser on"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "laser off"), calls.end());
}

TEST_F(DirectionTestTest, VerifyKeepsTheCardsMatrixAndStopEndsTheFigure) {
  CScannerSettings rules(store);
  CDirectionTest worker(store, &card, [] { return 1; }, rules, controller);
  worker.SetMode(CDirectionTest::kVerify);
  // Set before Start to keep the run going; a run that had already ended would let the second
  // Start succeed.
  card.holdBusy = true;
  std::atomic<int> done{0};
  worker.onDone = [&done](CDirectionTest::EMode) { ++done; };
  ASSERT_TRUE(worker.Start());
  EXPECT_FALSE(worker.Start()) << "a second start while it runs does nothing";
  worker.Stop();
  ASSERT_TRUE(worker.WaitFinished(5000));
  EXPECT_EQ(done, 1);
  const auto calls = card.Calls();
  EXPECT_EQ(calls[1], "begin") << "no identity matrix in verify mode";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "stop"), calls.end());
  // Searching from the stop entry onward means an earlier list laser command cannot satisfy the
  // check.
  const auto stop = std::find(calls.begin(), calls.end(), "stop");
  EXPECT_NE(std::find(stop, calls.end(), "list laser off 0"), calls.end()) << "the list's laser off at once";
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "laser off"), calls.end()) << "the card's laser output left alone";
  EXPECT_EQ(calls.back(), "matrix 1 0 0 1");
  EXPECT_TRUE(controller.calls.empty());
}

}  // namespace
