/*
 * Builds circular arcs from many kinds of input, then measures, transforms, tessellates and
 * intersects them. An arc is a centre, a radius, a start angle and a signed sweep in radians,
 * counter-clockwise when positive; end point, tangents and bulge are worked out from these on
 * demand. Several constructions reduce their input to another one, such as a bulge or a centre
 * with two points, and report unusable input with false. With sector set, the centre joins the
 * arc's points and closes the outline. The free intersection functions can leave their points in a
 * shared buffer, which the next such call overwrites.
 */
#include "shared/geometry/ge_arc.h"

#include <algorithm>
#include <cmath>

#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/unit_circle.h"

using namespace ge;

namespace {

// Brings an angle once into [0, 2π].
double WrapOnce(double a) {
  // One added or removed turn is enough when a start within [0, 2π] has a sweep of at most a turn
  // added to it: 350° + 30° = 380° becomes 20°. Exactly 2π stays 2π.
  if (a < 0.0) return a + k2Pi;
  if (a > k2Pi) return a - k2Pi;
  return a;
}

CGePoint Midpoint(const CGePoint& a, const CGePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The arc-length search of SetByEndsAndLength gives up after this many steps:
// lengths beyond the longest arc the search meets are never reached.
constexpr int kLengthSearchLimit = 10000;

}  // namespace

CGePoint CGeArc::StartPoint() const {
  CGePoint p(cx, cy);
  return p.GetPolarPoint(p, start, radius);
}

CGePoint CGeArc::EndPoint() const {
  CGePoint p(cx, cy);
  return p.GetPolarPoint(p, start + sweep, radius);
}

// Measured from the start point rather than read from start, so that it can be subtracted from
// other AngleTo results, where adding a single turn settles a negative difference.
double CGeArc::StartDirection() const { return Centre().AngleTo(StartPoint()); }

// The sweep is tested first, so a refused call leaves the arc as it was. This clears sector, as
// SetByCenterAngles does; the other constructions here leave it alone.
bool CGeArc::Set(const CGePoint& centre, double r, double st, double sw) {
  if (!SetSweep(sw)) return false;
  cx = centre.x;
  cy = centre.y;
  radius = r;
  start = st;
  sector = 0;
  return true;
}

bool CGeArc::SetSweep(double sw) {
  // Not-a-number fails the comparison too, and infinity has no turn to keep.
  double a = std::fabs(sw);
  if (!(a > kNoArcSweep) || !std::isfinite(a)) return false;
  if (a <= k2Pi) {
    sweep = sw;
  } else {
    // Whole turns go from the size and the sign is put back after: -450° becomes -90°. Exactly one
    // turn does not come here and stays a full circle.
    a = DropWholeTurns(a);
    sweep = sw < 0.0 ? -a : a;
  }
  return true;
}

bool CGeArc::SetStartAngle(double angle) {
  start = NormalizeAngle(angle);
  return true;
}

// The centre is where the perpendicular bisectors of p1-p2 and p2-p3 meet. No field is written
// before that intersection is accepted, so a failure leaves the arc unchanged.
bool CGeArc::SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3) {
  auto bisector = [](const CGePoint& a, const CGePoint& b) {
    CGePoint m = Midpoint(a, b);
    double hx = b.x - m.x, hy = b.y - m.y;
    return CGeLine(m.x + hy, m.y - hx, m.x - hy, m.y + hx);
  };
  CGePoint c;
  int r = bisector(p1, p2).IntersectEx(bisector(p2, p3), c, 0, 1, 0, 1);
  if (r != 3 && r != 4) return false;
  cx = c.x;
  cy = c.y;
  radius = c.DistanceTo(p1);
  start = c.AngleTo(p1);
  // Twice the signed area of the triangle p1, p2, p3: negative when the points turn clockwise. For
  // (0,0), (1,0), (0,1) it is 1, a counter-clockwise arc.
  double k = (p3.y - p1.y) * p2.x + (p2.y - p3.y) * p1.x + (p1.y - p2.y) * p3.x;
  if (k < 0.0) {
    // The angle run clockwise from p1 to p3, made positive by a turn: from 10° to 350° it is -340°
    // + 360° = 20°, stored as -20°.
    double s = c.AngleTo(p1) - c.AngleTo(p3);
    if (s < 0.0) s += k2Pi;
    sweep = -s;
  } else {
    double s = c.AngleTo(p3) - c.AngleTo(p1);
    if (s < 0.0) s += k2Pi;
    sweep = s;
  }
  return true;
}

