/*
 * Turns the chosen period, file filter and run-time range into one select on CutRecord, runs it
 * through the list and sums the totals from the cells the list then holds. The setters only store
 * their values; list and totals follow at the next Query. Titles names the columns both in the SQL
 * and in the export's header, while Query and Export read cells by position, so a change to the
 * column order has to be made in all of them.
 */
#include "app/factory/core/cut_record_viewer.h"

#include "app/factory/core/record_time.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

// The titles are localised texts, so each is quoted to stand as a single column name whatever it
// contains.
std::string Alias(const char* column, const std::string& title) {
  return std::string(column) + " as " + QuoteIdentifier(title);
}

}  // namespace

CCutRecordViewerRules::CCutRecordViewerRules(int language, std::function<void()> deleteAll,
                                             const std::filesystem::path& dir)
    : language_(language), deleteAll_(std::move(deleteAll)), list_(dir) {
  list_.SetTable("CutRecord");
  // Only the period is set here; the list stays empty until the first Query.
  SetDefaultRange(platform::LocalNow());
}

void CCutRecordViewerRules::SetDefaultRange(const platform::LocalDateTime& now) {
  // 604800 is 7 * 24 * 3600. Going through calendar seconds carries over month ends: 3 May 12:00
  // becomes 26 April 12:00.
  from_ = CalendarTime(CalendarSeconds(now) - 604800);
  to_ = now;
}

void CCutRecordViewerRules::SetRange(const platform::LocalDateTime& from, const platform::LocalDateTime& to) {
  from_ = from;
  to_ = to;
}

void CCutRecordViewerRules::SetRuntimeRange(bool use, const std::string& min, const std::string& max) {
  useRuntime_ = use;
  runtimeMin_ = min;
  runtimeMax_ = max;
}

// Start, end, file name, run time and drills keep positions 0 to 4 in both views, which lets Query
// total either one with the same indexes.
std::vector<std::string> CCutRecordViewerRules::Titles() const {
  auto text = [this](int id) { return res::LoadText(id, language_); };
  if (groupByFile_) {
    return {text(IDS_CUT_MIN_START),   text(IDS_CUT_MAX_END),    text(IDS_CUT_FILE_NAME),
            text(IDS_CUT_SUM_RUNTIME), text(IDS_CUT_SUM_DRILLS), text(IDS_CUT_COUNT)};
  }
  return {text(IDS_CUT_START_TIME), text(IDS_CUT_END_TIME), text(IDS_CUT_FILE_NAME), text(IDS_CUT_RUNTIME),
          text(IDS_CUT_DRILLS)};
}

// Appends one value for each question mark, in the order the marks appear in the text; a new
// condition must add both at the same place.
std::string CCutRecordViewerRules::Statement(std::vector<SqlValue>& values) const {
  const std::vector<std::string> t = Titles();
  std::string sql;
  if (groupByFile_) {
    sql = "select " + Alias("Min(StartTime)", t[0]) + "," + Alias("Max(EndTime)", t[1]) + "," +
          Alias("FileName", t[2]) + "," + Alias("sum(Runtime)", t[3]) + "," + Alias("sum(Drills)", t[4]) + "," +
          Alias("count(FileName)", t[5]) + " from CutRecord  where ";
  } else {
    sql = "select " + Alias("StartTime", t[0]) + "," + Alias("EndTime", t[1]) + "," + Alias("FileName", t[2]) + "," +
          Alias("Runtime", t[3]) + "," + Alias("Drills", t[4]) + " from CutRecord where ";
  }
  // Both ends must lie in the period, so a job that runs across its edge is left out. An empty
  // file filter becomes "%%", which matches any name that is not null.
  sql += "StartTime >= ? and EndTime <= ? and FileName like ?";
  values.emplace_back(FormatRecordTime(from_));
  values.emplace_back(FormatRecordTime(to_));
  values.emplace_back("%" + fileFilter_ + "%");
  // The condition stands before the grouping, so it limits single records and not a file's summed
  // run time.
  if (useRuntime_) {
    sql += " and RunTime between ? and ?";
    values.emplace_back(runtimeMin_);
    values.emplace_back(runtimeMax_);
  }
  // Grouped rows are ordered by their earliest start: a bare StartTime would be taken
  // from an arbitrary record of the group.
  sql += groupByFile_ ? " group by FileName Order by Min(StartTime)" : " order by  StartTime ";
  return sql;
}

