#include "app/cam/arc.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/segment.h"

namespace {
namespace arc_position_cases {

// The position test by the angles of the three directions, as the arc took it before
// the orientations answered the clear cases: the reference the fast answer must match.
int ArcPositionByAngles(const CArc& arc, const TPoint2d& p, double tol) {
  if (IsSamePoint(p, arc.m_start) || IsSamePoint(p, arc.m_end)) return 0;
  const double l = Distance(p, arc.m_centre);
  if (l > arc.m_fRadius + tol) return arc.GetBulge() < 0 ? 1 : 2;
  if (l < arc.m_fRadius - tol) return arc.GetBulge() > 0 ? 1 : 2;
  const TPoint2d& o = arc.m_centre;
  const double b = DirectionAngle(arc.m_start.x - o.x, arc.m_start.y - o.y);
  double c = DirectionAngle(arc.m_end.x - o.x, arc.m_end.y - o.y);
  double d = DirectionAngle(p.x - o.x, p.y - o.y);
  if (std::fabs(b - d) <= 1e-6 || std::fabs(c - d) <= 1e-6) return 0;
  if (b > c) {
    c += kTwoPi;
    if (b > d) d += kTwoPi;
  }
  const bool inSpan = b < d && d < c;
  if (arc.GetBulge() > 0) return inSpan ? 0 : 5;
  return inSpan ? 5 : 0;
}

struct TArcCase {
  const char* name;
  TPoint2d centre;
  double radius;
  double fromAngle;
  double toAngle;
  int sense;
};

TPoint2d OnCircle(const TPoint2d& o, double r, double angle) { return {o.x + r * std::cos(angle), o.y + r * std::sin(angle)}; }

CArc MakeArc(const TArcCase& c) {
  return CArc(OnCircle(c.centre, c.radius, c.fromAngle), OnCircle(c.centre, c.radius, c.toAngle),
              {c.sense, c.centre.x, c.centre.y});
}

const std::vector<TArcCase>& ArcCases() {
  static const std::vector<TArcCase> cases = {
      {"quarter ccw", {0, 0}, 1, 0, kPi / 2, SENSE_CCW},
      {"quarter cw", {0, 0}, 1, kPi / 2, 0, SENSE_CW},
      {"half from 135 degrees", {3.25, -1.5}, 0.1825, 3 * kPi / 4, 7 * kPi / 4, SENSE_CCW},
      {"half from 315 degrees cw", {3.25, -1.5}, 0.1825, 7 * kPi / 4, 3 * kPi / 4, SENSE_CW},
      {"half on the axis", {0, 0}, 1, 0, kPi, SENSE_CCW},
      {"half a little short", {0, 0}, 1, 0, kPi - 3e-13, SENSE_CCW},
      {"half a little long", {0, 0}, 1, 0, kPi + 3e-13, SENSE_CCW},
      {"half short by 2e-6", {0, 0}, 1, 0, kPi - 2e-6, SENSE_CCW},
      {"over the seam", {10, 20}, 0.5, -kPi / 6, kPi / 6, SENSE_CCW},
      {"over the seam cw", {10, 20}, 0.5, kPi / 6, -kPi / 6, SENSE_CW},
      {"nearly full", {-4, 7}, 2, 0.3, 0.3 + kTwoPi - 2e-3, SENSE_CCW},
      {"large radius", {150, 80}, 800, 1.0, 1.0005, SENSE_CCW},
      {"small radius far out", {399.5, 198.8}, 0.1, 2.5, 4.0, SENSE_CW},
  };
  return cases;
}

// Angles, relative to an end, to each end's opposite and to the seam, at which the
// limits of both forms lie: 1e-6 (the angle form's), 2e-6 (where the orientations stop
// answering) and the rounding of the opposite test.
const std::vector<double>& NearOffsets() {
  static const std::vector<double> offsets = {0,       1e-13,  -1e-13, 5e-7,   -5e-7, 9.99e-7, -9.99e-7, 1e-6,  -1e-6,
                                              1.01e-6, -1.01e-6, 1.5e-6, -1.5e-6, 2e-6,  -2e-6,   2.01e-6, -2.01e-6,
                                              3e-6,    -3e-6,  1e-5,   -1e-5,  1e-3,  -1e-3,   0.1,      -0.1};
  return offsets;
}

TEST(ArcPositionTest, OrientationsAgreeWithTheAnglesNearEndsAndLimits) {
  int answered = 0, deferred = 0;
  for (const TArcCase& c : ArcCases()) {
    const CArc arc = MakeArc(c);
    ASSERT_TRUE(arc.m_bValid) << c.name;
    const double seam = 0.0;
    for (const double base : {c.fromAngle, c.toAngle, c.fromAngle + kPi, c.toAngle + kPi, seam, (c.fromAngle + c.toAngle) / 2}) {
      for (const double offset : NearOffsets()) {
        for (const double tol : {5e-4, 1e-5}) {
          for (const double radial : {0.0, 0.4 * tol, -0.4 * tol}) {
            const TPoint2d p = OnCircle(c.centre, c.radius + radial, base + offset);
            EXPECT_EQ(arc.PointPosition(p, tol), ArcPositionByAngles(arc, p, tol))
                << c.name << " base " << base << " offset " << offset << " tol " << tol << " radial " << radial;
            (TurnSpanByOrientation(arc.m_start, arc.m_end, p, arc.m_centre) < 0 ? deferred : answered)++;
          }
        }
      }
    }
  }
  // Both paths were taken: the table reaches into the limits and out of them.
  EXPECT_GT(answered, 1000);
  EXPECT_GT(deferred, 500);
}

TEST(ArcPositionTest, OrientationsAgreeWithTheAnglesOnRandomArcs) {
  std::mt19937_64 random(56);
  std::uniform_real_distribution<double> angle(0, kTwoPi), unit(-1, 1);
  std::uniform_real_distribution<double> logRadius(std::log(0.01), std::log(500.0));
  int answered = 0;
  for (int i = 0; i < 20000; ++i) {
    const TArcCase c{"random", {400 * unit(random), 200 * unit(random)}, std::exp(logRadius(random)), angle(random),
                     angle(random), i % 2 ? SENSE_CW : SENSE_CCW};
    const CArc arc = MakeArc(c);
    if (!arc.m_bValid || IsSamePoint(arc.m_start, arc.m_end, kVertexSnap)) continue;
    for (int k = 0; k < 8; ++k) {
      // Half the points near an end or its opposite, within a few limits' widths.
      const double ends[] = {c.fromAngle, c.toAngle, c.fromAngle + kPi, c.toAngle + kPi};
      const double a = k % 2 ? angle(random) : ends[k / 2] + 4e-6 * unit(random);
      const TPoint2d p = OnCircle(c.centre, c.radius * (1 + 1e-7 * unit(random)), a);
      ASSERT_EQ(arc.PointPosition(p, 1e-5), ArcPositionByAngles(arc, p, 1e-5))
          << "centre " << c.centre.x << "," << c.centre.y << " r " << c.radius << " from " << c.fromAngle << " to "
          << c.toAngle << " at " << a;
      if (TurnSpanByOrientation(arc.m_start, arc.m_end, p, arc.m_centre) >= 0) ++answered;
    }
  }
  EXPECT_GT(answered, 100000);
}

TEST(ArcPositionTest, OrientationsDeferWhereTheDirectionsAreClose) {
  const TPoint2d o{0, 0};
  const TPoint2d s{1, 0}, e{0, 1};
  struct TCase {
    double angle;
    int expected;  // -1 deferred to the angles
  } cases[] = {
      {kPi / 4, 1},       {-kPi / 4, 0},    {5 * kPi / 4, 0},  {1.5e-6, -1},   {-1.5e-6, -1},
      {kPi / 2 + 1.5e-6, -1}, {3e-6, 1},    {-3e-6, 0},        {kPi / 2 - 3e-6, 1}, {kPi / 2 + 3e-6, 0},
      // Opposite an end the sign of the cross product is in doubt.
      {kPi, -1},          {3 * kPi / 2, -1}, {kPi + 1e-9, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TurnSpanByOrientation(s, e, OnCircle(o, 1, c.angle), o), c.expected) << c.angle;
  }
  // Ends on one direction, or a point at the centre: no answer.
  EXPECT_EQ(TurnSpanByOrientation(s, {2, 1e-9}, {0, 1}, o), -1);
  EXPECT_EQ(TurnSpanByOrientation(s, e, o, o), -1);
  // Opposite ends: inside is left of the start.
  EXPECT_EQ(TurnSpanByOrientation(s, {-1, 0}, {0, 1}, o), 1);
  EXPECT_EQ(TurnSpanByOrientation(s, {-1, 0}, {0, -1}, o), 0);
}

// An arc from vertices whose sweep and bulge wait until asked for must read as the
// angles of its ends give them: the sweep from the two end angles, the bulge
// tan(sweep / 4) signed by the sense, and the turning sense from the bulge's sign,
// also where the ends' directions lie within rounding of each other or across the seam.
TEST(ArcSweepTest, OnDemandSweepAndBulgeMatchTheEndAngles) {
  const double offsets[] = {0.0,  1e-17, -1e-17, 1e-15, -1e-15, 1e-12, -1e-12, 1e-9,  -1e-9,
                            3e-7, -3e-7, 2e-6,   -2e-6, 1e-3,   kPi,   -kPi,   kTwoPi - 1e-9, 1e-300};
  const double bases[] = {0.0, 1e-20, -1e-20, kPi / 2, kPi, 3 * kPi / 2, kTwoPi - 1e-16, 0.7, 4.1};
  const double radii[] = {2e-6, 0.1, 1.0, 800.0};
  const TPoint2d centres[] = {{0, 0}, {12.5, -3.25}};
  int checked = 0;
  for (const double base : bases) {
    for (const double offset : offsets) {
      for (const double r : radii) {
        for (const TPoint2d& o : centres) {
          for (const int sense : {SENSE_CW, SENSE_CCW}) {
            const TPoint2d s{o.x + r * std::cos(base), o.y + r * std::sin(base)};
            const TPoint2d e{o.x + r * std::cos(base + offset), o.y + r * std::sin(base + offset)};
            const CArc arc(s, e, {sense, o.x, o.y});
            ASSERT_EQ(arc.m_bValid, 1);
            const double a1 = DirectionAngle(arc.m_start.x - arc.m_centre.x, arc.m_start.y - arc.m_centre.y);
            const double a2 = DirectionAngle(arc.m_end.x - arc.m_centre.x, arc.m_end.y - arc.m_centre.y);
            double f = a2 - a1;
            if (f < 0) f += kTwoPi;
            const double sweep = sense == SENSE_CW ? kTwoPi - f : f;
            const double bulge = sense == SENSE_CW ? -std::tan(sweep / 4) : std::tan(sweep / 4);
            SCOPED_TRACE(testing::Message() << "base " << base << " offset " << offset << " r " << r << " sense "
                                            << sense);
            EXPECT_EQ(arc.GetSweep(), sweep);
            EXPECT_EQ(arc.GetBulge(), bulge);
            EXPECT_EQ(arc.BulgeSign(), bulge > 0 ? 1 : (bulge < 0 ? -1 : 0));
            EXPECT_EQ(arc.GetSense(), bulge < 0 ? SENSE_CW : SENSE_CCW);
            EXPECT_EQ(arc.Length(), arc.m_fRadius * sweep);
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace arc_position_cases
}  // namespace