bool CGeArc::SetByBulge(const CGePoint& p1, double bulge, const CGePoint& p2) {
  // The centre's offset divides by the bulge, so a nearly flat arc has to be refused before that,
  // and coincident ends would give no radius.
  if (p1 == p2 || std::fabs(bulge) <= kNoArcSweep) return false;
  // The arc's apex lies bulge x half the chord to the right of p1 -> p2, so the
  // centre sits on the chord's bisector at (b^2 - 1) / 4b chord lengths to that side
  // and the arc turns by 4 atan(b), counter-clockwise for a positive bulge. Tessellation
  // calls this for every bulged segment; the three-point construction it replaces
  // needed a dozen trigonometric calls.
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  // Bulge 1 gives t = 0, the centre on the chord's midpoint and a half turn. Bulge 0.5 gives t =
  // -0.375: the centre lies 0.375 chords to the left and the radius is 0.625 chords.
  const double t = (bulge * bulge - 1) / (4 * bulge);
  const CGePoint c{(p1.x + p2.x) / 2 + t * dy, (p1.y + p2.y) / 2 - t * dx};
  cx = c.x;
  cy = c.y;
  radius = c.DistanceTo(p1);
  start = c.AngleTo(p1);
  sweep = 4 * std::atan(bulge);
  return true;
}

// A bulge is the height over half the chord: height 2 on a chord of 10 gives 0.4. The sign of the
// height thus chooses the side and the turning direction.
bool CGeArc::SetByHeight(const CGePoint& p1, const CGePoint& p2, double height) {
  if (p1 == p2) return false;
  return SetByBulge(p1, height / (p1.DistanceTo(p2) / 2), p2);
}

// The radius comes from s alone; e counts by its direction from the centre and need not lie on the
// circle. Nothing is written until both radius and angle have passed.
bool CGeArc::SetByCenter(const CGePoint& c, const CGePoint& s, const CGePoint& e, bool clockwise) {
  double r = c.DistanceTo(s);
  if (r <= 0.0) return false;
  double inc = clockwise ? ReverseAngleAtVertex(s, c, e) : AngleAtVertex(s, c, e);
  if (inc <= kNoArcSweep) return false;
  radius = r;
  cx = c.x;
  cy = c.y;
  start = c.AngleTo(s);
  sweep = clockwise ? -inc : inc;
  return true;
}

// p3 counts by its distance from the chord: the centre is the chord's midpoint moved that far at
// right angles to it. A p3 on the chord's line is refused, so no half circle about the midpoint
// arises here.
bool CGeArc::SetByChordOffset(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, bool clockwise) {
  double g = (p1 == p2) ? p3.DistanceTo(p1) : CGeLine(p1, p2).SignedDistance(p3);
  if (g == 0.0) return false;
  CGePoint c = Midpoint(p1, p2);
  MovePointPolar(c, p1.AngleTo(p2) - kHalfPi, g);
  return SetByCenter(c, p1, p2, clockwise);
}

bool CGeArc::SetByEndsAndRadius(const CGePoint& p1, const CGePoint& p2, double r, bool clockwise, bool large) {
  double g = p1.DistanceTo(p2) / 2;
  if (g <= 0.0) return false;
  double theta = p1.AngleTo(p2);
  CGePoint m = Midpoint(p1, p2);
  // A radius too short to span the ends is raised to half the chord, which makes a half circle
  // instead of a failure.
  double rr = r < g ? g : r;
  CGePoint c = m;
  double sw;
  if (g - 1e-5 < rr && rr < g + 1e-5) {
    sw = clockwise ? -kPi : kPi;
  } else {
    // By Pythagoras, half chord 4 and radius 5 put the centre 3 from the midpoint. The small
    // counter-clockwise arc and the large clockwise one have it left of p1 -> p2, the other two
    // right.
    double l = std::sqrt(rr * rr - g * g);
    bool left = (clockwise && large) || (!clockwise && !large);
    MovePointPolar(c, left ? theta + kHalfPi : theta - kHalfPi, l);
    sw = clockwise ? -ReverseAngleAtVertex(p1, c, p2) : AngleAtVertex(p1, c, p2);
  }
  radius = rr;
  cx = c.x;
  cy = c.y;
  sweep = sw;
  start = c.AngleTo(p1);
  return true;
}

