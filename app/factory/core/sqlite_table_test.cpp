/*
 * Runs the table class and the shared connection functions against real database files in
 * temporary folders. The fixture arms the missing-file notice, collects the ids it sends and
 * prepares a database; the tests then open tables or references on it and judge by return values,
 * by the holder count and by reading rows back through Rows. Order matters inside a test, since
 * later checks build on rows and counts left by earlier steps.
 */
#include "app/factory/core/sqlite_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/factory/core/factory_test_util.h"

namespace {

using factory::test::CCommitCounter;
using factory::test::MakeDeliveredDatabase;
using factory::test::Rows;
using factory::test::RunSql;
using factory::test::TempDir;

class SqliteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The armed flag belongs to the process, so a test that used up the notice would otherwise
    // silence it for the next one.
    RearmDatabaseMissingNotice();
    SetDatabaseMissingNotice([this](int id) { notices.push_back(id); });
    MakeDeliveredDatabase(dir.Path());
  }
  // The installed function points at this fixture and must be gone before the fixture is
  // destroyed.
  void TearDown() override { SetDatabaseMissingNotice({}); }

  TempDir dir;
  std::vector<int> notices;
};

TEST_F(SqliteTableTest, StatementGateLetsOnlyLowerCaseWritesThrough) {
  CSqliteTable table(dir.Path());
  ASSERT_TRUE(table.Open("OpLog"));
  struct Case {
    const char* statement;
    bool runs;
  } cases[] = {
      {"insert into OpLog values('a','b','c')", true},
      {"INSERT into OpLog values('a','b','c')", false},
      {" insert into OpLog values('a','b','c')", false},
      {"select * from OpLog", false},
      {"drop table OpLog", false},
      {"", false},
      {"update OpLog set AlarmLevel='x'", true},
      {"delete from OpLog where AlarmLevel='none'", true},
      {"insert into NoSuchTable values(1)", false},  // passes the gate, fails to prepare
  };
  // The cases run in order on one table: the insert stores a, b, c, the update turns the level
  // into x, and the delete looks for "none". It matches no row but still returns true, because it
  // ran to completion.
  for (const Case& c : cases) EXPECT_EQ(table.Execute(c.statement), c.runs) << c.statement;
  EXPECT_EQ(Rows(dir.Path(), "select * from OpLog"), (std::vector<std::vector<std::string>>{{"a", "b", "x"}}));
  // The table is still listed, so the drop never reached the database.
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from sqlite_master where name='OpLog'")[0][0], "1");
}

TEST_F(SqliteTableTest, OnlyTheFirstStatementOfATextRuns) {
  CSqliteTable table(dir.Path());
  ASSERT_TRUE(table.Open("OpLog"));
  EXPECT_TRUE(table.Execute("insert into OpLog values('a','b','c'); drop table QRLog"));
  // The insert ran and the drop behind it did not: with QRLog gone, this query would have nothing
  // to count.
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from QRLog")[0][0], "0");
}

TEST_F(SqliteTableTest, ClosedTableRefusesEverything) {
  CSqliteTable table(dir.Path());
  std::string columns;
  EXPECT_FALSE(table.Execute("insert into OpLog values('a','b','c')"));
  EXPECT_FALSE(table.GetColumnList(&columns));
  EXPECT_EQ(table.GetRowCount(), -1);
  table.Close();  // closing a closed table does nothing
  EXPECT_EQ(SharedDatabaseReferences(dir / "data"), 0);
}

TEST_F(SqliteTableTest, ColumnListOfAnEmptyTable) {
  CSqliteTable table(dir.Path());
  // The blank lands at the end of "select * from OpLog ", where SQL ignores it.
  ASSERT_TRUE(table.Open("OpLog "));  // a trailing blank is carried along harmlessly
  std::string columns;
  int count = 0;
  ASSERT_TRUE(table.GetColumnList(&columns, &count));
  EXPECT_EQ(columns, "(HappenTime,AlarmStype,AlarmLevel)");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(table.GetRowCount(), 0);

  CSqliteTable missing(dir.Path());
  ASSERT_TRUE(missing.Open("NoSuchTable"));  // the table is not checked on open
  // The name meets the database only here, when the select is compiled, and that fails.
  EXPECT_FALSE(missing.GetColumnList(&columns, &count));
}

