/*
 * Implements the drawing's line entity: two end points with optional end widths, elevations and
 * arrowheads, stored, drawn, picked, snapped, edited and shown as properties. The end points live
 * in the CGeLine base, and drawing, extents and hit tests share GetWidthOutline, so a wide line
 * looks and picks the same. Edits go through setters or transforms, which compare old and new
 * values and notify the drawing unless reports are suspended. Hit tests read the stored extents,
 * so UpdateExtents has to run after the geometry changes and before picking. Property values and
 * property text both end in the same setters but identify arrow styles differently, by record id
 * or by serial.
 */
#include "engine/entities/line.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/database/xform_stack.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
// Returns the slot by reference, so registration writes the same pointer that Tessellate reads. It
// stays null until a builder is registered, and until then lines are drawn without arrowheads.
GxArrowShapeBuilder& ArrowBuilder() {
  static GxArrowShapeBuilder builder = nullptr;
  return builder;
}

// Content flags of the file record.
constexpr std::uint8_t kHasZ = 1;
constexpr std::uint8_t kHasWidths = 2;
constexpr std::uint8_t kHasArrows = 4;

// The ids reported to the drawing on a change are the same ones GetProp and SetProp take, so an
// old value from a report can be put back through SetProp.
enum LineProp : int {
  kXStart = 5131,
  kYStart = 5132,
  kZStart = 5133,
  kXEnd = 5134,
  kYEnd = 5135,
  kZEnd = 5136,
  kDX = 5137,
  kDY = 5138,
  kDZ = 5139,
  kAngle = 5140,
  kLength = 5141,
  kArrow0 = 5142,
  kArrow1 = 5143,
  kWidth0 = 5144,
  kWidth1 = 5145,
  kSolid = 5146,
};

