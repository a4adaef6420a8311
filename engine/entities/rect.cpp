/*
 * Implements a rectangle entity held as centre, size, angle and corner radius, with corners left
 * sharp, rounded or cut. BuildOutline turns these into points in the rectangle's own frame and
 * Place moves them into the drawing; drawing, picking, snapping, exploding and export all start
 * there. Setters and transforms change the fields, then notify the drawing, update associated
 * hatches and mark the entity changed until UpdateExtents clears the mark. Grip drags, property
 * edits and text edits go through the setters for position, size, angle and corners, so the radius
 * limit holds for them too.
 */
#include "engine/entities/rect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_stream.h"

namespace {
// Used for property access and also as the id in change notifications. Direction and start corner
// have no row in the table below, so they are reached only by id through GetProp and SetProp.
enum RectProp : int {
  kRectCentreX = 5371,
  kRectCentreY = 5372,
  kRectWidth = 5374,
  kRectHeight = 5375,
  kRectAngle = 5376,
  kRectRadius = 5377,
  kRectChamfer = 5378,
  kRectDirection = 5379,
  kRectStart = 5380,
  kRectPerimeter = 5381,
  kRectArea = 5382,
  kRectGrid = 5384,
  kRectCellsW = 5385,
  kRectCellsH = 5386,
  kRectCellW = 5387,
  kRectCellH = 5388,
};

// The position in this table is the row number. Row 0 is a title without a value. Perimeter and
// area are read-only because they are computed from the other fields.
const GxPropRowDef kRectRows[] = {
    {0, kPropTypeNone, u"PROP_RECT", 0, 0},
    {kRectCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kRectCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kRectWidth, kPropTypeDouble, u"PROP_WIDTH", kEditValue, 0},
    {kRectHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kRectAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kRectRadius, kPropTypeDouble, u"PROP_RECT_RAD", kEditValue, 0},
    {kRectChamfer, kPropTypeBool, u"PROP_RECT_CHAMFER", kEditTwoState, 0},
    {kRectPerimeter, kPropTypeDouble, u"PROP_PERIM", kEditValue, kPropRowReadOnly},
    {kRectArea, kPropTypeDouble, u"PROP_AREA", kEditValue, kPropRowReadOnly},
    {kRectGrid, kPropTypeBool, u"PROP_RECT_GRID", kEditTwoState, 0},
    {kRectCellsW, kPropTypeInt, u"PROP_RECT_GRNW", kEditValue, 0},
    {kRectCellsH, kPropTypeInt, u"PROP_RECT_GRNH", kEditValue, 0},
    {kRectCellW, kPropTypeDouble, u"PROP_RECT_GRDW", kEditValue, 0},
    {kRectCellH, kPropTypeDouble, u"PROP_RECT_GRDH", kEditValue, 0},
};
constexpr int kRectRowCount = static_cast<int>(std::size(kRectRows));

// Bulge of a quarter circle (tan of a sixteenth turn), as the main program reads it.
constexpr double kQuarterBulge = 0.41421356;

// Picks the points per full circle from the radius in pixels: 100 pixels give 32. A result of 0
// for tiny corners makes BuildOutline cut them straight.
int RectCountForPixels(std::uint64_t p) {
  if (p <= 10) return 0;
  if (p <= 25) return 8;
  if (p <= 60) return 16;
  if (p <= 120) return 32;
  if (p <= 240) return 64;
  if (p <= 500) return 128;
  if (p <= 1200) return 256;
  return 512;
}

// Corners in the rectangle's own frame: left bottom, left top, right top, right bottom.
void OwnCorners(double hw, double hh, CGePoint c[4]) {
  c[0] = {-hw, -hh};
  c[1] = {-hw, hh};
  c[2] = {hw, hh};
  c[3] = {hw, -hh};
}

// The corners in running order from the start corner.
void RunningOrder(bool clockwise, int start, int order[4]) {
  // Lists the corner indices of OwnCorners as they are met in each direction. Counter-clockwise
  // from corner 2, for example, the order is 2, 1, 0, 3.
  static constexpr int kCw[4] = {0, 1, 2, 3};
  static constexpr int kCcw[4] = {0, 3, 2, 1};
  const int* seq = clockwise ? kCw : kCcw;
  int at = 0;
  while (at < 4 && seq[at] != start) ++at;
  // LoadData stores the start corner as read, so a value over 3 can arrive here. The order then
  // begins at the left bottom corner.
  if (at == 4) at = 0;
  for (int i = 0; i < 4; ++i) order[i] = seq[(at + i) % 4];
}

CGePoint Toward(const CGePoint& from, const CGePoint& to, double d) {
  const double len = from.DistanceTo(to);
  // Two equal points give no direction, and dividing by their distance would fail.
  if (len <= 0.0) return from;
  return {from.x + (to.x - from.x) / len * d, from.y + (to.y - from.y) / len * d};
}

double DistToEdge(const CGePoint& q, const CGePoint& a, const CGePoint& b) {
  return q.DistanceToLine(CGeLine(a, b));
}
}  // namespace

GxDbRect::GxDbRect(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeRect) { flags |= gx::kEntClosed; }

// The mark stays until UpdateExtents has computed a new box.
void GxDbRect::Touch() { flags |= gx::kEntChanged; }

// ---- File record ---------------------------------------------------------------------------

