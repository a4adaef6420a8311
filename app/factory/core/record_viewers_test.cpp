/*
 * Runs the log writers and their viewers against a real SQLite database in a temporary folder,
 * under a virtual clock that makes stamped times and default ranges predictable. Rows go in
 * through a writer or as plain SQL, and are checked by reading the tables directly or through a
 * viewer's Query, list, totals and export. Deleting goes the other way: a viewer's Reset runs the
 * callback it was given, which calls the writer. The refusal paths are reached with a folder that
 * has no database and with tables dropped while a writer still holds them.
 */
#include "app/factory/core/record_viewers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/factory/core/cap_log_writer.h"
#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/record_writers.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::RunSql;
using factory::test::TempDir;
using Table = std::vector<std::vector<std::string>>;

class RecordViewersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This moment stamps the rows the writers date themselves, and the viewers' default range
    // counts back from it.
    clock.SetLocalTime({2024, 5, 20, 12, 0, 0, 0, 1});
    MakeDeliveredDatabase(dir.Path());
  }

  platform::VirtualClock clock;
  // Built from clock, so it must be declared after it; it is then also destroyed first.
  platform::ScopedClock scoped{clock};
  TempDir dir;
};

TEST_F(RecordViewersTest, WritersStoreTheirFieldsByPosition) {
  COpLogWriter op(dir.Path());
  op.SetTime("2024-05-20 12:00:00");
  // Quotes and a semicolon would end a literal pasted into the statement; as bound values they
  // come back unchanged.
  op.SetMessage("a \"quoted\"; text");
  op.SetLevel("警告");
  EXPECT_EQ(op.Insert(), 1);
  CQRLogWriter qr(dir.Path());
  EXPECT_EQ(qr.Log("QR-'1'\";x"), 1);
  // SetCode cuts this to 99 characters. The time is still the one Log set, because Insert does not
  // refresh it, so both rows carry the same stamp.
  qr.SetCode(std::string(150, 'c'));
  EXPECT_EQ(qr.Insert(), 1);
  EXPECT_EQ(Rows(dir.Path(), "select * from OpLog"), (Table{{"2024-05-20 12:00:00", "a \"quoted\"; text", "警告"}}));
  EXPECT_EQ(Rows(dir.Path(), "select * from QRLog"),
            (Table{{"2024-05-20 12:00:00", "QR-'1'\";x"}, {"2024-05-20 12:00:00", std::string(99, 'c')}}));

  // A table whose columns do not match the fields takes no row.
  RunSql(dir.Path(), "drop table QRLog; create table QRLog (HappenTime text)");
  EXPECT_EQ(qr.Log("x"), 0);
}

TEST_F(RecordViewersTest, QueryListsTheRangeInTimeOrderBoundsIncluded) {
  // One row lies a second before the range, one a second after it and two exactly on its bounds.
  // They are inserted out of time order, so the sorted result cannot come from the insertion
  // order.
  RunSql(dir.Path(),
         "insert into OpLog values('2024-05-13 11:59:59','before','警告'),"
         "('2024-05-20 12:00:00','at end','一般信息'),('2024-05-13 12:00:00','at start','警告'),"
         "('2024-05-20 12:00:01','after','警告'),('2024-05-15 08:00:00','none','');");
  COpLogViewerRules viewer(1, {}, dir.Path());
  // The range is already set before the first Query: 20 May less seven days is 13 May, at the same
  // time of day.
  EXPECT_EQ(viewer.From().day, 13);  // seven days before now
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.List().Content().columns, (std::vector<std::string>{"产生时间", "信息类型", "信息级别"}));
  EXPECT_EQ(viewer.List().Content().rows, (Table{{"2024-05-13 12:00:00", "at start", "警告"},
                                                 {"2024-05-15 08:00:00", "none", ""},
                                                 {"2024-05-20 12:00:00", "at end", "一般信息"}}));

  // The rows "before" and "after" have this level too but lie outside the range, so one row is
  // left: the filter narrows the range and does not replace it.
  viewer.SetLevelFilter("警告");
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.RowCount(), 1);
  // This text lifts the filter instead of being matched, so the row with an empty level counts
  // again.
  viewer.SetLevelFilter("所有");
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.RowCount(), 3);

  // English titles hold blanks; they stay column titles.
  COpLogViewerRules english(3, {}, dir.Path());
  ASSERT_TRUE(english.Query());
  EXPECT_EQ(english.List().Content().columns, (std::vector<std::string>{"Happen time", "Info stype", "Info level"}));

  // An empty range empties the list, titles included.
  viewer.SetRange({2020, 1, 1, 0, 0, 0, 0, 0}, {2020, 1, 2, 0, 0, 0, 0, 0});
  // A range without rows is still a successful query, unlike a missing database, where Query
  // returns false.
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.RowCount(), 0);
  EXPECT_TRUE(viewer.List().Content().columns.empty());
}

