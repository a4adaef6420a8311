#include "app/shell/main_frame.h"

#include <QApplication>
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
