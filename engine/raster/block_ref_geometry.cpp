// Geometry of block references: the block drawn through the insertion transform of
// every array instance, extents, picking, snapping, grips, transforms and explode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/raster/block_ref.h"
#include "engine/raster/image_ref.h"
#include "engine/text/attdef.h"
#include "shared/geometry/ge_constants.h"

namespace {
// Points contribute their stored extents (their symbol may be drawn at a pixel size).
constexpr std::int16_t kPointTypeCode = 107;

// Child buffers, one per nesting depth, kept for the life of the library: nested
// references reuse them instead of allocating a full buffer per call. The
// references of model space draw into depth 0.
struct RefBufferPool {
  std::vector<std::unique_ptr<GxPaintBuf>> buffers;
  int depth = 0;
  // Child entities visited since the outermost reference began: arrays of arrays
  // nested in a damaged file would otherwise multiply past any drawing's size.
  std::int64_t work = 0;

  GxPaintBuf& At(int level) {
    if (static_cast<int>(buffers.size()) <= level) buffers.resize(static_cast<std::size_t>(level) + 1);
    if (!buffers[static_cast<std::size_t>(level)]) buffers[static_cast<std::size_t>(level)] = std::make_unique<GxPaintBuf>();
    return *buffers[static_cast<std::size_t>(level)];
  }
};

RefBufferPool& RefPool() {
  static RefBufferPool pool;
  return pool;
}

// Child entity visits one outermost reference may make, through all its nested
// arrays: beyond what fills a tessellation buffer (1.6 million points).
constexpr std::int64_t kMaxRefWork = 4000000;

// Called where a reference is entered from outside any other: its visits start anew.
void BeginRefWork() {
  if (RefPool().depth == 0) RefPool().work = 0;
}

// One more child visit at a nesting level; false once the outermost reference has
// spent its budget. Only the first instance of the outermost reference is free: its
// block holds what the file holds, but each further array instance repeats it.
bool SpendRefWork(int level, bool repeat) {
  return (level <= 1 && !repeat) || ++RefPool().work <= kMaxRefWork;
}

// Raises the nesting depth for one reference and gives its child buffer.
class RefDepthScope {
 public:
  RefDepthScope() : level_(++RefPool().depth) {}
  ~RefDepthScope() { --RefPool().depth; }
  RefDepthScope(const RefDepthScope&) = delete;
  RefDepthScope& operator=(const RefDepthScope&) = delete;
  bool TooDeep() const { return level_ > GxDbBlockRef::kMaxNesting; }
  int Level() const { return level_; }
  GxPaintBuf& Buffer() { return RefPool().At(level_); }

 private:
  int level_;
};

void PrepareChildBuf(GxPaintBuf& child, const GxPaintBuf* like, const GxInsertXform& xf) {
  child.Reset();
  if (like) {
    child.pixelSize = like->pixelSize;
    child.curveRes = like->curveRes;
    child.detail = like->detail;
    child.preview = like->preview;
  }
  child.inserts = &xf;
}

CGePoint Through(const CGePoint& p, const GxInsertXform& xf) {
  CGePoint q = p;
  q.TransformByInserts(&xf);
  return q;
}

// Block coordinates of a world point under one insertion transform.
CGePoint Into(const CGePoint& p, const GxInsertXform& xf) {
  CGePoint q{p.x - xf.insX, p.y - xf.insY};
  RotatePoint(q, {0, 0}, -xf.rotation);
  q.x = xf.xScale != 0.0 ? q.x / xf.xScale : 0.0;
  q.y = xf.yScale != 0.0 ? q.y / xf.yScale : 0.0;
  return {q.x + xf.baseX, q.y + xf.baseY};
}

// Block coordinates of a world point under a whole chain (its outermost node last).
CGePoint IntoChain(const CGePoint& p, const GxInsertXform& xf) {
  return Into(xf.next ? IntoChain(p, *xf.next) : p, xf);
}
}  // namespace

