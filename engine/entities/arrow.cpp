/*
 * Stores an arrow as two end points plus size fractions and derives everything drawn, measured or
 * hit from them. GetOutline turns these fields into a closed polygon, and Tessellate,
 * UpdateExtents, HitTest and Explode build on that polygon. Edits arrive through setters, grips,
 * transforms, property ids or text. They store the value first, and unless reports are suspended
 * most of them then notify listeners and raise kEntChanged. UpdateExtents clears that flag and
 * refreshes the box HitTest relies on, so it has to run after a change before hit tests are
 * meaningful.
 */
#include "engine/entities/arrow.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_stream.h"

namespace {
// These ids tie together the row table, the change notifications and the switches of the property
// methods. They must stay at 5100 or above, because GetProp and SetProp pass smaller ids to the
// base entity.
enum ArrowProp : int {
  kArrowStartX = 5801,
  kArrowStartY = 5802,
  kArrowEndX = 5803,
  kArrowEndY = 5804,
  kArrowAngle = 5805,
  kArrowLength = 5806,
  kArrowWidth = 5807,
  kArrowSpikeWidth = 5808,
  kArrowSpikeLength = 5809,
  kArrowTime = 5810,
  kArrowSharp = 5811,
};

// The position in this table is the row number callers pass to GetPropRow and GetRowInfo. Row 0 is
// a heading without a value. kArrowTime has no row, so it is reached by id alone.
const GxPropRowDef kArrowRows[] = {
    {0, kPropTypeNone, u"PROP_ARROW", 0, 0},
    {kArrowStartX, kPropTypeDouble, u"PROP_XSTA", kEditValue, 0},
    {kArrowStartY, kPropTypeDouble, u"PROP_YSTA", kEditValue, 0},
    {kArrowEndX, kPropTypeDouble, u"PROP_XEND", kEditValue, 0},
    {kArrowEndY, kPropTypeDouble, u"PROP_YEND", kEditValue, 0},
    {kArrowAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kArrowLength, kPropTypeDouble, u"PROP_LENGTH", kEditValue, 0},
    {kArrowWidth, kPropTypeDouble, u"PROP_ARR_W", kEditValue, 0},
    {kArrowSpikeWidth, kPropTypeDouble, u"PROP_ARR_SW", kEditValue, 0},
    {kArrowSpikeLength, kPropTypeDouble, u"PROP_ARR_SL", kEditValue, 0},
    {kArrowSharp, kPropTypeBool, u"PROP_ARR_SHARP", kEditTwoState, 0},
};
constexpr int kArrowRowCount = static_cast<int>(std::size(kArrowRows));

// Work buffer of extents and hit tests: one outline of at most 7 points.
GxPaintBuf& ArrowWorkBuf() {
  // One buffer serves all arrows, so a caller has to Reset it before filling it and finish with
  // its content before another arrow tessellates into it.
  static GxPaintBuf buf(64, 4);
  return buf;
}

// The new entity is handed to the block as a unique_ptr, and the raw pointer that comes back does
// not own it. A null block gives null, which callers have to test for.
GxDbArrow* NewArrowIn(GxDbBlock* block) {
  return block ? static_cast<GxDbArrow*>(block->AppendEntity(GxDbArrow::New(block))) : nullptr;
}
}  // namespace

GxDbArrow::GxDbArrow(GxDbBlock* block) : GxDbEntity(block, 0, kTypeArrow) { flags |= gx::kEntClosed; }

// ---- File record ---------------------------------------------------------------------------

bool GxDbArrow::SaveData(CQvStream& s) const {
  // The base part comes first, then the arrow's own 61 bytes: four doubles, a 4-byte time, one
  // byte for sharp and three doubles. There are no version tests here, so order and widths must
  // match the newest layout LoadData reads.
  if (!SaveBase(s)) return false;
  s.WriteDouble(x1);
  s.WriteDouble(y1);
  s.WriteDouble(x2);
  s.WriteDouble(y2);
  s.WriteInt32(time);
  s.WriteByte(sharp ? 1 : 0);
  s.WriteDouble(width);
  s.WriteDouble(spikeWidth);
  s.WriteDouble(spikeLength);
  return !s.HasError();
}

