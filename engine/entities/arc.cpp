/*
 * Implements an arc entity of a drawing: its file record, outline points, hit and snap tests,
 * grips, transforms, property rows and the calls that add arcs to a block. The shape itself lives
 * in the CGeArc base as centre, radius, start and signed sweep, and GxDbArc adds flags, widths,
 * reporting and change marks around it. Edits come from grips, properties or text and end in
 * setters that check, store, report and mark. Whole-shape changes copy the old geometry first,
 * alter it, then let FinishChange report the differences. Names qualified with CGeArc:: reach the
 * plain geometry and so pass by that reporting.
 */
#include "engine/entities/arc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/xform_stack.h"
#include "engine/entities/block_add.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/util/qv_stream.h"

namespace {
// Ids from 5100 up are answered by this class, lower ones go to the entity base. The number 5233
// is left unassigned, so GetProp and SetProp refuse it.
enum ArcProp : int {
  kCentreX = 5231,
  kCentreY = 5232,
  kRadius = 5234,
  kStart = 5235,
  kSweep = 5236,
  kEndAngle = 5237,
  kStartX = 5238,
  kStartY = 5239,
  kStartWidth = 5240,
  kMidX = 5241,
  kMidY = 5242,
  kEndX = 5243,
  kEndY = 5244,
  kEndWidth = 5245,
  kArcLength = 5246,
  kChord = 5247,
  kArea = 5248,
  kCounterClockwise = 5249,
  kSector = 5250,
};

// The position in this table is the row number that GetPropRow and GetRowInfo take, so inserting a
// row shifts those after it. Row 0 is a heading with no id or type. Widths, midpoint and direction
// have no row, yet GetProp still answers their ids.
const GxPropRowDef kRows[] = {
    {0, kPropTypeNone, u"PROP_ARC", 0, 0},
    {kCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kStartX, kPropTypeDouble, u"PROP_XSTA", kEditValue, kPropRowReadOnly},
    {kStartY, kPropTypeDouble, u"PROP_YSTA", kEditValue, kPropRowReadOnly},
    {kEndX, kPropTypeDouble, u"PROP_XEND", kEditValue, kPropRowReadOnly},
    {kEndY, kPropTypeDouble, u"PROP_YEND", kEditValue, kPropRowReadOnly},
    {kRadius, kPropTypeDouble, u"PROP_RADIUS", kEditValue, 0},
    {kStart, kPropTypeDouble, u"PROP_ANGSTA", kEditValue, 0},
    {kSweep, kPropTypeDouble, u"PROP_ANGARC", kEditValue, 0},
    {kEndAngle, kPropTypeDouble, u"PROP_ANGEND", kEditValue, kPropRowReadOnly},
    {kArcLength, kPropTypeDouble, u"PROP_ARC_LEN", kEditValue, kPropRowReadOnly},
    {kChord, kPropTypeDouble, u"PROP_ARC_CHLEN", kEditValue, kPropRowReadOnly},
    {kArea, kPropTypeDouble, u"PROP_AREA", kEditValue, kPropRowReadOnly},
    {kSector, kPropTypeBool, u"PROP_SECTOR", kEditTwoState, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// Angle from direction a to direction b turning the arc's way, in [0, 2π).
double TurnBetween(double a, double b, bool counterClockwise) {
  // Subtraction order carries the direction. From 3π/2 to 0 counter-clockwise gives -3π/2, which
  // wraps to π/2; clockwise the same pair gives 3π/2. Callers put the sign back for clockwise
  // sweeps.
  return WrapAngle(counterClockwise ? b - a : a - b);
}
}  // namespace

GxDbArc::GxDbArc(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeArc) {}

// ---- File record ---------------------------------------------------------------------------

bool GxDbArc::SaveData(CQvStream& s) const {
  // The order of the writes is the file layout, and LoadData must read the same sequence.
  if (!SaveBase(s)) return false;
  s.WriteDouble(cx);
  s.WriteDouble(cy);
  s.WriteDouble(radius);
  s.WriteDouble(start);
  s.WriteDouble(sweep);
  s.WriteByte(sector ? 1 : 0);
  // The widths are an optional tail. LoadData tests the same bit to know whether they follow, so
  // the bit has to agree with what is written; UpdateWidthFlag sets it whenever either width is
  // non-zero.
  if (flags & gx::kEntOwnBit) {
    s.WriteDouble(startWidth);
    s.WriteDouble(endWidth);
  }
  return !s.HasError();
}

bool GxDbArc::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  ReadCentreRecord(s, *this, cx, cy);
  double a = 0.0, sw = 0.0;
  s.ReadDouble(radius);
  s.ReadDouble(a);
  s.ReadDouble(sw);
  // Stored angles may exceed a turn: a start of 7 becomes 7 - 2π, about 0.717.
  start = NormalizeAngle(a);
  // The qualified call keeps loading from being reported as an edit. Its result is ignored, so
  // when the value is refused the sweep the object already had remains.
  CGeArc::SetSweep(sw);  // a sweep of 1e-4 or less is not taken
  sector = 0;
  // Records before version 39 hold no sector byte. Reading one there would take a byte that
  // belongs to whatever follows, so those arcs load as open.
  if (v >= 39) {
    std::uint8_t b = 0;
    s.ReadByte(b);
    sector = b ? 1 : 0;
  }
  // The closed bit follows the sector byte, whatever LoadBase left in the flags.
  if (sector) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  }
  // Cleared first so that a record without the tail leaves zero widths. The file holds doubles,
  // memory holds floats.
  startWidth = endWidth = 0.0f;
  if (flags & gx::kEntOwnBit) {
    double w0 = 0.0, w1 = 0.0;
    s.ReadDouble(w0);
    s.ReadDouble(w1);
    startWidth = static_cast<float>(w0);
    endWidth = static_cast<float>(w1);
  }
  return !s.HasError();
}

