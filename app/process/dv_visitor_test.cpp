// The cutting status monitor: the status texts of its timer pass, the limit and motor
// reports of its thread pass, the log-queue drain and a bounded stop.
#include "app/factory/core/factory_records.h"
#include "app/factory/core/factory_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/process/dv_visitor.h"
#include "app/process/log_recorder_test_util.h"
#include "app/process/run_timing.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using executor_test::ScriptedStage;

TEST(VisitorDataStatus, FlagsGiveTheirTextAndTheExecutorsFlag) {
  struct TCase {
    bool arc, segment, jump;
    const char* text;
    bool warning, error;
  };
  const TCase cases[] = {
      {false, false, false, "|  Status:[OK]", false, false},
      {true, false, false, "|  Status:[WARNING][ARC->SEG]", true, false},
      {true, true, false, "|  Status:[ERROR]ARC[ERR],SEG[ERR],JUMP[OK]", false, true},
      {false, false, true, "|  Status:[ERROR]ARC[OK],SEG[OK],JUMP[ERR]", false, true},
      {false, true, false, "|  Status:[ERROR]ARC[OK],SEG[ERR],JUMP[OK]", false, true},
  };
  for (const TCase& c : cases) {
    // Both flags start as true, so a case that expects false passes only when DataStatus clears
    // them itself.
    bool warning = true, error = true;
    EXPECT_EQ(visitor_text::DataStatus(c.arc, c.segment, c.jump, &warning, &error), c.text);
    EXPECT_EQ(warning, c.warning) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(VisitorProgress, StepClampAndRestart) {
  struct TCase {
    int done, total;
    bool restart;
    bool report;
    int shown;
  };
  // The totals of 0 and 10 have a step of 1 and the total of 1000 a step of 10, so the rows cover
  // both the floor and the division.
  const TCase cases[] = {
      {0, 0, false, false, 0},     // total 0: step 1, nothing done yet
      {5, 0, false, false, 0},     // clamped to the total of 0
      {0, 0, true, true, 0},       // the restart reports regardless
      {12, 10, false, true, 10},   // above the total shows the total
      {-3, 10, false, false, 0},   // negative shows 0
      {9, 1000, false, false, 9},  // below the step of 10
      {10, 1000, false, true, 10},
  };
  for (const TCase& c : cases) {
    // The -1 start values show that both outputs are written even when the answer is not to
    // report.
    int shown = -1, total = -1;
    EXPECT_EQ(visitor_text::ProgressReport(c.done, c.total, c.restart, &shown, &total), c.report)
        << c.done << "/" << c.total;
    EXPECT_EQ(shown, c.shown) << c.done << "/" << c.total;
    EXPECT_EQ(total, c.total);
  }
}

TEST(VisitorRunTime, HoursWrapAtADay) {
  // 3661 is one hour, one minute and one second. The milliseconds come out as a bare 7 because
  // this format does not pad them.
  EXPECT_EQ(visitor_text::RunTime("%02d:%02d:%02d:%d", 3661, 7), "01:01:01:7");
  // 25 hours and 59 seconds wrap to hour 1, while minutes and seconds are unaffected.
  EXPECT_EQ(visitor_text::RunTime("%02d:%02d:%02d:%d", 25 * 3600 + 59, 999), "01:00:59:999");
}

/// Records what the monitor shows; its status calls can be held to stall the thread.
class RecordingLinks : public IVisitorLinks {
 public:
  void ShowStatusText(const std::string& text, int pane) override {
    std::unique_lock<std::mutex> lock(mutex);
    // The text is stored before the wait, so a test can see that the call has arrived while it is
    // still held.
    texts.push_back({pane, text});
    // The wait gives up the mutex while it blocks, so Pane and Release can still get in. With hold
    // false it returns at once.
    released.wait(lock, [this] { return !hold; });
  }
  void ShowProgress(int done, int total) override {
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back({done, total});
  }
  int RefreshAxisStatus() override { return axesOk ? 1 : 0; }
  bool LimitWatchAllowed() override { return limitWatch; }
  std::string Pane(int pane) {
    std::lock_guard<std::mutex> lock(mutex);
    // Searches from the newest entry back, so the answer is what the pane shows now; a pane that
    // was never written gives an empty string.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
      if (it->first == pane) return it->second;
    return {};
  }
  void Release() {
    {
      // The flag changes under the mutex, so a caller between its check and its wait cannot miss
      // the wake-up that follows.
      std::lock_guard<std::mutex> lock(mutex);
      hold = false;
    }
    released.notify_all();
  }

  std::mutex mutex;
  std::condition_variable released;
  bool hold = false;
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, int>> progress;
  // The defaults describe a healthy, idle panel; a test changes only the condition it is about.
  bool axesOk = true;
  bool limitWatch = true;
};

class VisitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ScriptedStage>();
    // Keeps the position reads failing, so the passes work with a stage position of zero.
    scripted->failReads = 1000;
    // The cutter takes ownership below; this plain pointer stays for scripting replies and must
    // not be used after the cutter is gone.
    mcc = scripted.get();
    mcc->Fallback([](const std::string&) { return std::string("0"); });
    // The language has to be set before the monitor is built, because its constructor picks the
    // scale and length formats.
    fixture.store->Settings.Info.Language = 1;
    cutter = std::make_unique<DVCutter>(*fixture.store);
    cutter->SetMotionController(std::move(scripted));
    visitor = std::make_unique<DVVisitor>(*cutter, *fixture.store, links, timing);
  }
  void TearDown() override {
    // A thread still held in a status call could not end, and the monitor's destructor would sit
    // out its full wait. The monitor then goes before the cutter, to which it holds a reference.
    links.Release();
    visitor.reset();
    cutter.reset();
  }
  // Scripts the answer to one motor's limit query: motor 2 on a limit answers "1" to "#2MS".
  void Limit(int motor, bool on) { mcc->Reply(platform::FormatC("#%dMS", motor), {on ? "1" : "0"}); }
  int LimitPosts() { return frame->Count(WM_AXIS_LIMIT); }

  executor_test::StoreFixture fixture;
  ScriptedStage* mcc = nullptr;
  std::unique_ptr<DVCutter> cutter;
  RecordingLinks links;
  TRunTiming timing;
  std::unique_ptr<DVVisitor> visitor;
  // Must stay above frameWindow, since members are built in the order of declaration and the
  // window registers this port.
  std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
  ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
};

