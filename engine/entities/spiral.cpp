/*
 * Implements a spiral entity that winds from its centre out to a given radius, optionally closed
 * by an outer circle, squashed by a ratio and turned by an angle. BuildCurve turns these values
 * into points, and drawing, extents, picking, vertex lists and exploding all rest on it. Grips and
 * the property functions change the entity through the setters, which check their input and report
 * changes, while transforms write the fields and report afterwards. Extents and hit tests share
 * one static work buffer, so neither may rely on its contents after the other has run.
 */
#include "engine/entities/spiral.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_stream.h"

namespace {
// Property numbers start above 5100, because GetProp and SetProp pass smaller ids to the common
// entity properties.
enum SpiralProp : int {
  kSpiralCentreX = 5821,
  kSpiralCentreY = 5822,
  kSpiralRadius = 5823,
  kSpiralRadius2 = 5824,
  kSpiralRatio = 5825,
  kSpiralAngle = 5826,
  kSpiralTurns = 5827,
  kSpiralClockwise = 5829,
  kSpiralOuter = 5830,
  kSpiralTurnStep = 5831,
};

// The table order is the row order callers see. The first entry is a heading without an id or a
// value type, and the turn distance is read-only because it is derived.
const GxPropRowDef kSpiralRows[] = {
    {0, kPropTypeNone, u"PROP_SPIRAL", 0, 0},
    {kSpiralCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kSpiralCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kSpiralRadius, kPropTypeDouble, u"PROP_RADIUS", kEditValue, 0},
    {kSpiralRatio, kPropTypeDouble, u"PROP_SPIR_RATIO", kEditValue, 0},
    {kSpiralRadius2, kPropTypeDouble, u"PROP_SPIR_R2", kEditValue, 0},
    {kSpiralAngle, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kSpiralTurns, kPropTypeDouble, u"PROP_SPIR_TURNS", kEditValue, 0},
    {kSpiralTurnStep, kPropTypeDouble, u"PROP_SPIR_DSTEP", kEditValue, kPropRowReadOnly},
    {kSpiralClockwise, kPropTypeBool, u"PROP_CLOCKWISE", kEditTwoState, 0},
    {kSpiralOuter, kPropTypeBool, u"PROP_SPIR_CLOSED", kEditTwoState, 0},
};
// Taken from the table, so a new row is counted without a second edit.
constexpr int kSpiralRowCount = static_cast<int>(std::size(kSpiralRows));

// Points per turn for the displayed size of the radius in screen steps.
int SpiralCountForPixels(std::uint64_t p) {
  // The limits are inclusive and tested in rising order: a radius of 180 steps gives 64 points per
  // turn, 181 gives 128, and anything over 1200 gives 512.
  if (p <= 10) return 8;
  if (p <= 25) return 16;
  if (p <= 60) return 32;
  if (p <= 180) return 64;
  if (p <= 540) return 128;
  if (p <= 1200) return 256;
  return 512;
}

// A spiral this small on screen is drawn as a circle.
constexpr std::uint64_t kSpiralCirclePixels = 20;

// Work buffer of extents and hit tests: room for 100 turns at 512 points per turn.
GxPaintBuf& SpiralWorkBuf() {
  // Allocated once and kept, as 100 turns need 52224 points. Both users call Reset before drawing
  // into it, and the result holds only until the next use.
  static GxPaintBuf buf(static_cast<std::int32_t>(GxDbSpiral::kMaxTurns) * 512 + 1024, 4);
  return buf;
}

// Writes flags as 1 or 0, a form that PropFromText reads back as an integer.
std::u16string SpiralFlagText(std::uint8_t on) { return on ? u"1" : u"0"; }
}  // namespace

GxDbSpiral::GxDbSpiral(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeSpiral) {}

// ---- File record ---------------------------------------------------------------------------