// Assigning through CGeArc copies just the geometry part, sector byte included, and leaves the new
// object's own entity base alone. The widths sit outside that part and are copied by hand. The
// caller receives a plain pointer from new.
GxDbEntity* GxDbArc::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbArc(target);
  static_cast<CGeArc&>(*c) = *this;
  c->startWidth = startWidth;
  c->endWidth = endWidth;
  return c;
}

// ---- Geometry ------------------------------------------------------------------------------

int GxDbArc::Resolution() const {
  // Arc length divided by 0.01: radius 1 with sweep π gives 314, radius 10 gives 3141 and is cut
  // to 512. The cap is compared while the value is still a double, so a huge arc does not overflow
  // the conversion to int.
  const double c = std::fabs(sweep) * radius / 0.01;
  return c >= 512.0 ? 512 : static_cast<int>(c);
}

CGePoint GxDbArc::MidPoint() const {
  CGePoint m;
  // Half of the signed sweep works for both directions: start π/2 with sweep -π/2 gives π/4.
  Centre().GetPolarPoint(m, start + sweep / 2, radius);
  return m;
}

void GxDbArc::GetOutline(std::vector<CGePoint>& out) const {
  // GetPoints writes into a raw array, so the vector is first sized for the largest outline and
  // cut to the real count afterwards.
  out.resize(kMaxCurvePoints + 2);
  const int n = GetPoints(out.data(), Resolution(), true);
  out.resize(static_cast<std::size_t>(n));
}

void GxDbArc::Tessellate(GxPaintBuf& buf) const {
  CGePoint pts[kMaxCurvePoints + 2];
  const int n = GetPoints(pts, Resolution(), true);
  // An open arc must go out with no run flags, or its ends would be joined by a chord.
  const std::uint8_t runFlags = sector ? ClosedRunFlags(*this) : 0;
  buf.AddRun(pts, n, runFlags);
  FinishTessellation(buf);
}

double GxDbArc::UpdateExtents() {
  GxExtents box;
  GetExtents(box);
  return StoreExtents(*this, box);
}

bool GxDbArc::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  return HitRect(rect, crossing, inside);
}

// A box wholly within the rectangle settles the hit in either mode. Otherwise only a crossing
// selection can succeed, and the cheap box overlap is checked before the exact curve test. The
// result rests on the stored extents, so they must be current.
bool GxDbArc::HitRect(const GxExtents& rect, bool crossing, bool quick) const {
  if (rect.Contains(extents)) return true;
  return crossing && extents.Overlaps(rect) && CGeArc::HitRect(rect, quick);
}

