#include "app/cam/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxThreads = 8;
// Ordering this many contours takes about a millisecond; a share of less than that
// does not pay for starting a thread.
constexpr std::size_t kWorkPerThread = 2000;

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
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_readyChanged.wait(lock, [this, i] { return m_prepared > i || m_failed.load(); });
      if (m_prepared <= i) return false;
    }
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
  std::size_t m_done = 0;                  // under m_lock
  std::size_t m_running = 0;               // under m_lock
  std::exception_ptr m_error;              // under m_lock
  std::vector<char> m_ran;                 // under m_lock: by item, when applying
  std::size_t m_reported = 0;              // calling thread only
  std::size_t m_applied = 0;               // calling thread only
};

}  // namespace

int WorkerThreadCount(std::size_t items, std::size_t work) {
  const std::size_t threads = std::min({UsableCpus(), kMaxThreads, items, work / kWorkPerThread});
  return static_cast<int>(std::max<std::size_t>(threads, 1));
}

void RunOnWorkers(const TWorkItems& items, int threads) {
  if (items.count == 0) return;
  CSharedWork shared(items);
  const std::size_t extra =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1, items.count - 1);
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
