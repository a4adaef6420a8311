/*
 * Drives CThreadRunner with workers that poll the stop flag, return at once, or block until
 * released, and checks the state, return values and exit code that the runner reports. A wait
 * expected to fail is kept to 50 ms, while one expected to succeed gets up to 5000 ms and normally
 * ends much sooner. Every worker is declared before its runner, so the runner is destroyed first,
 * while the callback it points to still exists.
 */
#include "app/shell/core/thread_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/core/logger.h"

namespace {

// Polls its runner's stop flag; ignores it while told to.
class PollingWork : public IThreadCallback {
 public:
  // Returns only once a stop is requested and stubborn is off. The stop flag stays set after a
  // failed Terminate, so clearing stubborn later is enough to end the loop.
  int Run(CThreadRunner* runner) override {
    ++runs;
    started = true;
    while (!runner->IsStopRequested() || stubborn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
  }
  std::atomic<int> runs{0};
  std::atomic<bool> started{false};
  std::atomic<bool> stubborn{false};
  int result = 1;
};

class OneShot : public IThreadCallback {
 public:
  int Run(CThreadRunner*) override { return result; }
  int result = 1;
};

// The logger is destroyed after each test, so output flags set here do not carry over to the next
// one.
struct QuietLog : ::testing::Test {
  void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
  void TearDown() override { CLogger::DestroyInstance(); }
};

using ThreadRunnerTest = QuietLog;

// Keeps the logger's lines.
class LogLines : public ICustomOutputDest {
 public:
  LogLines() { CLogger::GetInstance()->SetSink(this); }
  // The logger holds a plain pointer to this object, so it is detached before the collected lines
  // go away.
  ~LogLines() override { CLogger::GetInstance()->SetSink(nullptr); }
  void output(const std::string& text, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(text);
  }
  bool Contains(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Blocks in Run, whatever the stop flag says, until released; touches nothing of the
// runner once released.
class BlockedWork : public IThreadCallback {
 public:
  int Run(CThreadRunner*) override {
    {
      std::unique_lock<std::mutex> lock(mutex);
      started = true;
      wake.notify_all();
      // The predicate covers spurious wake-ups and a Release that comes before the wait; the same
      // condition variable also signals started.
      wake.wait(lock, [this] { return released; });
    }
    // Set after the lock is dropped; it is atomic because the test polls it without the mutex.
    finished = true;
    return 1;
  }
  void WaitStarted() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return started; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    wake.notify_all();
  }
  std::mutex mutex;
  std::condition_variable wake;
  bool started = false;
  bool released = false;
  std::atomic<bool> finished{false};
};

TEST_F(ThreadRunnerTest, StartRefusesWithoutCallbackAndWhileRunning) {
  CThreadRunner empty;
  EXPECT_EQ(empty.Start(), 0);
  EXPECT_EQ(empty.GetState(), CThreadRunner::kIdle);

  PollingWork work;
  CThreadRunner runner(&work);
  ASSERT_EQ(runner.Start(), 1);
  EXPECT_EQ(runner.GetState(), CThreadRunner::kRunning);
  EXPECT_EQ(runner.Start(), 0) << "a second thread must not start";
  EXPECT_EQ(runner.Terminate(), 1);
  EXPECT_EQ(runner.GetState(), CThreadRunner::kTerminated);
  // Terminate answered 1, so Run has returned and the count is final: the refused second Start
  // added no run.
  EXPECT_EQ(work.runs, 1);
}

// Two threads start one runner at the same moment, round after round: one thread runs
// each time, and the program goes on.
TEST_F(ThreadRunnerTest, TwoThreadsStartingOneRunnerStartOneThread) {
  PollingWork work;
  CThreadRunner runner(&work);
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    // Acts as a barrier: each thread spins until both have arrived, so the two Start calls overlap
    // as closely as possible.
    std::atomic<int> ready{0};
    std::atomic<int> started{0};
    auto start = [&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      started += runner.Start();
    };
    std::thread a(start), b(start);
    a.join();
    b.join();
    // Sums both answers: 1 + 0 is right, 2 would mean two threads and 0 that both were refused.
    ASSERT_EQ(started, 1) << "round " << round;
    // Also shows that Start cleared the previous round's stop flag; otherwise the worker could
    // return by itself and Terminate would find nothing running.
    ASSERT_EQ(runner.Terminate(), 1);
  }
  EXPECT_EQ(work.runs, kRounds);
}

TEST_F(ThreadRunnerTest, FinishedRunnerStartsAgainWithTheFlagsCleared) {
  OneShot work;
  // Run's result is mapped, not passed on: 0 gives exit code -1 here, and 1 gives exit code 0 in
  // the second run below.
  work.result = 0;
  CThreadRunner runner(&work);
  ASSERT_EQ(runner.Start(), 1);
  ASSERT_TRUE(runner.WaitFinished(5000));
  EXPECT_EQ(runner.GetState(), CThreadRunner::kFinished);
  EXPECT_EQ(runner.ExitCode(), -1);
  // Stands for requests left over from an earlier run, which the next Start has to clear.
  runner.stopFlag = 1;
  runner.abortFlag = 1;
  runner.spare = 9;
  work.result = 1;
  ASSERT_EQ(runner.Start(), 1);
  EXPECT_EQ(runner.stopFlag, 0);
  EXPECT_EQ(runner.abortFlag, 0);
  EXPECT_EQ(runner.spare, 9) << "Start leaves the spare value alone";
  ASSERT_TRUE(runner.WaitFinished(5000));
  EXPECT_EQ(runner.ExitCode(), 0);
  EXPECT_EQ(runner.Terminate(), 0) << "nothing to terminate after Run returned";
  EXPECT_EQ(runner.GetState(), CThreadRunner::kFinished);
}

TEST_F(ThreadRunnerTest, ThreadThatIgnoresTheStopFlagIsReportedAndNotRestarted) {
  PollingWork work;
  work.stubborn = true;
  CThreadRunner runner(&work, "stubborn worker");
  ASSERT_EQ(runner.Start(), 1);
  while (!work.started) std::this_thread::yield();
  // The limit of 5 s equals the default stop wait, so a Terminate that ignored its 50 ms argument
  // would fail the check.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.Terminate(50), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_EQ(runner.GetState(), CThreadRunner::kTerminateFailed);
  // The state is no longer kRunning, so this refusal depends on the old thread still being alive.
  EXPECT_EQ(runner.Start(), 0) << "the old thread still runs";
  work.stubborn = false;
  ASSERT_TRUE(runner.WaitFinished(5000));
  // A thread that ends late does not turn the failed stop into kFinished; only the next Start
  // changes the state.
  EXPECT_EQ(runner.GetState(), CThreadRunner::kTerminateFailed);
  EXPECT_EQ(runner.Start(), 1) << "once it has ended the runner may start again";
  EXPECT_EQ(runner.Terminate(), 1);
}

// A worker that never reads its stop flag must not hold the program's close: the
// runner waits its bound, logs the worker by name and returns; the thread, left alone,
// still ends cleanly when its work lets it.
TEST_F(ThreadRunnerTest, DestructorLeavesAThreadThatDoesNotStopAfterItsBoundAndLogsIt) {
  // Declared outside the inner block so that the sink is still installed when the runner's
  // destructor writes its line.
  LogLines log;
  BlockedWork work;
  {
    CThreadRunner runner(&work, "stuck worker");
    runner.SetStopWaitMs(50);
    ASSERT_EQ(runner.Start(), 1);
    // Makes sure the thread is inside Run before the destructor asks it to stop, so the full 50 ms
    // bound is used up.
    work.WaitStarted();
  }
  EXPECT_TRUE(log.Contains("stuck worker")) << "the worker that did not stop is named in the log";
  EXPECT_FALSE(work.finished) << "nothing ended the thread from outside";
  work.Release();
  // The worker lives on this stack frame, so the test waits for the abandoned thread to finish
  // with it, for at least 5 s if need be.
  for (int i = 0; i < 5000 && !work.finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(work.finished);
}

TEST_F(ThreadRunnerTest, DestructorStopsARunningThread) {
  PollingWork work;
  {
    CThreadRunner runner(&work);
    ASSERT_EQ(runner.Start(), 1);
  }
  // Reached only if the destructor set the stop flag itself, since this worker would otherwise
  // poll without end.
  EXPECT_EQ(work.runs, 1);
}

}  // namespace