bool GxDbArc::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  // The direction tests work on the sweep reduced to within a whole turn.
  CGeArc a = *this;
  // SetGeom fills the sweep without going through SetSweep, so it may span more than a turn. The
  // reduction is done on a copy, which leaves the entity unchanged.
  a.CGeArc::SetSweep(sweep);
  const CGePoint c = Centre();
  // Each bit of modes asks for one kind of snap, and the same number is passed to the picker as
  // the kind found: 2 ends, 4 midpoint, 8 centre, 16 nearest, 64 perpendicular, 128 tangent, 256
  // quadrant points.
  if (q.modes & 2) {
    pick.Offer(2, StartPoint());
    pick.Offer(2, EndPoint());
  }
  if (q.modes & 4) pick.Offer(4, MidPoint());
  if (q.modes & 8) pick.Offer(8, c);
  if (q.modes & 256) {
    const CGePoint quads[4] = {{cx + radius, cy}, {cx, cy + radius}, {cx - radius, cy}, {cx, cy - radius}};
    for (const CGePoint& p : quads)
      if (a.ContainsDirection(p)) pick.Offer(256, p);
  }
  if (q.modes & 16) {
    // Inside the sweep the nearest point is the cursor projected along the ray from the centre.
    // Outside it that projection would miss the arc, so only an end within the aperture qualifies.
    if (a.ContainsDirection(q.cursor)) {
      CGePoint p;
      c.GetPolarPoint(p, c.AngleTo(q.cursor), radius);
      pick.Offer(16, p);
    } else {
      for (const CGePoint& p : {StartPoint(), EndPoint()})
        if (q.cursor.DistanceTo(p) <= q.aperture) pick.Offer(16, p);
    }
  }
  if (q.modes & 64) {
    if (q.hasFrom) {
      // Perpendiculars from a point to a circle lie on the line through the centre, hence one
      // candidate on each side at plus and minus the radius. A candidate that coincides with the
      // starting point gives a line of no length and is dropped, as is one outside the sweep.
      const double tol = GePointTolerance();
      const double dir = c.AngleTo(q.from);
      CGePoint p1, p2;
      c.GetPolarPoint(p1, dir, radius);
      c.GetPolarPoint(p2, dir, -radius);
      for (const CGePoint& p : {p1, p2})
        if (p.DistanceTo(q.from) > tol && a.ContainsDirection(p)) pick.Offer(64, p);
    } else {
      // The perpendicular depends on where the line starts. With no such point yet, the query is
      // deferred with this entity noted.
      DeferSnap(q, 64, this);
    }
  }
  if (q.modes & 128) {
    if (q.hasFrom) {
      CGePoint t[2];
      const int n = a.GetTangentPoints(q.from, t);
      for (int i = 0; i < n; ++i) pick.Offer(128, t[i]);
    } else {
      DeferSnap(q, 128, this);
    }
  }
  return pick.WriteTo(q);
}

bool GxDbArc::GetGeom(void* buffer) const {
  // Five doubles and one byte make the 41 bytes of kGeomSize. The returned count is the byte
  // offset at which the sector goes.
  const std::size_t n = PutGeomDoubles(buffer, {cx, cy, radius, start, sweep});
  static_cast<std::uint8_t*>(buffer)[n] = sector;
  return true;
}

bool GxDbArc::SetGeom(const void* buffer) {
  // Must take the fields in the order GetGeom puts them. The values go straight into the members,
  // with no report, no reduction and no change mark.
  const std::size_t n = TakeGeomDoubles(buffer, {&cx, &cy, &radius, &start, &sweep});
  sector = static_cast<const std::uint8_t*>(buffer)[n];
  return true;
}