// Fields are read in the order SaveData writes them, with the later additions behind version
// tests. Errors are not tested after each read but once at the end, so on false the arrow may be
// partly filled.
bool GxDbArrow::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  s.ReadDouble(x1);
  s.ReadDouble(y1);
  s.ReadDouble(x2);
  s.ReadDouble(y2);
  s.ReadInt32(time);
  sharp = 0;
  if (s.Version() >= kVersionSharp) {
    std::uint8_t b = 0;
    s.ReadByte(b);
    // Any non-zero byte becomes 1, because SetSharp compares the stored byte with exactly 0 or 1.
    // A stored 5 would make SetSharp(true) look like a change.
    sharp = b ? 1 : 0;
  }
  // The defaults go in before the version test, so a record of version 125, which has the sharp
  // byte but no fractions, still ends up with usable proportions.
  width = kDefaultWidth;
  spikeWidth = kDefaultSpikeWidth;
  spikeLength = kDefaultSpikeLength;
  if (s.Version() >= kVersionFractions) {
    s.ReadDouble(width);
    s.ReadDouble(spikeWidth);
    s.ReadDouble(spikeLength);
  }
  return !s.HasError();
}

// Copies everything of the arrow's own except the two points, which CloneTo copies and Offset
// computes anew. A new field has to be added here too, or both would lose it. The writes are
// direct and report nothing.
void GxDbArrow::CopyArrowFields(GxDbArrow& to) const {
  to.width = width;
  to.spikeWidth = spikeWidth;
  to.spikeLength = spikeLength;
  to.time = time;
  to.sharp = sharp;
}

// The copy is built for the target block but not appended to it here. Only the arrow's own fields
// are set, not those of the base entity.
GxDbEntity* GxDbArrow::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbArrow(target);
  c->x1 = x1;
  c->y1 = y1;
  c->x2 = x2;
  c->y2 = y2;
  CopyArrowFields(*c);
  return c;
}

// ---- Outline --------------------------------------------------------------------------------

double GxDbArrow::Length() const { return Start().DistanceTo(End()); }

// Angle and length are not stored but computed from the two points at each call. Code that
// overwrites the points must therefore read them beforehand.
double GxDbArrow::Angle() const { return Start().AngleTo(End()); }

// Walks from the left tail corner along the left side to the tip and back along the right side.
// With the default sizes, an arrow from (0,0) to (100,0) gives (0,5.72), (88.5,5.72),
// (88.5,11.68), the tip (100,0), and then the same corners mirrored below the axis in reverse
// order.
int GxDbArrow::GetOutline(CGePoint out[7]) const {
  const CGePoint s = Start(), e = End();
  const double len = Length();
  double c = 1.0, sn = 0.0;
  GeCosSin(Angle(), c, sn);
  // n is the direction turned a quarter turn counter-clockwise.
  const double nx = -sn, ny = c;
  // Both fractions measure from the axis to one side, so the full shaft is twice as wide: the
  // default 0.0572 makes it 0.1144 of the length across.
  const double a = width * len, b = spikeWidth * len;
  const double along = (1.0 - spikeLength) * len;
  // q is the point on the axis where the shaft ends and the spike begins; the four corners at the
  // spike's base are set off from it.
  const CGePoint q{s.x + along * c, s.y + along * sn};
  int n = 0;
  // A sharp start replaces the two tail corners with the start point itself, so the shaft tapers
  // to a point. The matching test at the end leaves out the second corner.
  if (sharp) {
    out[n++] = s;
  } else {
    out[n++] = {s.x + a * nx, s.y + a * ny};
  }
  out[n++] = {q.x + a * nx, q.y + a * ny};
  out[n++] = {q.x + b * nx, q.y + b * ny};
  out[n++] = e;
  out[n++] = {q.x - b * nx, q.y - b * ny};
  out[n++] = {q.x - a * nx, q.y - a * ny};
  if (!sharp) out[n++] = {s.x - a * nx, s.y - a * ny};
  return n;
}

// Adds to whatever the buffer already holds, so callers reset it first. The first point is not
// repeated at the end; the run's flags tell that it is closed.
void GxDbArrow::Tessellate(GxPaintBuf& buf) const {
  CGePoint pts[7];
  const int n = GetOutline(pts);
  buf.AddRun(pts, n, ClosedRunFlags(*this));
  FinishTessellation(buf);
}

