/*
 * Implements the circle entity of a drawing block, from its file record to painting, picking,
 * editing and deriving new entities. Centre and radius live in the CGeCircle base, while the start
 * angle and direction beside them decide where the outline begins and which way it runs.
 * Transforms and size setters keep the old geometry, change the fields, then raise property
 * events, update associated hatches and set the changed flag, unless reports are suspended. Grips
 * and property edits end in the same setters. Splitting, exploding and offsetting add new entities
 * and leave this circle as it was.
 */
#include "engine/entities/circle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_stream.h"

namespace {
// Ids below 5100 go to the base entity in GetProp and SetProp. The id 5203 is not used here, so
// the text functions, which test a range of ids, have to exclude it by hand.
enum CircleProp : int {
  kCentreX = 5201,
  kCentreY = 5202,
  kRadius = 5204,
  kDiameter = 5205,
  kLength = 5206,
  kArea = 5207,
  kStartAngle = 5208,
  kClockwise = 5209,
};

// A title row and six editable values. Start angle and direction have ids that GetProp and SetProp
// answer, but no row here.
const GxPropRowDef kRows[] = {
    {0, kPropTypeNone, u"PROP_CIRCLE", 0, 0},
    {kCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kRadius, kPropTypeDouble, u"PROP_RADIUS", kEditValue, 0},
    {kDiameter, kPropTypeDouble, u"PROP_DIAM", kEditValue, 0},
    {kLength, kPropTypeDouble, u"PROP_LENGTH", kEditValue, 0},
    {kArea, kPropTypeDouble, u"PROP_AREA", kEditValue, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// Segments of a full turn for a radius of p screen pixels.
int CountForPixels(std::uint64_t p) {
  // Each limit is inclusive: 10 pixels still give 8 segments and 11 give 16. The tests must stay
  // in rising order, because the first match wins.
  if (p <= 10) return 8;
  if (p <= 25) return 16;
  if (p <= 60) return 32;
  if (p <= 180) return 64;
  if (p <= 540) return 128;
  if (p <= 1200) return 256;
  return 512;
}
}  // namespace

// The radius of 1 is also the fallback: LoadData and CloneTo keep it on a new circle when the
// incoming radius is not positive.
GxDbCircle::GxDbCircle(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeCircle) {
  radius = 1.0;
  flags |= gx::kEntClosed;
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbCircle::SaveData(CQvStream& s) const {
  // LoadData reads the fields back in this order, so a field added or moved here needs the same
  // change there, behind a version test.
  if (!SaveBase(s)) return false;
  s.WriteDouble(cx);
  s.WriteDouble(cy);
  s.WriteDouble(radius);
  s.WriteDouble(startAngle);
  s.WriteByte(clockwise ? 1 : 0);
  return !s.HasError();
}

// Reads centre and radius from a record of any version, and start angle and direction only from
// version 100 on.
bool GxDbCircle::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  double r = 0.0;
  ReadCentreRecord(s, *this, cx, cy);
  s.ReadDouble(r);
  // A zero, negative or NaN radius in the record is dropped and the present one stays, so a
  // zero-radius record loads into a new circle as radius 1.
  if (r > 0.0) radius = r;
  // Reset first, so that a record older than version 100 gives an outline that starts at angle 0
  // and runs counter-clockwise.
  startAngle = 0.0;
  clockwise = 0;
  if (v >= 100) {
    std::uint8_t cw = 0;
    s.ReadDouble(startAngle);
    s.ReadByte(cw);
    clockwise = cw ? 1 : 0;
  }
  // Set after the base record has been read, so a loaded circle counts as closed whatever that
  // record held.
  flags |= gx::kEntClosed;
  return !s.HasError();
}

// Copies the circle's own fields into a new object made for the target. The object comes back as a
// raw pointer and is not appended to the block here.
GxDbEntity* GxDbCircle::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbCircle(target);
  c->cx = cx;
  c->cy = cy;
  if (radius > 0.0) c->radius = radius;
  c->startAngle = startAngle;
  c->clockwise = clockwise;
  return c;
}

// ---- Geometry ------------------------------------------------------------------------------

int GxDbCircle::PointCount(const GxPaintBuf& buf) const {
  // A positive curveRes is an explicit request and wins. Zero asks for the drawing's setting, as
  // does a pixel size of 0, which gives no scale to work from. Only a negative curveRes with a
  // positive pixel size reaches the count by size on screen.
  if (buf.curveRes > 0) return buf.curveRes;
  if (buf.curveRes == 0 || buf.pixelSize == 0.0) return DrawingCurveRes(*this);
  if (buf.pixelSize < 0.0) return 512;
  return CountForPixels(LengthToPixelCount(radius, buf.inserts, buf.pixelSize));
}

void GxDbCircle::Tessellate(GxPaintBuf& buf) const {
  // At least 8 points, even when the request or the drawing's setting is lower.
  const int n = std::max(PointCount(buf), 8);
  // The usual counts fit on the stack; only a larger requested count allocates.
  CGePoint local[kMaxCurvePoints + 2];
  std::vector<CGePoint> large;
  CGePoint* pts = local;
  // GetPoints can return more than n points, so both buffers keep two spare places. Counts up to
  // kMaxCurvePoints stay in the local array.
  if (n + 2 > kMaxCurvePoints + 2) {
    large.resize(static_cast<std::size_t>(n) + 2);
    pts = large.data();
  }
  int made = GetPoints(pts, n, startAngle, clockwise != 0);
  // Table counts repeat the first point at the end; the run is closed anyway.
  if (made > n) made = n;
  buf.AddRun(pts, made, ClosedRunFlags(*this));
  FinishTessellation(buf);
}

double GxDbCircle::UpdateExtents() {
  return StoreExtents(*this, {cx - radius, cy - radius, cx + radius, cy + radius});
}

bool GxDbCircle::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  return HitRect(rect, crossing, inside);
}

