/*
 * Keeps a rectangle as centre, width, height and angle, and works out its other geometry from
 * these five values when asked. GetOutline turns them into eight points in a fixed order, and the
 * extents, snaps and grips all index into that order. Grip drags measure from the opposite side
 * and store the result through the reporting setters, while the transforms write the fields
 * directly and report the differences from a snapshot taken beforehand. SaveData and LoadData must
 * keep the same field sequence, and the registered factory creates rectangles by type code.
 */
#include "engine/entities/clip_rect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_stream.h"

namespace {
// Perimeter and area can be read through GetProp but have no row, no text form and no way to be
// set.
enum ClipRectProp : int {
  kClipId = 5390,
  kClipName = 5391,
  kClipCentreX = 5392,
  kClipCentreY = 5393,
  kClipWidth = 5394,
  kClipHeight = 5395,
  kClipAngle = 5396,
  kClipPerimeter = 5398,
  kClipArea = 5399,
};

// The first row is a heading with id 0 and no type, so a row number is not a property id: row 1
// holds id 5390.
const GxPropRowDef kClipRectRows[] = {
    {0, kPropTypeNone, u"PROP_RECT", 0, 0},
    {kClipId, kPropTypeInt, u"PROP_RECT_ID", kEditValue, kPropRowReadOnly},
    {kClipName, kPropTypeStr, u"PROP_RECT_NAME", kEditValue, 0},
    {kClipCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kClipCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kClipWidth, kPropTypeDouble, u"PROP_WIDTH", kEditValue, 0},
    {kClipHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kClipAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
};
constexpr int kClipRectRowCount = static_cast<int>(std::size(kClipRectRows));

// Longest stored texts: the old id text below 16 units, the name below 63.
constexpr std::size_t kOldIdCapacity = 16;
constexpr std::size_t kNameCapacity = 63;

// Layer flag of the layer that clip rectangles go to.
constexpr std::uint32_t kClipLayerFlag = 0x80;

// The point of the segment nearest to p.
CGePoint NearestOnSegment(const CGePoint& a, const CGePoint& b, const CGePoint& p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length has no direction, and dividing by len2 would fail, so its start point
  // is the answer.
  if (len2 <= 0.0) return a;
  // The clamp keeps the foot between the ends. From (-2, 1) to (2, 1) with p (0.5, 3), t is 2.5 *
  // 4 / 16 = 0.625 and the result is (0.5, 1).
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return {a.x + t * dx, a.y + t * dy};
}

// The signed coordinate of p along the unit direction u from o.
double Along(const CGePoint& o, const CGePoint& p, double ux, double uy) {
  return (p.x - o.x) * ux + (p.y - o.y) * uy;
}

std::u16string DecimalText(std::int64_t v) {
  const std::string s = std::to_string(v);
  // Decimal digits and the minus sign have the same codes in UTF-16, so each char can be widened
  // as it is.
  return std::u16string(s.begin(), s.end());
}

GxDbClipRect* NewClipRectIn(GxDbBlock* block) {
  // The new object is handed to the block as a unique_ptr; the pointer returned here is for
  // access, not ownership.
  return block ? static_cast<GxDbClipRect*>(block->AppendEntity(GxDbClipRect::New(block))) : nullptr;
}
}  // namespace

GxDbClipRect::GxDbClipRect(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeClipRect) {
  flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbClipRect::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteInt32(id);
  // The name field is public and may have been set past SetName, so the limit is applied again on
  // writing.
  s.WriteString(std::u16string_view(name).substr(0, kMaxName));
  s.WriteDouble(cx);
  s.WriteDouble(cy);
  s.WriteDouble(width);
  s.WriteDouble(height);
  s.WriteDouble(angle);
  return !s.HasError();
}

// Reads both record forms: the id and name part depends on the version, and the five doubles after
// it are common to both. A failed load does not put the earlier values back.
bool GxDbClipRect::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  // The older form carries no name, so without this an earlier name would survive the load.
  name.clear();
  if (s.Version() >= kVersionNumericId) {
    s.ReadInt32(id);
    char16_t buf[kNameCapacity] = {};
    s.ReadString(buf, kNameCapacity);
    // The zero-filled buffer is taken up to its first zero unit and then cut to 15.
    name = std::u16string(buf).substr(0, kMaxName);
  } else {
    // Older files kept the id as decimal text.
    char16_t buf[kOldIdCapacity] = {};
    s.ReadString(buf, kOldIdCapacity);
    id = static_cast<std::int32_t>(LeadingInteger(buf));
  }
  s.ReadDouble(cx);
  s.ReadDouble(cy);
  s.ReadDouble(width);
  s.ReadDouble(height);
  s.ReadDouble(angle);
  // The reads are not checked one by one; the stream's error state decides for the whole record.
  return !s.HasError();
}