CGePoint GxDbBlockRef::InstancePosition(int row, int column) const {
  const double u = column * columnSpacing, v = row * rowSpacing;
  const double c = std::cos(arrayAngle), s = std::sin(arrayAngle);
  return {insertion.x + u * c - v * s, insertion.y + u * s + v * c};
}

GxInsertXform GxDbBlockRef::InstanceXform(const CGePoint& position) const {
  RefBlock();
  GxInsertXform xf;
  if (block) {
    xf.baseX = block->basePoint.x;
    xf.baseY = block->basePoint.y;
  }
  xf.insX = position.x;
  xf.insY = position.y;
  xf.xScale = xScale;
  xf.yScale = yScale;
  xf.SetRotation(rotation);
  xf.ref = this;
  return xf;
}

bool GxDbBlockRef::BlockUsable() const { return RefBlock() != nullptr && block != Block(); }

bool GxDbBlockRef::ChildSkipped(const GxDbEntity* c) const {
  if (c->IsErased() || (c->flags & gx::kEntHidden)) return true;
  return c->TypeCode() != gx::kTypeViewport && c->layer && c->layer->IsOff();
}

// ---- Drawing ----------------------------------------------------------------------------------------

void GxDbBlockRef::Tessellate(GxPaintBuf& buf) const {
  if (BlockUsable()) {
    BeginRefWork();
    RefDepthScope scope;
    if (!scope.TooDeep()) {
      GxPaintBuf& child = scope.Buffer();
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
          const GxInsertXform xf = InstanceXform(InstancePosition(r, c));
          for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
            if (!SpendRefWork(scope.Level(), r != 0 || c != 0)) {
              r = rows;
              c = columns;
              break;
            }
            if (ChildSkipped(e)) continue;
            // A definition shows only as this reference's attribute, with its value; one
            // the reference has no visible attribute for draws nothing (also when this
            // reference is itself drawn inside another block).
            GxDbAttdef* def = nullptr;
            if (!TakeChildAttribute(e, def)) continue;
            PrepareChildBuf(child, &buf, xf);
            e->Tessellate(child);
            if (def) def->ReleaseAttValue();
            // A part that does not fit into the target is dropped; the rest still draws.
            child.ForEachRun([&buf](const CGePoint* pts, std::int32_t n, std::uint8_t f) { buf.AddRun(pts, n, f); });
          }
        }
      }
    }
  }
  FinishTessellation(buf);
}

bool GxDbBlockRef::TakeChildAttribute(GxDbEntity* e, GxDbAttdef*& def) const {
  def = nullptr;
  if (e->TypeCode() != gx::kTypeAttdef) return true;
  auto* d = dynamic_cast<GxDbAttdef*>(e);
  if (!d) return true;
  GxAttrib* att = FindAttrib(d->Tag());
  if (!att || !att->definition || (d->AttFlags() & GxDbAttdef::kInvisible)) return false;
  d->TakeAttValue(att->value);
  def = d;
  return true;
}

bool GxDbBlockRef::ChildExtents(GxDbEntity* e, const GxInsertXform& xf, GxExtents& out) const {
  if (e->TypeCode() == kPointTypeCode) {
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    e->extents.TransformByInserts(&xf, out);
    return true;
  }
  auto* def = e->TypeCode() == gx::kTypeAttdef ? dynamic_cast<GxDbAttdef*>(e) : nullptr;
  GxAttrib* att = nullptr;
  if (def) {
    att = FindAttrib(def->Tag());
    if (!att || !att->definition || (def->AttFlags() & GxDbAttdef::kInvisible)) return false;
    def->TakeAttValue(att->value);
  }
  RefDepthScope scope;
  bool any = false;
  if (!scope.TooDeep()) {
    GxPaintBuf& child = scope.Buffer();
    PrepareChildBuf(child, nullptr, xf);
    e->Tessellate(child);
    any = child.GetExtents(out);
  }
  if (def) {
    def->ReleaseAttValue();
    if (any) att->extents = out;
  }
  return any;
}

