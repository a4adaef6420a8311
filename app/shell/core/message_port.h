#pragma once
// Window messages between threads without a window system: a port stands for one
// window. Post queues a message for the window's thread and returns at once; Send hands
// it over and waits until that thread has handled it. The user-interface side (the
// shell) owns a CQueuedMessagePort per window and runs DispatchPending on its thread
// when the port wakes it; tests use CRecordingMessagePort.
//
// Worker threads find their windows through the process-wide table at the end of this
// file, which the shell fills at start-up.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// One message with its two parameters.
struct TWindowMessage {
  uint32_t id = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;

  bool operator==(const TWindowMessage&) const = default;
};

class IMessagePort {
 public:
  virtual ~IMessagePort() = default;
  /// Queues the message and returns at once; false when the window is gone.
  virtual bool Post(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) = 0;
  /// Waits until the window's thread has handled the message and gives its answer;
  /// 0 when the window is gone.
  virtual int64_t Send(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) = 0;
};

struct TSendSlot;

/// The port of a window whose messages are handled on one owning thread.
class CQueuedMessagePort : public IMessagePort {
 public:
  using Handler = std::function<int64_t(const TWindowMessage&)>;

  /// The constructing thread owns the window until SetOwnerThread says otherwise.
  explicit CQueuedMessagePort(Handler handler);
  ~CQueuedMessagePort() override;

  /// Called (on the posting thread) after every message queued, so the owner can
  /// arrange a DispatchPending on its own thread.
  void SetWakeUp(std::function<void()> wakeUp);
  void SetOwnerThread(std::thread::id owner);

  bool Post(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) override;
  /// From the owning thread the handler runs at once, as a window procedure would.
  int64_t Send(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) override;

  /// Handles every message queued so far, in order, on the calling thread (the owner).
  /// Answers how many were handled.
  int DispatchPending();
  size_t PendingCount() const;

  /// The window is gone: queued posts are dropped, waiting senders get 0 and later
  /// calls fail. Safe to call twice.
  void Close();

 private:
  struct Entry {
    TWindowMessage message;
    // Set for a Send: the sender waits on it.
    std::shared_ptr<TSendSlot> slot;
  };

  Handler handler_;
  std::function<void()> wakeUp_;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable handled_;
  std::deque<Entry> queue_;
  bool closed_ = false;
};

/// A port that keeps every message (tests). Send answers what the answer function gives
/// (0 without one).
class CRecordingMessagePort : public IMessagePort {
 public:
  bool Post(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) override;
  int64_t Send(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) override;

  void SetSendAnswer(std::function<int64_t(const TWindowMessage&)> answer);

  /// Every message so far, posted and sent, in order.
  std::vector<TWindowMessage> Messages() const;
  std::vector<TWindowMessage> Posted() const;
  std::vector<TWindowMessage> Sent() const;
  /// How many messages with this id arrived.
  int Count(uint32_t id) const;
  /// Waits in real time until at least count messages with this id arrived.
  bool WaitFor(uint32_t id, int count, uint32_t timeoutMs);
  void Clear();

 private:
  struct Record {
    TWindowMessage message;
    bool sent = false;
  };

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Record> records_;
  std::function<int64_t(const TWindowMessage&)> answer_;
};

/// The windows that threads report to.
enum class MessageWindow { MainFrame, ProcessPanel };

/// Installs the port of a window (null removes it). The table shares the port, so a
/// thread that is posting when the window goes away still holds a live object.
void SetMessageWindow(MessageWindow window, std::shared_ptr<IMessagePort> port);
std::shared_ptr<IMessagePort> MessageWindowPort(MessageWindow window);
/// Post to an installed window; false when none is installed.
bool PostToWindow(MessageWindow window, uint32_t id, uint64_t wParam = 0, int64_t lParam = 0);
/// Send to an installed window; 0 when none is installed.
int64_t SendToWindow(MessageWindow window, uint32_t id, uint64_t wParam = 0, int64_t lParam = 0);

/// Installs what dispatches the pending messages of the calling thread's windows (the
/// shell's event loop step); empty restores the default, which does nothing.
void SetMessagePump(std::function<void()> pump);
/// Lets the calling thread's windows handle their pending messages (WaitWithMessages).
void PumpMessages();

/// A handle that stands for a window where device links want their notification
/// window: stable and never null, whether or not a port is installed.
void* MessageWindowHandle(MessageWindow window);

/// Installs a window for a scope and restores the previous one (tests).
class ScopedMessageWindow {
 public:
  ScopedMessageWindow(MessageWindow window, std::shared_ptr<IMessagePort> port);
  ~ScopedMessageWindow();
  ScopedMessageWindow(const ScopedMessageWindow&) = delete;
  ScopedMessageWindow& operator=(const ScopedMessageWindow&) = delete;

 private:
  MessageWindow window_;
  std::shared_ptr<IMessagePort> previous_;
};
