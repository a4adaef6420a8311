#include "app/cam/arc.h"

#include <cmath>

#include "app/cam/segment.h"
#include "app/shell/core/logger.h"

namespace {

double AngleOf(const TPoint2d& p, const TPoint2d& centre) { return DirectionAngle(p.x - centre.x, p.y - centre.y); }

// A discriminant a little below zero is a touching circle, not a miss.
double ClampDiscriminant(double d) { return (d >= -1e-6 && d < 0.0) ? 0.0 : d; }

}  // namespace

int TurnSpanByOrientation(const TPoint2d& from, const TPoint2d& to, const TPoint2d& p, const TPoint2d& centre) {
  // The angle form is certain where each two of the three directions are more than
  // 2e-6 radians apart: its own limit is 1e-6, and asin rounds by up to about 2e-8
  // radians near a quarter turn. The orientations give the same order where the signs
  // of the cross products are certain (the directions not opposite to within 1e-12
  // radians; rounding stays far below that). Ends opposite to within that (a half
  // circle) leave p inside when it lies left of the start. Elsewhere: -1.
  const double sx = from.x - centre.x, sy = from.y - centre.y;
  const double ex = to.x - centre.x, ey = to.y - centre.y;
  const double px = p.x - centre.x, py = p.y - centre.y;
  const double s2 = sx * sx + sy * sy, e2 = ex * ex + ey * ey, p2 = px * px + py * py;
  const double se = sx * ey - sy * ex;
  const double sp = sx * py - sy * px;
  const double pe = px * ey - py * ex;
  auto apart = [](double cross, double dot, double lengths2) { return dot < 0 || cross * cross > 4e-12 * lengths2; };
  auto signKnown = [](double cross, double lengths2) { return cross * cross > 1e-24 * lengths2; };
  if (!apart(se, sx * ex + sy * ey, s2 * e2) || !apart(sp, sx * px + sy * py, s2 * p2) ||
      !apart(pe, px * ex + py * ey, p2 * e2) || !signKnown(sp, s2 * p2) || !signKnown(pe, p2 * e2)) {
    return -1;
  }
  if (!signKnown(se, s2 * e2)) return sp > 0 ? 1 : 0;
  if (se > 0) return sp > 0 && pe > 0 ? 1 : 0;
  return sp > 0 || pe > 0 ? 1 : 0;
}

int GetCenterPointOfCircle(double x1, double y1, double x2, double y2, double r, double cx[2], double cy[2]) {
  double d = 0.0;
  if (std::fabs(y1 - y2) <= kVertexSnap) {
    d = ClampDiscriminant(4 * y1 * y1 - 4 * ((x1 - x2) * (x1 - x2) / 4 + y1 * y1 - r * r));
    if (d >= -1e-6) {
      cx[0] = cx[1] = (x1 + x2) / 2;
      cy[0] = y1 + std::sqrt(d) / 2;
      cy[1] = y1 - std::sqrt(d) / 2;
      return 1;
    }
  } else {
    const double h = (x1 - x2) / (y1 - y2);
    const double c = (x1 * x1 - x2 * x2 + y1 * y1 - y2 * y2) / (2 * (y1 - y2));
    const double m = h * h + 1;
    const double l = -2 * (x1 - h * y1 + h * c);
    const double k = c * c + x1 * x1 + y1 * y1 - r * r - 2 * y1 * c;
    d = ClampDiscriminant(l * l - 4 * m * k);
    if (d >= -1e-6) {
      cx[0] = (std::sqrt(d) - l) / (2 * m);
      cx[1] = (-l - std::sqrt(d)) / (2 * m);
      cy[0] = c - h * cx[0];
      cy[1] = c - h * cx[1];
      return 1;
    }
  }
  cx[0] = cx[1] = (x1 + x2) / 2;
  cy[0] = cy[1] = (y1 + y2) / 2;
  return 1;
}