double GxDbBlockRef::UpdateExtents() {
  if (!BlockUsable()) return extSize;
  BeginRefWork();
  if (!block->extentsValid) {
    // The referenced block may come later in the table than this reference's own.
    if (RefPool().depth > kMaxNesting) return extSize;
    block->UpdateChangedEntities();
  }
  const GxInsertXform xf = InstanceXform(insertion);
  GxExtents box;
  bool any = false;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased()) continue;
    GxExtents part;
    if (!ChildExtents(e, xf, part)) continue;
    if (!any) box = part;
    else box.Grow(part);
    any = true;
  }
  // A block without content leaves the zero box (at the origin, not at the insertion).
  instanceExtents = box;
  GxExtents all = box;
  if (any && (rows > 1 || columns > 1)) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const CGePoint p = InstancePosition(r, c);
        const double dx = p.x - insertion.x, dy = p.y - insertion.y;
        all.Grow(GxExtents{box.xMin + dx, box.yMin + dy, box.xMax + dx, box.yMax + dy});
      }
    }
  }
  extents = all;
  extSize = std::hypot(all.Width(), all.Height());
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return extSize;
}

// ---- Picking and snapping ---------------------------------------------------------------------------

bool GxDbBlockRef::HitChild(GxDbEntity* e, const GxExtents& box, const GxInsertXform& xf) const {
  if (e->flags & gx::kEntChanged) e->UpdateExtents();
  GxExtents mapped;
  e->extents.TransformByInserts(&xf, mapped);
  if (box.Contains(mapped)) return true;
  if (!box.Overlaps(mapped)) return false;
  auto* def = e->TypeCode() == gx::kTypeAttdef ? dynamic_cast<GxDbAttdef*>(e) : nullptr;
  if (def) {
    GxAttrib* att = FindAttrib(def->Tag());
    if (!att || !att->definition || (def->AttFlags() & GxDbAttdef::kInvisible)) return false;
    def->TakeAttValue(att->value);
  }
  RefDepthScope scope;
  bool hit = false;
  if (!scope.TooDeep()) {
    GxPaintBuf& child = scope.Buffer();
    PrepareChildBuf(child, nullptr, xf);
    e->Tessellate(child);
    hit = child.CrossesRect(box);
  }
  if (def) def->ReleaseAttValue();
  return hit;
}

bool GxDbBlockRef::HitTest(const GxExtents& rect, bool crossing, bool pick) {
  // A reference still being placed by a command is no target (the snaps would
  // otherwise catch the cursor on the preview itself).
  if (flags & gx::kEntHidden) return false;
  if (flags & gx::kEntChanged) UpdateExtents();
  if (!pick && rect.Contains(extents)) return true;
  if (!crossing || !BlockUsable()) return false;
  BeginRefWork();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const GxInsertXform xf = InstanceXform(InstancePosition(r, c));
      for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
        if (!ChildSkipped(e) && HitChild(e, rect, xf)) return true;
    }
  }
  return pick && PickInside(rect.Centre());
}

bool GxDbBlockRef::PickInside(const CGePoint& centre) const {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const GxInsertXform xf = InstanceXform(InstancePosition(r, c));
      if (PickInsideBlock(*block, centre, xf)) return true;
    }
  }
  return false;
}

