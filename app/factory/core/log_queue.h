#pragma once
// The process-wide queue of logged messages. Any thread that logs pushes; the UI
// thread's status timer drains it into the daily log file and the table OpLog, so no
// file or database work happens on the logging thread.

#include <deque>
#include <string>

#include "platform/core/sync.h"

/// One queued message: the text exactly as the logger formatted it, and its level.
struct TLogEntry {
  std::string text;
  int level = 0;
};

class CLogQueue {
 public:
  CLogQueue() = default;
  CLogQueue(const CLogQueue&) = delete;
  CLogQueue& operator=(const CLogQueue&) = delete;

  void Push(const std::string& text, int level);
  /// Moves the front entry out; false when the queue is empty.
  bool Pop(TLogEntry& entry);
  bool Empty() const;

 private:
  // Held for one push or one pop only.
  mutable platform::Semaphore guard_{1, 1};
  std::deque<TLogEntry> entries_;
};
