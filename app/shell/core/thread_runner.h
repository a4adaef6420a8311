#pragma once
// Long-running work: an object implements IThreadCallback and owns a CThreadRunner that
// starts its thread and watches it. Stopping is cooperative only: the owner sets the
// stop flag, Run notices it and returns. Terminate asks, waits a bounded time and logs
// a thread that does not end; no thread is ever killed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
  /// Stops a running thread as Terminate does; when it still runs after that the
  /// destructor waits for it, since its callback may live in the same owner.
  ~CThreadRunner();
  CThreadRunner(const CThreadRunner&) = delete;
  CThreadRunner& operator=(const CThreadRunner&) = delete;

  void SetCallback(IThreadCallback* callback) { callback_ = callback; }
  IThreadCallback* Callback() const { return callback_; }

  /// 0 without a callback, while running, or while an earlier thread that did not stop
  /// is still alive; otherwise clears the stop and abort flags, starts the thread
  /// (state 1) and answers 1, or state 2 and 0 when no thread can be made.
  int Start();
  /// Only in state 1: sets the stop flag and waits up to timeoutMs (real time) for Run
  /// to return. State 4 and 1 when it did; state 5, a log line and 0 when it did not.
  int Terminate(uint32_t timeoutMs = kDefaultStopWaitMs);
  /// Waits up to timeoutMs (real time) until the thread has ended; true when it has or
  /// none runs.
  bool WaitFinished(uint32_t timeoutMs);

  int GetState() const { return state_; }
  bool IsRunning() const { return state_ == kRunning; }
  /// Run's result of the last thread (exit code 0 for non-zero, else -1 as the system had it).
  int ExitCode() const { return exitCode_; }

  /// Asked to return; read by Run loops.
  std::atomic<int> stopFlag{0};
  /// The second stop request of the job loops (a job counts as stopped with both set).
  std::atomic<int> abortFlag{0};
  /// A value Start leaves alone, for the owner's use.
  std::atomic<int> spare{0};

  bool IsStopRequested() const { return stopFlag != 0; }

 private:
  void ThreadProc();
  void JoinIfEnded();

  IThreadCallback* callback_;
  std::string name_;
  std::atomic<int> state_{kIdle};
  std::atomic<int> exitCode_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool alive_ = false;  // the thread has not yet left ThreadProc
};