// A click inside a shape of the block picks the reference as it would pick the
// shape itself: Windows texts always, closed shapes and pictures under the
// selection options. Shapes of nested references count at any depth, through the
// first instance of each nested reference.
bool GxDbBlockRef::PickInsideBlock(const GxDbBlock& b, const CGePoint& centre, const GxInsertXform& xf) const {
  const GxSelOptions& so = EngineCtx().selOptions;
  for (GxDbEntity* e = b.FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (ChildSkipped(e)) continue;
    if (e->TypeCode() == gx::kTypeBlockRef) {
      const auto* nested = dynamic_cast<const GxDbBlockRef*>(e);
      if (!nested || !nested->BlockUsable()) continue;
      RefDepthScope scope;
      if (scope.TooDeep() || !SpendRefWork(scope.Level(), false)) return false;
      GxInsertXform inner = nested->InstanceXform(nested->insertion);
      inner.next = &xf;
      if (PickInsideBlock(*nested->block, centre, inner)) return true;
      continue;
    }
    if (e->TypeCode() == gx::kTypeImageRef) {
      if (so.pickInImage && static_cast<GxDbImageRef*>(e)->ContainsPoint(IntoChain(centre, xf))) return true;
      continue;
    }
    const bool text = e->TypeCode() == gx::kTypeTextWin;
    const bool shape = so.pickInPolygon && (e->flags & gx::kEntClosed) &&
                       (!so.pickInPolygonFilled || (e->flags & gx::kEntFilled));
    if (!text && !shape) continue;
    RefDepthScope scope;
    if (scope.TooDeep()) return false;
    GxPaintBuf& child = scope.Buffer();
    PrepareChildBuf(child, nullptr, xf);
    e->Tessellate(child);
    if (child.ContainsPoint(centre) != 0) return true;
  }
  return false;
}

bool GxDbBlockRef::GetSnapPoints(GxOsnapQuery& q) {
  if (flags & gx::kEntHidden) return false;
  if (q.modes & 0x200) {
    q.kind = 512;
    q.point = insertion;
    q.distance = insertion.DistanceTo(q.cursor);
    return true;
  }
  if (!BlockUsable()) return false;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const GxInsertXform xf = InstanceXform(InstancePosition(r, c));
      const CGePoint local = Into(q.cursor, xf);
      GxExtents probe;
      probe.SetAroundPoint(local, q.aperture);
      std::vector<GxDbEntity*> candidates;
      for (GxDbEntity* e = block->FirstEntity(); e && candidates.size() < 8; e = GxDbBlock::NextOf(e)) {
        if (e->IsErased() || (e->layer && (e->layer->flags & gx::kLayerNoSnap))) continue;
        if (e->HitTest(probe, true, true)) candidates.push_back(e);
      }
      if (candidates.size() >= 2 && (q.modes & 0x20)) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
          for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            CGePoint at;
            if (!candidates[i]->GetInterPtInBox(*candidates[j], probe, at)) continue;
            q.point = Through(at, xf);
            q.kind = 32;
            q.distance = q.point.DistanceTo(q.cursor);
            return true;
          }
        }
      }
      bool found = false;
      GxOsnapQuery best;
      for (GxDbEntity* e : candidates) {
        GxOsnapQuery sub = q;
        sub.cursor = local;
        sub.kind = 0;
        if (!e->GetSnapPoints(sub)) continue;
        if (!found || sub.distance < best.distance) {
          best = sub;
          found = true;
        }
      }
      if (found) {
        q.kind = best.kind;
        q.point = Through(best.point, xf);
        q.distance = best.distance;
        return true;
      }
    }
  }
  return false;
}

// ---- Geometry block and grips -----------------------------------------------------------------------

bool GxDbBlockRef::GetGeom(void* buffer) const {
  if (!buffer) return false;
  const double g[10] = {insertion.x,          insertion.y,          xScale,
                        yScale,               rotation,             arrayAngle,
                        instanceExtents.xMin, instanceExtents.yMin, instanceExtents.xMax,
                        instanceExtents.yMax};
  std::memcpy(buffer, g, sizeof g);
  return true;
}

bool GxDbBlockRef::SetGeom(const void* buffer) {
  if (!buffer) return false;
  double g[10];
  std::memcpy(g, buffer, sizeof g);
  insertion = {g[0], g[1]};
  xScale = g[2];
  yScale = g[3];
  rotation = g[4];
  arrayAngle = g[5];
  instanceExtents = {g[6], g[7], g[8], g[9]};
  return true;
}

