// Areas of contours with arcs that the algorithms build, against an independent
// computation on densely tessellated arcs and against the closed forms.
#include <cmath>
#include <random>
#include <utility>

#include <gmp.h>
#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/exact_intersect.h"
#include "app/cam/poly_bool_calc.h"

namespace {

constexpr int kSteps = 20000;

TEST(AreaTest, UnionOfTwoCircles) {
  const double d = 1.5;
  CPolyBoolCalc calc(MakeList({{-1, 0}, {-1, 0, SENSE_CW, 0, 0}}), MakeList({{d - 1, 0}, {d - 1, 0, SENSE_CW, d, 0}}));
  DVLoopList loops;
  int relation = -1;
  ASSERT_EQ(calc.Union(loops, relation), 1);
  const DVVertexList& loop = loops.First();
  const double lens = 2 * std::acos(d / 2) - (d / 2) * std::sqrt(4 - d * d);
  const double expected = 2 * kPi - lens;
  EXPECT_NEAR(std::fabs(ContourArea(loop)), expected, 1e-9);
  EXPECT_NEAR(std::fabs(TessellatedArea(loop, kSteps)), expected, 1e-6);
}

TEST(AreaTest, OutwardOffsetOfASquare) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = Square(0, 0, 10);
  ASSERT_EQ(d->OffsetContour(1, 0.1, 0.5, 0), OFFSET_DONE);
  const double expected = 100 + 40 + kPi;
  EXPECT_NEAR(ContourArea(d->m_seqVertex), expected, 1e-9);
  EXPECT_NEAR(TessellatedArea(d->m_seqVertex, kSteps), expected, 1e-6);
}

TEST(AreaTest, InwardOffsetOfARoundedSlot) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = MakeList({{0, 1}, {0, -1, SENSE_CCW, 0, 0}, {10, -1}, {10, 1, SENSE_CCW, 10, 0}, {0, 1}});
  ASSERT_EQ(d->OffsetContour(0.5, 0.05, 0.25, 1), OFFSET_DONE);
  const double expected = 10 * 1 + kPi * 0.25;
  EXPECT_NEAR(std::fabs(ContourArea(d->m_seqVertex)), expected, 1e-9);
  EXPECT_NEAR(std::fabs(TessellatedArea(d->m_seqVertex, kSteps)), expected, 1e-6);
}

TEST(ExactIntersectionTest, LineTangentJustOutside) {
  TPoint2d out[2];
  EXPECT_EQ(ExactLineCircle({-5, 1 + 4e-7}, {5, 1 + 4e-7}, {0, 0}, 1, out), 1);
  EXPECT_NEAR(out[0].x, 0, 1e-3);
  EXPECT_EQ(ExactLineCircle({-5, 0.5}, {5, 0.5}, {0, 0}, 1, out), 2);
  EXPECT_GT(out[0].x, out[1].x);  // ahead along the line first
  EXPECT_EQ(ExactLineCircle({0, -5}, {0, 5}, {0, 0}, 1, out), 2);
  EXPECT_NEAR(out[0].y, 1, 1e-12);
  EXPECT_EQ(ExactLineCircle({1, 1}, {1, 1}, {0, 0}, 1, out), -1);
}

// r² - dist² without rounding (to far below the thresholds), by exact products.
double ExactTangentGap(double r, double dist) {
  const double rh = r * r, rl = std::fma(r, r, -rh);
  const double dh = dist * dist, dl = std::fma(dist, dist, -dh);
  return (rh - dh) + (rl - dl);
}

