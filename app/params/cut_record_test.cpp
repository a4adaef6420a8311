/*
 * Checks CDBCutRecord against real SQLite files in temporary directories. MakeDatabase prepares
 * the file, Fill sets valid fields, and Rows reads the table back through its own connection, so
 * the results do not depend on the class under test. The file has to be made before the record,
 * which opens an existing database but does not create one.
 */
#include "app/params/cut_record.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/params/test_util.h"

namespace {

using params::test::TempDir;

// Creates the database file "data" with the given schema.
void MakeDatabase(const std::filesystem::path& file, const char* schema)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // A null schema leaves a database without tables, which makes the record's constructor create
    // CutRecord itself.
    if (schema) {
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

std::vector<std::vector<std::string>> Rows(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select StartTime, EndTime, FileName, Runtime, Drills from CutRecord", -1, &stmt,
                       nullptr);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        // SQLite converts the numeric columns to text here, so a stored 61 compares as "61".
        for (int i = 0; i < 5; ++i) row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void Fill(CCutRecord& r, const std::string& file)
{
    r.FileName = file;
    r.StartTime = std::string("2026-01-02 03:04:05");
    r.EndTime = std::string("2026-01-02 03:05:06");
    r.Runtime = std::string("61");
    r.Drills = std::string("12");
}

TEST(CutRecordTest, FileNameWithQuotesAndSemicolonsIsStoredUnchanged)
{
    TempDir dir;
    MakeDatabase(dir / "data", nullptr);  // the table is created on first use
    // Pasted into the SQL text, the single quote would end the literal and the rest would be read
    // as a statement; the bound value must come back byte for byte.
    const std::string name = "D:\\jobs\\a\"b'; drop table CutRecord; --\".cvn";
    {
        CDBCutRecord record(dir.Path());
        ASSERT_TRUE(record.HasDatabase());
        Fill(record, name);
        ASSERT_EQ(record.Save(), 1);
    }
    auto rows = Rows(dir / "data");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2026-01-02 03:04:05", "2026-01-02 03:05:06", name, "61", "12"}));
}

TEST(CutRecordTest, ColumnsAreNamedNotPositional)
{
    TempDir dir;
    // The columns stand in another order than in the class's own create statement, so an insert by
    // position would put StartTime into Drills.
    MakeDatabase(dir / "data",
                 "create table CutRecord (Drills number, FileName text, Runtime number, EndTime text, StartTime text)");
    CDBCutRecord record(dir.Path());
    Fill(record, "job.cvn");
    ASSERT_EQ(record.Save(), 1);
    EXPECT_EQ(Rows(dir / "data")[0][2], "job.cvn");
}

TEST(CutRecordTest, IncompleteRecordsAreRefused)
{
    TempDir dir;
    MakeDatabase(dir / "data", nullptr);
    CDBCutRecord record(dir.Path());
    EXPECT_EQ(record.Save(), 0);  // fresh record: empty numbers
    Fill(record, "x");
    record.Runtime = std::string("1+1");
    // Parsing "1+1" stops at the plus sign, so Save returns before it reaches the insert.
    EXPECT_EQ(record.Save(), 0);
    record.SetDefaults();
    EXPECT_EQ(record.FileName.Get(), "");
    EXPECT_TRUE(Rows(dir / "data").empty());
}

TEST(CutRecordTest, ClearAllAndMissingDatabase)
{
    TempDir dir;
    MakeDatabase(dir / "data", nullptr);
    CDBCutRecord record(dir.Path());
    EXPECT_EQ(record.ClearAll(), 1);  // empty table
    Fill(record, "a");
    ASSERT_EQ(record.Save(), 1);
    // Save leaves the fields as they are and inserts again, so two calls give two equal rows.
    ASSERT_EQ(record.Save(), 1);
    EXPECT_EQ(Rows(dir / "data").size(), 2u);
    EXPECT_EQ(record.ClearAll(), 1);
    EXPECT_TRUE(Rows(dir / "data").empty());

    TempDir none;
    CDBCutRecord missing(none.Path());
    EXPECT_FALSE(missing.HasDatabase());
    Fill(missing, "a");
    // The fields are valid here, so the 0 comes from the null table_ and not from the number
    // check.
    EXPECT_EQ(missing.Save(), 0);
    EXPECT_EQ(missing.ClearAll(), 1);
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_FALSE(std::filesystem::exists(none / "data"));  // never created
}

}  // namespace
