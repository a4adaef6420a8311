// Two-dimensional fly scanning on the simulated machine: the fill patterns, the library's
// planning and its refusal to fly stale data, and whole jobs through the job thread.
#include "app/executor/fly_scan_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/res/string_table.h"
#include "app/shell/core/message_ids.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using platform::machine::Machine;
using platform::varnel::SimController;

// Compares whole code sequences, so an added, lost or reordered command fails. The line and circle
// lists differ only in the seventh code, 1 against 3, while the rectangle has four drawing
// commands there, one for each side.
TEST(Fly2DFillPattern, CommandsFollowThePatternType) {
    struct Case {
        int type;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {0, {0, 1, 6, 7, 0, 8, 1, 9, 6}},
        {1, {0, 1, 6, 7, 0, 8, 3, 9, 6}},
        {2, {0, 1, 6, 7, 0, 8, 1, 1, 1, 1, 9, 6}},
        {3, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        const NS_QOR_QFS2::TFillPattern p = BuildFly2DFillPattern(c.type, 2.0, 3000, 40, 50000, 30, 800, 12, 34, 56);
        std::vector<int> codes;
        for (const auto& cmd : p.commands) codes.push_back(cmd.code);
        EXPECT_EQ(codes, c.codes) << "type " << c.type;
        // Unknown types give an empty list; indexing it below would be undefined, so those cases
        // end here.
        if (c.codes.empty()) continue;
        EXPECT_FLOAT_EQ(p.commands[0].values[0], 3000) << "jump speed first";
        EXPECT_FLOAT_EQ(p.commands[3].values[0], 50000);
        EXPECT_FLOAT_EQ(p.commands[3].values[1], 30);
        EXPECT_FLOAT_EQ(p.commands.back().values[0], 56) << "mark delay last";
        // With length 2 the half length is 1: the rectangle starts at y = +1, the line and the
        // circle at y = -1.
        EXPECT_FLOAT_EQ(p.commands[1].values[1], c.type == 2 ? 1.0f : -1.0f);
    }
}

// The circle's arc command holds its end, then its centre; the box is what the figure
// covers: the line pattern has no width.
TEST(Fly2DFillPattern, TheCircleEndsWhereItStartsAndTheBoxHoldsTheFigure) {
    struct Case {
        int type;
        float minX, maxX, minY, maxY;
    };
    // Columns are type, minX, maxX, minY, maxY. Length 2 centred on the origin gives 1 to each
    // side; the line runs along y, so both its x limits are 0.
    const Case cases[] = {{0, 0, 0, -1, 1}, {1, -1, 1, -1, 1}, {2, -1, 1, -1, 1}};
    for (const Case& c : cases) {
        const NS_QOR_QFS2::TFillPattern p = BuildFly2DFillPattern(c.type, 2.0, 3000, 40, 50000, 30, 800, 12, 34, 56);
        EXPECT_FLOAT_EQ(p.minX, c.minX) << c.type;
        EXPECT_FLOAT_EQ(p.maxX, c.maxX) << c.type;
        EXPECT_FLOAT_EQ(p.minY, c.minY) << c.type;
        EXPECT_FLOAT_EQ(p.maxY, c.maxY) << c.type;
    }
    const NS_QOR_QFS2::TFillPattern circle = BuildFly2DFillPattern(1, 2.0, 3000, 40, 50000, 30, 800, 12, 34, 56);
    // Index 6 is the seventh command, where the circle has its arc. The code is asserted first
    // because the values mean end and centre only for an arc.
    const NS_QOR_QFS2::TFillCommand& arc = circle.commands[6];
    ASSERT_EQ(arc.code, 3);
    EXPECT_FLOAT_EQ(arc.values[0], 0) << "end x: the start";
    EXPECT_FLOAT_EQ(arc.values[1], -1) << "end y: the start";
    EXPECT_FLOAT_EQ(arc.values[2], 0) << "centre x";
    EXPECT_FLOAT_EQ(arc.values[3], 0) << "centre y";
}

// The adapter is disabled before OpenDevice, which must then return 0 before any step with an
// effect: no initialisation, no opening, and the device pointer in the parameters still null.
TEST(Fly2DManager, ADisabledDeviceIsNeitherInitialisedNorOpened) {
    CFlyScan2DMgr mgr;
    mgr.Adapter().SetEnabled(0);
    NS_QOR_QFS2::TFlyScanPara fly;
    fly.Init();
    NS_QOR_QFS2::TLayersPara layers;
    NS_QOR_QFS2::TMachinePara machine;
    EXPECT_EQ(mgr.OpenDevice(fly, layers, machine, "10.1.2.3"), 0);
    EXPECT_FALSE(mgr.Adapter().IsInited());
    EXPECT_FALSE(mgr.Adapter().IsOpened());
    EXPECT_EQ(mgr.Para().device, nullptr) << "nothing handed to the library";
}

// Builds a closed outline of five vertices, the last repeating the first, so the fourth side is
// drawn too. The perimeter is 8 * half, which is 16 mm for the half of 2 used in the grid; the
// length checks rest on that. Layer code 8 takes its values from entry 1 of the layer table, 9
// from entry 2.
Handle(DVDrill) Fly2DSquare(double cx, double cy, double half, int layerCode) {
    Handle(DVDrill) d = new DVDrill;
    d->m_seqVertex.Append(DVPolyVertex(cx - half, cy - half));
    d->m_seqVertex.Append(DVPolyVertex(cx + half, cy - half));
    d->m_seqVertex.Append(DVPolyVertex(cx + half, cy + half));
    d->m_seqVertex.Append(DVPolyVertex(cx - half, cy + half));
    d->m_seqVertex.Append(DVPolyVertex(cx - half, cy - half));
    d->m_nLayerId = layerCode;
    return d;
}

/// Distance of a point to the square's outline.
double Fly2DSquareDistance(double px, double py, double cx, double cy, double half) {
    // dx and dy are signed distances beyond the sides, negative inside. Inside, the nearest side
    // counts: centre (10, 10), half 2, point (11, 10) gives dx -1, dy -2, result 1. Outside,
    // negative parts are clamped to 0: point (15, 16) gives 3 and 4, result 5.
    const double dx = std::fabs(px - cx) - half, dy = std::fabs(py - cy) - half;
    if (dx <= 0 && dy <= 0) return std::min(-dx, -dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

// Runs a real cutter on the simulated machine with its own settings directory and clock. The
// simulated controllers, the device factory and the logger are shared by the process, so they are
// reset around each test; the recorders catch what the job posts and shows.
class Fly2DJob : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        // The settings are copied into a temporary home, so a test that changes or saves them
        // leaves the shared test data as it was. The copy has to precede LoadAll, which reads from
        // that home.
        for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
            std::filesystem::copy_file(file.path(), home / file.path().filename().string());
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
        SimController::ResetAll();
        ResetDeviceFactory();
        DVCutter::ResetStatusFirmwareDate();
        store = std::make_unique<CParaStore>(home.Path());
        ASSERT_EQ(store->LoadAll(), 1);
        // Changed in memory after LoadAll, which would otherwise overwrite these values with those
        // from the files.
        store->FlyCutPara.Info.UseOnTheFly = 1;
        store->DevicePara.Info.FlyCutType = 1;
        store->DevicePara.Info.MoveToBlockPosTol = 0.0005;
        // A 30 by 30 field holds one 20 mm block but not the 60 mm grid, so the grid cannot be
        // marked from a single stage position.
        store->FlyCutPara.Info.ScannerSizeX = 30;
        store->FlyCutPara.Info.ScannerSizeY = 30;
        store->FlyCutPara.Info.StartFlyPosX = 0;
        store->FlyCutPara.Info.StartFlyPosY = 0;
        // A controller that flies in two dimensions.
        SimController::Get(1).SetVersionWord("A0805-S");
        // Built only after the settings and the controller's version word are in place, since Init
        // and Open act on them. The cutter keeps using this store: tests change settings later and
        // expect the next job to follow.
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetHost(&host);
        ASSERT_EQ(cutter->Init(), 1);
        ASSERT_EQ(cutter->Open(), 1);
        ASSERT_TRUE(cutter->FlyScan2D().Adapter().IsOpened()) << "the executor's open opens the fly device";
        // Drops whatever opening the devices may have marked, so the tests measure only their own
        // vectors.
        Machine::Instance().ClearMarked();
    }
    void TearDown() override {
        // A failed assertion in SetUp still leads here, possibly before the cutter exists. The
        // cutter is destroyed before the store because it refers to it.
        if (cutter) cutter->Close();
        cutter.reset();
        store.reset();
        ResetDeviceFactory();
        SimController::ResetAll();
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }
    // Replaces the whole table; entries other than 1 are zero. The frequency of 60000 and the
    // speed of 300 are what the tests look for in the marked vectors.
    void SetLayer(int repeats, int enableMove, int countForMove) {
        TLayerCutTable layers{};
        TLayerCutPara& e = layers[1];
        e.Power = 40;
        e.Freq = 60000;
        e.MarkSpeed = 300;
        e.JumpSpeed = 2000;
        e.RepeatCnt = repeats;
        e.EnablePlatformMove = enableMove;
        e.CountForPlatformMove = countForMove;
        cutter->SetCutParameters(layers);
    }
    /// A 3 x 3 grid of 20 mm blocks, a 4 mm square in each (rows above the first on
    /// upperLayer).
    void AddGrid(int upperLayer = 8) {
        // Centres lie at 10, 30 and 50 on both axes, so the grid spans 0 to 60, and the nine
        // outlines total 9 * 16 = 144 mm. Row and column numbers start at 1. Blocks accumulate in
        // the cutter, so call this once per test.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                shared_ptr_s<DVBlock> b(new DVBlock);
                b->m_fCenterX = 10 + 20 * col;
                b->m_fCenterY = 10 + 20 * row;
                b->m_fWidth = b->m_fHeight = 20;
                b->m_nRow = row + 1;
                b->m_nColumn = col + 1;
                AttachDrillToBlock(Fly2DSquare(b->m_fCenterX, b->m_fCenterY, 2, row == 0 ? 8 : upperLayer), *b);
                cutter->AppendBlock(b);
            }
    }
    /// The grid of one-pass layer 1 handed to the fly library and planned there.
    void PlanGrid() {
        SetLayer(1, 0, 0);
        AddGrid();
        // Collecting fills the manager's drill list, AddDrillsToFly2D hands that list to the
        // library, and Prepare plans what was handed over; each step needs the one before. An
        // ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        cutter->CollectFly2DDrills(0);
        ASSERT_EQ(cutter->AddDrillsToFly2D(), 1);
        ASSERT_EQ(cutter->FlyScan2D().Prepare(), 1);
    }
    // Waits for the job-done message and then for the thread to finish, so the caller reads
    // results that no longer change. Uses EXPECT because a fatal assertion cannot be used in a
    // function that returns a value; with nothing posted, an empty message is returned.
    TWindowMessage RunJob() {
        EXPECT_EQ(cutter->JobRunner().Start(), 1);
        EXPECT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 300000));
        EXPECT_TRUE(cutter->JobRunner().WaitFinished(10000));
        return panel->Posted().empty() ? TWindowMessage{} : panel->Posted().back();
    }

    params::test::TempDir home;
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, std::make_shared<CRecordingMessagePort>()};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    NoticeRecorder notices;
    RecordingHost host;
    std::unique_ptr<CParaStore> store;
    std::unique_ptr<DVCutter> cutter;
};

