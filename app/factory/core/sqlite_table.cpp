/*
 * Reads and writes one named table over a counted reference on the shared connection. Open takes
 * the reference and keeps the name, which is first used when a read builds its "select * from"
 * text. Cell reads go through ReadCell, which checks the row against the cached GetRowCount and
 * the columns against GetColumnList before stepping to the row. Execute checks the first word of
 * its statement, Query does not.
 */
#include "app/factory/core/sqlite_table.h"

#include <sqlite3.h>

namespace {

// Compares the first six bytes as they stand, so "INSERT" or a leading blank fails. A shorter text
// is compared whole and fails too.
bool IsWriteStatement(const std::string& statement) {
  const std::string_view head = std::string_view(statement).substr(0, 6);
  return head == "insert" || head == "delete" || head == "update";
}

// Table names come from code, never from input; they are used as given.
std::string SelectAll(const std::string& name) { return "select * from " + name; }

}  // namespace

CSqliteTable::CSqliteTable(std::filesystem::path dir) : dir_(std::move(dir)) {}

bool CSqliteTable::Open(const std::string& tableName) {
  Close();
  if (!db_.Acquire(dir_)) return false;
  name_ = tableName;
  return true;
}

void CSqliteTable::Close() {
  if (!db_.IsOpen()) return;
  db_.Release();
  rowCount_ = -1;
}

bool CSqliteTable::Execute(const std::string& statement, std::span<const SqlValue> values) {
  if (!IsOpen() || !IsWriteStatement(statement)) return false;
  return ExecSql(db_, statement, values);
}

bool CSqliteTable::GetColumnList(std::string* text, int* count) {
  if (!IsOpen()) return false;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = SelectAll(name_);
  bool ok = sqlite3_prepare_v2(db_.Connection(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt != nullptr;
  if (ok) {
    const int rc = sqlite3_step(stmt);
    ok = (rc == SQLITE_ROW || rc == SQLITE_DONE) && sqlite3_column_count(stmt) > 0;
  }
  if (ok) {
    const int n = sqlite3_column_count(stmt);
    if (count) *count = n;
    // The list is appended to what *text already holds; on failure neither output is touched.
    if (text) {
      std::string list = "(";
      for (int i = 0; i < n; ++i) {
        if (i > 0) list += ",";
        const char* name = sqlite3_column_name(stmt, i);
        list += name ? name : "";
      }
      *text += list + ")";
    }
  }
  sqlite3_finalize(stmt);
  return ok;
}

int CSqliteTable::GetRowCount() {
  if (rowCount_ != -1) return rowCount_;
  if (!IsOpen()) return -1;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = SelectAll(name_);
  int rc = sqlite3_prepare_v2(db_.Connection(), sql.c_str(), -1, &stmt, nullptr);
  int n = 0;
  if (rc == SQLITE_OK && stmt) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ++n;
  }
  sqlite3_finalize(stmt);
  // A scan that breaks off stores -1, which also means "not counted", so the next call tries
  // again.
  rowCount_ = rc == SQLITE_DONE ? n : -1;
  return rowCount_;
}

template <class Read>
bool CSqliteTable::ReadCell(int row, Read read) {
  // Rows count from 1: row 3 takes three steps, and read then sees the third row. The two-column
  // minimum serves GetCellText, which reads index 1.
  const int n = GetRowCount();
  if (n <= 0 || row <= 0 || row > n) return false;
  int columns = 0;
  if (!GetColumnList(nullptr, &columns) || columns < 2) return false;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = SelectAll(name_);
  bool ok = sqlite3_prepare_v2(db_.Connection(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt;
  // Stops at the first step without a row, which covers a table that has shrunk since its count
  // was cached.
  for (int i = 0; ok && i < row; ++i) ok = sqlite3_step(stmt) == SQLITE_ROW;
  if (ok) ok = read(stmt);
  sqlite3_finalize(stmt);
  return ok;
}

bool CSqliteTable::GetCellText(int row, std::string& text) {
  return ReadCell(row, [&](sqlite3_stmt* stmt) {
    const unsigned char* value = sqlite3_column_text(stmt, 1);
    // A stored null gives false and leaves text as it was.
    if (value == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(value), static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    return true;
  });
}

bool CSqliteTable::GetCellBlob(int row, std::string& bytes) {
  return ReadCell(row, [&](sqlite3_stmt* stmt) {
    // A third column is needed; a two-column table has none to read.
    if (sqlite3_column_count(stmt) < 3) return false;
    const void* data = sqlite3_column_blob(stmt, 2);
    const int size = sqlite3_column_bytes(stmt, 2);
    bytes.clear();
    // SQLite gives a null pointer for a null and for a zero-length blob alike; both leave bytes
    // empty and still return true.
    if (data != nullptr && size > 0) bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
  });
}

bool CSqliteTable::Query(std::string_view sql, std::span<const SqlValue> values, TQueryResult& result,
                         std::string* error) {
  if (!IsOpen()) return false;
  return RunQuery(db_, sql, values, result, error);
}