int GxDbBlockRef::BoxGripCount() const {
  RefBlock();
  if (block && block->insertOnlyGrip) return 1;
  const GxDrawing* d = Drawing();
  const int mode = d ? d->blockRefGripMode : 0;
  return mode == 1 ? 1 : mode == 2 ? 2 : 10;
}

bool GxDbBlockRef::GetGrip(int key, GxGrip& grip) const {
  RefBlock();
  if (key < 0) return false;
  grip = GxGrip{};
  grip.owner = const_cast<GxDbBlockRef*>(this);
  grip.key = key;
  const int boxGrips = BoxGripCount();
  if (key < boxGrips) {
    if (key == 0 || key == 1) {
      grip.point = grip.basePoint = insertion;
      if (key == 1) {
        grip.kind = 1;
        grip.angle = rotation;
        grip.value = rotation;
      }
      return true;
    }
    const GxExtents& b = instanceExtents;
    const double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
    const CGePoint at[8] = {{b.xMin, b.yMin}, {b.xMin, my}, {b.xMin, b.yMax}, {mx, b.yMax},
                            {b.xMax, b.yMax}, {b.xMax, my}, {b.xMax, b.yMin}, {mx, b.yMin}};
    grip.point = grip.basePoint = at[key - 2];
    return true;
  }
  if (!block || !HasAttdefs(block)) return false;
  int index = boxGrips;
  const GxInsertXform xf = InstanceXform(insertion);
  for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a)) {
    const GxDbAttdef* def = a->LiveDefinition();
    if (!def || (def->AttFlags() & (GxDbAttdef::kInvisible | GxDbAttdef::kLocked))) continue;
    if (index++ != key) continue;
    GxGrip own;
    if (!def->GetGrip(0, own)) return false;
    grip.point = grip.basePoint = Through({own.point.x + a->offsetX, own.point.y + a->offsetY}, xf);
    grip.key = key;
    grip.owner = const_cast<GxDbBlockRef*>(this);
    return true;
  }
  return false;
}

bool GxDbBlockRef::PutGrip(int key, const CGePoint& p, double angle, int) {
  if (key == 0) {
    SetInsertPoint(p, false);
    return true;
  }
  if (key == 1) {
    SetRotation(angle);
    return true;
  }
  if (key < 2 || key > 9 || key >= BoxGripCount()) return false;
  const GxExtents& b = instanceExtents;
  const double w = b.Width(), h = b.Height();
  const double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
  CGePoint anchor;
  double f = 0.0;
  switch (key) {
    case 2: case 4: case 6: case 8: {
      if (!(w > 0.0) || !(h > 0.0)) return false;
      anchor = {key == 2 || key == 4 ? b.xMax : b.xMin, key == 2 || key == 8 ? b.yMax : b.yMin};
      f = std::max(std::fabs(p.x - anchor.x) / w, std::fabs(p.y - anchor.y) / h);
      break;
    }
    case 3: case 7:
      if (!(w > 0.0)) return false;
      anchor = {key == 3 ? b.xMax : b.xMin, my};
      f = std::fabs(p.x - anchor.x) / w;
      break;
    default:
      if (!(h > 0.0)) return false;
      anchor = {mx, key == 5 ? b.yMin : b.yMax};
      f = std::fabs(p.y - anchor.y) / h;
      break;
  }
  SetInsertPoint({anchor.x + (insertion.x - anchor.x) * f, anchor.y + (insertion.y - anchor.y) * f}, false);
  SetScale(xScale * f, yScale * f);
  return true;
}

// ---- Transforms ------------------------------------------------------------------------------------