bool RepairedArcCentre(const TPoint2d& from, const TPoint2d& to, const TPoint2d& centre, TPoint2d& repaired) {
  // Radii that agree far within the tolerance, told from their squares: |r1 - r2| is
  // |r1² - r2²| / (r1 + r2), and r1 + r2 is at least (L1 + L2) / √2 for the sums of the
  // legs L; the factor 0.5 < 1/√2 leaves room for every rounding of the squares at
  // the sizes of drawings (legs below 1e6).
  {
    const double ax = from.x - centre.x, ay = from.y - centre.y;
    const double bx = to.x - centre.x, by = to.y - centre.y;
    const double legs = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
    const double gap = std::fabs((ax * ax + ay * ay) - (bx * bx + by * by));
    if (legs > 1e-100 && legs < 1e6 && gap <= 0.5 * kCoincide * legs) return false;
  }
  const double r1 = Distance(from, centre);
  const double r2 = Distance(to, centre);
  if (std::fabs(r1 - r2) <= kCoincide) return false;
  double cx[2], cy[2];
  GetCenterPointOfCircle(from.x, from.y, to.x, to.y, (r1 + r2) / 2, cx, cy);
  const TPoint2d c1{cx[0], cy[0]};
  const TPoint2d c2{cx[1], cy[1]};
  repaired = Distance(c1, centre) < Distance(c2, centre) ? c1 : c2;
  return true;
}

int RotatePointAboutCentre(TPoint2d& out, const TPoint2d& p, const TPoint2d& centre, double angle) {
  const double theta = AngleOf(p, centre);
  const double r = Distance(p, centre);
  out = {centre.x + r * std::cos(theta - angle), centre.y + r * std::sin(theta - angle)};
  return 1;
}

CArc::CArc(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData) {
  if (arcData.nSense == SENSE_LINE) return;
  TPoint2d centre = arcData.Centre();
  const double rs = Distance(start, centre);
  double radius = rs;
  // The radius to the end only decides whether the centre is repaired; radii that agree
  // far within the snap are told from their squares, as in RepairedArcCentre.
  const double ax = start.x - centre.x, ay = start.y - centre.y;
  const double bx = end.x - centre.x, by = end.y - centre.y;
  const double legs = std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
  const double gap = std::fabs((ax * ax + ay * ay) - (bx * bx + by * by));
  const bool agree = legs > 1e-100 && legs < 1e6 && gap <= 0.5 * kVertexSnap * legs;
  const double re = agree ? rs : Distance(end, centre);
  const double d = std::fabs(rs - re);
  if (!agree && d > kVertexSnap) {
    if (d > 0.005) CLogger::GetInstance()->WriteLine(CLogger::INFO, "[CArc::CArc]Force adjust center point of arc!");
    radius = (rs + re) / 2;
    double cx[2], cy[2];
    if (!GetCenterPointOfCircle(start.x, start.y, end.x, end.y, radius, cx, cy)) {
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "[CArc::CArc]GetCenterPointOfCircle error!");
      return;
    }
    const TPoint2d c1{cx[0], cy[0]};
    const TPoint2d c2{cx[1], cy[1]};
    centre = Distance(c1, centre) < Distance(c2, centre) ? c1 : c2;
  }
  m_start = start;
  m_end = end;
  m_fRadius = radius;
  m_centre = centre;
  if (m_fRadius <= 1e-6) return;
  m_bValid = 1;
  m_nSense = arcData.nSense;
  // The sweep is f = a2 - a1 (plus 2π when negative), or 2π - f clockwise, of the ends'
  // angles a1 and a2; the bulge tan(sweep / 4) has the sign of the sense unless the
  // sweep comes out 0, which needs a2 - a1 within rounding of 0. Where the ends'
  // directions are more than 2e-6 radians apart (the angles' own rounding, at most
  // about 2e-8 radians, cannot close that gap) the sign is known and both wait.
  const double sx = start.x - centre.x, sy = start.y - centre.y;
  const double ex = end.x - centre.x, ey = end.y - centre.y;
  const double cross = sx * ey - sy * ex;
  const double s2 = sx * sx + sy * sy, e2 = ex * ex + ey * ey;
  if (std::isfinite(s2) && std::isfinite(e2) && (sx * ex + sy * ey < 0 || cross * cross > 4e-12 * s2 * e2)) {
    m_nBulgeSign = m_nSense == SENSE_CW ? -1 : 1;
    m_bAnglesPending = true;
    return;
  }
  // Ends in nearly the same direction: the sweep and the bulge are taken at once.
  CalcSweep(m_nSense);
  m_fBulge = std::tan(m_fSweep / 4);
  if (m_nSense == SENSE_CW) m_fBulge = -m_fBulge;
  m_nBulgeSign = SignOf(m_fBulge);
}