bool GxDbRect::SaveData(CQvStream& s) const {
  // The order of the writes is the file format. LoadData reads the fields back in the same order,
  // so a new field belongs at the end, behind a version check there.
  if (!SaveBase(s)) return false;
  s.WriteDouble(cx);
  s.WriteDouble(cy);
  s.WriteDouble(width);
  s.WriteDouble(height);
  s.WriteDouble(angle);
  s.WriteDouble(radius);
  s.WriteByte(chamfer);
  s.WriteByte(grid);
  s.WriteInt16(cellsW);
  s.WriteInt16(cellsH);
  s.WriteByte(clockwise);
  s.WriteByte(startCorner);
  return !s.HasError();
}

// Single reads are not checked; the stream's error state is asked once at the end. After a failed
// load some fields may already hold new values.
bool GxDbRect::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  ReadCentreRecord(s, *this, cx, cy);
  std::uint8_t b = 0;
  s.ReadDouble(width);
  s.ReadDouble(height);
  s.ReadDouble(angle);
  s.ReadDouble(radius);
  s.ReadByte(b);
  chamfer = b ? 1 : 0;
  // Records before version 131 have no grid fields and get a 3 by 3 grid that is switched off.
  grid = 0;
  cellsW = cellsH = 3;
  if (v >= 131) {
    s.ReadByte(b);
    grid = b ? 1 : 0;
    s.ReadInt16(cellsW);
    s.ReadInt16(cellsH);
  }
  // Records before version 139 run clockwise from the left bottom corner.
  clockwise = 1;
  startCorner = 0;
  if (v >= 139) {
    s.ReadByte(b);
    clockwise = b ? 1 : 0;
    s.ReadByte(startCorner);
  }
  // Set again after the base record, because a rectangle is closed whatever flags were stored.
  flags |= gx::kEntClosed;
  return !s.HasError();
}

// Copies the rectangle's own fields only. The copy is built for the target block but not appended
// to it, which is left to the caller. A new field has to be added here as well.
GxDbEntity* GxDbRect::CloneTo(GxDbBlock* target) const {
  auto* r = new GxDbRect(target);
  r->cx = cx;
  r->cy = cy;
  r->width = width;
  r->height = height;
  r->angle = angle;
  r->radius = radius;
  r->chamfer = chamfer;
  r->clockwise = clockwise;
  r->startCorner = startCorner;
  r->grid = grid;
  r->cellsW = cellsW;
  r->cellsH = cellsH;
  return r;
}

// ---- Outline --------------------------------------------------------------------------------

void GxDbRect::Place(CGePoint* pts, int n) const {
  const bool turn = angle != 0.0;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < n; ++i) {
    CGePoint& p = pts[i];
    // Turning comes before shifting, because the points are still relative to the centre. Both new
    // coordinates are computed from the old pair before p is overwritten. At a quarter turn (5, 2)
    // becomes (-2, 5). Without an angle the coordinates skip the multiplication and stay exact.
    if (turn) p = {p.x * c - p.y * s, p.x * s + p.y * c};
    p.x += cx;
    p.y += cy;
  }
}

// Returns the number of points without a repeated first one: 4 for sharp corners, 8 for cut ones,
// four times the arc points for round ones, and 0 when no arc can be made. Points follow the
// running direction from the start corner.
int GxDbRect::BuildOutline(CGePoint* out, bool forceStraight, std::int64_t perCircle) const {
  const double hw = width / 2, hh = height / 2, r = radius;
  CGePoint corner[4];
  OwnCorners(hw, hh, corner);
  int order[4];
  RunningOrder(clockwise != 0, startCorner, order);
  int count = 0;
  if (r <= 0.0) {
    for (int i = 0; i < 4; ++i) out[count++] = corner[order[i]];
    // The sharp case also writes the closing point, so the caller's buffer needs room for five
    // although 4 is returned.
    out[4] = out[0];
    Place(out, 5);
    return 4;
  }
  // Each corner becomes two points, one radius before it and one radius after it. With size 10 by
  // 4, radius 1 and a clockwise run from the left bottom, they are (-4, -2) and (-5, -1). So an
  // even index always starts a corner, and Explode and RectPolyline put their bulges there.
  if (chamfer || forceStraight || perCircle < 2) {
    for (int i = 0; i < 4; ++i) {
      const CGePoint& c = corner[order[i]];
      out[count++] = Toward(c, corner[order[(i + 3) % 4]], r);
      out[count++] = Toward(c, corner[order[(i + 1) % 4]], r);
    }
    Place(out, count);
    return count;
  }
  // One quarter arc in a corner's frame, copied to all four corners.
  const CGePoint a{r, 0}, b{0, r};
  // Half the chord times the bulge is the height of the arc, and dividing by the root of 2 splits
  // it evenly over x and y. For radius 1 the shift is 0.207 and the middle point is (0.293,
  // 0.293), which lies 1 from the arc's centre (1, 1).
  const double shift = a.DistanceTo(b) / 2 * kQuarterBulge / std::sqrt(2.0);
  const CGePoint mid{r / 2 - shift, r / 2 - shift};
  CGeArc arc;
  // A clockwise run reaches the left bottom corner along the bottom edge at a and leaves up the
  // left edge at b. The other direction swaps the ends.
  const bool made = clockwise ? arc.SetBy3Points(a, mid, b) : arc.SetBy3Points(b, mid, a);
  if (!made) return 0;
  CGePoint q[kMaxOutline];
  // The count per circle is capped at 256, so finer requests give the same outline.
  const int k = arc.GetPoints(q, static_cast<int>(std::min<std::int64_t>(perCircle, 256)), false);
  if (k <= 0 || 4 * k > kMaxOutline) return 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < k; ++j) {
      const double x = q[j].x, y = q[j].y;
      CGePoint p;
      // Each case turns the quarter arc by a multiple of 90 degrees and shifts it to its corner.
      // Turning keeps the running direction, where mirroring would reverse it. At corner 3 the
      // point (r, 0) lands on the right edge and (0, r) on the bottom edge.
      switch (order[i]) {
        case 0: p = {x - hw, y - hh}; break;
        case 3: p = {hw - y, x - hh}; break;
        case 2: p = {hw - x, hh - y}; break;
        default: p = {y - hw, hh - x}; break;
      }
      out[count++] = p;
    }
  }
  Place(out, count);
  return count;
}