// Copies the geometry only: the clone keeps id 0 and an empty name. It is not appended to the
// target here, so the caller has to take charge of the returned object.
GxDbEntity* GxDbClipRect::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbClipRect(target);
  c->cx = cx;
  c->cy = cy;
  c->width = width;
  c->height = height;
  c->angle = angle;
  return c;
}

// ---- Geometry -------------------------------------------------------------------------------

void GxDbClipRect::GetOutline(CGePoint out[8]) const {
  const double w = width / 2, h = height / 2;
  // Clockwise from the lower left. The point opposite index k is (k + 4) % 8, which the drag
  // methods rely on.
  const CGePoint own[8] = {{-w, -h}, {-w, 0}, {-w, h}, {0, h}, {w, h}, {w, 0}, {w, -h}, {0, -h}};
  double c = 1.0, s = 0.0;
  // At angle 0 the factors stay exactly 1 and 0, so an upright rectangle gets coordinates free of
  // trigonometric rounding.
  if (angle != 0.0) GeCosSin(angle, c, s);
  // Turn first, then shift to the centre. For a 4 x 2 rectangle at the origin turned by 90
  // degrees, the own corner (2, 1) lands on (-1, 2).
  for (int i = 0; i < 8; ++i) out[i] = {cx + own[i].x * c - own[i].y * s, cy + own[i].x * s + own[i].y * c};
}

double GxDbClipRect::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  CGePoint p[8];
  GetOutline(p);
  GxExtents box{p[0].x, p[0].y, p[0].x, p[0].y};
  // The corners at even indices are enough, since an edge midpoint lies between two of them and
  // cannot widen the box.
  for (int i = 2; i < 8; i += 2) box.Grow(p[i]);
  return StoreExtents(*this, box);
}

// Offers the points of each requested mode to one picker, which settles on a single result: 8 is
// the centre, 2 the corners, 4 the edge midpoints, 16 the nearest outline point and 64 the
// perpendicular foot. Other mode bits yield no candidate.
bool GxDbClipRect::GetSnapPoints(GxOsnapQuery& q) {
  CGePoint p[8];
  GetOutline(p);
  SnapPicker pick(q.cursor);
  if (q.modes & 8) pick.Offer(8, {cx, cy});
  if (q.modes & 2)
    for (int i = 0; i < 8; i += 2) pick.Offer(2, p[i]);
  if (q.modes & 4)
    for (int i = 1; i < 8; i += 2) pick.Offer(4, p[i]);
  // The closed outline: lower left, upper left, upper right, lower right, back.
  const CGePoint ring[5] = {p[0], p[2], p[4], p[6], p[0]};
  if (q.modes & 16) {
    CGePoint best = ring[0];
    double bestDist = 1e300;
    // The four edges compete here first, so the picker receives one nearest point. The strict
    // comparison keeps the earlier edge on a tie, as at a shared corner.
    for (int i = 0; i < 4; ++i) {
      const CGePoint n = NearestOnSegment(ring[i], ring[i + 1], q.cursor);
      const double d = n.DistanceTo(q.cursor);
      if (d < bestDist) {
        bestDist = d;
        best = n;
      }
    }
    pick.Offer(16, best);
  }
  // The perpendicular is dropped from the query's starting point, not from the cursor, so it needs
  // hasFrom.
  if ((q.modes & 64) && q.hasFrom) {
    for (int i = 0; i < 4; ++i) {
      CGePoint foot;
      const int code = q.from.ProjectOnLine(CGeLine(ring[i], ring[i + 1]), &foot);
      if (code >= 4) pick.Offer(64, foot);  // on the edge or at one of its ends
    }
  }
  return pick.WriteTo(q);
}

bool GxDbClipRect::GetGeom(void* buffer) const {
  // Five doubles of 8 bytes make the 40 bytes of kGeomSize, and SetGeom expects this same order.
  PutGeomDoubles(buffer, {cx, cy, width, height, angle});
  return true;
}

