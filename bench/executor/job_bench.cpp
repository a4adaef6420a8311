// A job of 50,000 contours (small squares on a 0.5 mm grid, two process layers, 20 mm
// blocks) cut by the executor's job thread on the simulated machine with a virtual
// clock, so the time measured is the executor's own: moving to the blocks, translating
// the contours and building and sending the scanner lists. The reference is a plain
// loop that formats the same programme lines into text, the least any list building
// costs; the ratio of the two times is printed beside the contours per second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

// Builds one list of blocks and puts it through two workloads: DVCutter::Run on the simulated
// machine, and FormatLines, which writes text from the same contours. The list is made once,
// before timing, so both sides handle identical data. The simulated controllers, the device
// factory, the clock and CORVANE_HOME are shared by the whole process, so they are set up before
// the store and the cutter exist. The controllers, the factory and the variable are reset after
// both are destroyed. Counters come from the function's own timers, which separate the two
// workloads inside one loop pass.
constexpr int kContours = 50000;
// 224 columns at 0.5 mm make the grid 112 mm wide, and 50,000 contours fill 223 rows and 48 places
// of the next, so the job is nearly square.
constexpr int kColumns = 224;
constexpr double kPitch = 0.5;
constexpr double kSide = 0.2;
constexpr double kBlock = 20;

// The first corner is repeated at the end, so a contour has five vertices and closes without a
// flag.
DVVertexList Square(double x, double y) {
    DVVertexList l;
    const TPoint2d pts[] = {{x, y}, {x + kSide, y}, {x + kSide, y + kSide}, {x, y + kSide}, {x, y}};
    for (const TPoint2d& p : pts) l.Append(DVPolyVertex(p));
    return l;
}

// The contours in blocks of the grid, in row order within each block.
std::vector<shared_ptr_s<DVBlock>> MakeBlocks() {
    // Rounded up because the last column of blocks is only partly filled: 112 / 20 = 5.6 gives 6.
    // With 5, block column 5 would share its index with column 0 of the next row.
    const int blocksPerRow = static_cast<int>(std::ceil(kColumns * kPitch / kBlock));
    std::vector<shared_ptr_s<DVBlock>> blocks;
    for (int i = 0; i < kContours; ++i) {
        // Contour 10,000 is in column 144 and row 44, so x = 72 and y = 22. That gives bx = 3, by
        // = 1, index 1 * 6 + 3 = 9 and a block centre of (70, 30).
        const double x = (i % kColumns) * kPitch, y = (i / kColumns) * kPitch;
        const int bx = static_cast<int>(x / kBlock), by = static_cast<int>(y / kBlock);
        const size_t index = static_cast<size_t>(by * blocksPerRow + bx);
        // Growing on demand can leave null entries for blocks no contour has reached yet; they are
        // created on first use, and any still null at the end are left out of the result.
        if (blocks.size() <= index) blocks.resize(index + 1);
        if (!blocks[index]) {
            blocks[index].reset(new DVBlock);
            blocks[index]->m_fCenterX = (bx + 0.5) * kBlock;
            blocks[index]->m_fCenterY = (by + 0.5) * kBlock;
            blocks[index]->m_fWidth = blocks[index]->m_fHeight = kBlock;
        }
        Handle(DVDrill) d = new DVDrill();
        // The column count is even, so the layer follows the column: even columns get 8 and odd
        // ones 9, and both layers occur in every block.
        d->m_nLayerId = (i % 2) ? 9 : 8;
        d->m_seqVertex = Square(x, y);
        AttachDrillToBlock(d, *blocks[index]);
    }
    std::vector<shared_ptr_s<DVBlock>> used;
    for (auto& b : blocks)
        if (b) used.push_back(b);
    return used;
}

TLayerCutPara Layer(double power, int freq, int speed) {
    TLayerCutPara e;
    e.Power = power;
    e.Freq = freq;
    e.MarkSpeed = speed;
    e.JumpSpeed = 3000;
    e.RepeatCnt = 1;
    e.TurnCnt = 1;
    e.LaserOnDelay = 20;
    e.LaserOffDelay = 100;
    e.MarkDelay = 2;
    e.JumpDelay = 3;
    e.PolygonDelay = 1;
    return e;
}

