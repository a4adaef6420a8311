/*
 * Carries messages between threads through a locked queue. Post, or Send from a thread other than
 * the owner, appends an entry and calls the wake-up; the owner then runs DispatchPending, which
 * takes entries from the front, runs the handler and, for a Send, stores the answer in a slot
 * shared with the blocked sender. Close refuses further messages and releases the waiting senders.
 * A recording port keeps messages in a list instead, and a two-entry global table lets callers
 * reach a port by window. Callbacks run with no lock of this code held, so they may call back into
 * it.
 */
#include "app/shell/core/message_port.h"

#include <array>
#include <chrono>

// Owned jointly by the sender and its queue entry, so it survives whichever lets go first. Both
// fields are touched only under the port's mutex.
struct TSendSlot {
  bool done = false;
  int64_t answer = 0;
};

CQueuedMessagePort::CQueuedMessagePort(Handler handler)
    : handler_(std::move(handler)), owner_(std::this_thread::get_id()) {}

CQueuedMessagePort::~CQueuedMessagePort() { Close(); }

void CQueuedMessagePort::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

void CQueuedMessagePort::SetOwnerThread(std::thread::id owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  owner_ = owner;
}

bool CQueuedMessagePort::Post(uint32_t id, uint64_t wParam, int64_t lParam) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    queue_.push_back({{id, wParam, lParam}, nullptr});
    wake = wakeUp_;
  }
  // Called after the lock is released: a wake-up that dispatches or posts at once would otherwise
  // lock mutex_ twice.
  if (wake) wake();
  return true;
}

int64_t CQueuedMessagePort::Send(uint32_t id, uint64_t wParam, int64_t lParam) {
  const TWindowMessage message{id, wParam, lParam};
  auto slot = std::make_shared<TSendSlot>();
  std::function<void()> wake;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return 0;
    if (std::this_thread::get_id() == owner_) {
      // The window's own thread: waiting for itself would never end.
      lock.unlock();
      // This call bypasses the queue, so it overtakes posts still waiting there.
      return handler_ ? handler_(message) : 0;
    }
    queue_.push_back({message, slot});
    wake = wakeUp_;
  }
  if (wake) wake();
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers spurious wakes and an answer stored before the wait began. All senders
  // share this condition variable, so each checks its own slot.
  handled_.wait(lock, [&] { return slot->done || closed_; });
  // An answer already stored is returned even if the port has closed since.
  return slot->done ? slot->answer : 0;
}

int CQueuedMessagePort::DispatchPending() {
  int handled = 0;
  // The queue is looked at afresh each round, so what a handler posts is handled in this same
  // call: two queued messages, the first posting one more, give 3. A handler that closes the port
  // ends the loop.
  for (;;) {
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_ || queue_.empty()) break;
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    const int64_t answer = handler_ ? handler_(entry.message) : 0;
    ++handled;
    if (entry.slot) {
      std::lock_guard<std::mutex> lock(mutex_);
      entry.slot->answer = answer;
      entry.slot->done = true;
      handled_.notify_all();
    }
  }
  return handled;
}

size_t CQueuedMessagePort::PendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void CQueuedMessagePort::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  // Dropping an entry gives up only the queue's share of the slot; the sender keeps its own and
  // wakes to find done still false.
  queue_.clear();
  handled_.notify_all();
}

bool CRecordingMessagePort::Post(uint32_t id, uint64_t wParam, int64_t lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back({{id, wParam, lParam}, false});
  arrived_.notify_all();
  return true;
}

int64_t CRecordingMessagePort::Send(uint32_t id, uint64_t wParam, int64_t lParam) {
  std::function<int64_t(const TWindowMessage&)> answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back({{id, wParam, lParam}, true});
    answer = answer_;
    arrived_.notify_all();
  }
  // The send is recorded before the answer function runs, so that function already finds it in
  // Messages.
  return answer ? answer({id, wParam, lParam}) : 0;
}

void CRecordingMessagePort::SetSendAnswer(std::function<int64_t(const TWindowMessage&)> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<TWindowMessage> CRecordingMessagePort::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TWindowMessage> out;
  for (const auto& r : records_) out.push_back(r.message);
  return out;
}

std::vector<TWindowMessage> CRecordingMessagePort::Posted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TWindowMessage> out;
  for (const auto& r : records_) {
    if (!r.sent) out.push_back(r.message);
  }
  return out;
}

std::vector<TWindowMessage> CRecordingMessagePort::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TWindowMessage> out;
  for (const auto& r : records_) {
    if (r.sent) out.push_back(r.message);
  }
  return out;
}

int CRecordingMessagePort::Count(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& r : records_) n += r.message.id == id ? 1 : 0;
  return n;
}

bool CRecordingMessagePort::WaitFor(uint32_t id, int count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is tested before sleeping, so earlier arrivals count too, and once more at the
  // timeout.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    int n = 0;
    for (const auto& r : records_) n += r.message.id == id ? 1 : 0;
    return n >= count;
  });
}

void CRecordingMessagePort::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

namespace {

std::mutex g_windowsMutex;
std::array<std::shared_ptr<IMessagePort>, 2> g_windows;

size_t Slot(MessageWindow window) { return window == MessageWindow::MainFrame ? 0 : 1; }

}  // namespace

void SetMessageWindow(MessageWindow window, std::shared_ptr<IMessagePort> port) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  g_windows[Slot(window)] = std::move(port);
}

std::shared_ptr<IMessagePort> MessageWindowPort(MessageWindow window) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  return g_windows[Slot(window)];
}

bool PostToWindow(MessageWindow window, uint32_t id, uint64_t wParam, int64_t lParam) {
  auto port = MessageWindowPort(window);
  return port ? port->Post(id, wParam, lParam) : false;
}

int64_t SendToWindow(MessageWindow window, uint32_t id, uint64_t wParam, int64_t lParam) {
  // The local shared_ptr keeps the port alive during the call. The table lock is already released,
  // so a blocked Send does not hold up SetMessageWindow.
  auto port = MessageWindowPort(window);
  return port ? port->Send(id, wParam, lParam) : 0;
}

namespace {

std::mutex g_pumpMutex;
std::function<void()> g_pump;

}  // namespace

void SetMessagePump(std::function<void()> pump) {
  std::lock_guard<std::mutex> lock(g_pumpMutex);
  g_pump = std::move(pump);
}

void PumpMessages() {
  std::function<void()> pump;
  {
    std::lock_guard<std::mutex> lock(g_pumpMutex);
    pump = g_pump;
  }
  if (pump) pump();
}

// The address of the table entry is the identity: it differs per window and stays put while ports
// change. It points at the shared_ptr, not at the port.
void* MessageWindowHandle(MessageWindow window) { return &g_windows[Slot(window)]; }

// The previous port is read before the new one goes in. Nested scopes for one window must end in
// reverse order, or a port from an ended scope would be reinstalled.
ScopedMessageWindow::ScopedMessageWindow(MessageWindow window, std::shared_ptr<IMessagePort> port)
    : window_(window), previous_(MessageWindowPort(window)) {
  SetMessageWindow(window, std::move(port));
}

ScopedMessageWindow::~ScopedMessageWindow() { SetMessageWindow(window_, std::move(previous_)); }
