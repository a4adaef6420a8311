/*
 * Computes the curve at a road-plan vertex, an entry clothoid, an arc and an exit clothoid, and
 * finds points on it by station. SetCurve fills the curve block in a local frame at the
 * intersection point. GetPointAt then picks the half nearer to the station, gets the local point
 * from BlockPoint and turns and shifts it into the drawing. Constructors register the record and
 * the destructor removes it. The line length getters read the neighbours' stations, so those must
 * be up to date.
 */
#include "engine/geometry/rplan_rec.h"

#include <cmath>

#include "engine/core/object_registry.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

using namespace ge;

void ClothoidPoint(const GxRPlanCurve& block, double length, double s, double& x, double& y) {
  if (s == 0.0) {
    x = 0.0;
    y = 0.0;
    return;
  }
  // Anything outside the clothoid, a negative distance included, is taken as its far end. Callers
  // must therefore not pass small negative rounding errors.
  if (s < 0.0 || s > length) s = length;
  // Series of the Fresnel integrals in the tangent angle τ.
  double tau = s * s / (2 * length * block.radius);
  // For length 100, radius 500 and s = 100, τ is 0.1, which gives x ≈ 99.900 and y ≈ 3.331.
  double t2 = tau * tau;
  x = s * (1 - t2 / 10 + t2 * t2 / 216);
  y = s * (tau / 3 - t2 * tau / 42 + t2 * t2 * tau / 1320);
}

GxRPlanRec::GxRPlanRec() : CQvObject(0, kSignature) {
  // Registered by its base class pointer, the same one the destructor passes to unregister.
  gx::RegisterObject(gx::ObjectKind::kRoadPlanVertex, static_cast<CQvObject*>(this));
  ResetCurve();
}

GxRPlanRec::GxRPlanRec(CQvObject* owner, const CGePoint& point, double r, double len1, double len2)
    : CQvObject(0, kSignature), owner(owner), pi(point), radius(r), l1(len1), l2(len2) {
  gx::RegisterObject(gx::ObjectKind::kRoadPlanVertex, static_cast<CQvObject*>(this));
  ResetCurve();
}

GxRPlanRec::GxRPlanRec(CQvObject* owner, const GxRPlanRec& source)
    : CQvObject(0, kSignature), owner(owner), pi(source.pi), radius(source.radius), l1(source.l1), l2(source.l2),
      startStation(source.startStation), endStation(source.endStation), curve(source.curve) {
  // No ResetCurve here, as it would wipe the curve just copied.
  gx::RegisterObject(gx::ObjectKind::kRoadPlanVertex, static_cast<CQvObject*>(this));
}

GxRPlanRec::~GxRPlanRec() { gx::UnregisterObject(gx::ObjectKind::kRoadPlanVertex, static_cast<CQvObject*>(this)); }

double GxRPlanRec::GetDirection() const {
  const GxRPlanRec* next = NextRec();
  return next ? pi.AngleTo(next->pi) : 0.0;
}

double GxRPlanRec::GetLineBefore() const {
  const GxRPlanRec* prev = PrevRec();
  // A previous end at 120 and a start at 150 leave 30 of straight; overlapping curves give a
  // negative value.
  return prev ? startStation - prev->endStation : 0.0;
}

double GxRPlanRec::GetLineAfter() const {
  const GxRPlanRec* next = NextRec();
  return next ? next->startStation - endStation : 0.0;
}

void GxRPlanRec::SetCurveInput(double r, double len1, double len2) {
  radius = r;
  l1 = len1;
  l2 = len2;
  error = 0;
  ResetCurve();
}

void GxRPlanRec::ResetCurve() {
  curve.ts = curve.sc = curve.cs = curve.st = curve.arcCentre = {};
  // The zero deflection sends SetCurve into its clearing branch, which keeps the turn side.
  SetCurve(curve.leftTurn != 0, 0, 0, 0, 0);
}

