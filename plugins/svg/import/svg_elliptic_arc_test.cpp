// Elliptical arcs in centre form: from the endpoint form of path data, through
// affine maps, into the engine's radii and polar angles.
#include "plugins/svg/import/svg_elliptic_arc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kArcTestPi = 3.141592653589793;

struct Pt {
  double x, y;
};

// Evaluates the centre form straight from its definition, where t is the ellipse's parameter and
// not the polar angle of the point. The tests compare through it because the same curve can be
// stated with different rotations and start values.
Pt ArcPoint(const SvgEllipseArc& a, double t) {
  const double c = std::cos(a.rotation), s = std::sin(a.rotation);
  const double lx = a.rx * std::cos(t), ly = a.ry * std::sin(t);
  return {a.cx + c * lx - s * ly, a.cy + s * lx + c * ly};
}

// The matrix is stored by columns: x takes m[0], m[2] and m[4], and y takes m[1], m[3] and m[5].
Pt Mapped(const double m[6], Pt p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

// The engine's point at a polar angle from the first axis.
Pt EnginePoint(const SvgEngineEllipse& e, double polar) {
  const double c = std::cos(polar), s = std::sin(polar);
  // The ellipse's radius in a polar direction. With a = 10 and b = 4 it is 40 / 4 = 10 along the
  // first axis and 40 / 10 = 4 along the second.
  const double r = e.a * e.b / std::hypot(e.b * c, e.a * s);
  const double cr = std::cos(e.rotation), sr = std::sin(e.rotation);
  return {e.cx + cr * r * c - sr * r * s, e.cy + sr * r * c + cr * r * s};
}

TEST(SvgEllipticArc, EndpointFormByTheSvgRules) {
  SvgEllipseArc a;
  // Equal ends draw nothing even with usable radii, while a single zero radius is enough for a
  // line.
  EXPECT_EQ(SvgArcToCentre(1, 2, 5, 5, 0, false, true, 1, 2, a), SvgArcKind::kNone);
  EXPECT_EQ(SvgArcToCentre(0, 0, 0, 5, 0, false, true, 10, 0, a), SvgArcKind::kLine);
  EXPECT_EQ(SvgArcToCentre(0, 0, 5, 0, 0, false, true, 10, 0, a), SvgArcKind::kLine);
  struct Case {
    double x1, y1, rx, ry, degrees;
    bool large, sweep;
    double x2, y2;
  };
  // The first two arcs have radii that just span the chord. The next two are too small and must
  // grow: for the 30 degree one the half chord is (-34.64, 20) in the ellipse's axes, so reach is
  // 0.75 + 1 = 1.75 and both radii grow by about 1.32. The last four have ample radii and try each
  // pair of flags on the same ends.
  const Case cases[] = {
      {0, 0, 10, 5, 0, false, false, 20, 0},   {0, 0, 10, 5, 0, true, true, 20, 0},
      {10, 50, 40, 20, 30, true, true, 90, 50}, {20, 120, -5, 2, -20, false, false, 60, 130},
      {0, 0, 30, 12, 75, false, true, 8, 3},    {0, 0, 30, 12, 75, true, true, 8, 3},
      {0, 0, 30, 12, 75, false, false, 8, 3},   {0, 0, 30, 12, 75, true, false, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " A " << c.rx << " " << c.ry << " " << c.degrees << " "
                                    << c.large << " " << c.sweep << " " << c.x2 << "," << c.y2);
    ASSERT_EQ(SvgArcToCentre(c.x1, c.y1, c.rx, c.ry, c.degrees, c.large, c.sweep, c.x2, c.y2, a), SvgArcKind::kArc);
    // Through both ends, with the radii's proportion and at least their size.
    const Pt s = ArcPoint(a, a.t1), e = ArcPoint(a, a.t1 + a.dt);
    EXPECT_NEAR(s.x, c.x1, 1e-9);
    EXPECT_NEAR(s.y, c.y1, 1e-9);
    EXPECT_NEAR(e.x, c.x2, 1e-9);
    EXPECT_NEAR(e.y, c.y2, 1e-9);
    // Absolute values are needed because one case gives a negative radius, which counts by its
    // size.
    EXPECT_NEAR(a.rx / a.ry, std::fabs(c.rx / c.ry), 1e-12);
    EXPECT_GE(a.rx, std::fabs(c.rx) - 1e-12);
    // The flags choose the sense and the size.
    EXPECT_EQ(a.dt > 0, c.sweep);
    // Both bounds admit half a turn. When the radii only just reach, the two arcs are equally long
    // and the flag cannot tell them apart.
    if (c.large)
      EXPECT_GE(std::fabs(a.dt), kArcTestPi - 1e-9);
    else
      EXPECT_LE(std::fabs(a.dt), kArcTestPi + 1e-9);
  }
}

TEST(SvgEllipticArc, MappedArcsAreTheMappedPoints) {
  // The second arc runs backwards by more than half a turn, and the third has its longer radius
  // second, so the axes must change places.
  const SvgEllipseArc arcs[] = {{3, -2, 10, 4, 0.4, 0.3, 2.0}, {0, 0, 5, 5, 0, -1.0, -4.0}, {1, 1, 2, 7, 2.5, 4, 1.5}};
  // The last two maps have negative determinants, -1 and -1.21, so they mirror and must reverse
  // the arc's direction.
  const double maps[][6] = {{1, 0, 0, 1, 0, 0},   {2, 0, 0, 0.5, 10, -3}, {1, 0, 0.36, 1, 0, 0},
                            {0, 1, -1, 0, 4, 4},  {-1, 0, 0, 1, 0, 0},    {1.5, 0.7, -0.2, -0.9, 2, 1}};
  for (const SvgEllipseArc& arc : arcs)
    for (const double* m : maps) {
      SCOPED_TRACE(testing::Message() << "map " << m[0] << " " << m[1] << " " << m[2] << " " << m[3]);
      const SvgEllipseArc out = SvgMapEllipseArc(arc, m);
      EXPECT_GE(out.rx, out.ry);
      EXPECT_GE(out.ry, 0);
      // Points are compared at equal fractions of the sweep. This works because mapping only
      // shifts t by a constant and perhaps turns its sign, so equal steps stay equal.
      for (int k = 0; k <= 8; ++k) {
        const Pt want = Mapped(m, ArcPoint(arc, arc.t1 + arc.dt * k / 8));
        const Pt got = ArcPoint(out, out.t1 + out.dt * k / 8);
        EXPECT_NEAR(got.x, want.x, 1e-9) << k;
        EXPECT_NEAR(got.y, want.y, 1e-9) << k;
      }
      // The engine's form starts and ends at the same points and runs the same way.
      const SvgEngineEllipse e = SvgToEngineEllipse(out, false);
      EXPECT_GE(e.a, e.b);
      const Pt s = EnginePoint(e, e.start), end = EnginePoint(e, e.start + e.sweep);
      const Pt ws = ArcPoint(out, out.t1), we = ArcPoint(out, out.t1 + out.dt);
      EXPECT_NEAR(s.x, ws.x, 1e-9);
      EXPECT_NEAR(s.y, ws.y, 1e-9);
      EXPECT_NEAR(end.x, we.x, 1e-9);
      EXPECT_NEAR(end.y, we.y, 1e-9);
      EXPECT_EQ(e.sweep > 0, out.dt > 0);
      // Polar angle and t differ between the axes but agree at each half turn, so both sweeps must
      // fall on the same side of pi.
      EXPECT_EQ(std::fabs(e.sweep) > kArcTestPi, std::fabs(out.dt) > kArcTestPi);
    }
}

TEST(SvgEllipticArc, SimilaritiesKeepCirclesRound) {
  const double turn[6] = {0.6, 0.8, -0.8, 0.6, 5, 5};
  const double mirror[6] = {2, 0, 0, -2, 0, 0};
  const double uneven[6] = {2, 0, 0, 1, 0, 0};
  const double skew[6] = {1, 0, 0.5, 1, 0, 0};
  // With all four entries 0 the tolerance is 0 and both comparisons would pass. Only the demand
  // for a largest entry above 0 refuses this map.
  const double flat[6] = {0, 0, 0, 0, 1, 1};
  EXPECT_TRUE(SvgIsSimilarity(turn));
  EXPECT_TRUE(SvgIsSimilarity(mirror));
  EXPECT_FALSE(SvgIsSimilarity(uneven));
  EXPECT_FALSE(SvgIsSimilarity(skew));
  EXPECT_FALSE(SvgIsSimilarity(flat));
}

}  // namespace
