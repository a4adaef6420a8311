#pragma once
// Periodic work: an owner implements ITimerCallback and owns a CTimer. A started timer
// is registered in a process-wide table of ten entries, through which the tick finds
// its callback, so owners keep at most ten timers running.
//
// Ticks come from the installed timer source. The shell installs one that ticks on the
// user-interface thread; without one, a timer thread of this library ticks (worker
// timers). Once Stop has returned, the timer's callback is not called again.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class ITimerCallback {
 public:
  virtual ~ITimerCallback() = default;
  /// eventId is the owner's (for example 1001); time is the tick count in ms.
  virtual void OnTimer(int eventId, int timerId, uint64_t time) = 0;
};

/// What creates and kills the system's timers.
class ITimerSource {
 public:
  using TimerProc = void (*)(int timerId, uint64_t time);
  virtual ~ITimerSource() = default;
  /// A new timer calling proc every periodMs; its id (> 0), or 0 when none can be made.
  virtual int SetTimer(int periodMs, TimerProc proc) = 0;
  /// Ends the timer; when a tick of it is running on another thread, waits for it.
  virtual void KillTimer(int timerId) = 0;
};

class CTimer {
 public:
  static constexpr int kTableSize = 10;

  CTimer() = default;
  CTimer(int eventId, int periodMs) : m_nEventId(eventId), m_nPeriod(periodMs) {}
  ~CTimer() { Stop(); }
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  /// 0 without a callback; 1 at once when already active; otherwise starts the system
  /// timer and registers it. 0 when no timer can be made or the table is full (the
  /// system timer is then ended again rather than left ticking into nothing).
  int Start(ITimerCallback* callback);
  /// Only when active: ends the system timer and frees its table entry.
  void Stop();

  bool IsActive() const { return m_bActive; }
  int TimerId() const { return m_nTimerId; }

  int m_nEventId = 0;
  int m_nPeriod = 0;

  /// The tick: finds the timer in the table and calls its callback; an id not in the
  /// table is ignored.
  static void TimerProc(int timerId, uint64_t time);

  /// Installs the process-wide source (nullptr: the built-in timer thread). The caller
  /// keeps it alive while installed; change it only while no timer runs.
  static void SetSource(ITimerSource* source);
  static ITimerSource& Source();

 private:
  int m_nTimerId = 0;
  ITimerCallback* m_pCallback = nullptr;
  bool m_bActive = false;
};

/// A timer source with its own thread, ticking in real time on that thread.
class CTimerThreadSource : public ITimerSource {
 public:
  CTimerThreadSource() = default;
  ~CTimerThreadSource() override;
  CTimerThreadSource(const CTimerThreadSource&) = delete;
  CTimerThreadSource& operator=(const CTimerThreadSource&) = delete;

  int SetTimer(int periodMs, TimerProc proc) override;
  void KillTimer(int timerId) override;

 private:
  struct Entry {
    int period;
    TimerProc proc;
    std::chrono::steady_clock::time_point due;
  };
  void Loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Entry> timers_;
  int nextId_ = 1;
  int firing_ = 0;  // id whose tick runs now, 0 for none
  bool stop_ = false;
  std::thread thread_;
};
