// One-dimensional fly cutting against a recording controller and scanner: the stage's
// motion programme and the board's window lines, band ordering, window speeds, the
// stream threshold, failures of a unit and the overflow report.
#include "app/executor/fly_scan.h"

#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/clock.h"

namespace {

using executor_test::InOrder;
using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using executor_test::RecordingScanner;
using executor_test::ScriptedStage;
using executor_test::StoreFixture;

/// A controller that records its programme lines and buffer calls too.
class FlyMcc : public ScriptedStage {
public:
    int OpenBuffer() override {
        Record("OpenBuffer");
        return failOpen ? 0 : 1;
    }
    void CloseBuffer() override { Record("CloseBuffer"); }
    int SendLine(const char* line) override {
        Record(std::string("line ") + line);
        // The stage runs up to the unit's start and waits there for the board ("G95").
        const std::string l = line;
        if (l == "G95") synced = true;
        if (!synced && (l.rfind("G01X", 0) == 0 || l.rfind("G00X", 0) == 0)) {
            const size_t y = l.find('Y');
            targetX = std::stod(l.substr(4, y - 4)) - originX;
            targetY = std::stod(l.substr(y + 1)) - originY;
        }
        return 1;
    }
    int Query(char* reply, int capacity, const char* command) override {
        if (std::string(command) == "gatgat") synced = false;
        return ScriptedStage::Query(reply, capacity, command);
    }
    bool failOpen = false;
    bool synced = false;
};

/// A board that counts its list lines and reports overflow bits when told.
class FlyBoard : public RecordingScanner {
public:
    int BeginList(int mode) override {
        listStart = calls.size();
        return RecordingScanner::BeginList(mode);
    }
    int GetLineCount() override { return static_cast<int>(calls.size() - listStart) + extraLines; }
    int GetBusy(int* a, int* b, int* c) override {
        const int busy = RecordingScanner::GetBusy(a, b, c);
        if (a) *a = errorBits;
        return busy;
    }
    void LaserOffDwell() override { calls.push_back("LaserOffDwell"); }
    size_t listStart = 0;
    int extraLines = 0;
    int errorBits = 0;
};

class FlyScan : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        Dev().SupportFlyCut = 1;
        Dev().FlyCutType = 0;
        Dev().MoveToSxySyncTimeout = 200;
        store->FlyCutPara.Info.UseOnTheFly = 1;
        store->FlyCutPara.Info.FlyDist = 10;
        store->FlyCutPara.Info.MainBowBandLen = 5;
        store->FlyCutPara.Info.MinorBowBandLen = 3;
        store->FlyCutPara.Info.FlyJumpVelX = 50;
        store->FlyCutPara.Info.FlyJumpVelY = 40;
        store->FlyCutPara.Info.FlyProcVelMaxY = 1000;
        store->FlyCutPara.Info.FlyAccVelAreaDistX = 2;
        store->FlyCutPara.Info.FlyDecVelAreaDistX = 3;
        store->FlyCutPara.Info.GalvoFollowTimeUs = 7;
        cutter = std::make_unique<DVCutter>(*store);
        auto m = std::make_unique<FlyMcc>();
        mcc = m.get();
        mcc->originX = 100;
        mcc->originY = 200;
        mcc->Fallback([](const std::string&) { return std::string("0"); });
        cutter->SetMotionController(std::move(m));
        auto b = std::make_unique<FlyBoard>();
        board = b.get();
        cutter->SetScanner(std::move(b));
        cutter->SetHost(&host);
        layers[1].MarkSpeed = 1000;
        layers[1].JumpSpeed = 5000;
        layers[1].RepeatCnt = 1;
        layers[1].TurnCnt = 1;
        layers[1].Power = 40;
        cutter->SetCutParameters(layers);
    }
    void TearDown() override {
        cutter.reset();
        CLogger::DestroyInstance();
    }
    // A row of blocks 10 mm wide centred at x = 5, 15, 25 ... at y = 0.
    std::vector<shared_ptr_s<DVBlock>> Row(int count, double y = 0, bool leftwards = false) {
        std::vector<shared_ptr_s<DVBlock>> row;
        for (int i = 0; i < count; ++i) {
            shared_ptr_s<DVBlock> b(new DVBlock);
            b->m_fCenterX = leftwards ? 5 + 10 * (count - 1 - i) : 5 + 10 * i;
            b->m_fCenterY = y;
            b->m_fWidth = 10;
            b->m_fHeight = 10;
            row.push_back(b);
        }
        return row;
    }
    DVDrill* AddSquare(DVBlock& block, double x, double y, double side = 1) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = 8;
        d->m_seqVertex = Square(x, y, side);
        block.m_seqDrill.Append(d);
        return d.get();
    }
    std::vector<std::string> ControllerLines() {
        std::vector<std::string> out;
        for (const std::string& c : mcc->Commands()) {
            if (c.rfind("line ", 0) == 0 || c == "gatgat" || c == "endgat" || c.rfind("FG ", 0) == 0) out.push_back(c);
        }
        return out;
    }

    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
    FlyMcc* mcc = nullptr;
    FlyBoard* board = nullptr;
    TLayerCutTable layers{};
    CThreadRunner runner;
};

