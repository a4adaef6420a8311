#pragma once
// The production database "data": one SQLite connection per database file and
// process, opened by its first holder and closed by its last.
//
// The file is delivered with its tables; a missing file is a failure, never a reason
// to create an empty database. The operator is told once per run that it is missing.
// Every statement binds its values: texts from logs, scanned codes, user input or
// files never become part of SQL text.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

/// A value bound to a statement parameter ('?', in order).
using SqlValue = std::variant<std::monostate, long long, double, std::string>;

/// The database file: dir / "data", or "data" in the program directory when dir is empty.
std::filesystem::path SharedDatabasePath(const std::filesystem::path& dir = {});

/// Takes one reference on the connection to dir's database, opening the file when no
/// one holds it yet. Returns the connection (null on failure: missing file, or the
/// library refused it; nothing is counted then) and fills path with the file's path.
sqlite3* OpenSharedDatabase(std::filesystem::path& path, const std::filesystem::path& dir = {});
/// Drops one reference; the last one closes the connection.
void CloseSharedDatabase(const std::filesystem::path& path);
/// The number of holders of the connection to that file (0 while closed).
int SharedDatabaseReferences(const std::filesystem::path& path);

/// Told once per run, with the string id of the notice, when a database file is
/// missing. The default writes the notice to the program's log as a warning.
void SetDatabaseMissingNotice(std::function<void(int stringId)> notice);
/// Arms the once-per-run notice again (tests).
void RearmDatabaseMissingNotice();

/// One counted reference on a shared connection; released by Release or the destructor.
class CDatabaseRef {
 public:
  CDatabaseRef() = default;
  ~CDatabaseRef() { Release(); }
  CDatabaseRef(CDatabaseRef&& other) noexcept;
  CDatabaseRef& operator=(CDatabaseRef&& other) noexcept;
  CDatabaseRef(const CDatabaseRef&) = delete;
  CDatabaseRef& operator=(const CDatabaseRef&) = delete;

  /// Takes a reference on dir's database (empty: the program directory); drops the
  /// one held before. True when the connection is open and held.
  bool Acquire(const std::filesystem::path& dir = {});
  void Release();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Connection() const { return db_; }
  /// The database file's path while held, empty otherwise.
  const std::filesystem::path& Path() const { return path_; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
};

/// Keeps the rows written on a connection while it lives in one transaction, committed
/// when it ends: a burst of inserts costs the disk one commit instead of one each.
/// Nothing when the connection is closed or already inside a transaction (that one
/// commits them). A commit that fails is rolled back and logged, so later writes are
/// not held in a transaction that never ends.
class CWriteBatch {
 public:
  explicit CWriteBatch(const CDatabaseRef& db);
  ~CWriteBatch();
  CWriteBatch(const CWriteBatch&) = delete;
  CWriteBatch& operator=(const CWriteBatch&) = delete;

 private:
  sqlite3* db_ = nullptr;  // set while the transaction is this batch's to commit
};

/// Runs one statement with its values; true when it ran to completion without
/// yielding a row. Only the first statement of the text is used.
bool ExecSql(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values = {});
/// Counts the rows of a query. False when it cannot be prepared (count 0); a query
/// failing midway still gives true with the rows counted before the failure.
bool CountRows(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values, int& count);

/// The result of a query as texts: column names and rows (UTF-8, as stored; null
/// values read as empty texts).
struct TQueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

/// Runs any query (no statement gate) and reads all of its rows. When it cannot be
/// prepared, result is left as it was and false comes back. Otherwise result is
/// replaced by the rows read (a query with no row gives no columns either) and the
/// return is true when every row was read. error receives the library's message when
/// the query failed.
bool RunQuery(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values, TQueryResult& result,
              std::string* error = nullptr);
