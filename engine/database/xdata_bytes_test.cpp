/*
 * Runs the byte block beside a std::vector or known contents, on both sides of the inline limit.
 * The resize test applies the same sizes to both and compares after each step. The other tests
 * cover copying, moving, list assignment, equality and a refused size.
 */
#include "engine/database/xdata_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace xdata_bytes_test {
namespace {

std::vector<std::uint8_t> AsVector(const GxXDataBytes& b) { return {b.begin(), b.end()}; }

// Writes a distinct byte everywhere, so kept and zeroed bytes can be told apart.
void Stamp(GxXDataBytes& b, std::vector<std::uint8_t>& reference, std::uint8_t seed) {
  // Both must already have the same size, as the loop writes the reference by the block's count.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = reference[i] = static_cast<std::uint8_t>(seed + i);
}

TEST(XDataBytes, ResizesAsAVectorAcrossTheInlineLimit) {
  constexpr std::size_t k = GxXDataBytes::kInline;
  // Sizes in place, on the heap and crossing between the two both ways.
  const std::vector<std::vector<std::size_t>> runs = {
      {1, 5, 2, k},         {k, k + 1, k},        {3, 100, 7, 0, 9},
      {k + 1, 4 * k, k + 5}, {200, 1, 200},       {0, k, 0, k + 1, 0}};
  for (const auto& sizes : runs) {
    GxXDataBytes bytes;
    std::vector<std::uint8_t> reference;
    std::uint8_t seed = 1;
    for (std::size_t n : sizes) {
      bytes.resize(n);
      reference.resize(n);
      ASSERT_EQ(bytes.size(), n);
      EXPECT_EQ(bytes.empty(), n == 0);
      // Compared before stamping, so this sees the kept bytes and the zeros that growth added.
      ASSERT_EQ(AsVector(bytes), reference) << "after resizing to " << n;
      Stamp(bytes, reference, seed);
      seed = static_cast<std::uint8_t>(seed + 40);
    }
  }
}

TEST(XDataBytes, CopiesAndMovesKeepTheBytesAndLeaveTheSourceSound) {
  // Empty, in place, exactly at the limit, and on the heap.
  for (std::size_t n : {std::size_t{0}, std::size_t{14}, GxXDataBytes::kInline, std::size_t{300}}) {
    GxXDataBytes a;
    a.assign(n, 0x5A);
    GxXDataBytes copy(a);
    EXPECT_EQ(copy, a);
    if (n > 0) {
      copy[0] = 1;  // a copy has bytes of its own
      EXPECT_EQ(a[0], 0x5A);
    }
    GxXDataBytes assigned;
    // At 27 bytes the target starts on the heap, so assigning must also release a heap block.
    assigned.assign(GxXDataBytes::kInline + 3, 7);
    assigned = a;
    EXPECT_EQ(assigned, a);
    assigned = assigned;  // self-assignment keeps the bytes
    EXPECT_EQ(assigned, a);
    GxXDataBytes moved(std::move(assigned));
    EXPECT_EQ(moved, a);
    EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a moved-from block is empty
    // The room may still hold old bytes after the move, yet growing from size 0 must give zeros.
    assigned.resize(3);
    EXPECT_EQ(AsVector(assigned), std::vector<std::uint8_t>(3, 0));
    GxXDataBytes target;
    target.assign(500, 9);
    target = std::move(moved);
    EXPECT_EQ(target, a);
    EXPECT_EQ(AsVector(target), std::vector<std::uint8_t>(n, 0x5A));
  }
}

TEST(XDataBytes, TakesAListOfBytes) {
  GxXDataBytes a;
  // Starts with 33 bytes on the heap; the list brings the block back in place.
  a.assign(GxXDataBytes::kInline + 9, 4);
  a = {1, 2, 3, 250};
  EXPECT_EQ(AsVector(a), (std::vector<std::uint8_t>{1, 2, 3, 250}));
}

TEST(XDataBytes, BlocksAreEqualByTheirBytesOnly) {
  GxXDataBytes a, b;
  a.assign(4, 1);
  b.assign(5, 1);
  EXPECT_FALSE(a == b);
  b.resize(4);
  EXPECT_TRUE(a == b);
  b[3] = 2;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(GxXDataBytes() == GxXDataBytes());
}

TEST(XDataBytes, ABlockTooLargeIsRefusedAndKept) {
  GxXDataBytes a;
  a.assign(10, 3);
  // The size check comes before any change, so the ten bytes survive the throw.
  EXPECT_THROW(a.resize(std::size_t{1} << 33), std::length_error);
  EXPECT_EQ(AsVector(a), std::vector<std::uint8_t>(10, 3));
}

}  // namespace
}  // namespace xdata_bytes_test