TEST_F(RecordViewersTest, ExportWritesTitlesAndNumberedRows) {
  RunSql(dir.Path(), "insert into QRLog values('2024-05-19 10:00:00','A1'),('2024-05-19 11:00:00','二维码B');");
  CQRLogViewerRules viewer(1, {}, dir.Path());
  // Empty is a result of its own, but the file is created all the same, with no content.
  EXPECT_EQ(viewer.Export(dir / "empty.csv"), EExportResult::Empty);  // nothing queried yet
  EXPECT_TRUE(std::filesystem::exists(dir / "empty.csv"));
  EXPECT_EQ(ReadFile(dir / "empty.csv"), "");
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.Export(dir / "qr.csv"), EExportResult::Saved);
  // The number title is followed by a comma and two tabs and the other titles by a comma and
  // three; in the rows each value after the number has two. Lines end in CR LF, and the file is
  // GBK, so the expected text is converted before comparing.
  const std::string expected =
      "No.,\t\t产生时间,\t\t\t二维码,\t\t\t\r\n"
      "1,\t\t2024-05-19 10:00:00,\t\tA1,\t\t\r\n"
      "2,\t\t2024-05-19 11:00:00,\t\t二维码B,\t\t\r\n";
  EXPECT_EQ(ReadFile(dir / "qr.csv"), *platform::Utf8ToGbk(expected));
  EXPECT_EQ(viewer.Export(""), EExportResult::NoFileName);
  // Missing parent folders are not created for the export; the open simply fails.
  EXPECT_EQ(viewer.Export(dir / "no" / "such" / "x.csv"), EExportResult::OpenFailed);
  EXPECT_EQ(viewer.ExportFileName(), "OpLog.csv");
}

TEST_F(RecordViewersTest, QrResetEmptiesTheQrLogOnly) {
  RunSql(dir.Path(),
         "insert into QRLog values('2024-05-19 10:00:00','A1');"
         "insert into OpLog values('2024-05-19 10:00:00','kept','警告');");
  CQRLogWriter qr(dir.Path());
  COpLogWriter op(dir.Path());
  // The lambda captures the writer by reference, so the writer must outlive the viewer.
  CQRLogViewerRules qrViewer(
      1, [&] { qr.DeleteAll(); }, dir.Path());
  ASSERT_TRUE(qrViewer.Query());
  EXPECT_EQ(qrViewer.RowCount(), 1);
  qrViewer.Reset();
  EXPECT_EQ(qrViewer.RowCount(), 0);
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from QRLog"), (Table{{"0"}}));
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog"), (Table{{"1"}}));

  COpLogViewerRules opViewer(
      1, [&] { op.DeleteAll(); }, dir.Path());
  // Reset needs no earlier Query to empty the table.
  opViewer.Reset();
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog"), (Table{{"0"}}));
}

TEST_F(RecordViewersTest, ClearAllEmptiesTheOperationLogOnlyAndReportsARefusal) {
  RunSql(dir.Path(),
         "insert into QRLog values('2024-05-19 10:00:00','A1');"
         "insert into OpLog values('2024-05-19 10:00:00','gone','警告');");
  COpLogWriter op(dir.Path());
  op.SetMessage("kept in the row fields");
  // The result says that the statement ran, not how many rows went, which is why the second call
  // on an empty table gives 1 as well.
  EXPECT_EQ(op.ClearAll(), 1);
  EXPECT_EQ(op.ClearAll(), 1) << "an empty log stays empty";
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog"), (Table{{"0"}}));
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from QRLog"), (Table{{"1"}}));
  EXPECT_EQ(op.Message(), "kept in the row fields");

  TempDir none;
  RearmDatabaseMissingNotice();
  // The silent handler must be in place before the writer is built, since its constructor is what
  // tries to open the database.
  SetDatabaseMissingNotice([](int) {});
  COpLogWriter closed(none.Path());
  EXPECT_EQ(closed.ClearAll(), 0) << "no database: refused, and said so";
  // The writer still holds an open table here, so this reaches the other way to 0: the delete
  // statement itself fails.
  RunSql(dir.Path(), "drop table OpLog");
  EXPECT_EQ(op.ClearAll(), 0) << "the statement refused";

  // The refusal's log line speaks the interface language; the viewer's answer stays 1.
  struct ClearRefusalLog : ICustomOutputDest {
    std::vector<std::string> lines;
    void output(const std::string& text, int level) override {
      // Lines of other levels are dropped, so the last line kept is an error line.
      if (level == CLogger::ERROR) lines.push_back(text);
    }
  } log;
  CLogger::GetInstance()->SetSink(&log);
  // The interface language is shared state outside the fixture, so it is put back after the loop.
  const int kept = res::InterfaceLanguage();
  const std::pair<int, const char*> texts[] = {
      {0, "The operation log could not be cleared"}, {1, "操作日志无法清空"}, {2, "操作日誌無法清空"}};
  for (const auto& [language, text] : texts) {
    res::SetInterfaceLanguage(language);
    log.lines.clear();
    // DeleteAll drops the result of ClearAll and answers 1, but the refusal is still logged on
    // each call.
    EXPECT_EQ(op.DeleteAll(), 1);
    ASSERT_FALSE(log.lines.empty()) << language;
    EXPECT_NE(log.lines.back().find(text), std::string::npos) << log.lines.back();
  }
  res::SetInterfaceLanguage(kept);
  // The sink is a local object, so the logger must let go of it before the test returns.
  CLogger::GetInstance()->SetSink(nullptr);
}

