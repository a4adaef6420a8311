/*
 * Binds the geometry of CGeEllipse to a drawing entity that can be stored, drawn, picked, snapped
 * to, edited and listed as properties. Edited text passes from PropFromText through SetProp to a
 * setter, which stores the value and, unless reports are suspended, notifies the drawing. Scaling,
 * rotating and mirroring take a snapshot, let the geometry base class change the fields, then
 * compare old with new to report the differences. The closed bit in flags depends on sweep and
 * sector, so code that changes either has to bring it up to date afterwards.
 */
#include "engine/entities/ellipse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/block_add.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"
#include "shared/util/qv_stream.h"

namespace {
// Ids below 5100 are handed to the base entity by GetProp and SetProp, so new ids here must stay
// at or above that number.
enum EllipseProp : int {
  kCentreX = 5261,
  kCentreY = 5262,
  kRadiusA = 5264,
  kRadiusB = 5265,
  kRatio = 5266,
  kRotation = 5267,
  kStart = 5268,
  kSweep = 5269,
  kEndAngle = 5270,
  kStartX = 5271,
  kStartY = 5272,
  kEndX = 5273,
  kEndY = 5274,
  kLength = 5276,
  kArea = 5277,
  kFull = 5278,
  kCounterClockwise = 5279,
  kSector = 5282,
};

// The position in this table is the row number, so the sector row is 16. Rows marked read-only
// hold derived values that SetProp refuses; kFull and kCounterClockwise can be read by id but have
// no row.
const GxPropRowDef kRows[] = {
    {0, kPropTypeNone, u"PROP_ELLIPSE", 0, 0},
    {kCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kStartX, kPropTypeDouble, u"PROP_XSTA", kEditValue, kPropRowReadOnly},
    {kStartY, kPropTypeDouble, u"PROP_YSTA", kEditValue, kPropRowReadOnly},
    {kEndX, kPropTypeDouble, u"PROP_XEND", kEditValue, kPropRowReadOnly},
    {kEndY, kPropTypeDouble, u"PROP_YEND", kEditValue, kPropRowReadOnly},
    {kRadiusA, kPropTypeDouble, u"PROP_ELL_R1", kEditValue, 0},
    {kRadiusB, kPropTypeDouble, u"PROP_ELL_R2", kEditValue, 0},
    {kRatio, kPropTypeDouble, u"PROP_ELL_RATIO", kEditValue, 0},
    {kRotation, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kStart, kPropTypeDouble, u"PROP_ANGSTA", kEditValue, 0},
    {kSweep, kPropTypeDouble, u"PROP_ANGARC", kEditValue, 0},
    {kEndAngle, kPropTypeDouble, u"PROP_ANGEND", kEditValue, kPropRowReadOnly},
    {kLength, kPropTypeDouble, u"PROP_LENGTH", kEditValue, kPropRowReadOnly},
    {kArea, kPropTypeDouble, u"PROP_AREA", kEditValue, kPropRowReadOnly},
    {kSector, kPropTypeBool, u"PROP_SECTOR", kEditTwoState, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

}  // namespace

// The unit radii also serve as the fallback in LoadData when a record holds an unusable radius.
GxDbEllipse::GxDbEllipse(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeEllipse) {
  a = 1.0;
  b = 1.0;
  flags |= gx::kEntClosed;
}

// An arc counts as closed when it is a sector, because its two radii complete the outline.
void GxDbEllipse::UpdateClosedFlag() {
  if (IsFull() || sector) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  }
}

// The call needs its qualifier because the GetGeom(void*) of this class hides the base version.
CGeEllipse::Geom GxDbEllipse::CurrentGeom() const {
  CGeEllipse::Geom g{};
  CGeEllipse::GetGeom(g);
  return g;
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbEllipse::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // LoadData reads the values back in this same order, so a change here needs the matching change
  // there.
  for (double v : {cx, cy, a, b, rotation, start, sweep}) s.WriteDouble(v);
  s.WriteByte(sector ? 1 : 0);
  return !s.HasError();
}

bool GxDbEllipse::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  ReadCentreRecord(s, *this, cx, cy);
  double ra = 0, rb = 0, rot = 0, st = 0, sw = 0;
  std::uint8_t sec = 0;
  s.ReadDouble(ra);
  s.ReadDouble(rb);
  s.ReadDouble(rot);
  s.ReadDouble(st);
  s.ReadDouble(sw);
  s.ReadByte(sec);
  // The radii are accepted as a pair: if one is zero, negative or NaN, both keep their present
  // values, which are 1 and 1 for a newly constructed ellipse.
  if (ra > 0.0 && rb > 0.0) {
    a = ra;
    b = rb;
  }
  rotation = NormalizeAngle(rot);
  start = NormalizeAngle(st);
  sector = sec ? 1 : 0;
  // SetSweep has to come after start and sector are stored, since a sweep that means a full
  // ellipse may reset both. The closed flag follows last because it depends on the result.
  CGeEllipse::SetSweep(sw);
  UpdateClosedFlag();
  return !s.HasError();
}

