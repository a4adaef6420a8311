/*
 * Checks that stacked transforms map a point in the right order.
 */
#include "shared/xml/xml_tran.h"

#include <gtest/gtest.h>

namespace {

// Rotation takes (1, 0) to (0, 1), then translation gives (10, 1); the opposite order would give
// (0, 11).
TEST(XformStack, OuterTransformsApplyLast) {
  GxXformStack s;
  double x = 1, y = 0;
  s.Apply(x, y);
  EXPECT_DOUBLE_EQ(x, 1);
  s.Push(1, 0, 0, 1, 10, 0, 1);  // translate(10 0)
  s.Push(0, 1, -1, 0, 0, 0, 2);  // rotate(90)
  s.Apply(x, y);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_TRUE(s.Pop());
  EXPECT_TRUE(s.Pop());
  EXPECT_FALSE(s.Pop());
}

}  // namespace
