#include "app/shell/core/thread_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/shell/core/logger.h"

namespace {

// Polls its runner's stop flag; ignores it while told to.
class PollingWork : public IThreadCallback {
 public:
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

struct QuietLog : ::testing::Test {
  void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
  void TearDown() override { CLogger::DestroyInstance(); }
};

using ThreadRunnerTest = QuietLog;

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
  EXPECT_EQ(work.runs, 1);
}

TEST_F(ThreadRunnerTest, FinishedRunnerStartsAgainWithTheFlagsCleared) {
  OneShot work;
  work.result = 0;
  CThreadRunner runner(&work);
  ASSERT_EQ(runner.Start(), 1);
  ASSERT_TRUE(runner.WaitFinished(5000));
  EXPECT_EQ(runner.GetState(), CThreadRunner::kFinished);
  EXPECT_EQ(runner.ExitCode(), -1);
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
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.Terminate(50), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_EQ(runner.GetState(), CThreadRunner::kTerminateFailed);
  EXPECT_EQ(runner.Start(), 0) << "the old thread still runs";
  work.stubborn = false;
  ASSERT_TRUE(runner.WaitFinished(5000));
  EXPECT_EQ(runner.GetState(), CThreadRunner::kTerminateFailed);
  EXPECT_EQ(runner.Start(), 1) << "once it has ended the runner may start again";
  EXPECT_EQ(runner.Terminate(), 1);
}

TEST_F(ThreadRunnerTest, DestructorStopsARunningThread) {
  PollingWork work;
  {
    CThreadRunner runner(&work);
    ASSERT_EQ(runner.Start(), 1);
  }
  EXPECT_EQ(work.runs, 1);
}

}  // namespace