// The property rows in index order, with a heading row of id 0 first. A row added here also needs
// its case in GetProp and PropToText, and in the setters if it can be edited.
const GxPropRowDef kRows[] = {
    {0, kPropTypeNone, u"PROP_LINE", 0, 0},
    {kXStart, kPropTypeDouble, u"PROP_XSTA", kEditValue, 0},
    {kYStart, kPropTypeDouble, u"PROP_YSTA", kEditValue, 0},
    {kZStart, kPropTypeDouble, u"PROP_ZSTA", kEditValue, 0},
    {kXEnd, kPropTypeDouble, u"PROP_XEND", kEditValue, 0},
    {kYEnd, kPropTypeDouble, u"PROP_YEND", kEditValue, 0},
    {kZEnd, kPropTypeDouble, u"PROP_ZEND", kEditValue, 0},
    {kDX, kPropTypeDouble, u"PROP_DX", kEditValue, 0},
    {kDY, kPropTypeDouble, u"PROP_DY", kEditValue, 0},
    {kDZ, kPropTypeDouble, u"PROP_DZ", kEditValue, 0},
    {kLength, kPropTypeDouble, u"PROP_LENGTH", kEditValue, 0},
    {kAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kWidth0, kPropTypeDouble, u"PROP_LINE_W0", kEditValue, 0},
    {kWidth1, kPropTypeDouble, u"PROP_LINE_W1", kEditValue, 0},
    {kSolid, kPropTypeBool, u"PROP_SOLID", kEditTwoState, 0},
    {kArrow0, kPropTypeInt64, u"PROP_DSARROW0", kEditChoice, 0},
    {kArrow1, kPropTypeInt64, u"PROP_DSARROW1", kEditChoice, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// Setback of a line end under a dimension style's first arrowhead kind.
double ArrowSetback(const GxDbDimStyle* s) {
  // A null style means no arrowhead, so the line end stays where it is. With arrowSize 2.5 and
  // overallScale 2 the size is 5: kind 0 sets the end back by 5, kind 3 by 2.5, and a kind not
  // listed by 0.
  if (!s) return 0.0;
  const double size = s->arrowSize * s->overallScale;
  switch (s->arrow1) {
    case 0:
    case 1:
    case 16:
    case 17: return size;
    case 3:
    case 8:
    case 12:
    case 14:
    case 15: return size / 2;
    default: return 0.0;
  }
}

// Resolves a stored record id to a style; the result is null without a drawing or when the table
// finds no such record.
GxDbDimStyle* FindDimStyleById(GxDrawing* d, std::int64_t id) {
  return d ? static_cast<GxDbDimStyle*>(d->DimStyles().FindById(id)) : nullptr;
}
}  // namespace

void RegisterArrowShapeBuilder(GxArrowShapeBuilder builder) { ArrowBuilder() = builder; }

// Starts as the unit line from (0, 0) to (1, 0), so a new line has a length and a direction before
// its points are set.
GxDbLine::GxDbLine(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeLine), CGeLine(0, 0, 1, 0) {}

// ---- File record -------------------------------------------------------------------------

bool GxDbLine::SaveData(CQvStream& s) const {
  // The common header comes first, then the four coordinates, then one content byte that tells
  // which optional blocks follow. LoadData reads the blocks in this same order, so a change here
  // needs a matching one there and a new version branch.
  if (!SaveBase(s)) return false;
  s.WriteDouble(x1);
  s.WriteDouble(y1);
  s.WriteDouble(x2);
  s.WriteDouble(y2);
  std::uint8_t content = 0;
  // Z values are written as a pair when either differs from 0. A flat line without widths or
  // arrows therefore costs four doubles and one zero byte after the header.
  if (startZ != 0.0 || endZ != 0.0) content |= kHasZ;
  if (HasWidths()) content |= kHasWidths;
  if (arrowStyle[0] || arrowStyle[1]) content |= kHasArrows;
  s.WriteByte(content);
  if (content & kHasZ) {
    s.WriteDouble(startZ);
    s.WriteDouble(endZ);
  }
  if (content & kHasWidths) {
    s.WriteDouble(startWidth);
    s.WriteDouble(endWidth);
  }
  if (content & kHasArrows) {
    // Pointers mean nothing in a file, so the record id is written, with 0 for an end without a
    // style.
    s.WriteInt64(arrowStyle[0] ? arrowStyle[0]->Id() : 0);
    s.WriteInt64(arrowStyle[1] ? arrowStyle[1]->Id() : 0);
  }
  return !s.HasError();
}

bool GxDbLine::LoadData(CQvStream& s) {
  // Optional fields are cleared before anything is read, because a block that is absent from the
  // record leaves its fields untouched.
  startZ = endZ = startWidth = endWidth = 0.0;
  arrowStyle[0] = arrowStyle[1] = nullptr;
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  // Ids are only collected while reading and turned into pointers at the end, which lets the
  // version branches share one lookup.
  std::int64_t arrowIds[2] = {0, 0};
  if (v >= 144) {
    s.ReadDouble(x1);
    s.ReadDouble(y1);
    s.ReadDouble(x2);
    s.ReadDouble(y2);
    std::uint8_t content = 0;
    s.ReadByte(content);
    if (content & kHasZ) {
      s.ReadDouble(startZ);
      s.ReadDouble(endZ);
    }
    if (content & kHasWidths) {
      s.ReadDouble(startWidth);
      s.ReadDouble(endWidth);
    }
    if (content & kHasArrows) {
      s.ReadInt64(arrowIds[0]);
      s.ReadInt64(arrowIds[1]);
    }
  } else if (v >= 54) {
    s.ReadDouble(x1);
    s.ReadDouble(y1);
    s.ReadDouble(x2);
    s.ReadDouble(y2);
    if (v >= 59) {
      s.ReadDouble(startZ);
      s.ReadDouble(endZ);
    }
    // These bytes are stepped over without being used, but the stream has to advance past them or
    // the handles that follow would be read from the wrong place.
    if (v >= 112) {
      s.Skip(2);
    } else if (v == 111) {
      s.Skip(1);
    }
    if (v >= 123) {
      s.ReadHandle(arrowIds[0]);
      s.ReadHandle(arrowIds[1]);
    }
    z = 0.0;  // the elevation moved into the common header only with version 144
  } else {
    // The oldest layout has three values per point. The third value of the first point is read
    // only to keep the position right.
    double ignored = 0.0;
    s.ReadDouble(x1);
    s.ReadDouble(y1);
    s.ReadDouble(ignored);
    s.ReadDouble(x2);
    s.ReadDouble(y2);
    s.ReadDouble(z);  // the end Z of these files is the elevation
  }
  for (int i = 0; i < 2; ++i) {
    if (arrowIds[i] == 0) continue;
    // The dimension styles must already be in the drawing when its lines load. An id that finds no
    // style marks the stream as failed, so the whole load returns false.
    arrowStyle[i] = FindDimStyleById(Drawing(), arrowIds[i]);
    if (!arrowStyle[i]) s.SetError();
  }
  return !s.HasError();
}

GxDbEntity* GxDbLine::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbLine(target);
  // Only the CGeLine part is assigned, which leaves the clone's own block and identity alone. The
  // arrow styles are copied as pointers, so both lines refer to the same style records.
  static_cast<CGeLine&>(*c) = *this;
  c->startZ = startZ;
  c->endZ = endZ;
  c->startWidth = startWidth;
  c->endWidth = endWidth;
  c->arrowStyle[0] = arrowStyle[0];
  c->arrowStyle[1] = arrowStyle[1];
  return c;
}

// ---- Geometry ------------------------------------------------------------------------------

