/*
 * Turns a spline's control data into plain points in one of two ways. DxfSplineBezierPoints copies
 * control points that already form chained cubic segments, while DxfSplineSamples checks degree,
 * counts, knots and weights and then evaluates the curve with SplineDeBoor. The checks come first
 * because the evaluation indexes points and knots without bounds tests of its own. A spline with
 * weights other than 1 is refused by the first way and handled by the second.
 */
#include "plugins/dxf/convert/dxf_spline.h"

#include <cmath>

namespace {

constexpr double kSplineTol = 1e-7;

// True when b and c lie within d/1000 of the line from a at the angle of a to e.
bool SplineSegmentStraight(const DxfPoint& a, const DxfPoint& b, const DxfPoint& c, const DxfPoint& e) {
  const double d = std::hypot(e.x - a.x, e.y - a.y);
  const double angle = DirAngle(e.x - a.x, e.y - a.y);
  // Turning a point by the negative angle about a makes its y the signed distance from the line.
  // For a chord of 1000 the limit is 1; when a and e coincide it is 0.
  const double s = std::sin(-angle), co = std::cos(-angle);
  for (const DxfPoint* p : {&b, &c}) {
    const double y = (p->x - a.x) * s + (p->y - a.y) * co;
    if (std::fabs(y) > d / 1000.0) return false;
  }
  return true;
}

// True when the spline's weights make it rational: one per control point, not all 1.
bool SplineWeighted(const CDxfEntSpline& s) {
  if (s.weights.size() != s.ctrlPoints.size()) return false;
  for (double w : s.weights)
    if (w != 1.0) return true;
  return false;
}

// de Boor evaluation at u in the span k (knots[k] <= u < knots[k+1]); a weighted
// spline is evaluated on its points times their weights and divided by the weight
// found, which draws its conics (arcs, circles) exactly.
DxfPoint SplineDeBoor(const CDxfEntSpline& s, int k, double u) {
  const int p = s.degree;
  const bool weighted = SplineWeighted(s);
  std::vector<DxfPoint> d(static_cast<size_t>(p) + 1);
  std::vector<double> w(static_cast<size_t>(p) + 1, 1.0);
  for (int j = 0; j <= p; ++j) {
    // With k between p and n - 1 the index runs from k - p to k, the p + 1 points that shape this
    // span.
    const size_t i = static_cast<size_t>(j + k - p);
    d[j] = s.ctrlPoints[i];
    if (weighted) {
      w[j] = s.weights[i];
      d[j].x *= w[j];
      d[j].y *= w[j];
    }
  }
  for (int r = 1; r <= p; ++r) {
    // Runs downwards because d[j - 1] must still hold the value of the previous round.
    for (int j = p; j >= r; --j) {
      const double left = s.knots[static_cast<size_t>(j + k - p)];
      const double right = s.knots[static_cast<size_t>(j + 1 + k - r)];
      // Repeated knots make the interval empty; the factor 0 avoids a division by zero.
      const double a = right == left ? 0.0 : (u - left) / (right - left);
      d[j].x = (1.0 - a) * d[j - 1].x + a * d[j].x;
      d[j].y = (1.0 - a) * d[j - 1].y + a * d[j].y;
      w[j] = (1.0 - a) * w[j - 1] + a * w[j];
    }
  }
  DxfPoint q = d[static_cast<size_t>(p)];
  const double wq = w[static_cast<size_t>(p)];
  if (weighted && wq != 0.0) {
    q.x /= wq;
    q.y /= wq;
  }
  return q;
}

}  // namespace

