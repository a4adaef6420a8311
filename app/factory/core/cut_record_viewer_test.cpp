/*
 * Runs the viewer rules against a database in a temporary folder, with the clock held at a fixed
 * time so that the default period is known. The fixture stores four records, and each test builds
 * its own viewer on them. Expected totals are worked out by hand from those rows, so changing a
 * row means recalculating them.
 */
#include "app/factory/core/cut_record_viewer.h"

#include <gtest/gtest.h>

#include "app/factory/core/factory_test_util.h"
#include "platform/core/text.h"

namespace {

using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::RunSql;
using factory::test::TempDir;
using Table = std::vector<std::vector<std::string>>;
using Unit = CCutRecordViewerRules::EUnit;

class CutRecordViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this time the default period starts on 13 May at 12:00, which leaves out the record of
    // 1 May and keeps the other three.
    clock.SetLocalTime({2024, 5, 20, 12, 0, 0, 0, 1});
    MakeDeliveredDatabase(dir.Path());
    RunSql(dir.Path(),
           "insert into CutRecord values"
           "('2024-05-14 08:00:00','2024-05-14 08:01:00','D:\\jobs\\panel.cvn',60,100),"
           "('2024-05-15 09:00:00','2024-05-15 09:10:00','D:\\jobs\\other.cvn',600,7),"
           "('2024-05-16 10:00:00','2024-05-16 10:02:00','D:\\jobs\\panel.cvn',120,100),"
           "('2024-05-01 10:00:00','2024-05-01 10:02:00','D:\\jobs\\panel.cvn',120,100);");
  }

  // The clock has to be declared before the scope that refers to it, so that it is destroyed after
  // it.
  platform::VirtualClock clock;
  platform::ScopedClock scoped{clock};
  TempDir dir;
};

TEST_F(CutRecordViewerTest, RecordsOfThePeriodWithTotals) {
  CCutRecordViewerRules viewer(3, {}, dir.Path());
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.List().Content().columns,
            (std::vector<std::string>{"StartTime", "EndTime", "Filename", "Runtime", "Drills"}));
  EXPECT_EQ(viewer.RecordCount(), 3);
  // 60 + 600 + 120 seconds make 780, or 13.00 minutes, and 100 + 7 + 100 drills make 207.
  EXPECT_EQ(viewer.TotalSeconds(), 780);
  EXPECT_EQ(viewer.TotalDrills(), 207);
  EXPECT_EQ(viewer.FirstStart(), "2024-05-14 08:00:00");
  EXPECT_EQ(viewer.LastEnd(), "2024-05-16 10:02:00");
  EXPECT_EQ(viewer.TotalTimeText(), "13.00");  // minutes by default
}

TEST_F(CutRecordViewerTest, FiltersAndGrouping) {
  CCutRecordViewerRules viewer(1, {}, dir.Path());
  viewer.SetFileFilter("panel");
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.RecordCount(), 2);
  viewer.SetFileFilter("");
  viewer.SetRuntimeRange(true, "100", "600");  // inclusive
  ASSERT_TRUE(viewer.Query());
  // The upper bound equals the 600 second record, which must stay; with the 120 second one it
  // makes 720, and the 60 second one drops out.
  EXPECT_EQ(viewer.RecordCount(), 2);
  EXPECT_EQ(viewer.TotalSeconds(), 720);

  viewer.SetRuntimeRange(false, "0", "300");
  viewer.SetGroupByFile(true);
  ASSERT_TRUE(viewer.Query());
  // The panel file comes first because its earliest start is a day before the other's; its sums
  // are 60 + 120 and 100 + 100.
  EXPECT_EQ(viewer.List().Content().rows,
            (Table{{"2024-05-14 08:00:00", "2024-05-16 10:02:00", "D:\\jobs\\panel.cvn", "180", "200", "2"},
                   {"2024-05-15 09:00:00", "2024-05-15 09:10:00", "D:\\jobs\\other.cvn", "600", "7", "1"}}));
  EXPECT_EQ(viewer.RecordCount(), 2);  // files, not records
  EXPECT_EQ(viewer.TotalDrills(), 207);
}

TEST_F(CutRecordViewerTest, FilterTextIsAValueNotSql) {
  CCutRecordViewerRules viewer(1, {}, dir.Path());
  ASSERT_TRUE(viewer.Query());
  // Pasted into the statement, the quote would end the literal and make the condition true for
  // every row. The query before it fills the list, so the zeros below also show that old totals
  // are replaced.
  viewer.SetFileFilter("x' or '1'='1");
  ASSERT_TRUE(viewer.Query());
  EXPECT_EQ(viewer.List().RowCount(), 0);
  EXPECT_EQ(viewer.RecordCount(), 0);
  EXPECT_EQ(viewer.TotalSeconds(), 0);
  EXPECT_EQ(viewer.FirstStart(), "");
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from CutRecord"), (Table{{"4"}}));
}

TEST_F(CutRecordViewerTest, TotalTimeUnits) {
  struct Case {
    Unit unit;
    // 90061 seconds are one day, one hour, one minute and one second; the clock form drops the
    // day.
    const char* text;
  } cases[] = {{Unit::Hours, "25.02"}, {Unit::Minutes, "1501.02"}, {Unit::Seconds, "90061"}, {Unit::Clock, "1: 1: 1"}};
  for (const Case& c : cases) EXPECT_EQ(CCutRecordViewerRules::FormatSeconds(90061, c.unit), c.text);
}

TEST_F(CutRecordViewerTest, ExportWithSummaryAndReset) {
  int deletes = 0;
  CCutRecordViewerRules viewer(
      3,
      [&] {
        ++deletes;
        RunSql(dir.Path(), "delete from CutRecord");
      },
      dir.Path());
  // Nothing has been queried yet, so the list is empty although the table has rows.
  EXPECT_EQ(viewer.Export(dir / "empty.csv"), EExportResult::Empty);
  viewer.SetFileFilter("other");
  ASSERT_TRUE(viewer.Query());
  viewer.SetUnit(Unit::Seconds);
  ASSERT_EQ(viewer.Export(dir / "cut.csv"), EExportResult::Saved);
  // The record view has five columns, so the sixth cell leaves an empty field at the end of the
  // row.
  EXPECT_EQ(ReadFile(dir / "cut.csv"),
            "No.,\t\tStartTime,\t\t\tEndTime,\t\t\tFilename,\t\t\tRuntime,\t\t\tDrills\r\n"
            "1,\t\t2024-05-15 09:00:00,\t\t2024-05-15 09:10:00,\t\tD:\\jobs\\other.cvn,\t\t600,\t\t7,\t\t,\t\t\r\n"
            "TotalRecords1,\t\tTotalStartTime:2024-05-15 09:00:00,\t\tTotalEndTime:2024-05-15 09:10:00"
            ",\t\t,\t\tTotalTime(Seconds):600,\t\tTotalDrills:7,\t");
  viewer.Reset();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(viewer.List().RowCount(), 0);
}

}  // namespace