int GxDbLine::GetWidthOutline(CGePoint out[4]) const {
  // Builds the outline as a ring, up one side and back along the other, so neighbouring entries
  // are edges. A line from (0, 0) to (10, 0) with widths 2 and 4 gives (0, 1), (10, 2), (10, -2),
  // (0, -1). If just one width is positive that end keeps two corners and the other shrinks to its
  // point, giving a triangle; without a positive width the result is 0 and `out` is not written.
  const double d = Start().AngleTo(End());
  const double n = d + ge::kHalfPi;
  const CGePoint s = Start(), e = End();
  if (startWidth > 0 && endWidth > 0) {
    s.GetPolarPoint(out[0], n, startWidth / 2);
    e.GetPolarPoint(out[1], n, endWidth / 2);
    e.GetPolarPoint(out[2], n, -endWidth / 2);
    s.GetPolarPoint(out[3], n, -startWidth / 2);
    return 4;
  }
  if (startWidth > 0) {
    s.GetPolarPoint(out[0], n, startWidth / 2);
    out[1] = e;
    s.GetPolarPoint(out[2], n, -startWidth / 2);
    return 3;
  }
  if (endWidth > 0) {
    out[0] = s;
    e.GetPolarPoint(out[1], n, endWidth / 2);
    e.GetPolarPoint(out[2], n, -endWidth / 2);
    return 3;
  }
  return 0;
}

void GxDbLine::Tessellate(GxPaintBuf& buf) const {
  // A line with widths is drawn as its outline alone and returns before the arrowhead code. Both
  // paths end in FinishTessellation.
  if (HasWidths()) {
    CGePoint outline[4];
    const int n = GetWidthOutline(outline);
    if (n > 0) {
      buf.AddRun(outline, n, IsSolid() ? 23 : kRunClosed);
      buf.ownOutline = 1;
    }
    FinishTessellation(buf);
    return;
  }
  const double d = Start().AngleTo(End());
  CGePoint ends[2];
  // The stroke is shortened so that it does not run through the arrowheads, whose tips stay on the
  // true end points. For a line from (0, 0) to (10, 0) with a setback of 2.5 at both ends the
  // stroke runs from 2.5 to 7.5.
  Start().GetPolarPoint(ends[0], d, ArrowSetback(arrowStyle[0]));
  End().GetPolarPoint(ends[1], d, -ArrowSetback(arrowStyle[1]));
  buf.AddRun(ends, 2, 0);
  if (GxArrowShapeBuilder build = ArrowBuilder()) {
    std::vector<CGePoint> pts;
    for (int i = 0; i < 2; ++i) {
      if (!arrowStyle[i]) continue;
      // The vector is reused for both ends, so it must be emptied or the second arrowhead would
      // carry the points of the first.
      pts.clear();
      bool filled = false;
      const CGePoint tip = i == 0 ? Start() : End();
      // The builder gets a direction that leads from the tip into the line: the line's own angle
      // at the start, the opposite one at the end.
      if (build(*arrowStyle[i], i, tip, i == 0 ? d : d + ge::kPi, pts, filled) && !pts.empty())
        buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), filled ? 22 : 0);
    }
  }
  FinishTessellation(buf);
}

double GxDbLine::UpdateExtents() {
  // The end points alone give the box of a thin line. With widths the outline corners are added,
  // since half the width lies on either side of the axis.
  GxExtents box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (HasWidths()) {
    CGePoint outline[4];
    const int n = GetWidthOutline(outline);
    for (int i = 0; i < n; ++i) box.Grow(outline[i]);
  }
  return StoreExtents(*this, box);
}

bool GxDbLine::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  return HitRect(rect, crossing, inside);
}

bool GxDbLine::HitRect(const GxExtents& rect, bool crossing, bool insideTest) const {
  // Tests run from cheap to costly. Full containment is a hit in either selection mode, while
  // touching the axis or an outline edge counts only when crossing.
  if (rect.Contains(extents)) return true;
  const bool overlap = extents.Overlaps(rect);
  if (crossing && overlap && rect.HitSegment(Geom())) return true;
  if (!HasWidths()) return false;
  CGePoint outline[4];
  const int n = GetWidthOutline(outline);
  // A small pick box lying wholly within a filled line touches neither axis nor edges, so its
  // centre is tested against the outline. With both widths 4 on a line along the X axis, a tiny
  // box at (5, 1.5) is found only here.
  if (insideTest && IsSolid() && n >= 3) {
    CGePolyline poly;
    poly.SetFromPoints(outline, static_cast<std::size_t>(n), true);
    if (poly.ContainsPoint(rect.Centre()) != 0) return true;
  }
  if (!crossing || !overlap) return false;
  for (int i = 0; i < n; ++i) {
    const CGePoint& a = outline[i];
    // The modulo joins the last corner back to the first, so the closing edge is tested as well.
    const CGePoint& b = outline[(i + 1) % n];
    if (rect.HitSegment(CGeLine(a, b))) return true;
  }
  return false;
}

