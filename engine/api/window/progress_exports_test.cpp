/*
 * Drives the one shared progress box through the exports, from calls made with no box open to a
 * second delete, so the order of the calls matters.
 */
#include "engine/api/window/window_test_support.h"
#include "engine/view/progress_box.h"

namespace {

using gx::test::WindowApiTest;

TEST_F(WindowApiTest, ProgressBoxOneAtATimeWithItsRules) {
  EXPECT_EQ(gxProgressInc(), 0);  // no box
  EXPECT_EQ(gxProgressDelete(), 0);
  int notAWidget = 0;
  EXPECT_EQ(gxProgressCreate(&notAWidget, 300, 90, u"Work"), 0);
  ASSERT_EQ(gxProgressCreate(window, 300, 90, u"#APP_NONAME"), 1);
  EXPECT_EQ(CProgressBox::Shared().Title(), u"Noname");  // "#" names a key
  EXPECT_EQ(gxProgressCreate(window, 300, 90, u"Second"), 0);  // one box at a time

  // The ends may come in either order: 10, 0 is kept as 0 to 10.
  ASSERT_EQ(gxProgressStart(10, 0), 1);
  EXPECT_EQ(CProgressBox::Shared().Low(), 0);
  EXPECT_EQ(CProgressBox::Shared().High(), 10);
  EXPECT_EQ(gxProgressSetPos(10), 0);
  ASSERT_EQ(gxProgressStart(0, 199), 1);
  // A step answers 1 when the rounded percentage changes: 1/199 rounds to 1, 2/199 still to 1,
  // 3/199 to 2.
  EXPECT_EQ(gxProgressInc(), 1);  // 1 per cent
  EXPECT_EQ(gxProgressInc(), 0);  // still 1
  EXPECT_EQ(gxProgressInc(), 1);  // 2
  EXPECT_EQ(gxProgressSetText(u"Almost"), 1);
  EXPECT_EQ(CProgressBox::Shared().Title(), u"Almost");
  EXPECT_EQ(gxProgressDelete(), 1);
  EXPECT_EQ(gxProgressDelete(), 0);
}

}  // namespace