bool DxfSplineBezierPoints(const CDxfEntSpline& spline, std::vector<DxfPoint>& out, bool& straight) {
  // The engine's Bezier curves carry no weights.
  if (SplineWeighted(spline)) return false;
  straight = spline.linear && spline.planar;
  const int n = spline.ctrlCount;
  // A degree-3 spline of n points has n + 4 knots, and each segment brings four points.
  if (n <= 0 || n % 4 != 0 || spline.knotCount != n + 4 || static_cast<int>(spline.ctrlPoints.size()) != n)
    return false;
  const auto& c = spline.ctrlPoints;
  const int segments = n / 4;
  for (int k = 0; k < segments; ++k) {
    const size_t b = static_cast<size_t>(4 * k);
    if (k + 1 < segments) {
      if (std::fabs(c[b + 3].x - c[b + 4].x) > kSplineTol || std::fabs(c[b + 3].y - c[b + 4].y) > kSplineTol)
        return false;
    }
    if (straight && !SplineSegmentStraight(c[b], c[b + 1], c[b + 2], c[b + 3])) straight = false;
  }
  // Cleared after the last check, so a refused spline leaves out as it was; straight may already
  // have changed.
  out.clear();
  if (straight) {
    out.push_back(c[0]);
    for (size_t i = 3; i < c.size(); i += 4) out.push_back(c[i]);
  } else {
    // Eight control points give the indices 0, 1, 2, 3, 5, 6, 7; index 4 repeats 3 within the
    // tolerance.
    for (size_t i = 0; i < c.size(); ++i)
      if (i < 4 || i % 4 != 0) out.push_back(c[i]);
  }
  return true;
}

bool DxfSplineSamples(const CDxfEntSpline& spline, std::vector<DxfPoint>& out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  const int n = spline.ctrlCount, p = spline.degree;
  if (p < 0) return fail("negative degree");
  if (n < 1 || static_cast<int>(spline.ctrlPoints.size()) != n) return fail("no control points");
  if (p >= n) return fail("degree not below the number of control points");
  if (spline.knotCount != n + p + 1 || static_cast<int>(spline.knots.size()) != n + p + 1)
    return fail("knot count is not control points + degree + 1");
  // Written as a negation so that a NaN knot fails too.
  for (size_t i = 1; i < spline.knots.size(); ++i)
    if (!(spline.knots[i] >= spline.knots[i - 1])) return fail("knots decrease");
  if (SplineWeighted(spline)) {
    for (double w : spline.weights)
      if (!(w > 0) || !std::isfinite(w)) return fail("a weight is not a positive number");
  }
  for (size_t i = 0, run = 1; i + 1 < spline.knots.size(); ++i) {
    run = spline.knots[i + 1] == spline.knots[i] ? run + 1 : 1;
    if (static_cast<int>(run) > p + 1) return fail("a knot repeats more often than the order");
  }
  const double u0 = spline.knots[static_cast<size_t>(p)], u1 = spline.knots[static_cast<size_t>(n)];
  if (!std::isfinite(u0) || !std::isfinite(u1)) return fail("knots are not finite");
  const int count = 10 * (2 * n - p);
  out.clear();
  for (int i = 0; i < count; ++i) {
    // The last sample takes u1 itself, so rounding cannot end the curve short of its domain or
    // beyond it.
    const double u = count == 1 ? u0 : (i == count - 1 ? u1 : u0 + (u1 - u0) * i / (count - 1));
    // Stops at n - 1, so that u1, the open end of the last span, is still evaluated in that span.
    int k = p;
    while (k < n - 1 && !(u < spline.knots[static_cast<size_t>(k + 1)])) ++k;
    const DxfPoint q = SplineDeBoor(spline, k, u);
    if (out.size() >= 2) {
      const DxfPoint& last = out.back();
      const DxfPoint& prev = out[out.size() - 2];
      // Twice the signed area of the triangle of prev, last and q; near zero means that last adds
      // nothing. (0,0), (1,0), (2,0) gives 0 and drops (1,0). The first and the final sample stay.
      const double cross = (prev.x - q.x) * (last.y - q.y) - (prev.y - q.y) * (last.x - q.x);
      if (std::fabs(cross) < 1e-6) out.pop_back();
    }
    out.push_back(q);
  }
  return true;
}