TEST_F(FlyScan, MotionProgrammeJumpsOverEmptyWindowsAndTheBoardSyncsEachWindow) {
    auto row = Row(3);
    AddSquare(*row[0], 2, -1);
    AddSquare(*row[2], 22, 0);
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 3, 1), 1);

    // Unit from x 0 to 30 (+ origin 100) at y 0 (+ 200); windows 10 mm; the middle one empty.
    CFlyScan& fly = cutter->FlyScan();
    ASSERT_EQ(fly.Unit().windows.size(), 4u);
    const double v1 = fly.Unit().windows[0].speed, v3 = fly.Unit().windows[2].speed;
    using platform::FormatC;
    const std::vector<std::string> expected = {
        "FG Z100.0000,200.0000",
        "gatgat",
        "FG S98.0000,200.0000",
        "FG T7",
        "line G06D50.0000",
        "line G06D50.0000",
        "line G01X98.0000Y200.0000",
        "line G95",
        FormatC("line G06D%.4f", v1),
        "line G01X110.0000Y200.0000",
        "line G06D50.0000",
        "line G01X118.0000Y200.0000",
        FormatC("line G06D%.4f", v3),
        "line G01X133.0000Y200.0000",
        "line G04D0",
        "endgat",
    };
    EXPECT_EQ(ControllerLines(), expected);
    EXPECT_TRUE(InOrder(board->calls, {"SetQueuedMode(1)", "BeginList(1)", "SendLine(G80X100.0000)", "JumpTo(2.0000,-1.0000)",
                                       "LaserOffDwell", "SendLine(G80X120.0000)", "JumpTo(22.0000,0.0000)",
                                       "EndList", "SaveProgram(BufferStart:1)", "Stop", "SetQueuedMode(0)"}));
    EXPECT_EQ(board->Count("SaveProgram(BufferStart:8000)"), 0);
    // The marks are the job's points: the board places them against the stage.
    EXPECT_TRUE(InOrder(board->calls, {"MarkTo(3.0000,-1.0000)", "MarkTo(3.0000,0.0000)", "MarkTo(2.0000,0.0000)",
                                       "MarkTo(2.0000,-1.0000)"}));
    EXPECT_EQ(mcc->CountOf("CloseBuffer"), 1);
}

TEST_F(FlyScan, UnitWithoutDrillsSendsNothingButItsLogLines) {
    store->ControlPara.Info.CNCWriteFile = 1;
    auto blocks = Row(2, 0);
    auto second = Row(2, 10);
    blocks.insert(blocks.end(), second.begin(), second.end());
    AddSquare(*blocks[0], 2, -1);
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, blocks, 2, 2, 1), 1);
    int starts = 0;
    for (const std::string& l : ControllerLines()) starts += l.rfind("FG S", 0) == 0;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(board->Count("BeginList"), 1);
    EXPECT_TRUE(InOrder(board->calls, {"SaveProgram(Block,0,0,0,0|5.000,10.000,10.000,10.000|15.000,10.000,10.000,10.000)",
                                       "SaveProgram(Finish)"}));
}

