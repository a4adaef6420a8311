#pragma once
// Brings the C library heap's fresh pages in on a helper thread while the main thread
// does allocation-heavy work (opening a board). The first write to a fresh page costs
// the kernel's clearing of it; on a large open that is a fifth of the main thread's
// time. The helper takes that clearing to another core, as the engine's regions do.
//
// Bringing a page in writes nothing: a page the owner writes at the same time keeps
// what it wrote, and the rest reads as zeros as before.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

class CHeapWarmer {
 public:
  /// The end of the memory to bring in, read again and again; the memory below it from
  /// where the warmer starts is brought in as the end moves up.
  using EndSource = std::function<char*()>;

  /// Warms the main heap (the program break) from its current end on; also lets the break
  /// run ahead of use (see TuneHeap), so there is something to warm before it is used.
  CHeapWarmer();
  /// Warms [from, end()) as end() moves; `from` is rounded down to a page.
  CHeapWarmer(char* from, EndSource end);
  /// Stops the helper after its current step and waits for it.
  ~CHeapWarmer();
  CHeapWarmer(const CHeapWarmer&) = delete;
  CHeapWarmer& operator=(const CHeapWarmer&) = delete;

  /// The bytes brought in so far.
  std::size_t WarmedBytes() const { return m_warmed.load(std::memory_order_relaxed); }
  /// False when no helper thread could be started (the owner then clears its own pages).
  bool Running() const { return m_thread.joinable(); }

  /// The heap settings the warmer relies on, set once per process: the break is moved
  /// a good step ahead of use and not given back at once, and blocks up to the size the
  /// C library would adapt to come from the heap rather than from fresh mappings.
  static void TuneHeap();

 private:
  void Run(char* from);

  EndSource m_end;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;                    // with m_stopped: a stop wakes an idle poll
  std::condition_variable m_stopped;
  std::atomic<std::size_t> m_warmed{0};
  std::thread m_thread;
};
