/*
 * Exercises the message numbers, the queued port, the recording port and the window table. Some
 * queued-port tests stay on the test thread, which owns the ports it constructs; another uses a
 * helper thread that takes over ownership and dispatches when the wake-up sets its flag. Ownership
 * decides whether Send runs the handler directly or blocks, so the choice of thread matters in
 * these tests.
 */
#include "app/shell/core/message_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/shell/core/message_ids.h"

namespace {

// Literal numbers catch a changed offset or alias: WM_HW_JOG_Z goes through WM_HW_JOG_A, 1024 + 81
// = 1105.
TEST(MessageIds, KeepTheNumbersTheWindowsHandle) {
  EXPECT_EQ(WM_JOB_DONE, 1045u);
  EXPECT_EQ(WM_MAKE_CODE_MARKS, 1034u);
  EXPECT_EQ(WM_PLAT1_LOADED, 1075u);
  EXPECT_EQ(WM_HW_CONTINUE, 1083u);
  EXPECT_EQ(WM_HW_JOG_Z, 1105u);
  EXPECT_EQ(WM_HW_CURTAIN, 1109u);
  EXPECT_EQ(WM_DOOR_OPEN_PAUSE, 1113u);
  EXPECT_EQ(WM_RESET_OUTPUTS, 1117u);
  EXPECT_EQ(WM_PLATFORM_CHANGED, 1119u);
  EXPECT_EQ(WM_PLC_ALARM, 1122u);
  EXPECT_EQ(WM_WATER_ALARM, 1126u);
  EXPECT_EQ(WM_HOME_DONE, 1140u);
}

// A window thread that handles its port's messages as they arrive.
class WindowThread {
 public:
  WindowThread()
      : port_([this](const TWindowMessage& m) {
          handled_.push_back(m);
          return static_cast<int64_t>(m.wParam * 10);
        }) {
    // Runs on the sending thread, so it only raises a flag; the dispatch itself belongs to the
    // window thread.
    port_.SetWakeUp([this] { wake_ = true; });
    thread_ = std::thread([this] {
      // Until this line the test thread owns the port. ready_ is set afterwards and the
      // constructor waits for it, so a first Send cannot run the handler on the test thread.
      port_.SetOwnerThread(std::this_thread::get_id());
      ready_ = true;
      while (!quit_) {
        // The flag is cleared before dispatching, so a message arriving meanwhile raises it again.
        // Clearing it afterwards could lose that wake and leave a sender waiting.
        if (wake_.exchange(false)) port_.DispatchPending();
        std::this_thread::yield();
      }
    });
    while (!ready_) std::this_thread::yield();
  }
  ~WindowThread() {
    quit_ = true;
    // The loop must end before the port and flags it uses are destroyed, and destroying a joinable
    // std::thread would terminate the program.
    thread_.join();
  }
  CQueuedMessagePort& Port() { return port_; }
  std::vector<TWindowMessage> Handled() const { return handled_; }

 private:
  std::vector<TWindowMessage> handled_;  // written only on the window thread
  CQueuedMessagePort port_;
  std::atomic<bool> wake_{false}, quit_{false}, ready_{false};
  std::thread thread_;
};

TEST(QueuedMessagePort, PostReturnsAtOnceAndTheOwnerHandlesInOrder) {
  std::vector<TWindowMessage> seen;
  CQueuedMessagePort port([&](const TWindowMessage& m) {
    seen.push_back(m);
    return 0;
  });
  int wakes = 0;
  port.SetWakeUp([&] { ++wakes; });
  std::thread poster([&] {
    EXPECT_TRUE(port.Post(WM_HW_START, 0, 1));
    EXPECT_TRUE(port.Post(WM_HW_PAUSE, 0, 1));
  });
  poster.join();
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(seen.empty()) << "posting must not run the handler";
  EXPECT_EQ(port.DispatchPending(), 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (TWindowMessage{WM_HW_START, 0, 1}));
  EXPECT_EQ(seen[1], (TWindowMessage{WM_HW_PAUSE, 0, 1}));
}

TEST(QueuedMessagePort, SendWaitsForTheWindowThreadAndGivesItsAnswer) {
  WindowThread window;
  const int64_t answer = window.Port().Send(WM_MAKE_CODE_MARKS, 7, 2);
  // The handler answers wParam * 10, so 7 gives 70; lParam is only recorded.
  EXPECT_EQ(answer, 70);
  const auto handled = window.Handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], (TWindowMessage{WM_MAKE_CODE_MARKS, 7, 2}));
}

