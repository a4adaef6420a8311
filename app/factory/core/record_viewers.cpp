/*
 * Holds what the three record viewers share and what differs between them. Query asks the derived
 * class for its SQL statement and bound values, fills the list from them and then recomputes the
 * totals. Export reads the list rather than the database, so it writes the rows of the last query,
 * even if the range was changed since. A derived class supplies the statement, the export titles
 * and the number of cells per row, and these three must agree in number and order of columns.
 */
#include "app/factory/core/record_viewers.h"

#include "app/factory/core/record_time.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/file_replace.h"
#include "platform/core/text.h"

namespace {

constexpr int64_t kDefaultRangeSeconds = 604800;  // seven days

// The end bound carries a trailing '%': compared as text it sorts after every time
// of the same second, so a record stamped exactly at the end is listed.
std::string EndBound(const std::string& to) { return to + "%"; }

// The title becomes the column's name in the result. It is an interface text rather than a plain
// SQL name, hence the quoting.
std::string ViewerAlias(const char* column, const std::string& title) {
  return std::string(column) + " as " + QuoteIdentifier(title);
}

}  // namespace

std::string CsvHeaderLine(const std::vector<std::string>& titles) {
  std::string line = "No.,\t\t";
  for (const std::string& title : titles) line += title + ",\t\t\t";
  return line + "\r\n";
}

// Every cell is followed by a separator, the last one too: row 1 with cells "a" and "b" becomes
// "1,\t\ta,\t\tb,\t\t" and the line end. Titles carry three tabs instead of two.
std::string CsvRowLine(int number, const std::vector<std::string>& cells) {
  std::string line = std::to_string(number) + ",\t\t";
  for (const std::string& cell : cells) line += cell + ",\t\t";
  return line + "\r\n";
}

EExportResult WriteExportFile(const std::filesystem::path& path, const std::string& utf8Text, bool empty) {
  if (path.empty()) return EExportResult::NoFileName;
  // Whole or not at all: a failed export leaves an earlier file of that name as it was.
  platform::FileReplacement file(path);
  if (!file.Open()) return EExportResult::OpenFailed;
  // Without rows nothing is written, but the replacement is still committed, and the result is
  // Empty instead of Saved. The UTF-8 text is converted to GBK only here, so callers build it in
  // UTF-8.
  if (!empty && !file.Write(platform::Utf8ToGbkLossy(utf8Text))) return EExportResult::WriteFailed;
  if (!file.Commit()) return EExportResult::WriteFailed;
  return empty ? EExportResult::Empty : EExportResult::Saved;
}

// No query runs here: Statement is pure virtual in this class and cannot be reached while the base
// part is being built. The owner calls Query once the object is complete.
CRecordViewerRules::CRecordViewerRules(const std::string& table, int language, DeleteAll deleteAll,
                                       const std::filesystem::path& dir)
    : language_(language), list_(dir), deleteAll_(std::move(deleteAll)) {
  list_.SetTable(table);
  const platform::LocalDateTime now = platform::LocalNow();
  SetDefaultRange(now);
}

void CRecordViewerRules::SetDefaultRange(const platform::LocalDateTime& now) {
  // Going through seconds lets the calendar handle month ends: 5 March, 10:00, in a leap year
  // gives 27 February, 10:00.
  from_ = CalendarTime(CalendarSeconds(now) - kDefaultRangeSeconds);
  to_ = now;
}

// Takes both ends as given; the list and the totals follow only at the next Query.
void CRecordViewerRules::SetRange(const platform::LocalDateTime& from, const platform::LocalDateTime& to) {
  from_ = from;
  to_ = to;
}

std::string CRecordViewerRules::FromText() const { return FormatRecordTime(from_); }
std::string CRecordViewerRules::ToText() const { return FormatRecordTime(to_); }

bool CRecordViewerRules::Query() {
  std::vector<SqlValue> values;
  const std::string sql = Statement(values);
  const bool whole = list_.FillFromQuery(sql, values);
  // Runs after a failed query too, so the totals match whatever rows the list holds then.
  UpdateTotals();
  return whole;
}

EExportResult CRecordViewerRules::Export(const std::filesystem::path& path) const {
  std::string text;
  // With no rows the text stays empty, without even the titles line.
  if (list_.RowCount() > 0) {
    text = CsvHeaderLine(ExportTitles());
    for (int row = 0; row < list_.RowCount(); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < CellsPerRow(); ++column) cells.push_back(list_.Cell(row, column));
      text += CsvRowLine(row + 1, cells);
    }
  }
  return WriteExportFile(path, text, list_.RowCount() == 0);
}

void CRecordViewerRules::Reset() {
  // The callback may be empty; then nothing is deleted and the list is only read again. The
  // deletion comes first so that the new query shows its effect.
  if (deleteAll_) deleteAll_();
  Query();
}

// ---- Operation log ------------------------------------------------------------

COpLogViewerRules::COpLogViewerRules(int language, DeleteAll deleteAll, const std::filesystem::path& dir)
    : CRecordViewerRules("OpLog", language, std::move(deleteAll), dir) {}

// The first entry must stay the same text as the one Statement tests for and level_ starts with,
// or it would be taken for a level and match as one. The others are compared with AlarmLevel as
// they stand.
std::vector<std::string> COpLogViewerRules::LevelFilterEntries() {
  return {"所有", "警告", "一般错误", "致命错误", "一般信息"};
}