TEST_F(SqliteTableTest, ConnectionIsCountedAcrossTables) {
  const auto file = dir / "data";
  // Held by pointer so that reset can destroy the table, which shows that the destructor gives its
  // reference back.
  auto first = std::make_unique<CSqliteTable>(dir.Path());
  auto second = std::make_unique<CSqliteTable>(dir.Path());
  ASSERT_TRUE(first->Open("OpLog"));
  ASSERT_TRUE(second->Open("QRLog"));
  EXPECT_EQ(SharedDatabaseReferences(file), 2);
  EXPECT_EQ(first->Database().Connection(), second->Database().Connection());  // one connection
  EXPECT_TRUE(first->Open("CapLog"));                                  // reopening releases the old reference first
  // The reopening went from 2 to 1 and back to 2; the second table kept the connection open
  // meanwhile.
  EXPECT_EQ(SharedDatabaseReferences(file), 2);
  first.reset();
  EXPECT_EQ(SharedDatabaseReferences(file), 1);
  EXPECT_TRUE(second->Execute("insert into QRLog values('t','code')"));
  second->Close();
  EXPECT_EQ(SharedDatabaseReferences(file), 0);
  EXPECT_FALSE(second->IsOpen());
  CSqliteTable third(dir.Path());
  ASSERT_TRUE(third.Open("QRLog"));
  EXPECT_EQ(SharedDatabaseReferences(file), 1);
  // The count had dropped to 0, so this is a newly opened connection, and the row written through
  // the old one is read from the file.
  EXPECT_EQ(third.GetRowCount(), 1);
}

TEST_F(SqliteTableTest, MissingFileIsReportedOnceAndNeverCreated) {
  TempDir empty;
  CSqliteTable a(empty.Path()), b(empty.Path());
  EXPECT_FALSE(a.Open("OpLog"));
  EXPECT_FALSE(b.Open("OpLog"));
  // The first failure clears the armed flag, so the second adds no id.
  EXPECT_EQ(notices, std::vector<int>{32984});
  EXPECT_EQ(SharedDatabaseReferences(empty / "data"), 0);
  EXPECT_FALSE(std::filesystem::exists(empty / "data"));

  MakeDeliveredDatabase(empty.Path());  // the file turns up: the next open works
  // A failed open leaves no entry behind, so this one looks at the disk again.
  EXPECT_TRUE(a.Open("OpLog"));
  EXPECT_EQ(SharedDatabaseReferences(empty / "data"), 1);
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SqliteTableTest, UnreadableFileFailsSilently) {
  TempDir other;
  // A folder passes the exists check, so it is SQLite that refuses it, and that branch sends no
  // notice.
  std::filesystem::create_directory(other / "data");  // a folder where the file should be
  CSqliteTable table(other.Path());
  EXPECT_FALSE(table.Open("OpLog"));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(SharedDatabaseReferences(other / "data"), 0);
}

