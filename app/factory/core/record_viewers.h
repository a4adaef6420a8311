#pragma once
// The rules of the record viewers (operation log, QR-code log, production log): a
// time range, a query that lists the records of the range in time order, totals,
// export to a CSV file in the program's code page, and a reset that empties the
// viewer's own table. The dialogs only show what these classes hold.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/factory/core/db_list.h"
#include "platform/core/clock.h"

/// How an export ended; the dialog shows the matching message (none for Empty).
enum class EExportResult { Saved, Empty, NoFileName, OpenFailed, WriteFailed };

/// The texts and lines of a CSV export: titles and rows joined by the viewers'
/// separators, in GBK with "\r\n" line ends.
std::string CsvHeaderLine(const std::vector<std::string>& titles);
std::string CsvRowLine(int number, const std::vector<std::string>& cells);
/// Writes the export whole (platform::ReplaceFile: an earlier file of that name stays
/// as it was when the write fails); the result as the viewers report it.
EExportResult WriteExportFile(const std::filesystem::path& path, const std::string& utf8Text, bool empty);

class CRecordViewerRules {
 public:
  using DeleteAll = std::function<void()>;

  virtual ~CRecordViewerRules() = default;

  /// The range the viewer opens with: from seven days before now to now.
  void SetDefaultRange(const platform::LocalDateTime& now);
  void SetRange(const platform::LocalDateTime& from, const platform::LocalDateTime& to);
  const platform::LocalDateTime& From() const { return from_; }
  const platform::LocalDateTime& To() const { return to_; }

  /// Lists the records of the range (see CDBList::FillFromQuery) and recomputes the
  /// totals from what the list holds afterwards. True when the query ran whole.
  bool Query();
  const CDBList& List() const { return list_; }
  int RowCount() const { return list_.RowCount(); }

  /// Writes the list to a CSV file (titles line, one line per row).
  virtual EExportResult Export(const std::filesystem::path& path) const;
  /// Empties the viewer's table through its writer, then queries again.
  void Reset();

  /// The default export file name.
  virtual std::string ExportFileName() const { return "OpLog.csv"; }

 protected:
  CRecordViewerRules(const std::string& table, int language, DeleteAll deleteAll, const std::filesystem::path& dir);

  /// The query of the range; values receives the bound values in order.
  virtual std::string Statement(std::vector<SqlValue>& values) const = 0;
  virtual std::vector<std::string> ExportTitles() const = 0;
  virtual int CellsPerRow() const = 0;
  virtual void UpdateTotals() {}

  /// "%04d-%02d-%02d %02d:%02d:%02d" of the range's ends.
  std::string FromText() const;
  std::string ToText() const;

  int language_;
  CDBList list_;

 private:
  DeleteAll deleteAll_;
  platform::LocalDateTime from_, to_;
};

/// The operation log viewer (OpLog), with its filter by level text.
class COpLogViewerRules : public CRecordViewerRules {
 public:
  COpLogViewerRules(int language, DeleteAll deleteAll, const std::filesystem::path& dir = {});

  /// The filter's entries: "所有" (every level) first, then the level texts.
  static std::vector<std::string> LevelFilterEntries();
  void SetLevelFilter(const std::string& text) { level_ = text; }

 protected:
  std::string Statement(std::vector<SqlValue>& values) const override;
  std::vector<std::string> ExportTitles() const override;
  int CellsPerRow() const override { return 3; }

 private:
  std::string level_ = "所有";
};

/// The QR-code log viewer (QRLog).
class CQRLogViewerRules : public CRecordViewerRules {
 public:
  CQRLogViewerRules(int language, DeleteAll deleteAll, const std::filesystem::path& dir = {});

 protected:
  std::string Statement(std::vector<SqlValue>& values) const override;
  std::vector<std::string> ExportTitles() const override;
  int CellsPerRow() const override { return 2; }
};

/// The production log viewer (CapLog) with its totals.
class CCapLogViewerRules : public CRecordViewerRules {
 public:
  /// showLength: GlobalPara.ini ShowAllDrillsLength (the length total is shown and
  /// the area column is titled with area and length).
  CCapLogViewerRules(int language, bool showLength, DeleteAll deleteAll, const std::filesystem::path& dir = {});

  bool ShowLength() const { return showLength_; }
  /// The list's area column title: "加工面积", or "加工面积/加工长度" with the length shown.
  std::string AreaTitle() const;

  int PieceTotal() const { return pieces_; }
  double AreaTotal() const { return area_; }
  double LengthTotal() const { return length_; }
  /// A total as the dialog shows it: up to 15 significant digits.
  static std::string TotalText(double value);

 protected:
  std::string Statement(std::vector<SqlValue>& values) const override;
  std::vector<std::string> ExportTitles() const override;
  int CellsPerRow() const override { return 10; }
  void UpdateTotals() override;

 private:
  bool showLength_;
  int pieces_ = 0;
  double area_ = 0;
  double length_ = 0;
};