GxDbEntity* GxDbEllipse::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbEllipse(target);
  // The assignment covers just the CGeEllipse part, so the closed bit of the copy is worked out
  // again from the copied sweep and sector.
  static_cast<CGeEllipse&>(*c) = *this;
  c->UpdateClosedFlag();
  return c;
}

// ---- Geometry ------------------------------------------------------------------------------

int GxDbEllipse::Resolution(const GxPaintBuf& buf) const {
  // A positive request wins outright. A request of zero, or a pixel size of zero, takes the
  // drawing's own setting, and a negative pixel size gives the finest step.
  if (buf.curveRes > 0) return buf.curveRes;
  if (buf.curveRes == 0 || buf.pixelSize == 0.0) return DrawingCurveRes(*this);
  if (buf.pixelSize < 0.0) return 512;
  // The larger radius decides, so a long thin ellipse still gets enough segments along its long
  // side. A radius of 20 pixels gives 16 segments, 21 gives 32.
  const std::uint64_t p = LengthToPixelCount(std::max(a, b), buf.inserts, buf.pixelSize);
  if (p <= 20) return 16;
  if (p <= 60) return 32;
  if (p <= 180) return 64;
  if (p <= 540) return 128;
  if (p <= 1200) return 256;
  return 512;
}

void GxDbEllipse::Tessellate(GxPaintBuf& buf) const {
  CGePoint pts[kMaxCurvePoints + 2];
  const int n = GetPoints(pts, Resolution(buf));
  // An open arc passes no run flags, while a full ellipse or a sector is drawn as a closed run.
  buf.AddRun(pts, n, IsFull() || sector ? ClosedRunFlags(*this) : 0);
  FinishTessellation(buf);
}

double GxDbEllipse::UpdateExtents() {
  GxExtents box;
  GetExtents(box);
  return StoreExtents(*this, box);
}

bool GxDbEllipse::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  return HitRect(rect, crossing, inside);
}

// Works on the stored extents, so UpdateExtents must have run since the last change of shape. The
// cheap box tests come before the exact ones.
bool GxDbEllipse::HitRect(const GxExtents& rect, bool crossing, bool insideClick) const {
  if (rect.Contains(extents)) return true;
  if (crossing && extents.Overlaps(rect) && CrossesRect(rect)) return true;
  // From here on the rectangle is treated as a click at its centre, and only a full ellipse can be
  // picked by its inside.
  if (!insideClick || !IsFull()) return false;
  const CGePoint c = rect.Centre();
  const GxSelOptions& opt = EngineCtx().selOptions;
  if (!extents.ContainsPointStrictly(c) || !opt.pickInPolygon || !ContainsPoint(c)) return false;
  // With pickInPolygonFilled set, a click inside counts only if the ellipse is filled.
  return !(opt.pickInPolygonFilled && !(flags & gx::kEntFilled));
}