double GxDbArrow::UpdateExtents() {
  // The flag marks the stored extents as stale, and they are about to be rebuilt.
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  GxPaintBuf& buf = ArrowWorkBuf();
  buf.Reset();
  Tessellate(buf);
  GxExtents box;
  // If the buffer yields no box, the extents shrink to the start point instead of staying
  // undefined.
  if (!buf.GetExtents(box)) box = {x1, y1, x1, y1};
  return StoreExtents(*this, box);
}

bool GxDbArrow::HitTest(const GxExtents& rect, bool crossing, bool) {
  // Tests the stored extents, not the present points. A rectangle holding the whole box is a hit
  // in both modes; the outline is built only for a crossing test whose boxes overlap, which keeps
  // misses cheap.
  if (rect.Contains(extents)) return true;
  if (!crossing || !extents.Overlaps(rect)) return false;
  GxPaintBuf& buf = ArrowWorkBuf();
  buf.Reset();
  Tessellate(buf);
  return buf.pointCount > 0 && buf.CrossesRect(rect);
}

// The layout is packed: the doubles, then time, then the sharp byte, 37 bytes in all as kGeomSize
// states. memcpy is used because the buffer need not be aligned for an integer. The size fractions
// are not part of it.
bool GxDbArrow::GetGeom(void* buffer) const {
  auto* p = static_cast<std::uint8_t*>(buffer);
  const std::size_t at = PutGeomDoubles(p, {x1, y1, x2, y2});
  std::memcpy(p + at, &time, sizeof time);
  p[at + sizeof time] = sharp;
  return true;
}

// Reads the layout GetGeom writes and leaves the size fractions as they are. No property
// notifications are sent; the extents are just marked stale.
bool GxDbArrow::SetGeom(const void* buffer) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  const std::size_t at = TakeGeomDoubles(p, {&x1, &y1, &x2, &y2});
  std::memcpy(&time, p + at, sizeof time);
  sharp = p[at + sizeof time] ? 1 : 0;
  flags |= gx::kEntChanged;
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbArrow::GetGrip(int key, GxGrip& grip) const {
  // Keys 0 and 1 are the start and end, 2 moves the whole arrow and 3 turns it. Both 2 and 3 sit
  // on the midpoint, so kind and angle are what tell the turning grip apart.
  if (key < 0 || key > 3) return false;
  StartGrip(*this, key, grip);
  const CGePoint mid{(x1 + x2) / 2, (y1 + y2) / 2};
  const CGePoint pts[4] = {Start(), End(), mid, mid};
  SetPointGrip(*this, key, pts[key], grip);
  if (key == 3) {
    grip.kind = 1;
    grip.angle = Angle();
  }
  return true;
}

