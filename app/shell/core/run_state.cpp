/*
 * Keeps one run state behind a mutex and reports its changes. Set compares, stores and copies the
 * listeners under the lock, then calls the copies in the order they were added. Listener ids count
 * up from 1 and are not handed out again after a removal.
 */
#include "run_state.h"

#include <algorithm>

const char* RunStateName(RunState state) {
  switch (state) {
    case RunState::kIdle: return "idle";
    case RunState::kRunning: return "running";
    case RunState::kPaused: return "paused";
    case RunState::kHoming: return "homing";
  }
  return "unknown";
}

RunState CRunState::Get() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

void CRunState::Set(RunState state) {
  // A listener that another thread removes after this copy is made is still called for this
  // change.
  std::vector<Listener> listeners;
  RunState previous;
  {
    std::lock_guard lock(m_mutex);
    previous = m_state;
    if (previous == state) return;
    m_state = state;
    for (const auto& entry : m_listeners) listeners.push_back(entry.second);
  }
  // Called outside the lock so a listener may read the state or remove itself.
  for (const auto& listener : listeners) listener(previous, state);
}

bool CRunState::IsProcessing() const { return Get() != RunState::kIdle; }

int CRunState::AddListener(Listener listener) {
  std::lock_guard lock(m_mutex);
  int id = m_nNextId++;
  m_listeners.emplace_back(id, std::move(listener));
  return id;
}

void CRunState::RemoveListener(int id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}
