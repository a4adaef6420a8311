#include "shared/geometry/unit_circle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(UnitCircleTable, MatchesTheGoldenFileBitForBit) {
  std::ifstream in(std::string(CV_TESTDATA) + "/geometry/unit_circle_table.txt");
  ASSERT_TRUE(in) << "golden table missing";
  const UnitCircleTable table = BuildUnitCircleTable();
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int k;
    std::string deg, rad, cosine, sine;
    fields >> k >> deg >> rad >> cosine >> sine;
    ASSERT_GE(k, 0);
    ASSERT_LT(k, kUnitCircleSize);
    const UnitCircleEntry& e = table[k];
    EXPECT_EQ(e.index, k);
    EXPECT_EQ(Bits(e.degrees), std::stoull(deg, nullptr, 16)) << k;
    EXPECT_EQ(Bits(e.radians), std::stoull(rad, nullptr, 16)) << k;
    EXPECT_EQ(Bits(e.cosine), std::stoull(cosine, nullptr, 16)) << k;
    EXPECT_EQ(Bits(e.sine), std::stoull(sine, nullptr, 16)) << k;
    ++rows;
  }
  EXPECT_EQ(rows, kUnitCircleSize);
  EXPECT_EQ(&UnitCircle(), &GeCtx().UnitCircleTable());
}

TEST(UnitCircleTable, FirstEntryIsExact) {
  const UnitCircleEntry& e = UnitCircle()[0];
  EXPECT_EQ(e.radians, 0.0);
  EXPECT_EQ(e.cosine, 1.0);
  EXPECT_EQ(e.sine, 0.0);
}

class ArcPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(ArcPointsTest, QuarterTurnAtLevel3EndsExactlyAtNinetyDegrees) {
  CGeArcPoints gen;
  gen.radius = 1;
  gen.clockwise = 0;
  gen.sweep = ge::kHalfPi;
  gen.level = 3;
  CGePoint pts[kMaxCurvePoints];
  ASSERT_EQ(gen.Generate(pts), 17);
  EXPECT_EQ(pts[16].x, std::cos(ge::kHalfPi));
  EXPECT_EQ(pts[16].y, std::sin(ge::kHalfPi));
  EXPECT_EQ(pts[1].y, UnitCircle()[8].sine);
}

TEST_F(ArcPointsTest, FullTurnCountsAndLiteralLimit) {
  CGeArcPoints gen;
  gen.radius = 2;
  gen.cx = 1;
  CGePoint pts[kMaxCurvePoints];
  struct Case {
    double sweep;
    int level;
    int count;
  } cases[] = {{0, 0, 513}, {-1, 3, 65}, {6.2831, 6, 9}, {6.283, 6, 9}, {1, 99, 83}};
  for (const Case& c : cases) {
    gen.sweep = c.sweep;
    gen.level = c.level;
    EXPECT_EQ(gen.Generate(pts), c.count) << c.sweep << " " << c.level;
  }
  // Just above the literal 6.283 the turn is full and closes exactly; at it, the
  // arc ends on its own computed end point.
  gen.sweep = 6.2831;
  gen.level = 6;
  EXPECT_EQ(pts[gen.Generate(pts) - 1], CGePoint(3, 0));
  gen.sweep = 6.283;
  EXPECT_NE(pts[gen.Generate(pts) - 1], CGePoint(3, 0));
  gen.sweep = 0;
  gen.level = 3;
  int n = gen.Generate(pts);
  EXPECT_EQ(pts[n - 1], CGePoint(3, 0));  // closes on (1, 0) scaled
  EXPECT_LT(pts[1].y, 0.0);              // clockwise by default
}

TEST_F(ArcPointsTest, RatioScalesYAndRotationTurnsAboutTheCentre) {
  CGeArcPoints gen;
  gen.radius = 2;
  gen.ratio = 0.5;
  gen.clockwise = 0;
  gen.level = 4;  // 32 per turn: entry 8 is the quarter point
  gen.rotation = ge::kHalfPi;
  gen.cx = 10;
  CGePoint pts[kMaxCurvePoints];
  gen.Generate(pts);
  EXPECT_NEAR(pts[0].x, 10, 1e-12);
  EXPECT_NEAR(pts[0].y, 2, 1e-12);
  EXPECT_NEAR(pts[8].x, 9, 1e-12);
  EXPECT_NEAR(pts[8].y, 0, 1e-12);
}

