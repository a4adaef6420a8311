#include "app/cam/worker_pool.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxThreads = 8;
// Ordering this many contours takes about a millisecond; a share of less than that
// does not pay for starting a thread.
constexpr std::size_t kWorkPerThread = 2000;
// How long a worker waiting for an item spins before it sleeps.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(100);
// What one call brings in of a heap being warmed: a huge page.
constexpr std::uintptr_t kWarmStep = std::uintptr_t{2} << 20;

// A process pinned to a few CPUs (taskset, a container's limit) gains nothing from
// threads beyond them: they would only take turns with the calling thread.
std::size_t UsableCpus() {
  std::size_t cpus = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    cpus = std::min(cpus, static_cast<std::size_t>(CPU_COUNT(&set)));
  return cpus;
}

// Takes `bytes` from the calling thread's C library heap and gives them back, so that
// the heap keeps that much room; with `bringIn`, its pages are brought in as well (their
// clearing is most of what fresh memory costs), without writing them.
// Returns the bytes brought in.
std::size_t MakeHeapRoom(std::size_t bytes, bool bringIn) {
  // Read back through a volatile, so the compiler cannot drop the pair of calls.
  void* volatile block = std::malloc(bytes);
  char* const start = static_cast<char*>(block);
  std::size_t brought = 0;
  if (start && bringIn) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    // One huge page per call: each call holds the memory-map lock, and the open's own
    // thread, growing the heap as it reads the board, waited behind a whole share of
    // every thread at once (up to 90 ms). A system without the call brings the pages in
    // as they are used, as before.
    for (std::uintptr_t at = first; at < last; at += kWarmStep) {
      const std::size_t length = std::min<std::uintptr_t>(kWarmStep, last - at);
      if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) break;
      brought += length;
    }
  }
  std::free(block);
  return brought;
}

std::atomic<std::size_t> g_heapBytesWarmed{0};

class CSharedWork {
 public:
  explicit CSharedWork(const TWorkItems& items) : m_items(items), m_ran(items.apply ? items.count : 0) {}

  /// Worker threads: prepared items until none is left or one failed.
  void Work() {
    while (TakeAndRun()) {
    }
    std::lock_guard<std::mutex> guard(m_lock);
    --m_running;
    m_doneChanged.notify_one();
  }

