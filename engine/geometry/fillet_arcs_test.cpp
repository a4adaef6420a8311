#include "engine/geometry/fillet_arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

namespace {

using ge::kHalfPi;
using ge::kPi;

struct ArcWant {
  double cx, cy, radius, start, sweep;
};

void ExpectArcs(const CGeArc* got, std::size_t n, const std::vector<ArcWant>& want) {
  ASSERT_EQ(n, want.size());
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].cx, want[i].cx, 1e-9);
    EXPECT_NEAR(got[i].cy, want[i].cy, 1e-9);
    EXPECT_NEAR(got[i].radius, want[i].radius, 1e-9);
    EXPECT_NEAR(got[i].start, want[i].start, 1e-9);
    EXPECT_NEAR(got[i].sweep, want[i].sweep, 1e-9);
  }
}

class FilletArcsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  CGeArc slots[12];
};

TEST_F(FilletArcsTest, SegmentsEndingAtACornerGiveOneArcInsideIt) {
  const std::size_t n = GetFilletArcs(CGeLine(-10, 0, 0, 0), CGeLine(0, 0, 0, 10), 2.0, slots, 5);
  ExpectArcs(slots, n, {{-2, 2, 2, 3 * kHalfPi, kHalfPi}});
  // The untouched slots keep the caller's default record.
  EXPECT_EQ(slots[1].radius, 1.0);
  EXPECT_EQ(slots[1].sweep, 1.0);
}

TEST_F(FilletArcsTest, CrossingSegmentsGiveOneArcPerQuadrantInOffsetOrder) {
  const std::size_t n = GetFilletArcs(CGeLine(-10, 0, 10, 0), CGeLine(0, -10, 0, 10), 2.0, slots, 5);
  // (left, left), (left, right), (right, left), (right, right); an arc whose way
  // round from D to E is more than half a turn runs clockwise instead.
  ExpectArcs(slots, n,
             {{-2, 2, 2, 3 * kHalfPi, kHalfPi},
              {2, 2, 2, 3 * kHalfPi, -kHalfPi},
              {-2, -2, 2, kHalfPi, -kHalfPi},
              {2, -2, 2, kHalfPi, kHalfPi}});
}

TEST_F(FilletArcsTest, MissingTangentPointsAndParallelsGiveNoCandidate) {
  // The second segment is too short to reach the foot of the perpendicular.
  EXPECT_EQ(GetFilletArcs(CGeLine(-10, 0, 0, 0), CGeLine(0, 0, 0, 1), 2.0, slots, 5), 0u);
  EXPECT_EQ(GetFilletArcs(CGeLine(0, 0, 10, 0), CGeLine(0, 5, 10, 5), 2.0, slots, 5), 0u);
  // Two circles further apart than both radii and the fillet's diameter.
  EXPECT_EQ(GetFilletArcs(CGeCircle{1, 0, 0}, CGeCircle{1, 10, 0}, 1.0, slots, 12), 0u);
}

TEST_F(FilletArcsTest, SegmentThroughACircleGivesTwoArcsPerOffsetPair) {
  const CGeCircle circle{3, 0, 0};
  const std::size_t n = GetFilletArcsToCircle(CGeLine(-10, 0, 10, 0), circle, 0.5, slots, 12);
  ASSERT_EQ(n, 8u);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const CGeArc& a = slots[i];
    EXPECT_NEAR(a.radius, 0.5, 1e-9);
    EXPECT_LE(std::fabs(a.sweep), kPi);
    // Starts on the segment and ends on the circle.
    EXPECT_NEAR(a.StartPoint().y, 0.0, 1e-9);
    EXPECT_NEAR(a.EndPoint().DistanceTo({0, 0}), 3.0, 1e-9);
    // Tangent to both: the centre lies r from the line and r from the circle.
    EXPECT_NEAR(std::fabs(a.cy), 0.5, 1e-9);
    EXPECT_NEAR(std::fabs(a.Centre().DistanceTo({0, 0}) - 3.0), 0.5, 1e-9);
  }
}

TEST_F(FilletArcsTest, TwoCirclesAndARadiusLargerThanOneOfThem) {
  // Circles of radius 2 whose centres are 5 apart; r = 3 exceeds both radii, so
  // only the outer offsets meet (two centres).
  const std::size_t n = GetFilletArcs(CGeCircle{2, 0, 0}, CGeCircle{2, 5, 0}, 3.0, slots, 12);
  ASSERT_EQ(n, 2u);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(slots[i].Centre().DistanceTo({0, 0}), 5.0, 1e-9);
    EXPECT_NEAR(slots[i].Centre().DistanceTo({5, 0}), 5.0, 1e-9);
    EXPECT_NEAR(slots[i].StartPoint().DistanceTo({0, 0}), 2.0, 1e-9);
    EXPECT_NEAR(slots[i].EndPoint().DistanceTo({5, 0}), 2.0, 1e-9);
  }
}

TEST_F(FilletArcsTest, CapacityBoundsTheOutput) {
  EXPECT_EQ(GetFilletArcs(CGeLine(-10, 0, 10, 0), CGeLine(0, -10, 0, 10), 2.0, slots, 2), 2u);
  EXPECT_EQ(slots[2].radius, 1.0);
}

}  // namespace
