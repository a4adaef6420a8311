#include "app/shell/main_frame.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainFrame, OpensAndClosesCleanly) {
  int argc = 1;
  char name[] = "main_frame_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  CMainFrame frame;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  EXPECT_EQ(frame.windowTitle(), "Corvane");
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(frame.isVisible());
}