TEST_F(Fly2DJob, ThreeByThreeBlockJobFliesThroughTheLibraryToJobDone) {
    SetLayer(1, 0, 0);
    AddGrid();
    double ox = 0, oy = 0;
    // Blocks are given relative to the origin, marked vectors in machine coordinates, so the
    // origin is added to each expected centre.
    cutter->Mcc()->GetOrigin1(&ox, &oy);
    const TWindowMessage done = RunJob();
    EXPECT_EQ(done.lParam, 1);
    EXPECT_EQ(done.wParam, 1u) << "the last fly completed";
    EXPECT_EQ(cutter->Progress().drillsDone, 9);

    const auto marked = Machine::Instance().Marked();
    ASSERT_FALSE(marked.empty());
    double length = 0;
    for (const auto& v : marked) {
        double best = 1e300;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const double cx = 10 + 20 * col + ox, cy = 10 + 20 * row + oy;
                // Takes the worse end of the vector for each square, then the best square, so both
                // ends must lie on the same outline. A vector from x = 12 on the first square to x
                // = 28 on the second scores 16 and fails.
                best = std::min(best, std::max(Fly2DSquareDistance(v.x0, v.y0, cx, cy, 2),
                                               Fly2DSquareDistance(v.x1, v.y1, cx, cy, 2)));
            }
        EXPECT_LE(best, 0.005) << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
        EXPECT_NEAR(v.speed, 300, 1e-9);
        EXPECT_NEAR(v.laser.frequencyHz, 60000, 1e-9);
        length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
    }
    // The distance check cannot notice a square that is missing or marked twice; the total of 144
    // mm does.
    EXPECT_NEAR(length, 9 * 16, 0.01) << "every square once, whole";
}

