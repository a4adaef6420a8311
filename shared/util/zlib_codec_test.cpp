/*
 * Sends a repeating sample through compression and back at several levels, then gathers calls that
 * must fail and expects -1 from each. The second test first packs the sample properly, because its
 * cut and one-byte-short cases need a valid block.
 */
#include "shared/util/zlib_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Sample(std::size_t n) {
  std::vector<uint8_t> v(n);
  // Repeats every 13 bytes: 0, 7, 1, 8, 2 and so on.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7) % 13);  // compressible
  return v;
}

TEST(ZlibCodec, RoundTripsAtEveryLevel) {
  const std::vector<uint8_t> in = Sample(5000);
  for (int level : {-1, 0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    std::vector<uint8_t> packed(6000);
    const int n = ZlibCompress(packed.data(), packed.size(), in.data(), in.size(), level);
    // Stops here on -1, which the cast to size_t below would turn into a huge length.
    ASSERT_GT(n, 0);
    // Level 0 only stores the bytes and adds framing, so its result is longer than the input; the
    // 6000 bytes leave room for that.
    if (level > 0) {
      EXPECT_LT(n, 5000);
    }
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(ZlibUncompress(out.data(), out.size(), packed.data(), static_cast<std::size_t>(n)), 5000);
    EXPECT_EQ(out, in);
  }
}

TEST(ZlibCodec, ReportsMinusOneWhenTheOutputDoesNotFitOrInputIsBad) {
  const std::vector<uint8_t> in = Sample(5000);
  std::vector<uint8_t> packed(6000);
  const int n = ZlibCompress(packed.data(), packed.size(), in.data(), in.size(), 6);
  ASSERT_GT(n, 0);
  std::vector<uint8_t> small(10);
  std::vector<uint8_t> out(5000);
  std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* name;
    int result;
  };
  const std::vector<Case> cases = {
      {"compress into too small a block", ZlibCompress(small.data(), small.size(), in.data(), in.size(), 6)},
      {"uncompress into too small a block", ZlibUncompress(out.data(), 4999, packed.data(), static_cast<std::size_t>(n))},
      {"uncompress a cut block", ZlibUncompress(out.data(), out.size(), packed.data(), static_cast<std::size_t>(n) / 2)},
      {"uncompress garbage", ZlibUncompress(out.data(), out.size(), garbage.data(), garbage.size())},
      {"bad level", ZlibCompress(packed.data(), packed.size(), in.data(), in.size(), 12)},
      {"null output", ZlibCompress(nullptr, 100, in.data(), in.size(), 6)},
      {"null input", ZlibUncompress(out.data(), out.size(), nullptr, 10)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.result, -1);
  }
}

}  // namespace