  /// The calling thread: prepares every item, then runs what is left, then waits for
  /// what the workers still run, reporting as it goes.
  void PrepareWorkAndReport() {
    for (std::size_t i = 0; i < m_items.count && !m_failed.load(); ++i) {
      if (m_items.prepare) {
        try {
          m_items.prepare(i);
        } catch (...) {
          Fail(std::current_exception());
          break;
        }
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_prepared = i + 1;
        m_preparedSoFar.store(i + 1, std::memory_order_release);
      }
      m_readyChanged.notify_all();
      Report();
    }
    while (TakeAndRun()) Report();
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_doneChanged.wait(lock, [this] { return m_done != m_reported || m_running == 0; });
      if (m_done == m_reported) return;
      lock.unlock();
      Report();
      lock.lock();
    }
  }

  /// Counted before the thread starts, so the calling thread never misses its end.
  void AddWorker() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_running;
  }
  void WorkerNotStarted() {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_running;
  }

  void RethrowFirstError() const {
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  bool TakeAndRun() {
    if (m_failed.load()) return false;
    const std::size_t i = m_next.fetch_add(1);
    if (i >= m_items.count) return false;
    if (!AwaitPrepared(i)) return false;
    try {
      m_items.run(i);
    } catch (...) {
      Fail(std::current_exception());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_done;
    if (!m_ran.empty()) m_ran[i] = 1;
    m_doneChanged.notify_one();
    return true;
  }

  // Waits until item i is prepared; false when the work failed first. The wait spins
  // a little before it sleeps: the next item is often prepared within that time, and the
  // caller's waking of sleeping threads after each item took half of its time when its
  // items were quick to prepare.
  bool AwaitPrepared(std::size_t i) {
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    do {
      if (m_preparedSoFar.load(std::memory_order_acquire) > i) return true;
      if (m_failed.load()) return false;
      for (int k = 0; k < 64; ++k) Pause();
    } while (std::chrono::steady_clock::now() < spinUntil);
    std::unique_lock<std::mutex> lock(m_lock);
    m_readyChanged.wait(lock, [this, i] { return m_prepared > i || m_failed.load(); });
    return m_prepared > i;
  }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void Report() {
    std::size_t done;
    std::size_t ranInTurn = m_applied;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      done = m_done;
      while (ranInTurn < m_ran.size() && m_ran[ranInTurn]) ++ranInTurn;
    }
    if (done == m_reported) return;
    m_reported = done;
    // Once any item failed, nothing more is applied.
    while (m_applied < ranInTurn && !m_failed.load()) {
      try {
        m_items.apply(m_applied++);
      } catch (...) {
        Fail(std::current_exception());
      }
    }
    if (!m_items.finished) return;
    // A reporter that throws ends the work like a failed item: the workers must still
    // be waited for.
    try {
      m_items.finished(done);
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_error) m_error = std::move(error);
      m_failed = true;
    }
    m_readyChanged.notify_all();
  }

  const TWorkItems& m_items;
  std::atomic<std::size_t> m_next{0};
  std::atomic<bool> m_failed{false};
  std::mutex m_lock;
  std::condition_variable m_readyChanged;  // workers wait for their item
  std::condition_variable m_doneChanged;   // the calling thread waits for reports
  std::size_t m_prepared = 0;              // under m_lock
  std::atomic<std::size_t> m_preparedSoFar{0};  // m_prepared, for the spinning wait
  std::size_t m_done = 0;                  // under m_lock
  std::size_t m_running = 0;               // under m_lock
  std::exception_ptr m_error;              // under m_lock
  std::vector<char> m_ran;                 // under m_lock: by item, when applying
  std::size_t m_reported = 0;              // calling thread only
  std::size_t m_applied = 0;               // calling thread only
};

// Worker threads kept parked between calls. Starting a thread maps its stack, which
// waits for the memory-map lock; while an opened board fills the heap (and pages are
// brought in ahead) that wait took several milliseconds a thread, and the open shares
// out work many times. One caller at a time borrows them.
class CParkedThreads {
 public:
  static CParkedThreads& Instance() {
    static CParkedThreads threads;
    return threads;
  }

  ~CParkedThreads() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  /// Held while borrowed; empty when another caller has them, or when called from one
  /// of them or from work the caller shares out while it has them.
  class CBorrowed {
   public:
    explicit CBorrowed(std::mutex& use) {
      if (t_parked || t_borrowing) return;
      m_use = std::unique_lock<std::mutex>(use, std::try_to_lock);
      t_borrowing = m_use.owns_lock();
    }
    ~CBorrowed() {
      if (m_use.owns_lock()) t_borrowing = false;
    }
    CBorrowed(const CBorrowed&) = delete;
    CBorrowed& operator=(const CBorrowed&) = delete;
    explicit operator bool() const { return m_use.owns_lock(); }

   private:
    std::unique_lock<std::mutex> m_use;
  };
  std::mutex& Use() { return m_use; }