void GxDbBlockRef::Move(const CGePoint& v) {
  const CGePoint old = insertion;
  insertion = {insertion.x + v.x, insertion.y + v.y};
  if (ReportsSuspended()) return;
  if (insertion.x != old.x) NotifyEntPropDouble(Drawing(), this, 5532, old.x, insertion.x);
  if (insertion.y != old.y) NotifyEntPropDouble(Drawing(), this, 5533, old.y, insertion.y);
  // The cached boxes move with the reference, so grips and picks stay right
  // until the next recompute.
  extents = {extents.xMin + v.x, extents.yMin + v.y, extents.xMax + v.x, extents.yMax + v.y};
  instanceExtents = {instanceExtents.xMin + v.x, instanceExtents.yMin + v.y, instanceExtents.xMax + v.x,
                     instanceExtents.yMax + v.y};
}

void GxDbBlockRef::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  insertion = {base.x + (insertion.x - base.x) * sx, base.y + (insertion.y - base.y) * sy};
  xScale *= sx;
  yScale *= sy;
  ReportGeomChanges(old);
}

void GxDbBlockRef::Rotate(const CGePoint& centre, double angle) {
  const Geom old = CurrentGeom();
  RotatePoint(insertion, centre, angle);
  rotation = NormalizeAngle(rotation + angle);
  arrayAngle = NormalizeAngle(arrayAngle + angle);
  ReportGeomChanges(old);
}

void GxDbBlockRef::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGePoint a = insertion;
  CGePoint b{insertion.x + std::cos(rotation), insertion.y + std::sin(rotation)};
  MirrorPointAboutLine(a, p1, p2);
  MirrorPointAboutLine(b, p1, p2);
  insertion = a;
  double r = std::atan2(b.y - a.y, b.x - a.x);
  if (r < 0.0) r += 2 * ge::kPi;
  if (r >= 2 * ge::kPi) r = 0.0;
  rotation = r;
  yScale = -yScale;
  ReportGeomChanges(old);
}

namespace {
// A circle, arc or ellipse under unequal X and Y scales is an ellipse; the
// entities' own Scale keeps them round with the smaller factor, which is right for
// an edit but would change the shape the reference shows. Answers the child as an
// ellipse already scaled about `base` (a block-less scratch entity), or null when
// the child keeps its own type.
std::unique_ptr<GxDbEllipse> StretchedCurve(const GxDbEntity& child, const CGePoint& base, double sx, double sy) {
  if (std::fabs(sx) == std::fabs(sy) || sx == 0.0 || sy == 0.0) return nullptr;
  // Conjugate half-diameters u, v and the polar range of the child, in block space.
  CGePoint c;
  CGePoint u, v;
  bool full = true;
  unsigned char sector = 0;
  CGePoint startPt, endPt;
  double sweep = 0.0;
  if (const auto* circle = dynamic_cast<const GxDbCircle*>(&child)) {
    c = circle->Centre();
    u = {circle->radius, 0.0};
    v = {0.0, circle->radius};
  } else if (const auto* arc = dynamic_cast<const GxDbArc*>(&child)) {
    c = arc->Centre();
    u = {arc->radius, 0.0};
    v = {0.0, arc->radius};
    full = false;
    startPt = arc->StartPoint();
    endPt = arc->EndPoint();
    sweep = arc->sweep;
    sector = arc->sector;
  } else if (const auto* ell = dynamic_cast<const GxDbEllipse*>(&child)) {
    c = ell->Centre();
    const double cr = std::cos(ell->rotation), sr = std::sin(ell->rotation);
    u = {ell->a * cr, ell->a * sr};
    v = {-ell->b * sr, ell->b * cr};
    full = ell->IsFull();
    if (!full) {
      startPt = ell->StartPoint();
      endPt = ell->EndPoint();
      sweep = ell->sweep;
      sector = ell->sector;
    }
  } else {
    return nullptr;
  }
  auto scaled = [&](const CGePoint& p) { return CGePoint((p.x - base.x) * sx + base.x, (p.y - base.y) * sy + base.y); };
  const CGePoint c2 = scaled(c);
  const CGePoint u2{u.x * sx, u.y * sy}, v2{v.x * sx, v.y * sy};
  // The principal axes of the image: the parameter where |u cos t + v sin t| peaks.
  const double uu = u2.x * u2.x + u2.y * u2.y, vv = v2.x * v2.x + v2.y * v2.y, uv = u2.x * v2.x + u2.y * v2.y;
  const double t0 = 0.5 * std::atan2(2.0 * uv, uu - vv);
  const double ct = std::cos(t0), st = std::sin(t0);
  const CGePoint axisA{u2.x * ct + v2.x * st, u2.y * ct + v2.y * st};
  const CGePoint axisB{-u2.x * st + v2.x * ct, -u2.y * st + v2.y * ct};
  const double ra = std::hypot(axisA.x, axisA.y), rb = std::hypot(axisB.x, axisB.y);
  if (!(ra > 0.0) || !(rb > 0.0)) return nullptr;
  const double rotation = WrapAngle(std::atan2(axisA.y, axisA.x));
  double start = 0.0, newSweep = 0.0;
  if (!full) {
    // Polar angles from the new first axis; a mirroring scale runs the arc the other way.
    const CGePoint s2 = scaled(startPt), e2 = scaled(endPt);
    start = WrapAngle(c2.AngleTo(s2) - rotation);
    const double end = WrapAngle(c2.AngleTo(e2) - rotation);
    const bool ccw = (sweep > 0.0) == (sx * sy > 0.0);
    double turn = ccw ? WrapAngle(end - start) : WrapAngle(start - end);
    if (turn == 0.0) turn = 2 * ge::kPi;
    newSweep = ccw ? turn : -turn;
  }
  auto out = std::make_unique<GxDbEllipse>(nullptr);
  if (!out->CGeEllipse::Set(c2, ra, rb, rotation, start, newSweep)) return nullptr;
  out->sector = full ? 0 : sector;
  child.CopyCommonTo(*out);
  return out;
}
}  // namespace