void GxDbRect::GetOutline(CGePolyline& list, int perCircle) const {
  // One place more than the longest outline, for the repeated first point.
  CGePoint pts[kMaxOutline + 1];
  const int n = BuildOutline(pts, false, perCircle);
  // Returns before the list is cleared, so a failed outline leaves the caller's list as it was.
  if (n == 0) return;
  pts[n] = pts[0];
  list.Clear();
  for (int i = 0; i <= n; ++i) list.AddVertex(pts[i]);
  // The repeated first point closes it.
  if (n + 1 > 2) list.SetClosed(false);
}

bool GxDbRect::ContainsPoint(const CGePoint& p) const {
  CGePoint pts[kMaxOutline];
  // Round corners are tested as a polygon at 32 points per circle, so close to an arc the answer
  // is approximate.
  const int n = BuildOutline(pts, false, 32);
  return n > 0 && PointInPolygon(pts, static_cast<std::size_t>(n), p) == 1;
}

bool GxDbRect::SignedDistance(const CGePoint& p, double& distance) const {
  CGePolyline list;
  GetOutline(list, 128);
  // The sign is the reverse of the one the polyline list uses. A point exactly on the outline
  // gives 0 and the method returns false.
  distance = -list.GetSignedDistance(p);
  return distance != 0.0;
}

bool GxDbRect::GetPointAtDistance(double d, CGePoint& point, double& direction) const {
  CGePolyline list;
  GetOutline(list, 128);
  double run = 0.0;
  for (CGeVertex* v = list.First(); v; v = v->NextVertex()) {
    // Each vertex gets its running length before the lookup by distance. A sharp 10 by 4 rectangle
    // run clockwise from the left bottom has 0, 4, 14, 18 and 28.
    v->distance = run;
    if (CGeVertex* n = v->NextVertex()) run += v->Point().DistanceTo(n->Point());
  }
  return list.GetPointAtDistance(d, point, &direction);
}

// Even indices are corners and odd ones edge middles, clockwise from the left bottom.
// UpdateExtents, GetSnapPoints and PutGrip rely on this order. The corners are the full ones,
// without regard to the radius.
void GxDbRect::GetGripPoints(CGePoint out[8]) const {
  const double hw = width / 2, hh = height / 2;
  out[0] = {-hw, -hh};
  out[1] = {-hw, 0};
  out[2] = {-hw, hh};
  out[3] = {0, hh};
  out[4] = {hw, hh};
  out[5] = {hw, 0};
  out[6] = {hw, -hh};
  out[7] = {0, -hh};
  Place(out, 8);
}

int GxDbRect::GetGridNodes(std::vector<CGePoint>& out) const {
  out.clear();
  // A damaged file may hold cell counts the setters refuse; the grid is drawn only
  // within their range, the counts stay as stored.
  if (!grid || cellsW <= 0 || cellsH <= 0 || cellsW > kMaxCells || cellsH > kMaxCells) return 0;
  // Nodes run row by row from the bottom and include those on the border, so 3 by 3 cells give 16
  // nodes. They are laid out in the own frame and placed together at the end.
  const double stepX = width / cellsW, stepY = height / cellsH;
  double y = -height / 2;
  for (int i = 0; i <= cellsH; ++i, y += stepY) {
    double x = -width / 2;
    for (int j = 0; j <= cellsW; ++j, x += stepX) out.push_back({x, y});
  }
  Place(out.data(), static_cast<int>(out.size()));
  return static_cast<int>(out.size());
}

std::vector<CGePoint> GxDbRect::GridPoints() const {
  std::vector<CGePoint> nodes;
  GetGridNodes(nodes);
  return nodes;
}

// A rounded corner loses the square of the radius times 1 - pi/4, and a cut one loses half that
// square. For 10 by 4 with radius 1 the area falls from 40 to about 39.14, or to 38 when cut.
double GxDbRect::GetArea() const {
  const double wh = width * height;
  if (radius <= 0.0) return wh;
  if (!chamfer) return wh - 4 * 0.21460183660255172 * radius * radius;
  return wh - 2 * radius * radius;
}

// At each corner two lengths of radius are replaced by a quarter arc or by a straight cut. For 10
// by 4 with radius 1 the perimeter falls from 28 to about 26.28, or to 25.66 when cut.
double GxDbRect::GetPerimeter() const {
  const double p = 2 * (width + height);
  if (radius <= 0.0) return p;
  if (!chamfer) return p - 4 * 0.42920367320510344 * radius;
  return p - 4 * 0.5857864376 * radius;
}

// ---- Drawing, picking, snapping ------------------------------------------------------------

