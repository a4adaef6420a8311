/*
 * Drives the operation, QR code, production and cut record windows as an operator would: rows go
 * straight into a temporary database, buttons are clicked, and then the list, the totals, the
 * exported file or the tables are checked. The lists are filled by Query, so each test clicks it
 * before reading rows. The scripted prompt hands out file names and Yes/No answers set beforehand
 * and records the messages and questions. The virtual clock determines the default date range, so
 * the row dates are chosen to fit it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "app/factory/core/cap_log_writer.h"
#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/record_writers.h"
#include "app/factory/cut_record_dialog.h"
#include "app/factory/db_list_ctrl.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/factory/widget_test_support.h"
#include "app/res/resource.h"
#include "platform/core/text.h"

namespace {

using factory::test::Control;
using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::RunSql;
using factory::test::ScriptedPrompt;
using factory::test::TempDir;
using Icon = IOperatorPrompt::EIcon;

// Each test gets its own folder and database. The clock is set to noon on 20 May 2024 before a
// dialog is built, because the default range is counted from it.
class RecordDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory::test::TestApp();
    clock.SetLocalTime({2024, 5, 20, 12, 0, 0, 0, 1});
    MakeDeliveredDatabase(dir.Path());
  }
  // Goes through the button's own mouse handling, so a disabled button would not react.
  void Click(QWidget& dialog, int id) { QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton); }
  QStringList Row(const CDBListCtrl& list, int row) {
    QStringList cells;
    for (int column = 0; column < list.columnCount(); ++column) cells << list.CellText(row, column);
    return cells;
  }

  platform::VirtualClock clock;
  platform::ScopedClock scoped{clock};
  TempDir dir;
  ScriptedPrompt prompt;
};

TEST_F(RecordDialogsTest, OperationLogListsFiltersExportsAndResets) {
  // Quotes of both kinds must come through unchanged; in the SQL text below the single ones are
  // doubled.
  const std::string text = "door \"left\"; open 'now'";
  RunSql(dir.Path(),
         "insert into OpLog values('2024-05-19 10:00:00','door \"left\"; open ''now''','警告'),"
         "('2024-05-19 11:00:00','ready','一般信息'),('2024-05-01 11:00:00','old','警告');");
  COpLogWriter writer(dir.Path());
  COpLogDialog dialog(1, writer, nullptr, nullptr, &prompt, dir.Path());
  dialog.show();
  // The range starts seven days back and ends now, at 12:00 on 20 May. The two rows of 19 May fall
  // inside and the one of 1 May outside, so Query finds 2 of the 3.
  EXPECT_EQ(Control<QDateEdit>(dialog, IDC_FROM_DATE)->date(), QDate(2024, 5, 13));
  EXPECT_EQ(Control<QTimeEdit>(dialog, IDC_TO_TIME)->time(), QTime(12, 0, 0));
  auto* list = Control<CDBListCtrl>(dialog, IDC_LOG_LIST);
  EXPECT_EQ(list->rowCount(), 0);  // nothing until Query

  Click(dialog, IDC_QUERY);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("产生时间"));
  EXPECT_EQ(list->columnWidth(1), 100);
  EXPECT_EQ(Row(*list, 0), (QStringList{"2024-05-19 10:00:00", QString::fromStdString(text), "警告"}));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_ROW_COUNT)->text(), QStringLiteral("2"));

  auto* level = Control<QComboBox>(dialog, IDC_LEVEL_FILTER);
  ASSERT_EQ(level->count(), 5);
  EXPECT_EQ(level->currentText(), QStringLiteral("所有"));
  level->setCurrentText(QStringLiteral("一般信息"));
  Click(dialog, IDC_QUERY);
  // Of the two rows in the date range only "ready" has this level.
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->CellText(0, 1), QStringLiteral("ready"));

  // One entry per Export click: a cancelled dialog, an empty name and a usable path. A cancel is
  // silent, so three clicks leave two messages.
  prompt.files = {std::nullopt, std::string(), (dir / "op.csv").string()};
  Click(dialog, IDC_EXPORT);  // cancelled: nothing
  EXPECT_TRUE(prompt.messages.empty());
  Click(dialog, IDC_EXPORT);
  Click(dialog, IDC_EXPORT);
  EXPECT_EQ(prompt.defaultNames.front(), "OpLog.csv");
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0], std::make_pair(std::string("未指定文件名！"), Icon::Warning));
  EXPECT_EQ(prompt.messages[1], std::make_pair(std::string("保存成功"), Icon::Information));
  // The file is GBK with CRLF line ends. It holds the rows that are listed, here the one left by
  // the level filter, numbered from 1; the tabs are part of the expected layout.
  EXPECT_EQ(*platform::GbkToUtf8(ReadFile(dir / "op.csv")),
            "No.,\t\t产生时间,\t\t\t信息类型,\t\t\t信息级别,\t\t\t\r\n"
            "1,\t\t2024-05-19 11:00:00,\t\tready,\t\t一般信息,\t\t\r\n");

  // Used in click order: the first reset is answered No, the second Yes.
  prompt.answers = {false, true};
  Click(dialog, IDC_DATA_RESET);
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog")[0][0], "3");  // No: kept
  Click(dialog, IDC_DATA_RESET);
  EXPECT_EQ(prompt.questions.back(), "确认是否所有记录清零!");
  // The reset empties the whole table, including the rows that the dates and the level filter keep
  // out of the list.
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog")[0][0], "0");
  EXPECT_EQ(list->rowCount(), 0);
  // The headers go as well as the rows; the next Query has to set them up again.
  EXPECT_EQ(list->columnCount(), 0);
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_ROW_COUNT)->text(), QStringLiteral("0"));
}

TEST_F(RecordDialogsTest, QrLogResetLeavesTheOperationLog) {
  RunSql(dir.Path(),
         "insert into QRLog values('2024-05-19 10:00:00','QR1');"
         "insert into OpLog values('2024-05-19 10:00:00','kept','警告');");
  CQRLogWriter writer(dir.Path());
  CQRLogDialog dialog(1, writer, nullptr, &prompt, dir.Path());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("二维码记录"));
  Click(dialog, IDC_QUERY);
  auto* list = Control<CDBListCtrl>(dialog, IDC_QR_LIST);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("二维码"));
  // Yes for the single reset. The OpLog row inserted above is there to show that only QRLog is
  // emptied.
  prompt.answers = {true};
  Click(dialog, IDC_DATA_RESET);
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from QRLog")[0][0], "0");
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog")[0][0], "1");
}

TEST_F(RecordDialogsTest, ProductionLogTotals) {
  RunSql(dir.Path(),
         "insert into CapLog values('2024-05-19 "
         "10:00:00','a.cvn','00:10:00','3','1*1','12.500:3456.78','50','30','500','1*1'),"
         "('2024-05-19 11:00:00','b.cvn','00:01:00','2','1*1','1.250','50','30','500','1*1');");
  CCapLogWriter writer(dir.Path());
  // The second argument decides whether the length label is visible; the end of the test tries the
  // other value.
  CCapLogDialog dialog(3, true, writer, nullptr, &prompt, dir.Path());
  dialog.show();
  EXPECT_TRUE(Control<QLabel>(dialog, IDC_CAP_LENGTH_LABEL)->isVisible());
  Click(dialog, IDC_QUERY);
  auto* list = Control<CDBListCtrl>(dialog, IDC_LOG_LIST);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("生产时间"));  // in every language
  EXPECT_EQ(list->horizontalHeaderItem(5)->text(), QStringLiteral("加工面积/加工长度"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_ROW_COUNT)->text(), QStringLiteral("2"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CAP_PIECE_TOTAL)->text(), QStringLiteral("5"));
  // The sixth column holds an area, optionally followed by ':' and a length. The areas add up to
  // 12.500 + 1.250 = 13.75; only the first row has a length, so that total is its 3456.78 and the
  // other row adds nothing.
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CAP_AREA_TOTAL)->text(), QStringLiteral("13.75"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CAP_LENGTH_TOTAL)->text(), QStringLiteral("3456.78"));

  CCapLogDialog plain(3, false, writer, nullptr, &prompt, dir.Path());
  // Shown before the check, since isVisible() is false for any child of an unshown window and the
  // check would then prove nothing.
  plain.show();
  EXPECT_FALSE(Control<QLabel>(plain, IDC_CAP_LENGTH_LABEL)->isVisible());
}

TEST_F(RecordDialogsTest, CutRecordViewerShowsRecordsAndTotals) {
  RunSql(dir.Path(),
         "insert into CutRecord values('2024-05-14 08:00:00','2024-05-14 08:01:00','D:\\jobs\\a.cvn',60,100),"
         "('2024-05-16 10:00:00','2024-05-17 11:00:30','D:\\jobs\\b.cvn',90001,5);");
  // This window is given a callback for the reset where the others get a writer; the counter shows
  // how often it ran.
  int deletes = 0;
  CCutRecordDlg dialog(
      3, [&] { ++deletes; }, nullptr, &prompt, dir.Path());
  dialog.show();
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_RUNTIME_MAX)->text(), QStringLiteral("300"));
  auto* unit = Control<QComboBox>(dialog, IDC_CUT_TIME_UNIT);
  EXPECT_EQ(unit->currentText(), QStringLiteral("Minutes"));
  Click(dialog, IDC_QUERY);
  auto* list = Control<CDBListCtrl>(dialog, IDC_CUT_LIST);
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(3)->text(), QStringLiteral("Runtime"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_ROW_COUNT)->text(), QStringLiteral("2"));
  // Adds up the stored run times: 60 + 90001 = 90061 seconds, or 1501.02 minutes. The start and
  // end times play no part in it: the second pair lies 90030 seconds apart, which would make the
  // total 1501.50.
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_TOTAL_TIME)->text(), QStringLiteral("1501.02"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_TOTAL_DRILLS)->text(), QStringLiteral("105"));
  // The earliest start and the latest end over the listed rows, so here they come from different
  // rows.
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_FIRST_START)->text(), QStringLiteral("2024-05-14 08:00:00"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_LAST_END)->text(), QStringLiteral("2024-05-17 11:00:30"));
  // The total follows the chosen unit at once, without another Query.
  unit->setCurrentText(QStringLiteral("hh:mm:ss"));
  EXPECT_EQ(Control<QLineEdit>(dialog, IDC_CUT_TOTAL_TIME)->text(), QStringLiteral("1: 1: 1"));

  // Part of the stored path is enough: b.cvn finds D:\jobs\b.cvn.
  Control<QLineEdit>(dialog, IDC_CUT_FILE_FILTER)->setText(QStringLiteral("b.cvn"));
  Click(dialog, IDC_QUERY);
  EXPECT_EQ(list->rowCount(), 1);

  // The folder "none" is not there, so the second name gets past the empty-name check but the file
  // cannot be opened.
  prompt.files = {std::string(), (dir / "none" / "x.csv").string()};
  Click(dialog, IDC_EXPORT);
  Click(dialog, IDC_EXPORT);
  EXPECT_EQ(prompt.defaultNames.front(), "CutRecord.csv");
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].first, "No file name specified!");
  EXPECT_EQ(prompt.messages[1].first, "Fail to open file");

  prompt.answers = {true};
  Click(dialog, IDC_DATA_RESET);
  EXPECT_EQ(deletes, 1);
}

}  // namespace
