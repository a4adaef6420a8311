#include "engine/api/entry_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "engine/api/vextral64.h"
#include "engine/core/engine_log.h"

namespace gx {
namespace {

std::atomic<int> g_reports{0};
std::string g_entering, g_inside;

void Record(const char* entering, const char* inside) {
  g_entering = entering;
  g_inside = inside;
  ++g_reports;
}

class EntryGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports = 0;
    SetConcurrentEntryReporter(&Record);
  }
  void TearDown() override { SetConcurrentEntryReporter(nullptr); }
};

TEST_F(EntryGuardTest, ASecondThreadInsideTheInterfaceIsReported) {
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  // One thread sits inside an export (as a host callback would keep it there)...
  std::thread holder([&] {
    EntryGuard guard("gxDrwLoad");
    inside.set_value();
    released.wait();
  });
  inside.get_future().wait();
  // ...while another calls in without the drawing lock.
  gxPropPutStr(nullptr, 24, u"from the second thread");
  EXPECT_EQ(g_reports.load(), 1);
  EXPECT_EQ(g_entering, "gxPropPutStr");
  EXPECT_EQ(g_inside, "gxDrwLoad");
  release.set_value();
  holder.join();
  // Once the first thread has left, calls from any thread are fine.
  gxPropPutStr(nullptr, 24, u"alone now");
  EXPECT_EQ(g_reports.load(), 1);
}

void CallBackIn(GXHANDLE) { gxPropGetInt(nullptr, 64); }

TEST_F(EntryGuardTest, AHostCallbackCallingBackInIsNoSecondEntry) {
  gxEventSetProc(153, &CallBackIn, 0, nullptr);
  {
    EntryGuard outer("gxInitialize");
    gxPropGetInt(nullptr, 64);
    gxStrGet(u"COMMAND");
  }
  gxEventSetProc(153, nullptr, 0, nullptr);
  EXPECT_EQ(g_reports.load(), 0);
}

TEST_F(EntryGuardTest, CallsTakingTurnsFromTwoThreadsAreFine) {
  for (int i = 0; i < 3; ++i) {
    std::thread([] { gxPropPutInt(nullptr, 64, 4); }).join();
    gxPropPutInt(nullptr, 64, 5);
  }
  EXPECT_EQ(g_reports.load(), 0);
}

// The second thread's call does nothing and says so; the first thread's work goes on.
TEST_F(EntryGuardTest, TheSecondThreadsCallIsRefusedWithoutTouchingAnything) {
  gxPropPutStr(nullptr, 24, u"before");
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    EntryGuard guard("gxDrwSave");
    inside.set_value();
    released.wait();
  });
  inside.get_future().wait();
  EXPECT_EQ(gxPropPutStr(nullptr, 24, u"from the second thread"), 0);
  EXPECT_EQ(gxGetErrorCode(), 10);  // unguarded: readable while the other thread is inside
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), u"");  // refused as well, with an empty text
  EXPECT_EQ(g_reports.load(), 2);
  release.set_value();
  holder.join();
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), u"before");
}

// A thread that makes a run of calls enters without the exchange; it must still be
// seen inside by any other thread, and lose that way in when another thread calls.
TEST_F(EntryGuardTest, AThreadWithARunOfCallsIsStillSeenInside) {
  // Longer than any run the favour asks for, however often it was taken away before.
  constexpr int kRun = 1 << 17;
  for (int i = 0; i < kRun; ++i) gxPropPutInt(nullptr, 64, i);
  std::atomic<int> refused{0};
  {
    EntryGuard outer("gxDrwLoad");
    std::thread([&] { refused += gxPropPutInt(nullptr, 64, 1) == 0 ? 1 : 0; }).join();
  }
  EXPECT_EQ(refused.load(), 1);
  EXPECT_EQ(g_reports.load(), 1);
  EXPECT_EQ(g_inside, "gxDrwLoad");
  // The other thread now makes its own run and sits inside; this thread is refused.
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    for (int i = 0; i < kRun; ++i) gxPropPutInt(nullptr, 64, i);
    EntryGuard guard("gxDrwSave");
    inside.set_value();
    released.wait();
  });
  inside.get_future().wait();
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 2), 0);
  EXPECT_EQ(g_reports.load(), 2);
  EXPECT_EQ(g_inside, "gxDrwSave");
  release.set_value();
  holder.join();
  EXPECT_EQ(gxPropPutInt(nullptr, 64, 3), 1);
  EXPECT_EQ(g_reports.load(), 2);
}

// Two threads calling all the time, each refused only while the other is inside.
void CountOnly(const char*, const char*) { ++g_reports; }

TEST_F(EntryGuardTest, TwoThreadsCallingAtOnceNeverShareTheInside) {
  SetConcurrentEntryReporter(&CountOnly);  // both threads may be refused at once
  std::atomic<int> insideNow{0}, overlaps{0}, admitted{0};
  auto work = [&] {
    for (int i = 0; i < 200000; ++i) {
      EntryGuard guard("gxWork");
      if (!guard.Admitted()) continue;
      ++admitted;
      if (insideNow.fetch_add(1) != 0) ++overlaps;
      insideNow.fetch_sub(1);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(admitted.load(), 1000);
}

TEST(EntryGuardLogTest, TheDefaultReportIsALineInTheEngineLogNotOnStderr) {
  ClearLog();
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    EntryGuard guard("gxDrwSave");
    inside.set_value();
    released.wait();
  });
  inside.get_future().wait();
  ::testing::internal::CaptureStderr();
  const char16_t* text = gxStrGet(u"COMMAND");
  for (int i = 0; i < 99; ++i) gxStrGet(u"COMMAND");
  const std::string written = ::testing::internal::GetCapturedStderr();
  release.set_value();
  holder.join();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(written, "");
  // A hundred refusals in a row are one line with their count.
  const LogEntry line = LogAfter(0);
  EXPECT_NE(line.text.find("gxStrGet refused: another thread is inside gxDrwSave"), std::string::npos) << line.text;
  EXPECT_EQ(line.repeats, 100u);
  EXPECT_EQ(LogAfter(line.serial).serial, 0u);
  ClearLog();
}

}  // namespace
}  // namespace gx
