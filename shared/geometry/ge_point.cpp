/*
 * Implements the point arithmetic on which the other shapes build: directions, angle reduction,
 * rotation, mirroring and block insert transforms. Directions come from DirectionAngle, and the
 * vertex angles are differences of two such directions brought back into one turn. Rotations and
 * polar moves take their cosine and sine through a shared one-entry cache in the geometry context,
 * so repeated calls with one angle compute them once. Because that cache is shared state, a call
 * can change which angle it holds. Insert transforms instead use the pair stored in each node.
 */
#include "shared/geometry/ge_point.h"

#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/insert_xform.h"

using namespace ge;

// Sets the angle and its cosine and sine together. ApplyNode reads only the pair and
// InverseTransformByInsert only the angle, so assigning rotation alone would make the two
// directions disagree.
void GxInsertXform::SetRotation(double angle) {
  rotation = angle;
  cosine = std::cos(angle);
  sine = std::sin(angle);
}

// The quotient arctangent with explicit quadrant corrections (not atan2): callers
// compare these angles exactly, so the rounding of this form is part of the result.
double DirectionAngle(double dx, double dy) {
  // The axes are handled first, which keeps dy / dx free of a zero divisor and makes axis
  // directions exact constants.
  if (dx == 0.0) {
    if (dy == 0.0) return 0.0;
    return dy > 0.0 ? kHalfPi : k3HalfPi;
  }
  if (dy == 0.0) return dx > 0.0 ? 0.0 : kPi;
  if (dx > 0.0) {
    double a = std::atan(dy / dx);
    // Below the x axis the arctangent is negative: (1, -1) gives -π/4, plus 2π is 7π/4.
    return dy > 0.0 ? a : a + k2Pi;
  }
  // For dx < 0 the arctangent is half a turn off: (-1, -1) gives π/4, plus π is 5π/4.
  return std::atan(dy / dx) + kPi;
}

double VectorAngle(const CGePoint& v) { return DirectionAngle(v.x, v.y); }

double CGePoint::AngleTo(const CGePoint& target) const { return DirectionAngle(target.x - x, target.y - y); }

double CGePoint::DistanceTo(const CGePoint& other) const { return std::hypot(other.x - x, other.y - y); }

bool CGePoint::IsEqualTo(const CGePoint& other) const { return IsEqualTo(other, GePointTolerance()); }

bool CGePoint::IsEqualTo(const CGePoint& other, double tol) const {
  return std::fabs(x - other.x) <= tol && std::fabs(y - other.y) <= tol;
}

// Both directions lie within one turn, so adding 2π once is enough: from 3π/2 to 0 is -3π/2, which
// becomes π/2.
double AngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q) {
  double a = v.AngleTo(q) - v.AngleTo(p);
  return a < 0.0 ? a + k2Pi : a;
}

double ReverseAngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q) {
  double a = v.AngleTo(p) - v.AngleTo(q);
  return a < 0.0 ? a + k2Pi : a;
}

// Going straight on has a reverse angle of π and so a turn of 0; doubling back has 0 and so a turn
// of π.
double TurnAngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q) {
  return kPi - ReverseAngleAtVertex(p, v, q);
}

double OuterBisector(const CGePoint& p, const CGePoint& v, const CGePoint& q, unsigned char& flag) {
  double a = v.AngleTo(p);
  double b = v.AngleTo(q);
  double c = a - b;
  if (c < 0.0) c += k2Pi;
  double d = b - a;
  if (d < 0.0) d += k2Pi;
  // c runs counter-clockwise from q to p and d from p to q. For p at 0 and q at π/2, c is 3π/2 and
  // the bisector is π/2 + 3π/4 = 5π/4. Equal halves take the flag 0 branch.
  if (c > d) {
    flag = 1;
    double r = b + c / 2;
    return r > k2Pi ? r - k2Pi : r;
  }
  flag = 0;
  double r = b - d / 2;
  return r < 0.0 ? r + k2Pi : r;
}

// fmod is exact, so one turn off gives the same bits as one subtraction did, and
// a huge or infinite angle costs no more than a small one.
double WrapAngle(double a) {
  if (a >= 0.0 && a < k2Pi) return a;
  a = std::fmod(a, k2Pi);
  if (a < 0.0) a += k2Pi;
  if (a >= k2Pi) a -= k2Pi;  // a tiny negative angle rounds up to a whole turn
  return a;
}

