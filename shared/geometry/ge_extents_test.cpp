#include "shared/geometry/ge_extents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_stream.h"

namespace {

TEST(ExtentsRecord, WritesFourLittleEndianDoubles) {
  GxExtents box{-1.5, 2, 3.25, 4};
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  ASSERT_TRUE(box.WriteTo(out));
  std::vector<uint8_t> bytes = out.TakeMemory();
  ASSERT_EQ(bytes.size(), 32u);
  double first;
  std::memcpy(&first, bytes.data(), 8);  // the build hosts are little-endian
  EXPECT_EQ(first, -1.5);

  CQvStream in;
  ASSERT_TRUE(in.OpenMemoryRead(bytes.data(), bytes.size()));
  GxExtents back{9, 9, 9, 9};
  ASSERT_TRUE(back.ReadFrom(in));
  EXPECT_EQ(back, box);
}

TEST(ExtentsRecord, ShortReadFailsAndZeroesWhatWasNotRead) {
  GxExtents box{1, 2, 3, 4};
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  box.WriteTo(out);
  std::vector<uint8_t> bytes = out.TakeMemory();
  CQvStream in;
  ASSERT_TRUE(in.OpenMemoryRead(bytes.data(), 20));
  GxExtents back{9, 9, 9, 9};
  EXPECT_FALSE(back.ReadFrom(in));
  EXPECT_EQ(back, (GxExtents{1, 2, 0, 0}));
}

TEST(ExtentsRecord, TextDumpPrintsDoubles) {
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  out.SetTextDump(true);
  ASSERT_TRUE((GxExtents{1, 2, 3, 4}).WriteTo(out));
  std::string text(reinterpret_cast<const char*>(out.MemoryData()), out.MemorySize());
  EXPECT_NE(text.find("Double"), std::string::npos);
}

TEST(ExtentsTransform, BoxOfTheTransformedCorners) {
  ResetGeContext();
  GxInsertXform node;
  node.SetRotation(1.5707963267948966);
  node.insX = 10;
  GxExtents box{0, 0, 2, 1}, out;
  box.TransformByInserts(&node, out);
  EXPECT_NEAR(out.xMin, 9, 1e-12);
  EXPECT_NEAR(out.xMax, 10, 1e-12);
  EXPECT_NEAR(out.yMin, 0, 1e-12);
  EXPECT_NEAR(out.yMax, 2, 1e-12);
}

}  // namespace