// Tries three ways to hit: the rectangle holds the whole circle, a crossing rectangle meets the
// outline, or a click lands inside. The stored extents are read and not recomputed, so
// UpdateExtents must have run for the present geometry.
bool GxDbCircle::HitRect(const GxExtents& rect, bool crossing, bool insideClick) const {
  if (rect.Contains(extents)) return true;
  if (crossing && extents.Overlaps(rect) && CrossesRect(rect, insideClick)) return true;
  if (!insideClick) return false;
  const GxSelOptions& opt = EngineCtx().selOptions;
  if (!opt.pickInPolygon) return false;
  const CGePoint c = rect.Centre();
  // The box test is the cheap one and comes before the distance. A centre exactly on the outline
  // does not count as inside.
  if (!extents.ContainsPointStrictly(c) || Centre().DistanceTo(c) >= radius) return false;
  // With pickInPolygonFilled set, only a filled circle can be picked by its inside; without it the
  // fill does not matter.
  return !(opt.pickInPolygonFilled && !(flags & gx::kEntFilled));
}

// Offers the candidates of each requested mode to one picker, which writes its choice into the
// query. Perpendicular (64) and tangent (128) also need the point the line comes from.
bool GxDbCircle::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  const CGePoint c = Centre();
  if (q.modes & 8) pick.Offer(8, c);
  if (q.modes & 256) {
    const CGePoint quads[4] = {{cx + radius, cy}, {cx - radius, cy}, {cx, cy + radius}, {cx, cy - radius}};
    for (const CGePoint& p : quads) pick.Offer(256, p);
  }
  if (q.modes & 16) {
    CGePoint p;
    // The nearest point of the outline lies in the direction from the centre to the cursor, one
    // radius out.
    c.GetPolarPoint(p, c.AngleTo(q.cursor), radius);
    pick.Offer(16, p);
  }
  if (q.modes & 64) {
    if (q.hasFrom) {
      const double tol = GePointTolerance();
      const double a = c.AngleTo(q.from);
      CGePoint p1, p2;
      c.GetPolarPoint(p1, a, radius);
      // The negative radius gives the opposite point. A line through the centre meets the circle
      // at a right angle on both sides: with centre (0, 0), radius 2 and from (3, 0), these are
      // (2, 0) and (-2, 0).
      c.GetPolarPoint(p2, a, -radius);
      if (c.DistanceTo(q.from) > tol) pick.Offer(64, p1);
      if (p2.DistanceTo(q.from) > tol) pick.Offer(64, p2);
    } else {
      // Without a from point there is nothing to compute yet, so the query records the mode and
      // this circle instead of a point.
      DeferSnap(q, 64, this);
    }
  }
  if (q.modes & 128) {
    if (q.hasFrom) {
      CGePoint t1, t2;
      // Fails when the from point is inside the circle, where no tangent exists; no candidate is
      // offered then.
      if (GetTangentPoints(q.from, t1, t2)) {
        pick.Offer(128, t1);
        pick.Offer(128, t2);
      }
    } else {
      DeferSnap(q, 128, this);
    }
  }
  return pick.WriteTo(q);
}

bool GxDbCircle::GetGeom(void* buffer) const {
  // Three doubles fill the 24 bytes of kGeomSize. SetGeom takes them in the same order.
  PutGeomDoubles(buffer, {cx, cy, radius});
  return true;
}