double DropWholeTurns(double a) {
  if (a <= k2Pi) return a;
  const double r = std::fmod(a, k2Pi);
  // A remainder of 0 means complete turns, which must stay one full turn rather than vanish. Input
  // up to 2π, including negative values, has already been returned unchanged.
  return r == 0.0 ? k2Pi : r;
}

// Whole turns come off one at a time, so a reduced angle has the same bits wherever
// it is computed; the limits of a million radians bound the loop.
double NormalizeAngle(double a) {
  if (a < 0.0) {
    // At the limit the loop makes about 159,000 steps.
    if (a < -1e6) return 0.0;
    while (a < 0.0) a += k2Pi;
  } else {
    if (!(a <= 1e6)) return 0.0;  // NaN too
    while (a > k2Pi) a -= k2Pi;
  }
  // Snaps both sides of a full turn to 0: -1e-7 becomes 2π - 1e-7 above, which exceeds the upper
  // bound.
  if (a < 1e-6 || a > 6.283184307179586) return 0.0;
  return a;
}

double SignedDistanceAlong(const CGePoint& p, const CGePoint& q, double angle) {
  double dx = q.x - p.x;
  double dy = q.y - p.y;
  double d = std::hypot(dx, dy);
  double c, s;
  GeCosSin(-angle, c, s);
  // Only the sign of the projection is used; the size returned is the full distance. A point
  // exactly sideways projects to 0 and counts as ahead. The cache is left holding -angle.
  double proj = c * dx - s * dy;
  return proj < 0.0 ? -d : d;
}

CGePoint& CGePoint::GetPolarPoint(CGePoint& out, double angle, double dist) const {
  double c, s;
  GeCosSin(angle, c, s);
  out.x = x + dist * c;
  out.y = y + dist * s;
  return out;
}

void MovePointPolar(CGePoint& p, double angle, double dist) {
  double c, s;
  GeCosSin(angle, c, s);
  p.x += dist * c;
  p.y += dist * s;
}

namespace {
inline void RotateWith(CGePoint& p, const CGePoint& centre, double c, double s) {
  // Both offsets are taken before p changes, since the new y still needs the old x.
  double dx = p.x - centre.x;
  double dy = p.y - centre.y;
  p.x = c * dx - s * dy + centre.x;
  p.y = c * dy + s * dx + centre.y;
}
}  // namespace

CGePoint& CGePoint::GetRotated(CGePoint& out, const CGePoint& centre, double angle) const {
  double c, s;
  GeCosSin(angle, c, s);
  // The copy overwrites out before centre is read, so centre must not refer to out.
  out = *this;
  RotateWith(out, centre, c, s);
  return out;
}

void RotatePoint(CGePoint& p, const CGePoint& centre, double angle) {
  double c, s;
  GeCosSin(angle, c, s);
  RotateWith(p, centre, c, s);
}

void RotatePointArray(CGePoint* pts, std::size_t count, const CGePoint& centre, double angle) {
  if (count == 0) return;
  // Keep the pair in locals for the whole run; write the cache back once.
  GeSinCosCache& cache = GeCtx().sinCos;
  double c = cache.cosine;
  double s = cache.sine;
  if (angle != cache.key) {
    c = std::cos(angle);
    s = std::sin(angle);
    ++GeCtx().sinCosMisses;
  }
  for (std::size_t i = 0; i < count; ++i) RotateWith(pts[i], centre, c, s);
  cache.key = angle;
  cache.cosine = c;
  cache.sine = s;
}

namespace {
void MirrorWithSlope(CGePoint& p, double m, double k) {
  // n is the slope of the perpendicular through p; (xf, yf) is its foot on the line, and the image
  // lies as far beyond it. For p = (3, 1), m = 1, k = 0 the foot is (2, 2) and the image (1, 3).
  // Slope 0 would divide by zero.
  double n = -1.0 / m;
  double yf = ((p.y - p.x * n) * m - n * k) / (m - n);
  double xf = (yf - k) / m;
  p.x = 2 * xf - p.x;
  p.y = 2 * yf - p.y;
}
}  // namespace