bool GxDbSpiral::SaveData(CQvStream& s) const {
  // The base data comes first, then seven doubles and two bytes. LoadData reads them in the same
  // order, so the two functions must change together.
  if (!SaveBase(s)) return false;
  s.WriteDouble(cx);
  s.WriteDouble(cy);
  s.WriteDouble(radius);
  s.WriteDouble(ratio);
  s.WriteDouble(angle);
  s.WriteDouble(turns);
  s.WriteDouble(0.0);  // a slot the format keeps and never uses
  s.WriteByte(clockwise);
  s.WriteByte(outerCircle);
  return !s.HasError();
}

// Fields are filled directly and not through the setters, so nothing is reported and no ranges are
// applied. Read errors are collected by the stream and checked once at the end.
bool GxDbSpiral::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  double unused = 0.0;
  std::uint8_t b = 0;
  s.ReadDouble(cx);
  s.ReadDouble(cy);
  s.ReadDouble(radius);
  s.ReadDouble(ratio);
  s.ReadDouble(angle);
  s.ReadDouble(turns);
  // The unused slot still has to be read, or the two flag bytes would be taken from the wrong
  // place.
  s.ReadDouble(unused);
  s.ReadByte(b);
  // Any non-zero byte becomes 1, because the flag setters compare stored values with 0 or 1.
  clockwise = b ? 1 : 0;
  s.ReadByte(b);
  outerCircle = b ? 1 : 0;
  return !s.HasError();
}

// Copies just the spiral's own values. The end point is not among them, since UpdateExtents works
// it out.
GxDbEntity* GxDbSpiral::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbSpiral(target);
  c->cx = cx;
  c->cy = cy;
  c->radius = radius;
  c->ratio = ratio;
  c->angle = angle;
  c->turns = turns;
  c->clockwise = clockwise;
  c->outerCircle = outerCircle;
  return c;
}

// ---- Curve ----------------------------------------------------------------------------------

void GxDbSpiral::BuildCurve(std::vector<CGePoint>& out, int perTurn, int circlePoints) const {
  out.clear();
  const CGePoint centre{cx, cy};
  // The centre is the first point even with zero turns, so the list is not empty after this.
  out.push_back(centre);
  // The setters keep turns within 0..100; a damaged file may not, and its record
  // stays as read while the curve is drawn from a sane count.
  const double t = std::isfinite(turns) ? std::clamp(turns, 0.0, kMaxTurns) : 0.0;
  const double step = ge::k2Pi / perTurn;
  const double total = t * ge::k2Pi;
  // Rounds to whole segments: 2.5 turns at 32 points give 80 segments, 0.1 turn gives 3.2 and so
  // 3. The step is then recomputed from the total, so the curve still ends at the exact angle.
  const auto m = static_cast<long>(std::floor(total / step + 0.5));
  const double sign = clockwise ? -1.0 : 1.0;
  double a = 0.0, r = 0.0, c = 1.0, s = 0.0;
  // Few enough turns round to no segments at all, and the division by m below must then be
  // skipped.
  if (m > 0) {
    const double da = sign * total / static_cast<double>(m), dr = radius / static_cast<double>(m);
    // Accumulated by addition, so the last point lies on the outer radius at ±T.
    for (long i = 1; i <= m; ++i) {
      a += da;
      r += dr;
      GeCosSin(a, c, s);
      out.push_back({cx + r * c, cy + r * s});
    }
  }
  // The circle goes on from the angle where the spiral ended, in the same sense, and after one
  // full turn comes back to that point. Two turns at 32 points with the circle give 1 + 64 + 32 =
  // 97 points.
  if (outerCircle && circlePoints > 0) {
    const double da = sign * ge::k2Pi / circlePoints;
    for (int j = 0; j < circlePoints; ++j) {
      a += da;
      GeCosSin(a, c, s);
      out.push_back({cx + radius * c, cy + radius * s});
    }
  }
  // The squash runs along the unrotated y axis, so it has to come before the rotation. The other
  // way round it would skew the figure.
  if (ratio != 1.0)
    for (CGePoint& p : out) p.y = (p.y - cy) * ratio + cy;
  if (angle != 0.0) RotatePointArray(out.data(), out.size(), centre, angle);
}