// Keys 0 to 2 are points on the arc, 3 and 4 sit on the centre, 5 and 6 turn an end about the
// centre, and 7 sets the radius. PutGrip must read the keys the same way. StartGrip runs before
// the key is checked, so grip is touched even when the answer is false.
bool GxDbArc::GetGrip(int key, GxGrip& grip) const {
  StartGrip(*this, key, grip);
  const CGePoint c = Centre();
  switch (key) {
    case 0: grip.point = grip.basePoint = StartPoint(); break;
    case 1: grip.point = grip.basePoint = MidPoint(); break;
    case 2: grip.point = grip.basePoint = EndPoint(); break;
    case 3: grip.point = grip.basePoint = c; break;
    case 4:
      grip.point = grip.basePoint = c;
      grip.kind = 1;
      grip.angle = start;
      break;
    case 5:
      grip.point = StartPoint();
      grip.basePoint = c;
      grip.kind = 2;
      grip.angle = start;
      break;
    case 6:
      grip.point = EndPoint();
      grip.basePoint = c;
      grip.kind = 2;
      grip.angle = GetEndAngle();
      break;
    case 7: {
      // Placed off the midpoint so that it does not cover grip 1: for start 0 and sweep π/2 it
      // lies at about 0.518, the midpoint at 0.785.
      const double a = start + 0.33 * sweep;
      c.GetPolarPoint(grip.point, a, radius);
      grip.basePoint = c;
      grip.kind = 6;
      grip.angle = a;
      grip.value = radius;
      break;
    }
    default: return false;
  }
  return true;
}

bool GxDbArc::PutGrip(int key, const CGePoint& p, double angle, int) {
  const CGePoint c = Centre();
  switch (key) {
    // Dragging one of the three points keeps the other two and fits a new circle. If no arc can be
    // built, Rebuild leaves the old one and the result is false.
    case 0: return SetBy3Points(p, MidPoint(), EndPoint());
    case 1: return SetBy3Points(StartPoint(), p, EndPoint());
    case 2: return SetBy3Points(StartPoint(), MidPoint(), p);
    case 3: SetCenter(p); return true;
    case 4: SetStartAngle(angle); return true;
    case 5: {
      // The end direction and the turning sense must be read before SetStartAngle, because
      // EndPoint is computed from the start. With the end at π and the start dragged to 3π/2, a
      // counter-clockwise arc gets a sweep of 3π/2 and its end stays put.
      const double endDir = c.AngleTo(EndPoint());
      const double newStart = c.AngleTo(p);
      const bool ccw = sweep >= 0.0;
      SetStartAngle(newStart);
      SetSweep(ccw ? TurnBetween(newStart, endDir, true) : -TurnBetween(newStart, endDir, false));
      return true;
    }
    case 6: {
      const bool ccw = sweep >= 0.0;
      const double dir = c.AngleTo(p);
      // Dropping the end on the start direction gives a turn of 0, which SetSweep refuses, so the
      // arc keeps its former sweep while the grip still counts as handled.
      SetSweep(ccw ? TurnBetween(start, dir, true) : -TurnBetween(start, dir, false));
      return true;
    }
    case 7: SetRadius(c.DistanceTo(p)); return true;
    default: return false;
  }
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbArc::FinishChange(const CGeArc& old) {
  // While reports are suspended the hatch update and the changed flag inside ReportChanges are
  // skipped too. Rebuild and TrimEnd therefore call MarkChanged themselves.
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbArc::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  MoveCentreReported(*this, cx, cy, v, kCentreX, kCentreY);
}

void GxDbArc::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would flatten the arc into something this record cannot hold, so the arc is left
  // as it is.
  if (sx == 0.0 || sy == 0.0) return;
  // The copy has to be taken before the geometry changes, since ReportChanges finds the edits by
  // comparing it with the current fields.
  const CGeArc old = Geom();
  CGeArc::Scale(base, sx, sy);
  FinishChange(old);
}

void GxDbArc::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  const CGeArc old = Geom();
  CGeArc::Rotate(centre, angle);
  FinishChange(old);
}

void GxDbArc::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const CGeArc old = Geom();
  CGeArc::Mirror(p1, p2);
  FinishChange(old);
}

