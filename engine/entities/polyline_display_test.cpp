#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "engine/database/paint_buf.h"
#include "engine/database/xform_stack.h"
#include "engine/entities/polyline_test_support.h"
#include "engine/kernel/entity_export.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_arc.h"

namespace {

struct V {
  double x, y, bulge = 0.0;
};

class PolylineDisplayTest : public PolylineTest {
 protected:
  GxDbPolyline* Make(std::initializer_list<V> vs, bool closed, int fit = 0) {
    GxDbPolyline* p = NewPline();
    for (const V& v : vs) p->AddVertex({v.x, v.y}, v.bulge);
    p->fitType = fit;
    p->SetClosed(closed);
    p->UpdateExtents();
    return p;
  }
  GxDbPolyline* UnitSquare(double firstBulge = 0.0) {
    return Make({{0, 0, firstBulge}, {1, 0}, {1, 1}, {0, 1}}, true);
  }
};

TEST_F(PolylineDisplayTest, RunFlagBytesFollowClosedFilledAndLineweight) {
  struct Case {
    bool closed, filled;
    std::int16_t lineweight;
    std::uint8_t flags;
  };
  for (const Case& c : {Case{false, false, -1, 0}, Case{true, false, -1, 1}, Case{true, true, 0, 7},
                        Case{true, true, 25, 15}}) {
    GxDbPolyline* p = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, c.closed);
    if (c.filled) p->flags |= gx::kEntFilled;
    p->lineweight = c.lineweight;
    GxPaintBuf buf(1000, 10);
    p->Tessellate(buf);
    ASSERT_EQ(buf.runCount, 1);
    EXPECT_EQ(buf.runs[0].count, 4);
    EXPECT_EQ(buf.runs[0].flags, c.flags) << c.closed << c.filled << c.lineweight;
  }
}

TEST_F(PolylineDisplayTest, AreaWithOutwardAndInwardHalfCircles) {
  struct Case {
    double bulge, area;
  };
  for (const Case& c : {Case{0.0, 1.0}, Case{1.0, 1.0 + M_PI / 8}, Case{-1.0, 1.0 - M_PI / 8}}) {
    GxDbPolyline* p = UnitSquare(c.bulge);
    EXPECT_NEAR(p->Area(), c.area, 1e-12) << c.bulge;
  }
  GxDbPolyline* ccw = UnitSquare();
  EXPECT_EQ(ccw->IsClockwise(), 0);
  GxDbPolyline* cw = Make({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true);
  EXPECT_EQ(cw->IsClockwise(), 1);
}

// The bulge area against the shoelace area of the outline with its arcs sampled
// densely: both turning senses, arcs that add and arcs that cut in, major arcs (|b| > 1),
// an open polyline (measured as if closed) and an arc in a thin strip.
TEST_F(PolylineDisplayTest, BulgeAreaMatchesTheDenselySampledOutline) {
  struct Case {
    std::vector<V> vertices;
    bool closed;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 0.3}, {2, 0, 0}, {2, 1, -0.5}, {0, 1, 0}}, true},
      {{{0, 0, 0}, {0, 1, 0.5}, {2, 1, 0}, {2, 0, -0.3}}, true},
      {{{0, 0, 2.0}, {1, 0, 0}, {1, 3, 0}, {0, 3, 0}}, true},
      {{{0, 0, -0.8}, {4, 0, 0.2}, {4, 4, 0}, {0, 4, 0.7}}, true},
      {{{0, 0, 0.4}, {3, 0, 0}, {3, 2, 0}}, false},
      // A flat arc cutting into a strip thinner than it is long: just off its chord on
      // the bulged side lies outside again.
      {{{0, 0, -0.0004}, {2, 0, 0}, {2, 0.0008, 0}, {0, 0.0008, 0}}, true},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    GxDbPolyline* p = NewPline();
    for (const V& v : c.vertices) p->AddVertex({v.x, v.y}, v.bulge);
    p->SetClosed(c.closed);
    p->UpdateExtents();
    std::vector<CGePoint> dense;
    for (std::size_t i = 0; i < c.vertices.size(); ++i) {
      const V& a = c.vertices[i];
      const V& b = c.vertices[(i + 1) % c.vertices.size()];
      dense.push_back({a.x, a.y});
      if (a.bulge == 0.0) continue;
      CGeArc arc;
      ASSERT_TRUE(arc.SetByBulge({a.x, a.y}, a.bulge, {b.x, b.y}));
      for (int s = 1; s < 20000; ++s) {
        const double t = arc.start + arc.sweep * s / 20000;
        dense.push_back({arc.cx + arc.radius * std::cos(t), arc.cy + arc.radius * std::sin(t)});
      }
    }
    double twice = 0;
    for (std::size_t i = 0; i < dense.size(); ++i) {
      const CGePoint& a = dense[i];
      const CGePoint& b = dense[(i + 1) % dense.size()];
      twice += a.x * b.y - b.x * a.y;
    }
    EXPECT_NEAR(p->Area(), std::fabs(twice) / 2, 1e-6) << "case " << k;
    EXPECT_EQ(p->IsClockwise(), twice < 0 ? 1 : 0) << "case " << k;
  }
}