TEST_F(Fly2DJob, PassesAndFliesFollowThePlatformMoveCount) {
    struct Case {
        int repeats, enable, count;
        double laps;  // how often every square is marked
    };
    // CountForPlatformMove of 0 gives one fly of every repeat; a count of 2 over 3
    // repeats gives two flies of two passes each.
    const Case cases[] = {{1, 0, 0, 1}, {3, 1, 0, 3}, {3, 1, 2, 4}};
    // Added once, outside the loop: the blocks stay in the cutter from job to job, and a second
    // grid would double every length.
    AddGrid();
    for (const Case& c : cases) {
        SetLayer(c.repeats, c.enable, c.count);
        Machine::Instance().ClearMarked();
        panel->Clear();
        // Empties the library and shows that planning now fails, so the vectors of this case can
        // come only from the drills its own job hands over.
        cutter->FlyScan2D().Scanner().ClearDrills();
        ASSERT_EQ(cutter->FlyScan2D().Scanner().Prepare(nullptr), 0) << "no stale plan between cases";
        const TWindowMessage done = RunJob();
        EXPECT_EQ(done.lParam, 1);
        double length = 0;
        for (const auto& v : Machine::Instance().Marked()) length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
        // The three cases expect 144, 432 and 576 mm; the last is two flies of two passes, one
        // pass more than the three repeats asked for.
        EXPECT_NEAR(length, c.laps * 9 * 16, 0.05) << c.repeats << "/" << c.enable << "/" << c.count;
    }
}

