/*
 * Tests the mark locator against a scripted camera stage and a virtual clock, so the waits of a
 * pass cost no real time. A fixture draws marks, lays the real ones at a known pose and runs a
 * pass on the test's own thread; the expectations then compare fits, origin, boxes and logs with
 * that pose. Further fixtures script axis words and position reads for the camera moves, answer
 * the repeat worker's pass requests directly, or put the worker on a simulated machine. Interface
 * language and simulated controllers outlive a test, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/log_recorder_test_util.h"
#include "app/res/string_table.h"
#include "app/shell/core/message_ids.h"
#include "app/vision/locator.h"
#include "app/vision/locator_test_support.h"
#include "app/vision/locator_texts.h"
#include "app/vision/scripted_stage_test_util.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/varnel/sim_controller.h"

namespace {

using locator_test::BoxRecorder;
using locator_test::ScriptedStage;
using locator_test::TableDrawing;

constexpr double kPassPi = 3.14159265358979323846;

// Where the panel really lies: points are scaled and turned about the origin, then shifted. With
// the default values the mark drawn at (10, 10) lies at about (10.2933, 9.8107). A fit is right
// when it finds these numbers again.
struct TPassPose {
  double dx = 0.30, dy = -0.20, degrees = 0.05, scale = 1.0002;
  TPoint2d Apply(double x, double y) const {
    const double r = degrees * kPassPi / 180;
    return {scale * (x * std::cos(r) - y * std::sin(r)) + dx, scale * (x * std::sin(r) + y * std::cos(r)) + dy};
  }
};

// The corners of a rectangle of 180 by 130. The order counts, because tests move or remove a mark
// by its index.
const std::vector<TPoint2d> kPassBoard = {{10, 10}, {190, 10}, {10, 140}, {190, 140}};

class LocatorPassTest : public ::testing::Test {
 protected:
  // The locator keeps pointers to the drawing, the job marks and the stage, so these are members
  // of the fixture and declared before it.
  void SetUp() override {
    // Left signalled so that a pass waiting on this event is not held up.
    platform::NamedEvent("MarkRecgProcessEvent", true, true)->Set();
    locator = std::make_unique<CMarkLocator>(fixture.store.get());
    locator->SetDrawing(&drawing);
    locator->SetJobMarks(&companion);
    locator->SetStage(&stage);
    boxes.Install(*locator);
    // Run calls OnMarkRecogResult itself only when no sendToPanel is set, so this callback has to
    // pass the result on. A test that replaces the callback must do the same.
    locator->Panel().sendToPanel = [this](int message, uint64_t w, int64_t l) {
      if (message == WM_MARK_RECOG_START) ++passes;
      if (message == WM_MARK_RECOG_RESULT) {
        results.push_back({static_cast<int>(w), static_cast<int>(l)});
        locator->OnMarkRecogResult(static_cast<int>(w), static_cast<int>(l));
      }
    };
  }
  // Moves the real marks and leaves the drawing alone. The default pose is not the identity but
  // the shifted, turned and stretched one of TPassPose; a test that wants marks at their design
  // places gives {0, 0, 0, 1}.
  void Lay(const std::vector<TPoint2d>& design, const TPassPose& pose = {}) {
    stage.fiducials.clear();
    for (const TPoint2d& p : design) stage.fiducials.push_back(pose.Apply(p.x, p.y));
  }
  // Adds to the drawing without clearing it, lays the real marks and builds the list, in this
  // order, so that a pass finds its rows ready.
  void Board(const std::vector<TPoint2d>& design, const TPassPose& pose = {}) {
    for (const TPoint2d& p : design) drawing.Add(p.x, p.y);
    Lay(design, pose);
    locator->BuildMarkList(0);
  }
  TDeviceParaInfo& Dev() { return fixture.Dev(); }
  TGlobalParaInfo& Global() { return fixture.store->GlobalPara.Info; }

  executor_test::StoreFixture fixture;
  platform::VirtualClock clock;
  // Members are destroyed in reverse order: the locator goes first, then the stage and drawing it
  // points to, and the virtual clock stays installed until after that.
  platform::ScopedClock installed{clock};
  TableDrawing drawing;
  CJobCompanionData companion;
  ScriptedStage stage;
  BoxRecorder boxes;
  std::unique_ptr<CMarkLocator> locator;
  std::vector<std::pair<int, int>> results;
  int passes = 0;
};

// The whole way of a good pass: four marks measured, the fit made, the origin moved and the list
// text updated. Reason 0 alone would not show that the fit is right, so mapped points are compared
// with the pose.
TEST_F(LocatorPassTest, APassLocatesThePanelAndRecentresTheOrigin) {
  const TPassPose pose;
  Board(kPassBoard, pose);
  EXPECT_EQ(locator->Run(nullptr), 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 0);
  EXPECT_TRUE(locator->IsLocated(1));
  EXPECT_EQ(locator->m_GlobalMarks1.State(), "[Y]");
  EXPECT_EQ(locator->List().Text(0, 3), "1 [Y]");
  EXPECT_NEAR(stage.originX, 0.30, 1e-6) << "the origin moves by the fitted offset";
  EXPECT_NEAR(stage.originY, -0.20, 1e-6);
  // None of these points is a mark, so the mapping is tested between the marks and not just where
  // it was fitted. The pass has moved the origin, hence the true position less the new origin.
  for (const TPoint2d p : {TPoint2d{20, 20}, TPoint2d{180, 15}, TPoint2d{100, 75}, TPoint2d{12, 139}, TPoint2d{150, 100}}) {
    double x = 0, y = 0;
    ASSERT_TRUE(locator->MapPoint(p.x, p.y, x, y, nullptr));
    const TPoint2d truth = pose.Apply(p.x, p.y);
    EXPECT_NEAR(x, truth.x - stage.originX, 1e-3);
    EXPECT_NEAR(y, truth.y - stage.originY, 1e-3);
  }
}

// Result 1 is right here: a stop changes the reason and not the result, which drops to 0 when a
// mark is not found.
TEST_F(LocatorPassTest, AStopMidPassReportsReasonTwo) {
  Board(kPassBoard);
  stage.onMove = [this](int move) {
    // Dropping the flag is how a stop reaches the pass. It happens during the move to the second
    // mark, and the next WaitGate sees it before that mark is read.
    if (move == 2) locator->m_bLocating = 0;
  };
  EXPECT_EQ(locator->Run(nullptr), 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 2);
  EXPECT_FALSE(locator->IsLocated(1));
  EXPECT_FALSE(locator->IsLocating());
}

// Nothing is drawn, so the list that Run tries to build stays empty and the pass ends before any
// camera move.
TEST_F(LocatorPassTest, AnEmptyListSaysSoAndReportsReasonOne) {
  locator->Run(nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 1);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked[0].text, locator_text::Text(locator_text::kNothingToRecognise));
}

// The third mark is gone from the panel but still in the drawing. Two marks are measured, yet the
// pass ends before the fit, because a transform from part of the marks must not count as a
// location.
TEST_F(LocatorPassTest, AMissingMarkFailsThePassAndIsNeverFitted) {
  Board(kPassBoard);
  stage.fiducials.erase(stage.fiducials.begin() + 2);
  EXPECT_EQ(locator->Run(nullptr), 0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::make_pair(0, 1));
  EXPECT_FALSE(locator->IsLocated(1));
  EXPECT_EQ(locator->m_GlobalMarks1.m_bRecognised[2], 0);
}

// The allowance is inclusive. A shift of 0.1 mm is 20 pixels, equal to the allowance, and one move
// is enough; 0.005 mm more makes 21 pixels and brings the second reading with its log line.
TEST_F(LocatorPassTest, APixelOffsetEqualToTheAllowanceNeedsNoAccurateLocation) {
  process_test::LogRecorder log;
  Global().AccurateMarkLocMode = 1;
  Global().MarkLocAllowance = 20;
  TPassPose pose;
  pose.dx = 0.1;  // 20 pixels at 200 pixels per mm
  pose.dy = 0;
  pose.degrees = 0;
  pose.scale = 1;
  Board({{10, 10}}, pose);
  locator->Run(nullptr);
  EXPECT_FALSE(log.Has(locator_text::Text(locator_text::kAccurateLocation)));
  EXPECT_EQ(stage.moves, 1);
  stage.fiducials[0].x += 0.005;  // one pixel more
  // What the first pass left is cleared, the origin it moved included, so that the second pass
  // starts like the first and differs by one pixel alone.
  locator->ResetRecognitionResults();
  locator->m_dLastDevX = locator->m_dLastDevY = 0;
  stage.originX = 0;
  locator->Run(nullptr);
  EXPECT_TRUE(log.Has(locator_text::Text(locator_text::kAccurateLocation)));
}

// With a radius of 3 around (190, 10) the camera looks at (187, 13), then (190, 13), then (193,
// 13), where the mark lies. Finding it there counts as a normal recognition, so the last two marks
// are still visited.
TEST_F(LocatorPassTest, AMarkFoundAtTheThirdSearchPointLetsThePassGoOn) {
  fixture.store->ControlPara.Info.ExpandSearchAround = 1;
  fixture.store->ControlPara.Info.SearchRadius = 3;
  Board(kPassBoard, TPassPose{0, 0, 0, 1});
  // The second mark lies where the third search point (x + R, y + R) looks.
  stage.fiducials[1] = {190 + 3, 10 + 3};
  locator->Run(nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(locator->m_GlobalMarks1.m_bRecognised[i], 1) << i;
  // The fit moves the origin and the measured positions move with it. Adding the origin back gives
  // the place where the mark was seen, 190 + 3.
  EXPECT_NEAR(locator->m_GlobalMarks1.MeasuredX(1) + stage.originX, 193, 1e-9) << "measured after the origin moved";
  EXPECT_NEAR(locator->m_GlobalMarks1.MeasuredY(1) + stage.originY, 13, 1e-9);
}

// Forward from row 3 leads to 0 and backward from 0 leads to 3. Without a selection there is no
// row to step from, so the command asks for one and does not pick a row itself.
TEST_F(LocatorPassTest, NextOnTheLastRowWrapsToTheFirst) {
  Board(kPassBoard);
  locator->List().Select(3);
  locator->OnNextMark();
  EXPECT_EQ(locator->List().Selected(), 0);
  locator->OnPrevMark();
  EXPECT_EQ(locator->List().Selected(), 3);
  locator->List().Select(-1);
  locator->OnNextMark();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, locator_text::Text(locator_text::kNotSelected));
}

// ---- camera moves

class CameraMoveTest : public LocatorPassTest {
 protected:
  // A tolerance of 0.25 mm and a time-out of 5000 ms; the expected alarm details further down
  // quote both values.
  void SetUp() override {
    LocatorPassTest::SetUp();
    Dev().MoveToBlockPosTol = 0.25;
    Dev().MoveToSxySyncTimeout = 5000;
  }
};

// A wait argument of 0 starts the move and reads the status words of the two axes once. The limit
// bit in 0x31 costs a pause of 300 ms, but without waiting for the arrival no alarm is raised.
TEST_F(CameraMoveTest, WithoutWaitTheMoveReturnsAfterTheStatusRead) {
  stage.statusScript[1] = {0x31};
  const uint64_t start = clock.TickMs();
  locator->MoveCameraTo(5, 5, 0, nullptr, nullptr, 1, 0);
  EXPECT_EQ(stage.statusReads, 2);
  EXPECT_EQ(clock.TickMs() - start, 300u) << "a limit bit waits 300 ms";
  EXPECT_TRUE(stage.alarms.empty());
}

TEST_F(CameraMoveTest, ALimitBitThatClearsWithinASecondRaisesNoAlarm) {
  stage.arrives = false;
  // Step 7 reads both words clear; the first round sees X on its limit, the re-read
  // a second later does not; the platform is there at the second position read.
  stage.statusScript[1] = {0x30, 0x31, 0x30};
  stage.statusScript[2] = {0x30, 0x30, 0x30};
  // The platform reaches its target with the second position read, so the first round finds it
  // still on the way and has a reason to look at the limits.
  stage.onRead = [this](int read) {
    if (read == 2) {
      stage.absX = 5;
      stage.absY = 5;
    }
  };
  const uint64_t start = clock.TickMs();
  locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
  EXPECT_TRUE(stage.alarms.empty());
  EXPECT_EQ(stage.reads, 2);
  // The second that passes before the limit word is read again.
  EXPECT_GE(clock.TickMs() - start, 1000u);

  stage.alarms.clear();
  stage.reads = 0;
  stage.absX = stage.absY = 0;
  // Now the word read again still shows a limit, though a different one: 0x31 first, then 0x32.
  // The alarm names the negative limit, so its text follows the second reading.
  stage.statusScript[1] = {0x30, 0x31, 0x32};
  locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
  ASSERT_EQ(stage.alarms.size(), 1u);
  EXPECT_EQ(stage.alarms[0].first, "轴极限报警");
  EXPECT_EQ(stage.alarms[0].second, "移动定位点时X轴碰到负极限,");
}

// The limit alarm lists the axes on their limits after the lead-in, each language's
// texts as they are: the simplified ones end in a comma, the others run on.
TEST_F(CameraMoveTest, TheLimitAlarmListsTheAxesInEachLanguage) {
  const struct {
    int language;
    const char* heading;
    const char* detail;
  } cases[] = {
      {1, "轴极限报警", "移动定位点时X轴碰到负极限,Y1轴碰到正极限,"},
      {2, "軸極限報警", "移動定位點時X軸碰到負極限Y1軸碰到正極限"},
      {0, "Axle limit alarm", "When moving to locatorX axis hits negative limitY1 axis hits positive limit"},
  };
  for (const auto& c : cases) {
    fixture.store->Settings.Info.Language = c.language;
    stage.arrives = false;
    stage.alarms.clear();
    // The first entry answers the read right after the move starts, the second the check in the
    // wait and the third the repeat that confirms it. The expected texts pair 0x32 with the
    // negative limit and 0x31 with the positive one.
    stage.statusScript[1] = {0x30, 0x32, 0x32};
    stage.statusScript[2] = {0x30, 0x31, 0x31};
    locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
    ASSERT_EQ(stage.alarms.size(), 1u) << c.language;
    EXPECT_EQ(stage.alarms[0].first, c.heading);
    EXPECT_EQ(stage.alarms[0].second, c.detail);
  }
}

// A controller that stops answering the position reads is told in a plain box with one
// button, whether it stops during the wait or at the read after the time-out (the two
// traditional texts differ).
TEST_F(CameraMoveTest, ACommunicationErrorIsAPlainBoxWithOneButton) {
  fixture.store->Settings.Info.Language = 2;
  Dev().MoveToSxySyncTimeout = 200;
  stage.arrives = false;
  for (const bool duringWait : {true, false}) {
    SCOPED_TRACE(duringWait);
    boxes.asked.clear();
    const uint64_t start = clock.TickMs();
    // With a very large count the reads fail from the start. In the other round they answer until
    // more than 200 ms have passed, and then the callback below lets one fail.
    stage.failedReads = duringWait ? 1000000 : 0;
    bool late = false;  // a read after the time-out came
    stage.onRead = [&](int) {
      // The virtual clock moves only when told to; this millisecond per read lets time pass even
      // when the reads come without a pause.
      clock.Advance(1);  // what a read takes
      if (duringWait || clock.TickMs() - start <= 200) return;
      // The wait's last read still answers; the one after it does not.
      if (late) stage.failedReads = 1;
      late = true;
    };
    locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
    // The callback refers to variables of this round of the loop, so it is removed before they go
    // out of scope.
    stage.onRead = nullptr;
    stage.failedReads = 0;
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, duringWait ? "同步移到定位點位置查詢通訊錯誤" : "同步移到頂點位置查詢通訊錯誤");
    EXPECT_EQ(boxes.asked[0].icon, CMarkLocator::kIconNone);
    EXPECT_EQ(boxes.asked[0].buttons, CMarkLocator::kButtonsOk);
    EXPECT_TRUE(stage.alarms.empty());
  }
}

// Two failed consistency checks in a row: the first sends the move again, the second ends it with
// the alarm. The firmware date is the boundary of the check, as the next test shows with one day
// less.
TEST_F(CameraMoveTest, ASecondInterferenceRaisesTheAlarmAfterOneReMove) {
  locator->m_nMccFirmwareDate = 20211209;
  stage.arrives = false;
  stage.consistentScript[1] = {false, false};
  locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
  EXPECT_EQ(stage.moves, 2) << "the first interference sends the move again";
  ASSERT_EQ(stage.alarms.size(), 1u);
  EXPECT_EQ(stage.alarms[0].first, "X轴极限受到干扰触发");
  EXPECT_EQ(stage.alarms[0].second, "X轴极限受到干扰触发，请处理干扰后重新加工");
}

// One day before the boundary the scripted checks stay unread, all three of them. The move
// therefore runs to its time-out, and the alarm comes from there with the details of the motors.
TEST_F(CameraMoveTest, OldFirmwareSkipsTheInterferenceChecksAndTimesOutWithAReport) {
  locator->m_nMccFirmwareDate = 20211208;
  stage.arrives = false;
  stage.consistentScript[1] = {false, false, false};
  locator->MoveCameraTo(5, 5, 1, nullptr, nullptr, 1, 0);
  EXPECT_EQ(stage.moves, 1);
  EXPECT_EQ(stage.consistentScript[1].size(), 3u) << "no interference check was made";
  ASSERT_EQ(stage.alarms.size(), 1u);
  const auto& [heading, detail] = stage.alarms[0];
  EXPECT_EQ(heading, "X Y 轴未能及时到达定位点报警提示\n\r\n\r请检查驱动器是否有报警和刚性是否满足要求");
  // The details are searched one by one, so the test does not depend on their order. Target 5.000
  // against actual 0.000 shows that the platform never moved.
  for (const char* line : {"X 电机状态：正极限:[0] 负极限:[0] 到位:[1] 使能:[1]\n\r\n\r", "X轴#reply #1V\n\r\n\r",
                           "X目标位置：5.000 mm,实际位置：0.000 mm\n\r\n\r", "允许公差：0.2500 mm\n\r\n\r",
                           "同步到位时间：5000 ms\n\r\n\r", "X轴速度：30\n\r\n\r"})
    EXPECT_NE(detail.find(line), std::string::npos) << line << "\nin\n" << detail;
}

// A quarter is exact in binary, so stopping at 0.75 for a target of 1.0 gives a deviation of
// exactly 0.25 and really tests the equal case. At 0.5 the alarm names X alone, because Y arrived.
TEST_F(CameraMoveTest, ADeviationEqualToTheToleranceIsInPosition) {
  stage.stopShortX = 0.25;
  locator->MoveCameraTo(1.0, 1.0, 1, nullptr, nullptr, 1, 0);
  EXPECT_TRUE(stage.alarms.empty());
  stage.stopShortX = 0.5;
  locator->MoveCameraTo(1.0, 1.0, 1, nullptr, nullptr, 1, 0);
  ASSERT_EQ(stage.alarms.size(), 1u);
  EXPECT_EQ(stage.alarms[0].first, "X轴未能及时到达定位点报警提示\n\r\n\r请检查驱动器是否有报警和刚性是否满足要求");
}

}  // namespace

namespace {

// ---- the repeat worker

class RepeatWorkerTest : public LocatorPassTest {
 protected:
  void SetUp() override {
    LocatorPassTest::SetUp();
    // Handles a request right where the worker posts it, as if the window answered at once, and
    // keeps the row it asked for. Tests read from requestedRows how many passes were asked for and
    // where they began.
    locator->Panel().postToPanel = [this](int message, uint64_t row, int64_t) {
      if (message == WM_LOCATE_RESULT) {
        requestedRows.push_back(static_cast<int>(row));
        locator->OnRepeatLocateRequest(static_cast<int>(row));
      }
    };
  }
  // Runs the worker's body on the test's thread with a runner of its own, so the call returns when
  // the worker is done and m_RepeatRunner is not involved.
  int RunWorker() {
    CThreadRunner runner;
    CAutoRepeatMarkLocThreadCallback worker(locator.get());
    return worker.Run(&runner);
  }
  std::vector<int> requestedRows;
};

// The repeat locate posts its pass request to the window. A request of a repeat locate
// that was stopped before the window handled it starts no pass; the panel's own requests
// start theirs whatever the repeat runner's stop flag says.
TEST_F(RepeatWorkerTest, ARequestLeftFromAStoppedRepeatLocateStartsNoPass) {
  Board(kPassBoard);
  // Written on the worker's thread and read here, hence atomic. The value -1 means that nothing
  // was posted yet, as row 0 is a real request.
  std::atomic<int> queued{-1};
  // Replaces the fixture's callback: the request is noted and not handled, which leaves it waiting
  // while the worker is stopped.
  locator->Panel().postToPanel = [&](int message, uint64_t row, int64_t) {
    if (message == WM_LOCATE_RESULT) queued = static_cast<int>(row);
  };
  ASSERT_EQ(locator->m_RepeatRunner.Start(), 1);
  // The deadline uses real time. The fixture's clock is virtual, so it would measure nothing about
  // a thread that hangs.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (queued < 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(queued, 0) << "the worker asks for its pass";
  locator->m_RepeatRunner.stopFlag = 1;  // the line stops before the window handles it
  ASSERT_TRUE(locator->m_RepeatRunner.WaitFinished(60000));
  // The worker has ended and its request is still open; the late handling below has to clear it
  // without starting a pass.
  EXPECT_EQ(locator->m_bRepeatLocatePending, 1);
  locator->OnRepeatLocateRequest(queued);
  ASSERT_TRUE(locator->m_LocateRunner.WaitFinished(60000));
  EXPECT_FALSE(locator->IsLocated(1)) << "no pass ran";
  EXPECT_EQ(locator->m_bRepeatLocatePending, 0) << "nothing is left waiting";
  EXPECT_EQ(locator->m_bRepeatLocateSucceeded, 0);
  // The panel's repeat cycle asks the same way after the line's stop left the flag set.
  locator->SetBusy(1);
  locator->SetResult(1);
  // The stop flag of the repeat runner is still set here on purpose. This request does not come
  // from the repeat worker, so the flag must not hold it back.
  locator->OnLocateResult(0);
  ASSERT_TRUE(locator->m_LocateRunner.WaitFinished(60000));
  EXPECT_TRUE(locator->IsLocated(1)) << "the panel's request starts its pass";
  locator->m_RepeatRunner.stopFlag = 0;
}

// With the setting on, a platform that is already located needs no further pass. With it off the
// same located platform is measured again from row 0, so the setting makes the difference and not
// the state.
TEST_F(RepeatWorkerTest, ALocatedPlatformNeedsNoPassWhenRepeatCutsSkipLocation) {
  Board(kPassBoard);
  locator->Run(nullptr);
  ASSERT_TRUE(locator->IsLocated(1));
  Global().NoAutoLocAsRepeatCut = 1;
  RunWorker();
  EXPECT_TRUE(requestedRows.empty());
  Global().NoAutoLocAsRepeatCut = 0;
  RunWorker();
  EXPECT_EQ(requestedRows, std::vector<int>({0}));
}

TEST_F(RepeatWorkerTest, APassOverTheScaleLimitIsRepeatedOnce) {
  Global().MarkLocatorCount = 2;
  TPassPose stretched;
  stretched.scale = 1.002;  // 0.2 %, over the 0.12 % limit
  Board(kPassBoard, stretched);
  // This callback takes the place of the fixture's, so it also has to pass the result on; without
  // that the worker would not learn how the pass ended.
  locator->Panel().sendToPanel = [this](int message, uint64_t w, int64_t l) {
    // The start message comes before the first mark is read, so the whole second pass sees the new
    // marks. Their scale of 1.0002 is 0.02 % and lies within the limit.
    if (message == WM_MARK_RECOG_START && ++passes == 2) {
      // The second pass finds the panel as it should be.
      Lay(kPassBoard);
    }
    if (message == WM_MARK_RECOG_RESULT) locator->OnMarkRecogResult(static_cast<int>(w), static_cast<int>(l));
  };
  RunWorker();
  EXPECT_EQ(requestedRows, std::vector<int>({0, 0}));
  EXPECT_EQ(locator->IsScaleWithinLimit(), 1);
  // The text is evaluated only when the expectation fails, and then there is at least one box to
  // show.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked[0].text;
}

TEST_F(RepeatWorkerTest, NoToTheRelocateQuestionStartsAtRowOne) {
  Board(kPassBoard);
  const TPoint2d second = stage.fiducials[1];
  stage.fiducials[1] = {500, 500};  // the second mark cannot be found
  std::vector<std::string> failureCaptions;
  // Replaces the box recorder's callback, so the boxes are written into its list by hand, with a
  // fixed icon and button set. Only their texts mean anything in this test.
  locator->Panel().ask = [&](const std::string& text, CMarkLocator::EIcon, CMarkLocator::EButtons, int,
                             const std::string& caption) {
    boxes.asked.push_back({text, CMarkLocator::kIconInformation, CMarkLocator::kButtonsOk, 0});
    // The failure box speaks the system's language, whatever the language setting.
    if (text == locator_text::Text(locator_text::kRecognitionFailed, res::SystemLanguage()))
      failureCaptions.push_back(caption);
    if (text == locator_text::Text(locator_text::kRelocateFrom)) {
      // The mark is put back while the question is open, so the pass that follows the answer finds
      // it.
      stage.fiducials[1] = second;
      return CMarkLocator::kAnswerNo;
    }
    return CMarkLocator::kAnswerOk;
  };
  RunWorker();
  // The first pass begins at index 0 and the one after the answer at index 1, the second list row.
  EXPECT_EQ(requestedRows, std::vector<int>({0, 1})) << "No restarts from row 1";
  EXPECT_TRUE(locator->IsLocated(1));
  EXPECT_EQ(failureCaptions,
            std::vector<std::string>({locator_text::Text(locator_text::kPromptCaption, res::SystemLanguage())}))
      << "the failed recognition is told under the prompt caption";
}

// The operator locates the panel by hand while the worker waits after a failed pass:
// when the processing goes on, the panel is located and the pass succeeded, so the
// worker neither asks where to start again nor runs another pass.
TEST_F(RepeatWorkerTest, APanelLocatedByHandDuringThePauseIsNotAskedAbout) {
  Board(kPassBoard);
  const TPoint2d second = stage.fiducials[1];
  stage.fiducials[1] = {500, 500};  // the second mark cannot be found
  // Plays the operator inside the worker's own call: the old results are reset, a full pass runs,
  // and the panel is located by the time the worker goes on.
  locator->Panel().pressPause = [&] {
    // Paused: the mark is found where it is and the panel located from the panel.
    stage.fiducials[1] = second;
    locator->ResetRecognitionResults();
    locator->Run(nullptr);
  };
  RunWorker();
  EXPECT_EQ(requestedRows, std::vector<int>({0})) << "no pass after the hand location";
  EXPECT_TRUE(locator->IsLocated(1));
  for (const auto& box : boxes.asked) EXPECT_NE(box.text, locator_text::Text(locator_text::kRelocateFrom));
}

// The repeat worker on the simulated machine: a panel whose marks are not found is pulled
// out to the unload position while the operator locates it, when the settings ask so.
class RepeatWorkerOnMachine : public RepeatWorkerTest {
 protected:
  // The order matters: the machine's files are copied first, LoadAll reads them, and the cutter is
  // opened on the loaded settings. The locator is rebuilt last, because it takes the cutter as a
  // constructor argument.
  void SetUp() override {
    RepeatWorkerTest::SetUp();
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
      std::filesystem::copy_file(file.path(), fixture.dir / file.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    // Simulated controllers and the device factory are shared by the whole test process, so they
    // are reset here and again in TearDown; another test's machine must not be found.
    platform::varnel::SimController::ResetAll();
    ResetDeviceFactory();
    ASSERT_EQ(fixture.store->LoadAll(), 1) << fixture.store->LastLoadError.Get();
    cutter = std::make_unique<DVCutter>(*fixture.store);
    cutter->SetHost(&host);
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    // The locator of the program: the executor's, with the camera of the test.
    auto panel = locator->Panel();
    locator = std::make_unique<CMarkLocator>(fixture.store.get(), cutter.get());
    locator->SetDrawing(&drawing);
    locator->SetJobMarks(&companion);
    locator->SetStage(&stage);
    locator->Panel() = panel;
    boxes.Install(*locator);
    // Set after LoadAll, which would otherwise put the files' values over them.
    Dev().FetchPosAbsX = 150;
    Dev().FetchPosAbsY = 120;
  }
  void TearDown() override {
    // The locator was given a plain pointer to the cutter, so it goes first. The cutter is closed
    // before the device factory and the controllers are reset.
    locator.reset();
    if (cutter) cutter->Close();
    cutter.reset();
    ResetDeviceFactory();
    platform::varnel::SimController::ResetAll();
    RepeatWorkerTest::TearDown();
  }
  // Where the platform stands once it stopped, relative to its origin.
  std::pair<double, double> PlatformAtRest() {
    // The platform counts as standing when two readings 50 ms apart agree within 1e-6 on both
    // axes. The huge start values keep the first reading from matching, a failed read is skipped,
    // and 2000 rounds bound the wait at 100 s of virtual time.
    double x = 0, y = 0, lastX = 1e300, lastY = 1e300;
    for (int i = 0; i < 2000; ++i) {
      clock.Advance(50);
      if (!cutter->GetPlatformPosition(&x, &y)) continue;
      if (std::fabs(x - lastX) < 1e-6 && std::fabs(y - lastY) < 1e-6) break;
      lastX = x;
      lastY = y;
    }
    return {x, y};
  }
  // Runs the worker on a panel whose marks are found only after the operator's help.
  void LocateWithHelp() {
    // The list is built from the full drawing and the real marks are then taken away, so the first
    // pass fails at its first mark.
    Board(kPassBoard);
    const std::vector<TPoint2d> marks = stage.fiducials;
    stage.fiducials.clear();
    locator->Panel().ask = [&](const std::string& text, CMarkLocator::EIcon, CMarkLocator::EButtons, int,
                               const std::string&) {
      if (text == locator_text::Text(locator_text::kRecognitionFailed, res::SystemLanguage())) failureBoxes++;
      if (text == locator_text::Text(locator_text::kRelocateFrom)) {
        // Taken while the question is open, the moment at which the panel should be within the
        // operator's reach.
        atFailure = PlatformAtRest();
        stage.fiducials = marks;  // the operator put the panel right
        return CMarkLocator::kAnswerYes;
      }
      return CMarkLocator::kAnswerOk;
    };
    RunWorker();
  }

  executor_test::RecordingHost host;
  std::unique_ptr<DVCutter> cutter;
  std::pair<double, double> atFailure{0, 0};
  int failureBoxes = 0;
};

TEST_F(RepeatWorkerOnMachine, AFailedLocationPullsThePanelOutWhenAsked) {
  Global().RecogniseFailPullOut = 1;
  double ox = 0, oy = 0;
  ASSERT_NE(cutter->Mcc(), nullptr);
  // The unload position is set in absolute coordinates, while PlatformAtRest reports relative to
  // the origin. Subtracting the origin makes the two comparable.
  cutter->Mcc()->GetOrigin1(&ox, &oy);
  LocateWithHelp();
  EXPECT_EQ(failureBoxes, 1);
  EXPECT_NEAR(atFailure.first, 150 - ox, 0.01) << "at the unload position while the operator helps";
  EXPECT_NEAR(atFailure.second, 120 - oy, 0.01);
  EXPECT_TRUE(locator->IsLocated(1));
}

// The counterpart of the test above: the same failure with the setting off must leave the platform
// where it stood before the worker ran.
TEST_F(RepeatWorkerOnMachine, WithoutTheSettingThePanelStaysUnderTheCamera) {
  Global().RecogniseFailPullOut = 0;
  const std::pair<double, double> before = PlatformAtRest();
  LocateWithHelp();
  EXPECT_EQ(failureBoxes, 1);
  EXPECT_NEAR(atFailure.first, before.first, 0.01);
  EXPECT_NEAR(atFailure.second, before.second, 0.01);
}

// The worker tries once to show the window. When none comes up it ends without a pass and without
// a box, and the second run shows that nothing of this is remembered.
TEST_F(RepeatWorkerTest, WithoutTheVisionWindowThePanelIsNotLocated) {
  Board(kPassBoard);
  stage.hasVisionWindow = false;
  RunWorker();
  EXPECT_EQ(stage.windowShows, 1);
  EXPECT_TRUE(requestedRows.empty()) << "no pass is asked for";
  EXPECT_FALSE(locator->IsLocated(1));
  EXPECT_TRUE(boxes.asked.empty());
  stage.hasVisionWindow = true;
  RunWorker();
  EXPECT_EQ(requestedRows, std::vector<int>({0}));
  EXPECT_TRUE(locator->IsLocated(1));
}

}  // namespace

namespace {

// ---- keys and the deformation view

TEST_F(LocatorPassTest, KeysStepThroughTheMarksAndPostCtrlWithTheKeyCode) {
  std::vector<std::pair<uint64_t, int64_t>> posts;
  locator->Panel().postVisionCommand = [&posts](uint64_t code, int64_t l) {
    posts.push_back({code, l});
    return true;
  };
  // Sent before any mark is drawn. The key counts as handled although there is no row to go to, so
  // neither a move nor a box may follow.
  EXPECT_EQ(locator->OnKeyDown(0x24, true), 1) << "Ctrl+Home with an empty list is taken and does nothing";
  EXPECT_EQ(stage.moves, 0);
  EXPECT_TRUE(boxes.asked.empty());
  Board(kPassBoard);
  locator->List().Select(3);
  // Ctrl+Page Down is the step to the next mark, and from the last of four rows it wraps to the
  // first.
  EXPECT_EQ(locator->OnKeyDown(0x22, true), 1);
  EXPECT_EQ(locator->List().Selected(), 0);
  EXPECT_EQ(locator->OnKeyDown(0x22, false), 0) << "Page Down without Ctrl is not a locator key";
  EXPECT_EQ(locator->OnKeyDown(0x72, true), 1);
  ASSERT_EQ(posts.size(), 1u);
  // The key code travels with 0x100 added, so 0x72 arrives as 0x172.
  EXPECT_EQ(posts[0], std::make_pair(uint64_t{1005}, int64_t{0x72 + 0x100}));
  EXPECT_EQ(locator->OnKeyDown(0x41, false), 0);
  // F5 and F9 bring the vision window up before their posts; no view, no window.
  EXPECT_EQ(locator->OnKeyDown(0x74, false), 1);
  EXPECT_EQ(stage.windowShows, 1);
  EXPECT_EQ(posts.back(), std::make_pair(uint64_t{1008}, int64_t{0}));
  EXPECT_EQ(locator->OnKeyDown(0x78, false), 1);
  EXPECT_EQ(stage.windowShows, 2);
  EXPECT_EQ(posts.back(), std::make_pair(uint64_t{1006}, int64_t{0}));
  // Without an active view F9 is still reported as handled, but it neither shows the window nor
  // posts anything.
  locator->Panel().hasActiveView = [] { return false; };
  const size_t postsBefore = posts.size();
  EXPECT_EQ(locator->OnKeyDown(0x78, false), 1);
  EXPECT_EQ(stage.windowShows, 2);
  EXPECT_EQ(posts.size(), postsBefore);
}

TEST_F(LocatorPassTest, F8AppliesAndTheDeformationViewLeavesTheCuttingResultsAlone) {
  Board(kPassBoard);
  // The marks are filled in by hand as a finished pass would leave them, so F8 has something to
  // fit without a camera move.
  for (int i = 0; i < 4; ++i) {
    locator->m_GlobalMarks1.SetMeasured(i, stage.fiducials[i].x, stage.fiducials[i].y);
    locator->m_GlobalMarks1.m_bRecognised[i] = 1;
  }
  EXPECT_EQ(locator->OnKeyDown(0x77, false), 1);
  ASSERT_TRUE(locator->IsLocated(1));
  // The fitted values are kept before the angle is replaced below; the view has to show this angle
  // while the replaced one stays untouched.
  const double offset = locator->m_GlobalMarks1.m_dOffsetX, angle = locator->m_GlobalMarks1.m_dAngle;
  // A value the fit could not give, so an overwrite by the view would be noticed.
  locator->m_GlobalMarks1.m_dAngle = 0.25;  // as location while cutting leaves it (degrees)
  locator->List().Select(0);
  locator->OnViewDeformation();
  EXPECT_EQ(locator->m_GlobalMarks1.m_dAngle, 0.25) << "viewing never overwrites what cutting uses";
  EXPECT_EQ(locator->m_GlobalMarks1.m_dOffsetX, offset);
  EXPECT_NEAR(locator->m_shownDeformation.angle, angle, 1e-12);
}

}  // namespace

namespace {

// The position asked for is 0.004 beside the design mark and is still taken as that mark. The
// offsets are measured from the design position, so 10.05 and 9.98 against 10 give 0.05 and -0.02.
TEST_F(LocatorPassTest, LocationWhileCuttingReadsTheMarkUnderTheCameraOrClearsTheFlag) {
  Board({{10, 10}}, TPassPose{0, 0, 0, 1});
  stage.fiducials = {{10.05, 9.98}};
  stage.absX = 10;
  stage.absY = 10;
  EXPECT_EQ(locator->LocateAtPosition(10.004, 10), 1);
  EXPECT_NEAR(locator->m_GlobalMarks1.m_dOffsetX, 0.05, 1e-9);
  EXPECT_NEAR(locator->m_GlobalMarks1.m_dOffsetY, -0.02, 1e-9);
  EXPECT_TRUE(locator->IsLocated(1));
  stage.fiducials.clear();
  const uint64_t start = clock.TickMs();
  EXPECT_EQ(locator->LocateAtPosition(10, 10), 0);
  // Three tries have two pauses of 300 ms between them.
  EXPECT_EQ(clock.TickMs() - start, 600u) << "three tries, 300 ms apart";
  EXPECT_FALSE(locator->IsLocated(1)) << "later points map unchanged";
}

}  // namespace

namespace {

// ---- checks of the pass: vacuum, other vision models, camera axis, languages

TEST_F(LocatorPassTest, AVacuumThatIsNotReadyStopsThePassWithLampsAndABox) {
  Global().UseVacuumTest = 1;
  std::vector<std::pair<int, bool>> bits;
  locator->Panel().setOutputBit = [&bits](int bit, bool on) { bits.push_back({bit, on}); };
  Board(kPassBoard);
  // Platform 1 is watched on input 8.
  stage.inputs[8] = false;
  locator->Run(nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 2);
  EXPECT_FALSE(locator->IsLocated(1));
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[0].text, locator_text::Text(locator_text::kVacuumNg));
  // The first box is the vacuum check's own. The second comes from OnMarkRecogResult, which is
  // handed reason 2.
  EXPECT_EQ(boxes.asked[1].text, locator_text::Text(locator_text::kAbortedByUser)) << "reason 2 as the panel tells it";
  const std::vector<std::pair<int, bool>> expected = {{2, true},  {7, true},  {3, false}, {4, false},
                                                      {2, false}, {3, false}, {7, false}, {4, true}};
  EXPECT_EQ(bits, expected);
  // Machine type 2 has no vacuum check; vacuum on lets the pass through.
  for (const auto& [type, input] : {std::pair{2, false}, std::pair{0, true}}) {
    results.clear();
    Dev().AxisCtrlMode = type;
    stage.inputs[8] = input;
    locator->ResetRecognitionResults();
    locator->Run(nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, 0) << "machine type " << type;
  }
}

TEST_F(LocatorPassTest, AMarkNotFoundWithItsModelIsTriedWithEveryOtherModel) {
  // The process number keeps test programs that run at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "locator_models_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir + "/VisionData");
  // b.ini is created before a.ini, so the expected order can only come from sorting, and notes.txt
  // must be left out for its extension.
  for (const char* name : {"b.ini", "a.ini", "notes.txt"}) std::ofstream(dir + "/VisionData/" + name) << "x";
  locator->SetProgramDir(dir);
  Global().UseMarkPointBindMode = 1;
  Board(kPassBoard);
  // The stage yields results with this model alone, the last one in the order of trials.
  stage.needsModel = "/b.ini";
  locator->Run(nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 1) << "without the setting no other model is tried";
  Global().MarkLocatorFaileMoreModeRecognise = 1;
  results.clear();
  stage.loadedModels.clear();
  locator->ResetRecognitionResults();
  locator->Run(nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].second, 0);
  // At least three, since later marks may load models again; the first three already show the
  // order.
  ASSERT_GE(stage.loadedModels.size(), 3u);
  EXPECT_EQ(stage.loadedModels[0], dir + "/HexSightPara.ini") << "the row's own model first";
  EXPECT_EQ(stage.loadedModels[1], dir + "/VisionData/a.ini") << "then the others in order, the row's skipped";
  EXPECT_EQ(stage.loadedModels[2], dir + "/VisionData/b.ini");
  std::filesystem::remove_all(dir);
}

// The same stage state is read twice. Without the camera axis X is the platform's 10 - 5 = 5; with
// it, motor 8 less the origin, 25 - 5 = 20. Y comes from the platform in both cases and stays 10.
TEST_F(LocatorPassTest, ACameraOnItsOwnAxisMeasuresXFromMotorEight) {
  Board({{10, 10}}, TPassPose{0, 0, 0, 1});
  stage.absX = stage.absY = 10;  // the mark in the image centre
  stage.originX = 5;
  stage.motor8 = 25;
  // RecogniseAtCamera measures the selected row, so the row is selected here in place of a pass.
  locator->List().Select(0);
  ASSERT_EQ(locator->RecogniseAtCamera(1), 1);
  EXPECT_NEAR(locator->m_GlobalMarks1.MeasuredX(0), 5, 1e-9) << "the platform's own X without a camera axis";
  Global().HaveCCDAxis = 1;
  ASSERT_EQ(locator->RecogniseAtCamera(1), 1);
  EXPECT_NEAR(locator->m_GlobalMarks1.MeasuredX(0), 20, 1e-9) << "motor 8 less the platform's origin";
  EXPECT_NEAR(locator->m_GlobalMarks1.MeasuredY(0), 10, 1e-9);
}

// A camera axis that does not reach its target within the time-out is reported with the
// detail of both motors, under the prompt caption, and logged.
TEST_F(LocatorPassTest, ACameraAxisTimeOutIsReportedUnderThePromptCaption) {
  Dev().MoveToBlockPosTol = 0.01;
  Dev().MoveToSxySyncTimeout = 200;
  // Motor 8 answers no position: the camera never gets there.
  locator->MoveCameraAxisTo(40, 30, 1, nullptr);
  ASSERT_EQ(boxes.asked.size(), 1u);
  const std::string format = locator_text::Text(locator_text::kCameraAxisTimeout);
  // The first line of the text is filled in with platform number 1. Finding it at position 0 of
  // the box means that the box starts with it.
  const std::string heading = locator_text::Format(format.substr(0, format.find('\n')).c_str(), 1);
  EXPECT_EQ(boxes.asked[0].text.rfind(heading, 0), 0u) << boxes.asked[0].text;
  EXPECT_EQ(boxes.asked[0].caption, locator_text::Text(locator_text::kPromptCaption));
  EXPECT_NE(boxes.asked[0].caption, "Corvane");
  EXPECT_EQ(boxes.asked[0].icon, CMarkLocator::kIconInformation);
  EXPECT_EQ(boxes.asked[0].timeoutMs, 0) << "no time limit";
}

// In traditional Chinese the camera-axis time-out box and the per-mark line of the scale
// check read as their traditional texts are given, the simplified characters among them
// included.
TEST_F(LocatorPassTest, TheTraditionalTimeOutBoxAndMarkLineKeepTheirCharacters) {
  process_test::LogRecorder log;
  // The interface language belongs to the whole program, so it is kept here and restored before
  // the expectations, where a failing assertion could leave the test early.
  const int language = res::InterfaceLanguage();
  res::SetInterfaceLanguage(2);
  fixture.store->Settings.Info.Language = 2;
  Dev().MoveToBlockPosTol = 0.01;
  Dev().MoveToSxySyncTimeout = 200;
  // Called before the pass, so the time-out box is the first one recorded and asked[0] is the
  // right one to read.
  locator->MoveCameraAxisTo(40, 30, 1, nullptr);
  Board(kPassBoard);
  locator->Run(nullptr);
  ASSERT_TRUE(locator->IsLocated(1));
  // Writes the line with the theoretical and actual position of each mark that the log is searched
  // for below.
  locator->CheckScaleWithQuestion();
  res::SetInterfaceLanguage(language);
  ASSERT_FALSE(boxes.asked.empty());
  const std::string& box = boxes.asked[0].text;
  EXPECT_EQ(box.rfind("平臺1未到達指定位置：\n[相對]目标位置:(", 0), 0u) << box;
  for (const char* part : {") 实际位置:(", "\n[绝对]目標位置:(", ")實際位置:(", " 允许公差：[", " 超时时间：["})
    EXPECT_NE(box.find(part), std::string::npos) << part << "\nin\n" << box;
  EXPECT_TRUE(log.Has(locator_text::Format("理论值：[%d] (%.3f,%.3f)->实际值：(", 1, locator->m_GlobalMarks1.DesignX(0),
                                           locator->m_GlobalMarks1.DesignY(0))));
}

// The local-location box is locked while a recognition runs; its result gives it back
// to a job that locates by its modules, and only to such a job.
TEST_F(LocatorPassTest, TheRecognitionResultGivesTheLocalLocationBoxBackToAModuleJob) {
  int updates = 0;
  locator->Panel().updatePanel = [&updates] { ++updates; };
  for (const int modeWord : {1, 0}) {
    SCOPED_TRACE(modeWord);
    locator->m_nModeWord = modeWord;
    locator->SetLocalLocateEnabled(0);
    EXPECT_EQ(locator->m_bLocalLocateEnabled.load(), 0);
    // Read after the box was locked, so only refreshes caused by the result are counted.
    const int before = updates;
    locator->OnMarkRecogResult(1, 0);
    EXPECT_EQ(locator->m_bLocalLocateEnabled.load(), modeWord != 0 ? 1 : 0);
    EXPECT_EQ(updates > before, modeWord != 0) << "the panel shows it";
  }
}

TEST_F(LocatorPassTest, TheLocateThreadSpeaksTheLanguageSetting) {
  res::SetInterfaceLanguage(3);
  fixture.store->Settings.Info.Language = 1;
  // The pass runs on a thread of its own with language setting 1, while the interface language is
  // 3. The box must follow the setting, and the text looked up on this thread afterwards must
  // still be English.
  std::thread([this] { locator->Run(nullptr); }).join();
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked[0].text, "没有要识别的选中项");
  EXPECT_EQ(locator_text::Text(locator_text::kNothingToRecognise), "There are no selected items to recognise")
      << "the program's language is left alone";
  res::SetInterfaceLanguage(1);
}

TEST_F(LocatorPassTest, TheRotationLimitRefusesOnlyALocatedPanelTurnedTooFar) {
  Board(kPassBoard);
  // The check of the panel's start, through the locator's interface.
  IMarkLocator& asked = *locator;
  // The condition is put together from the interface's own answers: marks present, platform
  // located, check switched on, and the angle's size strictly over the limit.
  const auto allowed = [&asked] {
    double limit = 0;
    const bool located = asked.IsLocated(1) || asked.IsModuleLocated(1);
    return !(asked.MarkCount() > 0 && located && asked.AngleCheck(&limit) && std::fabs(asked.LocatedAngle()) > limit);
  };
  struct TCase {
    bool located;
    int check;
    double degrees, limit;
    bool allowed;
  } cases[] = {{true, 1, 1.0, 1.0, true},    {true, 1, 1.01, 1.0, false}, {true, 1, -1.01, 1.0, false},
               {true, 1, 1.0, -0.5, false},  {true, 0, 5.0, 1.0, true},   {false, 1, 5.0, 1.0, true}};
  for (const TCase& c : cases) {
    locator->m_bGlobalLocated1 = c.located;
    Global().CheckRotate = c.check;
    Global().Rotate = c.limit;
    // The shown angle is stored in radians, while LocatedAngle and the limit are compared in
    // degrees.
    locator->m_shownDeformation.angle = c.degrees * 3.1415926535898 / 180;
    EXPECT_EQ(allowed(), c.allowed) << c.degrees << " against " << c.limit;
  }
  locator->RebuildMarkList();
  // Set again after the rebuild, so the empty list is the reason for the answer and not an
  // unlocated platform.
  locator->m_bGlobalLocated1 = 1;
  EXPECT_TRUE(allowed()) << "no marks, no limit";
}

// A clock whose retry pause lasts until the repeat worker asked to stop has ended.
class RetryClock final : public platform::Clock {
 public:
  explicit RetryClock(CThreadRunner& runner) : m_runner(runner) {}
  uint64_t TickMs() override { return m_tick; }
  void SleepMs(uint32_t ms) override {
    // The retry pause is recognised by its length of 600 ms. During it the clock waits for the
    // worker to end, so the second start does not depend on thread timing; other sleeps just move
    // the tick on. Changing the length of the pause means changing it here too.
    if (ms == 600) m_runner.WaitFinished(10000);
    m_tick += ms;
  }
  platform::LocalDateTime LocalTimeMs() override { return {}; }
  bool IsVirtual() const override { return true; }

 private:
  CThreadRunner& m_runner;
  uint64_t m_tick = 0;
};

TEST_F(LocatorPassTest, TheRepeatWorkerStartIsRetriedOnceInTheCustomerWorkMode) {
  // Created unsignalled, so the worker stays at its pause and is certain to be running when the
  // next start is tried.
  auto pause = std::make_shared<platform::Event>(true, false);  // paused: the worker waits
  locator->SetPauseEvent(pause);
  Board(kPassBoard);
  ASSERT_EQ(locator->StartLocateThread(), 1);
  EXPECT_EQ(locator->StartLocateThread(), 0) << "a running worker cannot start again";
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, "启动定位线程失败，请及时处理！");
  Dev().TeldaVerson = 1;
  {
    RetryClock retry(locator->m_RepeatRunner);
    // Declared after the clock it installs, so at the end of the block it is taken out before that
    // clock is destroyed.
    platform::ScopedClock installedRetry(retry);
    EXPECT_EQ(locator->StartLocateThread(), 1) << "the running worker is stopped and the start retried";
  }
  EXPECT_EQ(boxes.asked.size(), 1u);
  // The worker started by the retry is still held at the pause. It is stopped and waited for,
  // because it uses the locator and the fixture's data.
  locator->m_RepeatRunner.stopFlag = 1;
  EXPECT_TRUE(locator->m_RepeatRunner.WaitFinished(10000));
}

// A failed module fit names the module in the interface language.
TEST_F(LocatorPassTest, AFailedModuleFitNamesTheModuleInTheInterfaceLanguage) {
  const int kept = res::InterfaceLanguage();
  const std::pair<int, std::string> cases[] = {
      {0, ", current ModuleNum:2"}, {1, ",当前ModuleNum:2"}, {2, ",目前ModuleNum:2"}};
  for (const auto& [language, tail] : cases) {
    res::SetInterfaceLanguage(language);
    // One recognised mark for each head: no fit within the deviation.
    TMarkData set;
    set.Reset();
    set.m_nModuleNum = 2;
    // The marks alternate between the heads, so two marks leave one for each. Both lie exactly at
    // their design positions; it is the number of marks that does not allow a fit.
    for (int i = 0; i < 2; ++i) {
      set.AppendMark(10.0 * i, 0, 0);
      set.SetMeasured(i, 10.0 * i, 0);
      set.m_bRecognised[i] = 1;
    }
    CProjection head1;
    CProjection head2;
    EXPECT_EQ(locator->CalcDualHeadModuleResult(set, head1, head2, true), 0);
    ASSERT_FALSE(boxes.asked.empty());
    // The box consists of the general text and the module's number, and both parts must be in the
    // language under test.
    EXPECT_EQ(boxes.asked.back().text, locator_text::Text(locator_text::kDeviationExcess, language) + tail) << language;
  }
  res::SetInterfaceLanguage(kept);
}

// The failed start shows its one text whatever the interface language.
TEST_F(LocatorPassTest, TheFailedWorkerStartShowsOneTextInEveryLanguage) {
  const int kept = res::InterfaceLanguage();
  auto pause = std::make_shared<platform::Event>(true, false);
  locator->SetPauseEvent(pause);
  Board(kPassBoard);
  ASSERT_EQ(locator->StartLocateThread(), 1);
  for (const int language : {0, 1, 2}) {
    res::SetInterfaceLanguage(language);
    EXPECT_EQ(locator->StartLocateThread(), 0);
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked.back().text, "启动定位线程失败，请及时处理！") << language;
  }
  res::SetInterfaceLanguage(kept);
  // The first worker was held at the pause all the time to make each further start fail; it has to
  // end before the locator is destroyed.
  locator->m_RepeatRunner.stopFlag = 1;
  EXPECT_TRUE(locator->m_RepeatRunner.WaitFinished(10000));
}

}  // namespace

namespace {

// ---- dual-head fits and cutting without marks

TEST_F(LocatorPassTest, DualHeadFitsGiveEachHeadItsOwnTransform) {
  Dev().AxisCtrlMode = 2;
  fixture.store->CoilAutoProc.Info.WorkMode = 2;
  // Four selected drawing marks become eight rows, as each one is measured once by each head.
  for (const TPoint2d& p : kPassBoard) drawing.selection.push_back(drawing.Add(p.x, p.y));
  locator->BuildMarkList(0);
  ASSERT_EQ(locator->m_GlobalMarks1.m_nMarkCount, 8) << "the selected marks, once per head";
  const TPassPose head1{0.30, -0.20, 0.05, 1.0002};
  const TPassPose head2{-0.10, 0.40, -0.02, 1.0030};  // 0.3 %: over the scale limit
  for (int i = 0; i < 8; ++i) {
    // Even rows belong to head 1 and odd rows to head 2, so the two poses are mixed row by row,
    // just as the fit has to separate them again.
    const TPoint2d m = (i % 2 ? head2 : head1).Apply(locator->m_GlobalMarks1.DesignX(i), locator->m_GlobalMarks1.DesignY(i));
    locator->m_GlobalMarks1.SetMeasured(i, m.x, m.y);
    locator->m_GlobalMarks1.m_bRecognised[i] = 1;
  }
  ASSERT_EQ(locator->CalcDualHeadResult(), 1);
  EXPECT_NEAR(stage.originX, 0.30, 1e-6) << "the origin follows head 1";
  EXPECT_NEAR(stage.originY, -0.20, 1e-6);
  EXPECT_EQ(locator->m_GlobalMarks1.State(), "[Y]");
  EXPECT_EQ(locator->m_GlobalMarks1.State2(), "[B]");
  // Head 1 is off by 0.02 % and head 2 by 0.30 %. The larger value is kept, and the two states
  // differ because only head 2 is over the limit.
  EXPECT_NEAR(locator->m_GlobalMarks1.m_dScaleDev[0], 0.30, 1e-3) << "the larger of the two heads";
  for (const TPoint2d p : {TPoint2d{20, 20}, TPoint2d{150, 100}}) {
    double x = 0, y = 0;
    locator->m_pProjPlat1->Transform(p.x, p.y, x, y);
    EXPECT_NEAR(x, head1.Apply(p.x, p.y).x - stage.originX, 1e-6);
    EXPECT_NEAR(y, head1.Apply(p.x, p.y).y - stage.originY, 1e-6);
    locator->m_pProjPlat2->Transform(p.x, p.y, x, y);
    EXPECT_NEAR(x, head2.Apply(p.x, p.y).x - stage.originX, 1e-6);
    EXPECT_NEAR(y, head2.Apply(p.x, p.y).y - stage.originY, 1e-6);
  }
  EXPECT_NEAR(locator->m_dOffsetX2, -0.10 - 0.30, 1e-6) << "head 2's offset, measured after the origin moved";
  EXPECT_NEAR(locator->m_dOffsetX, 0, 1e-6);
  // An unmeasured head-2 mark: no fit at all, the transforms stay.
  locator->m_GlobalMarks1.m_bRecognised[5] = 0;
  double before = 0, unused = 0;
  locator->m_pProjPlat2->Transform(20, 20, before, unused);
  EXPECT_EQ(locator->CalcDualHeadResult(), 0);
  double after = 0;
  locator->m_pProjPlat2->Transform(20, 20, after, unused);
  // Compared exactly and not within a tolerance: a refused fit must not touch the old transform at
  // all.
  EXPECT_EQ(before, after);
}

// A roll section's fresh start: the last fits, of both platforms and of every module,
// no longer act; each maps a point onto itself and no platform counts as located.
TEST_F(LocatorPassTest, ResettingTheTransformsLeavesEveryFitTheIdentity) {
  Board(kPassBoard, TPassPose{});
  ASSERT_EQ(locator->Run(nullptr), 1);
  ASSERT_TRUE(locator->IsLocated(1));
  double x = 0, y = 0;
  locator->m_pProjPlat1->Transform(120, 40, x, y);
  // Shows that the fit is not the identity already; without this the checks after the reset would
  // prove nothing.
  ASSERT_GT(std::hypot(x - 120, y - 40), 1e-3) << "the fit moves points before the reset";
  *locator->m_pProjPlat2 = *locator->m_pProjPlat1;
  locator->m_ModuleProj.push_back(std::make_unique<CProjection>(*locator->m_pProjPlat1));

  locator->ResetTransforms(false);
  EXPECT_FALSE(locator->IsLocated(1));
  EXPECT_FALSE(locator->IsLocated(2));
  const CProjection* fits[] = {locator->m_pProjPlat1.get(), locator->m_pProjPlat2.get(),
                               locator->m_ModuleProj.back().get()};
  for (const CProjection* fit : fits) {
    // The origin shows a leftover shift, the other two points a leftover turn or scale.
    for (const TPoint2d p : {TPoint2d{120, 40}, TPoint2d{-30, 75}, TPoint2d{0, 0}}) {
      fit->Transform(p.x, p.y, x, y);
      EXPECT_NEAR(x, p.x, 1e-9);
      EXPECT_NEAR(y, p.y, 1e-9);
    }
  }
}

TEST_F(LocatorPassTest, CuttingWithoutMarksScalesEachPlatformByItsSettings) {
  Global().PlatOffsetX = 0.001;
  Global().PlatOffsetY = -0.002;
  Global().PlatOffsetX2 = 0.004;
  fixture.store->ControlPara.Info.ReduceExpand = 1;
  fixture.store->ControlPara.Info.ReduceExpandX = 0.0005;
  fixture.store->ControlPara.Info.ReduceExpandY = 0;
  fixture.store->CoilAutoProc.Info.ReduceEpand = 0;
  struct TCase {
    int controlScaling;
    // The scaling of the control settings is added to the platform's own offset: 0.001 + 0.0005 =
    // 0.0015 in X, so 100 maps to 100.15. Without it 100 maps to 100.1. Y is -0.002 in both cases,
    // so 40 maps to 39.92.
    double sx1, sy1;
  } cases[] = {{1, 0.0015, -0.002}, {0, 0.001, -0.002}};
  for (const TCase& c : cases) {
    ASSERT_EQ(locator->LocateWithoutMarks(c.controlScaling), 1);
    EXPECT_TRUE(locator->IsLocated(1));
    EXPECT_EQ(locator->m_GlobalMarks1.m_nMarkCount, 4);
    double x = 0, y = 0;
    ASSERT_TRUE(locator->MapPoint(100, 40, x, y, nullptr));
    EXPECT_NEAR(x, 100 * (1 + c.sx1), 1e-9) << c.controlScaling;
    EXPECT_NEAR(y, 40 * (1 + c.sy1), 1e-9);
    // Platform 2 takes neither platform 1's offset nor the control scaling: 100 maps to 100.4 in
    // both rounds.
    locator->m_pProjPlat2->Transform(100, 40, x, y);
    EXPECT_NEAR(x, 100 * 1.004, 1e-9) << "platform 2 by its own offsets";
  }
}

}  // namespace

namespace {

// ---- the repeat worker's lights and reject counting

TEST_F(RepeatWorkerTest, TheLightsGoOnBeforeThePassAndRejectedPanelsAreCounted) {
  Dev().HavePowerLight = 1;
  Dev().PowerLightCh = 1;
  Dev().PowerLightCh2 = 2;
  Dev().PowerLightValue = 255;
  Dev().PowerLightValue2 = 128;
  std::vector<std::pair<int, int>> lights;
  locator->Panel().setLightChannel = [&lights](int channel, int level) { lights.push_back({channel, level}); };
  Dev().TeldaVerson = 1;
  fixture.store->DpaPara.Info.bUseMarkFailed = 1;
  // Two rejected panels are allowed on platform 1, so the first run counts down to 1 and the
  // second reaches the limit.
  fixture.store->DpaPara.Info.nAramMarkCount1 = 2;
  int pauses = 0;
  locator->Panel().pressPause = [&pauses] { ++pauses; };
  TPassPose stretched;
  stretched.scale = 1.002;  // always over the scale limit
  // No pass can pass the scale check here, so each run of the worker ends with a panel that is
  // thrown out.
  Board(kPassBoard, stretched);
  boxes.answers = {CMarkLocator::kAnswerCancel};
  RunWorker();
  EXPECT_EQ(lights, (std::vector<std::pair<int, int>>{{1, 255}, {2, 128}}));
  const auto m47 = [this] { return std::count(stage.sent.begin(), stage.sent.end(), "M47=1"); };
  EXPECT_EQ(m47(), 0) << "one panel of two thrown out";
  EXPECT_EQ(locator->m_nRejectsLeft[0], 1);
  // The scripted answer is given anew for the second run, which asks the same question again.
  boxes.answers = {CMarkLocator::kAnswerCancel};
  // An English interface and language setting.
  res::SetInterfaceLanguage(3);
  fixture.store->Settings.Info.Language = 3;
  RunWorker();
  res::SetInterfaceLanguage(1);
  EXPECT_EQ(m47(), 1) << "the second one stops the line";
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, "平台1已达到抛出定位失败板数量！") << "the same text in every language";
  // The signal is taken back after it was given, so the last thing sent is the reset.
  EXPECT_EQ(stage.sent.back(), "M47=0");
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(locator->m_nRejectsLeft[0], 2) << "the counter is reloaded";
}

}  // namespace

namespace {

TEST_F(LocatorPassTest, TheLowCameraLoadsTheModelsOfTheMirrorSettingsByRow) {
  const std::string dir = ::testing::TempDir() + "locator_low_" + std::to_string(::getpid());
  locator->SetProgramDir(dir);
  Board({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  Dev().HighAndLowPowerMirror = 1;
  Dev().RightCCDID = 1;
  // The camera in use is the right one, which makes it the low camera of the mirror settings.
  Dev().UsingCCDID = 1;
  Dev().LocatorMode = 2;
  Dev().LocatorMode12 = std::string("first");
  Dev().LocatorMode13 = std::string("second");
  Dev().LocatorMode14 = std::string("third");
  Dev().LocatorMode15 = std::string("rest");
  // Rows 0 to 2 have a model each, and the rows from 3 on share the fourth. Five rows are needed
  // to see the fourth name used twice.
  for (int row : {0, 1, 2, 3, 4}) ASSERT_EQ(locator->LoadVisionModelForRow(row), 1);
  const std::vector<std::string> expected = {dir + "/VisionData/first.ini", dir + "/VisionData/second.ini",
                                             dir + "/VisionData/third.ini", dir + "/VisionData/rest.ini",
                                             dir + "/VisionData/rest.ini"};
  EXPECT_EQ(stage.loadedModels, expected);
  Dev().UsingCCDID = 0;  // the high camera keeps the rows' own models
  stage.loadedModels.clear();
  locator->LoadVisionModelForRow(0);
  EXPECT_EQ(stage.loadedModels, std::vector<std::string>{dir + "/HexSightPara.ini"});
}

}  // namespace
