/*
 * Pins down the point kernel: quadrant rules, the three ways of reducing an angle, mirroring,
 * insert chains and the sine and cosine cache. Several checks demand bit-equal results, because a
 * different but mathematically equal formula would change angles that are compared exactly. The
 * cache checks read the shared context directly and therefore depend on the order of calls within
 * a test.
 */
#include "shared/geometry/ge_point.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/insert_xform.h"

using namespace ge;

namespace {

// Each test starts from a fresh context, so cache keys and the tolerance left by an earlier test
// cannot decide its outcome.
class PointTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(PointTest, DirectionAnglesUseTheQuadrantRules) {
  CGePoint o(0, 0);
  // Exact comparison works because axis directions return the constants themselves, without an
  // arctangent.
  EXPECT_EQ(o.AngleTo({0, -1}), k3HalfPi);
  EXPECT_EQ(o.AngleTo({-1, 0}), kPi);
  EXPECT_EQ(o.AngleTo({0, 1}), kHalfPi);
  EXPECT_EQ(o.AngleTo(o), 0.0);
  // A direction a hair below the x axis must come out just under a full turn, not as a small
  // negative number.
  double nearlyFull = o.AngleTo({1, -1e-9});
  EXPECT_LT(nearlyFull, k2Pi);
  EXPECT_GT(nearlyFull, k2Pi - 1e-8);
  EXPECT_DOUBLE_EQ(o.AngleTo({-1, -1}), 5 * kPi / 4);
}

TEST_F(PointTest, NormalizeAngleTable) {
  struct Case {
    double in;
    double out;
  } cases[] = {
      {k2Pi, 0.0},      {5e-7, 0.0},      {-1e-7, 0.0}, {1e6 + 1, 0.0}, {-1e6 - 1, 0.0},
      {3 * kPi, kPi},   {-kPi, kPi},      {1.0, 1.0},   {-1.0, k2Pi - 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(NormalizeAngle(c.in), c.out, 1e-12) << c.in;
  // Repeated without a tolerance: values near a full turn must snap to exactly 0, not merely come
  // close.
  EXPECT_EQ(NormalizeAngle(k2Pi), 0.0);
  EXPECT_EQ(NormalizeAngle(-1e-7), 0.0);
  EXPECT_GT(NormalizeAngle(1e6), 0.0);  // the limit itself is still reduced
}

// Unlike NormalizeAngle, a turn of a hair stays a hair: the arc grips measure
// turns with it.
TEST_F(PointTest, WrapAngleKeepsTinyTurnsAndExcludesTheFullTurn) {
  struct Case {
    double in;
    double out;
  } cases[] = {
      {5e-7, 5e-7}, {-1e-7, k2Pi - 1e-7}, {k2Pi, 0.0}, {3 * kPi, kPi}, {-kPi, kPi}, {-5 * kPi, kPi}, {0.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-12) << c.in;
  for (double a : {-7.0, -1e-9, 0.0, 1.0, k2Pi, 13.0}) {
    const double w = WrapAngle(a);
    EXPECT_GE(w, 0.0) << a;
    EXPECT_LT(w, k2Pi) << a;
  }
}

TEST_F(PointTest, HugeAnglesReduceAtOnceAndNonFiniteOnesDoNotHang) {
  // At 1e17 neighbouring doubles are 16 apart, so subtracting 2π would leave the value unchanged
  // and a subtracting loop would never end.
  for (double a : {1e17, -1e17, 1e300, -1e300, 12345678.9}) {
    const double w = WrapAngle(a);
    EXPECT_GE(w, 0.0) << a;
    EXPECT_LT(w, k2Pi) << a;
    const double d = DropWholeTurns(std::fabs(a));
    EXPECT_GT(d, 0.0) << a;
    EXPECT_LE(d, k2Pi) << a;
  }
  // Three full turns come back as one full turn, where WrapAngle would aim for 0.
  EXPECT_EQ(DropWholeTurns(3 * k2Pi), k2Pi);
  EXPECT_EQ(DropWholeTurns(1.0), 1.0);
  EXPECT_EQ(WrapAngle(k2Pi + 1.0), (k2Pi + 1.0) - k2Pi);  // one turn off: the same bits as a subtraction
  // The two functions differ on purpose here: WrapAngle passes the problem on as NaN, while
  // NormalizeAngle returns 0.
  for (double a : {HUGE_VAL, -HUGE_VAL, static_cast<double>(NAN)}) {
    EXPECT_TRUE(std::isnan(WrapAngle(a))) << a;
    EXPECT_EQ(NormalizeAngle(a), 0.0) << a;
  }
}

TEST_F(PointTest, VertexAnglesAndTurns) {
  CGePoint p(1, 2), v(0, 0), q(-3, 1);
  // The two angles complete a full turn, except when p and q share a direction; then both are 0,
  // as the next checks show.
  EXPECT_NEAR(AngleAtVertex(p, v, q) + ReverseAngleAtVertex(p, v, q), k2Pi, 1e-12);
  EXPECT_EQ(AngleAtVertex(p, v, p), 0.0);
  EXPECT_EQ(ReverseAngleAtVertex(p, v, p), 0.0);
  // The path arrives from the left: straight on is 0, up is a left turn and positive, down is
  // negative.
  CGePoint w(-1, 0);
  EXPECT_NEAR(TurnAngleAtVertex(w, v, {1, 0}), 0.0, 1e-15);
  EXPECT_NEAR(TurnAngleAtVertex(w, v, {0, 1}), kHalfPi, 1e-15);
  EXPECT_NEAR(TurnAngleAtVertex(w, v, {0, -1}), -kHalfPi, 1e-15);
}

TEST_F(PointTest, OuterBisectorTellsItsSide) {
  unsigned char flag = 9;
  EXPECT_NEAR(OuterBisector({1, 0}, {0, 0}, {0, 1}, flag), 5 * kPi / 4, 1e-15);
  EXPECT_EQ(flag, 1);
  // Swapping p and q keeps the direction, since the larger angle is the same, and changes only the
  // flag.
  EXPECT_NEAR(OuterBisector({0, 1}, {0, 0}, {1, 0}, flag), 5 * kPi / 4, 1e-15);
  EXPECT_EQ(flag, 0);
}

// The three lines are vertical, horizontal and sloped, one for each branch of
// MirrorPointAboutLine.
TEST_F(PointTest, MirrorAboutLines) {
  struct Case {
    CGePoint a, b, expected;
  } cases[] = {
      {{0, 0}, {0, 5}, {-3, 1}},
      {{0, 2}, {5, 2}, {3, 3}},
      {{0, 0}, {1, 1}, {1, 3}},
  };
  for (const Case& c : cases) {
    CGePoint p(3, 1);
    MirrorPointAboutLine(p, c.a, c.b);
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
  }
  CGePoint p(3, 1);
  MirrorPointAboutSlope(p, 1.0, 0.0);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 3, 1e-12);
}

TEST_F(PointTest, CacheHoldsTheLastAngle) {
  const double theta = 0.7;
  CGePoint p(1, 0);
  RotatePoint(p, {0, 0}, theta);
  EXPECT_EQ(GeCtx().sinCos.key, theta);
  EXPECT_EQ(GeCtx().sinCos.cosine, std::cos(theta));
  EXPECT_EQ(GeCtx().sinCos.sine, std::sin(theta));
  // Counting misses shows that the cache was used, which equal results alone could not show.
  auto misses = GeCtx().sinCosMisses;
  CGePoint out;
  p.GetPolarPoint(out, theta, 2.0);
  RotatePoint(p, {0, 0}, theta);
  EXPECT_EQ(GeCtx().sinCosMisses, misses);  // same angle: no new cosine or sine

  SignedDistanceAlong({0, 0}, {1, 1}, theta);
  // SignedDistanceAlong rotates by the negated angle, so it replaces the entry for theta.
  EXPECT_EQ(GeCtx().sinCos.key, -theta);
  EXPECT_EQ(GeCtx().sinCos.sine, std::sin(-theta));
}

TEST_F(PointTest, SignedDistanceAlongIsNegativeBehind) {
  // The result is the full distance 5, not the projection 3; direction 0 decides only the sign.
  EXPECT_DOUBLE_EQ(SignedDistanceAlong({0, 0}, {3, 4}, 0.0), 5.0);
  EXPECT_DOUBLE_EQ(SignedDistanceAlong({0, 0}, {-3, 4}, 0.0), -5.0);
}

TEST_F(PointTest, RotatePointArrayMatchesSingleRotationsAndSkipsEmpty) {
  CGePoint pts[3] = {{1, 0}, {0, 2}, {-1, -1}};
  RotatePointArray(pts, 0, {0, 0}, 1.0);
  EXPECT_EQ(GeCtx().sinCos.key, 0.0);  // count 0 leaves the cache alone
  RotatePointArray(pts, 3, {1, 1}, 1.0);
  CGePoint single(0, 2);
  // Without this reset the single rotation would reuse the pair left by the array call and could
  // not confirm it independently.
  ResetGeContext();
  RotatePoint(single, {1, 1}, 1.0);
  EXPECT_EQ(pts[1], single);
  EXPECT_EQ(GeCtx().sinCos.key, 1.0);
}

TEST_F(PointTest, InsertChainAppliesFirstNodeFirst) {
  GxInsertXform outer;
  outer.insX = 10;
  outer.insY = 5;
  outer.xScale = 2;
  outer.yScale = 2;
  outer.SetRotation(kHalfPi);
  GxInsertXform inner;
  inner.baseX = 1;
  inner.baseY = 1;
  inner.insX = 3;
  inner.xScale = 0.5;
  inner.yScale = 3;
  inner.SetRotation(0.3);
  inner.next = &outer;

  CGePoint p(4, -2);
  CGePoint byHand = p;
  {
    GxInsertXform only = inner;
    // The copy still points to outer; unless it is cut off, outer would be applied twice.
    only.next = nullptr;
    byHand.TransformByInserts(&only);
    byHand.TransformByInserts(&outer);
  }
  CGePoint chained;
  p.GetTransformedByInserts(chained, &inner);
  // Bit-equal, because walking the chain performs the same operations in the same order.
  EXPECT_EQ(chained, byHand);

  CGePoint back = chained;
  // Undoing runs against the chain: outer was applied last, so it comes off first.
  back.InverseTransformByInsert(outer);
  back.InverseTransformByInsert(inner);
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);

  CGePoint untouched = p;
  untouched.TransformByInserts(nullptr);
  EXPECT_EQ(untouched, p);
}

TEST_F(PointTest, LengthToPixelCount) {
  // 10 / 4 + 0.5 is exactly 3, so a half rounds up.
  EXPECT_EQ(LengthToPixelCount(10, nullptr, 4), 3u);
  EXPECT_EQ(LengthToPixelCount(10, nullptr, 0), 0u);
  EXPECT_EQ(LengthToPixelCount(10, nullptr, -1), 0u);
  GxInsertXform node;
  node.xScale = 1;
  node.yScale = 3;
  // Along x the length stays 10 and along y it becomes 30; the longer one counts.
  EXPECT_EQ(LengthToPixelCount(10, &node, 1), 30u);
  // The quotient overflows to infinity and must end at the maximum instead of in an undefined
  // conversion.
  EXPECT_EQ(LengthToPixelCount(1e300, nullptr, 1e-300), UINT64_MAX);
  EXPECT_EQ(LengthToPixelCount(std::nan(""), nullptr, 1), 0u);
}

TEST_F(PointTest, ThreeDimensionalHelpers) {
  CGePoint3d p{1, 2, 3}, q{1, 5, 7};
  EXPECT_DOUBLE_EQ(p.DistanceTo(q), 5.0);
  EXPECT_DOUBLE_EQ(p.AngleInView(q, 3), DirectionAngle(3, 4));
  // Type 2 looks at the y-z plane from the other side, so y enters with its sign flipped.
  EXPECT_DOUBLE_EQ(p.AngleInView(q, 2), DirectionAngle(-3, 4));
  EXPECT_EQ((CGePoint3d{0, -1, 9}.AngleXY()), k3HalfPi);
  CGePoint3d out;
  CGePoint3d::FromPoint(out, {4, 5});
  EXPECT_EQ(out.z, 0.0);
  EXPECT_EQ(out.y, 5.0);
}

}  // namespace
