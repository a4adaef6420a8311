/*
 * Measures idle time by polling: nothing fires on its own, so a lock comes with the first
 * non-input message past the limit.
 */
#include "app/shell/idle_lock.h"

#include "platform/core/clock.h"

CIdleAutoLock::CIdleAutoLock(std::function<int()> timeoutMinutes, std::function<void()> lock)
    : m_timeoutMinutes(std::move(timeoutMinutes)), m_lock(std::move(lock)) {}

bool CIdleAutoLock::OnMessage(bool input) {
  if (input) {
    m_bTiming = false;
    return false;
  }
  const std::uint64_t now = platform::TickMs();
  if (!m_bTiming) {
    m_bTiming = true;
    m_nStartTick = now;
    return false;
  }
  const int minutes = m_timeoutMinutes ? m_timeoutMinutes() : 30;
  const std::uint64_t limit = static_cast<std::uint64_t>(minutes < 0 ? 0 : minutes) * 60000u;
  const bool expired = limit == 0 || now - m_nStartTick > limit;
  if (!expired) return false;
  // The period ends before the callback runs, so the next message, even one handled inside m_lock,
  // starts a new period.
  m_bTiming = false;
  if (m_lock) m_lock();
  return true;
}
