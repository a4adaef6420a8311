#pragma once
// Long-running work: an object implements IThreadCallback and owns a CThreadRunner that
// starts its thread and watches it. Stopping is cooperative only: the owner sets the
// stop flag, Run notices it and returns. Terminate asks, waits a bounded time and logs
// a thread that does not end; no thread is ever killed. A runner destroyed while its
// thread still ignores the request leaves the thread behind (logged) rather than wait
// for ever: closing the program must not hang on one stuck worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CThreadRunner;

class IThreadCallback {
 public:
  virtual ~IThreadCallback() = default;
  /// The whole work of the thread; non-zero for success.
  virtual int Run(CThreadRunner* runner) = 0;
};

class CThreadRunner {
 public:
  enum State { kIdle = 0, kRunning = 1, kStartFailed = 2, kFinished = 3, kTerminated = 4, kTerminateFailed = 5 };
  /// How long Terminate waits for Run to return unless told otherwise.
  static constexpr uint32_t kDefaultStopWaitMs = 5000;

  /// name: used in the log line of a thread that does not stop.
  explicit CThreadRunner(IThreadCallback* callback = nullptr, std::string name = {});
  /// Stops a running thread as Terminate does, with the stop wait (SetStopWaitMs). A
  /// thread that still runs after that is logged by name and left to itself: the
  /// destructor returns. Such a thread must not use its runner or callback again; the
  /// owners whose workers can block for long are the ones that end with the program.
  ~CThreadRunner();
  CThreadRunner(const CThreadRunner&) = delete;
  CThreadRunner& operator=(const CThreadRunner&) = delete;

  void SetCallback(IThreadCallback* callback) { callback_ = callback; }
  /// How long the destructor waits for a thread asked to stop (default kDefaultStopWaitMs).
  void SetStopWaitMs(uint32_t ms) { stopWaitMs_ = ms; }
  IThreadCallback* Callback() const { return callback_; }

  /// 0 without a callback, while running, or while an earlier thread that did not stop
  /// is still alive; otherwise clears the stop and abort flags, starts the thread
  /// (state 1) and answers 1, or state 2 and 0 when no thread can be made. Safe to call
  /// from several threads at once.
  int Start();
  /// Only in state 1: sets the stop flag and waits up to timeoutMs (real time) for Run
  /// to return. State 4 and 1 when it did; state 5, a log line and 0 when it did not.
  int Terminate(uint32_t timeoutMs = kDefaultStopWaitMs);
  /// Waits up to timeoutMs (real time) until the thread has ended; true when it has or
  /// none runs.
  bool WaitFinished(uint32_t timeoutMs);

  int GetState() const { return shared_->state; }
  bool IsRunning() const { return shared_->state == kRunning; }
  /// Run's result of the last thread (exit code 0 for non-zero, else -1 as the system had it).
  int ExitCode() const { return shared_->exitCode; }

  /// Asked to return; read by Run loops.
  std::atomic<int> stopFlag{0};
  /// The second stop request of the job loops (a job counts as stopped with both set).
  std::atomic<int> abortFlag{0};
  /// A value Start leaves alone, for the owner's use.
  std::atomic<int> spare{0};

  bool IsStopRequested() const { return stopFlag != 0; }

 private:
  // What the thread touches after Run has returned: it outlives a runner that left
  // its thread behind.
  struct TShared {
    std::atomic<int> state{kIdle};
    std::atomic<int> exitCode{0};
    std::mutex mutex;
    std::condition_variable ended;
    bool alive = false;  // the thread has not yet left its procedure
  };

  static void ThreadProc(const std::shared_ptr<TShared>& shared, IThreadCallback* callback, CThreadRunner* runner);
  void JoinIfEnded();
  const char* Name() const { return name_.empty() ? "CThreadRunner" : name_.c_str(); }

  IThreadCallback* callback_;
  std::string name_;
  uint32_t stopWaitMs_ = kDefaultStopWaitMs;
  std::shared_ptr<TShared> shared_ = std::make_shared<TShared>();
  std::thread thread_;
  // Two threads starting one runner at once: one starts it, the other gets 0.
  std::mutex startMutex_;
};