TEST_F(VisitorTest, TheTimerPassShowsProgressLinesAndTheArcWarning) {
  TJobProgress& p = cutter->Progress();
  p.running = 1;
  // A total of 0 gives a step of 1, which 0 done does not reach, so only a restart can bring a
  // progress report.
  p.unitsTotal = 0;
  p.unitsDone = 0;
  p.refresh = 0;
  p.drillsDone = 3;
  p.drillsTotal = 7;
  p.arcError = 1;
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.Pane(0), "正在扫描, 进度:");
  EXPECT_EQ(links.Pane(2), "PLINE:3/7");
  EXPECT_EQ(links.Pane(6), "|  Status:[WARNING][ARC->SEG]");
  EXPECT_TRUE(links.progress.empty()) << "total 0 and no restart: no progress";
  EXPECT_EQ(p.arcWarning.load(), 1);
  EXPECT_EQ(p.WarningText(), "ARC->SEG");
  EXPECT_EQ(p.dataError.load(), 0) << "a warning is not an error";

  // The arc flag is still set from the first tick, so the two together now give the error line in
  // place of the warning.
  p.segmentError = 1;
  p.refresh = 1;
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.Pane(6), "|  Status:[ERROR]ARC[ERR],SEG[ERR],JUMP[OK]");
  EXPECT_EQ(p.dataError.load(), 1);
  EXPECT_EQ(p.ErrorText(), "DATA ERROR");
  ASSERT_EQ(links.progress.size(), 1u) << "the restart reports";
  EXPECT_EQ(p.refresh.load(), 0) << "and is cleared";
}