TEST_F(FlyScan, UnitsAlongMinusXReverseTheirBlockListsAndSortStably) {
    // Two drills at the same place: only the reversal decides their order.
    auto row = Row(2, 0, true);
    DVDrill* a = AddSquare(*row[0], 12, 0);
    DVDrill* b = AddSquare(*row[0], 12, 0);
    CFlyScan& fly = cutter->FlyScan();
    fly.CutJob(&runner, {}, 0, 0, 1);  // sets the travel flag
    fly.BuildFlyUnit(row, 1, 2);
    EXPECT_EQ(fly.Unit().direction, kFlyMinusX);
    EXPECT_DOUBLE_EQ(fly.Unit().startX, 120);
    EXPECT_DOUBLE_EQ(fly.Unit().endX, 100);
    fly.PlanFlyUnit(&runner);
    ASSERT_EQ(fly.Unit().windows[0].drills.size(), 2u);
    EXPECT_EQ(fly.Unit().windows[0].drills[0].drill, b);
    EXPECT_EQ(fly.Unit().windows[0].drills[1].drill, a);
}

TEST_F(FlyScan, BandsRunSerpentineAndDrillsLevelWithinOneMillimetreGoByTheCrossAxis) {
    auto row = Row(2);  // a single block would travel along -X
    // Band 1 (x 0..5): a low drill and a high drill; band 2 (x 5..10): the same.
    DVDrill* lowLate = AddSquare(*row[0], 3, -4, 0.5);
    DVDrill* highEarly = AddSquare(*row[0], 1, 3, 0.5);
    DVDrill* band2High = AddSquare(*row[0], 7, 3, 0.5);
    DVDrill* band2Low = AddSquare(*row[0], 8, -4, 0.5);
    // Level with lowLate along the travel (0.8 mm apart): ordered by y.
    DVDrill* level = AddSquare(*row[0], 3.8, -3.5, 0.5);
    CFlyScan& fly = cutter->FlyScan();
    fly.CutJob(&runner, {}, 0, 0, 1);
    fly.BuildFlyUnit(row, 1, 2);
    fly.PlanFlyUnit(&runner);
    std::vector<DVDrill*> order;
    for (const TFlyDrill& d : fly.Unit().windows[0].drills) order.push_back(d.drill);
    // The first band from the upper edge, its second sub-band backwards along X with the
    // level pair by Y; the second band from the lower edge.
    const std::vector<DVDrill*> expected = {highEarly, lowLate, level, band2Low, band2High};
    EXPECT_EQ(order, expected);
}

TEST_F(FlyScan, WindowSpeedFollowsTheEstimateAndStaysBelowTheLimit) {
    auto row = Row(1);
    AddSquare(*row[0], 2, 0, 1);
    CFlyScan& fly = cutter->FlyScan();
    fly.CutJob(&runner, {}, 0, 0, 1);
    fly.BuildFlyUnit(row, 1, 1);
    store->FlyCutPara.Info.FlySegDrillTimeRestNew = 1;
    store->FlyCutPara.Info.FlyProcVelMaxY = 1e6;
    // The estimate jumps from where the last drill ended: start both at the square.
    cutter->SetPreviousDrillEnd({2, 0});
    fly.PlanFlyUnit(&runner);
    const double t = fly.EstimateWindowTime(fly.Unit().windows[0].drills, 1);
    ASSERT_GT(t, 0);
    EXPECT_NEAR(fly.Unit().windows[0].speed, 10 / (2 * t), 1e-9);
    store->FlyCutPara.Info.FlyProcVelMaxY = 5;
    fly.PlanFlyUnit(&runner);
    EXPECT_DOUBLE_EQ(fly.Unit().windows[0].speed, 5);
}

TEST_F(FlyScan, LongListsStartTheStageAtEightThousandLines) {
    auto row = Row(1);
    AddSquare(*row[0], 2, 0);
    AddSquare(*row[0], 4, 0);
    board->extraLines = 8001;
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 1);
    EXPECT_TRUE(InOrder(board->calls, {"SaveProgram(BufferStart:8000)", "EndList"}));
    EXPECT_EQ(board->Count("SaveProgram(BufferStart:8000)"), 1);
    EXPECT_EQ(board->Count("SaveProgram(BufferStart:1)"), 0);
}