bool GxDbLine::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  bool exactNear = false;
  bool haveNearest = false;
  CGePoint nearest;
  // In `modes`, 16 asks for the nearest point on the line, 2 for the closer end, 4 for the
  // midpoint and 64 for the perpendicular foot.
  if (q.modes & 16) {
    DistanceToPoint(q.cursor, &nearest);
    haveNearest = true;
  }
  // Gather the others first: an exact point within the aperture beats "nearest".
  struct Candidate {
    std::uint32_t kind;
    CGePoint p;
  };
  // Each of the modes 2, 4 and 64 adds at most one entry, so three places suffice; a further kind
  // of candidate needs a larger array.
  Candidate list[3];
  int count = 0;
  if (q.modes & 2) {
    const double ds = q.cursor.DistanceTo(Start()), de = q.cursor.DistanceTo(End());
    list[count++] = {2, ds < de ? Start() : End()};
  }
  if (q.modes & 4) list[count++] = {4, {(x1 + x2) / 2, (y1 + y2) / 2}};
  if (q.modes & 64) {
    if (q.hasFrom) {
      // A start point that lies on the line has no distinct perpendicular foot, so nothing is
      // offered within 1e-4 of it.
      if (std::fabs(SignedDistance(q.from)) > 1e-4) {
        CGePoint foot;
        double along = 0, perp = 0;
        ProjectPoint(q.from, &foot, &along, &perp);
        list[count++] = {64, foot};
      }
    } else {
      // Without a start point the foot cannot be computed yet, so the request is handed on
      // together with this line.
      DeferSnap(q, 64, this);
    }
  }
  for (int i = 0; i < count; ++i)
    if (q.cursor.DistanceTo(list[i].p) <= q.aperture) exactNear = true;
  // The nearest point is by its nature at least as close as any other point on the line and would
  // win each time. With aperture 5, a cursor 0.5 off the line and 3 from an end would snap to the
  // nearest point; offering it at 1e9 lets the end win.
  if (haveNearest) pick.OfferAt(16, nearest, exactNear ? 1e9 : q.cursor.DistanceTo(nearest));
  for (int i = 0; i < count; ++i) pick.Offer(list[i].kind, list[i].p);
  return pick.WriteTo(q);
}

bool GxDbLine::GetGeom(void* buffer) const {
  // The order x1, y1, x2, y2 is the layout of the geometry record and must match SetGeom.
  PutGeomDoubles(buffer, {x1, y1, x2, y2});
  return true;
}

bool GxDbLine::SetGeom(const void* buffer) {
  // Writes the coordinates directly, without comparing them or sending reports from here.
  TakeGeomDoubles(buffer, {&x1, &y1, &x2, &y2});
  return true;
}

bool GxDbLine::GetGrip(int key, GxGrip& grip) const {
  CGePoint p;
  // Keys 0 and 1 are the ends and 2 is the midpoint; PutGrip uses the same numbering.
  switch (key) {
    case 0: p = Start(); break;
    case 1: p = End(); break;
    case 2: p = {(x1 + x2) / 2, (y1 + y2) / 2}; break;
    default: return false;
  }
  SetPointGrip(*this, key, p, grip);
  return true;
}

bool GxDbLine::PutGrip(int key, const CGePoint& target, double, int) {
  if (key < 0 || key > 2) return false;
  const bool constrained = GripConstrained();
  if (!constrained) {
    if (key == 0) {
      SetStart(target);
    } else if (key == 1) {
      SetEndPoint(target);
    } else {
      // The midpoint has no field of its own, so dragging it shifts the whole line by the distance
      // from the present midpoint to the target.
      Move({target.x - (x1 + x2) / 2, target.y - (y1 + y2) / 2});
    }
    return true;
  }
  // Constrained: along the line for the ends, along the perpendicular bisector
  // (a parallel move) for the midpoint.
  double c = 0, s = 0;
  const double d = Start().AngleTo(End());
  GeCosSin(key == 2 ? d + ge::kHalfPi : d, c, s);
  const CGePoint ref = key == 2 ? CGePoint{(x1 + x2) / 2, (y1 + y2) / 2} : Start();
  // This dot product is the signed distance from `ref` along the permitted direction. For (0, 0)
  // to (10, 0), dragging the end to (12, 5) gives t = 12 and the point (12, 0); dragging the
  // midpoint to (7, 3) gives t = 3 and moves the line up by 3.
  const double t = (target.x - ref.x) * c + (target.y - ref.y) * s;
  // For the start and midpoint 0 means no movement. For the end it would put both points in the
  // same place, so the drag is accepted but changes nothing.
  if (t == 0.0) return true;
  const CGePoint projected{ref.x + t * c, ref.y + t * s};
  if (key == 0) {
    SetStart(projected);
  } else if (key == 1) {
    SetEndPoint(projected);
  } else {
    Move({projected.x - ref.x, projected.y - ref.y});
  }
  return true;
}

