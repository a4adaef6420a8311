#include "app/cam/segment.h"

#include <cmath>

double DirectionAngle(double dx, double dy) { return DirectionAngleOfLength(dx, dy, std::hypot(dx, dy)); }

double DirectionAngleOfLength(double dx, double dy, double len) {
  if (len <= 0.0) return 0.0;
  const double a = std::asin(std::min(1.0, std::fabs(dy) / len));
  if (dx > 0 || (dx == 0 && dy >= 0)) {
    if (dy >= 0) return a;
    return kTwoPi - a;
  }
  if (dy >= 0) return kPi - a;  // dx < 0
  return kPi + a;               // dx <= 0, dy < 0
}

CSegment::CSegment(const TPoint2d& start, const TPoint2d& end) : m_start(start), m_end(end) {
  // The length is never shorter than either leg: a long leg settles it without the root.
  const double dx = start.x - end.x, dy = start.y - end.y;
  m_bValid = (std::fabs(dx) > kCoincide || std::fabs(dy) > kCoincide || std::hypot(dx, dy) > kCoincide) ? 1 : 0;
}

int CSegment::PointPosition(const TPoint2d& p) const {
  const TPoint2d& s = m_start;
  const TPoint2d& e = m_end;
  if (IsSamePoint(p, s) || IsSamePoint(p, e)) return 0;
  const double cross = (s.x - p.x) * (e.y - s.y) - (s.y - p.y) * (e.x - s.x);
  if (std::fabs(cross) > 1e-8) return cross > 1e-8 ? 1 : 2;
  // On the line, well beyond an end: the distances past that end add up to twice the
  // way beyond it, which the projection onto the line gives without a root.
  {
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 > 1e-12 && len2 < 1e12) {
      // dot / |e - s| is the way from s towards e. It is compared through the length's
      // bound |dx| + |dy| instead of its root: the way beyond an end must clear 2e-8,
      // far above its rounding (a few units in the last place of |p - s|), and p lies
      // within 1e6 of s.
      const double l1 = std::fabs(dx) + std::fabs(dy);
      const double dot = (p.x - s.x) * dx + (p.y - s.y) * dy;
      const double clear = 2e-8 * l1 + 1e-14 * (std::fabs(dot) + len2);
      if (std::fabs(dot) < 7e5 * l1) {
        if (dot - len2 > clear) return 3;
        if (-dot > clear) return 4;
      }
    }
  }
  // On the line: the three distances decide. Plain roots stand in for hypot where the
  // answer clears each limit by more than the two can differ (a few units in the last
  // place of the distances); otherwise hypot decides, as it always did.
  const double sp2 = (p.x - s.x) * (p.x - s.x) + (p.y - s.y) * (p.y - s.y);
  const double pe2 = (e.x - p.x) * (e.x - p.x) + (e.y - p.y) * (e.y - p.y);
  const double se2 = (e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y);
  constexpr double kTiny = 1e-280, kHuge = 1e280;  // squares clear of underflow and overflow
  if (sp2 > kTiny && pe2 > kTiny && se2 > kTiny && sp2 < kHuge && pe2 < kHuge && se2 < kHuge) {
    const double sp = std::sqrt(sp2), pe = std::sqrt(pe2), se = std::sqrt(se2);
    const double slack = 4e-15 * (sp + pe + se);
    const double beyond = std::fabs(sp + pe - se);
    if (beyond <= 1e-8 - slack) return 0;
    if (beyond > 1e-8 + slack && std::fabs(pe - 1e-8) > slack && std::fabs(pe - sp) > slack) {
      return (pe > 1e-8 && pe < sp) ? 3 : 4;
    }
  }
  const double sp = Distance(s, p);
  const double pe = Distance(p, e);
  if (std::fabs(sp + pe - Distance(s, e)) <= 1e-8) return 0;
  return (pe > 1e-8 && pe < sp) ? 3 : 4;
}

double CSegment::GetAngle() const { return DirectionAngle(m_end.x - m_start.x, m_end.y - m_start.y); }

int CSegment::Relation(const CSegment& other, double tol) const {
  const TPoint2d& s = m_start;
  const TPoint2d& e = m_end;
  if ((IsSamePoint(s, other.m_start, tol) && IsSamePoint(e, other.m_end, tol)) ||
      (IsSamePoint(s, other.m_end, tol) && IsSamePoint(e, other.m_start, tol))) {
    return 4;
  }
  const int g = other.PointPosition(s);
  const int h = other.PointPosition(e);
  if (g == 1 || g == 2 || h == 1 || h == 2) return 0;
  if (g == 0 && h == 0) return 2;
  if (g == 0) {
    const TPoint2d& touch = h == 3 ? other.m_end : other.m_start;
    return IsSamePoint(s, touch, tol) ? 0 : 1;
  }
  if (g == 3) {
    if (h == 3) return 0;
    if (h == 4) return 3;
    if (IsSamePoint(e, other.m_end, tol)) return 0;
    if (IsSamePoint(e, other.m_start, tol)) return 3;
    return 1;
  }
  // g == 4: s lies before the other's start.
  if (h == 3) return 3;
  if (h == 4) return 0;
  if (IsSamePoint(e, other.m_start, tol)) return 0;
  if (IsSamePoint(e, other.m_end, tol)) return 3;
  return 1;
}
