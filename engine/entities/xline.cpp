/*
 * Implements a construction line, endless both ways or a ray from its base point, held as a base
 * point, an angle and a ray flag. Transforms and SetBasePoint copy the old geometry, write the new
 * one and let ReportChanges announce the differences, unless reports are suspended; the
 * single-value setters report their own property. Property access by id ends in those same
 * setters. Picking and snapping derive what they need from the base and angle on each call.
 */
#include "engine/entities/xline.h"

#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/entities/block_add.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/util/qv_stream.h"

namespace {
// Ids below 5100 belong to the base entity; GetProp and SetProp pass them on. The two direction
// values are computed from the angle and have no setter here.
enum XlineProp : int {
  kBaseX = 5151,
  kBaseY = 5152,
  kAngle = 5154,
  kDirX = 5155,
  kDirY = 5156,
  kRay = 5157,
};

// The position in this table is the row number that GetPropRow and GetRowInfo take, and kRowCount
// follows its length. The first row has id 0 and no type, so it carries only a title.
const GxPropRowDef kRows[] = {
    {0, kPropTypeNone, u"PROP_XLINE", 0, 0},
    {kBaseX, kPropTypeDouble, u"PROP_XBASE", kEditValue, 0},
    {kBaseY, kPropTypeDouble, u"PROP_YBASE", kEditValue, 0},
    {kAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kDirX, kPropTypeDouble, u"PROP_XLINE_DIRX", kEditValue, kPropRowReadOnly},
    {kDirY, kPropTypeDouble, u"PROP_XLINE_DIRY", kEditValue, kPropRowReadOnly},
    {kRay, kPropTypeBool, u"PROP_XLINE_RAY", kEditTwoState, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// Length of the stand-in segment of a hit test, in screen pixels.
constexpr double kHitPixels = 1000000.0;
}  // namespace

GxDbXline::GxDbXline(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeXline) {}

// LoadData reads the fields in this order, so the two must change together, with a version test
// for files already written.
bool GxDbXline::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteDouble(bx);
  s.WriteDouble(by);
  s.WriteDouble(angle);
  s.WriteByte(ray ? 1 : 0);
  return !s.HasError();
}

bool GxDbXline::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  s.ReadDouble(bx);
  s.ReadDouble(by);
  if (v >= gx::kVersionElevation) {
    s.ReadDouble(angle);
  } else {
    // Older files keep the elevation here and a 3-D direction vector.
    double vx = 0, vy = 0, vz = 0;
    s.ReadDouble(z);
    s.ReadDouble(vx);
    s.ReadDouble(vy);
    s.ReadDouble(vz);
    // Only the direction in the plane survives: vz and the vector's length are dropped, so (0, 2,
    // 5) and (0, 1, 0) give the same angle.
    angle = VectorAngle({vx, vy});
  }
  // Files before version 38 have no ray byte and load as full lines.
  ray = 0;
  if (v >= 38) {
    std::uint8_t b = 0;
    s.ReadByte(b);
    ray = b ? 1 : 0;
  }
  return !s.HasError();
}

GxDbEntity* GxDbXline::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbXline(target);
  // Copies the geometry part only; the base entity's fields are not assigned here, nor is the
  // clone appended to the target.
  static_cast<CGeXline&>(*c) = *this;
  return c;
}

// An endless line has no finite box, so the stored one is just the base point.
double GxDbXline::UpdateExtents() { return StoreExtents(*this, {bx, by, bx, by}); }

// A window can never hold an endless line whole, so the crossing and inside flags are ignored: a
// base point in the box or a line passing through it is a hit.
bool GxDbXline::HitTest(const GxExtents& r, bool, bool) {
  if (bx >= r.xMin && bx <= r.xMax && by >= r.yMin && by <= r.yMax) return true;
  // The length follows the zoom: at 0.01 units per pixel the segment reaches 10,000 units from the
  // base, to both sides for a line and forward only for a ray.
  const double len = kHitPixels * ViewPixelSize();
  double c = 0, s = 0;
  GeCosSin(angle, c, s);
  const CGePoint from = IsRay() ? Base() : CGePoint{bx - len * c, by - len * s};
  const CGePoint to{bx + len * c, by + len * s};
  return r.HitSegment(CGeLine(from, to));
}

