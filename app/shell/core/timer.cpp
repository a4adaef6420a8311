#include "app/shell/core/timer.h"

#include <chrono>

#include "platform/core/clock.h"

namespace {

struct TTimerEntry {
  int timerId = 0;  // 0: free
  int eventId = 0;
  int period = 0;
  ITimerCallback* callback = nullptr;
};

std::mutex g_timerTableLock;
std::array<TTimerEntry, CTimer::kTableSize> g_timerTable;
ITimerSource* g_timerSource = nullptr;

ITimerSource& DefaultTimerSource() {
  static CTimerThreadSource source;
  return source;
}

}  // namespace

void CTimer::SetSource(ITimerSource* source) { g_timerSource = source; }

ITimerSource& CTimer::Source() { return g_timerSource ? *g_timerSource : DefaultTimerSource(); }

int CTimer::Start(ITimerCallback* callback) {
  if (!callback) return 0;
  if (m_bActive) return 1;
  m_pCallback = callback;
  const int id = Source().SetTimer(m_nPeriod, &CTimer::TimerProc);
  if (id == 0) return 0;
  {
    std::lock_guard<std::mutex> guard(g_timerTableLock);
    for (TTimerEntry& e : g_timerTable) {
      if (e.timerId != 0) continue;
      e = {id, m_nEventId, m_nPeriod, callback};
      m_nTimerId = id;
      m_bActive = true;
      return 1;
    }
  }
  Source().KillTimer(id);
  return 0;
}

void CTimer::Stop() {
  if (!m_bActive) return;
  // The system timer first: after KillTimer no tick of it is running or to come.
  Source().KillTimer(m_nTimerId);
  m_bActive = false;
  {
    std::lock_guard<std::mutex> guard(g_timerTableLock);
    for (TTimerEntry& e : g_timerTable)
      if (e.timerId == m_nTimerId) e = TTimerEntry{};
  }
  m_nTimerId = 0;
}

void CTimer::TimerProc(int timerId, uint64_t time) {
  TTimerEntry found;
  {
    std::lock_guard<std::mutex> guard(g_timerTableLock);
    for (const TTimerEntry& e : g_timerTable) {
      if (e.timerId == timerId) {
        found = e;
        break;
      }
    }
  }
  if (found.callback) found.callback->OnTimer(found.eventId, timerId, time);
}

CTimerThreadSource::~CTimerThreadSource() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int CTimerThreadSource::SetTimer(int periodMs, TimerProc proc) {
  if (!proc) return 0;
  std::lock_guard<std::mutex> guard(mutex_);
  if (stop_) return 0;
  // A period of 0 would spin; the system's timers have a floor as well.
  const int period = periodMs < 1 ? 1 : periodMs;
  const int id = nextId_++;
  timers_[id] = {period, proc, std::chrono::steady_clock::now() + std::chrono::milliseconds(period)};
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  changed_.notify_all();
  return id;
}

void CTimerThreadSource::KillTimer(int timerId) {
  std::unique_lock<std::mutex> lock(mutex_);
  timers_.erase(timerId);
  // From inside its own tick the tick is ours to finish; elsewhere wait for it.
  if (std::this_thread::get_id() != thread_.get_id())
    changed_.wait(lock, [&] { return firing_ != timerId; });
  changed_.notify_all();
}

void CTimerThreadSource::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (timers_.empty()) {
      changed_.wait(lock);
      continue;
    }
    auto next = timers_.begin();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due < next->second.due) next = it;
    const auto due = next->second.due;  // the entry may go while we sleep
    if (changed_.wait_until(lock, due) != std::cv_status::timeout) continue;
    // The set may have changed while we slept: pick again.
    if (timers_.empty()) continue;
    next = timers_.begin();
    const auto now = std::chrono::steady_clock::now();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due < next->second.due) next = it;
    if (next->second.due > now) continue;
    const int id = next->first;
    const TimerProc proc = next->second.proc;
    // Late ticks are not made up for, as with the system's timers.
    next->second.due = now + std::chrono::milliseconds(next->second.period);
    firing_ = id;
    lock.unlock();
    proc(id, platform::TickMs());
    lock.lock();
    firing_ = 0;
    changed_.notify_all();
  }
}