// Sends one notification for each field that differs, compared exactly, with the old and new
// value. The new geometry must already be in place, because the associated hatches are updated
// from it. The changed flag is set even if no field differs.
void GxDbArc::ReportChanges(const CGeArc& old) {
  GxDrawing* d = Drawing();
  if (old.cx != cx) NotifyEntPropDouble(d, this, kCentreX, old.cx, cx);
  if (old.cy != cy) NotifyEntPropDouble(d, this, kCentreY, old.cy, cy);
  if (old.radius != radius) NotifyEntPropDouble(d, this, kRadius, old.radius, radius);
  if (old.start != start) NotifyEntPropDouble(d, this, kStart, old.start, start);
  if (old.sweep != sweep) NotifyEntPropDouble(d, this, kSweep, old.sweep, sweep);
  if (old.sector != sector) NotifyEntPropBool(d, this, kSector, old.sector != 0, sector != 0);
  UpdateAssocHatches(this);
  flags |= gx::kEntChanged;
}

// Carries three points through the stack and fits a circle to them, so the result stays a circular
// arc even under unequal scaling. The midpoint fixes the side on which the arc bulges, which lets
// a mirroring transform reverse the sweep. Individual properties are not reported here.
void GxDbArc::TransformByStack(const GxXformStack& stack) {
  CGePoint s = StartPoint(), m = MidPoint(), e = EndPoint();
  stack.Apply(s.x, s.y);
  stack.Apply(m.x, m.y);
  stack.Apply(e.x, e.y);
  CGeArc::SetBy3Points(s, m, e);
  MarkChanged();
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbArc::SetCenter(const CGePoint& p) {
  if (p.x == cx && p.y == cy) return false;
  const double ox = cx, oy = cy;
  // Both coordinates are stored before either report, so a listener never sees a half-moved
  // centre.
  cx = p.x;
  cy = p.y;
  ReportDouble(this, kCentreX, ox, cx);
  ReportDouble(this, kCentreY, oy, cy);
  MarkChanged();
  return true;
}

bool GxDbArc::SetCenterX(double x) {
  if (x == cx) return false;
  return SetCenter({x, cy});
}

bool GxDbArc::SetCenterY(double y) {
  if (y == cy) return false;
  return SetCenter({cx, y});
}

bool GxDbArc::SetRadius(double r) {
  // Written as a negated comparison so that not-a-number is refused as well; kMinRadius itself is
  // also too small. An equal radius is not filtered out, unlike in the other geometry setters, and
  // is reported again.
  if (!(r > kMinRadius)) return false;
  const double old = radius;
  radius = r;
  if (!ReportsSuspended()) NotifyEntPropDouble(Drawing(), this, kRadius, old, r);
  MarkChanged();
  return true;
}

bool GxDbArc::SetStartAngle(double a) {
  // Compares the raw argument with the normalised start, so with a start of 0.5 the angle 0.5 + 2π
  // passes this test and is then reduced.
  if (a == start) return false;
  const double old = start;
  start = NormalizeAngle(a);
  ReportDouble(this, kStart, old, start);
  MarkChanged();
  return true;
}

bool GxDbArc::SetSweep(double s) {
  if (s == sweep) return false;
  const double old = sweep;
  // The base does the range work: 7 is stored as about 0.717, while 5e-5 is refused and changes
  // nothing. The report then passes the stored sweep, not the argument.
  if (!CGeArc::SetSweep(s)) return false;
  ReportDouble(this, kSweep, old, sweep);
  MarkChanged();
  return true;
}

bool GxDbArc::SetSector(bool on) {
  // The sector byte and the closed bit must change together, since drawing looks at the byte and
  // the flag is kept on the entity.
  if ((sector != 0) == on) return false;
  sector = on ? 1 : 0;
  if (on) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  }
  // The sector byte is not restored by a drag preview, so it is always reported.
  NotifyEntPropBool(Drawing(), this, kSector, !on, on);
  flags |= gx::kEntChanged;
  return true;
}

// Keeps the bit that decides whether SaveData writes the widths. Both must be zero before it is
// cleared, so resetting one width does not lose the other.
void GxDbArc::UpdateWidthFlag() {
  if (startWidth != 0.0f || endWidth != 0.0f) {
    flags |= gx::kEntOwnBit;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntOwnBit);
  }
}

void GxDbArc::SetStartWidth(double w) {
  // Narrowed to float before the flag is worked out, so the test sees the value that is really
  // kept.
  startWidth = static_cast<float>(w);
  UpdateWidthFlag();
}