TEST_F(Fly2DJob, LayerOrderedFlowFliesEachLayerWithItsLaserAndSkipsLayersNotToCut) {
    store->FlyCutPara.Info.LayerOrderCut = 1;
    AddGrid(9);
    // Skipping comes first, so the second round also shows that a skipped layer is cut again once
    // its flag is cleared.
    for (int skipSecond : {1, 0}) {
        TLayerCutTable layers{};
        for (int n : {1, 2}) {
            TLayerCutPara& e = layers[static_cast<size_t>(n)];
            e.Power = 40;
            e.Freq = n == 1 ? 60000 : 80000;
            e.MarkSpeed = n == 1 ? 300 : 500;
            e.JumpSpeed = 2000;
            e.RepeatCnt = 1;
        }
        layers[2].NoCutTheLayerDirll = skipSecond;
        cutter->SetCutParameters(layers);
        Machine::Instance().ClearMarked();
        panel->Clear();
        const TWindowMessage done = RunJob();
        EXPECT_EQ(done.lParam, 1);
        double first = 0, second = 0;
        for (const auto& v : Machine::Instance().Marked()) {
            const double length = std::hypot(v.x1 - v.x0, v.y1 - v.y0);
            // Frequency and speed must match as a pair; one layer's frequency with the other's
            // speed ends in the failure branch.
            if (v.laser.frequencyHz == 60000 && v.speed == 300) first += length;
            else if (v.laser.frequencyHz == 80000 && v.speed == 500) second += length;
            else ADD_FAILURE() << "a vector with another layer's values: " << v.laser.frequencyHz << " " << v.speed;
        }
        EXPECT_NEAR(first, 3 * 16, 0.01) << "the first row is layer 1's";
        // Rows two and three hold six squares, 96 mm, on layer 2.
        EXPECT_NEAR(second, skipSecond ? 0 : 6 * 16, 0.01) << "layer 2 skipped: " << skipSecond;
    }
}

