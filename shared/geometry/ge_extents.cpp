/*
 * Edits axis-parallel boxes and answers hit and containment questions about them. The bool setters
 * refuse a value that would leave no positive size and then change nothing, except that keepSize
 * skips this test because it shifts the whole box. Most queries assume min ≤ max, so call
 * Normalize first on a box whose edges may be swapped. HitSegment serves CGeLine::HitsBox as well.
 */
#include "shared/geometry/ge_extents.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/geometry/ge_line.h"
#include "shared/geometry/insert_xform.h"

void GxExtents::SetFrom3Points(const CGePoint& a, const CGePoint& b, const CGePoint& c) {
  xMin = std::min({a.x, b.x, c.x});
  yMin = std::min({a.y, b.y, c.y});
  xMax = std::max({a.x, b.x, c.x});
  yMax = std::max({a.y, b.y, c.y});
}

void GxExtents::SetAroundPoint(const CGePoint& p, double h) { *this = {p.x - h, p.y - h, p.x + h, p.y + h}; }

void GxExtents::SetCentreSize(const CGePoint& c, double w, double h) {
  *this = {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

bool GxExtents::SetXMax(double v) {
  // Written as a negated comparison so that NaN is refused too; v equal to xMin is also refused.
  if (!(v > xMin)) return false;
  xMax = v;
  return true;
}

bool GxExtents::SetYMax(double v) {
  if (!(v > yMin)) return false;
  yMax = v;
  return true;
}

bool GxExtents::SetXMin(double v, bool keepSize) {
  if (keepSize) {
    // The far edge moves first, while xMin still holds its old value: 2..5 with v = 4 gives xMax =
    // 7, then xMin = 4.
    xMax += v - xMin;
    xMin = v;
    return true;
  }
  if (!(v < xMax)) return false;
  xMin = v;
  return true;
}

bool GxExtents::SetYMin(double v, bool keepSize) {
  if (keepSize) {
    yMax += v - yMin;
    yMin = v;
    return true;
  }
  if (!(v < yMax)) return false;
  yMin = v;
  return true;
}

bool GxExtents::SetWidth(double s, bool aboutCentre) {
  if (s <= 0.0) return false;
  if (aboutCentre) {
    // The centre is taken before either edge changes; otherwise xMin stays put and only xMax
    // moves.
    double c = (xMin + xMax) / 2;
    xMin = c - s / 2;
    xMax = c + s / 2;
  } else {
    xMax = xMin + s;
  }
  return true;
}

bool GxExtents::SetHeight(double s, bool aboutCentre) {
  if (s <= 0.0) return false;
  if (aboutCentre) {
    double c = (yMin + yMax) / 2;
    yMin = c - s / 2;
    yMax = c + s / 2;
  } else {
    yMax = yMin + s;
  }
  return true;
}

void GxExtents::Normalize() {
  if (xMin > xMax) std::swap(xMin, xMax);
  if (yMin > yMax) std::swap(yMin, yMax);
}

void GxExtents::MoveCentreTo(const CGePoint& p) {
  CGePoint c = Centre();
  double dx = p.x - c.x, dy = p.y - c.y;
  xMin += dx;
  xMax += dx;
  yMin += dy;
  yMax += dy;
}

void GxExtents::ScaleAboutCenter(double f) {
  if (f <= 0.0) return;
  CGePoint c = Centre();
  // With f = 2, 0..4 has centre 2 and half width 4, giving -2..6. A swapped box has negative
  // halves, hence the Normalize afterwards.
  double hw = Width() * f / 2, hh = Height() * f / 2;
  *this = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  Normalize();
}

void GxExtents::GetCorners(CGePoint out[4]) const {
  out[0] = {xMin, yMin};
  out[1] = {xMin, yMax};
  out[2] = {xMax, yMax};
  out[3] = {xMax, yMin};
}

void GxExtents::GetGripPoints(CGePoint out[8]) const {
  // Even indices are corners and odd ones midpoints; grip i lies opposite grip (i + 4) % 8.
  double xm = (xMin + xMax) / 2, ym = (yMin + yMax) / 2;
  out[0] = {xMin, yMin};
  out[1] = {xMin, ym};
  out[2] = {xMin, yMax};
  out[3] = {xm, yMax};
  out[4] = {xMax, yMax};
  out[5] = {xMax, ym};
  out[6] = {xMax, yMin};
  out[7] = {xm, yMin};
}

double GxExtents::GetDiagonal() const { return std::hypot(Width(), Height()); }

double GxExtents::GetAspect() const {
  double h = Height();
  return h > 0.0 ? Width() / h : 1e9;
}

bool GxExtents::ContainsStrictly(const GxExtents& o) const {
  // Two opposite corners are enough as long as o has min ≤ max.
  return ContainsPointStrictly({o.xMin, o.yMin}) && ContainsPointStrictly({o.xMax, o.yMax});
}

bool GxExtents::IsOutsideWithMargin(const CGePoint& p, double m) const {
  // Strict comparisons: a point exactly on the widened edge counts as outside.
  bool inside = xMin - m < p.x && p.x < xMax + m && yMin - m < p.y && p.y < yMax + m;
  return !inside;
}

bool GxExtents::HitSegment(const CGeLine& s) const {
  // Axis-parallel segments are settled first, so the divisions further down never have a zero
  // divisor.
  if (s.y1 == s.y2) {
    return yMin <= s.y1 && s.y1 <= yMax && std::min(s.x1, s.x2) <= xMax && std::max(s.x1, s.x2) >= xMin;
  }
  if (s.x1 == s.x2) {
    return xMin <= s.x1 && s.x1 <= xMax && std::min(s.y1, s.y2) <= yMax && std::max(s.y1, s.y2) >= yMin;
  }
  double loY = std::min(s.y1, s.y2), hiY = std::max(s.y1, s.y2);
  double loX = std::min(s.x1, s.x2), hiX = std::max(s.x1, s.x2);
  // Finds where the segment meets each edge line, then checks that edge's span. (0,0)-(4,2)
  // against 1..3 by 1..3 meets y = 1 at x = 2, a hit. A slanted segment wholly inside meets no
  // edge and gives false.
  for (double y : {yMin, yMax}) {
    if (y >= loY && y <= hiY) {
      double x = s.x1 + (y - s.y1) * (s.x2 - s.x1) / (s.y2 - s.y1);
      if (x >= xMin && x <= xMax) return true;
    }
  }
  for (double x : {xMin, xMax}) {
    if (x >= loX && x <= hiX) {
      double y = s.y1 + (x - s.x1) * (s.y2 - s.y1) / (s.x2 - s.x1);
      if (y >= yMin && y <= yMax) return true;
    }
  }
  return false;
}

void GxExtents::TransformByInserts(const GxInsertXform* chain, GxExtents& out) const {
  CGePoint c[4];
  GetCorners(c);
  for (CGePoint& p : c) p.TransformByInserts(chain);
  // Grow needs a box that already holds a point, so the first corner seeds it. The corners were
  // copied out before this write, so out may be this same box.
  out = {c[0].x, c[0].y, c[0].x, c[0].y};
  for (int i = 1; i < 4; ++i) out.Grow(c[i]);
}