// x is the signed sweep. The centre lies (chord / 2) / tan(a / 2) from the midpoint, left of p1 ->
// p2 for a positive sweep below a half turn: chord 10 and 90° give 5.
bool CGeArc::SetByEndsAndAngle(const CGePoint& p1, const CGePoint& p2, double x, CGePoint& centre) {
  double a = std::fabs(x);
  CGePoint c = Midpoint(p1, p2);
  if (a != kPi) {
    if (a >= k2Pi) return false;
    double chord = p1.DistanceTo(p2);
    double theta = p1.AngleTo(p2);
    double d;
    // Past a half turn the centre changes sides, so the offset is worked out from the rest of the
    // turn and the signs are swapped.
    if (a > kPi) {
      d = std::tan(kHalfPi - (k2Pi - a) / 2) * (chord / 2);
      if (x <= 0.0) d = -d;
    } else {
      d = std::tan(kHalfPi - a / 2) * (chord / 2);
      if (x > 0.0) d = -d;
    }
    MovePointPolar(c, theta - kHalfPi, d);
  }
  // Written before the last checks, so the caller's centre can change even when the result is
  // false.
  centre = c;
  return SetByCenterStartSweep(c, p1, x);
}

// Searches for the angle beta between chord and start tangent, on a scratch arc over a chord laid
// along the x axis. The length is a * beta / sin(beta), which grows with beta, so stepping upwards
// brackets the answer. No length up to the chord itself can be met.
bool CGeArc::SetByEndsAndLength(const CGePoint& p1, const CGePoint& p2, double length, bool clockwise) {
  double a = p1.DistanceTo(p2);
  if (a <= 0.0 || length <= a) return false;
  CGeArc scratch;
  const CGePoint origin(0, 0), end(a, 0);
  double beta = 0.1, delta = 0.1, beta0 = 0.0;
  bool found = false;
  for (int i = 0; i < kLengthSearchLimit; ++i) {
    scratch.SetByStartDirection(origin, beta, end);
    double f = std::fabs(scratch.sweep) * scratch.radius - length;
    if (f > 0.0) {
      if (f < 1e-6) {
        found = true;
        break;
      }
      // Too long: go back to the last angle that was too short and advance in steps a fifth as
      // large. For chord 10 and length 15.708, 1.5 is short and 1.6 long, so 1.52 comes next.
      delta /= 5;
      beta = beta0 + delta;
    } else {
      beta0 = beta;
      beta += delta;
    }
  }
  if (!found) return false;
  double e = scratch.sweep;
  // This is the tangent of a quarter of the sweep, the inverse of SetByBulge. The scratch arc
  // always turns clockwise, hence the absolute value; the caller's direction gives the sign.
  double bulge = std::fabs((1 - std::cos(e / 2)) * scratch.radius / (std::sin(e / 2) * scratch.radius));
  if (clockwise) bulge = -bulge;
  SetByBulge(p1, bulge, p2);
  return true;
}

bool CGeArc::SetByStartDirection(const CGePoint& p1, double direction, const CGePoint& p2) {
  double a = p1.DistanceTo(p2);
  if (a == 0.0) return false;
  double b = p1.AngleTo(p2);
  if (b > kPi) b -= k2Pi;
  // The angle from the start tangent to the chord, folded into half a turn either way; it is half
  // the sweep. Chord 10 at 90° with direction 0 gives radius 5 and a sweep of 180°.
  double c = b - direction;
  if (c < -kPi) c += k2Pi;
  else if (c > kPi) c -= k2Pi;
  double ac = std::fabs(c);
  // A tangent along the chord would need an endless radius, and one pointing straight away from p2
  // has no arc either; both make the sine below vanish.
  if (!(ac > 1e-4 && ac < 3.141492653589793)) return false;
  double r = (a / 2) / std::sin(ac);
  double phi = c > 0.0 ? direction + kHalfPi : direction - kHalfPi;
  CGePoint centre(p1.x + r * std::cos(phi), p1.y + r * std::sin(phi));
  radius = r;
  cx = centre.x;
  cy = centre.y;
  start = centre.AngleTo(p1);
  sweep = 2 * c;
  return true;
}

bool CGeArc::SetByStartTangent(const CGePoint& p, double direction, double sw, double r) {
  if (r <= 0.0) return false;
  // Travel runs at right angles to the radius, so the start angle is the direction turned back by
  // 90°, or forward by 90° for a clockwise arc.
  start = NormalizeAngle(sw < 0.0 ? direction + kHalfPi : direction - kHalfPi);
  cx = p.x - r * std::cos(start);
  cy = p.y - r * std::sin(start);
  radius = r;
  sweep = sw;
  return true;
}

