// Moves that wait, on a controller whose positions and replies are scripted: the move
// to a block with its corrections, its failures (which stop the job) and its alarms,
// and the single-axis and Z waits.
#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "platform/core/clock.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using executor_test::ScriptedMcc;
using executor_test::ScriptedStage;
using executor_test::StoreFixture;

// Gives each test a fresh cutter on a scripted stage, with a block at (30, 40), a tolerance of
// 0.01 and a time-out of 2000 ms. Tests set the positions and replies to come and then check the
// commands, alarms and stops.
class Moves : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        auto s = std::make_unique<ScriptedStage>();
        stage = s.get();
        // The cutter takes ownership here, so the raw pointer has to be saved first; it is valid
        // until TearDown resets the cutter.
        cutter->SetMotionController(std::move(s));
        cutter->SetHost(&host);
        // Every query without a scripted reply gets "0", so status words show no limit. The
        // firmware date is late enough for the interference check to run by default.
        stage->Fallback([](const std::string& c) { return c == "VER" ? std::string("MCC:20220315") : "0"; });
        block.m_fCenterX = 30;
        block.m_fCenterY = 40;
        Dev().MoveToBlockPosTol = 0.01;
        Dev().MoveToSxySyncTimeout = 2000;
    }
    void TearDown() override {
        // The cutter goes first, while the logger, the host and the clock still exist.
        cutter.reset();
        CLogger::DestroyInstance();
    }
    // Counts commands that begin with the prefix, so "MoveXY1" finds moves to any coordinates.
    int Count(const std::string& prefix) {
        int n = 0;
        for (const std::string& c : stage->Commands()) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Must be declared before the ScopedClock that refers to it, as members are destroyed in
    // reverse order. Time-outs of seconds then pass without real waiting.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    RecordingHost host;
    NoticeRecorder notices;
    std::unique_ptr<DVCutter> cutter;
    ScriptedStage* stage = nullptr;
    DVBlock block;
};

// Once the listed places are used up the stage reads as being at its target, so the first poll
// already returns 1.
TEST_F(Moves, ABlockReachedAtOnceNeedsNoFurtherQuery) {
    stage->places = {{0, 0}};  // the read before the move
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 1);
    EXPECT_EQ(stage->Commands().front(), "MoveXY1 30.0000,40.0000");
    EXPECT_EQ(stage->CountOf("#1MS"), 1) << "only the status check after the start";
    EXPECT_EQ(stage->CountOf("#2MS"), 1);
    // Arrival returns before the interference check, so the counts are never asked for.
    EXPECT_EQ(Count("#1V"), 0);
    EXPECT_DOUBLE_EQ(cutter->LastBlockYDistance(), 40);
    EXPECT_EQ(host.stops, 0);
}

TEST_F(Moves, AnAxisOnItsLimitFailsTheMoveAndStopsTheJob) {
    stage->places = {{0, 0}, {5, 5}};
    stage->stayAtLast = true;
    // The first reply answers the check right after the start, the second the first poll. The
    // limit must still be set when it is read again a second later, otherwise the move would go
    // on.
    stage->Reply("#1MS", {"0", "1"});  // the X axis runs onto its positive limit
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].first, "轴极限报警");
    EXPECT_EQ(host.alarms[0].second, "移动块位置时，X轴碰到正极限,");
    EXPECT_EQ(host.stops, 1) << "the process panel's stop";

    // Any language other than 1 and 2 selects English.
    store->Settings.Info.Language = 3;
    cutter->SelectPlatform(2);
    host.alarms.clear();
    stage->Reply("#1MS", {"0"});
    // Platform 2 has its Y status on motor 4, and the value 2 is bit 1, the negative limit.
    stage->Reply("#4MS", {"0", "2"});
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].second, "When moving to locator, Y2 axis hits negative limit");
}

TEST_F(Moves, InterferenceSeenOnceRepeatsTheMoveAndTwiceFailsIt) {
    // Commanded and actual counts disagree once (and once more when read for the log).
    stage->Reply("#1V", {"X:100,USR:200", "X:100,USR:200", "X:100,USR:101"});
    // The places are the read before the move, the poll that sees the interference and one poll
    // after the repeated move; then the stage arrives.
    stage->places = {{0, 0}, {5, 5}, {6, 6}};
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 1);
    EXPECT_EQ(Count("MoveXY1"), 2) << "one repeated move";
    EXPECT_TRUE(host.alarms.empty());

    stage->ClearCommands();
    // A single reply stays in force, so the counts still disagree after the repeated move and the
    // second event fails it.
    stage->Reply("#1V", {"X:100,USR:200"});
    stage->places = {{0, 0}, {5, 5}};
    stage->stayAtLast = true;
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
    EXPECT_EQ(Count("MoveXY1"), 2);
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].first, "X轴极限受到干扰触发");
    EXPECT_EQ(host.alarms[0].second, "X轴极限受到干扰触发，请处理干扰后重新加工");
    EXPECT_EQ(host.stops, 1);
}