TEST_F(Fly2DJob, LocatedPanelsAreFlownWhereTheLocatorMapsThem) {
    // The panel lies shifted by (1.5, -0.5) mm: the library asks the executor to map it.
    class Shifted : public IMarkLocator {
    public:
        bool IsLocated(int) const override { return true; }
        const CProjection* PlatformProjection(int) const override { return &projection; }
        bool MapPoint(double x, double y, double& ox, double& oy, const CProjection*) override {
            ox = x + 1.5;
            oy = y - 0.5;
            return true;
        }
        CProjection projection;
    } located;
    cutter->SetMarkLocator(&located);
    SetLayer(1, 0, 0);
    AddGrid();
    double ox = 0, oy = 0;
    cutter->Mcc()->GetOrigin1(&ox, &oy);
    EXPECT_EQ(RunJob().lParam, 1);
    const auto marked = Machine::Instance().Marked();
    ASSERT_FALSE(marked.empty());
    for (const auto& v : marked) {
        double best = 1e300;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // The shift comes on top of the origin: the first square is expected at (11.5,
                // 9.5) from it instead of (10, 10).
                const double cx = 10 + 20 * col + ox + 1.5, cy = 10 + 20 * row + oy - 0.5;
                best = std::min(best, std::max(Fly2DSquareDistance(v.x0, v.y0, cx, cy, 2),
                                               Fly2DSquareDistance(v.x1, v.y1, cx, cy, 2)));
            }
        EXPECT_LE(best, 0.005) << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    }
    // The locator is a local of this test, while the cutter lives until TearDown, so the pointer
    // is withdrawn first.
    cutter->SetMarkLocator(nullptr);
}

// The fly thread may not have reached the library yet when the operator's stop comes; the
// stop must still end that fly, and the next fly must not inherit it.
TEST_F(Fly2DJob, AStopRightAfterTheStartEndsThatFlyAndNotTheNext) {
    ASSERT_NO_FATAL_FAILURE(PlanGrid());
    CFlyScan2DMgr& mgr = cutter->FlyScan2D();
    {
        // The inner block ends this object's life before the second fly, which has to run
        // unhindered.
        const executor_test::FirstFieldOutOfReach held(mgr);
        ASSERT_EQ(mgr.StartFly(), 1);
        mgr.Stop();
        ASSERT_TRUE(mgr.FlyRunner().WaitFinished(60000));
        EXPECT_FALSE(mgr.LastFlyCompleted());
        // An error would also leave the fly incomplete; the empty stack shows that the stop alone
        // ended it.
        EXPECT_TRUE(mgr.Errors().Empty()) << "only the stop ended the fly: " << mgr.Errors().GetErrString();
    }
    // Starts again without a new Prepare: the plan outlives a stopped fly, but the stop request
    // must not.
    ASSERT_EQ(mgr.StartFly(), 1);
    ASSERT_TRUE(mgr.FlyRunner().WaitFinished(60000));
    EXPECT_TRUE(mgr.LastFlyCompleted()) << mgr.Errors().GetErrString();
}

TEST_F(Fly2DJob, StartingARunningFlyIsReportedAndLeavesItAlone) {
    ASSERT_NO_FATAL_FAILURE(PlanGrid());
    CFlyScan2DMgr& mgr = cutter->FlyScan2D();
    std::vector<std::string> shown;
    mgr.SetMessageSink([&](const std::string& text, bool) { shown.push_back(text); });
    ASSERT_EQ(mgr.StartFly(), 1);
    ASSERT_TRUE(mgr.IsFlying());
    // The refusal in each interface language.
    for (int language : {1, 3, 2}) {
        res::SetInterfaceLanguage(language);
        // The refusal still returns 1, as 0 is kept for a thread that could not start; only the
        // message tells the caller.
        EXPECT_EQ(mgr.StartFly(), 1);
    }
    res::SetInterfaceLanguage(1);
    EXPECT_EQ(shown, (std::vector<std::string>{"启动二维飞行切割失败", "The two-dimensional fly cut could not be started",
                                               "啟動二維飛行切割失敗"}));
    ASSERT_TRUE(mgr.FlyRunner().WaitFinished(60000));
    EXPECT_TRUE(mgr.LastFlyCompleted());
    double length = 0;
    for (const auto& v : Machine::Instance().Marked()) length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
    EXPECT_NEAR(length, 9 * 16, 0.01) << "one fly, not two";
}