bool CGeArc::SetByCenterStartSweep(const CGePoint& c, const CGePoint& s, double sw) {
  double r = c.DistanceTo(s);
  if (r == 0.0 || sw == 0.0) return false;
  radius = r;
  cx = c.x;
  cy = c.y;
  start = c.AngleTo(s);
  sweep = sw;
  return true;
}

bool CGeArc::SetByCenterStartChord(const CGePoint& c, const CGePoint& s, double chord, bool large) {
  double r = c.DistanceTo(s);
  if (r <= 0.0) return false;
  chord = std::fabs(chord);
  // A chord of zero, or longer than the diameter, is taken as the diameter.
  if (chord > 2 * r || chord == 0.0) chord = 2 * r;
  radius = r;
  cx = c.x;
  cy = c.y;
  start = c.AngleTo(s);
  if (chord < 2 * r) {
    double q = chord / (2 * r);
    // Equals asin(q), half the angle over the chord: radius 5 and chord 6 give q = 0.6 and a sweep
    // of 73.74°, or 286.26° for the large arc.
    double alpha = std::acos(std::sqrt(1 - q * q));
    sweep = large ? k2Pi - 2 * alpha : 2 * alpha;
  } else {
    // Both arcs over a diameter are half turns, so large chooses the clockwise one here.
    sweep = large ? -kPi : kPi;
  }
  return true;
}

bool CGeArc::SetByCenterAngles(const CGePoint& c, double r, double a, double b, bool clockwise) {
  double a1 = NormalizeAngle(a), b1 = NormalizeAngle(b);
  // Normalizing carries the difference across zero: from 350° to 10° is 20° counter-clockwise and
  // 340° clockwise. Equal angles are refused, not read as a full circle.
  double d = NormalizeAngle(clockwise ? a1 - b1 : b1 - a1);
  if (d <= kNoArcSweep) return false;
  radius = r;
  start = a1;
  sweep = clockwise ? -d : d;
  cx = c.x;
  cy = c.y;
  sector = 0;
  return true;
}

void CGeArc::FromCentreFirst(const CentreFirst& rec) {
  cx = rec.cx;
  cy = rec.cy;
  radius = rec.radius;
  start = rec.start;
  sweep = rec.sweep;
  sector = rec.sector;
}

// The brace list fills the record by position, so it depends on the order in which CentreFirst
// declares its members.
void CGeArc::ToCentreFirst(CentreFirst& rec) const { rec = {cx, cy, radius, start, sweep, sector}; }

double CGeArc::GetEndAngle() const { return WrapOnce(start + sweep); }

double CGeArc::GetLength() const { return std::fabs(sweep) * radius; }

double CGeArc::GetChordLength() const {
  const double theta = DropWholeTurns(std::fabs(sweep));
  if (theta == 0.0) return 0.0;
  if (theta == kPi) return 2 * radius;
  // Over half a turn the chord is that of the remaining arc. The result is 2r sin(θ/2): radius 5
  // and 270° use 90° and give 7.07.
  double k = std::cos((theta > kPi ? k2Pi - theta : theta) / 2);
  return 2 * radius * std::sqrt(1 - k * k);
}

double CGeArc::GetSagitta() const {
  double b = GetBulge();
  if (b == 0.0) return 0.0;
  // Undoes SetByHeight: chord 10 with bulge 0.4 gives 2, without the sign.
  return GetChordLength() * std::fabs(b) / 2;
}

double CGeArc::GetSegmentArea() const {
  double theta = std::fabs(sweep);
  double h = theta / 2;
  double r2 = radius * radius;
  // The sector's area less the triangle between centre and chord. Beyond a half turn the centre
  // lies inside the segment and the triangle is added instead: radius 1 and 270° give 0.5 + 2.356.
  if (h < kHalfPi) return r2 * h - r2 * std::sin(h) * std::cos(h);
  double phi = (k2Pi - theta) / 2;
  return r2 * std::sin(phi) * std::cos(phi) + r2 * h;
}

double CGeArc::GetBulge() const {
  // Equals tan(sweep / 4) and carries the sweep's sign; 90° gives 0.414.
  return (1 - std::cos(sweep / 2)) * radius / (std::sin(sweep / 2) * radius);
}

