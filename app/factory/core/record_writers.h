#pragma once
// The writers of the operation log (OpLog) and the QR-code log (QRLog). Each holds
// its fields and a table of the production database; Insert stores the fields as one
// row, by the table's own column order, with every value bound.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/factory/core/sqlite_table.h"

/// The first maxChars characters (not bytes) of a UTF-8 text.
std::string TruncateUtf8(const std::string& text, size_t maxChars);

/// Stores `values` as one row of the table, in the table's column order: the column
/// list comes from the table, the values are bound. False without the table, when
/// the column list cannot be read or the insert fails.
bool InsertRow(CSqliteTable* table, const std::vector<std::string>& values);

/// The operation log's level text of a logger level: 1 "一般信息", 2 "警告",
/// 3 "一般错误", 4 "致命错误", anything else empty.
const char* AlarmLevelText(int level);

class COpLogWriter {
 public:
  /// dir: the database folder (empty: the program directory).
  explicit COpLogWriter(const std::filesystem::path& dir = {});

  void SetTime(const std::string& text) { time_ = TruncateUtf8(text, 199); }
  /// The message as logged, at most 999 characters.
  void SetMessage(const std::string& text) { message_ = TruncateUtf8(text, 999); }
  void SetLevel(const std::string& text) { level_ = TruncateUtf8(text, 199); }
  const std::string& Message() const { return message_; }

  /// Stores (time, message, level) as one row; nonzero on success.
  int Insert();
  /// Rows inserted while the batch lives are committed together when it ends.
  CWriteBatch Batch() const;
  /// Deletes every row of OpLog; 1 whatever happened.
  int DeleteAll();
  /// Deletes every row of OpLog and no other table; 1 when the statement ran, 0 (with
  /// a log line) when the database refused it or is not open. The row fields stay.
  int ClearAll();
  bool HasTable() const { return table_ != nullptr; }

 private:
  std::string time_, message_, level_;
  std::unique_ptr<CSqliteTable> table_;
};

/// Written by the code-marking function on its own thread; one row per placed code.
class CQRLogWriter {
 public:
  explicit CQRLogWriter(const std::filesystem::path& dir = {});

  void SetTime(const std::string& text);
  /// The code text, at most 99 characters.
  void SetCode(const std::string& text);
  /// Stores (time, code) as one row; nonzero on success.
  int Insert();
  /// Sets the time to now and the code, and stores the row (one step, under the
  /// writer's lock, for callers on several threads).
  int Log(const std::string& code);
  /// Deletes every row of QRLog; 1 whatever happened.
  int DeleteAll();
  bool HasTable() const { return table_ != nullptr; }

 private:
  std::mutex lock_;
  std::string time_, code_;
  std::unique_ptr<CSqliteTable> table_;
};

/// Binds a table of the production database, or nothing when it cannot be opened.
std::unique_ptr<CSqliteTable> OpenRecordTable(const std::filesystem::path& dir, const std::string& name);
