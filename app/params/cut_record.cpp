/*
 * Stores the fields of one finished job as a row of an SQLite table. The constructor keeps the
 * table in table_ only once it has opened, so a null table_ marks a record without a database, and
 * Save and ClearAll then touch nothing. Save inserts only when both numeric texts parse as
 * integers.
 */
#include "app/params/cut_record.h"

#include <sqlite3.h>

#include <charconv>
#include <optional>
#include <string>

#include "app/factory/core/sqlite_table.h"
#include "app/shell/core/logger.h"

namespace {

// Blanks around the number are allowed, other text is not: " 12 " gives 12, while "1+1", "12.5"
// and blank text give nullopt.
std::optional<long long> WholeNumber(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    long long value = 0;
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
    const char* first = text.data() + begin + (text[begin] == '+' ? 1 : 0);
    const char* last = text.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Parsing stops at the first unusable character, so ptr short of last means trailing text; ec
    // reports a value too large for long long.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// SQLite's message describes the connection's latest call, so ask for it before running another
// statement.
const char* ErrorText(const CSqliteTable& table)
{
    return table.IsOpen() ? sqlite3_errmsg(table.Database().Connection()) : "the database is closed";
}

}  // namespace

CCutRecord::CCutRecord(const std::filesystem::path& dir) : CParaInfo(dir, "data") {}

void CCutRecord::SetDefaults()
{
    for (ParaText* field : {&FileName, &Runtime, &StartTime, &EndTime, &Drills}) field->Set({});
}

CDBCutRecord::CDBCutRecord(const std::filesystem::path& dir) : CCutRecord(dir)
{
    auto table = std::make_unique<CSqliteTable>(Path().parent_path());
    if (!table->Open("CutRecord")) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot open the database %s", Path().c_str());
        return;
    }
    table_ = std::move(table);
    const char* create =
        "create table if not exists CutRecord "
        "(StartTime text, EndTime text, FileName text, Runtime number, Drills number)";
    if (!ExecSql(table_->Database(), create))
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot create the table CutRecord: %s", ErrorText(*table_));
}

// Defined here because unique_ptr needs the complete CSqliteTable to delete it, and the header
// only declares that class.
CDBCutRecord::~CDBCutRecord() = default;

int CDBCutRecord::Save()
{
    if (!table_) return 0;
    auto runtime = WholeNumber(Runtime.Get());
    auto drills = WholeNumber(Drills.Get());
    if (!runtime || !drills) return 0;
    const SqlValue values[] = {StartTime.Get(), EndTime.Get(), FileName.Get(), *runtime, *drills};
    // Named columns and bound values: any file name is stored as it is.
    const std::string sql =
        "insert into CutRecord (StartTime, EndTime, FileName, Runtime, Drills) values (?, ?, ?, ?, ?)";
    if (!table_->Execute(sql, values)) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cut record not saved: %s", ErrorText(*table_));
        return 0;
    }
    return 1;
}

int CDBCutRecord::ClearAll()
{
    if (table_) table_->Execute("delete from CutRecord");
    return 1;
}