// Uses the same number of points for the outer circle as for one turn. A count of zero or less
// gives an empty list, which avoids dividing by it.
int GxDbSpiral::GetPoints(std::vector<CGePoint>& out, int perTurn) const {
  if (perTurn <= 0) {
    out.clear();
    return 0;
  }
  const double step = ge::k2Pi / perTurn;
  BuildCurve(out, perTurn, static_cast<int>(std::floor(ge::k2Pi / step + 0.5)));
  return static_cast<int>(out.size());
}

// Uses a fixed number of points per turn, as Explode does, so both give the same vertices at every
// zoom.
void GxDbSpiral::GetVertexList(CGePolyline& list) const {
  std::vector<CGePoint> pts;
  BuildCurve(pts, kVertexListPerTurn, kVertexListPerTurn);
  list.Clear();
  for (const CGePoint& p : pts) list.AddVertex(p);
}

// Gives the ends of the main axis, then those of the second axis. With the centre at the origin,
// radius 10, ratio 0.5 and angle 0 they are (10, 0), (-10, 0), (0, 5) and (0, -5). GetGrip relies
// on this order.
void GxDbSpiral::GetAxisPoints(CGePoint out[4]) const {
  const double c = std::cos(angle), s = std::sin(angle), r2 = ratio * radius;
  out[0] = {cx + radius * c, cy + radius * s};
  out[1] = {cx - radius * c, cy - radius * s};
  out[2] = {cx - r2 * s, cy + r2 * c};
  out[3] = {cx + r2 * s, cy - r2 * c};
}

// ---- Drawing, picking, snapping ------------------------------------------------------------

void GxDbSpiral::Tessellate(GxPaintBuf& buf) const {
  // Without a pixel size the radius counts as 100 steps, which is above the circle limit, so the
  // real curve is built.
  const std::uint64_t p = buf.pixelSize > 0.0 ? LengthToPixelCount(radius, buf.inserts, buf.pixelSize) : 100;
  int n = 0;
  // A negative resolution asks for one that suits the size on screen, which needs a pixel size.
  // Failing that, or with zero, the drawing's own setting applies, and a positive value is used as
  // it is.
  if (buf.curveRes < 0 && buf.pixelSize != 0.0) {
    n = SpiralCountForPixels(p);
  } else if (buf.curveRes <= 0) {
    n = DrawingCurveRes(*this);
  } else {
    n = buf.curveRes;
  }
  std::vector<CGePoint> pts;
  if (p <= kSpiralCirclePixels) {
    // At this size the ratio, angle and turns are ignored. A radius that is not positive is
    // replaced by 1 so that the circle is valid.
    const CGeCircle circle{radius > 0.0 ? radius : 1.0, cx, cy};
    pts.resize(17);
    // Cuts the list to the number of points the circle really returned, so no unset points are
    // drawn.
    pts.resize(static_cast<std::size_t>(circle.GetPoints(pts.data(), 16, 0.0, false)));
  } else {
    GetPoints(pts, n);
  }
  buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), 0);
  FinishTessellation(buf);
}

// Draws the curve at a fixed 32 points per turn, so the box does not depend on the zoom. It also
// clears the changed flag and records the curve's end point.
double GxDbSpiral::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  GxPaintBuf& buf = SpiralWorkBuf();
  buf.Reset();
  buf.curveRes = 32;
  Tessellate(buf);
  GxExtents box;
  // If the buffer has no box to give, the extents shrink to the centre point.
  if (!buf.GetExtents(box)) box = {cx, cy, cx, cy};
  if (buf.pointCount > 0) {
    // The last point is the spiral's outer end. An outer circle does not change that, because it
    // closes on the same point.
    const CGePoint& last = buf.points[static_cast<std::size_t>(buf.pointCount - 1)];
    endX = last.x;
    endY = last.y;
  }
  return StoreExtents(*this, box);
}