bool GxDbClipRect::SetGeom(const void* buffer) {
  // The fields are filled through bare pointers, so the setters' size limit, angle normalising and
  // reports do not apply.
  TakeGeomDoubles(buffer, {&cx, &cy, &width, &height, &angle});
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbClipRect::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 9) return false;
  StartGrip(*this, key, grip);
  // Keys 0 and 1 must be dealt with before the outline is indexed, because key - 2 would be
  // negative for them.
  if (SetCentreGrips(*this, key, {cx, cy}, angle, grip)) return true;
  CGePoint p[8];
  GetOutline(p);
  // Grips 2, 4, 6, 8 are the corners, 3, 5, 7, 9 the edge midpoints.
  SetPointGrip(*this, key, p[key - 2], grip);
  return true;
}

// Resizes with the opposite corner held fixed; k is an even outline index. Dragging corner 4 of a
// 4 x 2 rectangle at the origin to (4, 3) measures 6 and 4 from (-2, -1), which puts the centre at
// (1, 1).
void GxDbClipRect::DragCorner(int k, const CGePoint& p) {
  CGePoint out[8];
  GetOutline(out);
  const CGePoint& opp = out[(k + 4) % 8];
  double ux = 1.0, uy = 0.0;
  GeCosSin(angle, ux, uy);
  const double vx = -uy, vy = ux;  // own y axis
  const double alongX = Along(opp, p, ux, uy), alongY = Along(opp, p, vx, vy);
  double w = std::fabs(alongX), h = std::fabs(alongY);
  // One side is enlarged to restore the old ratio, so neither falls short of the drag. With 4 x 2
  // and a drag of 6 by 6, r is 0.5, the height stays 6 and the width becomes 12. The check on the
  // old width protects the division.
  if (EngineCtx().keepProportions && width > 0.0) {
    const double r = height / width;
    if (w > 0.0 && r > h / w) {
      h = w * r;
    } else if (r > 0.0) {
      w = h / r;
    }
  }
  // The centre lies half the new size from the fixed corner, on the dragged side.
  const CGePoint ownCorner = {(k == 4 || k == 6) ? 1.0 : -1.0, (k == 2 || k == 4) ? 1.0 : -1.0};
  // The sign follows the pointer, so dragging past the fixed corner flips the rectangle to the
  // other side. A distance of exactly zero has no sign, and the side where the dragged corner lay
  // is used instead.
  const double sx = alongX != 0.0 ? (alongX > 0 ? 1.0 : -1.0) : ownCorner.x;
  const double sy = alongY != 0.0 ? (alongY > 0 ? 1.0 : -1.0) : ownCorner.y;
  SetCentre({opp.x + sx * w / 2 * ux + sy * h / 2 * vx, opp.y + sx * w / 2 * uy + sy * h / 2 * vy});
  SetWidth(w);
  SetHeight(h);
}

// Changes one dimension only, since movement along the edge is projected away. Dragging the right
// midpoint of a 4 x 2 rectangle at the origin to (5, 7) gives width 7 from (-2, 0) and centre
// (1.5, 0).
void GxDbClipRect::DragEdge(int k, const CGePoint& p) {
  CGePoint out[8];
  GetOutline(out);
  const CGePoint& opp = out[(k + 4) % 8];  // midpoint of the opposite edge
  double ux = 1.0, uy = 0.0;
  GeCosSin(angle, ux, uy);
  // Left and right midpoints (1, 5) resize across the own x axis, the others across y.
  const bool across = k == 1 || k == 5;
  const double dx = across ? ux : -uy, dy = across ? uy : ux;
  const double along = Along(opp, p, dx, dy);
  const double size = std::fabs(along);
  double sign = along > 0 ? 1.0 : -1.0;
  // Indices 5 and 3 are the right and top midpoints, on the positive side of the own axes.
  if (along == 0.0) sign = (k == 5 || k == 3) ? 1.0 : -1.0;
  SetCentre({opp.x + sign * size / 2 * dx, opp.y + sign * size / 2 * dy});
  if (across) {
    SetWidth(size);
  } else {
    SetHeight(size);
  }
}

