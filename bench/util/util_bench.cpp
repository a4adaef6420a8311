// Costs of the shared list and stream on the sizes drawings reach: a selection or table
// of 10,000 items sorted through the list, and coordinate runs written to memory.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "shared/util/qv_list.h"
#include "shared/util/qv_stream.h"

namespace {

int CompareKeys(const CQvObject* a, const CQvObject* b) { return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0); }

void FillList(CQvList& list, int count, std::mt19937_64& rng) {
  list.DeleteAll();
  for (int i = 0; i < count; ++i) {
    auto item = std::make_unique<CQvObject>();
    item->key = static_cast<int64_t>(rng() % 1000);  // many equal keys: stability matters
    list.Append(std::move(item));
  }
}

// Random order: the adjacent-exchange sort does one exchange per inversion.
void BM_ListSortRandom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937_64 rng(42);
  CQvList list;
  for (auto _ : state) {
    state.PauseTiming();
    FillList(list, n, rng);
    state.ResumeTiming();
    list.Sort(CompareKeys);
    benchmark::DoNotOptimize(list.Head());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ListSortRandom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Already ordered lists (a re-sorted layer table) cost one comparison per item.
void BM_ListSortSorted(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937_64 rng(7);
  CQvList list;
  FillList(list, n, rng);
  list.Sort(CompareKeys);
  for (auto _ : state) {
    list.Sort(CompareKeys);
    benchmark::DoNotOptimize(list.Head());
  }
}
BENCHMARK(BM_ListSortSorted)->Arg(10000)->Arg(100000);

// One million doubles (500,000 points of a polyline) written to a growing memory block.
void BM_StreamWriteDoubles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CQvStream s;
    s.OpenMemoryWrite();
    for (int i = 0; i < n; ++i) s.WriteDouble(i * 0.5);
    benchmark::DoNotOptimize(s.MemoryData());
  }
  state.SetBytesProcessed(state.iterations() * n * 8);
}
BENCHMARK(BM_StreamWriteDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StreamReadDoubles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CQvStream w;
  w.OpenMemoryWrite();
  for (int i = 0; i < n; ++i) w.WriteDouble(i * 0.5);
  std::vector<uint8_t> block = w.TakeMemory();
  for (auto _ : state) {
    CQvStream r;
    r.OpenMemoryRead(block.data(), block.size());
    double d = 0, sum = 0;
    while (r.ReadDouble(d)) sum += d;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * n * 8);
}
BENCHMARK(BM_StreamReadDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