void GxDbRect::Tessellate(GxPaintBuf& buf) const {
  // Only round corners need a resolution, so it stays 0 for the others. A positive curveRes is
  // used as it is and 0 takes the drawing's setting. A negative one goes by pixel size: 0 again
  // means the drawing's setting, a negative size the finest, and a positive size counts the radius
  // in pixels.
  int n = 0;
  if (radius > 0.0 && !chamfer) {
    if (buf.curveRes < 0) {
      if (buf.pixelSize == 0.0) {
        n = DrawingCurveRes(*this);
      } else if (buf.pixelSize < 0.0) {
        n = 512;
      } else {
        n = RectCountForPixels(LengthToPixelCount(radius, buf.inserts, buf.pixelSize));
      }
    } else {
      n = buf.curveRes == 0 ? DrawingCurveRes(*this) : buf.curveRes;
    }
  }
  CGePoint pts[kMaxOutline];
  const int count = BuildOutline(pts, false, n);
  buf.AddRun(pts, count, ClosedRunFlags(*this));
  FinishTessellation(buf);
}

double GxDbRect::UpdateExtents() {
  CGePoint g[8];
  GetGripPoints(g);
  GxExtents box{g[0].x, g[0].y, g[0].x, g[0].y};
  // Only the even grips are read, since the corners alone bound the shape. With round corners on a
  // turned rectangle the box can be larger than the outline.
  for (int i = 2; i < 8; i += 2) {
    box.xMin = std::min(box.xMin, g[i].x);
    box.yMin = std::min(box.yMin, g[i].y);
    box.xMax = std::max(box.xMax, g[i].x);
    box.yMax = std::max(box.yMax, g[i].y);
  }
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return StoreExtents(*this, box);
}

// The two box comparisons come first, so most of the work is saved for boxes that only partly
// cover the extents.
bool GxDbRect::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect)) return false;
  if (crossing) {
    // Kept between calls to save the allocation, which is why it has to be reset before each use.
    static GxPaintBuf hitBuf(4 * kMaxOutline, 8);
    hitBuf.Reset();
    hitBuf.curveRes = 32;
    Tessellate(hitBuf);
    if (hitBuf.pointCount > 0 && hitBuf.CrossesRect(rect)) return true;
    // A single click asks for both: a box that misses the outline may still lie
    // inside it or on a grid node.
  }
  if (inside) {
    const CGePoint c = rect.Centre();
    // The pick box's centre must lie within the extents for the grid nodes below as well.
    if (!extents.ContainsPointStrictly(c)) return false;
    const GxSelOptions& opt = EngineCtx().selOptions;
    // A click inside selects only when that option is on, and if the filled option is set too,
    // only on a filled rectangle.
    if (opt.pickInPolygon && ContainsPoint(c) && (!opt.pickInPolygonFilled || (flags & gx::kEntFilled))) {
      return true;
    }
    std::vector<CGePoint> nodes;
    for (int i = 0, n = GetGridNodes(nodes); i < n; ++i) {
      if (rect.ContainsPointStrictly(nodes[static_cast<std::size_t>(i)])) return true;
    }
  }
  return false;
}

bool GxDbRect::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  CGePoint g[8];
  GetGripPoints(g);
  // In this method mode bit 8 is the centre, 2 the corners, 4 the edge middles, 16 the nearest
  // point, 64 the foot of a perpendicular and 1 a grid node.
  if (q.modes & 8) pick.Offer(8, {cx, cy});
  if (q.modes & 2) {
    for (int i = 0; i < 8; i += 2) pick.Offer(2, g[i]);
  }
  if (q.modes & 4) {
    for (int i = 1; i < 8; i += 2) pick.Offer(4, g[i]);
  }
  if (q.modes & (16 | 64)) {
    CGePolyline list;
    // Built once for both modes that need the outline. The perpendicular also needs a point to
    // start from.
    GetOutline(list, 256);
    if (q.modes & 16) {
      CGePoint p;
      const double dist = list.GetClosestPoint(q.cursor, &p);
      pick.OfferAt(16, p, dist);
    }
    if ((q.modes & 64) && q.hasFrom) {
      CGePoint foot;
      if (list.GetPerpendicularPoint(q.from, q.cursor, q.aperture, foot)) pick.Offer(64, foot);
    }
  }
  if ((q.modes & 1) && grid) {
    std::vector<CGePoint> nodes;
    GetGridNodes(nodes);
    double best = 1e15;
    const CGePoint* nearest = nullptr;
    for (const CGePoint& p : nodes) {
      const double dist = p.DistanceTo(q.cursor);
      if (dist < best) {
        best = dist;
        nearest = &p;
      }
    }
    // Only the node closest to the cursor is offered, and only within the aperture.
    if (nearest && best <= q.aperture) pick.Offer(1, *nearest);
  }
  return pick.WriteTo(q);
}

bool GxDbRect::GetGeom(void* buffer) const {
  // The block is six doubles followed by the chamfer byte. SetGeom must take them in the same
  // order. Direction, start corner and grid are not part of it.
  const std::size_t at = PutGeomDoubles(buffer, {cx, cy, width, height, angle, radius});
  static_cast<std::uint8_t*>(buffer)[at] = chamfer;
  return true;
}