// A box around the whole extents is a hit in either mode. Otherwise a hit needs crossing mode and
// overlapping boxes, and only then is the curve built.
bool GxDbSpiral::HitTest(const GxExtents& rect, bool crossing, bool) {
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  GxPaintBuf& buf = SpiralWorkBuf();
  buf.Reset();
  const double pixel = ViewPixelSize();
  if (pixel > 0.0) {
    // Picks at the density used for the current view, so what is tested follows what is drawn.
    // Without a view, 32 points per turn are used.
    buf.pixelSize = pixel;
    buf.curveRes = -1;
  } else {
    buf.curveRes = 32;
  }
  Tessellate(buf);
  return buf.CrossesRect(rect);
}

bool GxDbSpiral::GetSnapPoints(GxOsnapQuery& q) {
  // The centre is the one snap point offered, and it belongs to mode bit 8.
  if (!(q.modes & 8)) return false;
  SnapPicker pick(q.cursor);
  pick.Offer(8, {cx, cy});
  return pick.WriteTo(q);
}

// Saves the five values that grips and transforms can change. Turns, direction and the outer
// circle are left out, as no drag alters them.
bool GxDbSpiral::GetGeom(void* buffer) const {
  PutGeomDoubles(buffer, {cx, cy, radius, ratio, angle});
  return true;
}

// Reads the values in the order GetGeom wrote them and stores them without reports, since it puts
// back an earlier state.
bool GxDbSpiral::SetGeom(const void* buffer) {
  TakeGeomDoubles(buffer, {&cx, &cy, &radius, &ratio, &angle});
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbSpiral::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 5) return false;
  StartGrip(*this, key, grip);
  // Keys 0 and 1, the centre and the rotation, must be settled here, because the index key - 2
  // below is valid just for keys 2 to 5.
  if (SetCentreGrips(*this, key, {cx, cy}, angle, grip)) return true;
  CGePoint axis[4];
  GetAxisPoints(axis);
  SetPointGrip(*this, key, axis[key - 2], grip);
  return true;
}

