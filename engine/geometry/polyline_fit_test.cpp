/*
 * Feeds small hand-made vertex lists to the fit generators and checks the run of points each
 * leaves behind. A test fills v, wraps it with Source(), calls a generator and copies the shared
 * buffer out with Run(). The buffer, the visible extents and the last Bezier step count belong to
 * the whole process, so the fixture resets them before each test. Expected sizes follow from the
 * step count: n steps over a span give n - 1 points between its ends.
 */
#include "engine/geometry/polyline_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_context.h"

namespace {

class FitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeContext();
    ResetFitContext();
  }
  FitSource Source(bool closed = false) {
    FitSource s;
    // Borrows the storage of v, so a test assigns v first and asks for a new source after every
    // reassignment.
    s.vertices = v.data();
    s.count = v.size();
    s.closed = closed;
    return s;
  }
  std::vector<CGePoint> Run() const {
    const GxFitBuffer& b = FitBuf();
    // A copy, because the next generator call overwrites the shared buffer.
    return std::vector<CGePoint>(b.points.get(), b.points.get() + b.count);
  }
  std::vector<FitVertex> v;
};

void ExpectNear(const CGePoint& a, const CGePoint& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

// A bulge 1 arc (half circle) whose length is `length`, from the origin along x.
std::vector<FitVertex> HalfCircleOfLength(double length) {
  // A half circle of length L has radius L / π and so a chord of 2L / π: a length of 100 gives a
  // chord of about 63.66.
  const double chord = 2 * length / M_PI;
  return {{0, 0, 1}, {chord, 0, 0}};
}

TEST_F(FitTest, StraightBulgePolylineYieldsItsVerticesOnlyOnce) {
  v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  // Closed, yet three points and not four: the run does not repeat the first vertex at its end.
  FitBulge(Source(true), {});
  ASSERT_EQ(Run().size(), 3u);
  ExpectNear(Run()[2], {1, 1});
}

TEST_F(FitTest, MultilineArcsAreSteppedPerFullCircleNotByLength) {
  v = {{0, 0, 1}, {2, 0, 0}};  // a half circle of radius 1, 3.14 long
  struct Case {
    const char* what;
    int stepMode;
    double resolution;
    std::size_t points;
  } const cases[] = {
      {"16 segments a circle: 8 on the half", 16, 0.0, 2 + 7},
      {"the drawing's 64: 32 on the half", 0, 0.0, 2 + 31},
      {"shown smaller than 6 pixels: its chord", -1, 0.5, 2},
  };
  for (const Case& c : cases) {
    FitMlineBulge(Source(), {nullptr, c.stepMode, c.resolution});
    EXPECT_EQ(Run().size(), c.points) << c.what;
    // The arc's centre is (1, 0). Both chord ends also lie at distance 1 from it, so the one check
    // serves the chord case too.
    for (const CGePoint& q : Run()) EXPECT_NEAR(std::hypot(q.x - 1, q.y), 1, 1e-9) << c.what;
  }
  // A polyline's arc goes by its length: the step mode plays no part.
  FitBulge(Source(), {nullptr, 16, 0.0});
  // Kept in a variable, since the second run replaces the first in the buffer.
  const std::size_t polyline16 = Run().size();
  FitBulge(Source(), {nullptr, 128, 0.0});
  EXPECT_EQ(Run().size(), polyline16);
}

TEST_F(FitTest, BulgeArcPointCountFollowsArcLength) {
  struct Case {
    double length;
    int interior;
  };
  // 0.005 long: nothing between the vertices; 0.015: just the midpoint.
  for (const Case& c : {Case{0.005, 0}, Case{0.015, 1}}) {
    v = HalfCircleOfLength(c.length);
    FitBulge(Source(), {});
    EXPECT_EQ(Run().size(), 2u + c.interior) << c.length;
  }
  v = HalfCircleOfLength(0.015);
  FitBulge(Source(), {});
  const double r = v[1].x / 2;
  ExpectNear(Run()[1], {r, -r});  // bulge > 0 runs counter-clockwise below the chord

  // 100 long: the arc's own points at 512 segments per full circle.
  v = HalfCircleOfLength(100);
  FitBulge(Source(), {});
  CGeArc arc;
  ASSERT_TRUE(arc.SetByBulge(v[0].Point(), 1, v[1].Point()));
  CGePoint pts[600];
  // The expected count comes from the arc class itself, which ties the generator to its 512
  // segment rule. A half circle takes about half of those segments, so 600 slots are enough.
  const int expected = arc.GetPoints(pts, 512, true);
  EXPECT_EQ(static_cast<int>(Run().size()), expected);
}

TEST_F(FitTest, ABulgeThatIsNotANumberDrawsItsChord) {
  // NaN fails every ordered comparison, so a plain test for a zero bulge would not catch it; the
  // run must still hold both vertices.
  v = {{0, 0, std::nan("")}, {1, 0, 0}};
  FitBulge(Source(), {});
  ASSERT_EQ(Run().size(), 2u);
  ExpectNear(Run()[1], {1, 0});
}

TEST_F(FitTest, OnlyPaintingCullsOffScreenArcs) {
  v = HalfCircleOfLength(100);
  // The arc spans about x 0 to 63.7 and y -31.8 to 0, far from this box. The box set further down
  // overlaps it.
  FitCtx().visibleExtents = {1000, 1000, 1100, 1100};
  FitBulge(Source(), {nullptr, -1, 0.5});  // painting with a pixel size: chord
  EXPECT_EQ(Run().size(), 2u);
  FitCtx().visibleExtents = {0, -50, 10, 0};
  FitBulge(Source(), {nullptr, -1, 0.5});  // on screen
  EXPECT_GT(Run().size(), 2u);
  // Geometric callers pass resolution -1: the view's extents must not matter.
  FitCtx().visibleExtents = {1000, 1000, 1100, 1100};
  FitBulge(Source(), {nullptr, 0, -1.0});
  EXPECT_GT(Run().size(), 2u);
  FitBulge(Source(), {nullptr, 0, 0.0});
  EXPECT_GT(Run().size(), 2u);
}

TEST_F(FitTest, QuadraticBSplineOnThreeVertices) {
  v = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  // One span of 3 steps: the start, the points at t = 1/3 and 2/3, and the end.
  FitQuad(Source(), {nullptr, 3, 0});
  const std::vector<CGePoint> run = Run();
  ASSERT_EQ(run.size(), 4u);
  ExpectNear(run[0], {0, 0});
  ExpectNear(run[1], QuadBezierAt({0, 0}, {1, 1}, {2, 0}, 1.0 / 3));
  ExpectNear(run[2], QuadBezierAt({0, 0}, {1, 1}, {2, 0}, 2.0 / 3));
  ExpectNear(run[3], {2, 0});
}

TEST_F(FitTest, TwoVertexSplinesDifferByType) {
  v = {{0, 0, 0}, {3, 0, 0}};
  FitQuad(Source(), {nullptr, 3, 0});
  // Two vertices are too few for a quadratic span. Fit 5 then leaves just the last vertex, fit 6
  // leaves two points and fit 99 none, which also shows that the earlier run is cleared.
  ASSERT_EQ(Run().size(), 1u);
  ExpectNear(Run()[0], {3, 0});
  FitCubic(Source(), {nullptr, 3, 0});
  EXPECT_EQ(Run().size(), 2u);
  FitSpline(Source(), {nullptr, 3, 0});
  EXPECT_EQ(Run().size(), 0u);
}

TEST_F(FitTest, BezierChainEndsStraightOnAFifthVertex) {
  v = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}};
  // The first four vertices make one cubic span. The fifth cannot start another, so it is joined
  // by a straight segment.
  FitBezier(Source(), {nullptr, 4, 0});
  const std::vector<CGePoint> run = Run();
  ASSERT_EQ(run.size(), 1u + 3u + 1u + 1u);  // V0, 3 interior, V3, V4
  ExpectNear(run[4], {1, 0});
  ExpectNear(run[5], {2, 0});
  // A step count given by the caller is remembered as well, for later calls with a negative
  // resolution.
  EXPECT_EQ(FitCtx().lastBezierSteps, 4u);
}

