#pragma once
// The interface is single-threaded: its error state, string buffers and value
// register are process-wide and unguarded, and a caller on another thread must hold
// the application's drawing lock. In debug and sanitizer builds every export opens
// an entry guard that remembers which thread is inside the interface; a second
// thread entering meanwhile is reported loudly (by default the process aborts), so
// a caller that forgot the lock fails its tests instead of corrupting memory. A
// host callback that calls back into the interface on the same thread is a nested
// entry and is allowed. Release builds compile the guard away.

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GX_ENTRY_GUARD_ENABLED 1
#else
#define GX_ENTRY_GUARD_ENABLED 0
#endif

namespace gx {

/// Called when `entering` starts on one thread while another thread is inside
/// `inside`.
using ConcurrentEntryReporter = void (*)(const char* entering, const char* inside);
/// Replaces the reaction to a concurrent entry (tests); null restores the default,
/// which prints both function names to stderr and aborts.
void SetConcurrentEntryReporter(ConcurrentEntryReporter reporter);

class EntryGuard {
 public:
  explicit EntryGuard(const char* function);
  ~EntryGuard();
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;

 private:
  bool owner_ = false;
};

}  // namespace gx

#if GX_ENTRY_GUARD_ENABLED
#define GX_ENTRY_GUARD() const ::gx::EntryGuard gxEntryGuard_(__func__)
#else
#define GX_ENTRY_GUARD() ((void)0)
#endif