// Keys 0 to 2 use the point and ignore angle and flag. Key 3 ignores the point and uses the angle
// as the arrow's new direction, not as an amount to add.
bool GxDbArrow::PutGrip(int key, const CGePoint& p, double angle, int flag) {
  switch (key) {
    case 0: SetStartPoint(p); return true;
    case 1: SetEndPoint(p); return true;
    case 2: Move({p.x - (x1 + x2) / 2, p.y - (y1 + y2) / 2}); return true;
    case 3: {
      // Turns about the midpoint, keeping the length; stored without reports.
      const CGePoint m{(x1 + x2) / 2, (y1 + y2) / 2};
      // The midpoint and half length must be taken before the first coordinate is overwritten,
      // since both derive from the points.
      const double half = Length() / 2;
      double c = 1.0, s = 0.0;
      GeCosSin(angle, c, s);
      x1 = m.x - half * c;
      y1 = m.y - half * s;
      x2 = m.x + half * c;
      y2 = m.y + half * s;
      if (flag) flags |= gx::kEntChanged;
      return true;
    }
    default: return false;
  }
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbArrow::ReportGeomChanges(const Geom& old) {
  // The snapshot in old has to be taken before the coordinates change. Suspension is not tested
  // here, so callers do that first. The extents are marked stale even if no coordinate differs.
  GxDrawing* d = Drawing();
  if (old.x1 != x1) NotifyEntPropDouble(d, this, kArrowStartX, old.x1, x1);
  if (old.y1 != y1) NotifyEntPropDouble(d, this, kArrowStartY, old.y1, y1);
  if (old.x2 != x2) NotifyEntPropDouble(d, this, kArrowEndX, old.x2, x2);
  if (old.y2 != y2) NotifyEntPropDouble(d, this, kArrowEndY, old.y2, y2);
  flags |= gx::kEntChanged;
}

void GxDbArrow::Move(const CGePoint& v) {
  // A zero vector ends here, so it causes neither notifications nor a rebuild of the extents.
  if (v.x == 0.0 && v.y == 0.0) return;
  const Geom old = CurrentGeom();
  x1 += v.x;
  y1 += v.y;
  x2 += v.x;
  y2 += v.y;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

// Only the end points are scaled and the outline is rebuilt from their new distance. An arrow from
// (0,0) to (10,0) scaled about the origin by sx 1 and sy 3 therefore keeps its thickness, and
// unequal factors never skew the spike.
void GxDbArrow::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  const Geom old = CurrentGeom();
  x1 = base.x + (x1 - base.x) * sx;
  y1 = base.y + (y1 - base.y) * sy;
  x2 = base.x + (x2 - base.x) * sx;
  y2 = base.y + (y2 - base.y) * sy;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

void GxDbArrow::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  const Geom old = CurrentGeom();
  CGePoint s = Start(), e = End();
  RotatePoint(s, centre, angle);
  RotatePoint(e, centre, angle);
  x1 = s.x;
  y1 = s.y;
  x2 = e.x;
  y2 = e.y;
  // A transformed preview only needs the turned points.
  if (EngineCtx().previewTransform) return;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

// Mirroring the two points is enough because the outline is symmetric about the axis between them.
void GxDbArrow::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGePoint s = Start(), e = End();
  MirrorPointAboutLine(s, p1, p2);
  MirrorPointAboutLine(e, p1, p2);
  x1 = s.x;
  y1 = s.y;
  x2 = e.x;
  y2 = e.y;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

int GxDbArrow::Explode(GxDbBlock* target) {
  // Without a target the result goes into the arrow's own block; with neither there is nowhere to
  // put it and 0 is returned. The arrow itself is left in place.
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  CGePoint pts[7];
  const int n = GetOutline(pts);
  return AddExplodedPolyline(*this, *b, pts, n, true);
}

// Creates a second arrow on the same axis, longer by d at both ends. With d = 3, an arrow from
// (0,0) to (0,10) gives one from (0,-3) to (0,13). As sizes are fractions, the new arrow is also
// thicker in proportion to its length of 16.
int GxDbArrow::Offset(double d, GxDbBlock* target) {
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  double c = 1.0, s = 0.0;
  GeCosSin(Angle(), c, s);
  const CGePoint start{x1 - d * c, y1 - d * s}, end{x2 + d * c, y2 + d * s};
  GxDbEntity* made = AddDerived(*this, *b, gx::kEntSelected | gx::kEntMarked, [&]() -> GxDbEntity* {
    GxDbArrow* a = NewArrowIn(b);
    if (!a) return nullptr;
    // Both guards last until the lambda returns, so they cover the two point setters below.
    UndoSuspend quiet(b->Drawing());
    EventsOff off;
    a->SetStartPoint(start);
    a->SetEndPoint(end);
    CopyArrowFields(*a);
    return a;
  });
  return made ? 1 : 0;
}

// ---- Setters ---------------------------------------------------------------------------------

void GxDbArrow::SetStartPoint(const CGePoint& p) {
  // The comparison is exact, and an equal point causes no report. Both coordinates are stored
  // before the first report, so a listener that reads the arrow sees the complete new point.
  if (p.x == x1 && p.y == y1) return;
  const double ox = x1, oy = y1;
  x1 = p.x;
  y1 = p.y;
  if (ReportsSuspended()) return;
  ReportDouble(this, kArrowStartX, ox, x1);
  ReportDouble(this, kArrowStartY, oy, y1);
  flags |= gx::kEntChanged;
}

void GxDbArrow::SetEndPoint(const CGePoint& p) {
  if (p.x == x2 && p.y == y2) return;
  const double ox = x2, oy = y2;
  x2 = p.x;
  y2 = p.y;
  if (ReportsSuspended()) return;
  ReportDouble(this, kArrowEndX, ox, x2);
  ReportDouble(this, kArrowEndY, oy, y2);
  flags |= gx::kEntChanged;
}

// The points are set one after the other, so without suspension a listener told of the new start
// still finds the old end.
void GxDbArrow::SetPoints(const CGePoint& start, const CGePoint& end) {
  SetStartPoint(start);
  SetEndPoint(end);
}

// The id has to belong to the field passed in, since it is what listeners are told. The result
// says whether the value changed, also while reports are suspended.
bool GxDbArrow::SetCoordinate(double& field, double v, int id) {
  if (field == v) return false;
  const double old = field;
  field = v;
  if (ReportsSuspended()) return true;
  NotifyEntPropDouble(Drawing(), this, id, old, v);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbArrow::SetStartX(double v) { return SetCoordinate(x1, v, kArrowStartX); }
bool GxDbArrow::SetStartY(double v) { return SetCoordinate(y1, v, kArrowStartY); }
bool GxDbArrow::SetEndX(double v) { return SetCoordinate(x2, v, kArrowEndX); }
bool GxDbArrow::SetEndY(double v) { return SetCoordinate(y2, v, kArrowEndY); }

void GxDbArrow::SetAngle(double a) {
  // The length is read first and carried over to the new direction. A collapsed arrow has length
  // 0, so its end point stays put and the angle has no effect.
  const double len = Length();
  double c = 1.0, s = 0.0;
  GeCosSin(a, c, s);
  SetEndPoint({x1 + len * c, y1 + len * s});
}

// Extends along the present direction from the start: (0,0) to (3,4) with length 10 ends at (6,8).
// Length 0 is refused, as the direction exists only through two distinct points.
void GxDbArrow::SetLength(double len) {
  if (len == 0.0) return;
  CGePoint e;
  Start().GetPolarPoint(e, Angle(), len);
  SetEndPoint(e);
}

bool GxDbArrow::SetFraction(double& field, double v, double lo, double hi, int id) {
  // Both bounds are accepted. Written as a negated range test, the condition also refuses NaN, for
  // which every comparison is false.
  if (!(v >= lo && v <= hi)) return false;
  const double old = field;
  field = v;
  if (ReportsSuspended()) return true;
  // Stored and reported also when equal: the property window echoes its edit.
  NotifyEntPropDouble(Drawing(), this, id, old, v);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbArrow::SetWidth(double v) { return SetFraction(width, v, 0.01, 0.5, kArrowWidth); }
bool GxDbArrow::SetSpikeWidth(double v) { return SetFraction(spikeWidth, v, 0.01, 1.0, kArrowSpikeWidth); }
// The upper bound of 0.5 leaves at least half of the length to the shaft.
bool GxDbArrow::SetSpikeLength(double v) { return SetFraction(spikeLength, v, 0.05, 0.5, kArrowSpikeLength); }

bool GxDbArrow::SetTime(std::int32_t v) {
  if (ReportsSuspended()) {
    if (v >= 0) time = v;
    return true;
  }
  if (v < 0 || v == time) return false;
  const std::int32_t old = time;
  time = v;
  // The time plays no part in the outline, so the extents are not marked stale.
  NotifyEntPropInt(Drawing(), this, kArrowTime, old, v);
  return true;
}

void GxDbArrow::SetSharp(bool on) {
  const std::uint8_t value = on ? 1 : 0;
  if (value == sharp) return;
  sharp = value;
  if (ReportsSuspended()) return;
  // The values are known to differ at this point, so the old one is simply the opposite of the new
  // one.
  NotifyEntPropBool(Drawing(), this, kArrowSharp, value == 0, value != 0);
  // The outline changed: hatches bounded by it follow.
  UpdateAssocHatches(this);
  flags |= gx::kEntChanged;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbArrow::GetPropCount() const { return kArrowRowCount; }

bool GxDbArrow::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kArrowRows, kArrowRowCount, row, out);
}

bool GxDbArrow::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kArrowRows, kArrowRowCount, row, out)) return false;
  // Sharp is the only two-state row. The names are ordered so that index 0 is no and 1 is yes,
  // like the stored byte.
  if (out.editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  return true;
}

int GxDbArrow::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // Clears what an earlier call may have left in v. Double is the type preset for most ids; time,
  // sharp and unknown ids replace it.
  v = GxPropValue{};
  v.type = kPropTypeDouble;
  switch (id) {
    case kArrowStartX: v.d = x1; return 1;
    case kArrowStartY: v.d = y1; return 1;
    case kArrowEndX: v.d = x2; return 1;
    case kArrowEndY: v.d = y2; return 1;
    case kArrowAngle: v.d = Angle(); return 1;
    case kArrowLength: v.d = Length(); return 1;
    case kArrowWidth: v.d = width; return 1;
    case kArrowSpikeWidth: v.d = spikeWidth; return 1;
    case kArrowSpikeLength: v.d = spikeLength; return 1;
    case kArrowTime: v.type = kPropTypeInt; v.i = time; return 1;
    case kArrowSharp: v.type = kPropTypeBool; v.b = sharp != 0; return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// For most ids 1 means that the id is known, even if the setter refused the value. The three size
// fractions instead return 0 for a value outside their range.
int GxDbArrow::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kArrowStartX: SetStartX(v.d); return 1;
    case kArrowStartY: SetStartY(v.d); return 1;
    case kArrowEndX: SetEndX(v.d); return 1;
    case kArrowEndY: SetEndY(v.d); return 1;
    case kArrowAngle: SetAngle(v.d); return 1;
    case kArrowLength: SetLength(v.d); return 1;
    case kArrowWidth: return SetWidth(v.d) ? 1 : 0;
    case kArrowSpikeWidth: return SetSpikeWidth(v.d) ? 1 : 0;
    case kArrowSpikeLength: return SetSpikeLength(v.d) ? 1 : 0;
    case kArrowTime: SetTime(v.i); return 1;
    case kArrowSharp: SetSharp(v.b); return 1;
    default: return 0;
  }
}