// Points backwards out of the arc, not along its travel: a counter-clockwise arc starting at 0°
// gives 270°, while SetByStartTangent would take 90° for it. GetEndTangent points forwards, out of
// the other end.
double CGeArc::GetStartTangent() const { return WrapOnce(sweep < 0.0 ? start + kHalfPi : start - kHalfPi); }

double CGeArc::GetEndTangent() const {
  double e = GetEndAngle();
  return WrapOnce(sweep >= 0.0 ? e + kHalfPi : e - kHalfPi);
}

// Tests the direction from the centre, at whatever distance p lies. The start counts as inside and
// the end does not. With start 350° and sweep 30°, a point at 10° is 20° along and inside.
bool CGeArc::ContainsDirection(const CGePoint& p) const {
  double d = Centre().AngleTo(p);
  double s = StartDirection();
  if (sweep > 0.0) {
    double delta = d - s;
    if (delta < 0.0) delta += k2Pi;
    return delta < sweep;
  }
  double delta = s - d;
  if (delta < 0.0) delta += k2Pi;
  return delta < -sweep;
}

bool CGeArc::IsPointOn(const CGePoint& p, double tolerance) const {
  return ContainsDirection(p) && std::fabs(Centre().DistanceTo(p) - radius) <= tolerance;
}

// Measured along the travel from the start and not cut at the end: a point past the end gives more
// than GetLength(). The optional out receives p projected onto the full circle.
double CGeArc::LengthToPoint(const CGePoint& p, CGePoint* out) const {
  double d = Centre().AngleTo(p);
  double s = StartDirection();
  double o = sweep >= 0.0 ? d - s : s - d;
  if (o < 0.0) o += k2Pi;
  if (out != nullptr) *out = {cx + radius * std::cos(d), cy + radius * std::sin(d)};
  return radius * o;
}

// Lengths past either end carry on round the circle. Each output may be null, and the tangent
// points along the travel.
void CGeArc::PointAtLength(double s, CGePoint* point, double* angle, double* tangent) const {
  double a = sweep >= 0.0 ? start + s / radius : start - s / radius;
  if (angle) *angle = NormalizeAngle(a);
  if (tangent) *tangent = NormalizeAngle(sweep >= 0.0 ? a + kHalfPi : a - kHalfPi);
  if (point) {
    CGePoint c = Centre();
    c.GetPolarPoint(*point, a, radius);
  }
}

double CGeArc::DistanceTo(const CGePoint& p, bool* inSweep) const {
  double d = Centre().DistanceTo(p);
  // Positive to the right of the travel: 7 from the centre of a radius 5 arc is 2 when it runs
  // counter-clockwise and -2 when clockwise. Beyond the sweep the size becomes the distance to the
  // nearer end, with this sign kept.
  double s = sweep >= 0.0 ? d - radius : radius - d;
  bool inside = ContainsDirection(p);
  if (inSweep) *inSweep = inside;
  if (inside) return s;
  double m = std::min(p.DistanceTo(StartPoint()), p.DistanceTo(EndPoint()));
  return s < 0.0 ? -m : m;
}

double CGeArc::DistanceToPoint(const CGePoint& p, CGePoint* nearest, double* along) const {
  double d = Centre().AngleTo(p);
  double s = StartDirection();
  double o = sweep >= 0.0 ? d - s : s - d;
  if (o < 0.0) o += k2Pi;
  CGePoint n;
  double len;
  // Within the sweep the nearest point is p's projection on the circle; elsewhere it is the nearer
  // end, the end point winning a tie.
  if (o > 0.0 && o < std::fabs(sweep)) {
    len = radius * o;
    n = {cx + radius * std::cos(d), cy + radius * std::sin(d)};
  } else {
    CGePoint sp = StartPoint(), ep = EndPoint();
    if (p.DistanceTo(sp) < p.DistanceTo(ep)) {
      n = sp;
      len = 0.0;
    } else {
      n = ep;
      len = std::fabs(sweep) * radius;
    }
  }
  if (nearest) *nearest = n;
  if (along) *along = len;
  return p.DistanceTo(n);
}

int CGeArc::GetTangentPoints(const CGePoint& p, CGePoint out[2]) const {
  double d = p.DistanceTo(Centre());
  if (d <= radius) return 0;
  // Using a slightly smaller radius keeps the tangent length t clear of zero for a p just outside
  // the circle. The touch points lie on that smaller circle, and those outside the sweep are
  // dropped.
  double r = 0.9999 * radius;
  double t = std::sqrt(d * d - r * r);
  double alpha = std::atan(r / t);
  double beta = p.AngleTo(Centre());
  int n = 0;
  for (double dir : {beta + alpha, beta - alpha}) {
    CGePoint q(p.x + t * std::cos(dir), p.y + t * std::sin(dir));
    if (ContainsDirection(q)) out[n++] = q;
  }
  return n;
}