// A run that ends between two ticks (or starts and ends between them) still shows its
// last figures once: the count of what was cut and the whole progress.
TEST_F(VisitorTest, TheTickAfterARunEndedShowsItsLastFiguresOnce) {
  TJobProgress& p = cutter->Progress();
  // 232 lines and 500 units: the step is 5, so the first tick with 0 units done has nothing to
  // report unless a restart is pending.
  p.Start(1, 232, 500);
  p.drillsDone = 146;
  p.unitsDone = 0;
  p.refresh = 0;
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.Pane(2), "PLINE:146/232");
  // The job thread finishes: every counter at its total, the run over.
  p.drillsDone = 232;
  p.unitsDone = 500;
  p.running = 0;
  // Counted before the tick, so the checks below measure only what the end of the run adds.
  const std::size_t reports = links.progress.size();
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.Pane(2), "PLINE:232/232");
  ASSERT_EQ(links.progress.size(), reports + 1);
  EXPECT_EQ(links.progress.back(), std::make_pair(500, 500));
  // The start tick now equals the one remembered by the monitor, so this tick no longer counts as
  // the end of a run.
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.progress.size(), reports + 1) << "shown once";

  // A second run that starts and ends between two ticks.
  const uint64_t firstStart = p.startTick.load();
  p.Start(1, 9, 9);
  // Moved on by hand, because two starts within the same tick would look like one run and the
  // second would show nothing.
  p.startTick = firstStart + 10;
  p.drillsDone = 9;
  p.unitsDone = 9;
  p.running = 0;
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_EQ(links.Pane(2), "PLINE:9/9");
}

TEST_F(VisitorTest, OneLimitMessagePerRisingEdgeAndNoneWhileNotIdle) {
  // These passes run on the test's own thread through RunThreadPass, so each post can be counted
  // without waiting.
  Limit(1, false);
  visitor->RunThreadPass();
  EXPECT_EQ(LimitPosts(), 0);
  Limit(1, true);
  visitor->RunThreadPass();
  visitor->RunThreadPass();
  ASSERT_EQ(LimitPosts(), 1) << "a lasting limit posts once";
  EXPECT_EQ(frame->Posted().back().lParam, 1) << "axis 1";
  // While the panel is not idle nothing is watched and the last state is kept.
  links.limitWatch = false;
  Limit(1, false);
  // The limit clears during this pass, but the monitor does not look, so its remembered state
  // stays at "on a limit".
  visitor->RunThreadPass();
  links.limitWatch = true;
  Limit(1, true);
  visitor->RunThreadPass();
  EXPECT_EQ(LimitPosts(), 1) << "the limit seen before is not new";
  // A pass without any limit is needed before axis 2 can post: the monitor remembers whether some
  // axis is on a limit, not which one.
  Limit(1, false);
  visitor->RunThreadPass();
  Limit(2, true);
  visitor->RunThreadPass();
  ASSERT_EQ(LimitPosts(), 2);
  EXPECT_EQ(frame->Posted().back().lParam, 2);
}

TEST_F(VisitorTest, AMotorFaultIsReportedOnEveryPassWhileTheJobRuns) {
  links.axesOk = false;
  visitor->RunThreadPass();
  EXPECT_EQ(frame->Count(WM_MOTION_ERROR), 0) << "no job";
  cutter->Progress().running = 1;
  visitor->RunThreadPass();
  // Unlike a limit, a motor fault has no remembered state, so two passes post two messages.
  visitor->RunThreadPass();
  EXPECT_EQ(frame->Count(WM_MOTION_ERROR), 2);
  EXPECT_EQ(links.Pane(3), "|  PX: 0.000  PY: 0.000  PZ: 0.000") << "a failed read shows zeros";
  EXPECT_EQ(links.Pane(8), "S-PLAT:1");
}

TEST_F(VisitorTest, QueuedLinesReachTheDailyFileAndOpLogWithTheirQuotes) {
  factory::test::TempDir dir;
  factory::test::MakeDeliveredDatabase(dir.Path());
  CFactoryRecords records(dir.Path());
  records.StartUp();
  // Until this call the timer pass leaves the queue alone, as it needs all three sinks.
  visitor->SetLogDrain(&records.LogQueue, &records.DailyLog, &records.OpLog);
  // The single quotes would end an SQL text literal if they were not escaped, and the Chinese text
  // checks the encoding on both paths.
  const std::string quoted = "Model：'VisionData\\a.ini' \"默认\"";
  records.LogQueue.Push(quoted, 2);
  records.LogQueue.Push("odd level", 7);
  visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
  EXPECT_TRUE(records.LogQueue.Empty());

  const auto rows = factory::test::Rows(dir.Path(), "select AlarmStype, AlarmLevel from OpLog");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{quoted, "警告"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"odd level", ""})) << "a level outside 1..4 has no text";
  // Opened as binary so that the bytes compared below are the ones on disk.
  std::ifstream file(records.DailyLog.Directory() / records.DailyLog.CurrentName(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("odd level"), std::string::npos);
  EXPECT_NE(text.str().find(platform::Utf8ToGbkLossy("\"默认\"")), std::string::npos) << "GBK on disk";
}

