/*
 * Keeps the job record in memory under one mutex and appends it to CapLog on request. Begin notes
 * the start, Update lets producers change fields, and Insert derives the use time from that start.
 * Insert clears nothing, so a second call stores another row.
 */
#include "app/factory/core/cap_log_writer.h"

#include "app/factory/core/record_time.h"
#include "app/factory/core/record_writers.h"
#include "platform/core/text.h"

namespace {

constexpr size_t kFieldChars = 511;

// Both callers hold lock_. A field added to the struct must also be listed here, or it stays
// uncut.
void CutFields(TCapLogFields& f) {
  for (std::string* field : {&f.happenTime, &f.fileName, &f.processCount, &f.size, &f.area, &f.power, &f.speed,
                             &f.cutCount, &f.freq, &f.useTime}) {
    *field = TruncateUtf8(*field, kFieldChars);
  }
}

}  // namespace

CCapLogWriter::CCapLogWriter(const std::filesystem::path& dir) : table_(OpenRecordTable(dir, "CapLog")) {}

// 90061 seconds give "01:01:01", since 25 hours wrap to 1.
std::string CCapLogWriter::UseTimeText(int64_t elapsed) {
  return platform::FormatC("%02d:%02d:%02d", static_cast<int>(elapsed / 3600 % 24), static_cast<int>(elapsed / 60 % 60),
                           static_cast<int>(elapsed % 60));
}

void CCapLogWriter::Begin(const std::string& fileName, const std::string& count, const std::string& size) {
  const platform::LocalDateTime now = platform::LocalNow();
  std::lock_guard guard(lock_);
  fields_.fileName = fileName;
  fields_.processCount = count;
  fields_.size = size;
  startTime_ = CalendarSeconds(now);
  fields_.happenTime = FormatRecordTime(now);
  CutFields(fields_);
}

void CCapLogWriter::Update(const std::function<void(TCapLogFields&)>& change) {
  std::lock_guard guard(lock_);
  // Runs with the non-recursive lock_ held, so the callback must not call back into this writer.
  change(fields_);
  CutFields(fields_);
}

TCapLogFields CCapLogWriter::Fields() const {
  std::lock_guard guard(lock_);
  return fields_;
}

int CCapLogWriter::Insert() {
  std::lock_guard guard(lock_);
  fields_.useTime = UseTimeText(CalendarSeconds(platform::LocalNow()) - startTime_);
  if (platform::ParseIntPrefix(fields_.processCount) == 0) return 1;
  const TCapLogFields& f = fields_;
  // The values carry no column names, so their order matters; it differs from the struct's.
  return InsertRow(table_.get(), {f.happenTime, f.fileName, f.useTime, f.processCount, f.size, f.area, f.power, f.freq,
                                  f.speed, f.cutCount})
             ? 1
             : 0;
}

int CCapLogWriter::DeleteAll() {
  std::lock_guard guard(lock_);
  if (table_) table_->Execute("delete from CapLog");
  return 1;
}