// Returns true for a valid key even when a setter refuses the value, for example a grip dropped
// right on the centre, where the distance is 0.
bool GxDbSpiral::PutGrip(int key, const CGePoint& q, double value, int) {
  if (key < 0 || key > 5) return false;
  const double d = q.DistanceTo({cx, cy});
  // Keeping proportions here keeps the radius along the other axis.
  const bool keep = EngineCtx().keepProportions;
  switch (key) {
    case 0: SetCenter(q); break;
    case 1: SetAngle(value); break;
    case 2: case 3: {
      // Read before SetRadius changes the radius. With radius 10 and ratio 0.5, a drag to 20 with
      // the setting on keeps the second radius at 5 and makes the ratio 0.25. With it off the
      // ratio stays 0.5.
      const double second = radius * ratio;
      SetRadius(d);
      if (keep) SetRadius2(second);
      break;
    }
    default:
      // On the second axis the setting changes the ratio and leaves the radius. Without it the
      // radius follows: a drag to 8 at ratio 0.5 gives radius 16, so the second radius lands on
      // the cursor.
      if (keep) {
        SetRadius2(d);
      } else if (ratio > 0.0) {
        SetRadius(d / ratio);
      }
      break;
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbSpiral::ReportChanges(const Geom& old) {
  GxDrawing* d = Drawing();
  // Reports just the fields that differ from the saved state, each with its old and new value.
  // Touch follows in any case, even if nothing differed.
  if (old.cx != cx) NotifyEntPropDouble(d, this, kSpiralCentreX, old.cx, cx);
  if (old.cy != cy) NotifyEntPropDouble(d, this, kSpiralCentreY, old.cy, cy);
  if (old.radius != radius) NotifyEntPropDouble(d, this, kSpiralRadius, old.radius, radius);
  if (old.ratio != ratio) NotifyEntPropDouble(d, this, kSpiralRatio, old.ratio, ratio);
  if (old.angle != angle) NotifyEntPropDouble(d, this, kSpiralAngle, old.angle, angle);
  Touch();
}

void GxDbSpiral::Move(const CGePoint& v) {
  const double ox = cx, oy = cy;
  cx += v.x;
  cy += v.y;
  // While reports are suspended the centre still moves, but nobody is notified and the entity is
  // not touched.
  if (ReportsSuspended()) return;
  GxDrawing* d = Drawing();
  if (ox != cx) NotifyEntPropDouble(d, this, kSpiralCentreX, ox, cx);
  if (oy != cy) NotifyEntPropDouble(d, this, kSpiralCentreY, oy, cy);
  Touch();
}

// Turns the centre about the given point and adds the same angle to the spiral's own, so position
// and orientation stay in step.
void GxDbSpiral::Rotate(const CGePoint& centre, double a) {
  const Geom old = CurrentGeom();
  CGePoint c{cx, cy};
  RotatePoint(c, centre, a);
  cx = c.x;
  cy = c.y;
  angle = NormalizeAngle(angle + a);
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbSpiral::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would collapse the spiral, so the call is ignored and nothing is reported.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  // The centre follows each factor with its sign, while the radius takes absolute values. Factors
  // (2, -3) about the origin move a centre at (1, 1) to (2, -3) and double the radius, leaving
  // angle and direction alone.
  cx = base.x + (cx - base.x) * sx;
  cy = base.y + (cy - base.y) * sy;
  // An uneven scale takes the smaller factor; the ratio keeps the shape.
  radius *= sx == sy ? std::fabs(sx) : std::min(std::fabs(sx), std::fabs(sy));
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbSpiral::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  CGePoint centre{cx, cy};
  // The new angle is found by mirroring a second point on the main axis together with the centre.
  // An angle of 30 degrees mirrored in the x axis comes out as -30, which is stored as 330.
  CGePoint dir{cx + radius * c, cy + radius * s};
  MirrorPointAboutLine(centre, p1, p2);
  MirrorPointAboutLine(dir, p1, p2);
  cx = centre.x;
  cy = centre.y;
  double a = std::atan2(dir.y - centre.y, dir.x - centre.x);
  if (a < 0.0) a += ge::k2Pi;
  // Adding a full turn to a tiny negative angle can round to exactly 2 pi, so this step brings it
  // back to 0.
  if (a >= ge::k2Pi) a -= ge::k2Pi;
  angle = a;
  // The winding sense stays as it was.
  if (!ReportsSuspended()) ReportChanges(old);
}

int GxDbSpiral::Explode(GxDbBlock* target) {
  // Without a target the polyline goes into the spiral's own block. If there is none either,
  // nothing is created and 0 is returned.
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  std::vector<CGePoint> pts;
  BuildCurve(pts, kVertexListPerTurn, kVertexListPerTurn);
  return AddExplodedPolyline(*this, *b, pts.data(), static_cast<int>(pts.size()), false);
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbSpiral::SetCenter(const CGePoint& p) {
  // Setting the present centre counts as success but sends no reports.
  if (p.x == cx && p.y == cy) return true;
  const double ox = cx, oy = cy;
  cx = p.x;
  cy = p.y;
  if (ReportsSuspended()) return true;
  ReportDouble(this, kSpiralCentreX, ox, cx);
  ReportDouble(this, kSpiralCentreY, oy, cy);
  Touch();
  return true;
}

// Changing one coordinate passes the other unchanged, so both go through the same check and
// reports.
bool GxDbSpiral::SetCenterX(double x) { return SetCenter({x, cy}); }
bool GxDbSpiral::SetCenterY(double y) { return SetCenter({cx, y}); }

bool GxDbSpiral::SetRadius(double r) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(r > 0.0)) return false;
  StoreReportedDouble(*this, radius, r, kSpiralRadius);
  return true;
}

bool GxDbSpiral::SetRatio(double value) {
  if (!(value >= 0.0)) return false;
  // Zero is taken as a request for the default, so it is stored as 1.0. Negative values and NaN
  // are refused above.
  StoreReportedDouble(*this, ratio, value == 0.0 ? 1.0 : value, kSpiralRatio);
  return true;
}

// The second radius is not stored. It is turned into a ratio, for example 5 on a radius of 10
// gives 0.5, and so it is reported as a ratio change and needs a positive radius.
bool GxDbSpiral::SetRadius2(double r2) {
  if (!(r2 > 0.0) || !(radius > 0.0)) return false;
  StoreReportedDouble(*this, ratio, r2 / radius, kSpiralRatio);
  return true;
}

bool GxDbSpiral::SetAngle(double a) {
  StoreReportedDouble(*this, angle, NormalizeAngle(a), kSpiralAngle);
  return true;
}

bool GxDbSpiral::SetTurns(double t) {
  // Both ends are allowed, zero turns included, and NaN fails the test.
  if (!(t >= 0.0 && t <= kMaxTurns)) return false;
  StoreReportedDouble(*this, turns, t, kSpiralTurns);
  return true;
}

// The input is reduced to 0 or 1 before comparing, so passing 5 while the flag is 1 changes
// nothing. Past that check the flag has flipped, so the old value is the opposite of the new one.
void GxDbSpiral::SetDirection(std::uint8_t cw) {
  const std::uint8_t value = cw ? 1 : 0;
  if (value == clockwise) return;
  clockwise = value;
  if (ReportsSuspended()) return;
  NotifyEntPropBool(Drawing(), this, kSpiralClockwise, value == 0, value != 0);
  Touch();
}

void GxDbSpiral::SetClosed(std::uint8_t on) {
  const std::uint8_t value = on ? 1 : 0;
  if (value == outerCircle) return;
  outerCircle = value;
  if (ReportsSuspended()) return;
  NotifyEntPropBool(Drawing(), this, kSpiralOuter, value == 0, value != 0);
  Touch();
}

void GxDbSpiral::SetParams(const CGePoint& centre, double r, double a, double t, std::uint8_t cw) {
  const Geom old = CurrentGeom();
  cx = centre.x;
  cy = centre.y;
  // A radius that is not positive leaves the present one in place, while the other values are
  // still applied.
  if (r > 0.0) radius = r;
  angle = NormalizeAngle(a);
  // These two setters send their own reports, since ReportChanges compares just centre, radius,
  // ratio and angle.
  SetTurns(t);
  SetDirection(cw);
  if (!ReportsSuspended()) ReportChanges(old);
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbSpiral::GetPropCount() const { return kSpiralRowCount; }

bool GxDbSpiral::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kSpiralRows, kSpiralRowCount, row, out);
}