// The reference: the programme lines of every contour formatted into one text.
size_t FormatLines(const std::vector<shared_ptr_s<DVBlock>>& blocks) {
    std::string text;
    text.reserve(static_cast<size_t>(kContours) * 120);
    for (const shared_ptr_s<DVBlock>& b : blocks) {
        for (const Handle(GxEntity)& e : b->m_seqDrill) {
            // The cast result is used unchecked, so everything in m_seqDrill has to be a DVDrill,
            // as MakeBlocks creates them.
            const Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
            bool first = true;
            for (const DVPolyVertex& v : d->m_seqVertex) {
                // Coordinates are written relative to the block centre: the contour at (72, 22) in
                // the block centred on (70, 30) starts with G01X2.0000Y-8.0000.
                const double x = v.pt.x - b->m_fCenterX, y = v.pt.y - b->m_fCenterY;
                // The first vertex is reached by a jump, so the jump settings come before its G01
                // and the marking settings after it; the remaining four vertices are marking
                // moves.
                if (first) {
                    text += "M2D100|G04D20|G06D3000|";
                    text += platform::FormatC("G01X%.4fY%.4f|", x, y);
                    text += "G04D30|G06D200|M1D20|";
                    first = false;
                } else {
                    text += platform::FormatC("G01X%.4fY%.4f|G04D10|", x, y);
                }
            }
        }
    }
    // The length depends on every append, which gives the caller a result to keep alive so the
    // formatting is not optimised away.
    return text.size();
}

void BM_JobListBuilding(benchmark::State& state) {
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    std::string pattern = (std::filesystem::temp_directory_path() / "cv_job_bench_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern must be a writable string.
    const std::filesystem::path home = ::mkdtemp(pattern.data());
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
        std::filesystem::copy_file(file.path(), home / file.path().filename());
    ::setenv("CORVANE_HOME", home.c_str(), 1);
    platform::varnel::SimController::ResetAll();
    ResetDeviceFactory();
    platform::VirtualClock clock(1000);
    platform::ScopedClock installed(clock);

    const std::vector<shared_ptr_s<DVBlock>> blocks = MakeBlocks();
    double seconds = 0, referenceSeconds = 0;
    size_t vectors = 0;
    {
        CParaStore store(home);
        store.LoadAll();
        // Set after LoadAll, so that loading cannot replace it, and before the cutter is built on
        // this store.
        store.DevicePara.Info.MoveToSxySyncTimeout = 1e9;
        DVCutter cutter(store);
        cutter.Init();
        cutter.Open();
        // The monitor threads have no part in the job.
        cutter.ButtonRunner().Terminate();
        cutter.TempRunner().Terminate();
        cutter.Scanner()->LaserOn();
        // Entries other than 1 and 2 keep their value-initialised state.
        TLayerCutTable layers{};
        layers[1] = Layer(40, 50000, 200);
        layers[2] = Layer(60, 80000, 300);
        cutter.SetCutParameters(layers);
        for (const auto& b : blocks) cutter.AppendBlock(b);

        for (auto _ : state) {
            // Emptied before the run so that the count read afterwards belongs to this run; it
            // lies outside both timed intervals.
            platform::machine::Machine::Instance().ClearMarked();
            CThreadRunner runner;
            const auto t0 = std::chrono::steady_clock::now();
            cutter.Run(&runner);
            const auto t1 = std::chrono::steady_clock::now();
            // Timed between t1 and t2, straight after the cutter's run, so both totals cover the
            // same number of passes.
            benchmark::DoNotOptimize(FormatLines(blocks));
            const auto t2 = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(t1 - t0).count();
            referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
            vectors = platform::machine::Machine::Instance().Marked().size();
        }
        cutter.Close();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["contours_per_s"] = kContours * runs / seconds;
    state.counters["reference_contours_per_s"] = kContours * runs / referenceSeconds;
    // Both totals cover the same runs, so the run count cancels out: 0.5 s against 0.1 s gives 5,
    // and a larger value means a slower executor.
    state.counters["ratio_to_reference"] = seconds / referenceSeconds;
    state.counters["blocks"] = static_cast<double>(blocks.size());
    state.counters["marked_vectors"] = static_cast<double>(vectors);

    // The cutter and the store went out of scope above, so nothing of this job still uses the
    // devices or the home directory when they are removed.
    ResetDeviceFactory();
    platform::varnel::SimController::ResetAll();
    ::unsetenv("CORVANE_HOME");
    // With an error code, a directory that cannot be removed does not end the benchmark with a
    // filesystem exception.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace

// Blocks are appended before the loop, so more iterations would call Run again on the same cutter.
// The time the library reports also includes FormatLines; use the counters to compare the two.
BENCHMARK(BM_JobListBuilding)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