// ---- Transforms ---------------------------------------------------------------------------

void GxDbLine::FinishTransform(const CGeLine& old) {
  // Expects the new coordinates to be in place already and `old` to be a copy taken before the
  // change.
  if (!ReportsSuspended()) ReportChanges(old);
}

void GxDbLine::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  const CGeLine old = Geom();
  // The qualified call reaches the plain geometry; an unqualified one with a point would come back
  // to this method. The same holds for the other transforms.
  CGeLine::Move(v.x, v.y);
  FinishTransform(old);
}

void GxDbLine::Scale(const CGePoint& c, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  const CGeLine old = Geom();
  CGeLine::Scale(c, sx, sy);
  FinishTransform(old);
}

void GxDbLine::Rotate(const CGePoint& c, double angle) {
  if (angle == 0.0) return;
  const CGeLine old = Geom();
  CGeLine::Rotate(c, angle);
  FinishTransform(old);
}

void GxDbLine::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const CGeLine old = Geom();
  CGeLine::Mirror(p1, p2);
  FinishTransform(old);
}

void GxDbLine::ReportChanges(const CGeLine& old) {
  GxDrawing* d = Drawing();
  // Sends one report for each coordinate that differs, so a horizontal move leaves the Y
  // properties unreported.
  if (old.x1 != x1) NotifyEntPropDouble(d, this, kXStart, old.x1, x1);
  if (old.y1 != y1) NotifyEntPropDouble(d, this, kYStart, old.y1, y1);
  if (old.x2 != x2) NotifyEntPropDouble(d, this, kXEnd, old.x2, x2);
  if (old.y2 != y2) NotifyEntPropDouble(d, this, kYEnd, old.y2, y2);
  flags |= gx::kEntChanged;
}

void GxDbLine::TransformByStack(const GxXformStack& stack) {
  // Both ends are transformed without a report per coordinate; the line is only marked as changed.
  stack.Apply(x1, y1);
  stack.Apply(x2, y2);
  MarkChanged();
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbLine::SetXStart(double v) { return StoreReportedDouble(*this, x1, v, kXStart); }
bool GxDbLine::SetYStart(double v) { return StoreReportedDouble(*this, y1, v, kYStart); }
bool GxDbLine::SetZStart(double v) { return StoreReportedDouble(*this, startZ, v, kZStart); }
bool GxDbLine::SetXEnd(double v) { return StoreReportedDouble(*this, x2, v, kXEnd); }
bool GxDbLine::SetYEnd(double v) { return StoreReportedDouble(*this, y2, v, kYEnd); }
bool GxDbLine::SetZEnd(double v) { return StoreReportedDouble(*this, endZ, v, kZEnd); }

bool GxDbLine::SetStartWidth(double w) {
  // Written as a negated comparison so that NaN is refused along with negative widths. Zero is
  // valid and means no width at that end.
  if (!(w >= 0.0)) return false;
  return StoreReportedDouble(*this, startWidth, w, kWidth0);
}

bool GxDbLine::SetEndWidth(double w) {
  if (!(w >= 0.0)) return false;
  return StoreReportedDouble(*this, endWidth, w, kWidth1);
}

bool GxDbLine::SetSolid(bool solid) {
  if (IsSolid() == solid) return false;
  // Toggling is correct only because the early return has established that the flag differs from
  // the wanted value.
  flags ^= gx::kEntSolid;
  // Reported even during a drag: the flag is not part of the geometry record that
  // a preview restores.
  NotifyEntPropBool(Drawing(), this, kSolid, !solid, solid);
  MarkChanged();
  return true;
}

bool GxDbLine::SetStart(const CGePoint& p) {
  if (p.x == x1 && p.y == y1) return false;
  // Both calls are made before the results are combined; writing them directly into the `||` would
  // skip Y whenever X had changed.
  const bool a = SetXStart(p.x);
  const bool b = SetYStart(p.y);
  return a || b;
}

bool GxDbLine::SetEndPoint(const CGePoint& p) {
  if (p.x == x2 && p.y == y2) return false;
  const bool a = SetXEnd(p.x);
  const bool b = SetYEnd(p.y);
  return a || b;
}

bool GxDbLine::SetPoints(const CGePoint& s, const CGePoint& e) {
  if (s.x == x1 && s.y == y1 && e.x == x2 && e.y == y2) return false;
  // All four coordinates are replaced before any report goes out, so a listener sees the finished
  // line and not a half-moved one.
  const CGeLine old = Geom();
  *static_cast<CGeLine*>(this) = CGeLine(s, e);
  FinishTransform(old);
  MarkChanged();
  return true;
}

bool GxDbLine::SetAngle(double angle) {
  if (angle == Start().AngleTo(End())) return false;
  CGePoint e;
  // Turns the line about its start and keeps the length: (0, 0) to (10, 0) set to a quarter turn
  // ends at (0, 10). The new end is computed into `e` first, because the length depends on the
  // coordinates being replaced.
  Start().GetPolarPoint(e, angle, Length());
  const CGeLine old = Geom();
  x2 = e.x;
  y2 = e.y;
  if (!ReportsSuspended()) ReportChanges(old);
  MarkChanged();
  return true;
}

bool GxDbLine::SetLength(double length) {
  // Refuses zero, negative and NaN lengths; a line of length zero would lose the direction that
  // later length changes rely on.
  if (!(length > 0.0) || length == Length()) return false;
  CGePoint e;
  Start().GetPolarPoint(e, Start().AngleTo(End()), length);
  const CGeLine old = Geom();
  x2 = e.x;
  y2 = e.y;
  if (!ReportsSuspended()) ReportChanges(old);
  MarkChanged();
  return true;
}

bool GxDbLine::SetArrowStyle(int which, GxDbDimStyle* style) {
  if (which < 0 || which > 1 || arrowStyle[which] == style) return false;
  // The old id is taken before the pointer is overwritten. Reports carry ids with 0 for no style,
  // which is the form SetProp accepts.
  const std::int64_t oldId = arrowStyle[which] ? arrowStyle[which]->Id() : 0;
  arrowStyle[which] = style;
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, which == 0 ? kArrow0 : kArrow1, oldId, style ? style->Id() : 0);
  MarkChanged();
  return true;
}