int GxDbBlockRef::Explode(GxDbBlock* target) {
  if (!BlockUsable()) return 0;
  if (!target) target = Block();
  GxCopyXform xf;
  xf.base = block->basePoint;
  xf.xScale = xScale;
  xf.yScale = yScale;
  xf.rotation = rotation;
  // Copies are appended to the target while walking the block: stop at the
  // block's own last entity so a target that is the block itself does not grow
  // under the walk.
  GxDbEntity* last = block->LastEntity();
  int n = 0;
  // An array reference gives one copy of the block per row and column, as it is drawn.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      xf.insertion = InstancePosition(r, c);
      for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
        if (!e->IsErased()) {
          GxDbEntity* copy = nullptr;
          if (auto stretched = StretchedCurve(*e, xf.base, xScale, yScale)) {
            GxCopyXform placed = xf;  // the scale is already in the ellipse
            placed.xScale = placed.yScale = 1.0;
            copy = stretched->CopyTo(target, &placed);
          } else {
            copy = e->CopyTo(target, &xf);
          }
          if (copy) {
            copy->UpdateExtents();
            ++n;
          }
        }
        if (e == last) break;
      }
    }
  }
  return n;
}

bool GxDbBlockRef::GetBlockRefInfo(GxBlockRefInfo& out) const {
  if (!BlockUsable()) return false;
  out.block = block;
  out.insertion = insertion;
  out.xScale = xScale;
  out.yScale = yScale;
  out.rotation = rotation;
  out.rows = rows;
  out.columns = columns;
  out.rowSpacing = rowSpacing;
  out.columnSpacing = columnSpacing;
  out.arrayAngle = arrayAngle;
  out.attributes.clear();
  for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a)) {
    const GxDbAttdef* def = a->LiveDefinition();
    if (def && (def->AttFlags() & GxDbAttdef::kInvisible)) continue;
    out.attributes.emplace_back(a->tag, a->value);
  }
  return true;
}