// Works in a frame turned by minus the angle about the base, where the line is the horizontal y =
// by. The nearest point and the foot of a perpendicular then only need the x of the cursor or
// start point, and are turned back afterwards.
bool GxDbXline::GetSnapPoints(GxOsnapQuery& q) {
  const CGePoint base = Base();
  CGePoint cur;
  q.cursor.GetRotated(cur, base, -angle);
  bool haveNearest = false;
  CGePoint nearest;
  if (q.modes & 16) {
    nearest = {cur.x, by};
    // A ray has nothing behind its base: with the base at x = 0 and the cursor at x = -3, the
    // nearest point is the base.
    if (IsRay() && nearest.x < bx) nearest.x = bx;
    RotatePoint(nearest, base, angle);
    haveNearest = true;
  }
  struct Candidate {
    std::uint32_t kind;
    CGePoint p;
  };
  // Room for the two exact candidates, a ray's base and the perpendicular foot; another kind needs
  // a larger array.
  Candidate list[2];
  int count = 0;
  if ((q.modes & 2) && IsRay()) list[count++] = {2, base};
  if ((q.modes & 64) && q.hasFrom) {
    CGePoint from;
    q.from.GetRotated(from, base, -angle);
    // A start point on the line is its own foot and gives no perpendicular, so none is offered.
    if (std::fabs(from.y - by) > 1e-4) {
      CGePoint foot{from.x, by};
      RotatePoint(foot, base, angle);
      list[count++] = {64, foot};
    }
  }
  // The nearest point is normally at least as close to the cursor as the exact points on the line
  // and would hide them. When one of those is within the aperture, the nearest point is offered at
  // distance 1e9 and wins only if nothing else does.
  bool exactNear = false;
  for (int i = 0; i < count; ++i)
    if (q.cursor.DistanceTo(list[i].p) <= q.aperture) exactNear = true;
  SnapPicker pick(q.cursor);
  if (haveNearest) pick.OfferAt(16, nearest, exactNear ? 1e9 : q.cursor.DistanceTo(nearest));
  for (int i = 0; i < count; ++i) pick.Offer(list[i].kind, list[i].p);
  return pick.WriteTo(q);
}

bool GxDbXline::GetGeom(void* buffer) const {
  // Clears the whole buffer, which must hold kGeomSize bytes, so that any bytes behind the flag
  // have a defined value.
  std::memset(buffer, 0, kGeomSize);
  const std::size_t n = PutGeomDoubles(buffer, {bx, by, angle});
  static_cast<std::uint8_t*>(buffer)[n] = ray ? 1 : 0;
  return true;
}

// Mirrors GetGeom's layout, with the flag right after the doubles. The angle is stored as given,
// and nothing is reported from here.
bool GxDbXline::SetGeom(const void* buffer) {
  const std::size_t n = TakeGeomDoubles(buffer, {&bx, &by, &angle});
  ray = static_cast<const std::uint8_t*>(buffer)[n] ? 1 : 0;
  return true;
}

// Both grips sit on the base point: key 0 moves the line, key 1 turns it and carries the current
// angle.
bool GxDbXline::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 1) return false;
  StartGrip(*this, key, grip);
  grip.point = grip.basePoint = Base();
  grip.kind = key == 1 ? 1 : 0;
  if (key == 1) grip.angle = angle;
  return true;
}

bool GxDbXline::PutGrip(int key, const CGePoint& p, double a, int) {
  if (key == 0) {
    SetBasePoint(p);
    return true;
  }
  if (key == 1) {
    SetAngle(a);
    return true;
  }
  return false;
}

void GxDbXline::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  SetBasePoint({bx + v.x, by + v.y});
}

// Only the base moves, as an endless line has no length to scale. About (1, 1) with factors 2, a
// base at (3, 1) goes to (5, 1). A zero factor is ignored.
void GxDbXline::Scale(const CGePoint& c, double sx, double sy) {
  if (sx == 0.0 || sy == 0.0) return;
  SetBasePoint({c.x + (bx - c.x) * sx, c.y + (by - c.y) * sy});
}

void GxDbXline::Rotate(const CGePoint& c, double a) {
  // The copy must be taken before the fields change, since ReportChanges compares against it.
  const CGeXline old = *this;
  CGePoint p = Base();
  RotatePoint(p, c, a);
  bx = p.x;
  by = p.y;
  angle = NormalizeAngle(angle + a);
  if (!ReportsSuspended()) ReportChanges(old);
}

// Mirrors the base and a second point one unit along the line, then reads the new angle from the
// pair. A line pointing up from the origin has (0, 1) as second point; about the x axis that
// becomes (0, -1) and the line points down.
void GxDbXline::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const CGeXline old = *this;
  CGePoint p = Base(), q = GetSecondPoint();
  MirrorPointAboutLine(p, p1, p2);
  MirrorPointAboutLine(q, p1, p2);
  bx = p.x;
  by = p.y;
  angle = p.AngleTo(q);
  if (!ReportsSuspended()) ReportChanges(old);
}

// Without a target the copy goes to the line's own block; with neither, the result is 0. At angle
// 0 a distance of 2 lowers the base by 2, and a negative distance goes to the other side.
int GxDbXline::Offset(double distance, GxDbBlock* target) {
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  double c = 0, s = 0;
  GeCosSin(angle, c, s);
  // To the right of the direction for a positive distance.
  const CGePoint base{bx + s * distance, by - c * distance};
  return AddDerived(*this, *b, 0, [&] { return BlockAddXline(b, base, angle, IsRay()); }) ? 1 : 0;
}

// ---- Setters and reports -------------------------------------------------------------------

bool GxDbXline::SetBaseX(double x) {
  if (x == bx) return false;
  const double old = bx;
  bx = x;
  ReportDouble(this, kBaseX, old, x);
  return true;
}

