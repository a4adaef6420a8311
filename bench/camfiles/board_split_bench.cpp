// Speed of the block split a board gets when it is opened (the simulated machine's
// settings split every opened job on a 45 mm grid with 0.02 mm overlap).
//
// The board is the generated Gerber file of gerber_boards.h read with track outlines,
// as the view shows it. Split times are wall seconds, since the split works on several
// threads: SPLIT_BENCH_THREADS sets their count for every split here (default 1, the
// program's: its split runs on the calling thread; 0 lets the machine choose).
//
// BM_SplitGridScaling splits the 5 MB and the 10 MB board in one run and prints
// ten_over_five, the time of the larger over the smaller: a split that is linear in the
// board gives 2 (the goal is at most 2.2). The read of the 10 MB board is the reference
// beside it: split_over_read is the 10 MB split's time over that read's.
//
// BM_SplitGrid/size_kb and BM_SplitAuto/size_kb split one board size on the grid or
// with the automatic split, for profiles. BM_SplitGridThreads compares the split of the
// 10 MB board on one thread (the program's) and on the machine's choice of threads, in
// pairs.
//
// With SPLIT_BENCH_RESULTS=<file> set, BM_WriteSplitResults writes every block of a set
// of splits (the Gerber boards on the shipped grid and with the automatic split, and a
// board of open polylines on a fine grid, which exercises the breaking, merging, joining
// and lengthening of pieces): per block its place, its contour count, the bounds and a
// hash of every contour's layer, colour and vertices, and the same for the block
// borders. Two trees split alike when their files are equal.
//
// BM_OrderBlocks orders the contours of the 10 MB board's blocks on the shipped grid as
// the open does after the split, on the calling thread as the program does. With
// ORDER_BENCH_RESULTS=<file> set, BM_WriteOrderResults writes the same kind of file for
// splits whose blocks were then ordered so, with the number of contours found in more
// than one block.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/split_block.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/manual_split.h"
#include "app/shell/core/logger.h"
#include "bench/camfiles/gerber_boards.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void QuietSplitLog() {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
}

// A read board: the job keeps its contours alive.
struct TBoard {
  CTestPrjSpec app;
  DVJobData job;
  TSplitDrills drills;
  double readSeconds = 0;
  size_t bytes = 0;
};

std::unique_ptr<TBoard> ReadBoard(size_t bytes) {
  auto board = std::make_unique<TBoard>();
  const std::string text = bench::MakeGerber(bytes);
  board->bytes = text.size();
  // Named per process: two runs at once would otherwise remove each other's input.
  const auto path = std::filesystem::temp_directory_path() /
                    (std::to_string(getpid()) + "_board_split_bench_" + std::to_string(bytes) + ".gbr");
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  CGerberFile reader(&board->app);
  TCamFileRequest request;
  request.strFileName = path.string();
  request.nFileKind = CAMFILE_GERBER;
  request.bPathOutline = 1;
  const double start = ThreadSeconds();
  const int read = reader.Read(board->job, request);
  board->readSeconds = ThreadSeconds() - start;
  std::filesystem::remove(path);
  if (!read) return nullptr;
  for (const Handle(DVImage)& image : board->job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
        if (!drill.IsNull()) board->drills.Append(drill);
      }
    }
  }
  return board;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int SplitBenchThreads() {
  const char* text = std::getenv("SPLIT_BENCH_THREADS");
  return text ? std::atoi(text) : 1;
}

// The splitter as the simulated machine's settings set it up: 45 x 45 mm blocks, 0.02 mm
// overlap, a largest field of 50 mm and the break flag on.
void SetShippedGrid(CFPCSplitBlock& split, IPrjSpec* factory) {
  split.m_nThreads = SplitBenchThreads();
  split.m_pPrjSpec = factory;
  split.m_fBlockWidth = split.m_fBlockHeight = 45;
  split.m_fOverlap = 0.02;
  split.m_fLROffset = split.m_fTBOffset = (50 - 45 - 2 * 0.02) * 0.5;
  split.m_nBreakOverlap = 1;
}