bool GxDbSpiral::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kSpiralRows, kSpiralRowCount, row, out)) return false;
  // The yes/no rows need names for their two choices, in the order off, on.
  if (out.editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  return true;
}

int GxDbSpiral::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v = GxPropValue{};
  // Double is set in advance as the common case. The two flags override it, and an unknown id
  // resets it to no type and returns 0.
  v.type = kPropTypeDouble;
  switch (id) {
    case kSpiralCentreX: v.d = cx; return 1;
    case kSpiralCentreY: v.d = cy; return 1;
    case kSpiralRadius: v.d = radius; return 1;
    case kSpiralRadius2: v.d = ratio * radius; return 1;
    case kSpiralRatio: v.d = ratio; return 1;
    case kSpiralAngle: v.d = angle; return 1;
    case kSpiralTurns: v.d = turns; return 1;
    case kSpiralClockwise: v.type = kPropTypeBool; v.b = clockwise != 0; return 1;
    case kSpiralOuter: v.type = kPropTypeBool; v.b = outerCircle != 0; return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// Returns 1 once the value is accepted. Radius, second radius, ratio and turns can be refused by
// their setters, and that is passed on as 0.
int GxDbSpiral::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kSpiralCentreX: SetCenterX(v.d); return 1;
    case kSpiralCentreY: SetCenterY(v.d); return 1;
    case kSpiralRadius: return SetRadius(v.d) ? 1 : 0;
    case kSpiralRadius2: return SetRadius2(v.d) ? 1 : 0;
    case kSpiralRatio: return SetRatio(v.d) ? 1 : 0;
    case kSpiralAngle: SetAngle(v.d); return 1;
    case kSpiralTurns: return SetTurns(v.d) ? 1 : 0;
    case kSpiralClockwise: SetDirection(v.b ? 1 : 0); return 1;
    case kSpiralOuter: SetClosed(v.b ? 1 : 0); return 1;
    default: return 0;
  }
}