bool GxDbXline::SetBaseY(double y) {
  if (y == by) return false;
  const double old = by;
  by = y;
  ReportDouble(this, kBaseY, old, y);
  return true;
}

// Compares after normalizing, so the result is true only when the stored angle changed.
bool GxDbXline::SetAngle(double a) {
  const double old = angle;
  angle = NormalizeAngle(a);
  ReportDouble(this, kAngle, old, angle);
  return old != angle;
}

bool GxDbXline::SetDirection(const CGePoint& v) { return SetAngle(VectorAngle(v)); }

bool GxDbXline::SetRay(bool on) {
  if (IsRay() == on) return false;
  ray = on ? 1 : 0;
  // The equal case has already returned, so the old value is the opposite of the new one.
  ReportBool(this, kRay, !on, on);
  return true;
}

void GxDbXline::SetBasePoint(const CGePoint& p) {
  const CGeXline old = *this;
  bx = p.x;
  by = p.y;
  if (!ReportsSuspended()) ReportChanges(old);
}

// Compares exactly and reports in the order x, y, angle, ray. It does not test for suspended
// reports itself; callers do that first.
void GxDbXline::ReportChanges(const CGeXline& old) {
  GxDrawing* d = Drawing();
  if (old.bx != bx) NotifyEntPropDouble(d, this, kBaseX, old.bx, bx);
  if (old.by != by) NotifyEntPropDouble(d, this, kBaseY, old.by, by);
  if (old.angle != angle) NotifyEntPropDouble(d, this, kAngle, old.angle, angle);
  if ((old.ray != 0) != IsRay()) NotifyEntPropBool(d, this, kRay, old.ray != 0, IsRay());
}

CGePoint GxDbXline::GetDirection() const {
  double c = 0, s = 0;
  GeCosSin(angle, c, s);
  return {c, s};
}

CGePoint GxDbXline::GetSecondPoint() const {
  const CGePoint d = GetDirection();
  return {bx + d.x, by + d.y};
}

// The distance is written in either case; false means that the point lies exactly on the line and
// has no side.
bool GxDbXline::GetSideDistance(const CGePoint& p, double& distance) const {
  distance = CGeLine(Base(), GetSecondPoint()).SignedDistance(p);
  return distance != 0.0;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbXline::GetPropCount() const { return kRowCount; }
bool GxDbXline::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRows, kRowCount, row, out); }
bool GxDbXline::GetRowInfo(int row, GxPropRowInfo& out) const { return FillPropRowInfo(kRows, kRowCount, row, out); }

int GxDbXline::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v.type = kPropTypeDouble;
  switch (id) {
    case kBaseX: v.d = bx; return 1;
    case kBaseY: v.d = by; return 1;
    case kAngle: v.d = angle; return 1;
    case kDirX: v.d = GetDirection().x; return 1;
    case kDirY: v.d = GetDirection().y; return 1;
    case kRay:
      v.type = kPropTypeBool;
      v.b = IsRay();
      return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// Returns 1 for a known id even when the value stays the same. The read-only direction ids end in
// the default case.
int GxDbXline::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kBaseX: SetBaseX(v.d); return 1;
    case kBaseY: SetBaseY(v.d); return 1;
    case kAngle: SetAngle(v.d); return 1;
    case kRay: SetRay(v.b); return 1;
    default: return 0;
  }
}

bool GxDbXline::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kBaseX: out = FormatLengthOf(*this, bx); return true;
    case kBaseY: out = FormatLengthOf(*this, by); return true;
    case kAngle: out = FormatAngleOf(*this, angle, true); return true;
    case kDirX:
    case kDirY: {
      const double v = id == kDirX ? GetDirection().x : GetDirection().y;
      // A direction component is a plain number between -1 and 1, so the drawing's scale format is
      // used; without a drawing the length format stands in.
      out = Drawing() ? Drawing()->FormatScale(v) : FormatLengthOf(*this, v);
      return true;
    }
    case kRay: out = IsRay() ? u"1" : u"0"; return true;
    default: return false;
  }
}

bool GxDbXline::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kBaseX: SetBaseX(LeadingDouble(text)); return true;
    case kBaseY: SetBaseY(LeadingDouble(text)); return true;
    case kAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    // Any integer but 0 makes a ray, so "2" has the same effect as "1".
    case kRay: SetRay(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}

// ---- Block add -------------------------------------------------------------------------------

GxDbXline* BlockAddXline(GxDbBlock* block, const CGePoint& base, double angle, bool ray) {
  if (!block) return nullptr;
  auto* x = static_cast<GxDbXline*>(block->AppendEntity(GxDbXline::New(block)));
  if (!x) return nullptr;
  // The fields are set directly, without property reports, and the extents are brought up to date
  // before the announcement, so listeners meet a finished line.
  x->bx = base.x;
  x->by = base.y;
  x->angle = NormalizeAngle(angle);
  x->ray = ray ? 1 : 0;
  x->UpdateExtents();
  block->AnnounceAdded(x);
  return x;
}
