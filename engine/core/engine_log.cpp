#include "engine/core/engine_log.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace gx {
namespace {

struct Log {
  std::mutex lock;
  std::deque<LogEntry> lines;
  std::uint64_t lastSerial = 0;
};

Log& TheLog() {
  // Never destroyed: a thread may still write while the process ends.
  static Log* log = new Log;
  return *log;
}

}  // namespace

void LogLine(std::string_view text) noexcept {
  text = text.substr(0, kLogLineLength);
  Log& log = TheLog();
  std::lock_guard hold(log.lock);
  try {
  if (!log.lines.empty() && log.lines.back().text == text) {
    LogEntry& last = log.lines.back();
    ++last.repeats;
    last.serial = ++log.lastSerial;
    return;
  }
  if (log.lines.size() == kLogLines) log.lines.pop_front();
  log.lines.push_back({++log.lastSerial, std::string(text), 1});
  } catch (...) {
    // Without memory for the line the line is lost; the caller goes on.
  }
}

void LogLineF(const char* format, ...) noexcept {
  char buffer[kLogLineLength + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  LogLine(buffer);
}

LogEntry LogAfter(std::uint64_t after) {
  Log& log = TheLog();
  std::lock_guard hold(log.lock);
  // Serials rise along the list: the newest line may have been given a new one.
  for (const LogEntry& e : log.lines) {
    if (e.serial > after) return e;
  }
  return {};
}

void ClearLog() {
  Log& log = TheLog();
  std::lock_guard hold(log.lock);
  log.lines.clear();
}

}  // namespace gx