TEST_F(PolylineDisplayTest, LengthCountsArcsAndTinyBulgesAsChords) {
  GxDbPolyline* half = Make({{0, 0, 1}, {2, 0}}, false);
  EXPECT_NEAR(half->Length(), M_PI, 1e-12);
  GxDbPolyline* tiny = Make({{0, 0, 5e-5}, {2, 0}}, false);
  EXPECT_NEAR(tiny->Length(), 2.0, 1e-12);
  GxDbPolyline* square = UnitSquare();
  EXPECT_NEAR(square->Length(), 4.0, 1e-12);
  GxDbPolyline* lone = Make({{3, 3}}, false);
  EXPECT_EQ(lone->Length(), 0.0);
  EXPECT_EQ(lone->Area(), 0.0);
  GxPaintBuf buf(100, 10);
  lone->Tessellate(buf);
  EXPECT_EQ(buf.runCount, 0);
}

TEST_F(PolylineDisplayTest, RoundVertexMeasures) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, kFitRound);
  p->SetRoundRadius(1.0);
  p->UpdateExtents();
  // Four quarter circles of radius 1 replace the corners.
  EXPECT_NEAR(p->Length(), 4 * 8 + 2 * M_PI, 1e-9);
  EXPECT_NEAR(p->Area(), 100 - 4 + M_PI, 1e-9);
}

TEST_F(PolylineDisplayTest, ContainsPointClassifiesInsideOutsideAndOutline) {
  GxDbPolyline* p = UnitSquare();
  EXPECT_EQ(p->ContainsPoint({0.5, 0.5}), 1);
  EXPECT_EQ(p->ContainsPoint({1.0, 0.5}), 2);
  EXPECT_EQ(p->ContainsPoint({2.0, 0.5}), 0);
}

TEST_F(PolylineDisplayTest, HitTestWindowCrossingAndInsidePick) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  EXPECT_TRUE(p->HitTest({-1, -1, 11, 11}, false, false));  // holds it whole
  EXPECT_FALSE(p->HitTest({4, 4, 6, 6}, true, false));  // inside, touching nothing
  EXPECT_TRUE(p->HitTest({9, 4, 11, 6}, true, false));  // crossing an edge
  GxSelOptions& sel = EngineCtx().selOptions;
  sel.pickInPolygon = 1;
  sel.pickInPolygonFilled = 1;
  EXPECT_FALSE(p->HitTest({4, 4, 6, 6}, false, true));  // only filled ones
  sel.pickInPolygonFilled = 0;
  EXPECT_TRUE(p->HitTest({4, 4, 6, 6}, false, true));
}

TEST_F(PolylineDisplayTest, WidthsAreDrawnAlongStraightSegmentsAndArcs) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 0, 1, 1);
  p->AddVertex({10, 0}, 0, 1, 1);
  p->AddVertex({10, 10}, 0, 0, 0);
  GxPaintBuf buf(10000, 100);
  p->Tessellate(buf);
  EXPECT_EQ(buf.runCount, 2);
  EXPECT_EQ(buf.runs[0].flags, kRunSolidQuad);
  p->First()->value = 0.5;  // one bulge: the band follows the arc, piece by piece
  buf.Reset();
  p->Tessellate(buf);
  ASSERT_GT(buf.runCount, 2);
  for (std::int32_t i = 0; i < buf.runCount; ++i) EXPECT_EQ(buf.runs[i].flags, kRunSolidQuad) << i;
}

