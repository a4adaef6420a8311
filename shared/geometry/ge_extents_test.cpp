#include "shared/geometry/ge_extents.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The box is a cache: a stored value that is no number reads as no box, and the
// stream goes on, where a stream that refuses such numbers fails on any other.
TEST(ExtentsRecord, ABoxThatIsNoNumberReadsAsNoBoxAndTheStreamGoesOn) {
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    CQvStream out;
    ASSERT_TRUE(out.OpenMemoryWrite());
    (GxExtents{1, bad, 3, 4}).WriteTo(out);
    out.WriteDouble(7.5);
    out.WriteDouble(bad);
    std::vector<uint8_t> bytes = out.TakeMemory();
    CQvStream in;
    ASSERT_TRUE(in.OpenMemoryRead(bytes.data(), bytes.size()));
    in.SetRefuseNonFinite(true);  // as the drawing reader asks
    GxExtents back{9, 9, 9, 9};
    EXPECT_TRUE(back.ReadFrom(in)) << bad;
    EXPECT_EQ(back, GxExtents{}) << bad;
    double next = 0;
    EXPECT_TRUE(in.ReadDouble(next));
    EXPECT_EQ(next, 7.5);
    EXPECT_FALSE(in.ReadDouble(next)) << bad;
    EXPECT_TRUE(in.HadNonFinite());
  }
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

// Window selection keeps an entity whose box touches the window's edge, and
// crossing selection looks closer at one that only touches it; the inside pick
// needs the click off the outline.
TEST(ExtentsRelations, TouchingEdgesCountForContainsAndOverlapsNotForStrictPoint) {
  const GxExtents window{0, 0, 10, 5};
  struct Case {
    GxExtents box;
    bool contains;
    bool overlaps;
  };
  const Case cases[] = {
      {{2, 1, 3, 2}, true, true},        // well inside
      {{0, 0, 10, 5}, true, true},       // the window itself
      {{-1, 1, 3, 2}, false, true},      // sticks out on the left
      {{10, 5, 12, 7}, false, true},     // shares the upper right corner only
      {{10.5, 1, 12, 2}, false, false},  // beside it
      {{2, -3, 3, -0.1}, false, false},  // below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.xMin << "," << c.box.yMin << " " << c.box.xMax << "," << c.box.yMax);
    EXPECT_EQ(window.Contains(c.box), c.contains);
    EXPECT_EQ(window.Overlaps(c.box), c.overlaps);
    EXPECT_EQ(c.box.Overlaps(window), c.overlaps);
  }
  EXPECT_TRUE(window.ContainsPointStrictly({5, 2.5}));
  EXPECT_FALSE(window.ContainsPointStrictly({0, 2.5}));
  EXPECT_FALSE(window.ContainsPointStrictly({5, 5}));
  EXPECT_FALSE(window.ContainsPointStrictly({11, 2}));
}

TEST(ExtentsRelations, GrowTakesInPointsAndBoxesWithoutShrinking) {
  GxExtents box{1, 1, 1, 1};
  box.Grow(CGePoint{3, -2});
  EXPECT_EQ(box, (GxExtents{1, -2, 3, 1}));
  box.Grow(CGePoint{2, 0});  // already inside: nothing moves
  EXPECT_EQ(box, (GxExtents{1, -2, 3, 1}));
  box.Grow(GxExtents{-4, 0, 2, 6});
  EXPECT_EQ(box, (GxExtents{-4, -2, 3, 6}));
  box.Grow(GxExtents{0, 0, 1, 1});
  EXPECT_EQ(box, (GxExtents{-4, -2, 3, 6}));
}

}  // namespace