// Generate turns and scales its unit points in one pass; they must be those of turning
// the unit points about the origin and then scaling them, to the bit, as the extents
// of arcs are computed that way.
TEST_F(ArcPointsTest, OnePassEqualsTurningThenScaling) {
  std::mt19937_64 rng(14);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  CGePoint got[kMaxCurvePoints], want[kMaxCurvePoints];
  for (int round = 0; round < 2000; ++round) {
    CGeArcPoints gen;
    gen.cx = (unit(rng) - 0.5) * 1e3;
    gen.cy = (unit(rng) - 0.5) * 1e3;
    gen.radius = std::pow(10.0, unit(rng) * 6 - 3);
    gen.ratio = round % 4 == 3 ? 0.25 + unit(rng) : 0.0;
    gen.start = round % 5 == 0 ? 0.0 : (unit(rng) - 0.5) * 20.0;
    // Consecutive arcs share a sweep now and then, as rounded corners do.
    gen.sweep = round % 3 == 0 ? 1.2345 : (round % 7 == 6 ? 0.0 : unit(rng) * 6.283);
    gen.clockwise = round % 2;
    gen.level = round % 8;
    const int n = gen.Generate(got);

    // The unit points as the table gives them, then turned, then scaled.
    CGeArcPoints plain = gen;
    plain.cx = plain.cy = 0.0;
    plain.radius = 1.0;
    plain.ratio = 0.0;
    plain.start = 0.0;
    ASSERT_EQ(plain.Generate(want), n);
    const UnitCircleTable& table = UnitCircle();
    const int stride = 1 << (gen.level <= 6 ? gen.level : 0);
    const double ySign = gen.clockwise ? -1.0 : 1.0;
    for (int i = 0; i + 1 < n; ++i) want[i] = {table[i * stride].cosine, ySign * table[i * stride].sine};
    const bool full = gen.sweep == 0.0;
    want[n - 1] = full ? CGePoint(1.0, 0.0) : CGePoint(std::cos(gen.sweep), ySign * std::sin(gen.sweep));
    if (!full && (n - 1) * stride < kUnitCircleSize && table[(n - 1) * stride].radians == gen.sweep) {
      want[n - 1] = {table[(n - 1) * stride].cosine, ySign * table[(n - 1) * stride].sine};
    }
    if (gen.start != 0.0) RotatePointArray(want, static_cast<std::size_t>(n), CGePoint(0, 0), gen.start);
    const double yr = gen.ratio > 0.0 ? gen.ratio * gen.radius : gen.radius;
    for (int i = 0; i < n; ++i) want[i] = {gen.cx + gen.radius * want[i].x, gen.cy + yr * want[i].y};
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(Bits(got[i].x), Bits(want[i].x)) << round << " " << i;
      ASSERT_EQ(Bits(got[i].y), Bits(want[i].y)) << round << " " << i;
    }
  }
}

// The box of the inner points must be the box of the written points to the bit,
// and their count must be right: arcs' extents and the fit buffer's limit rely on both.
TEST_F(ArcPointsTest, InnerPointBoxEqualsTheBoxOfTheWrittenPoints) {
  std::mt19937_64 rng(27);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  CGePoint pts[kMaxCurvePoints];
  const double sweeps[] = {0.0, -1.0, 1e-6, 0.01, 0.0982, 0.5, ge::kHalfPi, 3.0, ge::kPi, 4.9, 6.27, 6.283, 6.2831};
  const int levels[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    for (double sweep : sweeps) {
      for (int level : levels) {
        CGeArcPoints gen;
        gen.cx = (unit(rng) - 0.5) * (round % 3 == 0 ? 1e6 : 20.0);
        gen.cy = (unit(rng) - 0.5) * 20.0;
        gen.radius = round % 7 == 6 ? -(0.5 + unit(rng)) : std::pow(10.0, unit(rng) * 8 - 4);
        gen.ratio = round % 5 == 4 ? 0.25 + unit(rng) : 0.0;
        // Starts on and just off the axis directions and table steps, and anywhere.
        const double starts[] = {0.0, ge::kHalfPi, -ge::kPi, ge::k2Pi / 64 * (round % 64), 1e-15 - ge::kHalfPi,
                                 (unit(rng) - 0.5) * 20.0};
        gen.start = starts[round % 6];
        gen.sweep = sweep == 1e-6 ? unit(rng) * 6.283 : sweep;
        gen.clockwise = round % 2;
        gen.rotation = round % 11 == 10 ? 0.3 : 0.0;
        gen.level = level;
        const int n = gen.Generate(pts);
        ASSERT_GE(n, 2);
        // Seeded with an inner point (the centre for none), so no end hides a miss.
        const CGePoint seed = n > 2 ? pts[n / 2] : CGePoint(gen.cx, gen.cy);
        GxExtents want{seed.x, seed.y, seed.x, seed.y};
        for (int i = 1; i + 1 < n; ++i) want.Grow(pts[i]);
        GxExtents got = {seed.x, seed.y, seed.x, seed.y};
        EXPECT_EQ(gen.GrowByInnerPoints(got), n - 2) << round << " " << sweep << " " << level;
        EXPECT_EQ(Bits(got.xMin), Bits(want.xMin)) << round << " " << sweep << " " << level;
        EXPECT_EQ(Bits(got.xMax), Bits(want.xMax)) << round << " " << sweep << " " << level;
        EXPECT_EQ(Bits(got.yMin), Bits(want.yMin)) << round << " " << sweep << " " << level;
        EXPECT_EQ(Bits(got.yMax), Bits(want.yMax)) << round << " " << sweep << " " << level;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 40 * 13 * 9);
}

TEST_F(ArcPointsTest, InnerPointsOfANonFiniteStartAreStillTheWrittenOnes) {
  CGeArcPoints gen;
  gen.start = std::nan("");
  gen.sweep = 1.0;
  gen.level = 3;
  CGePoint pts[kMaxCurvePoints];
  const int n = gen.Generate(pts);
  GxExtents box{0, 0, 0, 0};
  EXPECT_EQ(gen.GrowByInnerPoints(box), n - 2);
}

}  // namespace
