/*
 * Builds point lists and arcs for basic shapes: arcs from several kinds of input, rectangles with
 * optional rounded corners, and wide lines with optional round caps. The arc functions check their
 * input, then fill a CGeArc and return false when no usable arc results. Rectangles and wide lines
 * clear the output first and write their outline clockwise. AppendPointList joins such lists into
 * one buffer without repeating a shared end point.
 */
#include "engine/kernel/point_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"

namespace {

// Points closer than this to the buffer's last point continue it rather than
// start a new piece.
constexpr double kJoinTolerance = 1e-7;
// tan(22.5 degrees): the bulge of a quarter circle.
constexpr double kQuarterBulge = 0.41421356;

CGePoint MidpointOf(const CGePoint& a, const CGePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

bool SamePoint(const CGeVertex& a, const CGeVertex& b) {
  return std::fabs(a.x - b.x) <= kJoinTolerance && std::fabs(a.y - b.y) <= kJoinTolerance;
}

// Whole turns beyond the first are dropped; callers refuse a sweep that is not finite.
double ReduceSweep(double sweep) {
  // The sign is taken off for the reduction and put back afterwards, so -450 degrees becomes -90
  // and stays clockwise.
  const double a = DropWholeTurns(std::fabs(sweep));
  return sweep < 0 ? -a : a;
}

// One quarter of a rounded corner: radius u about (u, u) from (u, 0) to (0, u).
int QuarterCorner(double u, int n, CGePoint* out) {
  CGeArc quarter;
  const CGePoint a{u, 0}, b{0, u};
  const double halfChord = std::hypot(u, u) / 2;
  // The chord's midpoint moved towards the corner by the quarter circle's height.
  const double d = kQuarterBulge * halfChord / std::sqrt(2.0);
  // For u = 1, d is about 0.207 and the point is about (0.293, 0.293), which lies at distance 1
  // from the centre (1, 1).
  const CGePoint mid{u / 2 - d, u / 2 - d};
  if (!quarter.SetBy3Points(a, mid, b)) return 0;
  return quarter.GetPoints(out, n, false);
}

}  // namespace

// Returns the number of points added, not counting a first point dropped because it repeats the
// buffer's end. An empty list gives -1 if the buffer has points and 0 if it has none.
int AppendPointList(CGePolyline& buffer, const CGePolyline& list) {
  const CGeVertex* v = list.First();
  if (buffer.Count() > 0) {
    if (v == nullptr) return -1;
    if (SamePoint(*v, *buffer.Last())) v = v->NextVertex();
  }
  const auto before = buffer.Count();
  for (; v != nullptr; v = v->NextVertex()) buffer.AppendVertexCopy(*v);
  return static_cast<int>(buffer.Count() - before);
}

bool ArcPointList(const CGeArc& arc, int n, CGePolyline& out) { return arc.ToPolyline(out, n) > 1; }

bool ArcByStartDirectionSweepRadius(const CGePoint& p, double direction, double sweep, double radius, CGeArc& arc) {
  // Writing the radius test as !(radius > 0) also refuses NaN.
  if (sweep == 0 || !std::isfinite(sweep) || !(radius > 0)) return false;
  if (!arc.SetByStartTangent(p, direction, ReduceSweep(sweep), radius)) return false;
  return std::fabs(arc.sweep) > ge::kNoArcSweep;
}

bool ArcByEndsAndBulge(const CGePoint& p1, const CGePoint& p2, double bulge, CGeArc& arc) {
  const double chord = p1.DistanceTo(p2);
  if (!(chord > 0) || !(std::fabs(bulge) > ge::kNoArcSweep)) return false;
  CGePoint mid = MidpointOf(p1, p2);
  // The arc's middle lies half the chord times the bulge away from the chord, to the right of p1
  // -> p2 for a positive bulge. From (0, 0) to (2, 0) with bulge 1 it is (1, -1), a
  // counterclockwise half circle.
  const double toward = p1.AngleTo(p2) - ge::kHalfPi;
  mid.x += chord / 2 * bulge * std::cos(toward);
  mid.y += chord / 2 * bulge * std::sin(toward);
  return arc.SetBy3Points(p1, mid, p2);
}

bool ArcByCentreStartEnd(const CGePoint& c, const CGePoint& s, const CGePoint& e, bool clockwise, CGeArc& arc) {
  const double r = c.DistanceTo(s);
  if (!(r > 0)) return false;
  const double a = c.AngleTo(s), b = c.AngleTo(e);
  // The end point supplies a direction only; the radius comes from the start. With start at 0 and
  // end at 90 degrees, the counterclockwise sweep is 90 and the clockwise one 270, stored as -270.
  // Equal directions give 0 and are refused.
  double sweep = std::fmod(clockwise ? a - b : b - a, ge::k2Pi);
  if (sweep < 0) sweep += ge::k2Pi;
  if (!(sweep > ge::kNoArcSweep)) return false;
  arc.cx = c.x;
  arc.cy = c.y;
  arc.radius = r;
  arc.start = a;
  arc.sweep = clockwise ? -sweep : sweep;
  arc.sector = 0;
  return true;
}

bool ArcByCentreStartSweep(const CGePoint& c, const CGePoint& s, double sweep, CGeArc& arc) {
  if (!(c.DistanceTo(s) > 0) || sweep == 0 || !std::isfinite(sweep)) return false;
  const double reduced = ReduceSweep(sweep);
  if (!(std::fabs(reduced) > ge::kNoArcSweep)) return false;
  return arc.SetByCenterStartSweep(c, s, reduced);
}

bool RectanglePointList(double cx, double cy, double w, double h, double rotation, double radius, int n,
                        CGePolyline& out) {
  out.Clear();
  if (!(w > 0) || !(h > 0)) return false;
  const double W = w / 2, H = h / 2;
  if (!(radius > 0)) {
    for (const CGePoint& p : {CGePoint{-W, -H}, CGePoint{-W, H}, CGePoint{W, H}, CGePoint{W, -H}}) out.AddVertex(p);
  } else {
    // Staying below half the shorter side keeps neighbouring corners apart: a 10 by 4 rectangle
    // allows at most 1.98.
    const double u = std::min(0.99 * std::min(W, H), radius);
    // With n under 16 a corner is reduced to its two end points, which cuts it off straight.
    if (n < 16) {
      for (const CGePoint& p : {CGePoint{u - W, -H}, CGePoint{-W, u - H}, CGePoint{-W, H - u}, CGePoint{u - W, H},
                                CGePoint{W - u, H}, CGePoint{W, H - u}, CGePoint{W, u - H}, CGePoint{W - u, -H}})
        out.AddVertex(p);
    } else {
      std::array<CGePoint, kMaxCurvePoints> q;
      const int count = QuarterCorner(u, std::min(n, 512), q.data());
      if (count < 2) return false;
      // The same quarter turned into each corner, lower-left first, clockwise.
      for (int i = 0; i < count; ++i) out.AddVertex({q[i].x - W, q[i].y - H});
      // Each turned copy starts on the side where the previous corner ended, so the straight sides
      // arise from joining the corners.
      for (int i = 0; i < count; ++i) out.AddVertex({q[i].y - W, H - q[i].x});
      for (int i = 0; i < count; ++i) out.AddVertex({W - q[i].x, H - q[i].y});
      for (int i = 0; i < count; ++i) out.AddVertex({W - q[i].y, q[i].x - H});
    }
  }
  // The outline is still centred on the origin here, so rotating before moving turns it about its
  // own centre.
  if (rotation != 0) out.Rotate({0, 0}, rotation);
  out.Move(cx, cy);
  return true;
}

namespace {

// The inner points of a half-circle cap from a to b, turning clockwise.
void AddCapInterior(const CGePoint& a, const CGePoint& b, double r, int n, CGePolyline& out) {
  CGeArc cap;
  if (!cap.SetByEndsAndRadius(a, b, r, true, false)) return;
  std::array<CGePoint, kMaxCurvePoints> pts;
  const int count = cap.GetPoints(pts.data(), n, true);
  // Both end points are left out because the caller adds them as corners. If the arc cannot be
  // built, nothing is added and the end stays straight.
  for (int i = 1; i + 1 < count; ++i) out.AddVertex(pts[i]);
}

}  // namespace

bool WideLinePointList(const CGePoint& p1, const CGePoint& p2, double w, int mode, bool roundCaps, int n,
                       CGePolyline& out) {
  out.Clear();
  if (!(w > 0)) return false;
  const double normal = p1.AngleTo(p2) + ge::kHalfPi;
  const CGePoint N{std::cos(normal), std::sin(normal)};
  auto at = [&N](const CGePoint& p, double d) { return CGePoint{p.x + d * N.x, p.y + d * N.y}; };
  std::array<CGePoint, 4> c;
  // For a line from (0, 0) to (10, 0) with w = 2, mode 0 covers y from 0 to 2, mode 2 from -2 to
  // 0, and other modes from -1 to 1.
  if (mode == 0) c = {at(p1, w), at(p2, w), p2, p1};
  else if (mode == 2) c = {p1, p2, at(p2, -w), at(p1, -w)};
  else c = {at(p1, w / 2), at(p2, w / 2), at(p2, -w / 2), at(p1, -w / 2)};
  out.AddVertex(c[0]);
  out.AddVertex(c[1]);
  // The caps go between the corners they connect, first at p2 and then at p1, so the outline keeps
  // its clockwise order.
  if (roundCaps) AddCapInterior(c[1], c[2], w / 2, n, out);
  out.AddVertex(c[2]);
  out.AddVertex(c[3]);
  if (roundCaps) AddCapInterior(c[3], c[0], w / 2, n, out);
  return true;
}