bool GxRPlanRec::SetCurve(bool left, double a, double r, double len1, double len2) {
  GxRPlanCurve& b = curve;
  b.leftTurn = left ? 1 : 0;
  b.deflection = a;
  b.radius = r;
  b.l1 = len1;
  b.l2 = len2;
  // No deflection or no radius means no curve. This counts as success and leaves a default block
  // apart from the turn side.
  if (a <= 0.0 || r <= 0.0) {
    unsigned char turn = b.leftTurn;
    b = GxRPlanCurve{};
    b.leftTurn = turn;
    return true;
  }
  double th1 = len1 / (2 * r), th2 = len2 / (2 * r);
  // A clothoid turns by L / 2R. With both lengths 100 and R = 500 that is 0.1 each, so a
  // deflection of 0.15 is refused, while 0.5 leaves 0.3 for an arc 150 long.
  if (a < th1 + th2) return false;
  b.theta1 = th1;
  b.theta2 = th2;
  b.arcAngle = a - th1 - th2;
  b.arcLength = b.arcAngle * r;
  b.totalLength = len1 + len2 + b.arcLength;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (len1 > 0.0) ClothoidPoint(b, len1, len1, x1, y1);
  if (len2 > 0.0) ClothoidPoint(b, len2, len2, x2, y2);
  // The clothoid pushes the circle inwards by p and its centre along the tangent by k. In the same
  // example p ≈ 0.833 and k ≈ 49.98.
  b.p1 = y1 - r * (1 - std::cos(th1));
  b.k1 = x1 - r * std::sin(th1);
  b.p2 = y2 - r * (1 - std::cos(th2));
  b.k2 = x2 - r * std::sin(th2);
  b.external = (1 / std::cos(a / 2) - 1) * (r + b.p1);
  // Unequal transitions shift the circle differently at its two ends. The last term lengthens one
  // tangent and shortens the other by the same amount, and vanishes when p1 equals p2.
  b.t1 = (r + b.p1) * std::tan(a / 2) + b.k1 + (b.p2 - b.p1) / std::sin(a);
  b.t2 = (r + b.p2) * std::tan(a / 2) + b.k2 - (b.p2 - b.p1) / std::sin(a);
  b.shortening = b.t1 + b.t2 - b.totalLength;

  // Left turns have positive y in the local frame, so a right turn is the mirror image.
  const double sigma = left ? 1.0 : -1.0;
  const CGePoint d(std::cos(sigma * a), std::sin(sigma * a));
  b.ts = {-b.t1, 0};
  b.st = {b.t2 * d.x, b.t2 * d.y};
  b.sc = len1 <= 0.0 ? b.ts : CGePoint(x1 - b.t1, sigma * y1);
  if (len2 <= 0.0) {
    b.cs = b.st;
  } else {
    // The exit clothoid is measured backwards from ST: x2 back along the outgoing tangent, then y2
    // square to it towards the inside of the turn.
    CGePoint cs(b.st.x - x2 * d.x, b.st.y - x2 * d.y);
    MovePointPolar(cs, sigma * a + sigma * kHalfPi, y2);
    b.cs = cs;
  }
  CGeArc arc;
  arc.SetByEndsAndRadius(b.sc, b.cs, r, !left, false);
  b.arcCentre = arc.Centre();
  return true;
}

CGePoint GxRPlanRec::BlockPoint(bool startHalf, double v) const {
  const GxRPlanCurve& b = curve;
  double len = startHalf ? b.l1 : b.l2;
  double k = startHalf ? b.k1 : b.k2;
  double p = startHalf ? b.p1 : b.p2;
  double h, g;
  // Without a transition len is 0 and even v = 0 takes the arc branch, which avoids dividing by a
  // zero length.
  if (v < len) {
    ClothoidPoint(b, len, v, h, g);
  } else {
    // Tangent angle on the arc: the clothoid's L / 2R plus the arc travelled. With L = 100 and R =
    // 500, v = 150 gives 0.1 + 0.1 = 0.2.
    double phi = (v - len) / b.radius + len / (2 * b.radius);
    h = b.radius * std::sin(phi) + k;
    g = b.radius * (1 - std::cos(phi)) + p;
  }
  const double sigma = b.leftTurn ? 1.0 : -1.0;
  if (startHalf) return {-b.t1 + h, sigma * g};
  const CGePoint d(std::cos(sigma * b.deflection), std::sin(sigma * b.deflection));
  CGePoint q(b.st.x - h * d.x, b.st.y - h * d.y);
  MovePointPolar(q, sigma * b.deflection + sigma * kHalfPi, g);
  return q;
}

bool GxRPlanRec::GetPointAt(const CGePoint& at, double incoming, double u, CGePoint& out, double* direction) const {
  const GxRPlanCurve& b = curve;
  // Without a curve the vertex itself is the point; out is written although the result is false.
  if (b.radius == 0.0) {
    out = at;
    if (direction) *direction = 0.0;
    return false;
  }
  bool startHalf;
  double v;
  // Tested before the range check, which would refuse a negative station.
  if (u == -1.0) {
    startHalf = false;
    v = 0.0;
  } else {
    if (u < 0.0 || u > b.totalLength + 1e-5) return false;
    startHalf = u < b.totalLength / 2;
    // Both halves measure from their own tangent point. With a total of 350, station 300 becomes
    // 50 back from ST.
    v = startHalf ? u : b.totalLength - u;
    // A station just past the end gives a tiny negative v, which ClothoidPoint would take as the
    // far end of the clothoid.
    if (std::fabs(v) < 1e-5 && !startHalf) v = 0.0;
  }
  auto world = [&](double dist) {
    CGePoint p = BlockPoint(startHalf, dist);
    RotatePoint(p, {0, 0}, incoming);
    return CGePoint(p.x + at.x, p.y + at.y);
  };
  out = world(v);
  if (direction != nullptr) {
    // A second point slightly further into the curve gives the direction. In the end half, further
    // in means back against the travel, so the two points swap roles.
    CGePoint next = world(v + 1e-4);
    *direction = startHalf ? out.AngleTo(next) : next.AngleTo(out);
  }
  return true;
}
