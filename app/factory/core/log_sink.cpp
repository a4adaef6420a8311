/*
 * Splits logging into two steps joined by the queue. The sink filters a message and queues it on
 * the thread that logs; DrainLogQueue later takes the entries out and writes each to the daily
 * file and OpLog.
 */
#include "app/factory/core/log_sink.h"

#include "app/factory/core/daily_log_file.h"
#include "app/factory/core/record_time.h"
#include "app/factory/core/record_writers.h"
#include "app/res/string_table.h"

bool OutputAccepts(const std::string& text, int level) {
  return level >= 1 && text.find("CArc::CArc") == std::string::npos && text.find("INFO") == std::string::npos;
}

std::optional<TRgb> OutputLineColour(int level) {
  if (level == 1) return TRgb{0, 170, 0};
  if (level >= 2 && level <= 4) return TRgb{255, 0, 0};
  return std::nullopt;
}

const char* OutputFirstLine(int language) {
  return res::SelectLangText(language, "准备...", "Preparing...", "準備...");
}

void CLogQueueSink::output(const std::string& text, int level) {
  if (!OutputAccepts(text, level)) return;
  queue_.Push(text, level);
  // The callback is optional; an empty std::function would throw when called.
  if (show_) show_(text, level);
}

void DrainLogQueue(CLogQueue& queue, CDailyLogFile& daily, COpLogWriter& opLog) {
  // An open logs a burst of lines; one commit for all of them keeps the disk's flushes
  // off the operator's wait.
  const CWriteBatch batch = opLog.Batch();
  TLogEntry entry;
  // Messages pushed by other threads during the loop are drained in the same pass and join the
  // same batch.
  while (queue.Pop(entry)) {
    daily.WriteLine(entry.text);
    opLog.SetMessage(entry.text);
    // An entry carries no time of its own, so the row gets the time of the drain.
    opLog.SetTime(RecordTimeNow());
    opLog.SetLevel(AlarmLevelText(entry.level));
    opLog.Insert();
  }
}