TEST_F(Moves, OlderFirmwareIsNotCheckedForInterference) {
    // Has to be set before the first move, because the cutter keeps the firmware date once read.
    // 20211208 is the last value below the threshold.
    stage->Fallback([](const std::string& c) { return c == "VER" ? std::string("MCC:20211208") : "0"; });
    stage->Reply("#1V", {"X:100,USR:200"});
    stage->places = {{0, 0}, {5, 5}, {6, 6}};
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 1);
    EXPECT_EQ(Count("#1V"), 0);
}

TEST_F(Moves, ATimeOutFailsUnlessTheLastReadFindsTheBlock) {
    // X stays 0.5 off and Y is exact, so only the X part of the report may appear.
    stage->places = {{0, 0}, {30.5, 40}};
    stage->stayAtLast = true;
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].first, "移到块位置时报警提示\n\r");
    const std::string& report = host.alarms[0].second;
    EXPECT_EQ(report.rfind("time:", 0), 0u);
    EXPECT_NE(report.find("X轴未能及时到达块位置报警提示\n\r\n\r请检查驱动器是否有报警和刚性是否满足要求\n\r\n\r"),
              std::string::npos);
    EXPECT_NE(report.find("目标位置：30.000 mm,实际位置：30.500 mm"), std::string::npos);
    EXPECT_NE(report.find("实际位置与目标位置偏差：0.500 mm"), std::string::npos);
    EXPECT_NE(report.find("同步到位时间：2000 ms"), std::string::npos);
    EXPECT_EQ(report.find("Y轴"), std::string::npos) << "the Y axis arrived";
    EXPECT_EQ(host.stops, 1);

    // The English and traditional reports keep the advice and the axis label apart from
    // the lines that follow them.
    const std::pair<int, const char*> others[] = {
        {0, "meets the requirements\n\r\n\rMoto status：pos:[0] neg:[0] inpostion:[0] enable:[0]\n\r\n\r"
            "X axis 0\n\r\n\r"},
        {2, "滿足要求\n\r\n\r電機狀態：正極限:[0] 負極限:[0] 到位:[0] 使能:[0]\n\r\n\rX軸0\n\r\n\r"},
    };
    // The stage remains at 30.5, so each pass runs into the time-out again and only the language
    // of the report changes.
    for (const auto& [language, expected] : others) {
        store->Settings.Info.Language = language;
        host.alarms.clear();
        EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
        ASSERT_EQ(host.alarms.size(), 1u);
        EXPECT_NE(host.alarms[0].second.find(expected), std::string::npos) << host.alarms[0].second;
    }
    store->Settings.Info.Language = 1;
    host.stops = 0;

    // Polls every 50 ms until past the 2000 ms time-out: 42 reads in the loop, then the
    // last one after the time-out finds the stage in place.
    host.alarms.clear();
    host.stops = 0;
    stage->stayAtLast = false;
    stage->places.clear();
    stage->places.push_back({0, 0});
    // The polls fall at 0, 50 and so on up to 2050 ms, which makes 42. One place more would put
    // the last read out of tolerance and fail the move.
    for (int i = 0; i < 42; ++i) stage->places.push_back({30.5, 40});
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 1);
    EXPECT_TRUE(host.alarms.empty());
    EXPECT_EQ(host.stops, 0);
}

TEST_F(Moves, LostCommunicationFailsTheMove) {
    // Must exceed the number of retries: reads repeat every millisecond for 2000 ms, so about two
    // thousand are used.
    stage->failReads = 1000000;
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 0), 0);
    EXPECT_TRUE(notices.Shown("同步移到块位置查询通讯错误"));
    EXPECT_EQ(host.stops, 1);
}

// With stopFlag set the poll loop is not entered at all. Result 2 then keeps MoveToBlock from
// stopping the job a second time.
TEST_F(Moves, AStopRequestEndsTheBlockMoveQuietly) {
    CThreadRunner runner;
    runner.stopFlag = 1;
    stage->places = {{0, 0}, {5, 5}};
    stage->stayAtLast = true;
    EXPECT_EQ(cutter->MoveToBlock(&runner, block, 0), 2);
    EXPECT_TRUE(host.alarms.empty());
    EXPECT_EQ(host.stops, 0);
}