TEST_F(PolylineDisplayTest, VertexWidthPairsWrapToTheLastVertex) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 0, 1, 2);
  p->AddVertex({10, 0}, 0, 3, 4);
  p->AddVertex({10, 10}, 0, 5, 6);
  std::vector<std::pair<double, double>> pairs;
  ASSERT_TRUE(p->GetVertexWidths(pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<double, double>>{{6, 1}, {2, 3}, {4, 5}}));
  GxDbPolyline* thin = Make({{0, 0}, {1, 0}}, false);
  EXPECT_FALSE(thin->GetVertexWidths(pairs));
  EXPECT_EQ(pairs.size(), 2u);
}

TEST_F(PolylineDisplayTest, ExportOfClosedBulgePolylineIsOneOpenRun) {
  GxDbPolyline* p = Make({{0, 0, 1}, {10, 0}, {10, 10, -0.5}, {0, 10}}, true);
  ResetExportList();
  ASSERT_EQ(ExpEntity(p, 1), 1);
  const std::uint64_t n = ExpGetPline(0);
  ASSERT_GT(n, 5u);
  std::vector<CGePoint> pts;
  double x, y;
  while (ExpGetVertex(x, y)) pts.push_back({x, y});
  ASSERT_EQ(pts.size(), n);
  EXPECT_EQ(pts.front(), CGePoint(0, 0));
  EXPECT_EQ(pts.back(), pts.front());
  EXPECT_EQ(ExpGetPline(0), 0u);
}

TEST_F(PolylineDisplayTest, BuildFitPointsClosesWithTheFirstPoint) {
  GxDbPolyline* p = UnitSquare();
  CGePolyline out;
  p->BuildFitPoints(out, true, true);
  ASSERT_EQ(out.Count(), 5u);
  EXPECT_FALSE(out.IsClosed());
  EXPECT_EQ(out.Last()->Point(), out.First()->Point());
}

// The box of the drawn run, as the renderer's tessellation makes it.
GxExtents TessellatedBox(const GxDbPolyline& p) {
  GxPaintBuf buf;
  p.Tessellate(buf);
  GxExtents box;
  if (!buf.GetExtents(box)) box = GxExtents();
  return box;
}

