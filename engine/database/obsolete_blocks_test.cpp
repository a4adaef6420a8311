#include "engine/database/obsolete_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/util/qv_stream.h"

namespace {

// BlockBytes of an obsolete block laid out field by field, then a sentinel the reader
// must land on.
class BlockBytes {
 public:
  template <class T>
  BlockBytes& Put(T v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    data.insert(data.end(), p, p + sizeof v);
    return *this;
  }
  BlockBytes& Str(std::size_t length) {
    Put<std::uint16_t>(static_cast<std::uint16_t>(length));
    for (std::size_t i = 0; i < length; ++i) Put<char16_t>(u'n');
    return *this;
  }
  std::vector<std::uint8_t> data;
};

constexpr std::int32_t kSentinel = 0x5EED;

// Reads with the version set; true when the block was read and the sentinel follows.
bool ReadsToSentinel(bool (*read)(CQvStream&), const BlockBytes& b, int version) {
  CQvStream s;
  s.OpenMemoryRead(b.data.data(), b.data.size());
  s.SetVersion(version);
  if (!read(s)) return false;
  std::int32_t sentinel = 0;
  return s.ReadInt32(sentinel) && sentinel == kSentinel && s.Remaining() == 0;
}

BlockBytes Block1(int v, std::int32_t n) {
  BlockBytes b;
  b.Put<std::uint8_t>(1);
  if (v >= 103) b.Put<std::uint8_t>(0);
  for (int i = 0; i < 5; ++i) b.Put(1.0);
  if (v >= 105) b.Put(2.0);
  b.Put(n);
  for (int i = 0; i < n; ++i) {
    b.Put<std::int32_t>(i);
    for (int k = 0; k < 5; ++k) b.Put(3.0);
  }
  return b;
}

BlockBytes Block2(int v, std::int16_t c) {
  BlockBytes b;
  b.Put<std::uint8_t>(0).Put(c);
  for (int i = 0; i < c; ++i) b.Put(1.5).Put<std::int32_t>(i);
  if (v >= 135) b.Put<std::int16_t>(4).Put(0.5);
  return b;
}

BlockBytes Block3(int v, std::size_t nameLength, std::int16_t groups) {
  BlockBytes b;
  b.Str(nameLength).Str(3).Put(groups).Put<std::int16_t>(1).Put<std::int16_t>(2);
  if (v >= 147) b.Put(9.0);
  for (int g = 0; g < groups; ++g) {
    b.Put(1.0).Put<std::int16_t>(static_cast<std::int16_t>(g + 2));
    for (int k = 0; k < g + 2; ++k) {
      b.Put(2.0).Put<std::int32_t>(k);
      if (v >= 138) b.Put<std::uint8_t>(1);
      if (v >= 140) b.Put<std::uint8_t>(2).Put<std::uint8_t>(3);
    }
  }
  return b;
}

// Each layout at the versions where one of its optional fields appears.
TEST(ObsoleteBlocks, EachVersionsLayoutIsSteppedOver) {
  for (int v : {101, 103, 104, 105, 132}) {
    BlockBytes b = Block1(v, 3);
    EXPECT_TRUE(ReadsToSentinel(&ReadObsoleteBlock1, b.Put(kSentinel), v)) << v;
  }
  for (int v : {129, 134, 135, 154}) {
    BlockBytes b = Block2(v, 4);
    EXPECT_TRUE(ReadsToSentinel(&ReadObsoleteBlock2, b.Put(kSentinel), v)) << v;
  }
  for (int v : {136, 137, 138, 139, 140, 146, 147, 154}) {
    BlockBytes b = Block3(v, 255, 3);
    EXPECT_TRUE(ReadsToSentinel(&ReadObsoleteBlock3, b.Put(kSentinel), v)) << v;
  }
}

TEST(ObsoleteBlocks, WhichBlocksAVersionCarries) {
  struct Case {
    int version;
    bool one, two, three;
  };
  const Case cases[] = {{100, false, false, false}, {101, true, false, false}, {128, true, false, false},
                        {130, true, true, false},   {133, false, true, false}, {140, false, true, true},
                        {154, false, true, true},   {155, false, false, false}, {157, false, false, false}};
  for (const Case& c : cases) {
    BlockBytes b;
    if (c.one) b.data = Block1(c.version, 1).data;
    if (c.two) {
      const BlockBytes two = Block2(c.version, 2);
      b.data.insert(b.data.end(), two.data.begin(), two.data.end());
    }
    if (c.three) {
      const BlockBytes three = Block3(c.version, 4, 1);
      b.data.insert(b.data.end(), three.data.begin(), three.data.end());
    }
    EXPECT_TRUE(ReadsToSentinel(&ReadObsoleteBlocks, b.Put(kSentinel), c.version)) << c.version;
  }
}

TEST(ObsoleteBlocks, BadInputLeavesTheStreamInError) {
  // A name of 256 characters is one too many.
  BlockBytes longName = Block3(140, 256, 0);
  EXPECT_FALSE(ReadsToSentinel(&ReadObsoleteBlock3, longName.Put(kSentinel), 140));

  // Counts that the bytes left cannot hold, or negative ones, fail before any loop.
  BlockBytes huge1 = Block1(110, 0);
  huge1.data.resize(huge1.data.size() - 4);
  huge1.Put<std::int32_t>(0x7FFFFFFF);
  EXPECT_FALSE(ReadsToSentinel(&ReadObsoleteBlock1, huge1, 110));
  BlockBytes negative2;
  negative2.Put<std::uint8_t>(0).Put<std::int16_t>(-1);
  EXPECT_FALSE(ReadsToSentinel(&ReadObsoleteBlock2, negative2, 140));

  // A short block anywhere.
  BlockBytes shortBlock = Block3(150, 5, 2);
  shortBlock.data.resize(shortBlock.data.size() - 1);
  CQvStream s;
  s.OpenMemoryRead(shortBlock.data.data(), shortBlock.data.size());
  s.SetVersion(150);
  EXPECT_FALSE(ReadObsoleteBlock3(s));
  EXPECT_TRUE(s.HasError());
}

}  // namespace