// Keys from 2 on map to outline index key - 2, which keeps even keys on corners and odd ones on
// midpoints. The angle counts for key 1 alone, and that key ignores the point.
bool GxDbClipRect::PutGrip(int key, const CGePoint& p, double a, int) {
  if (key < 0 || key > 9) return false;
  if (key == 0) {
    SetCentre(p);
  } else if (key == 1) {
    SetAngle(a);
  } else if (key % 2 == 0) {
    DragCorner(key - 2, p);
  } else {
    DragEdge(key - 2, p);
  }
  // True means the key was valid, even if a setter kept the old value.
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbClipRect::ReportGeomChanges(const Geom& old) {
  // Call this after the new values are stored. The comparisons are exact, and the order is centre,
  // width, height, angle.
  GxDrawing* d = Drawing();
  if (old.cx != cx) NotifyEntPropDouble(d, this, kClipCentreX, old.cx, cx);
  if (old.cy != cy) NotifyEntPropDouble(d, this, kClipCentreY, old.cy, cy);
  if (old.width != width) NotifyEntPropDouble(d, this, kClipWidth, old.width, width);
  if (old.height != height) NotifyEntPropDouble(d, this, kClipHeight, old.height, height);
  if (old.angle != angle) NotifyEntPropDouble(d, this, kClipAngle, old.angle, angle);
}

void GxDbClipRect::Move(const CGePoint& v) {
  const Geom old = CurrentGeom();
  cx += v.x;
  cy += v.y;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

void GxDbClipRect::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would collapse the rectangle, so the call changes and reports nothing.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  cx = base.x + (cx - base.x) * sx;
  cy = base.y + (cy - base.y) * sy;
  // A rectangle stays a rectangle: both sides take the smaller factor.
  const double k = std::min(std::fabs(sx), std::fabs(sy));
  width *= k;
  height *= k;
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

void GxDbClipRect::Rotate(const CGePoint& centre, double a) {
  const Geom old = CurrentGeom();
  CGePoint c{cx, cy};
  RotatePoint(c, centre, a);
  cx = c.x;
  cy = c.y;
  // Normalising wraps the sum into one turn: 270 degrees turned by 180 is stored as 90.
  angle = NormalizeAngle(angle + a);
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

void GxDbClipRect::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  CGePoint centre{cx, cy};
  // A second point on the own x axis carries the direction through the reflection; its distance of
  // 100 does not enter the angle. A rectangle is symmetric about its own axes, so the reflected
  // axis describes it fully.
  CGePoint dir{cx + 100.0 * c, cy + 100.0 * s};
  MirrorPointAboutLine(centre, p1, p2);
  MirrorPointAboutLine(dir, p1, p2);
  cx = centre.x;
  cy = centre.y;
  angle = centre.AngleTo(dir);
  if (!ReportsSuspended()) ReportGeomChanges(old);
}

// ---- Setters ---------------------------------------------------------------------------------

void GxDbClipRect::SetCentre(const CGePoint& p) {
  if (p.x == cx && p.y == cy) return;
  const double ox = cx, oy = cy;
  // Both coordinates are stored before either report, so a listener reading the rectangle finds
  // the complete new centre.
  cx = p.x;
  cy = p.y;
  ReportDouble(this, kClipCentreX, ox, cx);
  ReportDouble(this, kClipCentreY, oy, cy);
}

void GxDbClipRect::SetCentreX(double x) { SetCentre({x, cy}); }
void GxDbClipRect::SetCentreY(double y) { SetCentre({cx, y}); }

bool GxDbClipRect::SetWidth(double w) {
  // Written as a negated comparison so that NaN is refused too, since it compares false with
  // everything.
  if (!(w > kMinSize)) return false;
  const double old = width;
  width = w;
  ReportDouble(this, kClipWidth, old, w);
  return true;
}

bool GxDbClipRect::SetHeight(double h) {
  if (!(h > kMinSize)) return false;
  const double old = height;
  height = h;
  ReportDouble(this, kClipHeight, old, h);
  return true;
}

// Normalises before comparing, so an angle a full turn away counts as the current one. False means
// unchanged, not invalid.
bool GxDbClipRect::SetAngle(double a) {
  const double value = NormalizeAngle(a);
  if (value == angle) return false;
  const double old = angle;
  angle = value;
  ReportDouble(this, kClipAngle, old, value);
  return true;
}

void GxDbClipRect::SetName(std::u16string_view text) { name = std::u16string(text.substr(0, kMaxName)); }

// ---- Properties ---------------------------------------------------------------------------

int GxDbClipRect::GetPropCount() const { return kClipRectRowCount; }

bool GxDbClipRect::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kClipRectRows, kClipRectRowCount, row, out);
}

bool GxDbClipRect::GetRowInfo(int row, GxPropRowInfo& out) const {
  return FillPropRowInfo(kClipRectRows, kClipRectRowCount, row, out);
}