bool GxDbCircle::SetGeom(const void* buffer) {
  // Writes the fields directly and not through the setters, so no property event is raised here.
  TakeGeomDoubles(buffer, {&cx, &cy, &radius});
  return true;
}

// Key 0 is the centre; 1 to 4 are the right, left, top and bottom points. PutGrip accepts the same
// range.
bool GxDbCircle::GetGrip(int key, GxGrip& grip) const {
  CGePoint p;
  switch (key) {
    case 0: p = Centre(); break;
    case 1: p = {cx + radius, cy}; break;
    case 2: p = {cx - radius, cy}; break;
    case 3: p = {cx, cy + radius}; break;
    case 4: p = {cx, cy - radius}; break;
    default: return false;
  }
  SetPointGrip(*this, key, p, grip);
  return true;
}

bool GxDbCircle::PutGrip(int key, const CGePoint& point, double, int finish) {
  if (key < 0 || key > 4) return false;
  if (key == 0) {
    SetCenter(point);
  } else {
    // All four outline grips act alike: only the distance from the centre counts, not the
    // direction. With centre (1, 1), a grip put at (1, 4) gives radius 3.
    SetRadius(Centre().DistanceTo(point));
  }
  // The setters skip these steps while reports are suspended, so the finishing call does them in
  // any case.
  if (finish) {
    UpdateAssocHatches(this);
    flags |= gx::kEntChanged;
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbCircle::FinishChange(const CGeCircle::Geom& old) {
  // The caller must take the old geometry before it changes a field, or ReportChanges finds no
  // difference and sends no event.
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbCircle::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  const Geom old = CurrentGeom();
  // The class name is needed: Move of this class hides the one of the geometry base. The other
  // transforms call their base the same way.
  CGeCircle::Move(v.x, v.y);
  FinishChange(old);
}

void GxDbCircle::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  // A zero factor would collapse the circle, so it is refused before anything changes.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  CGeCircle::Scale(base, sx, sy);  // an uneven scale takes the smaller factor: a circle stays a circle
  FinishChange(old);
}

void GxDbCircle::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  const Geom old = CurrentGeom();
  CGeCircle::Rotate(centre, angle);
  FinishChange(old);  // start angle and direction stay: the operator program cuts from there
}

void GxDbCircle::Mirror(const CGePoint& p1, const CGePoint& p2) {
  // As with Rotate, only the centre can move; start angle and direction are not touched.
  const Geom old = CurrentGeom();
  CGeCircle::Mirror(p1, p2);
  FinishChange(old);
}