double CArc::PendingSweep() const {
  return SweepOf(m_nSense, Distance(m_start, m_centre), Distance(m_end, m_centre));
}

double CArc::PendingBulge() const {
  const double bulge = std::tan(PendingSweep() / 4);
  return m_nSense == SENSE_CW ? -bulge : bulge;
}

int CArc::SetFromBulge(const TPoint2d& start, const TPoint2d& end, double bulge) {
  if (std::fabs(bulge) <= 1e-6) return 0;
  m_start = start;
  m_end = end;
  m_fBulge = bulge;
  m_nBulgeSign = SignOf(bulge);
  m_bAnglesPending = false;
  const double h = Distance(start, end) / 2;
  m_fSweep = 4 * std::atan(std::fabs(bulge));
  m_fRadius = h / std::sin(m_fSweep / 2);
  m_bValid = CalcCenter();
  return m_bValid;
}

int CArc::CalcCenter() {
  double cx[2], cy[2];
  if (!GetCenterPointOfCircle(m_start.x, m_start.y, m_end.x, m_end.y, m_fRadius, cx, cy)) return 0;
  if (std::fabs(m_fSweep - kPi) <= 1e-6) {
    m_centre = {(m_start.x + m_end.x) / 2, (m_start.y + m_end.y) / 2};
    return 1;
  }
  const bool wantLeft = (m_fBulge > 0 && m_fSweep < kPi) || (m_fBulge < 0 && m_fSweep > kPi);
  const int required = wantLeft ? 1 : 2;
  const CSegment chord(m_start, m_end);
  const TPoint2d c1{cx[0], cy[0]};
  m_centre = chord.PointPosition(c1) == required ? c1 : TPoint2d{cx[1], cy[1]};
  return 1;
}

int CArc::CalcSweep(int sense) {
  if (m_fRadius <= 1e-6 || sense == SENSE_LINE) return 0;
  m_fSweep = SweepOf(sense, Distance(m_start, m_centre), Distance(m_end, m_centre));
  return 1;
}

double CArc::SweepOf(int sense, double startLength, double endLength) const {
  const double a1 = DirectionAngleOfLength(m_start.x - m_centre.x, m_start.y - m_centre.y, startLength);
  const double a2 = DirectionAngleOfLength(m_end.x - m_centre.x, m_end.y - m_centre.y, endLength);
  double f = a2 - a1;
  if (f < 0) f += kTwoPi;
  return sense == SENSE_CW ? kTwoPi - f : f;
}

TArcData CArc::GetCenterAndSense() const { return {m_nBulgeSign < 0 ? SENSE_CW : SENSE_CCW, m_centre.x, m_centre.y}; }

TPoint2d CArc::GetMidPoint() const {
  double as = AngleOf(m_start, m_centre);
  double ae = AngleOf(m_end, m_centre);
  if (m_nBulgeSign > 0) {
    if (as > ae) ae += kTwoPi;
  } else if (as < ae) {
    as += kTwoPi;
  }
  const double a = (as + ae) / 2;
  return {m_centre.x + m_fRadius * std::cos(a), m_centre.y + m_fRadius * std::sin(a)};
}

double CArc::GetTangentAngle(int atStart) const {
  constexpr double kAxis = 1e-5;
  const TPoint2d& p = atStart ? m_start : m_end;
  const double c = p.x - m_centre.x;
  const double d = p.y - m_centre.y;
  const double k = (std::fabs(c) <= kAxis || std::fabs(d) <= kAxis) ? 0.0 : -c / d;
  double dir = 0.0;  // clockwise direction of travel
  if (c > kAxis) {
    if (d > kAxis) dir = std::atan(k) + kTwoPi;
    else if (d < -kAxis) dir = std::atan(k) + kPi;
    else dir = 3 * kPi / 2;
  } else if (c < -kAxis) {
    if (d < -kAxis) dir = std::atan(k) + kPi;
    else if (d > kAxis) dir = std::atan(k);
    else dir = kPi / 2;
  } else {
    if (d < -kAxis) dir = kPi;
    else if (d > kAxis) dir = 0.0;
    else {
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The radius of the arc is less than or equal to %g", kAxis);
      dir = 0.0;
    }
  }
  if (GetCenterAndSense().nSense == SENSE_CCW) dir -= kPi;
  while (dir < 0) dir += kTwoPi;
  while (dir >= kTwoPi) dir -= kTwoPi;
  return dir;
}

