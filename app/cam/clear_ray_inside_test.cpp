#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/arc.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/clear_ray_inside.h"
#include "app/cam/drill.h"

namespace {

// A closed star-shaped contour about (cx, cy), some edges bent into arcs both ways.
DVVertexList RandomContour(std::mt19937& rng, double cx, double cy, bool clockwise) {
  std::uniform_real_distribution<double> u(0, 1);
  const int n = 3 + static_cast<int>(u(rng) * 20);
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(u(rng) * kTwoPi);
  std::sort(angles.begin(), angles.end());
  if (clockwise) std::reverse(angles.begin(), angles.end());
  std::vector<TPoint2d> pts;
  for (double a : angles) {
    const double r = 0.5 + u(rng);
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  DVVertexList list;
  list.Append(DVPolyVertex(pts[0]));
  for (int i = 1; i <= n; ++i) {
    const TPoint2d& a = pts[static_cast<size_t>(i - 1)];
    const TPoint2d& b = pts[static_cast<size_t>(i % n)];
    TArcData arc;
    if (u(rng) < 0.4 && Distance(a, b) > 1e-3) {
      CArc bent;
      bent.SetFromBulge(a, b, (u(rng) - 0.5) * 1.4);
      if (bent.m_bValid) arc = bent.GetCenterAndSense();
    }
    list.Append(DVPolyVertex(b, arc));
  }
  return list;
}

// Wherever the quick test answers, it answers as the full test does, and it answers for
// most points: the grid is random, so rays level with vertices are rare.
TEST(ClearRayInsideTest, AgreesWithTheFullTestWhereverItAnswers) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> spread(-2, 2);
  int answered = 0, asked = 0;
  for (int round = 0; round < 150; ++round) {
    const DVVertexList contour = RandomContour(rng, 3, -2, round % 2 == 1);
    for (int k = 0; k < 200; ++k) {
      const TPoint2d p{3 + spread(rng), -2 + spread(rng)};
      ++asked;
      const std::optional<bool> quick = InsideByClearRay(contour, p);
      if (!quick) continue;
      ++answered;
      int on = 0;
      const int full = DVDrill::IsPointInContour(contour, p, on, kVertexSnap);
      ASSERT_EQ(*quick ? 1 : 0, full) << "round " << round << " at " << p.x << ", " << p.y;
      ASSERT_EQ(on, 0) << "round " << round << " at " << p.x << ", " << p.y;
    }
  }
  EXPECT_GT(answered, asked * 3 / 4) << answered << "/" << asked;
}

// Where the full test applies its rules for vertices, tangents and boundaries, or
// treats the contour apart, the quick test leaves the answer to it.
TEST(ClearRayInsideTest, LeavesTheDelicateCasesToTheFullTest) {
  const DVVertexList square = Square(0, 0, 10);
  // A slot: straight sides, half circles about (0, 0) and (10, 0) at its ends.
  const DVVertexList slot = MakeList({{0, 1}, {0, -1, SENSE_CCW, 0, 0}, {10, -1}, {10, 1, SENSE_CCW, 10, 0}, {0, 1}});
  // A square with a half circle about (2, 4) on its top: the top of the arc at (2, 6) is
  // no vertex.
  const DVVertexList domed = MakeList({{0, 0}, {4, 0}, {4, 4}, {0, 4, SENSE_CCW, 2, 4}, {0, 0}});
  struct TCase {
    const char* what;
    DVVertexList list;
    TPoint2d p;
  };
  const TCase cases[] = {
      {"ray along the bottom side", square, {5, 0}},
      {"ray just above a vertex", square, {5, 10 - 1e-3}},
      {"point on the boundary", square, {10, 5}},
      {"point next to the boundary", square, {10 - 1e-3, 5}},
      {"ray next to the dome's tangent", domed, {3, 5.9995}},
      {"ray next to the cap's end", slot, {5, 0.9995}},
      {"ray level with the slot's side", slot, {5, 1}},
      {"repeated vertex far from the ray", MakeList({{0, 0}, {10, 0}, {10, 10}, {10, 10 + 5e-7}, {0, 10}, {0, 0}}), {5, 5}},
      {"full circle edge", MakeList({{0, 0}, {10, 0}, {10, 0, SENSE_CCW, 5, 0}, {0, 0}}), {5, 2}},
      {"arc centre to be repaired", MakeList({{0, 0}, {10, 0}, {10, 10, SENSE_CCW, 10.01, 5.01}, {0, 10}, {0, 0}}), {5, 5}},
      {"open contour", MakeList({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {5, 5}},
  };
  for (const TCase& c : cases) EXPECT_FALSE(InsideByClearRay(c.list, c.p).has_value()) << c.what;
  // Clear rays on the same contours are answered.
  EXPECT_EQ(InsideByClearRay(square, {5, 5}), std::optional<bool>(true));
  EXPECT_EQ(InsideByClearRay(square, {15, 5}), std::optional<bool>(false));
  EXPECT_EQ(InsideByClearRay(slot, {-0.5, 0.3}), std::optional<bool>(true));
  EXPECT_EQ(InsideByClearRay(slot, {-1.5, 0.3}), std::optional<bool>(false));
  EXPECT_EQ(InsideByClearRay(slot, {12, 0.3}), std::optional<bool>(false));
  EXPECT_EQ(InsideByClearRay(domed, {2, 5.9}), std::optional<bool>(true));
  EXPECT_EQ(InsideByClearRay(domed, {3, 6.01}), std::optional<bool>(false));
}

}  // namespace