bool GxDbSpiral::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kSpiralCentreX: out = FormatLengthOf(*this, cx); return true;
    case kSpiralCentreY: out = FormatLengthOf(*this, cy); return true;
    case kSpiralRadius: out = FormatLengthOf(*this, radius); return true;
    case kSpiralRadius2: out = FormatLengthOf(*this, ratio * radius); return true;
    // The distance between turns is available as text here and cannot be set.
    case kSpiralTurnStep: out = FormatLengthOf(*this, GetTurnDistance()); return true;
    case kSpiralRatio: out = FormatLengthOf(*this, ratio); return true;
    case kSpiralTurns: out = FormatLengthOf(*this, turns); return true;
    case kSpiralAngle: out = FormatAngleOf(*this, angle, true); return true;
    case kSpiralClockwise: out = SpiralFlagText(clockwise); return true;
    case kSpiralOuter: out = SpiralFlagText(outerCircle); return true;
    default: return false;
  }
}

// True means that the id is known, not that the value was taken: text giving a radius of 0 is
// refused by the setter and still returns true.
bool GxDbSpiral::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kSpiralCentreX: SetCenterX(LeadingDouble(text)); return true;
    case kSpiralCentreY: SetCenterY(LeadingDouble(text)); return true;
    case kSpiralRadius: SetRadius(LeadingDouble(text)); return true;
    case kSpiralRadius2: SetRadius2(LeadingDouble(text)); return true;
    case kSpiralRatio: SetRatio(LeadingDouble(text)); return true;
    case kSpiralTurns: SetTurns(LeadingDouble(text)); return true;
    case kSpiralAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    case kSpiralClockwise: SetDirection(LeadingInteger(text) != 0 ? 1 : 0); return true;
    case kSpiralOuter: SetClosed(LeadingInteger(text) != 0 ? 1 : 0); return true;
    default: return false;
  }
}

// ---- Block add, registration ---------------------------------------------------------------

GxDbSpiral* BlockNewSpiral(GxDbBlock* block) {
  if (!block) return nullptr;
  // The block takes the new entity over, and the pointer kept here is used just to fill it in.
  auto* s = static_cast<GxDbSpiral*>(block->AppendEntity(GxDbSpiral::New(block)));
  if (!s) return nullptr;
  if (GxDrawing* d = block->Drawing()) {
    // The drawing's default turns and direction belong to creating the entity, so they are set
    // while undo is suspended.
    UndoSuspend quiet(d);
    s->SetTurns(d->spiralTurns);
    s->SetDirection(d->spiralClockwise);
  }
  return s;
}

GxDbSpiral* BlockAddSpiral(GxDbBlock* block, const CGePoint& centre, double radius, double turns,
                           std::uint8_t clockwise) {
  GxDbSpiral* s = BlockNewSpiral(block);
  if (!s) return nullptr;
  {
    // The inner braces end the suspension before AnnounceAdded runs, so the finished spiral is
    // announced in the normal state.
    UndoSuspend quiet(block->Drawing());
    s->SetParams(centre, radius, 0.0, turns, clockwise);
    // SetParams does not touch the ratio, so it is set here to start with an unsquashed spiral.
    s->SetRatio(1.0);
  }
  // BlockNewSpiral does not announce what it adds, so its other callers have to do this once their
  // values are set.
  block->AnnounceAdded(s);
  return s;
}

// Registers a factory that appends a plain spiral to a block by type code. Unlike BlockNewSpiral
// it skips the drawing's defaults.
void RegisterSpiralEntity() {
  RegisterEntityType(gx::kTypeSpiral,
                     [](GxDbBlock* b) -> GxDbEntity* { return b->AppendEntity(GxDbSpiral::New(b)); });
}