bool GxDbLine::SetArrowStyleByName(int which, std::u16string_view name) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbDimStyle*>(d->DimStyles().FindByName(name)) : nullptr;
  // An unknown name leaves the current style in place. The result says whether the style was
  // found, so it is true even if that style was already set.
  if (!s) return false;
  SetArrowStyle(which, s);
  return true;
}

bool GxDbLine::SetArrowStyleBySerial(int which, std::uint64_t serial) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbDimStyle*>(d->DimStyles().FindBySerial(serial)) : nullptr;
  if (!s) return false;
  SetArrowStyle(which, s);
  return true;
}

// ---- Other operations ---------------------------------------------------------------------

bool GxDbLine::GetSideDistance(const CGePoint& p, double& distance) const {
  distance = SignedDistance(p);
  // The sign tells the side of the line; a point exactly on it has no side, and the result is
  // false.
  return distance != 0.0;
}

void GxDbLine::MoveNearerEnd(const CGePoint& p) {
  // When both ends are equally far away, the end point is the one that moves.
  if (p.DistanceTo(Start()) < p.DistanceTo(End())) {
    SetStart(p);
  } else {
    SetEndPoint(p);
  }
  UpdateExtents();
}

void GxDbLine::MoveEndToNearest(const CGePoint& a, const CGePoint& b, int& index) {
  // The order encodes the choice: entries 0 and 1 belong to the start, 2 and 3 to the end, and
  // even entries mean `a`. For (0, 0) to (10, 0) with a = (12, 0) and b = (0, 5) the distances are
  // 12, 5, 2 and about 11.2, so entry 2 wins and the end moves to `a`.
  const double d[4] = {std::min(Start().DistanceTo(a), 1e12), Start().DistanceTo(b), End().DistanceTo(a),
                       End().DistanceTo(b)};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  index = best % 2;
  const CGePoint& p = index == 0 ? a : b;
  if (best < 2) {
    SetStart(p);
  } else {
    SetEndPoint(p);
  }
  UpdateExtents();
}

bool GxDbLine::TrimToFilletEnd(const CGePoint& p, double a, const CGePoint& q, double b) {
  // Of the two fillet points, the one closer to this line is taken, together with its own angle.
  const bool useP = std::fabs(SignedDistance(q)) > std::fabs(SignedDistance(p));
  const CGePoint& pt = useP ? p : q;
  const double angle = useP ? a : b;
  const double d = Start().AngleTo(End());
  const double diff = std::fabs(angle - d);
  // An angle within 1 radian of the start-to-end direction replaces the start, any other the end.
  // The second term handles the wrap at a full turn: 0.1 against 6.2 differs by 6.1 directly but
  // by only about 0.18 the other way.
  if (angle == d || std::min(diff, ge::k2Pi - diff) < 1.0) {
    SetStart(pt);
  } else {
    SetEndPoint(pt);
  }
  return UpdateExtents() >= 0.0;
}

