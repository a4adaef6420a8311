#include "app/shell/core/thread_runner.h"

#include <chrono>
#include <system_error>

#include "app/shell/core/logger.h"

CThreadRunner::CThreadRunner(IThreadCallback* callback, std::string name)
    : callback_(callback), name_(std::move(name)) {}

CThreadRunner::~CThreadRunner() {
  if (state_ == kRunning) Terminate();
  std::unique_lock<std::mutex> lock(mutex_);
  if (alive_) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s: waiting for a thread that does not stop",
                                      name_.empty() ? "CThreadRunner" : name_.c_str());
    ended_.wait(lock, [this] { return !alive_; });
  }
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

void CThreadRunner::JoinIfEnded() {
  bool alive;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    alive = alive_;
  }
  if (!alive && thread_.joinable()) thread_.join();
}

int CThreadRunner::Start() {
  if (!callback_ || state_ == kRunning) return 0;
  JoinIfEnded();
  if (thread_.joinable()) return 0;  // an earlier thread that was asked to stop still runs
  stopFlag = 0;
  abortFlag = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    alive_ = true;
  }
  state_ = kRunning;
  try {
    thread_ = std::thread([this] { ThreadProc(); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mutex_);
    alive_ = false;
    state_ = kStartFailed;
    return 0;
  }
  return 1;
}

void CThreadRunner::ThreadProc() {
  const int result = callback_->Run(this);
  exitCode_ = result != 0 ? 0 : -1;
  std::lock_guard<std::mutex> lock(mutex_);
  // A thread that outlived its Terminate keeps state 5.
  if (state_ == kRunning) state_ = kFinished;
  alive_ = false;
  ended_.notify_all();
}

bool CThreadRunner::WaitFinished(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !alive_; });
}

int CThreadRunner::Terminate(uint32_t timeoutMs) {
  if (state_ != kRunning) return 0;
  stopFlag = 1;
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !alive_; })) {
    state_ = kTerminated;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return 1;
  }
  state_ = kTerminateFailed;
  lock.unlock();
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s: thread did not stop within %u ms",
                                    name_.empty() ? "CThreadRunner" : name_.c_str(), timeoutMs);
  return 0;
}