TEST_F(Fly2DJob, EmptyJobSaysThereIsNothingToPlanAndEndsStopped) {
    SetLayer(1, 0, 0);
    const TWindowMessage done = RunJob();
    EXPECT_TRUE(notices.Shown("数据为空不能进行数据规划！"));
    EXPECT_EQ(done.lParam, 2);
    EXPECT_TRUE(Machine::Instance().Marked().empty());
    // In English it reads as the fly page's refusal reads.
    store->Settings.Info.Language = 0;
    // Only the stored setting has changed, so the job itself has to pick up the language. English
    // is 0 in this setting but 3 for SetInterfaceLanguage.
    EXPECT_EQ(RunJob().lParam, 2);
    EXPECT_TRUE(notices.Shown("There is no data to plan!"));
}

TEST_F(Fly2DJob, AFailedPrepareNeverFliesThePreviousPlan) {
    ASSERT_NO_FATAL_FAILURE(PlanGrid());
    CFlyScan2DMgr& mgr = cutter->FlyScan2D();
    ASSERT_FALSE(mgr.Scanner().Plan().empty());

    // No sink: the box goes the program's way, through the device message path.
    mgr.Drills().clear();
    // With the manager's list empty the hand-over returns 0, and the earlier plan must not survive
    // the failed Prepare that follows.
    EXPECT_EQ(cutter->AddDrillsToFly2D(), 0);
    const struct {
        int language;
        const char* intro;
    } languages[] = {{3, "An error occurred while the data was prepared:"},
                     {2, "資料準備過程中發生錯誤："},
                     {1, "数据准备过程中发生错误："}};
    // Chinese, number 1, comes last so that the interface language is left as the other tests
    // expect it.
    for (const auto& l : languages) {
        res::SetInterfaceLanguage(l.language);
        const size_t before = notices.Notices().size();
        EXPECT_EQ(mgr.Prepare(), 0);
        const auto shown = notices.Notices();
        ASSERT_EQ(shown.size(), before + 1);
        const std::string& warning = shown.back().text;
        // rfind from position 0 matches only at the start, so this checks that the intro and the
        // separator line open the text.
        EXPECT_EQ(warning.rfind(std::string(l.intro) + "\n---------------------\n", 0), 0u) << warning;
        EXPECT_NE(warning.find("No drills"), std::string::npos) << "the reasons follow";
        EXPECT_EQ(shown.back().icon, EDeviceNoticeIcon::Warning) << "a warning box, not an information box";
    }
    EXPECT_TRUE(mgr.Scanner().Plan().empty());
    // The thread itself starts, hence 1; the missing plan shows only in the result of the fly.
    ASSERT_EQ(mgr.StartFly(), 1);
    ASSERT_TRUE(mgr.FlyRunner().WaitFinished(10000));
    EXPECT_FALSE(mgr.LastFlyCompleted());
    EXPECT_TRUE(Machine::Instance().Marked().empty()) << "nothing flown after the failed preparation";
}

// The fly is stopped, not the job: the job-done message says the fly did not complete,
// and not that the operator stopped.
TEST_F(Fly2DJob, AnAxisOnItsLimitStopsTheFlyWithItsMessage) {
    SetLayer(1, 0, 0);
    AddGrid();
    double ox = 0, oy = 0;
    cutter->Mcc()->GetOrigin1(&ox, &oy);
    // The X positive limit switch lies before the grid's last column.
    platform::machine::MotorMechanics m;
    // The switch position is in motor units, so millimetres are multiplied by the axis scale. At
    // 40 mm from the origin it leaves the columns at 10 and 30 within reach, while the squares of
    // the last one begin at 48.
    m.positiveLimitSwitch = (ox + 40) * Machine::Instance().Motor(1).scale;
    Machine::Instance().SetMechanics(1, m);
    const TWindowMessage done = RunJob();
    EXPECT_TRUE(notices.Shown("二维飞行触碰到了极限，停止飞行"));
    EXPECT_EQ(done.lParam, 1);
    EXPECT_EQ(done.wParam, 0u);
}

}  // namespace
