// The quick inside test: one crossing count along a ray that stays clear of the
// contour's vertices, tangents and of the point itself.
#include "app/cam/clear_ray_inside.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the ray of the quick inside test must pass from every vertex, tangent point
// and crossing for its count to be the full test's: well above the full test's
// vertex tolerance (kVertexSnap) and ray clearance.
constexpr double kClearRay = 2e-3;

}  // namespace

std::optional<bool> InsideByClearRay(const DVVertexList& list, const TPoint2d& p) {
  if (list.Length() < 3 || !IsListClosed(list)) return std::nullopt;
  auto nearRay = [&p](double y) { return std::fabs(y - p.y) <= kClearRay; };
  int crossings = 0;
  for (int i = 2; i <= list.Length(); ++i) {
    const DVPolyVertex v = list.Value(i);
    const TPoint2d& a = list.Point(i - 1);
    const TPoint2d& b = v.pt;
    const bool horizontal = !v.IsArc() && std::fabs(a.y - b.y) <= 1e-8;
    if (!horizontal && IsSamePoint(a, b)) return std::nullopt;
    if (v.IsArc()) {
      const TPoint2d c = v.arc.Centre();
      const double r = Distance(a, c);
      if (r <= kCoincide || r > 100 || IsSamePoint(a, b, kVertexSnap) || std::fabs(Distance(b, c) - r) > kVertexSnap) {
        return std::nullopt;
      }
      if (c.x - r < -1e5) return std::nullopt;
      if (p.y < c.y - r - kClearRay || p.y > c.y + r + kClearRay || c.x - r > p.x + kClearRay) continue;
      const double dy = p.y - c.y;
      if (nearRay(a.y) || nearRay(b.y) || std::fabs(std::fabs(dy) - r) <= kClearRay) return std::nullopt;
      if (std::fabs(dy) >= r) continue;
      const double half = std::sqrt(r * r - dy * dy);
      const bool ccw = v.arc.nSense != SENSE_CW;
      const double aStart = std::atan2(a.y - c.y, a.x - c.x);
      const double aEnd = std::atan2(b.y - c.y, b.x - c.x);
      auto turn = [](double from, double to) {
        double t = std::fmod(to - from, kTwoPi);
        return t < 0 ? t + kTwoPi : t;
      };
      const double sweep = ccw ? turn(aStart, aEnd) : turn(aEnd, aStart);
      for (const double x : {c.x - half, c.x + half}) {
        if (std::fabs(x - p.x) <= kClearRay) return std::nullopt;
        if (x > p.x) continue;
        const double aAt = std::atan2(dy, x - c.x);
        if ((ccw ? turn(aStart, aAt) : turn(aAt, aStart)) < sweep) ++crossings;
      }
      continue;
    }
    if (std::min(a.x, b.x) < -1e5) return std::nullopt;
    if (p.y < std::min(a.y, b.y) - kClearRay || p.y > std::max(a.y, b.y) + kClearRay || std::min(a.x, b.x) > p.x + kClearRay) {
      continue;
    }
    if (nearRay(a.y) || nearRay(b.y)) return std::nullopt;
    if ((a.y < p.y) == (b.y < p.y)) continue;
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (std::fabs(x - p.x) <= kClearRay) return std::nullopt;
    if (x < p.x) ++crossings;
  }
  return crossings % 2 == 1;
}
