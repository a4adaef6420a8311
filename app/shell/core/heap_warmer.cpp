#include "app/shell/core/heap_warmer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace {

// One huge page per call: the memory-map lock is never held long against the owner's
// own faults, and a stop request is seen soon.
constexpr std::size_t kStep = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// How far the break runs ahead of use: a few tens of milliseconds of the open's
// allocations, so the helper is mostly ahead of the owner.
constexpr int kTopPad = 64 << 20;
// What the C library's own threshold adapts up to on 64-bit systems; setting any of
// these settings stops that adapting, so it is set to where it would end.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 128 << 20;
// The poll of the break while nothing is left to bring in: soon after the last growth,
// less and less often while the open waits (on the operator, on the machine).
constexpr auto kFirstIdlePoll = std::chrono::microseconds(500);
constexpr auto kLongestIdlePoll = std::chrono::milliseconds(16);

char* ProgramBreak() {
  // The kernel's own answer: no read of the C library's cached value, which the owner
  // changes as it grows the heap.
  return reinterpret_cast<char*>(syscall(SYS_brk, 0));
}

char* PageDown(char* p) {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kPage - 1});
}

}  // namespace

void CHeapWarmer::TuneHeap() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
  });
}

CHeapWarmer::CHeapWarmer() : CHeapWarmer((TuneHeap(), ProgramBreak()), &ProgramBreak) {}

CHeapWarmer::CHeapWarmer(char* from, EndSource end) : m_end(std::move(end)) {
  if (!from || !m_end) return;
  try {
    m_thread = std::thread([this, from] { Run(PageDown(from)); });
  } catch (const std::system_error&) {
    // No thread to spare: the owner clears its pages itself, as without the warmer.
  }
}

CHeapWarmer::~CHeapWarmer() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop.store(true, std::memory_order_relaxed);
  }
  m_stopped.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CHeapWarmer::Run(char* at) {
  std::chrono::microseconds idle = kFirstIdlePoll;
  while (!m_stop.load(std::memory_order_relaxed)) {
    char* end = m_end();
    if (end < at) {
      // The heap was given back below what was warmed: start again at its end.
      at = PageDown(end);
      continue;
    }
    if (end - at < static_cast<std::ptrdiff_t>(kPage)) {
      // Woken at once by a stop: the owner's open ends without waiting for a poll.
      std::unique_lock<std::mutex> lock(m_lock);
      m_stopped.wait_for(lock, idle, [this] { return m_stop.load(std::memory_order_relaxed); });
      idle = std::min<std::chrono::microseconds>(idle * 2, kLongestIdlePoll);
      continue;
    }
    idle = kFirstIdlePoll;
    const std::size_t length = std::min<std::size_t>(kStep, PageDown(end) - at);
    const bool brought = madvise(at, length, MADV_POPULATE_WRITE) == 0;
    // Memory given back since the end was read is passed over (a smaller end is seen
    // on the next round). Any other failure (a system without the call) ends the
    // warming; the owner then clears its pages itself, as without the warmer.
    if (!brought && errno != ENOMEM) return;
    at += length;
    if (brought) m_warmed.fetch_add(length, std::memory_order_relaxed);
  }
}
