/*
 * A first-in, first-out queue whose operations each hold a semaphore of count one, so that threads
 * can push while another one pops.
 */
#include "app/factory/core/log_queue.h"

namespace {

// Takes the semaphore for one scope; the destructor releases it on every way out, including Pop's
// early return.
class Hold {
 public:
  explicit Hold(platform::Semaphore& semaphore) : semaphore_(semaphore) { semaphore_.Wait(); }
  ~Hold() { semaphore_.Release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  platform::Semaphore& semaphore_;
};

}  // namespace

void CLogQueue::Push(const std::string& text, int level) {
  Hold hold(guard_);
  entries_.push_back(TLogEntry{text, level});
}

bool CLogQueue::Pop(TLogEntry& entry) {
  Hold hold(guard_);
  if (entries_.empty()) return false;
  entry = std::move(entries_.front());
  entries_.pop_front();
  return true;
}

bool CLogQueue::Empty() const {
  Hold hold(guard_);
  return entries_.empty();
}