int GxDbClipRect::GetProp(int pid, GxPropValue& v) const {
  // Ids below 5100 belong to the base entity.
  if (pid < 5100) return GetBaseProp(pid, v);
  v = GxPropValue{};
  // Seven of the nine ids are doubles, so the other cases override this type.
  v.type = kPropTypeDouble;
  switch (pid) {
    case kClipId: v.type = kPropTypeInt; v.i = id; return 1;
    case kClipName: v.type = kPropTypeStr; v.s = name; return 1;
    case kClipCentreX: v.d = cx; return 1;
    case kClipCentreY: v.d = cy; return 1;
    case kClipWidth: v.d = width; return 1;
    case kClipHeight: v.d = height; return 1;
    case kClipAngle: v.d = angle; return 1;
    case kClipPerimeter: v.d = GetPerimeter(); return 1;
    case kClipArea: v.d = GetArea(); return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// The result says whether the value was accepted. SetAngle's false for an unchanged angle is
// therefore dropped, whereas a refused width or height gives 0. The id can be set here although
// its row is read-only.
int GxDbClipRect::SetProp(int pid, const GxPropValue& v) {
  if (pid < 5100) return PutBaseProp(pid, v);
  switch (pid) {
    case kClipId: SetId(v.i); return 1;
    case kClipName: SetName(v.s); return 1;
    case kClipCentreX: SetCentreX(v.d); return 1;
    case kClipCentreY: SetCentreY(v.d); return 1;
    case kClipWidth: return SetWidth(v.d) ? 1 : 0;
    case kClipHeight: return SetHeight(v.d) ? 1 : 0;
    case kClipAngle: SetAngle(v.d); return 1;
    default: return 0;
  }
}

bool GxDbClipRect::PropToText(int pid, std::u16string& out) const {
  switch (pid) {
    case kClipId: out = DecimalText(id); return true;
    case kClipName: out = name; return true;
    case kClipCentreX: out = FormatLengthOf(*this, cx); return true;
    case kClipCentreY: out = FormatLengthOf(*this, cy); return true;
    case kClipWidth: out = FormatLengthOf(*this, width); return true;
    case kClipHeight: out = FormatLengthOf(*this, height); return true;
    case kClipAngle: out = FormatAngleOf(*this, angle, true); return true;
    default: return false;
  }
}

// True means the property is handled here, not that the text was accepted: "0" for the width
// returns true and leaves the width as it was. The id is not taken from text.
bool GxDbClipRect::PropFromText(int pid, std::u16string_view text) {
  switch (pid) {
    case kClipName: SetName(text); return true;
    case kClipCentreX: SetCentreX(LeadingDouble(text)); return true;
    case kClipCentreY: SetCentreY(LeadingDouble(text)); return true;
    case kClipWidth: SetWidth(LeadingDouble(text)); return true;
    case kClipHeight: SetHeight(LeadingDouble(text)); return true;
    case kClipAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    default: return false;
  }
}

// ---- Block add, registration ---------------------------------------------------------------

GxDbClipRect* BlockAddClipRect(GxDbBlock* block) {
  if (!block || block->BlockKind() != gx::kBlockModel) return nullptr;
  GxDbClipRect* r = NewClipRectIn(block);
  if (!r) return nullptr;
  r->id = 2;
  r->lineweight = 0;
  if (GxDrawing* d = block->Drawing()) {
    // Both guards last to the end of this block, so setting the colour and layer falls within
    // them.
    UndoSuspend quiet(d);
    EventsOff off;
    // Only the low 24 bits of the drawing's setting are used as the colour.
    r->SetColorValue(false, d->clipRectColor & 0xFFFFFF);
    for (GxDbTableRecord* t = d->Layers().First(); t; t = GxDbSymbolTable::NextOf(t)) {
      auto* layer = static_cast<GxDbLayer*>(t);
      // The first flagged layer wins; if there is none, the rectangle keeps the layer it was
      // constructed with.
      if (layer->flags & kClipLayerFlag) {
        r->layer = layer;
        break;
      }
    }
  }
  return r;
}

void RegisterClipRectEntity() {
  // Model space gets the clip-rectangle defaults; a clip rectangle a copy left in
  // another block is still read there, so that such a file keeps loading.
  RegisterEntityType(gx::kTypeClipRect, [](GxDbBlock* b) -> GxDbEntity* {
    // The first call returns null outside model space, and the plain append then creates the
    // rectangle without the defaults.
    if (GxDbClipRect* r = BlockAddClipRect(b)) return r;
    return NewClipRectIn(b);
  });
}
