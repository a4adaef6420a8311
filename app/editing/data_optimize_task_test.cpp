/*
 * Checks the handshake between a host thread and the data-optimisation worker, and the stoppable
 * loading of a drawing beneath it. The fixture's hooks stand in for the host: work yields
 * contours, deliver records them and sets the promise that ends the run. Tests hold back the work
 * or the promise to freeze a run in a known state, then look at Busy, Request and the delivery
 * count. The drawing tests write small DXF files and pass them through the bridge without a
 * worker.
 */
#include "app/editing/data_optimize_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "app/camfiles/job_data.h"
#include "app/editing/language_scope_test_support.h"
#include "app/res/string_table.h"
#include "engine/api/vextral64.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Polls every 5 ms instead of sleeping a fixed time. The condition is tested before the deadline,
// so one that came true during the last sleep still counts. A timeout gives false, which callers
// turn into a failed assertion.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Contour i is a line from (0, i) to (1, i).
std::vector<Handle(DVDrill)> Lines(int n) {
  std::vector<Handle(DVDrill)> out;
  for (int i = 0; i < n; ++i) {
    Handle(DVDrill) d = new DVDrill(1, 1, 4);
    d->AddLineVertex({0, double(i)});
    d->AddLineVertex({1, double(i)});
    out.push_back(d);
  }
  return out;
}

// The worker with hooks that record what it was asked and where.
class DataOptimizeTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks.begin = [this] { ++begun; };
    hooks.deliver = [this](TDrawingContours result, std::shared_ptr<std::promise<void>> handled) {
      delivered = std::move(result);
      deliveredOn = std::this_thread::get_id();
      ++deliveries;
      // Must come last: the run counts as over from here, and the test thread then reads delivered
      // and deliveredOn without a lock.
      handled->set_value();
    };
  }
  // The counters and the delivered result are declared after the task and so destroyed before it.
  // The worker has to be stopped here, while the hooks can still write to them.
  void TearDown() override { task.Stop(); }

  CDataOptimizeTask task;
  TDataOptimizeHooks hooks;
  std::atomic<int> begun{0};
  std::atomic<int> deliveries{0};
  TDrawingContours delivered;
  std::thread::id deliveredOn;
};

TEST_F(DataOptimizeTaskTest, ARequestRunsOnceOnTheWorkerAndIsHandedBack) {
  // Keeps the work waiting until release is set, so that Busy and the refused second request are
  // checked during a run, however fast the worker is.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  hooks.work = [released](const std::function<bool()>&) {
    released.wait();
    TDrawingContours out;
    out.loaded = true;
    out.contours = Lines(2);
    return out;
  };
  task.SetHooks(hooks);
  ASSERT_EQ(task.Start(), 1);
  ASSERT_TRUE(task.Request());
  EXPECT_TRUE(task.Busy());
  EXPECT_FALSE(task.Request()) << "one run at a time";
  release.set_value();
  ASSERT_TRUE(WaitFor([this] { return !task.Busy(); }));
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(deliveries, 1);
  EXPECT_NE(deliveredOn, std::this_thread::get_id()) << "the work ran off the calling thread";
  EXPECT_FALSE(delivered.cancelled);
  EXPECT_EQ(delivered.contours.size(), 2u);
  EXPECT_TRUE(task.Request()) << "idle again";
  ASSERT_TRUE(WaitFor([this] { return !task.Busy(); }));
  EXPECT_EQ(deliveries, 2);
}

// The host handles a result and at once opens the next drawing: the worker takes it,
// even when it is not yet back from waiting for the handling (the host would
// otherwise convert the drawing on its own thread, without progress or cancel).
TEST_F(DataOptimizeTaskTest, ARequestRightAfterTheResultWasHandledGoesToTheWorker) {
  // Guards pending, which the worker's deliver fills and the test thread uses.
  std::mutex lock;
  std::shared_ptr<std::promise<void>> pending;
  hooks.work = [](const std::function<bool()>&) {
    TDrawingContours out;
    out.loaded = true;
    return out;
  };
  // Keeps the promise instead of setting it, so the test chooses the moment of handling. The count
  // rises only after pending is stored.
  hooks.deliver = [&](TDrawingContours, std::shared_ptr<std::promise<void>> handled) {
    std::lock_guard guard(lock);
    pending = std::move(handled);
    ++deliveries;
  };
  task.SetHooks(hooks);
  ASSERT_EQ(task.Start(), 1);
  ASSERT_TRUE(task.Request());
  for (int run = 1; run <= 20; ++run) {
    ASSERT_TRUE(WaitFor([&] { return deliveries == run; }));
    EXPECT_TRUE(task.Busy()) << "the result is not handled yet";
    EXPECT_FALSE(task.Request()) << "one run at a time";
    {
      std::lock_guard guard(lock);
      pending->set_value();
    }
    // Checked at once, without waiting: the worker may still be in the handed-over state, and the
    // ready future alone must end the run.
    EXPECT_FALSE(task.Busy()) << "handled: the run is over";
    // Repeating this gives both orders a chance: the worker already back to idle, or still
    // returning from its wait. The last round asks for nothing, so the count stays at 20.
    if (run < 20) { ASSERT_TRUE(task.Request()) << "run " << run; }
  }
  ASSERT_TRUE(WaitFor([this] { return !task.Busy(); }));
  EXPECT_EQ(deliveries, 20);
}

