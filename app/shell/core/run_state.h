#pragma once
// The machine's run state as the whole program sees it. The process panel drives it;
// the view's busy guard, the frame's event hub and the panel's widgets read it. No rule
// learns the machine's state from a button's caption or enabled state: they ask here.
// Safe from any thread; listeners are called on the thread that changed the state.

#include <functional>
#include <mutex>
#include <vector>

enum class RunState {
  kIdle,     // nothing runs: job data and settings may change
  kRunning,  // a cycle or run is cutting or locating
  kPaused,   // a running cycle waits at its pause gate
  kHoming,   // the axes are being homed or zeroed
};

/// The text of a state, for logs.
const char* RunStateName(RunState state);

class CRunState {
 public:
  using Listener = std::function<void(RunState previous, RunState current)>;

  RunState Get() const;
  /// Sets the state; listeners hear of real changes only.
  void Set(RunState state);

  /// True while a cycle runs or is paused, or the axes are homing: what the busy guard
  /// of every command that changes job data or settings refuses.
  bool IsProcessing() const;
  bool IsIdle() const { return Get() == RunState::kIdle; }

  /// Adds a listener; the returned id removes it again.
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  mutable std::mutex m_mutex;
  RunState m_state = RunState::kIdle;
  int m_nNextId = 1;
  std::vector<std::pair<int, Listener>> m_listeners;
};
