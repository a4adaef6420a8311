/*
 * Exercises a list of ints by index: adding, inserting, finding and removing, with positions out
 * of range answered by null, -1 or false.
 */
#include "shared/util/sim_list.h"

#include <gtest/gtest.h>

namespace {

TEST(SimList, IndexOperationsRefuseOutOfRange) {
  CSimList<int> list;
  EXPECT_EQ(list.Add(10), 0u);
  EXPECT_EQ(list.Add(30), 1u);
  list.Insert(1, 20);
  list.Insert(99, 40);  // past the end: appended
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(*list.At(1), 20);
  EXPECT_EQ(*list.At(3), 40);
  EXPECT_EQ(list.At(4), nullptr);
  EXPECT_EQ(list.IndexOf(30), 2);
  EXPECT_EQ(list.IndexOf(99), -1);
  EXPECT_FALSE(list.RemoveAt(4));
  EXPECT_TRUE(list.Remove(20));
  EXPECT_FALSE(list.Remove(20));
  EXPECT_TRUE(list.RemoveAt(0));
  int sum = 0;
  for (int v : list) sum += v;
  // Of 10, 20, 30 and 40 the removals leave 30 + 40.
  EXPECT_EQ(sum, 70);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