TEST_F(RecordViewersTest, MissingDatabaseLeavesTheListAsItWas) {
  TempDir none;
  RearmDatabaseMissingNotice();
  SetDatabaseMissingNotice([](int) {});
  COpLogViewerRules viewer(1, {}, none.Path());
  EXPECT_FALSE(viewer.Query());
  EXPECT_EQ(viewer.RowCount(), 0);
  COpLogWriter op(none.Path());
  // Without a database the writer holds no table, so Insert gives 0 while DeleteAll still gives 1.
  EXPECT_EQ(op.Insert(), 0);
  EXPECT_EQ(op.DeleteAll(), 1);
  SetDatabaseMissingNotice({});
}

TEST_F(RecordViewersTest, CapLogRecordAndTotals) {
  CCapLogWriter cap(dir.Path());
  EXPECT_EQ(cap.Insert(), 1);  // nothing begun: no row due
  cap.Begin("D:\\jobs\\a\"b.cvn", "3", "100.000*50.000");
  cap.Update([](TCapLogFields& f) {
    f.area = "12.500:3456.78";
    f.power = "1:50.00;2:60.00;";
    f.freq = "1:30;";
    f.speed = "1:500;";
    f.cutCount = "1:1*2;";
  });
  // The clock counts in milliseconds: 93784 seconds times 1000. The use time keeps only what
  // exceeds whole days, so 26:03:04 is stored as 02:03:04.
  clock.Advance((26LL * 3600 + 3 * 60 + 4) * 1000);  // 1 day, 2 h, 3 min, 4 s
  EXPECT_EQ(cap.Insert(), 1);
  EXPECT_EQ(cap.Fields().useTime, "02:03:04");
  cap.Begin("b.cvn", "2", "10*10");
  cap.Update([](TCapLogFields& f) { f.area = "1.250"; });
  EXPECT_EQ(cap.Insert(), 1);
  cap.Begin("c.cvn", "0", "1*1");
  EXPECT_EQ(cap.Insert(), 1);  // count 0: stores nothing
  // The stored time is that of Begin, not of Insert, which ran more than a day later on the
  // virtual clock.
  EXPECT_EQ(Rows(dir.Path(), "select * from CapLog where FileName like 'D:%'"),
            (Table{{"2024-05-20 12:00:00", "D:\\jobs\\a\"b.cvn", "02:03:04", "3", "100.000*50.000", "12.500:3456.78",
                    "1:50.00;2:60.00;", "1:30;", "1:500;", "1:1*2;"}}));
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from CapLog"), (Table{{"2"}}));

  // Built after the clock moved to 21 May 14:03:04, so its seven days cover both rows, the second
  // one lying right on the upper bound.
  CCapLogViewerRules viewer(
      1, true, [&] { cap.DeleteAll(); }, dir.Path());
  EXPECT_EQ(viewer.AreaTitle(), "加工面积/加工长度");
  for (int pass = 0; pass < 2; ++pass) {  // totals never carry over
    ASSERT_TRUE(viewer.Query());
    EXPECT_EQ(viewer.RowCount(), 2);
    // The counts 3 and 2 add up to 5. The area field may hold "area:length": 12.500 and 1.250 give
    // 13.75, while the length comes from the first row alone, as the second has no colon.
    EXPECT_EQ(viewer.PieceTotal(), 5);
    EXPECT_EQ(CCapLogViewerRules::TotalText(viewer.AreaTotal()), "13.75");
    EXPECT_EQ(CCapLogViewerRules::TotalText(viewer.LengthTotal()), "3456.78");
  }
  // The list and the export title the time column differently, so a change to one does not carry
  // over to the other.
  EXPECT_EQ(viewer.List().Content().columns.front(), "生产时间");
  ASSERT_EQ(viewer.Export(dir / "cap.csv"), EExportResult::Saved);
  const std::string csv = *platform::GbkToUtf8(ReadFile(dir / "cap.csv"));
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "No.,\t\t产生时间,\t\t\t文件名称,\t\t\t加工用时,\t\t\t加工数量,\t\t\t加工尺寸,\t\t\t加工面积,\t\t\t"
            "加工功率,\t\t\t加工频率,\t\t\t加工速度,\t\t\t加工遍数,\t\t\t");
  viewer.Reset();
  EXPECT_EQ(viewer.RowCount(), 0);
  EXPECT_EQ(viewer.PieceTotal(), 0);
  EXPECT_EQ(viewer.AreaTotal(), 0);
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from CapLog"), (Table{{"0"}}));
}

TEST_F(RecordViewersTest, UseTimeWrapsAtADay) {
  // 90000 seconds less one day of 86400 leaves 3600, which is one hour.
  EXPECT_EQ(CCapLogWriter::UseTimeText(25 * 3600), "01:00:00");
  EXPECT_EQ(CCapLogWriter::UseTimeText(59), "00:00:59");
}

}  // namespace