bool GxDbRect::SetGeom(const void* buffer) {
  // Fills the fields directly, without the radius limit, notifications or the changed mark that
  // the setters apply.
  const std::size_t at = TakeGeomDoubles(buffer, {&cx, &cy, &width, &height, &angle, &radius});
  chamfer = static_cast<const std::uint8_t*>(buffer)[at];
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbRect::GetGrip(int key, GxGrip& grip) const {
  // Key 0 is the centre, 1 the angle, and 2 to 9 are the points of GetGripPoints shifted by two.
  if (key < 0 || key > 9) return false;
  StartGrip(*this, key, grip);
  if (SetCentreGrips(*this, key, {cx, cy}, angle, grip)) return true;
  CGePoint g[8];
  GetGripPoints(g);
  SetPointGrip(*this, key, g[key - 2], grip);
  return true;
}

bool GxDbRect::PutGrip(int key, const CGePoint& q, double value, int) {
  if (key < 0 || key > 9) return false;
  if (key == 0) {
    SetCenter(q);
    return true;
  }
  if (key == 1) {
    SetAngle(value);
    return true;
  }
  // The old grip points are copied before any setter runs. The setters move the centre, so points
  // read later would no longer mark the side that has to stay.
  CGePoint g[8];
  GetGripPoints(g);
  const CGePoint ux{std::cos(angle), std::sin(angle)}, uy{-std::sin(angle), std::cos(angle)};
  const CGePoint& lb = g[0];
  const CGePoint& lt = g[2];
  const CGePoint& rt = g[4];
  const CGePoint& rb = g[6];
  // Steps from a point along the rectangle's own axes, so the cases below can work as if it were
  // not turned.
  auto at = [&](const CGePoint& o, double ax, double ay) {
    return CGePoint{o.x + ux.x * ax + uy.x * ay, o.y + ux.y * ax + uy.y * ay};
  };
  switch (key) {
    case 2: case 4: case 6: case 8: {
      // The opposite corner stays; sx, sy point from it towards the dragged one.
      const CGePoint* o = nullptr;
      double w = 0, h = 0, sx = 1, sy = 1;
      if (key == 2) { o = &rt; w = DistToEdge(q, rt, rb); h = DistToEdge(q, lt, rt); sx = -1; sy = -1; }
      if (key == 4) { o = &rb; w = DistToEdge(q, rt, rb); h = DistToEdge(q, lb, rb); sx = -1; sy = 1; }
      if (key == 6) { o = &lb; w = DistToEdge(q, lb, lt); h = DistToEdge(q, lb, rb); sx = 1; sy = 1; }
      if (key == 8) { o = &lt; w = DistToEdge(q, lb, lt); h = DistToEdge(q, lt, rt); sx = 1; sy = -1; }
      // Proportions are kept when the grip drag asks for it (Shift held).
      if (EngineCtx().keepProportions && width > 0.0) {
        // The side that grew more in proportion decides and the other follows. From 10 by 4 the
        // ratio is 0.4: a drag to 5 by 4 gives 10 by 4, and one to 20 by 4 gives 20 by 8.
        const double ratio = height / width;
        if (w > 0.0 && h / w >= ratio) {
          w = h / ratio;
        } else {
          h = w * ratio;
        }
      }
      // The drag counts as handled although nothing changes. Written this way round, the test also
      // stops a size that is not a number.
      if (!(w > kMinSize) || !(h > kMinSize)) return true;
      // The new centre lies half the new size away from the fixed corner, in the direction of the
      // dragged one.
      SetCenter(at(*o, sx * w / 2, sy * h / 2));
      SetWidth(w);
      SetHeight(h);
      break;
    }
    // Left edge: the middle of the right edge, g[5], stays and the centre moves to half the new
    // width left of it. The other three edge cases work the same way from their opposite edge.
    case 3: {
      const double w = DistToEdge(q, rt, rb);
      if (!(w > kMinSize)) return true;  // onto the fixed edge: the rectangle stays
      SetCenter(at(g[5], -w / 2, 0));
      SetWidth(w);
      break;
    }
    case 7: {
      const double w = DistToEdge(q, lb, lt);
      if (!(w > kMinSize)) return true;  // onto the fixed edge: the rectangle stays
      SetCenter(at(g[1], w / 2, 0));
      SetWidth(w);
      break;
    }
    case 5: {
      const double h = DistToEdge(q, lb, rb);
      if (!(h > kMinSize)) return true;  // onto the fixed edge: the rectangle stays
      SetCenter(at(g[7], 0, h / 2));
      SetHeight(h);
      break;
    }
    default: {
      const double h = DistToEdge(q, lt, rt);
      if (!(h > kMinSize)) return true;  // onto the fixed edge: the rectangle stays
      SetCenter(at(g[3], 0, -h / 2));
      SetHeight(h);
      break;
    }
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbRect::ReportChanges(const Geom& old) {
  GxDrawing* d = Drawing();
  if (old.cx != cx) NotifyEntPropDouble(d, this, kRectCentreX, old.cx, cx);
  if (old.cy != cy) NotifyEntPropDouble(d, this, kRectCentreY, old.cy, cy);
  if (old.width != width) NotifyEntPropDouble(d, this, kRectWidth, old.width, width);
  if (old.height != height) NotifyEntPropDouble(d, this, kRectHeight, old.height, height);
  if (old.angle != angle) NotifyEntPropDouble(d, this, kRectAngle, old.angle, angle);
  UpdateAssocHatches(this);
  Touch();
}

void GxDbRect::Move(const CGePoint& v) { MoveCentreReported(*this, cx, cy, v, kRectCentreX, kRectCentreY); }

void GxDbRect::Rotate(const CGePoint& centre, double a) {
  // A zero turn returns early, so it neither reports nor marks anything.
  if (a == 0.0) return;
  const Geom old = CurrentGeom();
  CGePoint c{cx, cy};
  RotatePoint(c, centre, a);
  cx = c.x;
  cy = c.y;
  angle = NormalizeAngle(angle + a);
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbRect::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  // The centre moves by both factors, while the size uses one factor without its sign. Scaling by
  // 2 and 3 about the origin takes centre (1, 1) to (2, 3), but a 10 by 4 rectangle becomes 20 by
  // 8.
  cx = base.x + (cx - base.x) * sx;
  cy = base.y + (cy - base.y) * sy;
  // An uneven scale takes the smaller factor: the shape stays a rectangle.
  const double f = sx == sy ? std::fabs(sx) : std::min(std::fabs(sx), std::fabs(sy));
  width *= f;
  height *= f;
  radius *= f;
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbRect::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGePoint c{cx, cy};
  // A second point on the rectangle's own x axis is mirrored along with the centre, and the angle
  // is read back from the pair. An angle of 30 degrees mirrored about a vertical line becomes 150.
  CGePoint dir{cx + 100 * std::cos(angle), cy + 100 * std::sin(angle)};
  MirrorPointAboutLine(c, p1, p2);
  MirrorPointAboutLine(dir, p1, p2);
  cx = c.x;
  cy = c.y;
  double a = std::atan2(dir.y - c.y, dir.x - c.x);
  if (a < 0.0) a += ge::k2Pi;
  // A tiny negative angle plus a full turn can round to exactly a full turn, which this brings
  // back to 0.
  if (a >= ge::k2Pi) a -= ge::k2Pi;
  angle = a;
  // Direction and start corner stay: the cut keeps its order.
  if (!ReportsSuspended()) ReportChanges(old);
}

int GxDbRect::Explode(GxDbBlock* target) {
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  CGePoint pts[kMaxOutline];
  // Asking for straight corners gives just the ends of each corner, and the polyline's bulges
  // supply the arcs.
  const int n = BuildOutline(pts, true, -1);
  if (n < 4) return 0;
  // Clockwise arcs turn right and so have a negative bulge.
  const double bulge = radius > 0.0 && !chamfer ? (clockwise ? -kQuarterBulge : kQuarterBulge) : 0.0;
  GxDbEntity* made = AddDerived(*this, *b, 0, [&]() -> GxDbEntity* {
    auto* p = static_cast<GxDbPolyline*>(b->AppendEntity(GxDbPolyline::New(b)));
    if (!p) return nullptr;
    for (int i = 0; i < n; ++i) p->AddVertex(pts[i], i % 2 == 0 ? bulge : 0.0);
    p->SetClosed(true);
    return p;
  });
  return made ? 1 : 0;
}

int GxDbRect::Offset(double d, GxDbBlock* target) {
  GxDbBlock* b = target ? target : Block();
  // A positive distance grows every side outwards, so each dimension changes by twice that amount.
  // An inward distance that would use up a side is refused, as is a locked rectangle.
  if (!b || IsLocked() || width + 2 * d <= 0.0 || height + 2 * d <= 0.0) return 0;
  // Sharp corners stay sharp, while a radius follows the distance down to 0. A 10 by 4 rectangle
  // with radius 1 offset by 1 becomes 12 by 6 with radius 2.
  const double r = radius > 0.0 ? std::max(0.0, radius + d) : 0.0;
  GxDbEntity* made = AddDerived(*this, *b, 0, [&]() -> GxDbEntity* {
    return BlockAddRect(b, {cx, cy}, width + 2 * d, height + 2 * d, r, angle, chamfer, false);
  });
  return made ? 1 : 0;
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbRect::SetCenter(const CGePoint& p) {
  if (p.x == cx && p.y == cy) return false;
  const double ox = cx, oy = cy;
  cx = p.x;
  cy = p.y;
  if (!ReportsSuspended()) {
    GxDrawing* d = Drawing();
    if (ox != cx) NotifyEntPropDouble(d, this, kRectCentreX, ox, cx);
    if (oy != cy) NotifyEntPropDouble(d, this, kRectCentreY, oy, cy);
    UpdateAssocHatches(this);
    Touch();
  }
  return true;
}

bool GxDbRect::SetCenterX(double x) { return SetCenter({x, cy}); }
bool GxDbRect::SetCenterY(double y) { return SetCenter({cx, y}); }

// Keeps the radius within half the shorter side and returns the earlier value, so that the caller
// can report the change. If a height of 4 with radius 2 shrinks to 3, the radius becomes 1.5.
double GxDbRect::ClampRadius() {
  const double before = radius;
  const double limit = std::min(width, height) / 2;
  if (radius > limit) {
    radius = limit;
    Touch();
  }
  return before;
}

namespace {
// Width and height share this: store, clamp the radius, report both changes.
bool SetSide(GxDbRect& r, double& side, double value, int id) {
  if (!(value > GxDbRect::kMinSize)) return false;
  if (value == side) return true;
  const double old = side;
  side = value;
  const double oldRadius = r.ClampRadius();
  if (!r.ReportsSuspended()) {
    GxDrawing* d = r.Drawing();
    NotifyEntPropDouble(d, &r, id, old, value);
    if (oldRadius != r.radius) NotifyEntPropDouble(d, &r, kRectRadius, oldRadius, r.radius);
    UpdateAssocHatches(&r);
    r.flags |= gx::kEntChanged;
  }
  return true;
}
}  // namespace

bool GxDbRect::SetWidth(double w) { return SetSide(*this, width, w, kRectWidth); }
bool GxDbRect::SetHeight(double h) { return SetSide(*this, height, h, kRectHeight); }

bool GxDbRect::SetAngle(double a) {
  // Normalized before the comparison, so the same direction written as another angle need not
  // count as a change.
  const double value = NormalizeAngle(a);
  if (value == angle) return false;
  const double old = angle;
  angle = value;
  if (!ReportsSuspended()) NotifyEntPropDouble(Drawing(), this, kRectAngle, old, value);
  UpdateAssocHatches(this);
  Touch();
  return true;
}

bool GxDbRect::SetRadius(double r) {
  // A radius no larger than kMinSize means sharp corners. The upper limit is half the shorter
  // side, so asking for 3 on a 10 by 4 rectangle gives 2.
  double value = r > kMinSize ? r : 0.0;
  value = std::min(value, std::min(width, height) / 2);
  if (value == radius) return false;
  const double old = radius;
  radius = value;
  if (!ReportsSuspended()) NotifyEntPropDouble(Drawing(), this, kRectRadius, old, value);
  UpdateAssocHatches(this);
  Touch();
  return true;
}

bool GxDbRect::SetChamfer(std::uint8_t on) {
  // Reduced to 0 or 1 first, so two different non-zero values do not count as a change.
  const std::uint8_t value = on ? 1 : 0;
  if (value == chamfer) return false;
  const std::uint8_t old = chamfer;
  chamfer = value;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, kRectChamfer, old != 0, value != 0);
  UpdateAssocHatches(this);
  Touch();
  return true;
}

void GxDbRect::SetDirection(std::uint8_t cw) {
  clockwise = cw ? 1 : 0;
  Touch();
}

// Returns the new direction, true for clockwise. The points of the outline stay the same for sharp
// corners and only their order changes.
bool GxDbRect::ToggleDirection() {
  clockwise = clockwise ? 0 : 1;
  Touch();
  return clockwise != 0;
}

// The number is an index into OwnCorners. Setting the corner it already has succeeds without
// marking a change.
bool GxDbRect::SetStartCorner(int corner) {
  if (corner < 0 || corner > 3) return false;
  if (corner != startCorner) {
    startCorner = static_cast<std::uint8_t>(corner);
    Touch();
  }
  return true;
}

bool GxDbRect::SetCellsW(int n) {
  // The upper bound is the one GetGridNodes checks before it draws. A refused count leaves the old
  // one.
  if (n < 2 || n > kMaxCells) return false;
  cellsW = static_cast<std::int16_t>(n);
  return true;
}

bool GxDbRect::SetCellsH(int n) {
  if (n < 2 || n > kMaxCells) return false;
  cellsH = static_cast<std::int16_t>(n);
  return true;
}

void GxDbRect::SetParams(const CGePoint& centre, double w, double h, double r, double a, std::uint8_t ch,
                         bool report) {
  const Geom old = CurrentGeom();
  cx = centre.x;
  cy = centre.y;
  // A size or radius no larger than kMinSize is skipped and the field keeps its value. The radius
  // is limited only after all three are in place, because the limit depends on both sides. The
  // angle is stored as given, without being normalized.
  if (w > kMinSize) width = w;
  if (h > kMinSize) height = h;
  if (r > kMinSize) radius = r;
  ClampRadius();
  angle = a;
  chamfer = ch;
  if (report && !ReportsSuspended()) ReportChanges(old);
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbRect::GetPropCount() const { return kRectRowCount; }

bool GxDbRect::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kRectRows, kRectRowCount, row, out);
}

bool GxDbRect::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kRectRows, kRectRowCount, row, out)) return false;
  if (out.editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  // The grid's counts and cell sizes mean nothing while it is off.
  if (row >= 11 && !grid) out.flags |= kPropRowReadOnly;
  return true;
}

