#include "plugins/dxf/convert/dxf_spline.h"

#include <cmath>

namespace {

constexpr double kSplineTol = 1e-7;

// True when b and c lie within d/1000 of the line from a at the angle of a to e.
bool SplineSegmentStraight(const DxfPoint& a, const DxfPoint& b, const DxfPoint& c, const DxfPoint& e) {
  const double d = std::hypot(e.x - a.x, e.y - a.y);
  const double angle = DirAngle(e.x - a.x, e.y - a.y);
  const double s = std::sin(-angle), co = std::cos(-angle);
  for (const DxfPoint* p : {&b, &c}) {
    const double y = (p->x - a.x) * s + (p->y - a.y) * co;
    if (std::fabs(y) > d / 1000.0) return false;
  }
  return true;
}

// de Boor evaluation at u in the span k (knots[k] <= u < knots[k+1]).
DxfPoint SplineDeBoor(const CDxfEntSpline& s, int k, double u) {
  const int p = s.degree;
  std::vector<DxfPoint> d(static_cast<size_t>(p) + 1);
  for (int j = 0; j <= p; ++j) d[j] = s.ctrlPoints[static_cast<size_t>(j + k - p)];
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const double left = s.knots[static_cast<size_t>(j + k - p)];
      const double right = s.knots[static_cast<size_t>(j + 1 + k - r)];
      const double a = right == left ? 0.0 : (u - left) / (right - left);
      d[j].x = (1.0 - a) * d[j - 1].x + a * d[j].x;
      d[j].y = (1.0 - a) * d[j - 1].y + a * d[j].y;
    }
  }
  return d[static_cast<size_t>(p)];
}

}  // namespace

bool DxfSplineBezierPoints(const CDxfEntSpline& spline, std::vector<DxfPoint>& out, bool& straight) {
  straight = spline.linear && spline.planar;
  const int n = spline.ctrlCount;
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
  out.clear();
  if (straight) {
    out.push_back(c[0]);
    for (size_t i = 3; i < c.size(); i += 4) out.push_back(c[i]);
  } else {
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
  for (size_t i = 1; i < spline.knots.size(); ++i)
    if (!(spline.knots[i] >= spline.knots[i - 1])) return fail("knots decrease");
  for (size_t i = 0, run = 1; i + 1 < spline.knots.size(); ++i) {
    run = spline.knots[i + 1] == spline.knots[i] ? run + 1 : 1;
    if (static_cast<int>(run) > p + 1) return fail("a knot repeats more often than the order");
  }
  const double u0 = spline.knots[static_cast<size_t>(p)], u1 = spline.knots[static_cast<size_t>(n)];
  if (!std::isfinite(u0) || !std::isfinite(u1)) return fail("knots are not finite");
  const int count = 10 * (2 * n - p);
  out.clear();
  for (int i = 0; i < count; ++i) {
    const double u = count == 1 ? u0 : (i == count - 1 ? u1 : u0 + (u1 - u0) * i / (count - 1));
    int k = p;
    while (k < n - 1 && !(u < spline.knots[static_cast<size_t>(k + 1)])) ++k;
    const DxfPoint q = SplineDeBoor(spline, k, u);
    if (out.size() >= 2) {
      const DxfPoint& last = out.back();
      const DxfPoint& prev = out[out.size() - 2];
      const double cross = (prev.x - q.x) * (last.y - q.y) - (prev.y - q.y) * (last.x - q.x);
      if (std::fabs(cross) < 1e-6) out.pop_back();
    }
    out.push_back(q);
  }
  return true;
}