// The worker speaks the language of the setting whatever the program's language is,
// and the program's own threads keep theirs.
TEST_F(DataOptimizeTaskTest, TheWorkerFollowsTheLanguageSetting) {
  const tools_test::TInterfaceLanguageScope english(3);
  struct Case {
    // Settings other than 1 and 2 give English, language 3; 0 and 7 stand for these.
    int setting, language;
  } cases[] = {{1, 1}, {2, 2}, {0, 3}, {7, 3}};
  for (const Case& c : cases) {
    std::atomic<int> seen{-1};
    hooks.work = [&seen](const std::function<bool()>&) {
      seen = res::InterfaceLanguage();
      return TDrawingContours{};
    };
    // The hook refers to this round's seen, so it has to replace the one of the round before ahead
    // of the next request.
    task.SetHooks(hooks);
    task.SetLanguage(c.setting);
    ASSERT_EQ(task.Start(), 1);
    ASSERT_TRUE(task.Request());
    ASSERT_TRUE(WaitFor([this] { return !task.Busy(); }));
    // The worker reads the setting once as its thread starts, so each case needs a new start.
    task.Stop();
    EXPECT_EQ(seen.load(), c.language) << "setting " << c.setting;
    EXPECT_EQ(res::InterfaceLanguage(), 3);
  }
}

TEST_F(DataOptimizeTaskTest, ACancelledRunHandsBackNothing) {
  std::atomic<int> working{0};
  hooks.work = [&working](const std::function<bool()>& stop) {
    working = 1;
    // A converter that notices the request only at its next step.
    while (!stop()) std::this_thread::sleep_for(1ms);
    TDrawingContours out;
    out.loaded = true;
    // Returned in spite of the stop and without the cancelled mark: the worker itself must notice
    // the cancel after the work, set the mark and drop the three contours and the single point.
    out.contours = Lines(3);
    out.singlePoints = 1;
    return out;
  };
  task.SetHooks(hooks);
  ASSERT_EQ(task.Start(), 1);
  ASSERT_TRUE(task.Request());
  // Waits until the work has begun, so the cancel meets a run in progress and not one merely asked
  // for.
  ASSERT_TRUE(WaitFor([&working] { return working == 1; }));
  task.Cancel();
  ASSERT_TRUE(WaitFor([this] { return !task.Busy(); }));
  EXPECT_EQ(deliveries, 1) << "the cancel is handed back too, so the progress goes";
  EXPECT_TRUE(delivered.cancelled);
  EXPECT_TRUE(delivered.contours.empty());
  EXPECT_EQ(delivered.singlePoints, 0);
}

TEST_F(DataOptimizeTaskTest, StoppingEndsAWaitForAUserInterfaceThatNeverAnswers) {
  // Holds the promise alive. If it were destroyed unset, the future would become ready with a
  // broken-promise error, and the worker would take the result as handled.
  std::shared_ptr<std::promise<void>> never;
  hooks.work = [](const std::function<bool()>&) { return TDrawingContours{}; };
  hooks.deliver = [&never](TDrawingContours, std::shared_ptr<std::promise<void>> handled) { never = std::move(handled); };
  task.SetHooks(hooks);
  ASSERT_EQ(task.Start(), 1);
  ASSERT_TRUE(task.Request());
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(task.Busy()) << "waiting for the result to be taken";
  // The worker looks for a stop request between its waits of kPollMs, so this returns although the
  // promise is never set.
  task.Stop();
  EXPECT_FALSE(task.IsRunning());
}

// The engine part of a load, stopped between entities.
class DrawingLoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gxInitialize(); }
  // Writes a minimal DXF with only an ENTITIES section. Line i runs from (0, i) to (10, i) on
  // layer 0: codes 10/20/30 give its start, 11/21/31 its end. The stream closes on return, so the
  // file is complete before it is loaded.
  std::u16string Dxf(int lines) {
    const std::filesystem::path file = dir / "lines.dxf";
    std::ofstream out(file);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i) out << "0\nLINE\n8\n0\n10\n0\n20\n" << i << "\n30\n0\n11\n10\n21\n" << i << "\n31\n0\n";
    out << "0\nENDSEC\n0\nEOF\n";
    return file.u16string();
  }
  cv_testing::TempDir dir;
};

TEST_F(DrawingLoadTest, AStopMidwayKeepsNothingAndTheJobIsUntouched) {
  const std::u16string file = Dxf(6);
  int asked = 0;
  // The callback answers false three times and true from the fourth call on, which stops the load
  // partway through the six lines. The file itself was read, so loaded stays true.
  const TDrawingContours stopped =
      CCadBridge::Instance().LoadDrawingContours(file, {}, nullptr, [&asked] { return ++asked > 3; });
  EXPECT_TRUE(stopped.loaded);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.contours.empty());
  DVJobData job;
  EXPECT_EQ(CCadBridge::TakeOverContours(job, stopped), 0);
  EXPECT_EQ(job.m_seqImages.Length(), 0) << "a stopped load makes not even an image";

  // The same file without a stop function gives all six, which shows that the empty result above
  // came from the stop.
  const TDrawingContours whole = CCadBridge::Instance().LoadDrawingContours(file, {}, nullptr);
  EXPECT_TRUE(whole.loaded);
  EXPECT_FALSE(whole.cancelled);
  ASSERT_EQ(whole.contours.size(), 6u);
  EXPECT_EQ(CCadBridge::TakeOverContours(job, whole), 6);
  EXPECT_EQ(job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Length(), 6);
}

TEST_F(DrawingLoadTest, AFileTheEngineCannotReadIsNotLoaded) {
  const std::filesystem::path file = dir / "broken.dxf";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load.
  std::ofstream(file) << "this is no drawing";
  const TDrawingContours loaded = CCadBridge::Instance().LoadDrawingContours(file.u16string(), {}, nullptr);
  EXPECT_FALSE(loaded.loaded);
  EXPECT_TRUE(loaded.contours.empty());
}

}  // namespace
