// Cost of the entry check every export makes (one atomic exchange on the way in,
// one store on the way out): a trivial guarded export, gxPropGetChar, against the
// one unguarded export, gxGetErrorCode, which is the same kind of call into the
// library reading one value. Both run interleaved in one loop; the counters give
// nanoseconds per call of each and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>

#include "vextral64.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_GuardedExportAgainstUnguarded(benchmark::State& state) {
  constexpr int kCalls = 100000;
  double guardedNs = 0, plainNs = 0;
  long long sink = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink += gxPropGetChar(i & 7);
    const auto t1 = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink += gxGetErrorCode();
    const auto t2 = Clock::now();
    guardedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  const double calls = static_cast<double>(state.iterations()) * kCalls;
  state.counters["guarded_ns"] = guardedNs / calls;
  state.counters["unguarded_ns"] = plainNs / calls;
  state.counters["ratio"] = plainNs > 0 ? guardedNs / plainNs : 0;
}
BENCHMARK(BM_GuardedExportAgainstUnguarded)->Unit(benchmark::kMillisecond);

}  // namespace
