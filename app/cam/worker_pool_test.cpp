#include "app/cam/worker_pool.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What one run saw: which items ran how often, whether each was prepared first, and
// where the calling-thread callbacks ran.
struct TRecord {
  explicit TRecord(std::size_t count) : runs(count), preparedWhenRun(count), prepared(count) {}
  std::vector<std::atomic<int>> runs;
  std::vector<std::atomic<int>> preparedWhenRun;
  std::vector<std::atomic<int>> prepared;
  std::vector<std::size_t> prepareOrder;
  std::vector<std::size_t> reports;
  std::atomic<int> foreignCallbacks{0};
  std::atomic<int> otherRunThreads{0};
};

TWorkItems Recorded(TRecord& record, std::size_t count) {
  const std::thread::id caller = std::this_thread::get_id();
  TWorkItems items;
  items.count = count;
  items.prepare = [&record, caller](std::size_t i) {
    if (std::this_thread::get_id() != caller) ++record.foreignCallbacks;
    record.prepareOrder.push_back(i);
    record.prepared[i] = 1;
  };
  items.run = [&record, caller](std::size_t i) {
    record.preparedWhenRun[i] = record.prepared[i].load();
    ++record.runs[i];
    if (std::this_thread::get_id() != caller) ++record.otherRunThreads;
    // Enough work per item that the workers get a share.
    volatile double sink = 0;
    for (int k = 0; k < 20000; ++k) sink = sink + k;
  };
  items.finished = [&record, caller](std::size_t done) {
    if (std::this_thread::get_id() != caller) ++record.foreignCallbacks;
    record.reports.push_back(done);
  };
  return items;
}

TEST(WorkerPoolTest, EveryItemRunsOnceAfterItsPreparationAndReportsStayOnTheCaller) {
  for (const std::size_t count : {0u, 1u, 7u, 200u}) {
    for (const int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads");
      TRecord record(count);
      RunOnWorkers(Recorded(record, count), threads);
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(record.runs[i].load(), 1) << "item " << i;
        EXPECT_EQ(record.preparedWhenRun[i].load(), 1) << "item " << i << " ran before it was prepared";
      }
      ASSERT_EQ(record.prepareOrder.size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(record.prepareOrder[i], i);
      EXPECT_EQ(record.foreignCallbacks.load(), 0) << "prepare and finished belong to the calling thread";
      for (std::size_t k = 1; k < record.reports.size(); ++k) EXPECT_LT(record.reports[k - 1], record.reports[k]);
      if (count > 0) {
        ASSERT_FALSE(record.reports.empty());
        EXPECT_EQ(record.reports.back(), count) << "the last report counts every item";
      }
      if (threads == 1) {
        EXPECT_EQ(record.otherRunThreads.load(), 0) << "one thread is the calling thread alone";
      }
    }
  }
}

// Workers that took an item not yet prepared spin briefly, then sleep: each must be
// woken when its own item is ready, or the run never ends.
TEST(WorkerPoolTest, WorkersAsleepForTheirItemsAreWokenWhenEachIsPrepared) {
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    constexpr std::size_t kCount = 40;
    TRecord record(kCount);
    TWorkItems items = Recorded(record, kCount);
    auto prepare = items.prepare;
    items.prepare = [prepare](std::size_t i) {
      // Far longer than a worker spins before it sleeps.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      prepare(i);
    };
    auto run = std::async(std::launch::async, [&] { RunOnWorkers(items, threads); });
    if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "a worker was never woken for its item";
      std::_Exit(1);  // the run cannot be stopped; the test must not hang
    }
    run.get();
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(record.runs[i].load(), 1) << i;
  }
}

TEST(WorkerPoolTest, TheFirstFailureReachesTheCallerOnceEveryThreadHasStopped) {
  enum class Where { Prepare, Run, Finished };
  for (const Where where : {Where::Prepare, Where::Run, Where::Finished}) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "failure in callback " << static_cast<int>(where) << ", " << threads
                                      << " threads");
      constexpr std::size_t kCount = 40;
      constexpr std::size_t kFailing = 5;
      // Shared with the threads and checked after the call: a thread still running
      // then would be caught by the sanitizer build.
      auto runs = std::make_shared<std::vector<std::atomic<int>>>(kCount);
      auto prepared = std::make_shared<std::vector<std::atomic<int>>>(kCount);
      TWorkItems items;
      items.count = kCount;
      items.prepare = [&](std::size_t i) {
        if (where == Where::Prepare && i == kFailing) throw std::runtime_error("prepare failed");
        (*prepared)[i] = 1;
      };
      items.run = [&](std::size_t i) {
        if (!(*prepared)[i].load()) ADD_FAILURE() << "item " << i << " ran unprepared";
        ++(*runs)[i];
        if (where == Where::Run && i == kFailing) throw std::runtime_error("run failed");
      };
      items.finished = [&](std::size_t done) {
        if (where == Where::Finished && done >= kFailing) throw std::runtime_error("report failed");
      };
      try {
        RunOnWorkers(items, threads);
        ADD_FAILURE() << "the failure was lost";
      } catch (const std::runtime_error& e) {
        const char* expected = where == Where::Prepare ? "prepare failed"
                               : where == Where::Run   ? "run failed"
                                                       : "report failed";
        EXPECT_STREQ(e.what(), expected);
      }
      for (std::size_t i = 0; i < kCount; ++i) EXPECT_LE((*runs)[i].load(), 1) << "item " << i;
      if (where == Where::Prepare) {
        for (std::size_t i = kFailing; i < kCount; ++i) EXPECT_EQ((*runs)[i].load(), 0) << "item " << i;
      }
    }
  }
}