// Sends one event for each value that differs, so a move along x reports only the centre's x.
// Hatches and the changed flag are handled even when no value differs.
void GxDbCircle::ReportChanges(const CGeCircle::Geom& old) {
  GxDrawing* d = Drawing();
  if (old.cx != cx) NotifyEntPropDouble(d, this, kCentreX, old.cx, cx);
  if (old.cy != cy) NotifyEntPropDouble(d, this, kCentreY, old.cy, cy);
  if (old.radius != radius) NotifyEntPropDouble(d, this, kRadius, old.radius, radius);
  UpdateAssocHatches(this);
  flags |= gx::kEntChanged;
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbCircle::SetCenter(const CGePoint& p) {
  // False means here that the centre was already there, not that the point was refused.
  if (p.x == cx && p.y == cy) return false;
  const Geom old = CurrentGeom();
  cx = p.x;
  cy = p.y;
  if (!ReportsSuspended()) {
    GxDrawing* d = Drawing();
    if (old.cx != cx) NotifyEntPropDouble(d, this, kCentreX, old.cx, cx);
    if (old.cy != cy) NotifyEntPropDouble(d, this, kCentreY, old.cy, cy);
    UpdateAssocHatches(this);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbCircle::SetCenterX(double x) { return SetCenter({x, cy}); }
bool GxDbCircle::SetCenterY(double y) { return SetCenter({cx, y}); }

bool GxDbCircle::SetRadius(double r) {
  // Written as a negated comparison so that NaN is refused too. The limit itself is refused, and
  // an unchanged radius returns false without an event.
  if (!(r > kMinRadius) || r == radius) return false;
  const double old = radius;
  radius = r;
  if (!ReportsSuspended()) {
    UpdateAssocHatches(this);
    NotifyEntPropDouble(Drawing(), this, kRadius, old, r);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbCircle::SetLength(double length) {
  if (!(length > kMinRadius)) return false;
  const Geom old = CurrentGeom();
  // Length is not stored; it is turned into a radius, so a length of 2 pi gives radius 1 and the
  // event names the radius.
  radius = length / ge::k2Pi;
  FinishChange(old);
  return true;
}

bool GxDbCircle::SetArea(double area) {
  if (!(area > kMinRadius)) return false;
  const Geom old = CurrentGeom();
  // The inverse of pi times the radius squared: an area of pi gives radius 1.
  radius = std::sqrt(area / ge::kPi);
  FinishChange(old);
  return true;
}

// Brings the angle into one turn, so -pi/2 is kept as 3 pi/2. No property event is sent.
void GxDbCircle::SetStartAngle(double angle) { startAngle = NormalizeAngle(angle); }

void GxDbCircle::SetClockwise(bool on) {
  clockwise = on ? 1 : 0;
  flags |= gx::kEntChanged;
}

// Returns the new direction, true for clockwise.
bool GxDbCircle::ToggleDirection() {
  clockwise = clockwise ? 0 : 1;
  flags |= gx::kEntChanged;
  return clockwise != 0;
}

// ---- Other operations -------------------------------------------------------------------

bool GxDbCircle::GetSideDistance(const CGePoint& p, double& distance) const {
  // The sign tells the side: negative inside, positive outside. On the outline the distance is 0
  // and the result is false.
  distance = Centre().DistanceTo(p) - radius;
  return distance != 0.0;
}

// Projects p onto the outline along the line from the centre. With radius 1, start angle 0 and p
// at (0, 3), the distance is 2 and the length onward is 3 pi/2 counter-clockwise or pi/2
// clockwise. Either output pointer may be null.
double GxDbCircle::GetDistInfo(const CGePoint& p, CGePoint* nearest, double* arcLength) const {
  const CGePoint c = Centre();
  const double dir = c.AngleTo(p);
  CGePoint n;
  c.GetPolarPoint(n, dir, radius);
  if (nearest) *nearest = n;
  if (arcLength) {
    // Onward from the nearest point to the start point in the circle's direction.
    *arcLength = radius * WrapAngle(clockwise ? dir - startAngle : startAngle - dir);
  }
  return p.DistanceTo(n);
}

bool GxDbCircle::GetPointAtLength(double s, CGePoint& point, double& tangent) const {
  // Both ends are allowed: 0 and the full length both lie at the start point.
  if (s < 0.0 || s > ge::k2Pi * radius) return false;
  // Length divided by radius is the angle travelled from the start, so half the length gives the
  // point opposite it.
  GetPointFromAngle(s / radius, startAngle, clockwise != 0, point, tangent);
  return true;
}

int GxDbCircle::Split(int n, GxDbEntity** first) {
  if (first) *first = nullptr;
  GxDbBlock* b = Block();
  // Nothing is added for a count outside 2 to 1000 or for a circle without a block.
  if (n < 2 || n > 1000 || !b) return 0;
  std::vector<CGePoint> pts(static_cast<std::size_t>(n) + 2);
  if (GetPointsStep(startAngle, clockwise != 0, n, pts.data()) != n) return 0;
  pts[static_cast<std::size_t>(n)] = pts[0];
  const CGePoint c = Centre();
  const double step = ge::k2Pi / n;
  int made = 0;
  for (int i = 0; i < n; ++i) {
    CGeArc rec;
    rec.cx = cx;
    rec.cy = cy;
    rec.radius = c.DistanceTo(pts[i]);
    rec.start = c.AngleTo(pts[i]);
    // The sign carries the direction: 4 pieces sweep pi/2 each, or -pi/2 when clockwise.
    rec.sweep = clockwise ? -step : step;
    // An arc piece is open.
    GxDbEntity* arc = AddDerived(*this, *b, gx::kEntClosed, [&] { return BlockAddArcRec(b, rec); });
    // Pieces already added stay in the block, and the result counts just those.
    if (!arc) break;
    if (made == 0 && first) *first = arc;
    ++made;
  }
  return made;
}

bool GxDbCircle::GetGripLabel(std::u16string& text, CGePoint& position) const {
  const GxDrawing* d = Drawing();
  // A circle without a drawing has no precision setting, so 4 is used.
  text = u"R=" + FormatGripNumber(radius, d ? d->linearPrec : 4);
  position = Centre();
  return true;
}

void GxDbCircle::GetExplodePoints(std::vector<CGePoint>& out) const {
  // One vertex for each 0.01 of length, within 12 to 512. Radius 0.01 gives 6 and is raised to 12;
  // radius 1 gives 628 and is cut to 512.
  int n = static_cast<int>(ge::k2Pi * radius / 0.01);
  n = std::clamp(n, 12, 512);
  CGePolyline list;
  ToPolyline(list, n, startAngle, clockwise != 0);
  out.clear();
  for (CGeVertex* v = list.First(); v; v = v->NextVertex()) out.push_back(v->Point());
}

int GxDbCircle::Explode(GxDbBlock* target) {
  const GxDrawing* d = Drawing();
  GxDbBlock* b = target ? target : Block();
  // Needs the drawing's explodeCurves option, a registered polyline maker and a block to add to.
  // Otherwise nothing is made.
  if (!d || !d->explodeCurves || !FindPolylineMaker() || !b) return 0;
  std::vector<CGePoint> pts;
  GetExplodePoints(pts);
  return AddExplodedPolyline(*this, *b, pts.data(), static_cast<int>(pts.size()), true);
}

int GxDbCircle::Offset(double distance, GxDbBlock* target) {
  if (IsLocked()) return 0;
  // The distance is signed: -1.5 on radius 2 gives 0.5, while -2 gives 0 and is refused below.
  const double r = radius + distance;
  GxDbBlock* b = target ? target : Block();
  if (r <= 0.0 || !b) return 0;
  GxDbCircle* c = BlockAddCircle(b, Centre(), r);
  if (!c) return 0;
  CopyDerivedProps(*this, *c);
  // An offset circle is a new outline: it starts at angle 0 and runs
  // counter-clockwise, whatever the source's start and direction.
  c->startAngle = 0.0;
  c->clockwise = 0;
  // Comes last, so the new circle is announced with its properties, start angle and direction in
  // place.
  AnnounceMade(*c);
  return 1;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbCircle::GetPropCount() const { return kRowCount; }
bool GxDbCircle::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRows, kRowCount, row, out); }
bool GxDbCircle::GetRowInfo(int row, GxPropRowInfo& out) const { return FillPropRowInfo(kRows, kRowCount, row, out); }

// Returns 1 with the type and value filled in, or 0 with type none for an unknown id. Diameter,
// length and area are worked out from the radius on each call.
int GxDbCircle::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v.type = kPropTypeDouble;
  switch (id) {
    case kCentreX: v.d = cx; return 1;
    case kCentreY: v.d = cy; return 1;
    case kRadius: v.d = radius; return 1;
    case kDiameter: v.d = 2 * radius; return 1;
    case kLength: v.d = ge::k2Pi * radius; return 1;
    case kArea: v.d = ge::kPi * radius * radius; return 1;
    case kStartAngle: v.d = startAngle; return 1;
    case kClockwise:
      v.type = kPropTypeBool;
      v.b = clockwise != 0;
      return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// The centre ids return 1 even if nothing moved, whereas the size ids pass on the setter's answer,
// so setting the present radius returns 0.
int GxDbCircle::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kCentreX: SetCenterX(v.d); return 1;
    case kCentreY: SetCenterY(v.d); return 1;
    case kRadius: return SetRadius(v.d) ? 1 : 0;
    case kDiameter: return SetRadius(v.d / 2) ? 1 : 0;
    case kLength: return SetLength(v.d) ? 1 : 0;
    case kArea: return SetArea(v.d) ? 1 : 0;
    case kStartAngle: SetStartAngle(v.d); return 1;
    case kClockwise: SetClockwise(v.b); return 1;
    default: return 0;
  }
}

bool GxDbCircle::PropToText(int id, std::u16string& out) const {
  // Start angle and direction lie above kArea and so have no text form.
  if (id < kCentreX || id > kArea || id == 5203) return false;
  GxPropValue v;
  GetProp(id, v);
  out = FormatLengthOf(*this, v.d);
  return true;
}

// The result tells whether the id is one that takes text, not whether the value was accepted: "0"
// for the radius returns true and changes nothing. Text after the number is ignored, so "2.5mm"
// sets 2.5.
bool GxDbCircle::PropFromText(int id, std::u16string_view text) {
  if (id < kCentreX || id > kArea || id == 5203) return false;
  SetProp(id, GxPropValue::Double(LeadingDouble(text)));
  return true;
}

// ---- Block add -------------------------------------------------------------------------------

GxDbCircle* BlockAddCircle(GxDbBlock* block, const CGePoint& centre, double radius) {
  if (!block) return nullptr;
  // The block takes the new circle over from its unique_ptr; the returned pointer is only for use,
  // not for deleting.
  auto* c = static_cast<GxDbCircle*>(block->AppendEntity(GxDbCircle::New(block)));
  if (!c) return nullptr;
  // The circle is already in the block here, so the setters report as for any edit. A radius of 1
  // equals the constructor's and returns early.
  c->SetCenter(centre);
  c->SetRadius(radius);
  return c;
}