int GxDbRect::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 are common to entities and belong to the base class; SetProp divides them the
  // same way.
  if (id < 5100) return GetBaseProp(id, v);
  v = GxPropValue{};
  // Most properties are doubles, so the other cases replace the type. An unknown id ends with no
  // type and returns 0.
  v.type = kPropTypeDouble;
  switch (id) {
    case kRectCentreX: v.d = cx; return 1;
    case kRectCentreY: v.d = cy; return 1;
    case kRectWidth: v.d = width; return 1;
    case kRectHeight: v.d = height; return 1;
    case kRectAngle: v.d = angle; return 1;
    case kRectRadius: v.d = radius; return 1;
    case kRectPerimeter: v.d = GetPerimeter(); return 1;
    case kRectArea: v.d = GetArea(); return 1;
    case kRectCellW: v.d = GetCellWidth(); return 1;
    case kRectCellH: v.d = GetCellHeight(); return 1;
    case kRectChamfer: v.type = kPropTypeBool; v.b = chamfer != 0; return 1;
    case kRectDirection: v.type = kPropTypeBool; v.b = clockwise != 0; return 1;
    case kRectGrid: v.type = kPropTypeBool; v.b = grid != 0; return 1;
    case kRectStart: v.type = kPropTypeInt; v.i = startCorner; return 1;
    case kRectCellsW: v.type = kPropTypeInt; v.i = cellsW; return 1;
    case kRectCellsH: v.type = kPropTypeInt; v.i = cellsH; return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

// Returns 1 when the property takes the value, even if nothing changes. Setters that return false
// for an unchanged value therefore have their result ignored, while those that use false for a
// refusal pass it on. Perimeter and area fall to the default and return 0.
int GxDbRect::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kRectCentreX: SetCenterX(v.d); return 1;
    case kRectCentreY: SetCenterY(v.d); return 1;
    case kRectWidth: return SetWidth(v.d) ? 1 : 0;
    case kRectHeight: return SetHeight(v.d) ? 1 : 0;
    case kRectAngle: SetAngle(v.d); return 1;
    case kRectRadius: SetRadius(v.d); return 1;
    case kRectChamfer: SetChamfer(v.b ? 1 : 0); return 1;
    case kRectDirection: SetDirection(v.b ? 1 : 0); return 1;
    case kRectStart: return SetStartCorner(v.i) ? 1 : 0;
    case kRectGrid: grid = v.b ? 1 : 0; return 1;
    case kRectCellsW: return SetCellsW(v.i) ? 1 : 0;
    case kRectCellsH: return SetCellsH(v.i) ? 1 : 0;
    case kRectCellW: return SetCellWidth(v.d) ? 1 : 0;
    case kRectCellH: return SetCellHeight(v.d) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbRect::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kRectAngle: out = FormatAngleOf(*this, angle, true); return true;
    case kRectChamfer: out = chamfer ? u"1" : u"0"; return true;
    case kRectGrid: out = grid ? u"1" : u"0"; return true;
    case kRectCellsW:
    case kRectCellsH: {
      const std::string n = std::to_string(id == kRectCellsW ? cellsW : cellsH);
      // Digits are plain ASCII, so each char widens directly to a UTF-16 unit.
      out.assign(n.begin(), n.end());
      return true;
    }
    case kRectCentreX: case kRectCentreY: case kRectWidth: case kRectHeight: case kRectRadius:
    case kRectPerimeter: case kRectArea: case kRectCellW: case kRectCellH: {
      GxPropValue v;
      GetProp(id, v);
      out = FormatLengthOf(*this, v.d);
      return true;
    }
    default: return false;
  }
}

