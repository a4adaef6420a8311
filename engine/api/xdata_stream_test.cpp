#include "engine/api/xdata_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"

namespace {

using gx::GxXDataStream;

class XDataStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gx::InstallXDataStreamProps();
    gxXDataClear();
    gxXDataSet(host.data());  // drops any engine buffer
    gxXDataClear();
  }
  void TearDown() override { gxXDataClear(); }
  std::vector<std::uint8_t> host = std::vector<std::uint8_t>(GxXDataStream::kBufferSize);
};

TEST_F(XDataStreamTest, ValuesGoOutAndComeBackInTheirLayout) {
  auto* buf = static_cast<std::uint8_t*>(gxXDataBegin());
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(gxPropPutBool(nullptr, 10901, 1), 1);
  EXPECT_EQ(gxPropPutInt(nullptr, 10902, -5), 1);
  EXPECT_EQ(gxPropPutFloat(nullptr, 10903, 2.5), 1);
  EXPECT_EQ(gxXDataEnd(), 13);
  EXPECT_EQ(gxPropPutStr(nullptr, 10907, u"ab"), 1);
  EXPECT_EQ(gxXDataEnd(), 21);  // a two-character text takes 8 bytes
  EXPECT_EQ(gxPropPutStr(nullptr, 10907, nullptr), 1);  // an empty text: count and terminator
  EXPECT_EQ(gxXDataEnd(), 25);

  EXPECT_EQ(buf[0], 1);
  std::int32_t i = 0;
  std::memcpy(&i, buf + 1, 4);
  EXPECT_EQ(i, -5);
  std::uint16_t count = 0;
  std::memcpy(&count, buf + 13, 2);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buf[15], 'a');
  EXPECT_EQ(buf[17], 'b');
  EXPECT_EQ(buf[19] | buf[20], 0);

  // The same buffer read back through a host target, value by value.
  std::vector<std::uint8_t> copy(buf, buf + GxXDataStream::kBufferSize);
  ASSERT_EQ(gxXDataSet(copy.data()), 1);
  EXPECT_EQ(gxPropGetBool(nullptr, 10901), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 10902), -5);
  EXPECT_EQ(gxPropGetFloat(nullptr, 10903), 2.5);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 10907)), u"ab");
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 10907)), u"");
  EXPECT_EQ(gxXDataEnd(), 25);
  // Any handle is ignored; other ids and wrong types are refused without moving.
  int any = 0;
  EXPECT_EQ(gxPropGetInt(&any, 10904), 0);
  EXPECT_EQ(gxPropPutFloat(&any, 10902, 1.0), 0);
  EXPECT_EQ(gxXDataEnd(), 25);
}

TEST_F(XDataStreamTest, BeginTwiceWithoutClearLeavesNoTarget) {
  ASSERT_NE(gxXDataBegin(), nullptr);
  EXPECT_EQ(gxXDataBegin(), nullptr);
  EXPECT_EQ(gxPropPutInt(nullptr, 10902, 1), 0);
  EXPECT_EQ(gxXDataEnd(), 0);
  EXPECT_EQ(gxXDataClear(), 1);
  EXPECT_NE(gxXDataBegin(), nullptr);
  EXPECT_EQ(gxXDataSet(nullptr), 0);
}

TEST_F(XDataStreamTest, NothingIsWrittenOrReadPastTheEnd) {
  GxXDataStream& s = GxXDataStream::Get();
  ASSERT_TRUE(s.Set(host.data()));
  // Fill up to the last position a write may start at.
  for (std::size_t n = 0; n < GxXDataStream::kWriteLimit / 8; ++n) ASSERT_TRUE(s.PutDouble(1.0));
  while (s.Position() < GxXDataStream::kWriteLimit) ASSERT_TRUE(s.PutBool(true));
  EXPECT_EQ(s.Position(), GxXDataStream::kWriteLimit);
  EXPECT_TRUE(s.PutDouble(3.0));  // 65499 is still a start
  EXPECT_FALSE(s.PutBool(true));
  EXPECT_FALSE(s.PutText(u""));
  EXPECT_EQ(s.Position(), GxXDataStream::kWriteLimit + 8);

  // A text must end well inside the buffer.
  ASSERT_TRUE(s.Set(host.data()));
  for (std::size_t n = 0; n < 65490 / 2; ++n) ASSERT_TRUE(s.PutBool(false) && s.PutBool(false));
  EXPECT_FALSE(s.PutText(std::u16string(9, u'x')));
  EXPECT_TRUE(s.PutText(std::u16string(8, u'x')));

  // Reads: none from 65500 on, and a count that runs past the buffer is refused.
  ASSERT_TRUE(s.Set(host.data()));
  for (std::size_t n = 0; n < GxXDataStream::kReadLimit; ++n) {
    bool b = false;
    ASSERT_TRUE(s.GetBool(b));
  }
  double d = 0;
  EXPECT_FALSE(s.GetDouble(d));
  std::vector<std::uint8_t> tail(GxXDataStream::kBufferSize);
  const std::uint16_t huge = 40000;
  std::memcpy(tail.data() + 65000, &huge, 2);
  ASSERT_TRUE(s.Set(tail.data()));
  for (int n = 0; n < 65000; ++n) {
    bool b = false;
    ASSERT_TRUE(s.GetBool(b));
  }
  std::u16string text = u"kept";
  EXPECT_FALSE(s.GetText(text));
  EXPECT_EQ(s.Position(), 65000u);
}

}  // namespace