TEST(QueuedMessagePort, SendFromTheOwningThreadRunsAtOnce) {
  int calls = 0;
  CQueuedMessagePort port([&](const TWindowMessage&) { return ++calls; });
  // No DispatchPending is needed, because the test thread built the port and so owns it.
  EXPECT_EQ(port.Send(WM_SET_PROGRESS, 1, 2), 1);
  EXPECT_EQ(port.PendingCount(), 0u);
}

TEST(QueuedMessagePort, ClosingReleasesAWaitingSenderAndRefusesLaterMessages) {
  CQueuedMessagePort port([](const TWindowMessage&) { return 5; });
  // The async policy forces a second thread. A deferred call would not start before get(), and the
  // loop below would spin forever.
  auto sender = std::async(std::launch::async, [&] { return port.Send(WM_CYCLE_CUT); });
  while (port.PendingCount() == 0) std::this_thread::yield();
  // Nothing dispatches this port, so Close alone ends the wait, with 0 instead of the handler's 5.
  port.Close();
  EXPECT_EQ(sender.get(), 0);
  EXPECT_FALSE(port.Post(WM_JOB_DONE));
  EXPECT_EQ(port.Send(WM_JOB_DONE), 0);
  EXPECT_EQ(port.DispatchPending(), 0);
}

TEST(RecordingMessagePort, KeepsPostedAndSentApartAndAnswersSends) {
  CRecordingMessagePort port;
  port.SetSendAnswer([](const TWindowMessage& m) { return m.lParam + 1; });
  port.Post(WM_HOME_DONE);
  EXPECT_EQ(port.Send(WM_MAKE_CODE_MARKS, 0, 2), 3);
  EXPECT_EQ(port.Posted(), (std::vector<TWindowMessage>{{WM_HOME_DONE, 0, 0}}));
  EXPECT_EQ(port.Sent(), (std::vector<TWindowMessage>{{WM_MAKE_CODE_MARKS, 0, 2}}));
  EXPECT_EQ(port.Count(WM_HOME_DONE), 1);
  EXPECT_TRUE(port.WaitFor(WM_HOME_DONE, 1, 10));
  // Only one such message was recorded, so this waits out the full 10 ms.
  EXPECT_FALSE(port.WaitFor(WM_HOME_DONE, 2, 10));
}

TEST(MessageWindows, PostAndSendReachTheInstalledWindowOnly) {
  EXPECT_FALSE(PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE)) << "no window installed";
  auto frame = std::make_shared<CRecordingMessagePort>();
  auto panel = std::make_shared<CRecordingMessagePort>();
  {
    ScopedMessageWindow f(MessageWindow::MainFrame, frame);
    ScopedMessageWindow p(MessageWindow::ProcessPanel, panel);
    EXPECT_TRUE(PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE));
    SendToWindow(MessageWindow::MainFrame, WM_MAKE_CODE_MARKS, 0, 2);
  }
  // The test holds its own shared_ptr to both ports, so their records can be read after the scopes
  // have removed them from the table.
  EXPECT_EQ(panel->Messages(), (std::vector<TWindowMessage>{{WM_HOME_DONE, 0, 0}}));
  EXPECT_EQ(frame->Sent(), (std::vector<TWindowMessage>{{WM_MAKE_CODE_MARKS, 0, 2}}));
  EXPECT_EQ(MessageWindowPort(MessageWindow::MainFrame), nullptr) << "the scope restores the table";
}

}  // namespace
