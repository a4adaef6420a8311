// The union of finely segmented contours (arcs written as many short chords, as real
// files hold them) set against Clipper's union of the same polygons.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"

namespace {

constexpr double kFineScale = 1e6;  // mm to nm for Clipper

DVVertexList FineNGon(double cx, double cy, double r, int sides, double phase) {
  DVVertexList l;
  for (int i = 0; i <= sides; ++i) {
    const double a = phase + kTwoPi * (i % sides) / sides;
    l.Append(DVPolyVertex(TPoint2d{cx + r * std::cos(a), cy + r * std::sin(a)}));
  }
  return l;
}

std::vector<TPoint2d> FinePoints(const DVVertexList& loop) {
  std::vector<TPoint2d> pts;
  for (int i = 1; i < loop.Length(); ++i) pts.push_back(loop.Point(i));
  return pts;
}

ClipperLib::Path FineToClipper(const DVVertexList& loop) {
  ClipperLib::Path path;
  for (const TPoint2d& p : FinePoints(loop)) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * kFineScale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.y * kFineScale))});
  }
  return path;
}

double FineArea(const std::vector<TPoint2d>& pts) {
  double a = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const TPoint2d& p = pts[i];
    const TPoint2d& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

double FineSegmentDistance(const TPoint2d& p, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - a.x - u * dx, p.y - a.y - u * dy);
}

// Farthest vertex of `from` from the outline `to`: one half of the Hausdorff distance
// of two polygons (the other half is the same call the other way round).
double FarthestFrom(const std::vector<TPoint2d>& from, const std::vector<TPoint2d>& to) {
  double worst = 0;
  for (const TPoint2d& p : from) {
    double best = 1e300;
    for (std::size_t i = 0; i < to.size(); ++i) best = std::min(best, FineSegmentDistance(p, to[i], to[(i + 1) % to.size()]));
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(FineUnionTest, FinelySegmentedContoursMatchClipper) {
  struct Case {
    const char* name;
    DVVertexList a, b;
  };
  const Case cases[] = {
      {"256-gons r 0.15 and 0.1", FineNGon(0, 0, 0.15, 256, 0), FineNGon(0.2, 0.03, 0.1, 256, 0.01)},
      {"1024-gons r 0.6", FineNGon(0, 0, 0.6, 1024, 0), FineNGon(0.8, 0.1, 0.6, 1024, 0.002)},
      {"512-gon and a square pad", FineNGon(0, 0, 0.3, 512, 0.003), Square(0.1, -0.1, 0.4)},
      {"far from the origin", FineNGon(150, 80, 0.15, 256, 0), FineNGon(150.2, 80.03, 0.1, 256, 0.01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPolyBoolCalc calc(c.a, c.b);
    DVLoopList loops;
    int relation = -1;
    ASSERT_EQ(calc.Union(loops, relation), 1);
    ASSERT_EQ(loops.Length(), 1);
    const DVVertexList& loop = loops.Value(1);
    ASSERT_TRUE(IsListClosed(loop));
    const std::vector<TPoint2d> ours = FinePoints(loop);

    ClipperLib::Clipper clipper;
    clipper.AddPath(FineToClipper(c.a), ClipperLib::ptSubject, true);
    clipper.AddPath(FineToClipper(c.b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    ASSERT_TRUE(clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero));
    ASSERT_EQ(solution.size(), 1u);
    std::vector<TPoint2d> peer;
    for (const ClipperLib::IntPoint& p : solution[0]) {
      peer.push_back({static_cast<double>(p.X) / kFineScale, static_cast<double>(p.Y) / kFineScale});
    }

    // Within a fraction of a micrometre of the peer's outline both ways (the merged
    // runs of short edges took it 12-17 µm off), and the same area to 0.05%.
    EXPECT_LT(FarthestFrom(ours, peer), 0.5e-3);
    EXPECT_LT(FarthestFrom(peer, ours), 0.5e-3);
    const double peerArea = FineArea(peer);
    EXPECT_NEAR(FineArea(ours), peerArea, peerArea * 5e-4);
    // Short edges may still be merged where that keeps the outline.
    EXPECT_LE(ours.size(), peer.size());
  }
}

// A splinter (a short edge left by a crossing next to a corner) is merged as before,
// even where that moves the corner by more than the path error: the two clean-ups agree.
TEST(FineUnionTest, SplintersAreMergedAsBefore) {
  const DVVertexList loops[] = {
      MakeList({{0, 0}, {1, 0}, {1, 0.003}, {1, 1}, {0, 1}, {0, 0}}),
      MakeList({{0, 0}, {1, 0}, {1.002, 0.002}, {1, 1}, {0, 1, SENSE_CCW, 0.5, 1}, {0, 0}}),
      MakeList({{0, 0}, {0.5, 0}, {0.502, 0}, {0.503, 0.001}, {1, 1}, {0, 1}, {0, 0}}),
  };
  for (const DVVertexList& loop : loops) {
    DVVertexList before = loop, now = loop;
    const int want = SimplifyLoop(before, 0.005);
    ASSERT_EQ(SimplifyUnionLoop(now, 0.005, 1e-4), want);
    ASSERT_EQ(now.Length(), before.Length());
    EXPECT_LT(now.Length(), loop.Length());
    for (int i = 1; i <= now.Length(); ++i) {
      EXPECT_TRUE(IsSamePoint(now.Point(i), before.Point(i), 0) && now.Sense(i) == before.Sense(i)) << i;
    }
  }
}

// A run of short chords along a straight edge is merged, and along an arc it is thinned
// no further than the path error; an arc edge next to the run stays as it was.
TEST(FineUnionTest, RunsOfShortEdgesStayOnThePath) {
  DVVertexList loop;
  loop.Append(DVPolyVertex(TPoint2d{0, 0}));
  for (int i = 1; i <= 100; ++i) loop.Append(DVPolyVertex(TPoint2d{0.003 * i, 0}));  // straight run
  const double r = 0.2;
  const TPoint2d c{0.3, r};
  for (int i = 1; i <= 150; ++i) {  // a quarter circle in 2.1 µm chords
    const double a = -kPi / 2 + kPi / 2 * i / 150;
    loop.Append(DVPolyVertex(TPoint2d{c.x + r * std::cos(a), c.y + r * std::sin(a)}));
  }
  loop.Append(DVPolyVertex(TPoint2d{0, 0.2}, TArcData{SENSE_CCW, 0.25, 0.2}));  // a true arc
  loop.Append(DVPolyVertex(TPoint2d{0, 0}));
  const std::vector<TPoint2d> original = FinePoints(loop);
  DVVertexList thin = loop;
  ASSERT_EQ(SimplifyUnionLoop(thin, 0.005, 1e-4), 1);
  EXPECT_LT(thin.Length(), 120);
  EXPECT_TRUE(IsListClosed(thin));
  EXPECT_LT(FarthestFrom(original, FinePoints(thin)), 1e-4 + 1e-12);
  int arcs = 0;
  for (int i = 2; i <= thin.Length(); ++i) {
    if (!thin.IsArc(i)) continue;
    ++arcs;
    EXPECT_TRUE(IsSamePoint(thin.Point(i), TPoint2d{0, 0.2}));
    EXPECT_TRUE(IsSamePoint(thin.Point(i - 1), TPoint2d{0.5, 0.2}));
  }
  EXPECT_EQ(arcs, 1);
}

}  // namespace
