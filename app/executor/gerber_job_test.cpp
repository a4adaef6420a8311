// End to end through the program's libraries on the parameter files scripts/run
// installs: a Gerber board read, split on a grid, its paths ordered, its contours on two
// process layers, cut by the executor on the simulated machine, and the finished job's
// row read back from the production database.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/cam/split_block.h"
#include "app/camfiles/cam_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/executor/cut_trace.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/motion/scanner.h"
#include "app/shell/core/message_ids.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using platform::machine::Machine;
using platform::varnel::SimController;

struct CSilentProgress : IProgressInfo {
    void ShowText(const char*, int) override {}
    void ShowProgress(int, int) override {}
};

// The projection parameter t is clamped to 0..1, so beyond an end the distance runs to that end
// point. With a = (0,0), b = (10,0) and the point (12,0), t is 1.2, becomes 1, and the result is
// 2. A segment of zero length takes t = 0 and gives the distance to a, which also avoids the
// division by zero.
double SegmentDistance(double px, double py, const TPoint2d& a, const TPoint2d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Distance of a point to a contour; an arc piece counts as its circle near the arc.
double ContourDistance(double px, double py, const DVVertexList& list) {
    // A list with fewer than two vertices never enters the loop and returns this huge value, so it
    // can never pass as the nearest contour.
    double best = 1e300;
    // Vertices count from 1, and the arc data at index i belongs to the piece from vertex i - 1 to
    // vertex i, so the first piece has index 2.
    for (int i = 2; i <= list.Length(); ++i) {
        const TPoint2d a = list.Point(i - 1), b = list.Point(i);
        const TArcData& arc = list.Arc(i);
        if (arc.nSense == SENSE_LINE) {
            best = std::min(best, SegmentDistance(px, py, a, b));
        } else {
            // The radius is taken from the piece's start point to the centre. The absolute
            // difference makes points inside and outside the circle count alike: with radius 2, a
            // point 1.5 or 2.5 from the centre is 0.5 away.
            const double r = Distance(a, arc.Centre());
            best = std::min(best, std::fabs(std::hypot(px - arc.fCx, py - arc.fCy) - r));
        }
    }
    return best;
}

// A contour that is a full circle is measured by its circumference, 6.283 for radius 1; any other
// is measured along its path from the first vertex to the last.
double ContourLength(const DVVertexList& list) {
    TPoint2d centre;
    double radius = 0;
    if (GetContourCircle(list, centre, radius)) return 2 * kPi * radius;
    return DVDrill::GetPathLength(list, 1, list.Length(), 0);
}

struct TRow {
    std::string start, end, file, runtime, drills;
};

// A database that cannot be opened or queried gives an empty list, so the caller's check of the
// row count is what fails. The selected columns stand in the order of TRow's fields.
std::vector<TRow> ReadCutRecords(const std::filesystem::path& database) {
    std::vector<TRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT StartTime, EndTime, FileName, Runtime, Drills FROM CutRecord", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        // A NULL column comes back as a null pointer, which std::string cannot be built from, so
        // it is turned into an empty text.
        const auto text = [stmt](int column) {
            const unsigned char* t = sqlite3_column_text(stmt, column);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back({text(0), text(1), text(2), text(3), text(4)});
    }
    // Finalizing a null statement does nothing, so this also holds when the prepare failed. It has
    // to come before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The host of the job below; it looks for the trace of the panel under the laser each
// time a layer of a block is done, while the job runs.
class TraceWatchingHost : public RecordingHost {
public:
    explicit TraceWatchingHost(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    // The job calls this from its own thread while the test thread later reads midCut, hence the
    // mutex. The first trace found is kept, and later calls no longer search the directory.
    void LayerDrillsFinished(const DVBlock&, int) override {
        std::lock_guard<std::mutex> lock(traceMutex);
        if (!midCut) midCut = cut_trace::Find(m_dir);
    }
    std::mutex traceMutex;
    std::optional<TCutTrace> midCut;

private:
    std::filesystem::path m_dir;
};

}  // namespace

// The numbered steps feed each other: the contours and lengths collected in step 3 are what step 5
// compares the marks with, and the block and drill counts must come back in the progress record
// and, for the drills, in the database row.
TEST(GerberJob, BoardReadSplitOrderedCutAndRecorded) {
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    params::test::TempDir home;
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
        std::filesystem::copy_file(file.path(), home / file.path().filename().string());
    {
        // The production database the program ships ("data"); the cut record adds its table.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((home / "data").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    // The simulated controller, the device factory and the firmware date are shared by the whole
    // process, so they are reset before the job and do not carry over from an earlier test.
    SimController::ResetAll();
    ResetDeviceFactory();
    DVCutter::ResetStatusFirmwareDate();
    platform::serial::PacedVirtualClock clock{1};
    platform::ScopedClock installed{clock};
    // This port is kept in a variable because step 4 waits on it for the job-done message and
    // reads the result from it.
    auto panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, std::make_shared<CRecordingMessagePort>()};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    NoticeRecorder notices;
    TraceWatchingHost host(home.Path());

    // 1. Read the board.
    const std::string board = std::string(CV_TESTDATA) + "/camfiles/gerber/kicad_style_top.gbr";
    CTestPrjSpec app;
    CCAMFile cam(&app);
    DVJobData job;
    TCamFileRequest request;
    request.strFileName = board;
    request.nFileKind = CAMFILE_GERBER;
    ASSERT_EQ(cam.Read(job, request), 1);
    TSplitDrills drills;
    for (const Handle(DVImage)& image : job.m_seqImages)
        for (const Handle(DVLayer)& layer : image->m_seqLayers)
            for (const Handle(GxEntity)& e : layer->m_seqDrill) {
                // DownCast gives a null handle for an entity that is not a DVDrill, and such
                // entities are left out.
                Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
                if (!d.IsNull()) drills.Append(d);
            }
    ASSERT_GE(drills.Length(), 5);

    // 2. Split on a grid of 10 mm blocks and order the paths of each block.
    CFPCSplitBlock split;
    split.m_pPrjSpec = &app;
    split.m_fBlockWidth = 10;
    split.m_fBlockHeight = 10;
    DVBlockData blocks;
    ASSERT_EQ(split.SplitByGrid(blocks, drills, 5e-4, 0.001), 1);
    CSilentProgress progress;
    for (const shared_ptr_s<DVBlock>& b : blocks.m_seqBlocks) {
        // With fewer than two paths there is no order to choose, so the block stays as it is.
        if (b->m_seqDrill.Length() < 2) continue;
        NCollection_Sequence<Handle(DVDrill)> order;
        for (const Handle(GxEntity)& e : b->m_seqDrill) order.Append(Handle(DVDrill)::DownCast(e));
        ASSERT_TRUE(CPathOptimization::Execute(progress, order));
        // The ordered paths replace the old ones. Without the clear, every path would be in the
        // block twice and would be counted and cut twice.
        b->m_seqDrill.Clear();
        for (const Handle(DVDrill)& d : order) AttachDrillToBlock(d, *b);
    }

    // 3. Two process layers: closed contours on layer 1, open paths on layer 2.
    int blockCount = 0, drillCount = 0;
    std::map<int, double> contourLength;
    std::vector<std::pair<Handle(DVDrill), int>> cut;
    for (const shared_ptr_s<DVBlock>& b : blocks.m_seqBlocks) {
        // The job counts only blocks that hold drills in its total, so empty grid blocks must stay
        // out of blockCount too.
        if (b->m_seqDrill.IsEmpty()) continue;
        ++blockCount;
        for (const Handle(GxEntity)& e : b->m_seqDrill) {
            Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
            // Layer ids start at 8 for process layer 1: the job looks up the cut parameters at id
            // - 7, so closed contours use layers[1] and open paths layers[2].
            d->m_nLayerId = IsListClosed(CutList(*d)) ? 8 : 9;
            ++drillCount;
            contourLength[d->m_nLayerId] += ContourLength(CutList(*d));
            cut.push_back({d, d->m_nLayerId});
        }
    }
    ASSERT_GT(blockCount, 1);
    ASSERT_EQ(contourLength.size(), 2u) << "both layers hold contours";

    // 4. Cut the job on the simulated machine.
    {
        // The store is declared before the cutter that works on it and is therefore destroyed
        // after it. Both are gone before step 6 reads the database.
        CParaStore store(home.Path());
        ASSERT_EQ(store.LoadAll(), 1);
        store.DevicePara.Info.MoveToBlockPosTol = 0.0001;
        store.DevicePara.Info.MoveToSxySyncTimeout = 60000;
        // The trace takes its job name from this field, and the stored row is checked against the
        // same path, so it must be set before the job starts.
        store.CutRecord->FileName = board;
        DVCutter cutter(store);
        cutter.SetHost(&host);
        ASSERT_EQ(cutter.Init(), 1);
        ASSERT_EQ(cutter.Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
        ASSERT_EQ(cutter.Scanner()->LaserOn(), 1);
        TLayerCutTable layers{};
        for (int n : {1, 2}) {
            TLayerCutPara& e = layers[static_cast<size_t>(n)];
            e.Power = n == 1 ? 35 : 55;
            // The two frequencies lie on either side of the 50000 that step 5 uses to tell from a
            // marked vector which layer it belongs to: 40000 means id 8, 100000 means id 9.
            e.Freq = n == 1 ? 40000 : 100000;
            e.MarkSpeed = n == 1 ? 250 : 400;
            e.JumpSpeed = 2000;
            // One repeat and one turn mark each contour a single time, which the comparison of
            // lengths in step 5 relies on.
            e.RepeatCnt = 1;
            e.TurnCnt = 1;
            e.LaserOnDelay = 20;
            e.LaserOffDelay = 100;
        }
        cutter.SetCutParameters(layers);
        for (const shared_ptr_s<DVBlock>& b : blocks.m_seqBlocks) cutter.AppendBlock(b);
        // Whatever was marked before the start is dropped, so that Marked() later holds the marks
        // of this job.
        Machine::Instance().ClearMarked();

        ASSERT_EQ(cutter.JobRunner().Start(), 1);
        ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 300000));
        // The done message is posted before Run returns, and the trace is removed when Run
        // returns. The check that the trace is gone therefore has to wait for the thread as well
        // as for the message.
        ASSERT_TRUE(cutter.JobRunner().WaitFinished(10000));
        const TWindowMessage done = panel->Posted().back();
        EXPECT_EQ(done.lParam, 1);
        // While the panel was under the laser its trace named it; the end took it away.
        {
            std::lock_guard<std::mutex> lock(host.traceMutex);
            ASSERT_TRUE(host.midCut.has_value()) << "no trace while the job ran";
            EXPECT_EQ(host.midCut->job, board);
            EXPECT_EQ(host.midCut->startedAt.size(), 19u) << host.midCut->startedAt;
        }
        EXPECT_FALSE(cut_trace::Find(home.Path()).has_value()) << "the trace outlived the job";
        EXPECT_EQ(cutter.Progress().blocksDone, blockCount);
        EXPECT_EQ(cutter.Progress().blocksTotal, blockCount);
        EXPECT_EQ(cutter.Progress().drillsTotal, drillCount);

        // 5. What was marked lies on the contours of its layer, and all of them.
        std::map<int, double> markedLength;
        const std::vector<platform::machine::MarkedVector> marked = Machine::Instance().Marked();
        ASSERT_FALSE(marked.empty());
        for (const auto& v : marked) {
            const int layer = v.laser.frequencyHz < 50000 ? 8 : 9;
            EXPECT_NEAR(v.speed, layer == 8 ? 250 : 400, 1e-9);
            double best = 1e300;
            for (const auto& [drill, code] : cut) {
                if (code != layer) continue;
                const DVVertexList& list = CutList(*drill);
                // Both ends of a vector must lie near the same contour: the larger end distance
                // counts per contour, then the smallest over the contours. Ends 0.0002 and 0.5
                // away from one contour give 0.5, ends 0.0003 and 0.0004 away from another give
                // 0.0004, and the vector passes with 0.0004.
                best = std::min(best, std::max(ContourDistance(v.x0, v.y0, list), ContourDistance(v.x1, v.y1, list)));
            }
            ASSERT_LE(best, 0.001) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
            markedLength[layer] += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
        }
        // The distance check alone would pass if a contour were missing or marked twice; the
        // summed length per layer reveals both. The allowance grows with the length: for 100 mm it
        // is 0.002 + 0.01 = 0.012 mm.
        for (const auto& [layer, length] : contourLength) {
            // Arcs are marked as chords: a hair shorter than the arcs.
            EXPECT_NEAR(markedLength[layer], length, 0.002 + 1e-4 * length) << "layer " << layer;
        }
        cutter.Close();
    }

    // 6. The production database holds the finished job.
    const std::vector<TRow> rows = ReadCutRecords(home / "data");
    // One job must leave exactly one row, and the checks below index it, so the count is asserted
    // first.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, board);
    EXPECT_EQ(rows[0].drills, std::to_string(drillCount));
    EXPECT_EQ(rows[0].start.size(), 19u);
    EXPECT_EQ(rows[0].end.size(), 19u);

    // The shared state is reset once more so that a following test in the same process does not
    // meet this job's devices.
    ResetDeviceFactory();
    SimController::ResetAll();
    ::unsetenv("CORVANE_HOME");
    CLogger::DestroyInstance();
}