TEST_F(FlyScan, FailedUnitsEndTheJobWithTheirMessage) {
    NoticeRecorder notices;
    {
        auto row = Row(1);
        AddSquare(*row[0], 2, 0);
        board->refuseList = true;
        EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 0);
        EXPECT_TRUE(notices.Shown("飞行单元1出错！错误代码：[2],打开振镜缓冲区失败！"));
        board->refuseList = false;
    }
    {
        auto row = Row(1);
        AddSquare(*row[0], 2, 0);
        board->errorBits = 0b0101;
        EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 0);
        EXPECT_TRUE(notices.Shown("振镜X负方向溢出振镜Y负方向溢出"));
        EXPECT_TRUE(notices.Shown("飞行单元1出错！错误代码：[6],振镜飞行溢出！"));
        EXPECT_TRUE(cutter->FlyScan().GalvoOverflow());
    }
    EXPECT_EQ(cutter->FlyScan().FailureText(3, 4), "飞行单元3出错！错误代码：[4],当前飞行切割失败！");
    EXPECT_EQ(cutter->FlyScan().FailureText(3, 5), "");
}

TEST_F(FlyScan, ProgrammeBufferThatWillNotOpenEndsTheJobLoggedAndUncut) {
    CLogCapture log;
    mcc->failOpen = true;
    auto row = Row(1);
    AddSquare(*row[0], 2, 0);
    EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 0);
    EXPECT_TRUE(log.Contains("programme buffer could not be opened"));
    EXPECT_EQ(board->Count("BeginList"), 0);
    EXPECT_TRUE(InOrder(board->calls, {"SetQueuedMode(1)", "SetQueuedMode(0)"}));
    EXPECT_EQ(ControllerLines().size(), 1u);  // only "FG Z"
}

TEST_F(FlyScan, OverflowTextFollowsTheScannerTransform) {
    struct Case {
        double m[4];
        int bits;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 1}, 0b0011, "振镜X负方向溢出振镜X正方向溢出"},
        {{0, 1, -1, 0}, 0b0100, "振镜X正向溢出,"},
        {{0, -1, -1, 0}, 0b1001, "振镜Y正方向溢出,振镜X负方向溢出"},
        {{2, 0, 0, 2}, 0b1000, "振镜Y负方向溢出"},
    };
    for (const Case& c : cases) {
        Dev().LinearTransM11 = c.m[0];
        Dev().LinearTransM12 = c.m[1];
        Dev().LinearTransM21 = c.m[2];
        Dev().LinearTransM22 = c.m[3];
        EXPECT_EQ(cutter->FlyScan().DescribeGalvoOverflow(c.bits), c.text);
    }
    // Newer controllers report a starved galvo buffer too.
    mcc->Reply("ver", {"MCC:20240101"});
    mcc->Reply("I8085", {"3"});
    Dev().LinearTransM11 = 1;
    Dev().LinearTransM12 = 0;
    Dev().LinearTransM21 = 0;
    Dev().LinearTransM22 = 1;
    EXPECT_EQ(cutter->FlyScan().DescribeGalvoOverflow(1), "振镜X负方向溢出,振镜缓冲区出现数据饥饿状态I8085=3");
}

// Roll machines cut dynamically in pass groups: each group's pulse timing goes to the
// board before its first pass, the compensation passes stay in the last group, and a
// small feature gets the extra passes (not fewer) with its powers less the offset.
TEST_F(FlyScan, DynamicPassGroupsSwitchTheirTimingAsTheirCountsRunOut) {
    Dev().AxisCtrlMode = 2;
    store->FlyCutPara.Info.DynamicCutMode = 1;
    store->FlyCutPara.Info.CutCountCompensate = 1;
    store->CoilAutoProc.Info.SmallRectLength = 2;  // closed contours up to 2 mm around
    store->CoilAutoProc.Info.SmallRectDrillRepeatCountPlus = 1;
    TDynamicCutPara record;
    record.Name = "two groups";
    record.Count = {2, 1, 0, 1, 1, 1};  // the third group is empty: two groups
    record.Freq[0] = 1000;               // 100 µs on, 900 off
    record.Freq[1] = 2000;               // 10 %: 50 on, 450 off
    record.Duty[1] = 10;
    std::string bytes("1\0\0", 3);
    record.Write(bytes);
    ASSERT_EQ(store->DynamicCutParaList.LoadFromBytes(bytes), 1);
    auto row = Row(1);
    AddSquare(*row[0], 2, 0, 2);    // four passes: 2 + (1 + 1 compensation)
    AddSquare(*row[0], 6, 0, 0.3);  // small: one pass more
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 1);

    // Per timing line, the marks that follow it (four per pass of a square).
    std::vector<std::pair<std::string, int>> groups;
    for (const std::string& c : board->calls) {
        if (c.rfind("SendLine(G12X", 0) == 0) groups.push_back({c, 0});
        if (c.rfind("MarkTo", 0) == 0 && !groups.empty()) ++groups.back().second;
    }
    // A single block is travelled along -X: the small one comes first.
    const std::vector<std::pair<std::string, int>> expected = {
        {"SendLine(G12X100Y900)", 8}, {"SendLine(G12X50Y450)", 12},  // the small one: 5 passes
        {"SendLine(G12X100Y900)", 8}, {"SendLine(G12X50Y450)", 8},   // the square
    };
    EXPECT_EQ(groups, expected);
}

