#pragma once
// The logger's sink without a window: the output pane's filter and the hand-over of
// accepted messages into the log queue. The output pane shows what it accepts; a
// program without windows attaches this sink alone.

#include <functional>
#include <optional>
#include <string>

#include "app/factory/core/log_queue.h"
#include "app/shell/core/logger.h"

class CDailyLogFile;
class COpLogWriter;

/// True when the output pane takes a message: a level of 1 or more, and a text that
/// holds neither "CArc::CArc" nor "INFO" (the logger's INFO stamp headers).
bool OutputAccepts(const std::string& text, int level);

struct TRgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const TRgb&) const = default;
};

/// The colour of a message in the output pane: level 1 green, 2 to 4 red; higher
/// levels are queued but not shown (nullopt).
std::optional<TRgb> OutputLineColour(int level);

/// The output pane's first line by the interface language.
const char* OutputFirstLine(int language);

/// Filters, queues and then hands the message to `show` (on the logging thread).
class CLogQueueSink : public ICustomOutputDest {
 public:
  using Show = std::function<void(const std::string& text, int level)>;
  explicit CLogQueueSink(CLogQueue& queue, Show show = {}) : queue_(queue), show_(std::move(show)) {}
  void output(const std::string& text, int level) override;
  /// The pane drops every text below level 1.
  bool TakesLevel(int level) const override { return level >= 1; }

 private:
  CLogQueue& queue_;
  Show show_;
};

/// The status timer's drain: every queued message becomes one line of the daily log
/// file and one OpLog row stamped now, with its level text. A row that cannot be
/// stored is dropped; the entry leaves the queue either way.
void DrainLogQueue(CLogQueue& queue, CDailyLogFile& daily, COpLogWriter& opLog);
