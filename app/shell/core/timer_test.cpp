/*
 * Checks CTimer's table and start/stop rules against a source that ticks by hand on the test's own
 * thread, then repeats the essentials on the real timer thread. The source is process-wide, so
 * tests that install one put nullptr back before it is destroyed, and they change it only while no
 * timer runs.
 */
#include "app/shell/core/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Ticks only when the test says so.
class ManualTimerSource : public ITimerSource {
 public:
  // Ids count up from 100 and are never reused, so a stopped timer's id cannot match a later one;
  // 0 reports refusal.
  int SetTimer(int periodMs, TimerProc proc) override {
    if (refuse) return 0;
    ++created;
    live.push_back(nextId);
    periods.push_back(periodMs);
    procs.push_back(proc);
    return nextId++;
  }
  void KillTimer(int id) override {
    ++killed;
    std::erase(live, id);
  }
  // Walks a copy of the ids, because a callback that stops a timer erases from live during the
  // loop.
  void FireAll(uint64_t time) {
    for (int id : std::vector<int>(live)) CTimer::TimerProc(id, time);
  }
  int nextId = 100;
  int created = 0;
  int killed = 0;
  bool refuse = false;
  std::vector<int> live;
  std::vector<int> periods;
  std::vector<ITimerSource::TimerProc> procs;
};

struct CountingCallback : ITimerCallback {
  void OnTimer(int eventId, int timerId, uint64_t time) override {
    ++ticks;
    lastEvent = eventId;
    lastTimer = timerId;
    lastTime = time;
  }
  std::atomic<int> ticks{0};
  int lastEvent = 0, lastTimer = 0;
  uint64_t lastTime = 0;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { CTimer::SetSource(&source_); }
  void TearDown() override { CTimer::SetSource(nullptr); }
  ManualTimerSource source_;
};

TEST_F(TimerTest, TicksReachTheCallbackWithTheEventId) {
  CountingCallback cb;
  CTimer timer(1001, 300);
  EXPECT_EQ(timer.Start(nullptr), 0);
  ASSERT_EQ(timer.Start(&cb), 1);
  EXPECT_TRUE(timer.IsActive());
  EXPECT_EQ(source_.periods, (std::vector<int>{300}));
  source_.FireAll(4242);
  EXPECT_EQ(cb.ticks, 1);
  EXPECT_EQ(cb.lastEvent, 1001);
  EXPECT_EQ(cb.lastTimer, timer.TimerId());
  EXPECT_EQ(cb.lastTime, 4242u);
  EXPECT_EQ(timer.Start(&cb), 1);  // already active: no second system timer
  EXPECT_EQ(source_.created, 1);
  CTimer::TimerProc(9999, 0);  // an id not in the table
  EXPECT_EQ(cb.ticks, 1);
  timer.Stop();
  EXPECT_FALSE(timer.IsActive());
  EXPECT_EQ(timer.TimerId(), 0);
  // 100 is the first id handed out, so this was the timer's own; Stop has freed its table entry
  // and the lookup finds nothing.
  CTimer::TimerProc(100, 0);  // a late tick of the stopped timer reaches nothing
  EXPECT_EQ(cb.ticks, 1);
  timer.Stop();
  // The second Stop returns early on the inactive timer, so KillTimer ran once.
  EXPECT_EQ(source_.killed, 1);
}

TEST_F(TimerTest, TheTableHoldsTenTimers) {
  CountingCallback cb;
  std::vector<std::unique_ptr<CTimer>> timers;
  for (int i = 0; i < CTimer::kTableSize; ++i) {
    timers.push_back(std::make_unique<CTimer>(i, 10));
    ASSERT_EQ(timers.back()->Start(&cb), 1) << i;
  }
  CTimer eleventh(11, 10);
  EXPECT_EQ(eleventh.Start(&cb), 0);
  EXPECT_FALSE(eleventh.IsActive());
  // The eleventh got a system timer before the full table was noticed; Start then killed it,
  // leaving ten.
  EXPECT_EQ(source_.live.size(), 10u);  // its system timer was ended again
  timers[3]->Stop();
  EXPECT_EQ(eleventh.Start(&cb), 1);
  source_.FireAll(0);
  // Nine of the first timers plus the eleventh, which took the freed entry, tick once each.
  EXPECT_EQ(cb.ticks, 10);
  timers.clear();  // destructors stop
  eleventh.Stop();
  EXPECT_TRUE(source_.live.empty());
}

TEST_F(TimerTest, NoSystemTimerNoStart) {
  // SetTimer answers 0, so Start gives up before it touches the table.
  source_.refuse = true;
  CountingCallback cb;
  CTimer timer(1, 10);
  EXPECT_EQ(timer.Start(&cb), 0);
  EXPECT_FALSE(timer.IsActive());
}

TEST(TimerThreadSourceTest, TicksUntilStoppedAndNotAfter) {
  CTimerThreadSource source;
  CTimer::SetSource(&source);
  CountingCallback cb;
  {
    CTimer timer(1002, 2);
    ASSERT_EQ(timer.Start(&cb), 1);
    // The deadline only keeps a broken source from hanging the test; three ticks at 2 ms normally
    // take a few milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cb.ticks < 3 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(cb.ticks, 3);
    EXPECT_EQ(cb.lastEvent, 1002);
  }
  // The timer's destructor has stopped it, and KillTimer waits for a tick in progress, so this
  // count is final.
  const int after = cb.ticks;
  // 20 ms is ten periods of 2 ms, time enough for a timer that was still alive to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(cb.ticks, after);
  CTimer::SetSource(nullptr);
}

// A callback that stops its own timer from inside the tick must not wait for itself.
struct SelfStopping : ITimerCallback {
  CTimer timer{7, 1};
  std::atomic<bool> stopped{false};
  void OnTimer(int, int, uint64_t) override {
    timer.Stop();
    // Set after Stop has returned, so the test sees it only if KillTimer did not wait for the very
    // tick it was called from.
    stopped = true;
  }
};

TEST(TimerThreadSourceTest, ATickMayStopItsOwnTimer) {
  CTimerThreadSource source;
  CTimer::SetSource(&source);
  SelfStopping s;
  ASSERT_EQ(s.timer.Start(&s), 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!s.stopped && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(s.stopped);
  EXPECT_FALSE(s.timer.IsActive());
  CTimer::SetSource(nullptr);
}

}  // namespace