TEST_F(Moves, DistrictCalibrationFirstThenTheFixedOffset) {
    // All four grid points carry the same error, 0.1 in X and 0.2 in Y, so the mean of the five
    // samples equals it as long as each sample is found in the table.
    params::test::WriteFile(dir / "DistCaliPara.dat",
                            "2,2\n1,1,0,100,0.1,0.2\n1,2,100,100,0.1,0.2\n2,1,0,0,0.1,0.2\n2,2,100,0,0.1,0.2\n");
    ASSERT_TRUE(cutter->DistrictTable().Load("DistCaliPara.dat"));
    Dev().UseTwoDimensionCali = 1;
    store->ControlPara.Info.UseOffset = 1;
    store->ControlPara.Info.OffsetX = 1;
    store->ControlPara.Info.OffsetY = -1;
    // The origin moves only the lookup to X 35; the commanded position must not contain it.
    stage->originX = 5;
    EXPECT_EQ(cutter->MoveToBlock(nullptr, block, 1), 1) << "no wait: the move only starts";
    // X is 30 - 0.1 + 1 = 30.9 and Y is 40 - 0.2 - 1 = 38.8. Comparing the whole list also shows
    // that no status was queried.
    EXPECT_EQ(stage->Commands(), (std::vector<std::string>{"MoveXY1 30.9000,38.8000"}));
}

TEST_F(Moves, SingleAxisWaitsEndOnlyWhenStopped) {
    CThreadRunner runner;
    runner.stopFlag = 1;
    stage->axisStuck = true;
    const uint64_t start = platform::TickMs();
    EXPECT_EQ(cutter->MoveAxisAndWait(&runner, 3, 2.0, 0.09, 1000), 0);
    EXPECT_GT(platform::TickMs() - start, 1000u) << "a stop request alone waits for the time-out";
    // Now both flags are set, so the wait ends in its first poll, before any sleep.
    runner.abortFlag = 1;
    const uint64_t again = platform::TickMs();
    EXPECT_EQ(cutter->MoveAxisAndWait(&runner, 3, 2.0, 0.09, 1000), 0);
    EXPECT_LT(platform::TickMs() - again, 100u);
    stage->axisStuck = false;
    EXPECT_EQ(cutter->MoveAxisAndWait(nullptr, 3, 2.0, 0.09, 1000), 1);

    stage->places = {{1, 1}};
    stage->stayAtLast = true;
    const uint64_t platformStart = platform::TickMs();
    // Polls come every 20 ms and 500 is not yet past the limit, so the wait ends at 520.
    EXPECT_EQ(cutter->MovePlatformAndWait(nullptr, 10, 10, 0.02, 500), 0);
    EXPECT_GT(platform::TickMs() - platformStart, 500u);
}

TEST_F(Moves, ZWaitsAndTheirReports) {
    store->GlobalPara.Info.NoUseAxisZ = 1;
    EXPECT_EQ(cutter->MoveZToWorkHeight(nullptr, 1, 2), 1);
    EXPECT_EQ(Count("MoveAxis"), 0) << "NoUseAxisZ wins over HaveAxisZ";
    store->GlobalPara.Info.NoUseAxisZ = 0;

    stage->axisStuck = true;
    // Platform 1 is selected, so the target is the first height, 1. The stuck axis reads -1, as
    // the notice text below shows.
    EXPECT_EQ(cutter->MoveZToWorkHeight(nullptr, 1, 2), 0);
    ASSERT_EQ(notices.Notices().size(), 1u);
    EXPECT_EQ(notices.Notices()[0].text.rfind("Z轴-3未到达指定位置", 0), 0u);
    EXPECT_NE(notices.Notices()[0].text.find("目标位置:1.0000 实际位置:-1.0000"), std::string::npos);
    EXPECT_EQ(notices.Notices()[0].caption, "Corvane");

    Dev().AxisCtrlMode = 2;
    // This mode drives axis 5 instead of 3; the second notice shows that the miss is still
    // reported although the call succeeds.
    EXPECT_EQ(cutter->MoveZToWorkHeight(nullptr, 1, 2), 1) << "axis control mode 2 reports and goes on";
    EXPECT_EQ(notices.Notices().size(), 2u);

    // The dual-head move: axis 3 of the current platform.
    Dev().AxisCtrlMode = 0;
    stage->axisStuck = false;
    cutter->SelectPlatform(2);
    stage->ClearCommands();
    EXPECT_EQ(cutter->MoveZToHeight(nullptr, 1.5, 2.5), 1);
    // With platform 2 selected the second height, 2.5, must be the one sent.
    EXPECT_EQ(stage->Commands().front(), "MoveAxis 3 2.5000");
}

}  // namespace
