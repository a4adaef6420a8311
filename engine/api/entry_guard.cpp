#include "engine/api/entry_guard.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "engine/core/error_state.h"

namespace gx {
namespace {

// Depth of nested entries of this thread (host callbacks calling back in).
thread_local int t_depth = 0;
// Its address is a token for this thread that no live thread shares.
thread_local char t_token = 0;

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
  if (t_depth++ > 0) return;  // nested entry of the thread already inside
  const auto self = reinterpret_cast<std::uintptr_t>(&t_token);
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
  --t_depth;
  if (owner_) g_owner.store(0, std::memory_order_release);
}

}  // namespace gx