TEST_F(SqliteTableTest, CellReadsAreBoundedByTheRows) {
  // One has a single column and Two has two, one short of what GetCellText and GetCellBlob need
  // respectively.
  RunSql(dir.Path(),
         "create table One (a text); insert into One values('x');"
         "create table Two (a text, b text); insert into Two values('1','first');");
  CSqliteTable usr(dir.Path());
  ASSERT_TRUE(usr.Open("usr"));
  std::string text, bytes;
  struct Case {
    int row;
    bool ok;
    const char* name;
  } cases[] = {{0, false, ""}, {1, true, "admin"}, {3, true, "operator"}, {4, false, ""}, {-1, false, ""}};
  // The table has three rows, so 0, 4 and -1 are out of range. Clearing text first shows that a
  // refused read writes nothing into it.
  for (const Case& c : cases) {
    text.clear();
    EXPECT_EQ(usr.GetCellText(c.row, text), c.ok) << c.row;
    EXPECT_EQ(text, c.name) << c.row;
  }
  ASSERT_TRUE(usr.GetCellBlob(1, bytes));
  EXPECT_EQ(bytes, "81DC9BDB52D04DC20036DBD8313ED055");
  ASSERT_TRUE(usr.GetCellBlob(3, bytes));
  EXPECT_EQ(bytes, "");  // empty password

  CSqliteTable empty(dir.Path()), one(dir.Path()), two(dir.Path());
  ASSERT_TRUE(empty.Open("OpLog"));
  ASSERT_TRUE(one.Open("One"));
  ASSERT_TRUE(two.Open("Two"));
  // Refused for want of a row; the next two have a row but only one column.
  EXPECT_FALSE(empty.GetCellText(1, text));
  EXPECT_FALSE(one.GetCellText(1, text));
  EXPECT_FALSE(one.GetCellBlob(1, bytes));
  EXPECT_TRUE(two.GetCellText(1, text));
  EXPECT_EQ(text, "first");
  // No third column: no stored value to read (an empty one would let any password in).
  EXPECT_FALSE(two.GetCellBlob(1, bytes));
}

TEST_F(SqliteTableTest, RowCountIsCachedUntilClose) {
  CSqliteTable table(dir.Path());
  ASSERT_TRUE(table.Open("QRLog"));
  EXPECT_EQ(table.GetRowCount(), 0);
  ASSERT_TRUE(table.Execute("insert into QRLog values('t','c')"));
  // The cache still says 0 although the row is stored. Close forgets it, and the count after
  // reopening scans the table again.
  EXPECT_EQ(table.GetRowCount(), 0);
  table.Close();
  ASSERT_TRUE(table.Open("QRLog"));
  EXPECT_EQ(table.GetRowCount(), 1);
}

TEST_F(SqliteTableTest, ExecSqlAndCountRows) {
  CDatabaseRef db;
  ASSERT_TRUE(db.Acquire(dir.Path()));
  EXPECT_FALSE(ExecSql(db, "select * from usr"));  // yields a row
  EXPECT_TRUE(ExecSql(db, ""));                    // no statement at all
  EXPECT_TRUE(ExecSql(db, "insert into QRLog values(?, ?)", std::vector<SqlValue>{std::string("t"), 5LL}));
  // There is no second parameter for the value 2, so binding fails and the statement is never
  // stepped.
  EXPECT_FALSE(ExecSql(db, "insert into QRLog values(?)", std::vector<SqlValue>{1LL, 2LL}));  // too many values

  int count = -1;
  EXPECT_TRUE(CountRows(db, "select * from uac where usrid=?", std::vector<SqlValue>{1LL}, count));
  EXPECT_EQ(count, 3);
  // count still holds 3 from the query above, so the 0 that follows shows that a failed prepare
  // resets it.
  EXPECT_FALSE(CountRows(db, "select * from nothing", {}, count));
  EXPECT_EQ(count, 0);
  // abs() of the smallest integer fails at the third row: the two rows before stand.
  RunSql(dir.Path(), "create table N (v integer); insert into N values(1),(2),(-9223372036854775808),(4);");
  EXPECT_TRUE(CountRows(db, "select abs(v) from N", {}, count));
  // The failing step ends the loop, so the fourth row is never reached.
  EXPECT_EQ(count, 2);

  CDatabaseRef closed;
  EXPECT_FALSE(ExecSql(closed, "insert into QRLog values('a','b')"));
  EXPECT_FALSE(CountRows(closed, "select * from uac", {}, count));
}

