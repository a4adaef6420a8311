#include "app/shell/core/thread_runner.h"

#include <chrono>
#include <system_error>

#include "app/shell/core/logger.h"

CThreadRunner::CThreadRunner(IThreadCallback* callback, std::string name)
    : callback_(callback), name_(std::move(name)) {}

CThreadRunner::~CThreadRunner() {
  if (shared_->state == kRunning) Terminate(stopWaitMs_);
  bool alive;
  {
    // A thread whose Terminate ran out earlier gets one more bounded wait here.
    std::unique_lock<std::mutex> lock(shared_->mutex);
    alive = !shared_->ended.wait_for(lock, std::chrono::milliseconds(stopWaitMs_), [this] { return !shared_->alive; });
  }
  if (!alive) {
    if (thread_.joinable()) thread_.join();
    return;
  }
  // Nothing is killed: the thread keeps the shared record alive and ends with the
  // program; the owner goes on closing.
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s: the thread did not stop; left running at close",
                                    Name());
  if (thread_.joinable()) thread_.detach();
}

void CThreadRunner::JoinIfEnded() {
  bool alive;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    alive = shared_->alive;
  }
  if (!alive && thread_.joinable()) thread_.join();
}

int CThreadRunner::Start() {
  std::lock_guard<std::mutex> starting(startMutex_);
  if (!callback_ || shared_->state == kRunning) return 0;
  JoinIfEnded();
  if (thread_.joinable()) return 0;  // an earlier thread that was asked to stop still runs
  stopFlag = 0;
  abortFlag = 0;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->alive = true;
  }
  shared_->state = kRunning;
  try {
    thread_ = std::thread(&CThreadRunner::ThreadProc, shared_, callback_, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->alive = false;
    shared_->state = kStartFailed;
    return 0;
  }
  return 1;
}

void CThreadRunner::ThreadProc(const std::shared_ptr<TShared>& shared, IThreadCallback* callback,
                               CThreadRunner* runner) {
  const int result = callback->Run(runner);
  // From here on only the shared record: the runner may be gone.
  shared->exitCode = result != 0 ? 0 : -1;
  std::lock_guard<std::mutex> lock(shared->mutex);
  // A thread that outlived its Terminate keeps state 5.
  if (shared->state == kRunning) shared->state = kFinished;
  shared->alive = false;
  shared->ended.notify_all();
}

bool CThreadRunner::WaitFinished(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !shared_->alive; });
}

int CThreadRunner::Terminate(uint32_t timeoutMs) {
  if (shared_->state != kRunning) return 0;
  stopFlag = 1;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (shared_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !shared_->alive; })) {
    shared_->state = kTerminated;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return 1;
  }
  shared_->state = kTerminateFailed;
  lock.unlock();
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s: thread did not stop within %u ms", Name(), timeoutMs);
  return 0;
}