int CArc::PointPosition(const TPoint2d& p, double tol) const {
  if (IsSamePoint(p, m_start) || IsSamePoint(p, m_end)) return 0;
  // Most points asked about lie on the circle: their squared distance from the centre
  // settles both comparisons with the radius, far beyond the rounding of either form;
  // the distance itself is taken where it decides or the angles need it.
  const double dx = p.x - m_centre.x, dy = p.y - m_centre.y;
  const double l2 = dx * dx + dy * dy;
  const double outer = m_fRadius + tol, inner = m_fRadius - tol;
  const bool onRing = inner > 0 && outer < 1e100 && l2 < outer * outer * (1 - 1e-12) &&
                      l2 > inner * inner * (1 + 1e-12);
  double l = 0.0;
  if (!onRing) {
    l = Distance(p, m_centre);
    if (l > outer) return m_nBulgeSign < 0 ? 1 : 2;
    if (l < inner) return m_nBulgeSign > 0 ? 1 : 2;
  }
  int inSpan = TurnSpanByOrientation(m_start, m_end, p, m_centre);
  if (inSpan < 0) {
    if (onRing) l = Distance(p, m_centre);
    const double b = AngleOf(m_start, m_centre);
    double c = AngleOf(m_end, m_centre);
    double d = DirectionAngleOfLength(p.x - m_centre.x, p.y - m_centre.y, l);
    if (std::fabs(b - d) <= 1e-6 || std::fabs(c - d) <= 1e-6) return 0;
    if (b > c) {
      c += kTwoPi;
      if (b > d) d += kTwoPi;
    }
    inSpan = b < d && d < c ? 1 : 0;
  }
  if (m_nBulgeSign > 0) return inSpan ? 0 : 5;
  return inSpan ? 5 : 0;
}

int CArc::Relation(const CCircArc& other, double tol) const {
  if (std::fabs(m_fRadius - other.GetRadius()) > tol || Distance(m_centre, other.GetCentre()) > tol) return 0;
  if (IsSamePoint(other.m_start, other.m_end, kVertexSnap)) return 2;
  const bool otherCcw = other.GetSense() == SENSE_CCW;
  const bool sameSign = (m_nBulgeSign > 0) == otherCcw;
  if ((IsSamePoint(m_start, other.m_start, tol) && IsSamePoint(m_end, other.m_end, tol) && sameSign) ||
      (IsSamePoint(m_start, other.m_end, tol) && IsSamePoint(m_end, other.m_start, tol) && !sameSign)) {
    return 4;
  }
  // Read both arcs counter-clockwise.
  const TPoint2d& s1 = m_nBulgeSign < 0 ? m_end : m_start;
  const TPoint2d& e1 = m_nBulgeSign < 0 ? m_start : m_end;
  const TPoint2d& s2 = otherCcw ? other.m_start : other.m_end;
  const TPoint2d& e2 = otherCcw ? other.m_end : other.m_start;
  double o = AngleOf(s1, m_centre);
  const double p = AngleOf(e1, m_centre);
  if (o > p) o -= kTwoPi;
  const double v = p - o;
  auto relative = [o](double a) {
    double r = std::fmod(a - o, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r;
  };
  const double q = relative(AngleOf(s2, m_centre));
  const double r = relative(AngleOf(e2, m_centre));
  const double w = other.GetSweep();
  if (q <= tol || q >= kTwoPi - tol) {
    if (std::fabs(r - v) <= tol) return 4;
    return r > v ? 2 : 3;
  }
  if (std::fabs(q - v) <= tol) return w > kTwoPi - v + tol ? 1 : 0;
  if (q < v) return w > v - q + tol ? 1 : 3;
  if (w <= kTwoPi - q + tol) return 0;
  if (w < kTwoPi - q + v - tol) return 1;
  return 2;
}
