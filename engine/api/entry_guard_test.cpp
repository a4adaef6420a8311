#include "engine/api/entry_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "engine/api/vextral64.h"

namespace gx {
namespace {

#if GX_ENTRY_GUARD_ENABLED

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

TEST(EntryGuardDeathTest, TheDefaultReactionAbortsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::promise<void> inside;
        std::thread holder([&] {
          EntryGuard guard("gxDrwSave");
          inside.set_value();
          std::this_thread::sleep_for(std::chrono::seconds(5));
        });
        inside.get_future().wait();
        gxStrGet(u"COMMAND");
        holder.join();
      },
      "two threads inside the engine interface at once: gxStrGet was called while another thread is inside gxDrwSave");
}

#else

std::atomic<int> g_releaseReports{0};
void CountReport(const char*, const char*) { ++g_releaseReports; }

// Release builds compile the guard out of the exports: a call while another thread
// is inside goes unnoticed, though a guard opened by hand still sees the other thread.
TEST(EntryGuardTest, ReleaseBuildsHaveNoGuardInTheExports) {
  g_releaseReports = 0;
  SetConcurrentEntryReporter(&CountReport);
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    EntryGuard guard("gxDrwLoad");
    inside.set_value();
    released.wait();
  });
  inside.get_future().wait();
  gxPropPutStr(nullptr, 24, u"from the second thread");
  EXPECT_EQ(g_releaseReports.load(), 0);
  { const EntryGuard byHand("test"); }
  EXPECT_EQ(g_releaseReports.load(), 1);
  release.set_value();
  holder.join();
  SetConcurrentEntryReporter(nullptr);
}

#endif

}  // namespace
}  // namespace gx