void GxDbArc::SetEndWidth(double w) {
  endWidth = static_cast<float>(w);
  UpdateWidthFlag();
}

// ---- Construction ---------------------------------------------------------------------------

template <class Build>
bool GxDbArc::Rebuild(Build build) {
  // The build works on a copy, which is what makes a failed construction harmless. FinishChange
  // comes after the assignment because it compares the old geometry with the entity's current one.
  const CGeArc old = Geom();
  CGeArc next = old;
  if (!build(next)) return false;
  static_cast<CGeArc&>(*this) = next;
  FinishChange(old);
  MarkChanged();
  return true;
}

bool GxDbArc::SetByCenter(const CGePoint& c, const CGePoint& s, const CGePoint& e, bool clockwise) {
  return Rebuild([&](CGeArc& a) { return a.SetByCenter(c, s, e, clockwise); });
}

bool GxDbArc::SetByEndsAndRadius(const CGePoint& s, const CGePoint& e, double r, bool clockwise, bool large) {
  return Rebuild([&](CGeArc& a) { return a.SetByEndsAndRadius(s, e, r, clockwise, large); });
}

bool GxDbArc::SetByStartDirection(const CGePoint& s, double direction, const CGePoint& e) {
  return Rebuild([&](CGeArc& a) { return a.SetByStartDirection(s, direction, e); });
}

bool GxDbArc::SetByEndsAndAngle(const CGePoint& s, const CGePoint& e, double angle) {
  // A zero angle means a straight chord, which has no centre or radius.
  if (angle == 0.0) return false;
  return Rebuild([&](CGeArc& a) {
    CGePoint centre;
    return a.SetByEndsAndAngle(s, e, angle, centre);
  });
}

bool GxDbArc::SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3) {
  return Rebuild([&](CGeArc& a) { return a.CGeArc::SetBy3Points(p1, p2, p3); });
}

// ---- Other operations -------------------------------------------------------------------

bool GxDbArc::GetSideDistance(const CGePoint& p, double& distance) const {
  // Signed distance to the full circle, regardless of the sweep: with radius 2, a point 5 from the
  // centre gives 3 and one 0.5 away gives -1.5. On the circle there is no side, and the result is
  // false.
  distance = Centre().DistanceTo(p) - radius;
  return distance != 0.0;
}

bool GxDbArc::TrimEnd(const CGePoint& p, const CGePoint& nearTo) {
  const CGePoint c = Centre();
  const CGePoint s = StartPoint(), e = EndPoint();
  const bool ccw = sweep >= 0.0;
  const double dist = c.DistanceTo(p);
  // A point on the centre has no direction to trim to.
  if (dist == 0.0 || radius == 0.0) return false;
  const CGeArc old = Geom();
  // Equal distances count as nearer the end, because the comparison is strict.
  if (s.DistanceTo(nearTo) < e.DistanceTo(nearTo)) {
    // The turn is measured and checked before any field is written, so a refusal leaves the arc
    // intact. Here the end direction is held and the radius follows the distance of p; in the
    // other branch the radius and start stay and only the sweep changes.
    const double u = TurnBetween(c.AngleTo(p), c.AngleTo(e), ccw);
    if (u <= ge::kNoArcSweep) return false;
    start = c.AngleTo(p);
    radius = dist;
    sweep = ccw ? u : -u;
  } else {
    const double u = TurnBetween(c.AngleTo(s), c.AngleTo(p), ccw);
    if (u <= ge::kNoArcSweep) return false;
    sweep = ccw ? u : -u;
  }
  FinishChange(old);
  MarkChanged();
  return true;
}

bool GxDbArc::TrimToPoint(const CGePoint& p) { return TrimEnd(p, p); }

bool GxDbArc::TrimToFilletEnd(const CGePoint& p1, const CGePoint& p2) {
  // Of the two candidate points, the one lying closer to this arc is taken as its trim point; a
  // tie goes to p2.
  const bool useP1 = std::fabs(DistanceTo(p1)) < std::fabs(DistanceTo(p2));
  const CGePoint& p = useP1 ? p1 : p2;
  return TrimEnd(p, p);
}

