#pragma once
// The program's timer source: a timer started on the user-interface thread ticks on
// that thread, as the system's thread timers of a window thread do, so its callback
// may touch windows and never races the thread that stops it. A timer started on
// another thread ticks on a timer thread of its own.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "app/shell/core/timer.h"

class QObject;
class QTimer;

class CUiTimerSource : public ITimerSource {
 public:
  /// uiObject: an object living on the user-interface thread (the application).
  explicit CUiTimerSource(QObject* uiObject);
  ~CUiTimerSource() override;
  CUiTimerSource(const CUiTimerSource&) = delete;
  CUiTimerSource& operator=(const CUiTimerSource&) = delete;

  int SetTimer(int periodMs, TimerProc proc) override;
  /// On the user-interface thread the timer ends at once; no tick of it runs later.
  void KillTimer(int timerId) override;

 private:
  struct TUiTimer {
    QTimer* timer = nullptr;
    std::shared_ptr<std::atomic<bool>> alive;
  };
  // Ids of the user-interface timers lie above every id the timer thread hands out.
  static constexpr int kFirstUiId = 1 << 24;

  bool OnUiThread() const;

  QObject* m_uiObject;
  CTimerThreadSource m_workerTimers;
  std::mutex m_mutex;
  std::map<int, TUiTimer> m_uiTimers;
  int m_nNextUiId = kFirstUiId;
};