void MirrorPointAboutLine(CGePoint& p, const CGePoint& p1, const CGePoint& p2) {
  // Axis-parallel lines are split off because MirrorWithSlope needs a finite, non-zero slope.
  if (p1.x != p2.x && p1.y != p2.y) {
    double m = (p2.y - p1.y) / (p2.x - p1.x);
    MirrorWithSlope(p, m, p1.y - p1.x * m);
  } else if (p1.x != p2.x) {
    p.y = 2 * p1.y - p.y;
  } else {
    p.x = 2 * p1.x - p.x;
  }
}

void MirrorPointAboutSlope(CGePoint& p, double a, double b) { MirrorWithSlope(p, a, b); }

namespace {
inline void ApplyNode(CGePoint& p, const GxInsertXform& n) {
  // The order is fixed: base to origin, scale, rotate, then move to the insertion point.
  // InverseTransformByInsert undoes these steps backwards.
  double dx = (p.x - n.baseX) * n.xScale;
  double dy = (p.y - n.baseY) * n.yScale;
  p.x = n.cosine * dx - n.sine * dy + n.insX;
  p.y = n.sine * dx + n.cosine * dy + n.insY;
}
}  // namespace

void CGePoint::TransformByInserts(const GxInsertXform* chain) {
  for (const GxInsertXform* n = chain; n != nullptr; n = n->next) ApplyNode(*this, *n);
}

CGePoint& CGePoint::GetTransformedByInserts(CGePoint& out, const GxInsertXform* chain) const {
  out = *this;
  out.TransformByInserts(chain);
  return out;
}

// Both scales must be non-zero. To undo a chain, call this for the last node first.
void CGePoint::InverseTransformByInsert(const GxInsertXform& node) {
  double dx = x - node.insX;
  double dy = y - node.insY;
  // This cache is separate from the one for rotations: its key is the node's rotation, but it
  // holds the cosine and sine of the negated angle.
  GeSinCosCache& cache = GeCtx().inverseInsert;
  if (node.rotation != cache.key) {
    cache.cosine = std::cos(-node.rotation);
    cache.sine = std::sin(-node.rotation);
    cache.key = node.rotation;
  }
  double rx = cache.cosine * dx - cache.sine * dy;
  double ry = cache.sine * dx + cache.cosine * dy;
  x = rx / node.xScale + node.baseX;
  y = ry / node.yScale + node.baseY;
}

std::uint64_t LengthToPixelCount(double length, const GxInsertXform* chain, double unit) {
  if (unit <= 0.0) return 0;
  double len = length;
  if (chain != nullptr) {
    CGePoint t0(0, 0), t1(length, 0);
    t0.TransformByInserts(chain);
    t1.TransformByInserts(chain);
    len = t0.DistanceTo(t1);
    // With unequal scales the length depends on direction, so it is measured along y too and the
    // longer one counts. Only the first node's scales decide this.
    if (chain->xScale != chain->yScale) {
      CGePoint t2(0, length);
      t2.TransformByInserts(chain);
      double l2 = t0.DistanceTo(t2);
      if (l2 > len) len = l2;
    }
  }
  double count = len / unit + 0.5;
  // Out-of-range values (NaN, beyond 2^64) have no integer; give 0 or the maximum.
  if (!(count >= 0.0)) return 0;
  // This is 2^64; converting a double that large to a 64-bit integer is undefined.
  if (count >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(count);
}

double CGePoint3d::AngleInView(const CGePoint3d& q, int planeType) const {
  // Types 0 and 1 look at x-y, 2 and 3 at y-z, 4 and 5 at x-z; 1, 2 and 5 flip the horizontal
  // axis. An unknown type yields 0, which is also a valid direction.
  switch (planeType) {
    case 0: return DirectionAngle(q.x - x, q.y - y);
    case 1: return DirectionAngle(x - q.x, q.y - y);
    case 2: return DirectionAngle(y - q.y, q.z - z);
    case 3: return DirectionAngle(q.y - y, q.z - z);
    case 4: return DirectionAngle(q.x - x, q.z - z);
    case 5: return DirectionAngle(x - q.x, q.z - z);
    default: return 0.0;
  }
}

double CGePoint3d::DistanceTo(const CGePoint3d& q) const {
  double dx = q.x - x, dy = q.y - y, dz = q.z - z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double CGePoint3d::AngleXY() const { return CGePoint3d{}.AngleInView(*this, 0); }

CGePoint3d& CGePoint3d::FromPoint(CGePoint3d& out, const CGePoint& p) {
  out = {p.x, p.y, 0.0};
  return out;
}
