#include "app/shell/core/arc_bound_rect.h"

#include <cmath>

namespace {

// The rounded constants the bounds were always computed with: an end point exactly at
// the top of the circle does not count as passing it.
constexpr double kArcPi = 3.1415926535898;
constexpr double kArcTwoPi = 6.2831853071796;
constexpr double kArcHalfPi = 1.5707963267949;
constexpr double kArcThreeHalfPi = 4.7123889803847;
// Start and end closer than this: the segment is a whole circle.
constexpr double kFullCircleGap = 5e-4;

}  // namespace

double PolarAngle(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return 0;
  const double alpha = std::asin(std::fmin(1.0, std::fabs(dy) / length));
  if (dx < 0 && dy >= 0) return kArcPi - alpha;
  if (dx <= 0 && dy < 0) return kArcPi + alpha;
  if (dx > 0 && dy < 0) return kArcTwoPi - alpha;
  return alpha;
}

TBoundRect ArcBoundRect(const TPoint2d& start, const TPoint2d& end, const TArcData& arc) {
  TBoundRect rect;
  if (arc.nSense == SENSE_LINE) return rect;
  rect.Widen(start.x, start.y);
  rect.Widen(end.x, end.y);
  const double cx = arc.fCx, cy = arc.fCy;
  const double r = std::hypot(start.x - cx, start.y - cy);
  if (std::hypot(end.x - start.x, end.y - start.y) <= kFullCircleGap) {
    rect.Widen(cx + r, cy + r);
    rect.Widen(cx - r, cy - r);
    return rect;
  }
  // Walk counter-clockwise from a to b.
  const TPoint2d& a = arc.nSense == SENSE_CCW ? start : end;
  const TPoint2d& b = arc.nSense == SENSE_CCW ? end : start;
  const double ta = PolarAngle(cx, cy, a.x, a.y);
  const double tb = PolarAngle(cx, cy, b.x, b.y);
  if (ta > tb) {
    // Passing the angle 0 is taken as the whole circle.
    rect.fMaxY = cy + r;
    rect.fMaxX = cx + r;
    rect.fMinY = cy - r;
    rect.fMinX = cx - r;
    return rect;
  }
  if (ta < kArcHalfPi && kArcHalfPi < tb) rect.Widen(cx, cy + r);
  if (ta < kArcPi && kArcPi < tb) rect.Widen(cx - r, cy);
  if (ta < kArcThreeHalfPi && kArcThreeHalfPi < tb) rect.Widen(cx, cy - r);
  return rect;
}
