#pragma once
// The interface is single-threaded: its error state, string buffers and value
// register are process-wide and unguarded, and a caller on another thread must hold
// the application's drawing lock. Every export opens an entry guard that remembers
// which thread is inside the interface. A second thread entering meanwhile is
// refused: the export returns its failure result at once without touching any
// engine state, the error code becomes 10 and the engine's log notes it. A host
// callback that calls back into the interface on the same thread is a nested entry
// and is allowed. The check is cheap enough for every build, so the build users run
// is protected as the test builds are: one atomic exchange per outermost call, and
// for the thread that makes the calls (a run of them with no other thread between)
// two plain stores.

namespace gx {

/// Called when `entering` starts on one thread while another thread is inside
/// `inside`, before the call is refused.
using ConcurrentEntryReporter = void (*)(const char* entering, const char* inside);
/// Replaces the report of a refused concurrent entry (tests); null restores the
/// default, which writes a line naming both functions to the engine's log.
void SetConcurrentEntryReporter(ConcurrentEntryReporter reporter);

class EntryGuard {
 public:
  explicit EntryGuard(const char* function);
  ~EntryGuard();
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;

  /// False when another thread was inside the interface: the export must return
  /// its failure result without doing anything.
  bool Admitted() const { return admitted_; }

 private:
  bool owner_ = false;
  bool favoured_ = false;
  bool admitted_ = true;
  // The report state of the call this one interrupts (see BeginCallReport).
  int outerReport_ = -1;
};

}  // namespace gx

/// Opens the guard and returns `failure` from the export when it is refused; an
/// export returning void passes nothing.
#define GX_ENTRY_GUARD_OR(failure)                      \
  const ::gx::EntryGuard gxEntryGuard_(__func__);       \
  if (!gxEntryGuard_.Admitted()) return failure
/// The same for exports whose failure result is the zero of their type (0, null).
#define GX_ENTRY_GUARD() GX_ENTRY_GUARD_OR({})