double SplitSeconds(TBoard& board, int* blocks = nullptr) {
  CFPCSplitBlock split;
  SetShippedGrid(split, &board.app);
  DVBlockData data;
  const double start = WallSeconds();
  split.SplitByGrid(data, board.drills, 5e-4, 0.001);
  const double seconds = WallSeconds() - start;
  if (blocks) *blocks = data.m_seqBlocks.Length();
  return seconds;
}

void BM_SplitGridScaling(benchmark::State& state) {
  QuietSplitLog();
  auto five = ReadBoard(5u << 20);
  auto ten = ReadBoard(10u << 20);
  if (!five || !ten) {
    state.SkipWithError("read failed");
    return;
  }
  double t5 = 0, t10 = 0, read = 0;
  int blocks = 0;
  for (auto _ : state) {
    t5 += SplitSeconds(*five);
    const double s = SplitSeconds(*ten, &blocks);
    t10 += s;
    state.SetIterationTime(s);
    // The reference: the same board read again, beside the split.
    auto again = ReadBoard(10u << 20);
    read += again ? again->readSeconds : 0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["split5_s"] = t5 / n;
  state.counters["split10_s"] = t10 / n;
  state.counters["read10_s"] = read / n;
  state.counters["ten_over_five"] = t5 > 0 ? t10 / t5 : 0;
  state.counters["split_over_read"] = read > 0 ? t10 / read : 0;
  state.counters["blocks"] = blocks;
  state.counters["contours"] = ten->drills.Length();
}
BENCHMARK(BM_SplitGridScaling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SplitGrid(benchmark::State& state) {
  QuietSplitLog();
  auto board = ReadBoard(static_cast<size_t>(state.range(0)) << 10);
  if (!board) {
    state.SkipWithError("read failed");
    return;
  }
  int blocks = 0;
  for (auto _ : state) state.SetIterationTime(SplitSeconds(*board, &blocks));
  state.counters["blocks"] = blocks;
  state.counters["contours"] = board->drills.Length();
}
BENCHMARK(BM_SplitGrid)
    ->ArgNames({"size_kb"})
    ->Arg(2560)
    ->Arg(5120)
    ->Arg(10240)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The 10 MB board on the shipped grid split alternately on the calling thread alone
// (as the program splits) and on the threads the machine would give, in one process (the heap is as warm for
// both): serial_ms and threaded_ms are the medians, ratio the median of the pairs'
// threaded over serial.
void BM_SplitGridThreads(benchmark::State& state) {
  QuietSplitLog();
  auto board = ReadBoard(10u << 20);
  if (!board) {
    state.SkipWithError("read failed");
    return;
  }
  auto once = [&](int threads) {
    CFPCSplitBlock split;
    SetShippedGrid(split, &board->app);
    split.m_nThreads = threads;
    DVBlockData data;
    const double start = WallSeconds();
    split.SplitByGrid(data, board->drills, 5e-4, 0.001);
    return WallSeconds() - start;
  };
  std::vector<double> serial, threaded, ratios;
  once(1);  // the heap brought in
  for (auto _ : state) {
    const bool serialFirst = serial.size() % 2 == 0;
    const double a = once(serialFirst ? 1 : 0);
    const double b = once(serialFirst ? 0 : 1);
    serial.push_back(serialFirst ? a : b);
    threaded.push_back(serialFirst ? b : a);
    ratios.push_back(threaded.back() / serial.back());
    state.SetIterationTime(a + b);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
  };
  state.counters["serial_ms"] = median(serial) * 1e3;
  state.counters["threaded_ms"] = median(threaded) * 1e3;
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_SplitGridThreads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The automatic split of the same boards (every contour is small, so all are packed
// into strips of blocks), for profiles.
void BM_SplitAuto(benchmark::State& state) {
  QuietSplitLog();
  auto board = ReadBoard(static_cast<size_t>(state.range(0)) << 10);
  if (!board) {
    state.SkipWithError("read failed");
    return;
  }
  int blocks = 0;
  for (auto _ : state) {
    CFPCSplitBlock split;
    SetShippedGrid(split, &board->app);
    DVBlockData data;
    const double start = WallSeconds();
    split.SplitAuto(data, board->drills, 5e-4, 0.001);
    state.SetIterationTime(WallSeconds() - start);
    blocks = data.m_seqBlocks.Length();
  }
  state.counters["blocks"] = blocks;
  state.counters["contours"] = board->drills.Length();
}
BENCHMARK(BM_SplitAuto)
    ->ArgNames({"size_kb"})
    ->Arg(5120)
    ->Arg(10240)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// ---- results dump

struct TDigest {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
  }
  void Add(double v) { Add(&v, sizeof v); }
  void Add(int v) { Add(&v, sizeof v); }
};

void AddContours(TDigest& digest, TBoundRect& bounds, long& vertices, const DVContourList& list) {
  for (const Handle(GxEntity)& entity : list) {
    const Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
    if (drill.IsNull()) continue;
    digest.Add(drill->m_nLayerId);
    digest.Add(drill->m_nColor);
    const DVVertexList& v = drill->m_seqVertex;
    digest.Add(v.Length());
    vertices += v.Length();
    for (int i = 1; i <= v.Length(); ++i) {
      const TPoint2d& p = v.Point(i);
      const TArcData& a = v.Arc(i);
      bounds.Widen(p.x, p.y);
      digest.Add(p.x);
      digest.Add(p.y);
      digest.Add(a.nSense);
      if (a.nSense != SENSE_LINE) {
        digest.Add(a.fCx);
        digest.Add(a.fCy);
      }
    }
  }
}

void WriteBlocks(FILE* out, const char* name, int result, const DVBlockData& data) {
  std::fprintf(out, "%s result %d blocks %d columns %d rows %d size %.9f %.9f\n", name, result,
               data.m_seqBlocks.Length(), data.m_nColumns, data.m_nRows, data.m_fBlockWidth, data.m_fBlockHeight);
  int index = 0;
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    TDigest digest;
    TBoundRect bounds;
    long vertices = 0;
    AddContours(digest, bounds, vertices, block->m_seqDrill);
    std::fprintf(out,
                 " block %d row %d column %d centre %.9f %.9f size %.9f %.9f contours %d vertices %ld bounds %.9f "
                 "%.9f %.9f %.9f hash %016llx\n",
                 ++index, block->m_nRow, block->m_nColumn, block->m_fCenterX, block->m_fCenterY, block->m_fWidth,
                 block->m_fHeight, block->m_seqDrill.Length(), vertices, bounds.fMinX, bounds.fMinY, bounds.fMaxX,
                 bounds.fMaxY, static_cast<unsigned long long>(digest.hash));
  }
  TDigest digest;
  TBoundRect bounds;
  long vertices = 0;
  AddContours(digest, bounds, vertices, data.m_hFreeLayer->m_seqDrill);
  std::fprintf(out, " borders %d vertices %ld hash %016llx\n", data.m_hFreeLayer->m_seqDrill.Length(), vertices,
               static_cast<unsigned long long>(digest.hash));
}

// Open polylines of two layers, 1 to 12 mm long, some with an arc, over 100 x 100 mm,
// plus closed squares: on a 5 mm grid most of them are broken, and their pieces merged,
// joined and lengthened.
// The splitter the open polylines are split with: square fields of `field` mm.
CFPCSplitBlock OpenPolylineSplitter(CTestPrjSpec& app, double field) {
  CFPCSplitBlock split;
  split.m_nThreads = SplitBenchThreads();
  split.m_pPrjSpec = &app;
  split.m_fBlockWidth = split.m_fBlockHeight = field;
  split.m_fOverlap = 0.05;
  split.m_fLROffset = split.m_fTBOffset = 0.3;
  return split;
}

TSplitDrills OpenPolylines() {
  TSplitDrills drills;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> place(0, 100), step(-3, 3), unit(0, 1);
  for (int k = 0; k < 6000; ++k) {
    Handle(DVDrill) d = new DVDrillDUZ();
    d->SetLayer(8 + k % 2);
    TPoint2d p{place(rng), place(rng)};
    // Every seventh starts on a grid line, so pieces end exactly on block borders.
    if (k % 7 == 0) p.x = 5.0 * std::round(p.x / 5.0);
    d->AddLineVertex(p);
    const int n = 1 + k % 5;
    for (int s = 0; s < n; ++s) {
      const TPoint2d q{p.x + step(rng), p.y + step(rng)};
      if (unit(rng) < 0.15) {
        const TPoint2d c{(p.x + q.x) / 2, (p.y + q.y) / 2};
        d->AddVertex(q, TArcData{unit(rng) < 0.5 ? SENSE_CW : SENSE_CCW, c.x, c.y});
      } else {
        d->AddLineVertex(q);
      }
      p = q;
    }
    if (k % 11 == 0) {
      // Closed square.
      Handle(DVDrill) sq = new DVDrillDUZ();
      sq->SetLayer(8 + k % 3);
      const double x = place(rng), y = place(rng), s = 0.2 + 4 * unit(rng);
      sq->AddLineVertex({x, y});
      sq->AddLineVertex({x + s, y});
      sq->AddLineVertex({x + s, y + s});
      sq->AddLineVertex({x, y + s});
      sq->AddLineVertex({x, y});
      drills.Append(sq);
    }
    drills.Append(d);
  }
  // Pieces that touch end to end across borders, as broken tracks of a board do.
  for (int k = 0; k < 400; ++k) {
    Handle(DVDrill) d = new DVDrillDUZ();
    d->SetLayer(8);
    const double y = 0.25 * k + 0.1;
    d->AddLineVertex({0.3, y});
    d->AddLineVertex({99.7, y + 0.01});
    drills.Append(d);
  }
  return drills;
}

// The file the environment variable names, opened for writing; null (the benchmark
// marked skipped) when it is not set or cannot be written.
FILE* OpenResultsFile(benchmark::State& state, const char* variable) {
  const char* path = std::getenv(variable);
  FILE* out = path ? std::fopen(path, "w") : nullptr;
  if (!out) state.SkipWithError("cannot write the results file");
  return out;
}

void BM_WriteSplitResults(benchmark::State& state) {
  QuietSplitLog();
  FILE* out = OpenResultsFile(state, "SPLIT_BENCH_RESULTS");
  if (!out) return;
  for (auto _ : state) {
    for (const size_t kb : {2560u, 5120u, 10240u}) {
      auto board = ReadBoard(kb << 10);
      if (!board) continue;
      {
        CFPCSplitBlock split;
        SetShippedGrid(split, &board->app);
        DVBlockData data;
        const int result = split.SplitByGrid(data, board->drills, 5e-4, 0.001);
        WriteBlocks(out, ("gerber grid " + std::to_string(kb) + "k").c_str(), result, data);
      }
      {
        CFPCSplitBlock split;
        SetShippedGrid(split, &board->app);
        split.m_fBlockWidth = split.m_fBlockHeight = 20;
        split.m_fLROffset = split.m_fTBOffset = 1;
        DVBlockData data;
        const int result = split.SplitAuto(data, board->drills, 5e-4, 0.001);
        WriteBlocks(out, ("gerber auto " + std::to_string(kb) + "k").c_str(), result, data);
      }
    }
    const TSplitDrills lines = OpenPolylines();
    CTestPrjSpec app;
    for (const int avoid : {0, 1}) {
      for (const double field : {5.0, 12.5}) {
        CFPCSplitBlock split = OpenPolylineSplitter(app, field);
        split.m_nAvoidSplice = avoid;
        DVBlockData data;
        int result = split.SplitByGrid(data, lines, 5e-4, 0.001);
        const std::string name = "lines grid " + std::to_string(field) + " avoid " + std::to_string(avoid);
        WriteBlocks(out, name.c_str(), result, data);
        DVBlockData autoData;
        result = split.SplitAuto(autoData, lines, 5e-4, 0.001);
        WriteBlocks(out, ("lines auto " + std::to_string(field) + " avoid " + std::to_string(avoid)).c_str(), result,
                    autoData);
      }
    }
  }
  std::fclose(out);
}

// ---- ordering the blocks' contours

// Every layer group is ordered: the board's contours lie on the first layers.
constexpr int kAllLayerGroups = 49;

// Contours that sit in the lists of two blocks or more.
int SharedContours(const DVBlockData& data) {
  std::unordered_set<const GxEntity*> seen;
  int shared = 0;
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    std::unordered_set<const GxEntity*> own;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      if (!own.insert(entity.get()).second) continue;
      if (!seen.insert(entity.get()).second) ++shared;
    }
  }
  return shared;
}

