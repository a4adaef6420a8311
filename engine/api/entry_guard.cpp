#include "engine/api/entry_guard.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/engine_log.h"
#include "engine/core/error_state.h"

namespace gx {
namespace {

// The thread inside through the shared way in (an atomic exchange per outermost call).
std::atomic<std::uintptr_t> g_owner{0};
std::atomic<const char*> g_inside{nullptr};
std::atomic<ConcurrentEntryReporter> g_reporter{nullptr};

// The favoured thread enters with plain stores and no exchange: a host makes nearly
// all its calls from one thread, and at millions of calls per board the exchange (a
// full fence on this processor) cost a few percent of an open. Another thread takes
// the favour away before it enters: it clears `g_favoured`, makes the favoured
// thread's pending stores visible with a process-wide barrier (membarrier), and then
// sees whether that thread is inside. A thread gets the favour after a run of calls
// through the shared way with no other thread in between.
alignas(64) std::atomic<std::uintptr_t> g_favoured{0};
// The thread inside through the favour (0: none); written by that thread only.
std::atomic<std::uintptr_t> g_favouredInside{0};
// Written only by the thread holding g_owner.
std::uintptr_t g_lastSharedThread = 0;
unsigned g_sharedRun = 0;
// Each taking-away doubles the run the next favour needs: threads that take turns
// often pay the exchange, not a process barrier each turn.
unsigned g_runForFavour = 64;
constexpr unsigned kLongestRunForFavour = 1u << 16;

bool BarrierAvailable() {
  // Once per process: the expedited barrier must be registered before its first use.
  static const bool available =
      syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return available;
}

// Every thread of the process passes a full barrier before this returns.
bool ProcessBarrier() { return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0; }

void LogConcurrentEntry(const char* entering, const char* inside) {
  // The engine's log, not the host's standard error: a host retrying in a loop gets
  // one line with a count.
  LogLineF("%s refused: another thread is inside %s; the interface is single-threaded, hold the drawing "
           "lock around engine calls from other threads",
           entering ? entering : "?", inside ? inside : "?");
}

}  // namespace

void SetConcurrentEntryReporter(ConcurrentEntryReporter reporter) { g_reporter.store(reporter); }

EntryGuard::EntryGuard(const char* function) {
  // The thread's id rather than a thread-local: in a shared library every
  // thread-local read is a call into the loader, at every export.
  const auto self = static_cast<std::uintptr_t>(pthread_self());
  // Only this thread ever writes its own id into either, so finding it means this
  // thread is inside already: a host callback calling back in.
  if (g_favouredInside.load(std::memory_order_relaxed) == self || g_owner.load(std::memory_order_relaxed) == self) {
    outerReport_ = BeginCallReport();
    return;
  }
  if (g_favoured.load(std::memory_order_relaxed) == self) {
    g_favouredInside.store(self, std::memory_order_relaxed);
    // Only the compiler is held back here: the barrier of a thread taking the favour
    // away stands for the fence between this store and the load below.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (g_favoured.load(std::memory_order_relaxed) == self) {
      favoured_ = true;
      g_inside.store(function, std::memory_order_relaxed);
      outerReport_ = BeginCallReport();
      return;
    }
    g_favouredInside.store(0, std::memory_order_release);  // taken away meanwhile
  }
  std::uintptr_t expected = 0;
  if (g_owner.compare_exchange_strong(expected, self, std::memory_order_acquire)) {
    const std::uintptr_t favoured = g_favoured.load(std::memory_order_relaxed);
    bool seen = true;
    if (favoured != 0 && favoured != self) {
      g_favoured.store(0, std::memory_order_seq_cst);
      // Without the barrier the favoured thread's entry could still be unseen here.
      seen = ProcessBarrier();
      g_lastSharedThread = 0;
      g_runForFavour = std::min(g_runForFavour * 2, kLongestRunForFavour);
    }
    // A thread that came in with the favour may still be inside, whether its favour was
    // taken away just now or on an earlier call.
    if (seen && g_favouredInside.load(std::memory_order_acquire) == 0) {
      if (favoured == 0 && g_lastSharedThread == self) {
        if (++g_sharedRun >= g_runForFavour && BarrierAvailable()) g_favoured.store(self, std::memory_order_relaxed);
      } else if (favoured == 0) {
        g_lastSharedThread = self;
        g_sharedRun = 1;
      }
      owner_ = true;
      g_inside.store(function, std::memory_order_relaxed);
      outerReport_ = BeginCallReport();
      return;
    }
    g_owner.store(0, std::memory_order_release);
  }
  admitted_ = false;
  SetErrorCode(kErrBusy);  // the code is an atomic: the only state a refused call writes
  ConcurrentEntryReporter report = g_reporter.load();
  (report ? report : &LogConcurrentEntry)(function, g_inside.load(std::memory_order_relaxed));
}

EntryGuard::~EntryGuard() {
  if (admitted_) EndCallReport(outerReport_);
  if (favoured_) g_favouredInside.store(0, std::memory_order_release);
  if (owner_) g_owner.store(0, std::memory_order_release);
}

}  // namespace gx