TEST_F(SqliteTableTest, WriteBatchCommitsOnceAndOnlyItsOwnTransaction) {
  CDatabaseRef db;
  ASSERT_TRUE(db.Acquire(dir.Path()));
  const CCommitCounter commits(db.Connection());
  const std::vector<SqlValue> row{std::string("t"), std::string("c")};
  {
    const CWriteBatch batch(db);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ExecSql(db, "insert into QRLog values(?, ?)", row));
    // The five inserts are waiting in the batch's transaction; without it each would have been a
    // commit of its own.
    EXPECT_EQ(commits.Commits(), 0);
  }
  EXPECT_EQ(commits.Commits(), 1);
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from QRLog"), (std::vector<std::vector<std::string>>{{"5"}}));

  // Inside a transaction already: the batch leaves the commit to its owner.
  ASSERT_TRUE(ExecSql(db, "begin"));
  { const CWriteBatch batch(db); }
  // Zero means that the transaction begun above is still open after the batch has ended.
  EXPECT_EQ(sqlite3_get_autocommit(db.Connection()), 0);
  ASSERT_TRUE(ExecSql(db, "commit"));

  const CDatabaseRef closed;
  const CWriteBatch nothing(closed);  // no connection: nothing to begin or end
}

TEST_F(SqliteTableTest, WriteBatchThatCannotCommitFreesTheConnection) {
  CDatabaseRef db;
  ASSERT_TRUE(db.Acquire(dir.Path()));
  // Lets the commit give up after about 20 ms instead of the five seconds set when the connection
  // was opened.
  sqlite3_busy_timeout(db.Connection(), 20);
  // Another program reading the file keeps the commit from taking it.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data").c_str(), &reader), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "select * from uac", -1, &read, nullptr), SQLITE_OK);
  // Stepped once and left unfinished, the select keeps its read lock until it is finalized below.
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  const std::vector<SqlValue> row{std::string("t"), std::string("lost")};
  {
    const CWriteBatch batch(db);
    // True says that the row joined the transaction, not that it is stored; the commit is tried
    // when the block ends.
    EXPECT_TRUE(ExecSql(db, "insert into QRLog values(?, ?)", row));
  }
  // The lock has to go before the next insert, which commits by itself and would be blocked as
  // well.
  sqlite3_finalize(read);
  sqlite3_close(reader);
  // Rolled back, not left open for every later write to join.
  EXPECT_EQ(sqlite3_get_autocommit(db.Connection()), 1);
  EXPECT_TRUE(ExecSql(db, "insert into QRLog values(?, ?)", std::vector<SqlValue>{std::string("t"), std::string("kept")}));
  // Only the later row is there: the rollback took "lost" with it.
  EXPECT_EQ(Rows(dir.Path(), "select QRCode from QRLog"), (std::vector<std::vector<std::string>>{{"kept"}}));
  sqlite3_busy_timeout(db.Connection(), 5000);
}

TEST_F(SqliteTableTest, QueryKeepsTheContentWhenItCannotRun) {
  CSqliteTable table(dir.Path());
  ASSERT_TRUE(table.Open("uac"));
  TQueryResult result;
  std::string error;
  ASSERT_TRUE(table.Query("select usrid, uacid from uac where usrid=?", std::vector<SqlValue>{3LL}, result, &error));
  EXPECT_EQ(result.columns, (std::vector<std::string>{"usrid", "uacid"}));
  // Values come back as texts, even though the query bound its parameter as an integer.
  EXPECT_EQ(result.rows, (std::vector<std::vector<std::string>>{{"3", "310"}}));

  EXPECT_FALSE(table.Query("select from", {}, result, &error));
  EXPECT_FALSE(error.empty());
  // The row of the first query is still there, because result is replaced only after the statement
  // has been prepared.
  EXPECT_EQ(result.rows.size(), 1u);  // unchanged

  ASSERT_TRUE(table.Query("select * from uac where usrid=9", {}, result));
  // This query does run, so the old content goes; column names are read with the first row, and
  // there was none.
  EXPECT_TRUE(result.columns.empty());
  EXPECT_TRUE(result.rows.empty());
}

}  // namespace