// Plain polylines get their extents without tessellating: they must still be the
// box of the tessellated run to the bit, whatever the arcs look like.
TEST_F(PolylineDisplayTest, ExtentsOfBulgedPolylinesEqualTheTessellatedBox) {
  std::mt19937_64 rng(2027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto bulge = [&](int kind) {
    const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
    switch (kind % 8) {
      case 0: return 0.0;
      case 1: return sign * (5e-5 + unit(rng) * 1e-4);  // around the no-arc limit
      case 2: return sign * unit(rng) * 0.05;  // flat
      case 3: return sign * (0.3 + unit(rng) * 0.2);
      case 4: return sign * (1.0 + unit(rng) * 4);  // major arcs
      case 5: return sign * 1.0;  // half circles
      case 6: return sign * (2e4 + unit(rng) * 1e6);  // nearly whole circles
      default: return sign * unit(rng);
    }
  };
  for (int round = 0; round < 400; ++round) {
    GxDbPolyline* p = NewPline();
    const int n = 2 + round % 23;
    // From hundredths (quarter-point arcs, single midpoints) to arcs of 512 steps.
    const double scale = std::pow(10.0, -2.5 + (round % 9) * 0.75);
    const double ox = round % 3 == 0 ? 1e5 : -3.0, oy = round % 4 == 0 ? -2e4 : 7.0;
    CGePoint at{ox, oy};
    for (int i = 0; i < n; ++i) {
      p->AddVertex(at, bulge(round + i * 3));
      // Now and then a vertex repeats its predecessor: no arc there.
      if (unit(rng) > 0.1) at = {at.x + (unit(rng) - 0.5) * scale, at.y + (unit(rng) - 0.5) * scale};
    }
    p->SetClosed(round % 2 == 1);
    p->UpdateExtents();
    const GxExtents want = TessellatedBox(*p);
    EXPECT_EQ(p->extents, want) << "round " << round;
    EXPECT_EQ(p->extSize, std::hypot(want.xMax - want.xMin, want.yMax - want.yMin)) << "round " << round;
    // Length and area come from the same walk; the measures alone must agree.
    const double length = p->Length(), area = p->Area();
    const std::uint8_t clockwise = p->IsClockwise();
    EXPECT_EQ(length, p->ComputeLength()) << "round " << round;
    EXPECT_EQ(area, p->ComputeArea()) << "round " << round;
    EXPECT_EQ(clockwise, p->IsClockwise()) << "round " << round;
  }
}

// A contour a host builds (gxPlineEnd) gets its extents at once and its length, area
// and sense when first read: every value is the one a measure at once gives, also
// when a mirror turns the polyline before the first read.
TEST_F(PolylineDisplayTest, AFinishedPolylineMeasuresAsOneMeasuredAtOnce) {
  std::mt19937_64 rng(4099);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto bulge = [&](int kind) {
    const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
    switch (kind % 6) {
      case 0: return 0.0;  // straight edges
      case 1: return sign * (0.3 + unit(rng) * 0.2);
      case 2: return sign * (1.0 + unit(rng) * 4);  // major arcs
      case 3: return sign * 1.0;  // half circles: two make a whole circle
      case 4: return sign * (2e4 + unit(rng) * 1e6);  // nearly whole circles
      default: return sign * unit(rng);
    }
  };
  enum class Turn { kNone, kMirror, kMirroringStack };
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + round % 11;
    const double scale = std::pow(10.0, -1.0 + (round % 5) * 0.75);
    std::vector<V> run;
    CGePoint at{round % 3 == 0 ? 1e5 : -3.0, 7.0};
    for (int i = 0; i < n; ++i) {
      run.push_back({at.x, at.y, bulge(round + i)});
      at = {at.x + (unit(rng) - 0.5) * scale, at.y + (unit(rng) - 0.5) * scale};
    }
    const bool closed = round % 4 != 3;
    const Turn turn = static_cast<Turn>(round % 3);
    GxDbPolyline* now = NewPline();
    GxDbPolyline* built = NewPline();
    built->building = 1;
    for (GxDbPolyline* p : {now, built}) {
      p->SetClosed(closed);
      for (const V& v : run) p->AddVertex({v.x, v.y}, v.bulge);
    }
    now->UpdateExtents();
    FinishPolyline(built);
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(built->extents, now->extents);
    EXPECT_EQ(built->extSize, now->extSize);
    EXPECT_EQ(built->flags, now->flags);
    for (GxDbPolyline* p : {now, built}) {
      if (turn == Turn::kMirror) p->Mirror({0, 0}, {1, 3});
      if (turn == Turn::kMirroringStack) {
        GxXformStack stack;
        stack.Push(-1, 0.5, 0, 1, 3, -2);
        p->TransformByStack(stack);
      }
    }
    EXPECT_EQ(built->Length(), now->Length());
    EXPECT_EQ(built->Area(), now->Area());
    EXPECT_EQ(built->IsClockwise(), now->IsClockwise());
  }
}

TEST_F(PolylineDisplayTest, ExtentsOfARunBeyondTheWalkLimitCoverTheWholePolyline) {
  // 300 half circles of 256 points each make more than the fit buffer walks for
  // drawing; the extents still reach the last vertex and every arc's top and bottom.
  GxDbPolyline* p = NewPline();
  for (int i = 0; i < 300; ++i) p->AddVertex({i * 10.0, (i % 2) * 3.0}, 1.0);
  p->AddVertex({3000, 0});
  p->UpdateExtents();
  const GxExtents drawn = TessellatedBox(*p);
  EXPECT_LT(drawn.xMax, 2900.0);  // the drawn run stops well before the last vertex
  EXPECT_EQ(p->extents.xMin, drawn.xMin);
  EXPECT_EQ(p->extents.xMax, 3000.0);
  EXPECT_LE(p->extents.yMin, drawn.yMin);
  EXPECT_GE(p->extents.yMax, drawn.yMax);
  // The last half circle (2990,3) -> (3000,0) bulges below its chord like the others.
  EXPECT_LT(p->extents.yMin, -3.0);
  EXPECT_GT(p->Length(), 300 * 3.14159 * std::hypot(10.0, 3.0) / 2 * 0.99);
}

TEST_F(PolylineDisplayTest, ExtentsOfOneVertexAndOfWidePolylinesKeepTheirRules) {
  GxDbPolyline* single = Make({{3, 4, 0.5}}, false);
  EXPECT_EQ(single->extents, GxExtents());
  // A constant width widens the box by half of it around the arcs.
  GxDbPolyline* wide = Make({{0, 0, 1.0}, {10, 0}}, false);
  wide->SetConstantWidth(2.0);
  wide->UpdateExtents();
  EXPECT_EQ(wide->extents, TessellatedBox(*wide));
  EXPECT_LT(wide->extents.yMin, -5.9);
}

}  // namespace
