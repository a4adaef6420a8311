#pragma once
// CSqliteTable: one table of the production database, reached through the shared
// connection. Writers change rows only through Execute, which lets insert, delete and
// update statements through and nothing else; queries go through the read operations.

#include <filesystem>
#include <span>
#include <string>

#include "app/factory/core/shared_database.h"

class CSqliteTable {
 public:
  /// dir: the folder of the database file "data"; empty: the program directory.
  explicit CSqliteTable(std::filesystem::path dir = {});
  ~CSqliteTable() { Close(); }
  CSqliteTable(const CSqliteTable&) = delete;
  CSqliteTable& operator=(const CSqliteTable&) = delete;

  /// Closes the table if open, takes a connection reference and binds the name
  /// (kept as given, a trailing blank included). False, holding nothing, when the
  /// database cannot be opened.
  bool Open(const std::string& tableName);
  /// Releases the reference and forgets the cached row count; nothing when closed.
  void Close();
  bool IsOpen() const { return db_.IsOpen(); }
  const std::string& Name() const { return name_; }
  /// The database file's path while open, empty otherwise.
  const std::filesystem::path& Path() const { return db_.Path(); }
  const CDatabaseRef& Database() const { return db_; }

  /// Runs an insert, delete or update statement (its first six characters, lower
  /// case) with its bound values; true when it ran to completion. Anything else is
  /// refused without touching the database.
  bool Execute(const std::string& statement, std::span<const SqlValue> values = {});
  /// The table's columns as "(a,b,c)" and their number; an empty table gives them too.
  bool GetColumnList(std::string* text, int* count = nullptr);
  /// The number of rows, counted once after Open and cached until Close; -1 on failure.
  int GetRowCount();
  /// The second column of row `row` (1-based, table order) as stored.
  bool GetCellText(int row, std::string& text);
  /// The bytes of the third column of row `row` (1-based); empty for null or empty.
  bool GetCellBlob(int row, std::string& bytes);
  /// Any query on the table's connection (see RunQuery); false when the table is closed.
  bool Query(std::string_view sql, std::span<const SqlValue> values, TQueryResult& result,
             std::string* error = nullptr);

 private:
  // Steps "select * from <name>" to row `row` and hands the statement to read.
  template <class Read>
  bool ReadCell(int row, Read read);

  std::filesystem::path dir_;
  CDatabaseRef db_;
  std::string name_;
  int rowCount_ = -1;
};