void BM_OrderBlocks(benchmark::State& state) {
  QuietSplitLog();
  auto board = ReadBoard(10u << 20);
  if (!board) {
    state.SkipWithError("read failed");
    return;
  }
  int contours = 0;
  for (auto _ : state) {
    DVJobData job;
    CFPCSplitBlock split;
    SetShippedGrid(split, &board->app);
    split.SplitByGrid(job.m_blockData, board->drills, 5e-4, 0.001);
    const auto start = std::chrono::steady_clock::now();
    OrderBlockContours(job, kAllLayerGroups, nullptr, IsDrillValid);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    contours = 0;
    for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) contours += block->m_seqDrill.Length();
  }
  state.counters["contours"] = contours;
}
BENCHMARK(BM_OrderBlocks)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void WriteOrderedBlocks(FILE* out, const std::string& name, int result, DVJobData& job) {
  const int shared = SharedContours(job.m_blockData);
  OrderBlockContours(job, kAllLayerGroups, nullptr, IsDrillValid);
  WriteBlocks(out, name.c_str(), result, job.m_blockData);
  std::fprintf(out, " contours in more than one block %d\n", shared);
}

void BM_WriteOrderResults(benchmark::State& state) {
  QuietSplitLog();
  FILE* out = OpenResultsFile(state, "ORDER_BENCH_RESULTS");
  if (!out) return;
  for (auto _ : state) {
    for (const size_t kb : {2560u, 10240u}) {
      auto board = ReadBoard(kb << 10);
      if (!board) continue;
      {
        CFPCSplitBlock split;
        SetShippedGrid(split, &board->app);
        DVJobData job;
        const int result = split.SplitByGrid(job.m_blockData, board->drills, 5e-4, 0.001);
        WriteOrderedBlocks(out, "gerber grid " + std::to_string(kb) + "k", result, job);
      }
      {
        CFPCSplitBlock split;
        SetShippedGrid(split, &board->app);
        split.m_fBlockWidth = split.m_fBlockHeight = 20;
        split.m_fLROffset = split.m_fTBOffset = 1;
        DVJobData job;
        const int result = split.SplitAuto(job.m_blockData, board->drills, 5e-4, 0.001);
        WriteOrderedBlocks(out, "gerber auto " + std::to_string(kb) + "k", result, job);
      }
    }
    const TSplitDrills lines = OpenPolylines();
    CTestPrjSpec app;
    for (const double field : {5.0, 12.5}) {
      CFPCSplitBlock split = OpenPolylineSplitter(app, field);
      DVJobData job;
      const int result = split.SplitByGrid(job.m_blockData, lines, 5e-4, 0.001);
      WriteOrderedBlocks(out, "lines grid " + std::to_string(field), result, job);
    }
  }
  std::fclose(out);
}

const bool kOrderResultsRegistered =
    std::getenv("ORDER_BENCH_RESULTS") != nullptr &&
    benchmark::RegisterBenchmark("BM_WriteOrderResults", BM_WriteOrderResults)->Iterations(1) != nullptr;

const bool kSplitResultsRegistered =
    std::getenv("SPLIT_BENCH_RESULTS") != nullptr &&
    benchmark::RegisterBenchmark("BM_WriteSplitResults", BM_WriteSplitResults)->Iterations(1) != nullptr;

}  // namespace
