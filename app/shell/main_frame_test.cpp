#include "app/shell/main_frame.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

#include "app/shell/shell_test_support.h"

TEST(MainFrame, OpensAndClosesCleanly) {
  shell::test::App();
  CMainFrame frame;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  EXPECT_EQ(frame.windowTitle(), "Corvane");
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(frame.isVisible());
}

// The drop handler itself; delivering a drop needs a drag in progress.
struct TDropFrame : CMainFrame {
  using CMainFrame::dropEvent;
};

TEST(MainFrame, DroppedFileIsOpened) {
  shell::test::App();
  TDropFrame frame;
  std::string opened;
  frame.setAcceptDrops(true);
  frame.m_openDroppedFile = [&opened](const std::string& path) { opened = path; };
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile("/tmp/board one.gbr")});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  frame.dropEvent(&drop);
  EXPECT_EQ(opened, "/tmp/board one.gbr");
  delete data;
}
