#pragma once
// CDBList: the content of a record list without its window. It owns one table of the
// production database (and so a connection reference while that is open) and holds
// the columns and rows of the last query that could run.

#include <memory>
#include <string>

#include "app/factory/core/sqlite_table.h"

class CDBList {
 public:
  /// dir: the database folder (empty: the program directory).
  explicit CDBList(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}

  /// Replaces the table object by one opened on the name; the object stays even
  /// when its open failed. True when a table object exists.
  bool SetTable(const std::string& name);
  CSqliteTable* Table() const { return table_.get(); }

  /// Runs a query with its bound values. When the table is closed or the query
  /// cannot be prepared the content stays; otherwise it becomes the rows read (no
  /// row: no columns either). True when every row was read.
  bool FillFromQuery(std::string_view sql, std::span<const SqlValue> values, std::string* error = nullptr);

  const TQueryResult& Content() const { return content_; }
  int RowCount() const { return static_cast<int>(content_.rows.size()); }
  /// The text of a cell, empty outside the content.
  std::string Cell(int row, int column) const;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<CSqliteTable> table_;
  TQueryResult content_;
};

/// A name as an SQL identifier in double quotes (titles with blanks stay one alias).
std::string QuoteIdentifier(const std::string& name);