// True means that the id can be edited as text, not that the value was accepted. A cell count of
// 1, for example, returns true and leaves the count as it was.
bool GxDbRect::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kRectAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    case kRectChamfer: SetChamfer(LeadingInteger(text) != 0 ? 1 : 0); return true;
    case kRectGrid: grid = LeadingInteger(text) != 0 ? 1 : 0; return true;
    case kRectCellsW: SetCellsW(static_cast<int>(LeadingInteger(text))); return true;
    case kRectCellsH: SetCellsH(static_cast<int>(LeadingInteger(text))); return true;
    case kRectCentreX: case kRectCentreY: case kRectWidth: case kRectHeight: case kRectRadius:
    case kRectCellW: case kRectCellH:
      SetProp(id, GxPropValue::Double(LeadingDouble(text)));
      return true;
    default: return false;
  }
}

// ---- Block add, export outline, registration -----------------------------------------------

GxDbRect* BlockAddRect(GxDbBlock* block, const CGePoint& centre, double w, double h, double r, double angle,
                       std::uint8_t chamfer, bool filled) {
  if (!block) return nullptr;
  auto* rect = static_cast<GxDbRect*>(block->AppendEntity(GxDbRect::New(block)));
  if (!rect) return nullptr;
  // Set without reports, because the rectangle has not been announced yet and nobody knows its
  // earlier values.
  rect->SetParams(centre, w, h, r, angle, chamfer, false);
  if (filled) {
    rect->flags |= gx::kEntFilled;
    if (GxDrawing* d = block->Drawing()) rect->SetFillColor(d->curFillColor);
  }
  // The extents are computed before the announcement, so whoever hears of the new rectangle finds
  // a valid box.
  rect->UpdateExtents();
  if (block->skipAddReport) {
    // The request to stay silent holds for one addition and is cleared here.
    block->skipAddReport = 0;
  } else {
    block->AnnounceAdded(rect);
  }
  return rect;
}