void CGeArc::GetExtents(GxExtents& out) const {
  CGePoint prev = StartPoint();
  CGePoint e = EndPoint();
  out = {prev.x, prev.y, e.x, e.y};
  out.Normalize();
  CGePoint c = Centre();
  // Fifths of the sweep are at most 72°, so each passes at most one axis extreme.
  for (int k = 1; k <= 5; ++k) {
    CGePoint cur;
    c.GetPolarPoint(cur, k == 5 ? start + sweep : start + k * sweep / 5, radius);
    // A step that crosses the horizontal line through the centre has passed the leftmost or
    // rightmost point of the circle, and prev tells which. The next branch does the same for top
    // and bottom.
    if ((prev.y < cy && cur.y > cy) || (prev.y > cy && cur.y < cy)) {
      out.Grow(CGePoint{prev.x < cx ? cx - radius : cx + radius, cy});
    } else if ((prev.x < cx && cur.x > cx) || (prev.x > cx && cur.x < cx)) {
      out.Grow(CGePoint{cx, prev.y < cy ? cy - radius : cy + radius});
    }
    prev = cur;
  }
  // From half a turn up the centre already lies within the arc's own box.
  if (sector && std::fabs(sweep) < kPi) out.Grow(c);
}

bool CGeArc::HitRect(const GxExtents& box, bool quick) const {
  if (quick) {
    // The quick test stands a circle of 0.6 times the box's height in for the box, ignoring its
    // width, and asks whether the arc passes through it. A sector's two radii are tested against
    // the box itself.
    CGePoint m = box.Centre();
    double h = Centre().DistanceTo(m);
    double e = 0.6 * (box.yMax - box.yMin);
    if (h - e < radius && radius < h + e && ContainsDirection(m)) return true;
    if (!sector) return false;
    return box.HitSegment(CGeLine(Centre(), StartPoint())) || box.HitSegment(CGeLine(Centre(), EndPoint()));
  }
  CGePoint pts[258];
  int n = GetPoints(pts, 256, false);
  for (int i = 0; i + 1 < n; ++i)
    if (box.HitSegment(CGeLine(pts[i], pts[i + 1]))) return true;
  // GetPoints puts a sector's centre last, so the loop has covered the radius from the arc's end;
  // this is the one back to its start.
  return sector && n > 1 && box.HitSegment(CGeLine(pts[n - 1], pts[0]));
}

void CGeArc::Rotate(const CGePoint& centre, double angle) {
  CGePoint c = Centre();
  RotatePoint(c, centre, angle);
  cx = c.x;
  cy = c.y;
  start = NormalizeAngle(start + angle);
}

void CGeArc::Mirror(const CGePoint& p1, const CGePoint& p2) {
  CGePoint c = Centre(), s = StartPoint();
  MirrorPointAboutLine(c, p1, p2);
  MirrorPointAboutLine(s, p1, p2);
  cx = c.x;
  cy = c.y;
  // Taken from the mirrored start point, so this must follow the mirroring of both points. The
  // turning direction flips with the sign of the sweep.
  start = c.AngleTo(s);
  sweep = -sweep;
}

void CGeArc::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 0.0 || sy == 0.0) return;
  auto scaled = [&](const CGePoint& p) {
    return CGePoint((p.x - base.x) * sx + base.x, (p.y - base.y) * sy + base.y);
  };
  if (sx > 0.0 && sy > 0.0) {
    CGePoint c = scaled(Centre());
    cx = c.x;
    cy = c.y;
    // An arc cannot become elliptical, so unequal factors use the smaller one: 2 and 3 double the
    // radius.
    radius *= std::min(sx, sy);
    return;
  }
  CGePoint mid;
  Centre().GetPolarPoint(mid, start + sweep / 2, radius);
  // The points are taken before the fields are overwritten, since StartPoint and EndPoint read
  // them. The scaled middle point then tells which way the arc turns, as one negative factor
  // mirrors it and two do not.
  CGePoint s = scaled(StartPoint()), m = scaled(mid), e = scaled(EndPoint()), c = scaled(Centre());
  radius = c.DistanceTo(s);
  start = c.AngleTo(s);
  bool ccw = (s.x - e.x) * (m.y - e.y) - (m.x - e.x) * (s.y - e.y) > 0.0;
  sweep = ccw ? AngleAtVertex(s, c, e) : -ReverseAngleAtVertex(s, c, e);
  cx = c.x;
  cy = c.y;
}