// Lines parallel to an axis against the pass's thresholds: |r² - dist²| <= 1e-6 one
// touching point straight across from the centre, below -1e-6 none, above 1e-6 two;
// just inside and just outside each limit, at several radii and centres.
TEST(ExactIntersectionTest, AxisLinesAtTheTangentThresholds) {
  const double gaps[] = {0.0, 5e-7, -5e-7, 1e-6 - 1e-9, -(1e-6 - 1e-9), 1e-6 + 1e-9, -(1e-6 + 1e-9),
                         2e-6, -2e-6, 1e-3, -1e-3};
  const double radii[] = {0.1, 1.0, 37.5};
  const TPoint2d centres[] = {{0, 0}, {12.25, -3.5}};
  int checked = 0;
  for (const double r : radii) {
    for (const TPoint2d& c : centres) {
      for (const double target : gaps) {
        for (const bool horizontal : {true, false}) {
          const double line = (horizontal ? c.y : c.x) + std::sqrt(r * r - target);
          const double dist = line - (horizontal ? c.y : c.x);
          const double gap = ExactTangentGap(r, dist);
          const TPoint2d a = horizontal ? TPoint2d{c.x - 50, line} : TPoint2d{line, c.y - 50};
          const TPoint2d b = horizontal ? TPoint2d{c.x + 50, line} : TPoint2d{line, c.y + 50};
          SCOPED_TRACE(testing::Message() << "r " << r << " gap " << gap << " horizontal " << horizontal);
          TPoint2d out[2];
          const int n = ExactLineCircle(a, b, c, r, out);
          if (std::fabs(gap) <= 1e-6) {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(out[0].x, horizontal ? c.x : line);
            EXPECT_EQ(out[0].y, horizontal ? line : c.y);
          } else if (gap < 0) {
            EXPECT_EQ(n, 0);
          } else {
            ASSERT_EQ(n, 2);
            for (const TPoint2d& q : out) {
              EXPECT_EQ(horizontal ? q.y : q.x, line);
              EXPECT_NEAR(std::fabs(horizontal ? q.x - c.x : q.y - c.y), std::sqrt(gap), 1e-9);
            }
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 132);
}

// The points of an axis-parallel line and a circle as the pass defines them, worked at
// 512 bits: r² - dist² against 1e-6, the coordinates along the line at ±√d from the
// centre, each truncated towards zero to a double.
int AxisLineCircleReference(double line, double across, double along, double r, double coords[2]) {
  mpf_t d, t, root, v;
  for (mpf_t* x : {&d, &t, &root, &v}) mpf_init2(*x, 512);
  mpf_set_d(d, r);
  mpf_mul(d, d, d);
  mpf_set_d(t, line);
  mpf_set_d(v, across);
  mpf_sub(t, t, v);
  mpf_mul(t, t, t);
  mpf_sub(d, d, t);
  int count = 0;
  mpf_abs(t, d);
  mpf_set_d(v, 1e-6);
  if (mpf_cmp(t, v) <= 0) {
    coords[0] = along;
    count = 1;
  } else if (mpf_cmp(d, v) > 0) {
    mpf_sqrt(root, d);
    mpf_set_d(v, along);
    mpf_add(t, v, root);
    coords[0] = mpf_get_d(t);
    mpf_sub(t, v, root);
    coords[1] = mpf_get_d(t);
    count = 2;
  }
  for (mpf_t* x : {&d, &t, &root, &v}) mpf_clear(*x);
  return count;
}

// Axis-parallel lines through, near and across circles give the points the pass gives
// (to the bit): lines through the centre, near the tangents, and random ones.
TEST(ExactIntersectionTest, AxisLinesMatchTheMultiPrecisionPass) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int checked = 0;
  for (int k = 0; k < 6000; ++k) {
    const double r = 0.05 + 2 * unit(random);
    const TPoint2d c{100 * unit(random) - 50, 100 * unit(random) - 50};
    const bool horizontal = k % 2 == 0;
    double offset = 0.0;  // the line's distance from the centre, before rounding
    switch (k % 6 / 2) {
      case 0: offset = 0.0; break;                                        // through the centre
      case 1: offset = r * (1 - std::pow(10.0, -3 - 6 * unit(random))); break;  // near a tangent
      default: offset = r * (2 * unit(random) - 1); break;
    }
    if (k % 5 == 0) offset = -offset;
    const double across = horizontal ? c.y : c.x;
    const double along = horizontal ? c.x : c.y;
    const double line = across + offset;
    const TPoint2d a = horizontal ? TPoint2d{c.x + 20, line} : TPoint2d{line, c.y - 20};
    const TPoint2d b = horizontal ? TPoint2d{-1e6, line} : TPoint2d{line, c.y + 20};
    double ref[2] = {0, 0};
    const int expected = AxisLineCircleReference(line, across, along, r, ref);
    TPoint2d out[2];
    SCOPED_TRACE(testing::Message() << "case " << k << " r " << r << " offset " << offset);
    ASSERT_EQ(ExactLineCircle(a, b, c, r, out), expected);
    for (int i = 0; i < expected; ++i) {
      EXPECT_EQ(horizontal ? out[i].y : out[i].x, line);
    }
    if (expected == 1) {
      EXPECT_EQ(horizontal ? out[0].x : out[0].y, ref[0]);
    }
    if (expected == 2) {
      double got[2] = {horizontal ? out[0].x : out[0].y, horizontal ? out[1].x : out[1].y};
      if (got[0] != ref[0]) std::swap(got[0], got[1]);
      EXPECT_EQ(got[0], ref[0]);
      EXPECT_EQ(got[1], ref[1]);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 6000);
}

TEST(ExactIntersectionTest, TouchingCircles) {
  TPoint2d out[2];
  bool same = true;
  ASSERT_EQ(ExactCircleCircle({0, 0}, 1, {3, 0}, 2, out, same), 1);
  EXPECT_FALSE(same);
  EXPECT_NEAR(out[0].x, 1, 1e-12);
  EXPECT_NEAR(out[0].y, 0, 1e-6);
  EXPECT_EQ(ExactCircleCircle({0, 0}, 1, {0, 0}, 1, out, same), 0);
  EXPECT_TRUE(same);
  EXPECT_EQ(ExactCircleCircle({0, 0}, 1, {1, 1}, 1, out, same), 2);
  // The point right of c1→c2 first, as the double computation orders them.
  EXPECT_NEAR(out[0].x, 1, 1e-12);
  EXPECT_NEAR(out[0].y, 0, 1e-12);
}

TEST(ExactIntersectionTest, Lines) {
  TPoint2d out[1];
  EXPECT_EQ(ExactLineLine({0, 0}, {1, 0}, {2, -1}, {2, 1}, out), 1);
  EXPECT_NEAR(out[0].x, 2, 1e-15);
  EXPECT_EQ(ExactLineLine({0, 0}, {1, 1}, {0, 1}, {1, 2}, out), 0);  // parallel
  EXPECT_EQ(ExactLineLine({0, 0}, {0, 1}, {1, 0}, {1, 1}, out), 0);  // both vertical
  EXPECT_EQ(ExactLineLine({0, 0}, {4, 2}, {0, 2}, {6, 0}, out), 1);
  EXPECT_NEAR(out[0].x, 2.4, 1e-12);
  EXPECT_NEAR(out[0].y, 1.2, 1e-12);
}

}  // namespace
