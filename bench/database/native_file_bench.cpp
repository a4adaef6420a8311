// Native drawing file of 100,000 polylines (rounded slots of eight vertices, half of
// their segments bulged): our load and save side by side with one fread and one
// fwrite of the same bytes, both timed in each iteration; the counters give both
// speeds and their ratio.
//
//   taskset -c 6,7 database_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "platform/core/text.h"

namespace {

// The load runs on one thread: both sides are timed in this thread's CPU time (kernel
// time of the file calls included): the machine is shared, and waiting for a core is
// no one's cost.
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kPolylines = 100000;

std::filesystem::path TempFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

std::u16string Wide(const std::filesystem::path& p) { return platform::Utf8ToUtf16Lossy(p.string()); }

void FillDrawing(GxDrawing& d) {
  d.InitNew();
  GxDbBlock* ms = d.ModelSpace();
  for (int i = 0; i < kPolylines; ++i) {
    auto p = std::make_unique<GxDbPolyline>(ms);
    const double x = (i % 400) * 3.0, y = (i / 400) * 3.0;
    const double b = 0.4 + (i % 7) * 0.01;
    p->AddVertex({x, y}, 0.0);
    p->AddVertex({x + 1.0, y}, b);
    p->AddVertex({x + 1.5, y + 0.5}, 0.0);
    p->AddVertex({x + 1.5, y + 1.5}, b);
    p->AddVertex({x + 1.0, y + 2.0}, 0.0);
    p->AddVertex({x, y + 2.0}, b);
    p->AddVertex({x - 0.5, y + 1.5}, 0.0);
    p->AddVertex({x - 0.5, y + 0.5}, b);
    p->SetClosed(true);
    GxDbEntity* added = ms->AppendEntity(std::move(p));
    added->UpdateExtents();
  }
}

// The bench file, written once.
const std::filesystem::path& BenchFile() {
  static const std::filesystem::path path = [] {
    RegisterCoreEntities();
    RegisterPolylineEntity();
    GxDrawing d;
    FillDrawing(d);
    const auto p = TempFile("database_bench_source.vxl");
    if (!d.SaveFile(Wide(p), nullptr, 0)) std::fprintf(stderr, "cannot write %s\n", p.c_str());
    return p;
  }();
  return path;
}

double Since(double t0) { return CpuNow() - t0; }

void Report(benchmark::State& state, double bytes, double ours, double reference, const char* name) {
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = bytes / 1e6;
  state.counters["ours_MB/s"] = ours > 0 ? bytes * n / ours / 1e6 : 0;
  state.counters[std::string(name) + "_MB/s"] = reference > 0 ? bytes * n / reference / 1e6 : 0;
  state.counters[std::string("ours/") + name] = reference > 0 ? ours / reference : 0;
}

void BM_LoadNativeAgainstFread(benchmark::State& state) {
  const std::filesystem::path& path = BenchFile();
  const double bytes = static_cast<double>(std::filesystem::file_size(path));
  double ours = 0, reference = 0;
  std::size_t entities = 0;
  // The reference reads into a buffer made once: it stands for the bytes alone.
  std::vector<char> all(static_cast<std::size_t>(bytes));
  double closing = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    {
      auto d = std::make_unique<GxDrawing>();
      d->InitNew();
      if (!d->LoadFile(Wide(path))) state.SkipWithError("load failed");
      entities = 0;
      for (GxDbEntity* e = d->ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e)) ++entities;
      ours += Since(t0);  // the drawing's teardown is not part of a load: it is timed apart
      t0 = CpuNow();
      d.reset();
      closing += Since(t0);
    }
    t0 = CpuNow();
    FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = f ? std::fread(all.data(), 1, all.size(), f) : 0;
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(all.data());
    reference += Since(t0);
    if (got != all.size()) state.SkipWithError("fread failed");
  }
  Report(state, bytes, ours, reference, "fread");
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["close/load"] = ours > 0 ? closing / ours : 0;
  // The ratio moves with the load's own speed: the close alone, per drawing.
  state.counters["close_ms"] = closing * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadNativeAgainstFread)->Unit(benchmark::kMillisecond)->Iterations(5);

// Wall and CPU time of one piece of work; CPU time of the whole process, so that a
// thread the work starts is counted too.
struct Cost {
  double wall = 0;
  double cpu = 0;
};

class CostMeter {
 public:
  CostMeter() : wall0_(Now(CLOCK_MONOTONIC)), cpu0_(Now(CLOCK_PROCESS_CPUTIME_ID)) {}
  void AddTo(Cost& cost) const {
    cost.wall += Now(CLOCK_MONOTONIC) - wall0_;
    cost.cpu += Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0_;
  }

 private:
  static double Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  double wall0_, cpu0_;
};

double Ratio(double ours, double reference) { return reference > 0 ? ours / reference : 0; }

// A load leaves a helper bringing in the memory of the pool region ahead; timed in the
// process's CPU time and on two cores, its work would be counted against whatever
// runs next. Waits until this thread is the only one (at most a few seconds).
void WaitForHelperThreads() {
  for (int i = 0; i < 500; ++i) {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    if (threads <= 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The save writes its blocks on a second thread while it formats the next ones: it is
// timed in wall time, which is what the operator waits (pin the run to two cores), and
// in the process's CPU time, which counts both threads ("cpu_ours/fwrite").
void BM_SaveNativeAgainstFwrite(benchmark::State& state) {
  const std::filesystem::path& path = BenchFile();
  GxDrawing d;
  d.InitNew();
  if (!d.LoadFile(Wide(path))) state.SkipWithError("load failed");
  WaitForHelperThreads();
  std::vector<char> all(std::filesystem::file_size(path));
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    benchmark::DoNotOptimize(std::fread(all.data(), 1, all.size(), f));
    std::fclose(f);
  }
  const auto ourFile = TempFile("database_bench_ours.vxl");
  const auto refFile = TempFile("database_bench_ref.bin");
  // The same save into the null device: what it costs without the file system's
  // share (counter "null/fwrite", wall time).
  Cost ours, reference, formatting;
  for (auto _ : state) {
    {
      const CostMeter meter;
      if (!d.SaveFile(Wide(ourFile), nullptr, 0)) state.SkipWithError("save failed");
      meter.AddTo(ours);
    }
    {
      const CostMeter meter;
      if (!d.SaveFile(u"/dev/null", nullptr, 0)) state.SkipWithError("save to the null device failed");
      meter.AddTo(formatting);
    }
    {
      const CostMeter meter;
      FILE* f = std::fopen(refFile.c_str(), "wb");
      const std::size_t put = f ? std::fwrite(all.data(), 1, all.size(), f) : 0;
      if (!f || std::fclose(f) != 0 || put != all.size()) state.SkipWithError("fwrite failed");
      meter.AddTo(reference);
    }
  }
  const double n = static_cast<double>(state.iterations());
  Report(state, static_cast<double>(all.size()), ours.wall, reference.wall, "fwrite");
  state.counters["cpu_ours/fwrite"] = Ratio(ours.cpu, reference.cpu);
  state.counters["null/fwrite"] = Ratio(formatting.wall, reference.wall);
  state.counters["null_MB/s"] = formatting.wall > 0 ? static_cast<double>(all.size()) * n / formatting.wall / 1e6 : 0;
  state.counters["cpu_null/fwrite"] = Ratio(formatting.cpu, reference.cpu);
  std::filesystem::remove(ourFile);
  std::filesystem::remove(refFile);
}
BENCHMARK(BM_SaveNativeAgainstFwrite)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
