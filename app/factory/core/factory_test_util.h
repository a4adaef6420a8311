#pragma once
// Helpers of the factory tests: a fresh program folder per test, the delivered
// database made from the schema script, and direct reads that bypass the code
// under test.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace factory::test {

using cv_testing::TempDir;
using cv_testing::ReadFile;

/// Counts the commits made on a connection while it lives.
class CCommitCounter {
 public:
  explicit CCommitCounter(sqlite3* db) : db_(db) { sqlite3_commit_hook(db_, &Count, this); }
  ~CCommitCounter() { sqlite3_commit_hook(db_, nullptr, nullptr); }
  CCommitCounter(const CCommitCounter&) = delete;
  CCommitCounter& operator=(const CCommitCounter&) = delete;
  int Commits() const { return commits_; }

 private:
  static int Count(void* self) {
    ++static_cast<CCommitCounter*>(self)->commits_;
    return 0;  // the commit goes ahead
  }
  sqlite3* db_;
  int commits_ = 0;
};

/// The schema script of the delivered database.
inline std::filesystem::path SchemaScript() {
  return std::filesystem::path(CV_TESTDATA).parent_path() / "app" / "res" / "data.sql";
}

/// Runs SQL on the database file dir/"data" with a connection of its own (created
/// when missing).
inline void RunSql(const std::filesystem::path& dir, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data").c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << error;
}

/// dir/"data" made by the schema script, as delivered with the program.
/// The installer that writes it (scripts/make-database), run with its default
/// initial password.
inline void MakeDeliveredDatabase(const std::filesystem::path& dir) {
  ASSERT_FALSE(ReadFile(SchemaScript()).empty()) << SchemaScript();
  const std::filesystem::path installer =
      std::filesystem::path(CV_TESTDATA).parent_path() / "scripts" / "make-database";
  ::unsetenv("CORVANE_INITIAL_PASSWORD");
  const std::string command = "bash '" + installer.string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

/// All rows of a query as texts (null as "<null>"), through a connection of its own.
inline std::vector<std::vector<std::string>> Rows(const std::filesystem::path& dir, const std::string& query) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  // Read-write, as the program opens it: a writer killed mid-transaction leaves a hot
  // journal that only a writable connection can roll back.
  if (sqlite3_open_v2((dir / "data").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << dir / "data";
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

}  // namespace factory::test