void CGeArc::Reverse() {
  // The new start is the old end, so it has to be worked out before the sweep changes sign.
  start = WrapOnce(start + sweep);
  sweep = -sweep;
}

void CGeArc::ToComplement() {
  start = WrapOnce(start + sweep);
  // The rest of the circle, in the same turning direction from the old end: 90° becomes 270°, and
  // -90° becomes -270°.
  sweep = sweep > 0.0 ? k2Pi - sweep : -sweep - k2Pi;
}

void CGeArc::ExtendBothEnds(double d) {
  double x = d / radius;
  // d is a length along the arc: radius 10 and d = 1 add 0.1 radians at each end. An extension
  // that would close the circle leaves the arc unchanged.
  double b = std::fabs(sweep) + 2 * x;
  if (b >= k2Pi) return;
  start = NormalizeAngle(sweep < 0.0 ? start + x : start - x);
  SetSweep(sweep < 0.0 ? -b : b);
}

namespace {
// Table level of a count of steps per full turn; arcs are served from 16 steps up,
// any other count becomes 64.
int TableLevel(int& n) {
  const int level = n == 8 ? -1 : UnitCircleLevel(n);
  if (level >= 0) return level;
  n = 64;
  return 3;
}

CGeArcPoints TablePoints(const CGeArc& arc, int level) {
  CGeArcPoints gen;
  gen.cx = arc.cx;
  gen.cy = arc.cy;
  gen.radius = arc.radius;
  gen.ratio = 0;
  gen.start = arc.start;
  // The generator takes the size and the direction of the sweep separately.
  gen.sweep = std::fabs(arc.sweep);
  gen.clockwise = arc.sweep <= 0.0 ? 1 : 0;
  gen.rotation = 0;
  gen.level = level;
  return gen;
}

// Few table steps: the arc is drawn through its quarter points.
bool TakesQuarterPoints(const CGeArc& arc, int n, bool coarse) {
  // Counts the table steps the sweep spans: 64 per turn over 22.5° is 4, fewer than 5, so quarter
  // points are used.
  return coarse && n * std::fabs(arc.sweep) / k2Pi < 5;
}
}  // namespace

int CGeArc::GetPoints(CGePoint* out, int n, bool coarse) const {
  // May change n, so it has to come before the test for quarter points, which counts with the n in
  // use.
  const int level = TableLevel(n);
  int count;
  if (TakesQuarterPoints(*this, n, coarse)) {
    CGePoint c = Centre();
    out[0] = StartPoint();
    for (int k = 1; k <= 4; ++k) c.GetPolarPoint(out[k], start + k * sweep / 4, radius);
    count = 5;
  } else {
    count = TablePoints(*this, level).Generate(out);
  }
  if (sector) out[count++] = Centre();
  return count;
}

// Grows the box by the points GetPoints would give, less the first and last, and returns their
// number. Its choice of points has to stay in step with GetPoints.
int CGeArc::GrowByInnerPoints(int n, bool coarse, GxExtents& box) const {
  const int level = TableLevel(n);
  if (sector) {
    // The arc's own end is then an inner point: take them all.
    CGePoint pts[kMaxCurvePoints + 1];
    const int count = GetPoints(pts, n, coarse);
    for (int i = 1; i + 1 < count; ++i) box.Grow(pts[i]);
    return count - 2;
  }
  if (TakesQuarterPoints(*this, n, coarse)) {
    const CGePoint c = Centre();
    CGePoint p;
    for (int k = 1; k <= 3; ++k) box.Grow(c.GetPolarPoint(p, start + k * sweep / 4, radius));
    return 3;
  }
  return TablePoints(*this, level).GrowByInnerPoints(box);
}

int CGeArc::GetPointsN(CGePoint* out, int n) const {
  // At least three points are written, even for a smaller n. A sector gives one of them to the
  // centre: n = 5 makes four arc points, a third of the sweep apart, then the centre.
  int c = std::max(n, 3);
  if (sector) --c;
  double step = sweep / (c - 1);
  CGePoint centre = Centre();
  centre.GetPolarPoint(out[0], start, radius);
  for (int i = 1; i < c; ++i) {
    double a = start + i * step;
    out[i] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
  }
  if (sector) out[c++] = centre;
  return c;
}

