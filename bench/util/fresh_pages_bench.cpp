// What a first write to fresh memory costs on this machine, against writing the same
// memory again. Opening a large board makes several hundred megabytes of contours and
// entities, and every page of them is written for the first time during the open.
//
// A virtual machine that hands the memory its guest frees back to the host (free page
// reporting) makes each later first touch a trip to the host: memory freed a moment ago
// comes back quickly, memory freed some seconds ago does not. Each case therefore runs
// twice: after a pause long enough for freed memory to go back, and right after the same
// amount was touched and freed.
//
//   build/release/bench/util/fresh_pages_bench

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kBytes = std::size_t{400} << 20;
// Longer than the kernel's delay before it reports freed memory to the host.
constexpr auto kSettle = std::chrono::seconds(8);

// A mapping aligned to a huge page, huge pages asked for, as the C library heap gets
// them with the setting the program starts with; `at` is null when the system refuses.
class CFreshMapping {
 public:
  explicit CFreshMapping(std::size_t bytes) : m_mapped(bytes + kHugePage) {
    m_raw = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_raw == MAP_FAILED) return;
    at = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_raw) + kHugePage - 1) & ~(kHugePage - 1));
    madvise(at, bytes, MADV_HUGEPAGE);
  }
  ~CFreshMapping() {
    if (at) munmap(m_raw, m_mapped);
  }
  CFreshMapping(const CFreshMapping&) = delete;
  CFreshMapping& operator=(const CFreshMapping&) = delete;

  char* at = nullptr;

 private:
  std::size_t m_mapped;
  void* m_raw = nullptr;
};

// One byte a page, each thread its own share, as the open's threads touch their heaps.
void TouchPages(char* p, std::size_t bytes, int threads) {
  std::vector<std::thread> pool;
  const std::size_t share = bytes / static_cast<std::size_t>(threads);
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([p, share, t] {
      char* from = p + share * static_cast<std::size_t>(t);
      for (std::size_t i = 0; i < share; i += kPage) from[i] = 1;
    });
  }
  for (std::thread& th : pool) th.join();
}

// range(0): threads; range(1): 1 after a pause (memory the host took back), 0 right after
// the same amount was touched and freed.
void BM_FirstTouch(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool settled = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (settled) {
      std::this_thread::sleep_for(kSettle);
    } else {
      CFreshMapping before(kBytes);
      if (before.at) TouchPages(before.at, kBytes, 1);
    }
    auto fresh = std::make_unique<CFreshMapping>(kBytes);
    if (!fresh->at) {
      state.SkipWithError("no memory");
      break;
    }
    state.ResumeTiming();
    TouchPages(fresh->at, kBytes, threads);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FirstTouch)
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->ArgNames({"threads", "settled"})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: clearing memory already in place, all of it, as the kernel clears a
// fresh page on its first touch.
void BM_Rewrite(benchmark::State& state) {
  CFreshMapping memory(kBytes);
  if (!memory.at) {
    state.SkipWithError("no memory");
    return;
  }
  TouchPages(memory.at, kBytes, 1);
  for (auto _ : state) {
    std::memset(memory.at, 0, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
