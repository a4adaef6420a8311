#include "engine/entities/entity_common.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The interface hands geometry blocks over as plain bytes, so a block may start at
// any address; the flag byte of arcs, ellipses and construction lines follows the
// doubles directly.
TEST(GeomBlock, DoublesGoInOrderAtAnyAlignmentAndTheFlagByteFollows) {
  std::uint8_t bytes[1 + 3 * sizeof(double) + 1] = {};
  void* block = bytes + 1;  // deliberately not aligned for a double
  const std::size_t written = PutGeomDoubles(block, {1.5, -2.0, 1e300});
  ASSERT_EQ(written, 3 * sizeof(double));
  static_cast<std::uint8_t*>(block)[written] = 7;

  double second = 0.0;
  std::memcpy(&second, bytes + 1 + sizeof(double), sizeof second);
  EXPECT_EQ(second, -2.0);

  double a = 0.0, b = 0.0, c = 0.0;
  const std::size_t read = TakeGeomDoubles(block, {&a, &b, &c});
  EXPECT_EQ(read, written);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.0);
  EXPECT_EQ(c, 1e300);
  EXPECT_EQ(static_cast<const std::uint8_t*>(block)[read], 7);
  EXPECT_EQ(bytes[0], 0);  // nothing written before the block
}

}  // namespace
