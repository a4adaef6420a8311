/*
 * Tests the output pane and the output dialog by sending them lines directly, from a worker thread
 * and through the logger, then reading back their widgets. The pane tests also drain the fixture's
 * queue, because a line can be queued without being shown. A virtual clock fixes the time stamps,
 * so whole lines can be compared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <thread>

#include "app/factory/output_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/factory/widget_test_support.h"
#include "app/res/resource.h"
#include "platform/core/clock.h"

namespace {

using factory::test::Control;

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory::test::TestApp();
    clock.SetLocalTime({2024, 5, 20, 9, 8, 7, 6, 1});
  }
  std::vector<TLogEntry> Queued() {
    // Empties the queue, so a second call returns only what came in since.
    std::vector<TLogEntry> entries;
    TLogEntry entry;
    while (queue.Pop(entry)) entries.push_back(entry);
    return entries;
  }

  platform::VirtualClock clock;
  // Declared after clock, so it is destroyed first and does not outlive the clock it refers to.
  platform::ScopedClock scoped{clock};
  CLogQueue queue;
  // The panes read this through a callback, so a test can change the limit after the pane is
  // built.
  int recordMax = 100;
};

TEST_F(OutputTest, PaneQueuesAndShowsAcceptedMessages) {
  COutputWnd pane(queue, 1, [this] { return recordMax; });
  EXPECT_EQ(pane.windowTitle(), QStringLiteral("输出"));
  auto* tabs = Control<QTabWidget>(pane, IDC_OUTPUT_TABS);
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("日志"));
  COutputList* list = pane.List();
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("准备..."));

  pane.output("ready", 1);
  pane.output("[INFO][2024/05/20 09:08:07]", 1);
  pane.output("quiet", 0);
  pane.output("door open", 2);
  pane.output("level five", 5);
  // The first line, "ready" and "door open" make 3 rows. The level 1 header and the level 0 line
  // are dropped altogether, while the level 5 line is queued but gets no row.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("[2024-05-20 09:08:07.006]  ready"));
  EXPECT_EQ(list->item(1)->foreground().color(), QColor(0, 170, 0));
  EXPECT_EQ(list->item(2)->foreground().color(), QColor(255, 0, 0));
  const auto queued = Queued();
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].text, "ready");
  EXPECT_EQ(queued[1].text, "door open");
  EXPECT_EQ(queued[2].level, 5);
}

TEST_F(OutputTest, LineLimitRemovesTheOldestLine) {
  COutputWnd pane(queue, 3, [this] { return recordMax; });
  EXPECT_EQ(pane.List()->item(0)->text(), QStringLiteral("Preparing..."));
  for (int i = 1; i <= 100; ++i) pane.output("line " + std::to_string(i), 2);
  ASSERT_EQ(pane.List()->count(), 100);
  EXPECT_TRUE(pane.List()->item(0)->text().endsWith(QStringLiteral("line 1")));  // "Preparing..." went first
  recordMax = 50;  // a lowered limit shrinks one line per addition
  // 100 rows are over the limit of 50, so one goes and one comes: still 100.
  pane.output("more", 2);
  EXPECT_EQ(pane.List()->count(), 100);
}

TEST_F(OutputTest, WorkerThreadLinesArriveOnTheUiThread) {
  COutputWnd pane(queue, 1, [this] { return recordMax; });
  std::thread worker([&] { pane.output("from a worker", 3); });
  worker.join();
  EXPECT_EQ(Queued().size(), 1u);  // queued at once, on the logging thread
  EXPECT_EQ(pane.List()->count(), 1);
  // Runs the posted call; until then the line is in the queue but not in the list.
  QCoreApplication::processEvents();
  ASSERT_EQ(pane.List()->count(), 2);
  EXPECT_TRUE(pane.List()->item(1)->text().endsWith(QStringLiteral("from a worker")));
}

TEST_F(OutputTest, LoggerFeedsThePane) {
  CLogger::DestroyInstance();
  COutputWnd pane(queue, 1, [this] { return recordMax; });
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetSink(&pane);
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "hot %d", 70);
  // Done while the pane still exists, so the logger is not left with a pointer to a dead sink.
  CLogger::DestroyInstance();
  const auto queued = Queued();
  // One WriteLine reaches the sink twice, first with the header and then with the formatted text.
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].text, "[WARNING][2024/05/20 09:08:07]");
  EXPECT_EQ(queued[1].text, "hot 70\n");
}

TEST_F(OutputTest, DialogColoursCopiesAndClears) {
  // With no settings the dialog acts as if auto-open were ticked.
  COutputDialog dialog(nullptr);
  EXPECT_FALSE(dialog.isVisible());
  dialog.output("ignored", 0);
  EXPECT_FALSE(dialog.isVisible());
  dialog.output("plain", 1);
  EXPECT_TRUE(dialog.isVisible());  // auto show
  dialog.output("warn", 2);
  dialog.output("error", 3);
  QTextEdit* text = Control<QTextEdit>(dialog, IDC_OUTPUT_TEXT);
  EXPECT_EQ(text->toPlainText(), QStringLiteral("plain\nwarn\nerror\n"));
  QTextCursor cursor(text->document());
  // charFormat() describes the character before the cursor, hence the position one past the first
  // letter.
  cursor.setPosition(text->toPlainText().indexOf(QStringLiteral("warn")) + 1);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(text->toPlainText().indexOf(QStringLiteral("error")) + 1);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 153));

  // Clearing first lets one clipboard check cover both buttons.
  QTest::mouseClick(Control<QPushButton>(dialog, IDC_OUTPUT_CLEAR), Qt::LeftButton);
  QTest::mouseClick(Control<QPushButton>(dialog, IDC_OUTPUT_COPY), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

}  // namespace