// Writes 4 entries, or 8 when there is a radius, so each array needs room for 8. A clockwise 10 by
// 4 rectangle at the origin with radius 1 starts with (-4, -2) and bulge -0.414, then (-5, -1)
// with bulge 0. The layout matches the polyline that Explode makes.
int RectPolyline(const GxDbRect& r, double* xs, double* ys, double* bulges) {
  CGePoint pts[GxDbRect::kMaxOutline];
  const int n = r.BuildOutline(pts, true, -1);
  const double b = r.radius > 0.0 && !r.chamfer ? (r.clockwise ? -kQuarterBulge : kQuarterBulge) : 0.0;
  for (int i = 0; i < n; ++i) {
    xs[i] = pts[i].x;
    ys[i] = pts[i].y;
    bulges[i] = i % 2 == 0 ? b : 0.0;
  }
  return n;
}

void RegisterRectEntity() {
  RegisterEntityType(gx::kTypeRect, [](GxDbBlock* b) -> GxDbEntity* { return b->AppendEntity(GxDbRect::New(b)); });
  // Reversing a rectangle only flips its direction and keeps the start corner. The cast relies on
  // the handler being registered for this type alone.
  RegisterReverseOperation(gx::kTypeRect, [](GxDbEntity* e) {
    static_cast<GxDbRect*>(e)->ToggleDirection();
    return true;
  });
}
