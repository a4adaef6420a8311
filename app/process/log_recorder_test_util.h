#pragma once
// A logger sink that keeps every line (process tests).

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/core/logger.h"

namespace process_test {

/// Keeps every logged line with its level.
class LogRecorder : public ICustomOutputDest {
 public:
  LogRecorder() {
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~LogRecorder() override {
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  }
  void output(const std::string& text, int level) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({text, level});
  }
  /// Whether a line holding the text was logged (at the level, when given).
  bool Has(const std::string& text, int level = -1) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [line, l] : lines_)
      if (line.find(text) != std::string::npos && (level < 0 || l == level)) return true;
    return false;
  }
  /// Every line, one per row, for failure messages.
  std::string All() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto& [line, l] : lines_) all += line + "\n";
    return all;
  }
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& [line, l] : lines_)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, int>> lines_;
};

}  // namespace process_test
