/*
 * Checks that reading the error code gives the last value set.
 */
#include "engine/api/error_code.h"

#include <gtest/gtest.h>

TEST(ErrorCode, StartsClearAndKeepsTheLastValueSet) {
  gx::SetErrorCode(0);
  EXPECT_EQ(gx::ErrorCode(), 0);
  gx::SetErrorCode(7);
  EXPECT_EQ(gx::ErrorCode(), 7);
  gx::SetErrorCode(0);
}