bool GxDbArrow::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kArrowStartX: out = FormatLengthOf(*this, x1); return true;
    case kArrowStartY: out = FormatLengthOf(*this, y1); return true;
    case kArrowEndX: out = FormatLengthOf(*this, x2); return true;
    case kArrowEndY: out = FormatLengthOf(*this, y2); return true;
    case kArrowAngle: out = FormatAngleOf(*this, Angle(), true); return true;
    case kArrowLength: out = FormatLengthOf(*this, Length()); return true;
    case kArrowWidth: out = FormatLengthOf(*this, width); return true;
    case kArrowSpikeWidth: out = FormatLengthOf(*this, spikeWidth); return true;
    case kArrowSpikeLength: out = FormatLengthOf(*this, spikeLength); return true;
    case kArrowTime: {
      // The digits and sign are plain ASCII, so copying them character by character into UTF-16 is
      // enough.
      const std::string s = std::to_string(time);
      out.assign(s.begin(), s.end());
      return true;
    }
    case kArrowSharp: out = sharp ? u"1" : u"0"; return true;
    default: return false;
  }
}

// True means the id belongs to the arrow, not that the value was taken: a fraction out of range is
// dropped and still answers true. Base ids are not forwarded here and give false.
bool GxDbArrow::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kArrowStartX: SetStartX(LeadingDouble(text)); return true;
    case kArrowStartY: SetStartY(LeadingDouble(text)); return true;
    case kArrowEndX: SetEndX(LeadingDouble(text)); return true;
    case kArrowEndY: SetEndY(LeadingDouble(text)); return true;
    case kArrowAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    case kArrowLength: SetLength(LeadingDouble(text)); return true;
    case kArrowWidth: SetWidth(LeadingDouble(text)); return true;
    case kArrowSpikeWidth: SetSpikeWidth(LeadingDouble(text)); return true;
    case kArrowSpikeLength: SetSpikeLength(LeadingDouble(text)); return true;
    case kArrowTime: {
      // The host's own value: stored as typed, without a change report.
      const std::int64_t t = LeadingInteger(text);
      // The text is parsed into 64 bits and checked before narrowing, so 3000000000 is ignored
      // instead of wrapping to a negative time.
      if (t >= 0 && t <= INT32_MAX) time = static_cast<std::int32_t>(t);
      return true;
    }
    case kArrowSharp: SetSharp(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}

// ---- Block add, registration ---------------------------------------------------------------

GxDbArrow* BlockAddArrow(GxDbBlock* block, const CGePoint& start, const CGePoint& end) {
  // A null block yields a null arrow, so this test must come before block->Drawing(). The extents
  // are not computed from the new points here; UpdateExtents has to run before hit tests.
  GxDbArrow* a = NewArrowIn(block);
  if (!a) return nullptr;
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  a->SetPoints(start, end);
  return a;
}

void RegisterArrowEntity() {
  // The factory makes an arrow with both points at the origin and default sizes. A loader then
  // fills it through LoadData.
  RegisterEntityType(kTypeArrow, [](GxDbBlock* b) -> GxDbEntity* { return NewArrowIn(b); });
}