// On a roll line cutting on two heads the unit's list takes the mark location's
// alignment (the identity while nothing is located) after the scanner offset.
TEST_F(FlyScan, RollLinesOnTwoHeadsLoadTheAlignmentIntoTheUnitsList) {
    Dev().AxisCtrlMode = 2;
    store->CoilAutoProc.Info.WorkMode = 2;
    auto row = Row(1);
    AddSquare(*row[0], 2, 0);
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 1);
    const auto at = [this](const std::string& prefix) {
        const std::vector<std::string> commands = mcc->Commands();
        for (size_t k = 0; k < commands.size(); ++k)
            if (commands[k].rfind(prefix, 0) == 0) return static_cast<int>(k);
        return -1;
    };
    ASSERT_GE(at("CSOL 1,MAT,1.0000000000000000,"), 0) << "head 1's alignment";
    EXPECT_GT(at("CSOL 2,MAT,1.0000000000000000,"), at("CSOL 1,MAT")) << "then head 2's";
    EXPECT_GT(at("CSOL 1,MAT"), at("RE")) << "inside the unit's list";

    // Elsewhere (machine type 0) the unit sends none.
    mcc->ClearCommands();
    Dev().AxisCtrlMode = 0;
    ASSERT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 1, 1), 1);
    EXPECT_EQ(at("CSOL"), -1);
}

// A limit signal disturbed twice on the way to the fly start stops the unit: the first
// time the move is commanded again, the second ends it with the axis's alarm.
TEST_F(FlyScan, AStartMoveDisturbedTwiceByALimitSignalEndsWithTheAxisAlarm) {
    CLogCapture log;
    mcc->Reply("VER", {"MCC:20220315"});
    mcc->Reply("#2V", {"1:100,USR:500"});  // Y's position and its user counter disagree
    mcc->places = {{0, 0}};
    mcc->stayAtLast = true;
    auto row = Row(2);
    AddSquare(*row[0], 2, 0);
    EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 2, 1), 0);
    EXPECT_TRUE(log.Contains("Y轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置"));
    EXPECT_TRUE(log.Contains("Y 轴极限受到干扰触发，请处理干扰后重新加工"));
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].first, "Y轴极限受到干扰触发");
    EXPECT_EQ(host.alarms[0].second, "Y轴极限受到干扰触发，请处理干扰后重新加工");
}

TEST_F(FlyScan, StartMoveThatTimesOutStopsTheUnitWithTheAxisReport) {
    auto row = Row(2);
    AddSquare(*row[0], 2, 0);
    // The stage stays at the platform origin: the run-up start is never reached.
    mcc->places = {{0, 0}};
    mcc->stayAtLast = true;
    EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 2, 1), 0);
    ASSERT_EQ(host.alarms.size(), 1u);
    EXPECT_EQ(host.alarms[0].first.rfind("X轴未能及时到达飞行单元起始点报警提示\n\r\n\r", 0), 0u);
    EXPECT_NE(host.alarms[0].second.find("目标位置：98.000 mm,实际位置：100.000 mm"), std::string::npos)
        << host.alarms[0].second;
    EXPECT_EQ(board->Count("SaveProgram(BufferStart"), 0);
}