// Adds the pieces to the arc's own block and returns how many were made. The original is not
// removed here. If given, first is cleared at once, so it is null whenever the count is 0.
int GxDbArc::Split(int n, GxDbEntity** first) {
  if (first) *first = nullptr;
  GxDbBlock* b = Block();
  if (n < 2 || n > 1000 || !b) return 0;
  std::vector<CGePoint> pts(static_cast<std::size_t>(n) + 1);
  // n pieces need n + 1 division points, both ends included.
  if (Divide(n, pts.data()) != n + 1) return 0;
  const CGePoint c = Centre();
  const bool ccw = sweep >= 0.0;
  int made = 0;
  for (int i = 0; i < n; ++i) {
    CGeArc rec;
    rec.cx = cx;
    rec.cy = cy;
    rec.radius = c.DistanceTo(pts[i]);
    rec.start = c.AngleTo(pts[i]);
    // Each piece runs from one division point to the next in the arc's direction. A clockwise
    // quarter from π/2 cut in three gives three sweeps of -π/6.
    const double u = TurnBetween(rec.start, c.AngleTo(pts[i + 1]), ccw);
    rec.sweep = ccw ? u : -u;
    if (u <= ge::kNoArcSweep) continue;  // a piece too short to be an arc is left out
    // The mask names the closed and width bits because BlockAddArcRec gives the piece neither a
    // sector nor widths, and flags must not claim otherwise.
    GxDbEntity* part =
        AddDerived(*this, *b, gx::kEntClosed | gx::kEntOwnBit, [&] { return BlockAddArcRec(b, rec); });
    if (!part) continue;
    if (made == 0 && first) *first = part;
    ++made;
  }
  return made;
}

int GxDbArc::Explode(GxDbBlock* target) {
  const GxDrawing* d = Drawing();
  GxDbBlock* b = target ? target : Block();
  // Exploding needs the drawing's option, a registered polyline maker and a block to add to; if
  // one is missing, nothing is made.
  if (!d || !d->explodeCurves || !FindPolylineMaker() || !b) return 0;
  std::vector<CGePoint> pts;
  GetOutline(pts);
  return AddExplodedPolyline(*this, *b, pts.data(), static_cast<int>(pts.size()), sector != 0);
}

int GxDbArc::Offset(double distance, GxDbBlock* target) {
  // A positive distance grows the arc and a negative one shrinks it. With radius 2, a distance of
  // -2 leaves 0 and is refused.
  const double r = radius + distance;
  GxDbBlock* b = target ? target : Block();
  if (r <= 0.0 || IsLocked() || !b) return 0;
  // Never a sector and without widths.
  const GxDbEntity* a = AddDerived(*this, *b, gx::kEntClosed | gx::kEntOwnBit,
                                   [&] { return BlockAddArc(b, Centre(), r, start, sweep); });
  return a ? 1 : 0;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbArc::GetPropCount() const { return kRowCount; }
bool GxDbArc::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRows, kRowCount, row, out); }
bool GxDbArc::GetRowInfo(int row, GxPropRowInfo& out) const { return FillPropRowInfo(kRows, kRowCount, row, out); }

