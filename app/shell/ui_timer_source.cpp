#include "app/shell/ui_timer_source.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "platform/core/clock.h"

CUiTimerSource::CUiTimerSource(QObject* uiObject) : m_uiObject(uiObject) {}

CUiTimerSource::~CUiTimerSource() {
  std::map<int, TUiTimer> left;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    left.swap(m_uiTimers);
  }
  for (auto& [id, entry] : left) {
    *entry.alive = false;
    if (OnUiThread()) entry.timer->stop();
  }
}

bool CUiTimerSource::OnUiThread() const { return m_uiObject && QThread::currentThread() == m_uiObject->thread(); }

int CUiTimerSource::SetTimer(int periodMs, TimerProc proc) {
  if (!proc) return 0;
  if (!OnUiThread()) return m_workerTimers.SetTimer(periodMs, proc);
  std::lock_guard<std::mutex> lock(m_mutex);
  const int id = m_nNextUiId++;
  auto alive = std::make_shared<std::atomic<bool>>(true);
  auto* timer = new QTimer(m_uiObject);
  // A period of 0 would spin; the system's timers have a floor as well.
  timer->setInterval(periodMs < 1 ? 1 : periodMs);
  QObject::connect(timer, &QTimer::timeout, timer, [id, proc, alive] {
    if (*alive) proc(id, platform::TickMs());
  });
  timer->start();
  m_uiTimers[id] = {timer, alive};
  return id;
}

void CUiTimerSource::KillTimer(int timerId) {
  if (timerId < kFirstUiId) {
    m_workerTimers.KillTimer(timerId);
    return;
  }
  TUiTimer entry;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_uiTimers.find(timerId);
    if (it == m_uiTimers.end()) return;
    entry = it->second;
    m_uiTimers.erase(it);
  }
  *entry.alive = false;
  if (OnUiThread()) {
    // It may be its own tick that stops it: the object goes once the tick has returned.
    entry.timer->stop();
    entry.timer->deleteLater();
  } else {
    // The timer belongs to the user-interface thread; it goes there. Its ticks are
    // already cut off by the flag.
    QPointer<QTimer> timer(entry.timer);
    QMetaObject::invokeMethod(
        m_uiObject,
        [timer] {
          if (timer) delete timer.data();
        },
        Qt::QueuedConnection);
  }
}
