#pragma once
// The data-optimisation worker: a thread of its own that waits for a request, runs the
// engine part of loading a drawing file (load, clean, check, convert) and hands the
// contours to the user-interface thread, which takes them into the job. The loading
// runs off that thread so the window stays responsive and the run can be cancelled.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "app/editing/cad_bridge.h"
#include "app/shell/core/thread_runner.h"

/// What the worker calls. begin and deliver run on the worker: the host passes them on
/// to its own thread.
struct TDataOptimizeHooks {
  /// A run starts: show its progress (must not wait for the user-interface thread).
  std::function<void()> begin;
  /// The engine part; stop tells whether the run was cancelled or the worker stops.
  std::function<TDrawingContours(const std::function<bool()>& stop)> work;
  /// The result goes to the user-interface thread, which sets handled once it has
  /// taken it: the run is over then (the worker waits for it, unless it is asked to
  /// stop).
  std::function<void(TDrawingContours result, std::shared_ptr<std::promise<void>> handled)> deliver;
};

class CDataOptimizeTask : public IThreadCallback {
 public:
  /// How often the worker looks for a request.
  static constexpr int kPollMs = 30;

  CDataOptimizeTask();
  /// Stops the thread when it still runs.
  ~CDataOptimizeTask() override;

  void SetHooks(TDataOptimizeHooks hooks);
  /// The language setting (PrefSys.ini Language) the worker's texts follow; read
  /// when the thread starts.
  void SetLanguage(int setting) { m_nLanguage = setting; }
  /// Starts the worker thread (once; 0 when it runs already or cannot start).
  int Start();
  /// Asks the worker to stop and waits for it.
  void Stop();
  bool IsRunning() const { return m_runner.IsRunning(); }

  /// Asks for one run; false when one is already asked for or running. A run whose
  /// result was handled is over, even while its worker is not yet back for the next.
  bool Request();
  /// A run is asked for or running (its result not yet handled).
  bool Busy() const;
  /// Cancels the current run: it keeps nothing.
  void Cancel() { m_nCancel = 1; }

  int Run(CThreadRunner* runner) override;

 private:
  void RunOnce(CThreadRunner& runner);
  /// The result of the current run was handed over and the host has handled it.
  bool Handled() const;
  /// In this state no run is asked for or waits for its result to be handled.
  bool Over(int state) const;

  // The state of the run: nothing asked, asked, running, its result handed over.
  enum : int { kIdle = 0, kAsked = 1, kRunning = 2, kHandedOver = 3 };

  CThreadRunner m_runner;
  std::atomic<int> m_nRequest{kIdle};
  std::atomic<int> m_nCancel{0};
  std::atomic<int> m_nLanguage{0};
  mutable std::mutex m_hooksLock;
  TDataOptimizeHooks m_hooks;
  std::shared_future<void> m_handled;  // of the result handed over last
};