bool GxDbEllipse::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  const CGePoint c = Centre();
  // On a full ellipse the start and end coincide, so no end point is offered.
  if ((q.modes & 2) && !IsFull()) {
    pick.Offer(2, StartPoint());
    pick.Offer(2, EndPoint());
  }
  if (q.modes & 8) pick.Offer(8, c);
  if (q.modes & 256) {
    CGePoint axes[4];
    GetAxisPoints(axes);  // +a, -a, +b, -b
    // Visits the axis ends in turn round the ellipse (+a, +b, -a, -b) and leaves out those that
    // the arc does not reach.
    for (int i : {0, 2, 1, 3})
      if (IsDirectionInArc(axes[i])) pick.Offer(256, axes[i]);
  }
  if (q.modes & 16) {
    if (IsDirectionInArc(q.cursor)) {
      // GetPointAtAngle measures from the first axis, so rotation is taken off the direction to
      // the cursor. The result lies on the ray from the centre through the cursor, which is in
      // general not the nearest point of the curve.
      pick.Offer(16, GetPointAtAngle(c.AngleTo(q.cursor) - rotation));
    } else {
      for (const CGePoint& p : {c, StartPoint()})
        if (q.cursor.DistanceTo(p) <= q.aperture) pick.Offer(16, p);
    }
  }
  // The foot of the perpendicular is found on a polyline of the curve at resolution 256, so it is
  // a close approximation. Without a from point nothing is offered.
  if ((q.modes & 64) && q.hasFrom) {
    CGePoint pts[kMaxCurvePoints + 2];
    const int n = GetPoints(pts, 256);
    CGePolyline list;
    list.SetFromPoints(pts, static_cast<std::size_t>(n), false);
    CGePoint foot;
    if (list.GetPerpendicularPoint(q.from, q.cursor, q.aperture / 2, foot)) pick.Offer(64, foot);
  }
  return pick.WriteTo(q);
}

bool GxDbEllipse::GetGeom(void* buffer) const {
  const std::size_t n = PutGeomDoubles(buffer, {cx, cy, a, b, rotation, start, sweep});
  // The seven doubles fill 56 bytes and n is the offset behind them, so the sector byte completes
  // the 57 of kGeomSize. The caller's buffer must hold that many.
  static_cast<std::uint8_t*>(buffer)[n] = sector;
  return true;
}

bool GxDbEllipse::SetGeom(const void* buffer) {
  // The list must keep the order used in GetGeom, or values would land in the wrong fields.
  const std::size_t n = TakeGeomDoubles(buffer, {&cx, &cy, &a, &b, &rotation, &start, &sweep});
  sector = static_cast<const std::uint8_t*>(buffer)[n];
  return true;
}

// Grip 0 is the centre, 1 the rotation, 2 to 5 the axis ends in GetAxisPoints order, 6 and 7 the
// ends of the arc. Angles given out include the rotation, so they are directions in the drawing.
bool GxDbEllipse::GetGrip(int key, GxGrip& grip) const {
  StartGrip(*this, key, grip);
  const CGePoint c = Centre();
  CGePoint axes[4];
  GetAxisPoints(axes);
  switch (key) {
    case 0: grip.point = grip.basePoint = c; break;
    case 1:
      grip.point = grip.basePoint = c;
      grip.kind = 1;
      grip.angle = rotation;
      break;
    case 2:
    case 3:
    case 4:
    case 5: grip.point = grip.basePoint = axes[key - 2]; break;
    case 6:
      grip.point = StartPoint();
      grip.basePoint = c;
      grip.kind = 2;
      grip.angle = start + rotation;
      break;
    case 7:
      grip.point = EndPoint();
      grip.basePoint = c;
      grip.kind = 3;
      grip.angle = GetEndAngle() + rotation;
      break;
    default: return false;
  }
  return true;
}

