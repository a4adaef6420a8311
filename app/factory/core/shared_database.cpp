/*
 * Hands out one counted SQLite connection per database file and runs statements on it.
 * CDatabaseRef::Acquire goes through OpenSharedDatabase, which either raises the count of an entry
 * in g_connections or opens the file; Release leads to CloseSharedDatabase, which lowers the count
 * and closes at zero. ExecSql, CountRows and RunQuery share Prepare, which compiles the text and
 * binds the values, and they finalize the statement before returning. CWriteBatch puts such calls
 * into one transaction of the shared connection.
 */
#include "app/factory/core/shared_database.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <system_error>

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/paths.h"

namespace {

struct TConnection {
  sqlite3* db = nullptr;
  int references = 0;
};

// Holders open and close from the UI thread, but the record writers of the production
// lines live on worker threads too; one lock keeps the counts whole.
std::mutex g_lock;
// Keyed by the text from Key, so that different spellings of one path meet in one entry; guarded
// by g_lock.
std::map<std::string, TConnection> g_connections;

std::mutex g_noticeLock;
bool g_noticeArmed = true;
std::function<void(int)> g_notice;

// A second program on the same file may be writing; wait for it rather than fail.
constexpr int kBusyTimeoutMs = 5000;

// Makes the path absolute and resolves "." and ".." by text alone: "/a/b/../data" and "/a/data"
// share a key, while a symbolic link keeps its own. A relative path depends on the working
// directory, which must then be the same at open and close.
std::string Key(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal().string();
}

void TellMissing() {
  std::function<void(int)> notice;
  {
    // Testing and clearing the flag under one lock lets a single thread tell the notice. The
    // function is copied out and called unlocked, so it may set or rearm the notice itself without
    // a deadlock.
    std::lock_guard guard(g_noticeLock);
    if (!g_noticeArmed) return;
    g_noticeArmed = false;
    notice = g_notice;
  }
  if (notice) {
    notice(IDS_DATABASE_MISSING);
  } else {
    CLogger::GetInstance()->Write(CLogger::WARNING, "%s", res::LoadText(IDS_DATABASE_MISSING).c_str());
  }
}

// SQLite numbers parameters from 1. Parameters left without a value read as null; a value without
// a parameter makes the bind fail.
bool Bind(sqlite3_stmt* stmt, std::span<const SqlValue> values) {
  int index = 1;
  for (const SqlValue& value : values) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the values need not
      // outlive it.
      rc = sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else if (const auto* integer = std::get_if<long long>(&value)) {
      rc = sqlite3_bind_int64(stmt, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(stmt, index, *real);
    } else {
      rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) return false;
    ++index;
  }
  return true;
}

// Prepares and binds; null when either fails. A text without a statement gives null
// with empty set.
sqlite3_stmt* Prepare(sqlite3* db, std::string_view sql, std::span<const SqlValue> values, bool& empty) {
  empty = false;
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a string_view need not end in a zero. The null tail pointer means
  // that text after the first statement is dropped unread.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  // Success without a statement means a blank text or a lone comment. ExecSql takes that as done,
  // CountRows and RunQuery as false.
  if (stmt == nullptr) {
    empty = true;
    return nullptr;
  }
  if (!Bind(stmt, values)) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return stmt;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // The text must be fetched before its size: the fetch may convert the value, and the byte count
  // then belongs to the converted text.
  const unsigned char* text = sqlite3_column_text(stmt, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

}  // namespace

std::filesystem::path SharedDatabasePath(const std::filesystem::path& dir) {
  return dir.empty() ? platform::ProgramFile("data") : dir / "data";
}

sqlite3* OpenSharedDatabase(std::filesystem::path& path, const std::filesystem::path& dir) {
  const std::filesystem::path file = SharedDatabasePath(dir);
  const std::string key = Key(file);
  {
    std::lock_guard guard(g_lock);
    auto it = g_connections.find(key);
    if (it != g_connections.end() && it->second.references > 0 && it->second.db) {
      ++it->second.references;
      path = file;
      return it->second.db;
    }
    // With an error_code, exists gives false instead of throwing, so a path that cannot be
    // examined also counts as missing.
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      sqlite3* db = nullptr;
      // Never SQLITE_OPEN_CREATE: the file comes with its tables.
      const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
      // A failed open can still hand back a handle that has to be closed; closing null does
      // nothing. The file exists here, so no notice is sent.
      if (rc != SQLITE_OK || db == nullptr) {
        sqlite3_close(db);
        return nullptr;
      }
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      g_connections[key] = TConnection{db, 1};
      path = file;
      return db;
    }
  }
  // Reached after g_lock is released, so the notice may itself use a shared database.
  TellMissing();
  return nullptr;
}

void CloseSharedDatabase(const std::filesystem::path& path) {
  std::lock_guard guard(g_lock);
  auto it = g_connections.find(Key(path));
  if (it == g_connections.end()) return;
  // With two holders the first close goes from 2 to 1 and the second to 0. Statements must be
  // finalized by then, because sqlite3_close refuses while one is left.
  if (--it->second.references <= 0) {
    sqlite3_close(it->second.db);
    g_connections.erase(it);
  }
}

int SharedDatabaseReferences(const std::filesystem::path& path) {
  std::lock_guard guard(g_lock);
  auto it = g_connections.find(Key(path));
  return it == g_connections.end() ? 0 : it->second.references;
}

// An empty function brings back the default, the warning in the log.
void SetDatabaseMissingNotice(std::function<void(int stringId)> notice) {
  std::lock_guard guard(g_noticeLock);
  g_notice = std::move(notice);
}

void RearmDatabaseMissingNotice() {
  std::lock_guard guard(g_noticeLock);
  g_noticeArmed = true;
}

// The reference changes hands without touching the count; clearing other keeps its destructor from
// releasing it a second time.
CDatabaseRef::CDatabaseRef(CDatabaseRef&& other) noexcept : db_(other.db_), path_(std::move(other.path_)) {
  other.db_ = nullptr;
  other.path_.clear();
}

CDatabaseRef& CDatabaseRef::operator=(CDatabaseRef&& other) noexcept {
  if (this != &other) {
    Release();
    db_ = other.db_;
    path_ = std::move(other.path_);
    other.db_ = nullptr;
    other.path_.clear();
  }
  return *this;
}

bool CDatabaseRef::Acquire(const std::filesystem::path& dir) {
  // The old reference goes first, so a sole holder acquiring the same file closes and reopens it,
  // and a failed Acquire leaves nothing held.
  Release();
  std::filesystem::path path;
  db_ = OpenSharedDatabase(path, dir);
  if (db_) path_ = std::move(path);
  return db_ != nullptr;
}

void CDatabaseRef::Release() {
  if (!db_) return;
  CloseSharedDatabase(path_);
  db_ = nullptr;
  path_.clear();
}

bool ExecSql(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values) {
  if (!db.IsOpen()) return false;
  bool empty = false;
  sqlite3_stmt* stmt = Prepare(db.Connection(), sql, values, empty);
  if (empty) return true;
  if (!stmt) return false;
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  // A select that yields a row stops at SQLITE_ROW and gives false.
  return rc == SQLITE_DONE;
}

CWriteBatch::CWriteBatch(const CDatabaseRef& db) {
  // Autocommit is on only outside a transaction. db_ takes no reference of its own, so the
  // CDatabaseRef must keep the connection open until the batch ends.
  if (db.IsOpen() && sqlite3_get_autocommit(db.Connection()) && ExecSql(db, "begin")) db_ = db.Connection();
}

CWriteBatch::~CWriteBatch() {
  if (db_ == nullptr || sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) == SQLITE_OK) return;
  // Copied before the rollback, which would replace the message.
  const std::string reason = sqlite3_errmsg(db_);
  sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Database rows were not stored: %s", reason.c_str());
}

bool CountRows(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values, int& count) {
  count = 0;
  if (!db.IsOpen()) return false;
  bool empty = false;
  sqlite3_stmt* stmt = Prepare(db.Connection(), sql, values, empty);
  if (!stmt) return false;
  while (sqlite3_step(stmt) == SQLITE_ROW) ++count;
  sqlite3_finalize(stmt);
  return true;
}

bool RunQuery(const CDatabaseRef& db, std::string_view sql, std::span<const SqlValue> values, TQueryResult& result,
              std::string* error) {
  if (!db.IsOpen()) return false;
  bool empty = false;
  sqlite3_stmt* stmt = Prepare(db.Connection(), sql, values, empty);
  if (!stmt) {
    if (error && !empty) *error = sqlite3_errmsg(db.Connection());
    return false;
  }
  result = TQueryResult{};
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const int n = sqlite3_column_count(stmt);
    if (result.columns.empty()) {
      for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        result.columns.emplace_back(name ? name : "");
      }
    }
    std::vector<std::string> row;
    row.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) row.push_back(ColumnText(stmt, i));
    result.rows.push_back(std::move(row));
  }
  // Rows read before the failure stay in result.
  if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db.Connection());
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}