int GxDbLine::Offset(double distance, GxDbBlock* target) {
  if (IsLocked()) return 0;
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  auto* copy = static_cast<GxDbLine*>(b->AppendEntity(New(b)));
  if (!copy) return 0;
  CopyDerivedProps(*this, *copy);
  // The right-hand normal from the unit direction, so that axis-parallel lines
  // stay exactly axis-parallel.
  const double len = Length();
  // A line without length is treated as pointing along +X, which avoids a division by zero. For
  // (0, 0) to (10, 0) and distance 2 the shift is (0, -2); a negative distance goes to the left.
  const double ux = len > 0 ? (x2 - x1) / len : 1.0, uy = len > 0 ? (y2 - y1) / len : 0.0;
  const double dx = uy * distance, dy = -ux * distance;
  static_cast<CGeLine&>(*copy) = CGeLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
  // Announced only after properties and geometry are set, so that the copy is complete by then.
  AnnounceMade(*copy);
  return 1;
}

int GxDbLine::Split(int n, GxDbEntity** first) {
  if (first) *first = nullptr;
  if (n < 2 || n > 1000 || !Block()) return 0;
  std::vector<CGePoint> pts(static_cast<std::size_t>(n) + 1);
  // Cutting into n pieces takes n + 1 points; any other count from Divide ends the call before an
  // entity is made.
  if (Divide(n, pts.data()) != static_cast<std::size_t>(n) + 1) return 0;
  GxDbBlock* b = Block();
  int made = 0;
  for (int i = 0; i < n; ++i) {
    auto* part = static_cast<GxDbLine*>(b->AppendEntity(New(b)));
    // If an append fails, the pieces made so far stay and the result is their count. This line
    // itself is not changed or removed.
    if (!part) break;
    CopyDerivedProps(*this, *part);
    // Neighbouring pieces use the same array entry, so they meet without a gap from rounding.
    static_cast<CGeLine&>(*part) = CGeLine(pts[i], pts[i + 1]);
    AnnounceMade(*part);
    if (made == 0 && first) *first = part;
    ++made;
  }
  return made;
}

bool GxDbLine::GetGripLabel(int key, std::u16string& text) const {
  if (key != 0 && key != 1) return false;
  const GxDrawing* d = Drawing();
  const int prec = d ? d->linearPrec : 4;
  std::u16string len = FormatGripNumber(Length(), prec);
  std::u16string ang;
  double a = Start().AngleTo(End());
  const int unit = d ? d->angleUnit : kAngleDegrees;
  // Turns the angle into the drawing's convention: with base angle 0 and clockwise measuring, a
  // line at 30 degrees becomes -30 before it is normalized.
  if (d) a = d->clockwise ? d->baseAngle - a : a - d->baseAngle;
  a = NormalizeAngle(a);
  const int aprec = d ? d->anglePrec : 0;
  switch (unit) {
    // This format gets the line's raw angle and leaves `a` unused, as the drawing's own formatter
    // does the work.
    case kAngleDms: ang = d ? d->FormatAngle(Start().AngleTo(End()), kAngleDms, true) : u""; break;
    case kAngleGrads: ang = FormatGripNumber(a * 200.0 / ge::kPi, aprec) + u"g"; break;
    case kAngleRadians: ang = FormatGripNumber(a, aprec) + u"r"; break;
    default: ang = FormatGripNumber(a * 180.0 / ge::kPi, aprec); break;
  }
  text = u"L=" + len + u" A=" + ang;
  return true;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbLine::GetPropCount() const { return kRowCount; }

bool GxDbLine::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRows, kRowCount, row, out); }

bool GxDbLine::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kRows, kRowCount, row, out)) return false;
  // Filling has no effect on a line without widths, so the row is locked until one is set.
  if (out.id == kSolid && !HasWidths()) out.flags |= kPropRowReadOnly;
  if (out.id == kArrow0 || out.id == kArrow1) {
    // The choices are serials, the form used by PropToText and PropFromText, with 0 first for no
    // style. The limit of 2000 counts that entry too.
    out.values.push_back(0);
    if (GxDrawing* d = Drawing()) {
      for (const CQvObject* r = d->DimStyles().Records().Head(); r && out.values.size() < 2000; r = r->Next())
        out.values.push_back(static_cast<std::int64_t>(static_cast<const GxDbTableRecord*>(r)->serial));
    }
  }
  return true;
}

