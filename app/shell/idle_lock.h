#pragma once
// The user interface locks itself back to the operator level after a long idle time.

#include <cstdint>
#include <functional>

/// Keyboard and mouse input end an idle period; any other message starts one or,
/// once the period is longer than the time-out (minutes; 0 locks at the first
/// message after the period began), locks and ends it. Ticks come from the
/// program's clock, so tests run on a virtual one.
class CIdleAutoLock {
 public:
  /// timeoutMinutes is read at every message (GlobalPara.ini TimeOutChangeOperater).
  CIdleAutoLock(std::function<int()> timeoutMinutes, std::function<void()> lock);

  /// One message seen by the application; input true for keyboard and mouse.
  /// True when this message locked the interface.
  bool OnMessage(bool input);
  bool Timing() const { return m_bTiming; }

 private:
  std::function<int()> m_timeoutMinutes;
  std::function<void()> m_lock;
  std::uint64_t m_nStartTick = 0;
  bool m_bTiming = false;
};