TEST(WorkerPoolTest, ItemsAreAppliedInOrderOnTheCallerEachAfterItRan) {
  for (const std::size_t count : {0u, 1u, 7u, 200u}) {
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads");
      TRecord record(count);
      TWorkItems items = Recorded(record, count);
      const std::thread::id caller = std::this_thread::get_id();
      std::vector<std::size_t> applied;
      std::size_t ranWhenApplied = 0;
      items.apply = [&](std::size_t i) {
        if (std::this_thread::get_id() != caller) ++record.foreignCallbacks;
        if (record.runs[i].load() == 1) ++ranWhenApplied;
        applied.push_back(i);
      };
      RunOnWorkers(items, threads);
      ASSERT_EQ(applied.size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(applied[i], i);
      EXPECT_EQ(ranWhenApplied, count) << "an item is applied only once it ran";
      EXPECT_EQ(record.foreignCallbacks.load(), 0);
    }
  }
  // Nothing is applied after a failure, and the failure still reaches the caller.
  for (const int threads : {1, 4}) {
    constexpr std::size_t kCount = 40, kFailing = 5;
    TWorkItems items;
    items.count = kCount;
    items.run = [](std::size_t i) {
      if (i == kFailing) throw std::runtime_error("run failed");
    };
    std::vector<std::size_t> applied;
    items.apply = [&applied](std::size_t i) { applied.push_back(i); };
    EXPECT_THROW(RunOnWorkers(items, threads), std::runtime_error);
    for (std::size_t i = 0; i < applied.size(); ++i) EXPECT_EQ(applied[i], i);
    EXPECT_LE(applied.size(), kFailing) << threads << " threads";
  }
}

TEST(WorkerPoolTest, ThreadCountFollowsTheWork) {
  EXPECT_EQ(WorkerThreadCount(10, 100), 1) << "little work stays on the calling thread";
  EXPECT_EQ(WorkerThreadCount(1, 1000000), 1) << "one item is one thread's work";
  EXPECT_EQ(WorkerThreadCount(0, 0), 1);
  const int many = WorkerThreadCount(100, 10000000);
  EXPECT_GE(many, 1);
  EXPECT_LE(many, 8);
  EXPECT_LE(WorkerThreadCount(3, 10000000), 3) << "no more threads than items";
}

// Threads in this process now, as the kernel counts them.
std::size_t ThreadsNow() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(WorkerPoolTest, ThreadsStartedAheadAreLentWithoutNewOnes) {
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "too few CPUs to lend threads";
  StartParkedWorkers();
  const std::size_t before = ThreadsNow();
  std::mutex lock;
  for (int round = 0; round < 3; ++round) {
    std::set<std::thread::id> workers;
    TWorkItems items;
    items.count = 64;
    items.run = [&](std::size_t) {
      volatile double sink = 0;
      for (int k = 0; k < 200000; ++k) sink = sink + k;
      std::lock_guard<std::mutex> guard(lock);
      workers.insert(std::this_thread::get_id());
    };
    RunOnWorkers(items, 3);
    EXPECT_GE(workers.size(), 2u);
    EXPECT_LE(workers.size(), 3u);
  }
  // Parked threads did the work, and they are still there, waiting.
  EXPECT_EQ(ThreadsNow(), before);
}

// Threads StartParkedWorkers parks on this machine.
std::size_t ParkedThreadCount() {
  return static_cast<std::size_t>(WorkerThreadCount(100, std::size_t{1} << 30)) - 1;
}

// Polls `done` for up to ten seconds.
template <class Done>
bool WithinTenSeconds(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(WorkerPoolTest, EveryParkedThreadBringsInTheRoomAskedFor) {
  StartParkedWorkers();
  const std::size_t threads = ParkedThreadCount();
  if (threads == 0) GTEST_SKIP() << "one CPU: no thread is parked";
  constexpr std::size_t kRoom = std::size_t{4} << 20;
  const std::size_t before = WorkerHeapBytesWarmed();
  WarmWorkerHeaps(kRoom);
  // Each brings in the whole pages of its block: all of it but the two ends.
  const std::size_t least = threads * (kRoom - 2 * 4096);
  EXPECT_TRUE(WithinTenSeconds([&] { return WorkerHeapBytesWarmed() - before >= least; }))
      << "brought in " << WorkerHeapBytesWarmed() - before << " of at least " << least;
}

TEST(WorkerPoolTest, WorkLentWhileTheThreadsWarmRunsEveryItemOnce) {
  StartParkedWorkers();
  for (int round = 0; round < 3; ++round) {
    WarmWorkerHeaps(std::size_t{16} << 20);
    TRecord record(200);
    RunOnWorkers(Recorded(record, 200), 4);
    for (std::size_t i = 0; i < 200; ++i) {
      ASSERT_EQ(record.runs[i].load(), 1) << "item " << i << " in round " << round;
      EXPECT_EQ(record.preparedWhenRun[i].load(), 1) << "item " << i;
    }
  }
}

// The C library's own bookkeeping of its heaps is what this looks at; the address
// sanitizer has a heap of its own.
#if !defined(__SANITIZE_ADDRESS__)
TEST(WorkerPoolTest, AParkedThreadsHeapKeepsTheRoomItReservedAtStart) {
  // A process of its own, started afresh: the parked threads of this one have
  // started already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The program's heap settings: blocks of the reserve's size come from the heap
        // and stay in it once freed.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        const std::size_t threads = ParkedThreadCount();
        constexpr std::size_t kReserve = std::size_t{16} << 20;
        const std::size_t before = mallinfo2().arena;
        StartParkedWorkers(kReserve);
        const bool kept = WithinTenSeconds([&] { return mallinfo2().arena - before >= threads * kReserve; });
        std::exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