  /// Starts parked threads until there are `count`, each reserving `heapReserve` bytes
  /// of its heap first.
  void StartAhead(std::size_t count, std::size_t heapReserve) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_heapReserve = heapReserve;
    StartLocked(count);
  }

  /// Has every parked thread make `bytes` of room in its heap and bring the pages in.
  void Warm(std::size_t bytes) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_warmBytes = bytes;
      ++m_warmRound;
    }
    m_wake.notify_all();
  }

  /// Sets up to `count` threads (started when fewer are parked) working on `shared`;
  /// the number set to it. Only while borrowed.
  std::size_t Lend(CSharedWork& shared, std::size_t count) {
    std::lock_guard<std::mutex> guard(m_lock);
    StartLocked(count);
    const std::size_t lent = std::min(count, m_threads.size());
    for (std::size_t t = 0; t < lent; ++t) shared.AddWorker();
    m_work = &shared;
    m_wanted = lent;
    m_wake.notify_all();
    return lent;
  }

 private:
  void StartLocked(std::size_t count) {
    while (m_threads.size() < count) {
      try {
        m_threads.emplace_back([this] { Park(); });
      } catch (...) {
        break;  // no more threads to be had: those there and the caller do the work
      }
    }
  }

  void Park() {
    t_parked = true;
    std::unique_lock<std::mutex> lock(m_lock);
    // A thread started after a warming was asked for warms too.
    std::uint64_t warmedRound = 0;
    if (const std::size_t reserve = m_heapReserve; reserve > 0) {
      lock.unlock();
      MakeHeapRoom(reserve, false);
      lock.lock();
    }
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_wanted > 0 || m_warmRound != warmedRound; });
      if (m_stop) return;
      // Work comes first: a warming asked for before it is passed over.
      warmedRound = m_warmRound;
      if (m_wanted == 0) {
        const std::size_t bytes = m_warmBytes;
        lock.unlock();
        g_heapBytesWarmed.fetch_add(MakeHeapRoom(bytes, true), std::memory_order_relaxed);
        lock.lock();
        continue;
      }
      --m_wanted;
      CSharedWork* work = m_work;
      lock.unlock();
      // The caller waits for every thread it was lent to leave Work.
      work->Work();
      lock.lock();
    }
  }

  static thread_local bool t_parked;
  static thread_local bool t_borrowing;
  std::mutex m_use;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::vector<std::thread> m_threads;  // under m_lock
  CSharedWork* m_work = nullptr;       // under m_lock
  std::size_t m_wanted = 0;            // under m_lock: lent threads yet to start
  bool m_stop = false;                 // under m_lock
  std::size_t m_heapReserve = 0;       // under m_lock
  std::size_t m_warmBytes = 0;         // under m_lock
  std::uint64_t m_warmRound = 0;       // under m_lock: one more for each Warm
};

thread_local bool CParkedThreads::t_parked = false;
thread_local bool CParkedThreads::t_borrowing = false;

}  // namespace

int WorkerThreadCount(std::size_t items, std::size_t work) {
  const std::size_t threads = std::min({UsableCpus(), kMaxThreads, items, work / kWorkPerThread});
  return static_cast<int>(std::max<std::size_t>(threads, 1));
}

void WarmWorkerHeaps(std::size_t bytes) {
  if (bytes > 0) CParkedThreads::Instance().Warm(bytes);
}

std::size_t WorkerHeapBytesWarmed() { return g_heapBytesWarmed.load(std::memory_order_relaxed); }

void StartParkedWorkers(std::size_t heapReserve) {
  CParkedThreads::Instance().StartAhead(std::min(UsableCpus(), kMaxThreads) - 1, heapReserve);
}

void RunOnWorkers(const TWorkItems& items, int threads) {
  if (items.count == 0) return;
  CSharedWork shared(items);
  const std::size_t extra =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1, items.count - 1);
  if (extra > 0) {
    CParkedThreads& parked = CParkedThreads::Instance();
    const CParkedThreads::CBorrowed borrowed(parked.Use());
    if (borrowed) {
      parked.Lend(shared, extra);
      // Returns once every lent thread has left the work.
      shared.PrepareWorkAndReport();
      shared.RethrowFirstError();
      return;
    }
  }
  // Work shared out from a worker, or beside another caller: threads of its own.
  std::vector<std::thread> workers;
  workers.reserve(extra);
  for (std::size_t t = 0; t < extra; ++t) {
    shared.AddWorker();
    try {
      workers.emplace_back([&shared] { shared.Work(); });
    } catch (...) {
      // No more threads to be had: those started and this one do the work.
      shared.WorkerNotStarted();
      break;
    }
  }
  shared.PrepareWorkAndReport();
  for (std::thread& worker : workers) worker.join();
  shared.RethrowFirstError();
}