bool CCutRecordViewerRules::Query() {
  std::vector<SqlValue> values;
  const std::string sql = Statement(values);
  const bool whole = list_.FillFromQuery(sql, values);
  // The totals always describe what the list shows: after an empty result they are
  // zero, after a failed query they are those of the rows the list kept.
  const int n = list_.RowCount();
  // In the grouped view this counts files, not records.
  records_ = n;
  seconds_ = 0;
  drills_ = 0;
  for (int row = 0; row < n; ++row) {
    seconds_ += platform::ParseIntPrefix(list_.Cell(row, 3));
    drills_ += platform::ParseIntPrefix(list_.Cell(row, 4));
  }
  firstStart_ = n > 0 ? list_.Cell(0, 0) : std::string();
  lastEnd_ = n > 0 ? list_.Cell(n - 1, 1) : std::string();
  return whole;
}

std::vector<std::string> CCutRecordViewerRules::UnitNames() { return {"Hours", "Minutes", "Seconds", "hh:mm:ss"}; }

// 5400 seconds give "1.50" hours, "90.00" minutes, "5400" seconds and "1:30: 0" as a clock, whose
// minutes and seconds are padded with a blank instead of a zero.
std::string CCutRecordViewerRules::FormatSeconds(int seconds, EUnit unit) {
  switch (unit) {
    case EUnit::Hours:
      return platform::FormatC("%.2f", static_cast<double>(static_cast<float>(seconds) / 3600.0f));
    case EUnit::Minutes:
      return platform::FormatC("%.2f", static_cast<double>(static_cast<float>(seconds) / 60.0f));
    case EUnit::Seconds:
      return platform::FormatC("%d", seconds);
    case EUnit::Clock:
      // The hour within the day: whole days are dropped, as the unit has always shown.
      return platform::FormatC("%d:%2d:%2d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  }
  return {};
}

std::string CCutRecordViewerRules::TotalTimeText() const { return FormatSeconds(seconds_, unit_); }

EExportResult CCutRecordViewerRules::Export(const std::filesystem::path& path) const {
  const int n = list_.RowCount();
  std::string text;
  // With no rows the text stays empty, and the last argument below tells the writer so.
  if (n > 0) {
    text = "No.,\t\t";
    const std::vector<std::string> titles = Titles();
    for (size_t i = 0; i < titles.size(); ++i) text += (i ? ",\t\t\t" : "") + titles[i];
    text += "\r\n";
    // Six cells per row in both views: the one-row-per-record view has an empty sixth.
    for (int row = 0; row < n; ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < 6; ++column) cells.push_back(list_.Cell(row, column));
      text += CsvRowLine(row + 1, cells);
    }
    auto str = [this](int id) { return res::LoadText(id, language_); };
    // The unit's name is looked up by the enum's value, so UnitNames must keep the order of EUnit.
    text += str(IDS_CUT_SUM_RECORDS) + std::to_string(records_) + str(IDS_CUT_SUM_START) + firstStart_ +
            str(IDS_CUT_SUM_END) + lastEnd_ + str(IDS_CUT_SUM_TIME) + UnitNames()[static_cast<size_t>(unit_)] +
            "):" + TotalTimeText() + str(IDS_CUT_SUM_ALL_DRILLS) + std::to_string(drills_) + ",\t";
  }
  return WriteExportFile(path, text, n == 0);
}

void CCutRecordViewerRules::Reset() {
  // The delete operation may be empty; then the records stay and only the query runs again.
  if (deleteAll_) deleteAll_();
  Query();
}