TEST_F(FitTest, SplineStartTangentStartsJustBeforeTheFirstVertex) {
  v = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  FitSource s = Source();
  s.hasStartVector = true;
  s.startVector = 0.0;
  FitSpline(s, {nullptr, 4, 0});
  ASSERT_FALSE(Run().empty());
  // Direction 0 runs along +x, so the extra first point lies 1e-4 behind the vertex on that line.
  ExpectNear(Run()[0], {-1e-4, 0});
}

TEST_F(FitTest, RoundVerticesChamferAndZeroRadius) {
  v = {{0, 0, 0}, {10, 0, 2}, {10, 10, 0}};
  FitSource s = Source();
  s.chamfer = true;
  FitRound(s, {nullptr, 64, 0});
  EXPECT_EQ(Run().size(), 4u);
  // The corner value 2 cuts 2 units off both sides of (10, 0), giving (8, 0) and (10, 2) in its
  // place.
  ExpectNear(Run()[1], {8, 0});
  ExpectNear(Run()[2], {10, 2});
  // With value 0 the corner stays a single point, so the run is the three vertices.
  v[1].value = 0;
  FitRound(Source(), {nullptr, 64, 0});
  EXPECT_EQ(Run().size(), 3u);
}

TEST_F(FitTest, LinQuadPieceBetweenSharpVertices) {
  v = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}};
  FitLinQuad(Source(), {nullptr, 4, 0});
  const std::vector<CGePoint> run = Run();
  ASSERT_EQ(run.size(), 5u);  // first vertex once, 3 interior points, last vertex
  // The vertex with value 1 acts as a control point. At t = 2/4 the curve has y = 2 · 0.5 · 0.5 ·
  // 1 = 0.5.
  ExpectNear(run[2], {1, 0.5});
  FitLinQuad(Source(), {nullptr, 150, 0});
  EXPECT_EQ(Run().size(), 2u);  // the curve vertex is left out
}

TEST_F(FitTest, QuadBSplinePointsOfTwoPointsCopiesThem) {
  const CGePoint pts[2] = {{0, 0}, {1, 1}};
  CGePoint out[4];
  std::size_t len = 0;
  // Two points form no curve, so the 5 steps asked for add nothing.
  QuadBSplinePoints(pts, 2, 5, out, len);
  EXPECT_EQ(len, 2u);
}

TEST_F(FitTest, UnknownFitTypeYieldsNothing) {
  v = {{0, 0, 0}, {1, 0, 0}};
  // A stale count, so the test fails unless RunFit empties the buffer for an unknown type as well.
  FitBuf().count = 7;
  RunFit(3, Source(), {});
  EXPECT_EQ(FitBuf().count, 0u);
}

}  // namespace
