// The shipped line-table script, loaded as a new site would load it, serves the NG
// query through the ODBC link.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/line_database.h"

namespace {

using executor_test::StoreFixture;

std::string ShippedLineTables() {
    const std::filesystem::path script =
        std::filesystem::path(CV_TESTDATA).parent_path() / "app" / "executor" / "sql" / "line_tables.sql";
    std::ifstream in(script);
    // A script that can't be opened gives an empty string, which the test's search for the CREATE
    // TABLE text then reports.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ShippedLineSchema : public ::testing::Test, public StoreFixture {
protected:
    void TearDown() override {
        // Entries left in the list would show up in the next test. The cutter is null when an
        // assertion failed before it was made.
        if (cutter) cutter->TakeNgList(0);  // the pending list is process-wide
        cutter.reset();
        CLogger::DestroyInstance();
    }
    std::unique_ptr<DVCutter> cutter;
};

TEST_F(ShippedLineSchema, ScriptMakesTheTablesTheNgQueryReads) {
    const std::string script = ShippedLineTables();
    ASSERT_NE(script.find("CREATE TABLE SoftTableCopy"), std::string::npos);
    const std::filesystem::path path = dir / "line.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The doubled quote is SQL's way of writing Q'7, the code the first query must find through a
    // bound value.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO SoftTable VALUES ('Q''7', '2024-03-01', '1a0', '', '', '', '', '', '');"
                           "INSERT INTO SoftTableCopy VALUES (4, '', '2', '', '', '', '', '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the cutter opens the same file through ODBC, so the rows are on disk and no
    // lock is left.
    sqlite3_close(db);
    cutter = std::make_unique<DVCutter>(*store);
    cutter->SetLineDatabase(std::make_unique<COdbcLineDatabase>("DRIVER={SQLite3};Database=" + path.string() + ";"));

    // The file is written before each query to choose the lookup: mode 1 finds the row by the
    // code, mode 0 by the number 4.
    params::test::WriteFile(dir / "PrefDpa.ini", "[SQLServerPara]\nCheckScanCodeMode=1\n");
    EXPECT_EQ(cutter->QueryNgInfo("Q'7", 0), 1) << "a code holding a quote finds its row";
    // The text 1a0 gives one entry for each character, and the letter counts as 0.
    EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{1, 0, 0}));
    // Emptied so that the second list is checked on its own.
    cutter->TakeNgList(0);
    params::test::WriteFile(dir / "PrefDpa.ini", "[SQLServerPara]\nCheckScanCodeMode=0\n");
    EXPECT_EQ(cutter->QueryNgInfo("", 4), 1);
    EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{2})) << "empty columns add nothing";
}

}  // namespace