// Takes the same keys as GetGrip. The rotation grip uses the angle; the others use the point.
bool GxDbEllipse::PutGrip(int key, const CGePoint& p, double angle, int) {
  const CGePoint c = Centre();
  switch (key) {
    case 0: SetCenter(p); break;
    case 1: SetRotation(angle); break;
    case 2:
    // Both ends of an axis set the same radius, measured as the plain distance from the centre to
    // the point, so the axis does not turn.
    case 3: SetMajorRadius(c.DistanceTo(p)); break;
    case 4:
    case 5: SetMinorRadius(c.DistanceTo(p)); break;
    case 6: {
      // The end direction must be read before the start changes, because the end is start plus
      // sweep and would move along with it. With the end at 90 degrees and the start dragged to
      // 180, the sweep becomes 90 - 180 = -90, wrapped to 270.
      const double endDir = c.AngleTo(EndPoint());
      const double pDir = c.AngleTo(p);
      const bool ccw = sweep >= 0.0;
      SetStartAngle(pDir - rotation);
      // A clockwise arc measures the other way and negates the result, so dragging never reverses
      // its direction.
      SetArcAngle(ccw ? WrapAngle(endDir - pDir) : -WrapAngle(pDir - endDir));
      break;
    }
    case 7: {
      const double startDir = c.AngleTo(StartPoint());
      const double pDir = c.AngleTo(p);
      // The start stays fixed. A full ellipse has sweep 0 and counts as counterclockwise, so
      // dragging this grip opens it into an arc.
      SetArcAngle(sweep >= 0.0 ? WrapAngle(pDir - startDir) : -WrapAngle(startDir - pDir));
      break;
    }
    default: return false;
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbEllipse::FinishChange(const CGeEllipse::Geom& old) {
  // While reports are suspended the geometry still changes, but neither the notifications nor the
  // changed flag follow.
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbEllipse::Move(const CGePoint& v) { MoveCentreReported(*this, cx, cy, v, kCentreX, kCentreY); }

void GxDbEllipse::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would collapse the ellipse, so the call is ignored before anything is touched.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  // The qualifier is essential here and in Rotate and Mirror: without it the method would call
  // itself without end.
  CGeEllipse::Scale(base, sx, sy);
  FinishChange(old);
}

void GxDbEllipse::Rotate(const CGePoint& centre, double angle) {
  const Geom old = CurrentGeom();
  CGeEllipse::Rotate(centre, angle);
  FinishChange(old);
}

void GxDbEllipse::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGeEllipse::Mirror(p1, p2);
  FinishChange(old);
}

// Expects the fields to hold their new values already. Each value that differs from the snapshot
// gets its own notification, while hatches and the changed flag are updated in any case.
void GxDbEllipse::ReportChanges(const CGeEllipse::Geom& old) {
  GxDrawing* d = Drawing();
  const std::pair<int, std::pair<double, double>> values[] = {
      {kCentreX, {old.cx, cx}}, {kCentreY, {old.cy, cy}},   {kRotation, {old.rotation, rotation}},
      {kRadiusA, {old.a, a}},   {kRadiusB, {old.b, b}},     {kStart, {old.start, start}},
      {kSweep, {old.sweep, sweep}}};
  for (const auto& [id, v] : values)
    if (v.first != v.second) NotifyEntPropDouble(d, this, id, v.first, v.second);
  if (old.sector != sector) NotifyEntPropBool(d, this, kSector, old.sector != 0, sector != 0);
  UpdateAssocHatches(this);
  flags |= gx::kEntChanged;
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbEllipse::StoreDouble(double& field, double value, int id) {
  // The value is stored even while reports are suspended. The result says whether it differed from
  // the old one, and an equal value causes no report.
  const double old = field;
  field = value;
  if (old == value) return false;
  if (!ReportsSuspended()) {
    UpdateAssocHatches(this);
    NotifyEntPropDouble(Drawing(), this, id, old, value);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbEllipse::SetCenter(const CGePoint& p) {
  if (p.x == cx && p.y == cy) return false;
  // Each coordinate reports for itself, so a move along x alone sends one notification and a
  // diagonal one sends two.
  StoreDouble(cx, p.x, kCentreX);
  StoreDouble(cy, p.y, kCentreY);
  return true;
}

// A radius that is zero, negative or NaN fails the first test and leaves the field alone.
bool GxDbEllipse::SetMajorRadius(double r) { return r > 0.0 && StoreDouble(a, r, kRadiusA); }
bool GxDbEllipse::SetMinorRadius(double r) { return r > 0.0 && StoreDouble(b, r, kRadiusB); }

bool GxDbEllipse::SetRatio(double k) {
  if (k < 0.0) return false;
  // The ratio changes only b and is not limited to 1: with a = 1, a ratio of 2 gives b = 2. Zero
  // is taken as 1 and makes a circle.
  return StoreDouble(b, (k == 0.0 || k == 1.0) ? a : k * a, kRadiusB);
}

bool GxDbEllipse::SetRotation(double angle) { return StoreDouble(rotation, NormalizeAngle(angle), kRotation); }
bool GxDbEllipse::SetStartAngle(double angle) { return StoreDouble(start, NormalizeAngle(angle), kStart); }

bool GxDbEllipse::SetArcAngle(double s) {
  const double old = sweep;
  CGeEllipse::SetSweep(s);  // the full-ellipse rule may also reset start and sector
  if (ReportsSuspended()) return old != sweep;
  // Runs before the comparison so that the closed flag is right even when the sweep turns out
  // unchanged. A reset of start or sector is not reported separately.
  UpdateClosedFlag();
  if (old == sweep) return false;
  UpdateAssocHatches(this);
  NotifyEntPropDouble(Drawing(), this, kSweep, old, sweep);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbEllipse::SetSector(bool on) {
  // After this test the old value is known to be !on, which the notification below relies on.
  if ((sector != 0) == on) return false;
  sector = on ? 1 : 0;
  UpdateClosedFlag();
  if (!ReportsSuspended()) {
    UpdateAssocHatches(this);
    NotifyEntPropBool(Drawing(), this, kSector, !on, on);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbEllipse::GetSideDistance(const CGePoint& p, double& distance) const {
  const CGePoint c = Centre();
  // Finds the curve point in the same direction as p, so that the two distances from the centre
  // can be compared. With a = 2, b = 1 and p = (0, 2) they are 2 and 1, giving 2 * 2 - 2 = 2;
  // points inside give a negative result.
  const CGePoint q = GetPointAtAngle(c.AngleTo(p) - rotation);
  const double dq = c.DistanceTo(q);
  distance = dq > 0.0 ? a * (c.DistanceTo(p) / dq) - a : 0.0;
  return distance != 0.0;
}

// ---- Explode and offset -----------------------------------------------------------------------

int GxDbEllipse::Explode(GxDbBlock* target) {
  // Ellipses explode whatever the drawing's option for circles and arcs says.
  GxDbBlock* blk = target ? target : Block();
  // Needs a registered polyline maker as well as a block to add to; otherwise nothing is made and
  // the count is 0.
  if (!FindPolylineMaker() || !blk) return 0;
  CGePoint pts[kMaxCurvePoints + 2];
  const int n = GetPoints(pts, DrawingCurveRes(*this));
  return AddExplodedPolyline(*this, *blk, pts, n, IsFull() || sector);
}

int GxDbEllipse::Offset(double distance, GxDbBlock* target) {
  // Adding the distance to both radii yields another ellipse, which only approximates a true
  // parallel curve. A negative distance that uses up either radius makes nothing.
  const double ra = a + distance, rb = b + distance;
  GxDbBlock* blk = target ? target : Block();
  if (ra <= 0.0 || rb <= 0.0 || !blk) return 0;
  // The flag is raised just for the add, as the new ellipse still lacks its copied properties and
  // sector; AnnounceMade follows once they are in place. It is lowered before the null test, so a
  // failed add cannot leave it set.
  blk->skipAddReport = 1;
  GxDbEllipse* e = BlockAddEllipse(blk, Centre(), ra, rb, rotation, start, sweep);
  blk->skipAddReport = 0;
  if (!e) return 0;
  CopyDerivedProps(*this, *e);
  e->sector = sector;
  // BlockAddEllipse clears the closed bit of an arc, so it must be set again if the copy is a
  // sector.
  e->UpdateClosedFlag();
  AnnounceMade(*e);
  return 1;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbEllipse::GetPropCount() const { return kRowCount; }
bool GxDbEllipse::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRows, kRowCount, row, out); }

bool GxDbEllipse::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kRows, kRowCount, row, out)) return false;
  // The table is shared by all ellipses, so a restriction that depends on the object is added
  // here: a full ellipse has no sector to switch.
  if (out.id == kSector && IsFull()) out.flags |= kPropRowReadOnly;
  return true;
}

int GxDbEllipse::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v.type = kPropTypeDouble;
  switch (id) {
    case kCentreX: v.d = cx; return 1;
    case kCentreY: v.d = cy; return 1;
    case kRadiusA: v.d = a; return 1;
    case kRadiusB: v.d = b; return 1;
    case kRatio: v.d = a != 0.0 ? b / a : 0.0; return 1;
    case kRotation: v.d = rotation; return 1;
    case kStart: v.d = start; return 1;
    case kSweep: v.d = sweep; return 1;
    case kEndAngle: v.d = GetEndAngle(); return 1;
    case kStartX: v.d = StartPoint().x; return 1;
    case kStartY: v.d = StartPoint().y; return 1;
    case kEndX: v.d = EndPoint().x; return 1;
    case kEndY: v.d = EndPoint().y; return 1;
    case kLength: v.d = GetLength(); return 1;
    case kArea: v.d = GetArea(); return 1;
    case kFull:
    case kCounterClockwise:
    case kSector:
      v.type = kPropTypeBool;
      // A full ellipse has sweep 0 and therefore reads as counterclockwise.
      v.b = id == kFull ? IsFull() : id == kSector ? sector != 0 : sweep >= 0.0;
      return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// Returns 1 for an id that can be written, even if the setter ignores the value, and 0 for derived
// ones such as the end angle.
int GxDbEllipse::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kCentreX: SetCenterX(v.d); return 1;
    case kCentreY: SetCenterY(v.d); return 1;
    case kRadiusA: SetMajorRadius(v.d); return 1;
    case kRadiusB: SetMinorRadius(v.d); return 1;
    case kRatio: SetRatio(v.d); return 1;
    case kRotation: SetRotation(v.d); return 1;
    case kStart: SetStartAngle(v.d); return 1;
    case kSweep: SetArcAngle(v.d); return 1;
    case kSector: SetSector(v.b); return 1;
    default: return 0;
  }
}

bool GxDbEllipse::PropToText(int id, std::u16string& out) const {
  GxPropValue v;
  switch (id) {
    case kCentreX:
    case kCentreY:
    case kRadiusA:
    case kRadiusB:
    case kStartX:
    case kStartY:
    case kEndX:
    case kEndY:
    case kLength:
    case kArea:
      GetProp(id, v);
      out = FormatLengthOf(*this, v.d);
      return true;
    case kRatio:
      GetProp(id, v);
      // The drawing's scale format needs a drawing; without one the ratio is written like a
      // length.
      out = Drawing() ? Drawing()->FormatScale(v.d) : FormatLengthOf(*this, v.d);
      return true;
    case kRotation:
    case kStart:
    case kEndAngle:
      GetProp(id, v);
      out = FormatAngleOf(*this, v.d, true);
      return true;
    case kSweep: out = FormatAngleOf(*this, sweep, false); return true;
    case kSector: out = sector ? u"1" : u"0"; return true;
    default: return false;
  }
}

// True means that the id accepts text, not that the value was changed.
bool GxDbEllipse::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kCentreX:
    case kCentreY:
    case kRadiusA:
    case kRadiusB:
    case kRatio: SetProp(id, GxPropValue::Double(LeadingDouble(text))); return true;
    case kRotation:
    case kStart:
    case kSweep: SetProp(id, GxPropValue::Double(ParseAngleOf(*this, text))); return true;
    case kSector: SetSector(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}

// ---- Block add -------------------------------------------------------------------------------

GxDbEllipse* BlockAddEllipse(GxDbBlock* block, const CGePoint& centre, double a, double b, double rotation,
                             double start, double sweep) {
  // Writing the tests as !(a > 0.0) rejects NaN along with zero and negative radii.
  if (!block || !(a > 0.0) || !(b > 0.0) || !std::isfinite(sweep)) return nullptr;
  auto* e = static_cast<GxDbEllipse*>(block->AppendEntity(GxDbEllipse::New(block)));
  if (!e) return nullptr;
  // The fields are written directly, not through the setters, so no change is reported for an
  // ellipse that has not been announced yet.
  e->cx = centre.x;
  e->cy = centre.y;
  e->a = a;
  e->b = b;
  e->rotation = NormalizeAngle(rotation);
  e->start = NormalizeAngle(start);
  // Comes after start because the full-ellipse rule may reset it.
  e->CGeEllipse::SetSweep(sweep);
  if (e->sweep == 0.0) e->sector = 0;
  e->flags |= gx::kEntClosed;
  if (e->sweep != 0.0) e->flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  // The extents are brought up to date before the ellipse is announced.
  e->UpdateExtents();
  block->AnnounceAdded(e);
  return e;
}