int GxDbLine::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the common entity properties and are passed on.
  if (id < 5100) return GetBaseProp(id, v);
  auto dbl = [&](double x) {
    v.type = kPropTypeDouble;
    v.d = x;
    return 1;
  };
  switch (id) {
    case kXStart: return dbl(x1);
    case kYStart: return dbl(y1);
    case kZStart: return dbl(startZ);
    case kXEnd: return dbl(x2);
    case kYEnd: return dbl(y2);
    case kZEnd: return dbl(endZ);
    case kDX: return dbl(x2 - x1);
    case kDY: return dbl(y2 - y1);
    case kDZ: return dbl(endZ - startZ);
    case kLength: return dbl(Length());
    case kAngle: return dbl(Start().AngleTo(End()));
    case kWidth0: return dbl(startWidth);
    case kWidth1: return dbl(endWidth);
    case kSolid:
      v.type = kPropTypeBool;
      v.b = IsSolid();
      return 1;
    case kArrow0:
    case kArrow1: {
      // Gives the record id together with the style's name; 0 and an empty name stand for no
      // style.
      const GxDbDimStyle* s = arrowStyle[id == kArrow0 ? 0 : 1];
      v.type = kPropTypeInt64;
      v.i64 = s ? s->Id() : 0;
      v.s = s ? s->Name() : std::u16string();
      return 1;
    }
    default: return 0;
  }
}

int GxDbLine::SetProp(int id, const GxPropValue& v) {
  // For the numeric and solid properties a result of 1 means that the id was handled, even if the
  // setter refused the value or found it unchanged.
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kXStart: SetXStart(v.d); return 1;
    case kYStart: SetYStart(v.d); return 1;
    case kZStart: SetZStart(v.d); return 1;
    case kXEnd: SetXEnd(v.d); return 1;
    case kYEnd: SetYEnd(v.d); return 1;
    case kZEnd: SetZEnd(v.d); return 1;
    case kLength: SetLength(v.d); return 1;
    case kAngle: SetAngle(v.d); return 1;
    case kWidth0: SetStartWidth(v.d); return 1;
    case kWidth1: SetEndWidth(v.d); return 1;
    case kSolid: SetSolid(v.b); return 1;
    case kArrow0:
    case kArrow1: {
      const int which = id == kArrow0 ? 0 : 1;
      if (v.type == kPropTypeStr) return SetArrowStyleByName(which, v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64) return 0;
      // Record ids stand for handles here; id 0 is how undo restores "no style".
      if (v.i64 == 0) {
        SetArrowStyle(which, nullptr);
        return 1;
      }
      GxDbDimStyle* s = FindDimStyleById(Drawing(), v.i64);
      if (!s) return 0;
      SetArrowStyle(which, s);
      return 1;
    }
    default: return 0;  // deltas are text-only, other ids unknown
  }
}

bool GxDbLine::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kXStart:
    case kYStart:
    case kZStart:
    case kXEnd:
    case kYEnd:
    case kZEnd:
    case kDX:
    case kDY:
    case kDZ:
    case kLength:
    case kWidth0:
    case kWidth1: {
      GxPropValue v;
      // Reuses GetProp so that derived values such as the deltas are computed in one place.
      GetProp(id, v);
      out = FormatLengthOf(*this, v.d);
      return true;
    }
    case kAngle: out = FormatAngleOf(*this, Start().AngleTo(End()), true); return true;
    case kSolid: out = IsSolid() ? u"1" : u"0"; return true;
    case kArrow0:
    case kArrow1: {
      const GxDbDimStyle* s = arrowStyle[id == kArrow0 ? 0 : 1];
      // Text carries the serial and not the record id of GetProp, matching the choices listed by
      // GetRowInfo.
      out = s ? CQvStr::Format("%llu", static_cast<unsigned long long>(s->serial)) : u"0";
      return true;
    }
    default: return false;
  }
}

bool GxDbLine::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kXStart: SetXStart(LeadingDouble(text)); return true;
    case kYStart: SetYStart(LeadingDouble(text)); return true;
    case kZStart: SetZStart(LeadingDouble(text)); return true;
    case kXEnd: SetXEnd(LeadingDouble(text)); return true;
    case kYEnd: SetYEnd(LeadingDouble(text)); return true;
    case kZEnd: SetZEnd(LeadingDouble(text)); return true;
    case kLength: SetLength(LeadingDouble(text)); return true;
    case kWidth0: SetStartWidth(LeadingDouble(text)); return true;
    case kWidth1: SetEndWidth(LeadingDouble(text)); return true;
    // A delta is applied by moving the end while the start stays: with x1 = 5 the text 3 puts x2
    // at 8.
    case kDX: SetXEnd(x1 + LeadingDouble(text)); return true;
    case kDY: SetYEnd(y1 + LeadingDouble(text)); return true;
    case kDZ: SetZEnd(startZ + LeadingDouble(text)); return true;
    case kAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    case kSolid: SetSolid(LeadingInteger(text) != 0); return true;
    case kArrow0:
    case kArrow1: {
      const int which = id == kArrow0 ? 0 : 1;
      const std::int64_t serial = LeadingInteger(text);
      // A serial that finds no style leaves the current one as it is, while 0 removes it.
      if (serial != 0) {
        SetArrowStyleBySerial(which, static_cast<std::uint64_t>(serial));
      } else {
        SetArrowStyle(which, nullptr);
      }
      return true;
    }
    default: return false;
  }
}
