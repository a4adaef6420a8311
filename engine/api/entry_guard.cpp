#include "engine/api/entry_guard.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include <pthread.h>

#include "engine/core/error_state.h"

namespace gx {
namespace {

std::atomic<std::uintptr_t> g_owner{0};
std::atomic<const char*> g_inside{nullptr};
std::atomic<ConcurrentEntryReporter> g_reporter{nullptr};

void LogConcurrentEntry(const char* entering, const char* inside) {
  std::fprintf(stderr,
               "Vextral64: %s refused: another thread is inside %s; the interface is single-threaded, hold "
               "the drawing lock around engine calls from other threads.\n",
               entering ? entering : "?", inside ? inside : "?");
  std::fflush(stderr);
}

}  // namespace

void SetConcurrentEntryReporter(ConcurrentEntryReporter reporter) { g_reporter.store(reporter); }

EntryGuard::EntryGuard(const char* function) {
  // The thread's id rather than a thread-local: in a shared library every
  // thread-local read is a call into the loader, at every export.
  const auto self = static_cast<std::uintptr_t>(pthread_self());
  // Only this thread ever writes its own id there, so finding it means this thread
  // is inside already: a host callback calling back in.
  if (g_owner.load(std::memory_order_relaxed) == self) return;
  std::uintptr_t expected = 0;
  if (g_owner.compare_exchange_strong(expected, self, std::memory_order_acquire)) {
    owner_ = true;
    g_inside.store(function, std::memory_order_relaxed);
    return;
  }
  admitted_ = false;
  SetErrorCode(kErrBusy);  // the code is an atomic: the only state a refused call writes
  ConcurrentEntryReporter report = g_reporter.load();
  (report ? report : &LogConcurrentEntry)(function, g_inside.load(std::memory_order_relaxed));
}

EntryGuard::~EntryGuard() {
  if (owner_) g_owner.store(0, std::memory_order_release);
}

}  // namespace gx