// The alarms of the move to the fly start speak the interface language: the limit alarm,
// and the report of an axis (or both) that did not arrive in time.
TEST_F(FlyScan, StartMoveAlarmsComeInTheInterfaceLanguage) {
    struct Case {
        int language;
        const char* limitHeading;
        const char* limitText;
        const char* lateX;
        const char* lateXBody;
        const char* lateBoth;
        const char* lateBothBody;
    };
    const Case cases[] = {
        {1, "轴极限报警", "移动定位点时，X轴碰到正极限,",
         "X轴未能及时到达飞行单元起始点报警提示\n\r\n\r请检查驱动器是否有报警和刚性是否满足要求",
         "电机状态：正极限:[0] 负极限:[0] 到位:[0] 使能:[0]\n\r\n\rX轴\n\r\n\r目标位置：98.000 mm,实际位置：100.000 "
         "mm\n\r\n\r实际位置与目标位置偏差：2.000 mm\n\r\n\r允许公差：0.0100 mm\n\r\n\r同步到位时间：200 "
         "ms\n\r\n\r轴速度：0\n\r\n\r",
         "X、Y轴未能及时到飞行单元起始点报警提示", "Y轴目标位置：205.000 mm,实际位置：200.000 mm"},
        {2, "軸極限報警", "移動定位點時，X軸碰到正極限，",
         "X軸未能及時到達飛行單元起始點報警提示\n\r\n\r請檢查驅動器是否有報警和剛性是否滿足要求",
         "電機狀態：正極限:[0] 負極限:[0] 到位:[0] 使能:[0]\n\r\n\rX軸\n\r\n\r目標位置：98.000 mm,實際位置：100.000 "
         "mm\n\r\n\r實際位置與目標位置偏差：2.000 mm\n\r\n\r允許公差：0.0100 mm\n\r\n\r同步到位時間：200 "
         "ms\n\r\n\r軸速度：0\n\r\n\r",
         "X、Y軸未能及時到飛行單元起始點報警提示", "Y軸目標位置：205.000 mm,實際位置：200.000 mm"},
        {0, "Axle limit alarm", "When moving to the fly start: X axis hits positive limit, ",
         "Alarm prompt for X-axis failing to reach the fly unit start in time\n\r\n\rPlease check whether the driver "
         "has alarm and whether the rigidity meets the requirements",
         "Motor status: positive limit:[0] negative limit:[0] in position:[0] enabled:[0]\n\r\n\rX "
         "axis\n\r\n\rTarget position: 98.000 mm, actual position: 100.000 mm\n\r\n\rDeviation of the actual "
         "from the target position: 2.000 mm\n\r\n\rAllowed tolerance: 0.0100 mm\n\r\n\rTime allowed to "
         "arrive: 200 ms\n\r\n\rAxis speed: 0\n\r\n\r",
         "Alarm prompt for X, Y-axis failing to reach the fly unit start in time",
         "Y axis: Target position: 205.000 mm, actual position: 200.000 mm"},
    };
    mcc->places = {{0, 0}};
    mcc->stayAtLast = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        store->Settings.Info.Language = c.language;
        host.alarms.clear();
        // The X axis stands on its positive limit.
        mcc->Reply("#1MS", {"1"});
        auto row = Row(2);
        AddSquare(*row[0], 2, 0);
        EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 2, 1), 0);
        ASSERT_EQ(host.alarms.size(), 1u);
        EXPECT_EQ(host.alarms[0].first, c.limitHeading);
        EXPECT_EQ(host.alarms[0].second, c.limitText);

        // The stage stays at the origin: X (and, one row higher, Y too) never arrive.
        mcc->Reply("#1MS", {"0"});
        EXPECT_EQ(cutter->FlyScan().CutJob(&runner, row, 1, 2, 1), 0);
        auto high = Row(2, 5);
        AddSquare(*high[0], 2, 5);
        EXPECT_EQ(cutter->FlyScan().CutJob(&runner, high, 1, 2, 1), 0);
        ASSERT_EQ(host.alarms.size(), 3u);
        EXPECT_EQ(host.alarms[1].first, c.lateX);
        EXPECT_EQ(host.alarms[1].second, c.lateXBody);
        EXPECT_EQ(host.alarms[2].first.rfind(c.lateBoth, 0), 0u) << host.alarms[2].first;
        EXPECT_NE(host.alarms[2].second.find(c.lateBothBody), std::string::npos) << host.alarms[2].second;
    }
}

}  // namespace