// Writes n + 1 points, both ends included, so out needs that much room; a count outside 2 to 1000
// writes nothing.
int CGeArc::Divide(int n, CGePoint* out) const {
  if (n < 2 || n > 1000) return 0;
  double f = std::fabs(sweep) * radius / n;
  out[0] = StartPoint();
  for (int k = 1; k < n; ++k) {
    double a = sweep >= 0.0 ? start + k * f / radius : start - k * f / radius;
    out[k] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
  }
  out[n] = EndPoint();
  return n + 1;
}

bool CircleThrough3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, CGePoint& centre,
                          double& radius) {
  CGeArc scratch;
  if (!scratch.SetBy3Points(p1, p2, p3)) return false;
  centre = scratch.Centre();
  radius = scratch.radius;
  return true;
}

int IntersectSegCircle(const CGeLine& seg, const CGeCircle& circle, bool unbounded, CGePoint* out) {
  const double tau = GeCtx().interTolerance;
  GxInterBuffer& buf = GeInterBuffer();
  double theta = seg.Direction();
  double len = seg.Length();
  // Cleared before the early return, so a miss does not leave an earlier call's count. With out
  // given, the shared buffer is not touched.
  if (out == nullptr) buf.count = 0;
  double c, s;
  GeCosSin(-theta, c, s);
  double qx = circle.cx - seg.x1, qy = circle.cy - seg.y1;
  // Seen along the segment from its start, o is how far on the centre lies and m how far aside.
  // With o = 10, m = 3 and radius 5 the crossings are at 6 and 14; a segment of length 12 keeps
  // the first.
  double m = std::fabs(qx * s + qy * c);
  double o = qx * c - qy * s;
  double r = circle.radius;
  if (tau + r <= m) return 0;
  double cand[2];
  int nc = 0;
  // Within the tolerance of touching, the two crossings merge into one at the foot of the
  // perpendicular.
  if (m > r - tau) {
    cand[nc++] = o;
  } else {
    double k = std::sqrt(r * r - m * m);
    cand[nc++] = o - k;
    cand[nc++] = o + k;
  }
  double dc = std::cos(theta), ds = std::sin(theta);
  int n = 0;
  for (int i = 0; i < nc; ++i) {
    if (!unbounded && !(cand[i] >= 0.0 && cand[i] <= len)) continue;
    CGePoint p(seg.x1 + cand[i] * dc, seg.y1 + cand[i] * ds);
    if (out != nullptr) out[n] = p;
    else buf.points[n] = p;
    ++n;
  }
  if (out == nullptr) buf.count = n;
  return n;
}

int IntersectCircleCircle(const CGeCircle& c1, const CGeCircle& c2) {
  const double tau = GeCtx().interTolerance;
  GxInterBuffer& buf = GeInterBuffer();
  buf.count = 0;
  CGePoint a = c1.Centre(), b = c2.Centre();
  double r1 = c1.radius, r2 = c2.radius;
  double e = a.DistanceTo(b);
  if (e - tau >= r1 + r2) return 0;
  auto single = [&buf](const CGePoint& from, const CGePoint& to, double r) {
    from.GetPolarPoint(buf.points[0], from.AngleTo(to), r);
    buf.count = 1;
    return 1;
  };
  if (r1 + r2 < e + tau) return single(a, b, r1);
  // One circle touches the other from inside; the point is projected from the larger circle's
  // centre through the smaller one's.
  if (e + r1 - tau < r2 && r2 < e + r1 + tau) return single(b, a, r2);
  if (e + r2 - tau < r1 && r1 < e + r2 + tau) return single(a, b, r1);
  // The distance from the first centre to the line through both crossings, which lie h to either
  // side of it: radii 5 and 5 with centres 6 apart give d = 3 and h = 4.
  double d = (r1 * r1 + e * e - r2 * r2) / (2 * e);
  double h2 = r1 * r1 - d * d;
  // Not positive when one circle lies inside the other without touching; the count is still zero
  // from the start.
  if (h2 <= 1e-6) return 0;
  double h = std::sqrt(h2);
  double phi = a.AngleTo(b);
  CGePoint foot;
  a.GetPolarPoint(foot, phi, d);
  foot.GetPolarPoint(buf.points[0], phi + kHalfPi, h);
  foot.GetPolarPoint(buf.points[1], phi + kHalfPi, -h);
  buf.count = 2;
  return 2;
}
