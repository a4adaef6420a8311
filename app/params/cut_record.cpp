#include "app/params/cut_record.h"

#include <sqlite3.h>

#include <charconv>
#include <mutex>
#include <optional>
#include <string>

#include "app/shell/core/logger.h"

namespace {

// One statement at a time on the connection: the executor saves from its thread,
// the record dialog clears from the UI thread.
std::mutex g_dbMutex;

std::optional<long long> WholeNumber(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    long long value = 0;
    const char* first = text.data() + begin + (text[begin] == '+' ? 1 : 0);
    const char* last = text.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

}  // namespace

CCutRecord::CCutRecord(const std::filesystem::path& dir) : CParaInfo(dir, "data") {}

void CCutRecord::SetDefaults()
{
    for (ParaText* field : {&FileName, &Runtime, &StartTime, &EndTime, &Drills}) field->Set({});
}

CDBCutRecord::CDBCutRecord(const std::filesystem::path& dir) : CCutRecord(dir)
{
    int rc = sqlite3_open_v2(Path().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot open the database %s: %s", Path().c_str(),
                                          db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* create =
        "create table if not exists CutRecord "
        "(StartTime text, EndTime text, FileName text, Runtime number, Drills number)";
    if (sqlite3_exec(db_, create, nullptr, nullptr, nullptr) != SQLITE_OK)
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot create the table CutRecord: %s",
                                          sqlite3_errmsg(db_));
}

CDBCutRecord::~CDBCutRecord() { sqlite3_close(db_); }

int CDBCutRecord::Save()
{
    if (!db_) return 0;
    auto runtime = WholeNumber(Runtime.Get());
    auto drills = WholeNumber(Drills.Get());
    if (!runtime || !drills) return 0;
    const std::string start = StartTime.Get(), end = EndTime.Get(), file = FileName.Get();

    std::lock_guard<std::mutex> lock(g_dbMutex);
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "insert into CutRecord (StartTime, EndTime, FileName, Runtime, Drills) values (?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cut record not saved: %s", sqlite3_errmsg(db_));
        return 0;
    }
    sqlite3_bind_text(stmt, 1, start.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, end.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 4, *runtime);
    sqlite3_bind_int64(stmt, 5, *drills);
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cut record not saved: %s", sqlite3_errmsg(db_));
        return 0;
    }
    return 1;
}

int CDBCutRecord::ClearAll()
{
    if (!db_) return 1;
    std::lock_guard<std::mutex> lock(g_dbMutex);
    sqlite3_exec(db_, "delete from CutRecord", nullptr, nullptr, nullptr);
    return 1;
}