std::string COpLogViewerRules::Statement(std::vector<SqlValue>& values) const {
  std::string sql = "select " + ViewerAlias("HappenTime", res::LoadText(IDS_LOG_HAPPEN_TIME, language_)) + "," +
                    ViewerAlias("AlarmStype", res::LoadText(IDS_LOG_INFO_TYPE, language_)) + "," +
                    ViewerAlias("AlarmLevel", res::LoadText(IDS_LOG_INFO_LEVEL, language_)) + " from OpLog where ";
  // The values must be added in the order of the question marks. With the filter "警告" they are
  // level, start, end; with "所有" the condition is left out and only start and end are bound.
  if (level_ != "所有") {
    sql += "AlarmLevel=? and ";
    values.emplace_back(level_);
  }
  sql += "HappenTime >= ? and HappenTime <= ? order by  HappenTime ";
  values.emplace_back(FromText());
  values.emplace_back(EndBound(ToText()));
  return sql;
}

std::vector<std::string> COpLogViewerRules::ExportTitles() const {
  return {res::LoadText(IDS_LOG_HAPPEN_TIME, language_), res::LoadText(IDS_LOG_INFO_TYPE, language_),
          res::LoadText(IDS_LOG_INFO_LEVEL, language_)};
}

// ---- QR-code log --------------------------------------------------------------

CQRLogViewerRules::CQRLogViewerRules(int language, DeleteAll deleteAll, const std::filesystem::path& dir)
    : CRecordViewerRules("QRLog", language, std::move(deleteAll), dir) {}

std::string CQRLogViewerRules::Statement(std::vector<SqlValue>& values) const {
  values.emplace_back(FromText());
  values.emplace_back(EndBound(ToText()));
  return "select " + ViewerAlias("HappenTime", res::LoadText(IDS_LOG_HAPPEN_TIME, language_)) + "," +
         ViewerAlias("QRCode", res::LoadText(IDS_QR_CODE, language_)) +
         " from QRLog where HappenTime >= ? and HappenTime <= ? order by  HappenTime ";
}

// The titles follow the column order of Statement, since Export pairs them with the cells by
// position only.
std::vector<std::string> CQRLogViewerRules::ExportTitles() const {
  return {res::LoadText(IDS_LOG_HAPPEN_TIME, language_), res::LoadText(IDS_QR_CODE, language_)};
}

// ---- Production log -----------------------------------------------------------

CCapLogViewerRules::CCapLogViewerRules(int language, bool showLength, DeleteAll deleteAll,
                                       const std::filesystem::path& dir)
    : CRecordViewerRules("CapLog", language, std::move(deleteAll), dir), showLength_(showLength) {}

std::string CCapLogViewerRules::AreaTitle() const { return showLength_ ? "加工面积/加工长度" : "加工面积"; }

// Fifteen digits hide the rounding noise of summed doubles: 0.1 + 0.2 is shown as "0.3".
std::string CCapLogViewerRules::TotalText(double value) { return platform::FormatC("%.15g", value); }

// UpdateTotals reads ProcessCount as cell 3 and Area as cell 5, counted from 0, so moving a column
// here means changing those numbers, the export titles and perhaps CellsPerRow.
std::string CCapLogViewerRules::Statement(std::vector<SqlValue>& values) const {
  values.emplace_back(FromText());
  values.emplace_back(EndBound(ToText()));
  // The column titles are these texts in every interface language.
  return "select " + ViewerAlias("HappenTime", "生产时间") + "," + ViewerAlias("FileName", "文件名称") + "," +
         ViewerAlias("UseTime", "加工用时") + "," + ViewerAlias("ProcessCount", "加工数量") + "," +
         ViewerAlias("Size", "加工尺寸") + "," + ViewerAlias("Area", "加工面积") + "," +
         ViewerAlias("Power", "加工功率") + "," + ViewerAlias("Freq", "加工频率") + "," +
         ViewerAlias("Speed", "加工速度") + "," + ViewerAlias("CutCount", "加工遍数") +
         " from CapLog where HappenTime >= ? and HappenTime <= ? order by  HappenTime ";
}

std::vector<std::string> CCapLogViewerRules::ExportTitles() const {
  return {res::LoadText(IDS_LOG_HAPPEN_TIME, language_),
          "文件名称",
          "加工用时",
          "加工数量",
          "加工尺寸",
          "加工面积",
          "加工功率",
          "加工频率",
          "加工速度",
          "加工遍数"};
}

void CCapLogViewerRules::UpdateTotals() {
  // Each Query calls this again, so the sums start from zero instead of growing with every
  // refresh.
  pieces_ = 0;
  area_ = 0;
  length_ = 0;
  for (int row = 0; row < list_.RowCount(); ++row) {
    pieces_ += platform::ParseIntPrefix(list_.Cell(row, 3));
    const std::string area = list_.Cell(row, 5);
    area_ += platform::ParseRealPrefix(area);
    // An area cell may carry a length after a colon: "12.5:340" adds 12.5 to the area and 340 to
    // the length, while "12.5" adds to the area alone. The length is summed whether or not
    // showLength_ is set.
    const size_t colon = area.find(':');
    if (colon != std::string::npos) length_ += platform::ParseRealPrefix(std::string_view(area).substr(colon + 1));
  }
}