int GxDbArc::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // Double is assumed for all ids handled below; the two bool cases and the unknown id replace it.
  v.type = kPropTypeDouble;
  const CGePoint m = MidPoint();
  switch (id) {
    case kCentreX: v.d = cx; return 1;
    case kCentreY: v.d = cy; return 1;
    case kRadius: v.d = radius; return 1;
    case kStart: v.d = start; return 1;
    case kSweep: v.d = sweep; return 1;
    case kEndAngle: v.d = GetEndAngle(); return 1;
    case kStartX: v.d = StartPoint().x; return 1;
    case kStartY: v.d = StartPoint().y; return 1;
    case kStartWidth: v.d = startWidth; return 1;
    case kMidX: v.d = m.x; return 1;
    case kMidY: v.d = m.y; return 1;
    case kEndX: v.d = EndPoint().x; return 1;
    case kEndY: v.d = EndPoint().y; return 1;
    case kEndWidth: v.d = endWidth; return 1;
    case kArcLength: v.d = std::fabs(sweep) * radius; return 1;
    case kChord: v.d = GetChordLength(); return 1;
    case kArea: v.d = GetSegmentArea(); return 1;
    // Derived from the sign of the sweep. SetProp has no case for it, so the direction is changed
    // through the sweep.
    case kCounterClockwise:
      v.type = kPropTypeBool;
      v.b = sweep >= 0.0;
      return 1;
    case kSector:
      v.type = kPropTypeBool;
      v.b = sector != 0;
      return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// Returns 1 when the id is writable, even if the setter found the value unchanged or refused it.
// Only the radius passes on the setter's answer.
int GxDbArc::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kCentreX: SetCenterX(v.d); return 1;
    case kCentreY: SetCenterY(v.d); return 1;
    case kRadius: return SetRadius(v.d) ? 1 : 0;
    case kStart: SetStartAngle(v.d); return 1;
    case kSweep: SetSweep(v.d); return 1;
    case kStartWidth: SetStartWidth(v.d); return 1;
    case kEndWidth: SetEndWidth(v.d); return 1;
    case kSector: SetSector(v.b); return 1;
    default: return 0;  // read-only and unknown ids
  }
}

bool GxDbArc::PropToText(int id, std::u16string& out) const {
  GxPropValue v;
  switch (id) {
    case kCentreX:
    case kCentreY:
    case kRadius:
    case kStartX:
    case kStartY:
    case kEndX:
    case kEndY:
    case kArcLength:
    case kChord:
    case kArea:
      GetProp(id, v);
      out = FormatLengthOf(*this, v.d);
      return true;
    case kStart:
    case kEndAngle:
      GetProp(id, v);
      out = FormatAngleOf(*this, v.d, true);
      return true;
    // The sweep is formatted with a different last argument from the start and end angles, as it
    // is a signed amount of turning and not a direction.
    case kSweep: out = FormatAngleOf(*this, sweep, false); return true;
    case kSector: out = sector ? u"1" : u"0"; return true;
    default: return false;
  }
}

// True says that the property can be edited as text, not that the value was accepted: a radius of
// 0 is refused by SetRadius and still gives true.
bool GxDbArc::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kCentreX: SetCenterX(LeadingDouble(text)); return true;
    case kCentreY: SetCenterY(LeadingDouble(text)); return true;
    case kRadius: SetRadius(LeadingDouble(text)); return true;
    case kStart: SetStartAngle(ParseAngleOf(*this, text)); return true;
    case kSweep: SetSweep(ParseAngleOf(*this, text)); return true;
    case kSector: SetSector(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}

// ---- Block add -------------------------------------------------------------------------------

GxDbArc* BlockAddArc(GxDbBlock* block, const CGePoint& centre, double radius, double start, double sweep) {
  // Not-a-number and infinite sweeps fail here as well as tiny ones.
  if (!block || !(radius > 0.0) || !(std::fabs(sweep) > ge::kNoArcSweep) || !std::isfinite(sweep)) return nullptr;
  CGeArc rec;
  rec.cx = centre.x;
  rec.cy = centre.y;
  rec.radius = radius;
  rec.start = start;
  // Brings the sweep within a turn: -8 becomes -(8 - 2π), about -1.717.
  rec.CGeArc::SetSweep(sweep);
  return BlockAddArcRec(block, rec);
}

GxDbArc* BlockAddArcRec(GxDbBlock* block, const CGeArc& rec) {
  if (!block) return nullptr;
  // The block takes over the new arc, and the pointer kept here is only borrowed from it.
  auto* a = static_cast<GxDbArc*>(block->AppendEntity(GxDbArc::New(block)));
  if (!a) return nullptr;
  {
    // Setting up goes through the normal setters, which would record and announce every step. The
    // inner braces end both guards before AnnounceAdded, so the addition itself is still made
    // known, with the arc complete.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    a->SetCenter(rec.Centre());
    // A radius the setter would refuse is skipped, and the new arc keeps its default one.
    if (rec.radius > GxDbArc::kMinRadius) a->SetRadius(rec.radius);
    a->SetStartAngle(rec.start);
    a->SetSweep(rec.sweep);
  }
  block->AnnounceAdded(a);
  return a;
}