TEST_F(VisitorTest, StopReturnsWithinItsBoundWhenTheThreadHangs) {
  process_test::LogRecorder logs;
  // Set before the start, so that even the first status text of the first pass is caught.
  links.hold = true;  // the thread's first status text never returns
  ASSERT_EQ(visitor->Start(), 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until the thread is inside the held call; a stop during its first 300 ms wait would
  // simply wake it and end it. The 10 s limit keeps a thread that never gets there from blocking
  // the test.
  while (links.texts.empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto begun = std::chrono::steady_clock::now();
  visitor->Stop();
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_LT(took, std::chrono::seconds(5));
  // Just under the 1500 ms bound: Stop must really have waited for the thread and not given up
  // early. The 5 s above leaves room for a slow machine.
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_TRUE(logs.Has("Stop check thread time out"));
  EXPECT_TRUE(visitor->IsThreadRunning()) << "the thread is left to end, never killed";
  // Lets the thread finish first, so the destructor does not have to wait out its bound a second
  // time.
  links.Release();
  visitor.reset();
}

TEST_F(VisitorTest, StopWithoutAThreadReturnsAtOnce) {
  const auto begun = std::chrono::steady_clock::now();
  // No thread was started, so the wait loop in Stop is never entered.
  visitor->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(500));
}

TEST_F(VisitorTest, AStartedMonitorEndsWhenStopped) {
  ASSERT_EQ(visitor->Start(), 1);
  // Called right after the start, so the wake event has to end the thread and not a time-out of
  // its wait.
  visitor->Stop();
  EXPECT_FALSE(visitor->IsThreadRunning());
}

TEST_F(VisitorTest, StopReturnsSoonAfterAnIdleThreadEnds) {
  // Every open stops the monitor first. An idle thread ends as soon as it is woken, so
  // the stop must not sit out a long fixed step after it; the best of a few rounds
  // keeps a busy machine out of the figure.
  auto best = std::chrono::steady_clock::duration::max();
  // The same monitor is started again in each round, so this also covers a restart after a stop.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(visitor->Start(), 1);
    // Gives the thread time to reach its first wait, so that the stop meets an idle thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto begun = std::chrono::steady_clock::now();
    visitor->Stop();
    best = std::min(best, std::chrono::steady_clock::now() - begun);
    ASSERT_FALSE(visitor->IsThreadRunning());
  }
  // Far below the 300 ms period, so a thread that slept until its next pass would fail here.
  EXPECT_LT(best, std::chrono::milliseconds(20));
}

}  // namespace

namespace {

// The running time counts on one clock: started 600 ms into a wall-clock second, it
// never jumps ahead at the next second nor back when the milliseconds turn over, and
// its milliseconds always take three digits.
TEST_F(VisitorTest, TheRunningTimeOnlyMovesOnAndShowsThreeDigitMilliseconds) {
  platform::VirtualClock clock;
  clock.SetLocalTime({2026, 12, 18, 12, 33, 14, 600, 5});
  // Installed before the job starts, so the start tick and the later ticks come from the same
  // virtual clock.
  platform::ScopedClock installed(clock);
  TJobProgress& p = cutter->Progress();
  p.Start(1, 10, 10);
  timing.active = true;
  std::vector<std::string> shown;
  // The steps add up to 73, 500, 800, 1100, 1400 and 2350 ms. The wall-clock second turns over 400
  // ms after the start, yet the second reading must still show 0 seconds and 500 ms.
  for (int step : {73, 427, 300, 300, 300, 950}) {
    clock.Advance(step);
    visitor->OnTimer(DVVisitor::kTimerId, 1, 0);
    shown.push_back(links.Pane(5));
  }
  EXPECT_EQ(shown, std::vector<std::string>({"|  单次用时: 00:00:00:073", "|  单次用时: 00:00:00:500",
                                             "|  单次用时: 00:00:00:800", "|  单次用时: 00:00:01:100",
                                             "|  单次用时: 00:00:01:400", "|  单次用时: 00:00:02:350"}));
}

}  // namespace
