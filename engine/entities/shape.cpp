#include "engine/entities/shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_stream.h"
#include "shared/xml/xml_tran.h"

namespace {

enum ShapeProp : int {
  kShapeParts = 6341,
  kShapePaths = 6342,
};

const GxPropRowDef kShapeRows[] = {
    {0, kPropTypeNone, u"PROP_SHAPE", 0, 0},
    {kShapeParts, kPropTypeInt, u"PROP_SHAPE_NENTS", kEditValue, kPropRowReadOnly},
    {kShapePaths, kPropTypeInt, u"PROP_SHAPE_NPATHS", kEditValue, kPropRowReadOnly},
    {gx::kPropEntXDataText, kPropTypeStr, u"PROP_ENT_XSTR", kEditValue, kPropRowReadOnly},
};
constexpr int kShapeRowCount = static_cast<int>(std::size(kShapeRows));

// The text of XData this long or longer is not shown in the shape's row.
constexpr std::size_t kMaxShownXDataBytes = 1000;
constexpr std::int16_t kTextXDataTag = 10001;
// A part's record is at least its type code and a byte of header.
constexpr std::uint64_t kMinPartBytes = 3;

// While it lives, clones and new entities go into the part list and belong to the
// block; the previous setting (a clipboard copy, an outer shape) comes back after.
class PartListScope {
 public:
  PartListScope(CQvList& parts, GxDbBlock* block)
      : ctx_(EngineCtx()), savedList_(ctx_.copyList), savedBlock_(ctx_.copyBlock) {
    ctx_.copyList = &parts;
    ctx_.copyBlock = block;
  }
  ~PartListScope() {
    ctx_.copyList = savedList_;
    ctx_.copyBlock = savedBlock_;
  }
  PartListScope(const PartListScope&) = delete;
  PartListScope& operator=(const PartListScope&) = delete;

 private:
  EngineContext& ctx_;
  CQvList* savedList_;
  GxDbBlock* savedBlock_;
};

GxDbEntity* PartOf(CQvObject* o) { return static_cast<GxDbEntity*>(o); }

// A copy of a part (or of an entity that becomes one) carries what the entity
// points at besides its common properties.
GxDbEntity* CopyPart(const GxDbEntity& source, GxDbBlock* target) {
  GxDbEntity* c = source.CopyTo(target);
  if (c) c->refObject = source.refObject;
  return c;
}

// A part taken from another drawing refers to this drawing's records of the same
// names, copied over when missing, never into the other drawing.
void BindToDrawing(GxDbEntity& part, GxDrawing& into, GxDrawing* from) {
  if (part.layer) part.layer = static_cast<GxDbLayer*>(into.Layers().FindOrCopy(*part.layer));
  if (!part.layer) part.layer = static_cast<GxDbLayer*>(into.Layers().First());
  if (part.linetype) part.linetype = static_cast<GxDbLinetype*>(into.Linetypes().FindOrCopy(*part.linetype));
  if (part.filling) part.filling = static_cast<GxDbFilling*>(into.Fillings().FindOrCopy(*part.filling));
  part.BindRefs(from);
}

bool Meets(const CGePoint& a, const CGePoint& b) {
  return std::fabs(a.x - b.x) <= GxDbShape::kJoinTolerance && std::fabs(a.y - b.y) <= GxDbShape::kJoinTolerance;
}

// Joins the open parts that meet end to end into paths. A path only ever grows at
// its end; its start is looked at only to find that it closed.
class PathJoiner {
 public:
  explicit PathJoiner(GxPaintBuf& out) : out_(out) {}

  int paths = 0;
  bool allClosed = true;

  // A closed part, or one that is several runs already: its runs as they are.
  void AddWhole(const GxPaintBuf& part) {
    FlushOpen();
    PaintAddBuffer(out_, part);
    ++paths;
  }

  // An open part of one run.
  void AddOpen(GxPaintBuf& part) {
    const CGePoint* pts = part.points.data();
    const auto n = static_cast<std::size_t>(part.pointCount);
    if (path_.Count() == 0) {
      path_.AppendRunPoints(pts, n, -1.0);
      return;
    }
    const CGePoint first = path_.First()->Point();
    const CGePoint last = path_.Last()->Point();
    bool joined = Meets(pts[0], last);
    if (!joined && Meets(pts[n - 1], last)) {
      PaintReverse(part);
      joined = true;
    }
    if (!joined) {
      Emit(false);
      allClosed = false;
      path_.AppendRunPoints(pts, n, -1.0);
      return;
    }
    path_.AppendRunPoints(pts, n, GxDbShape::kJoinTolerance);
    if (Meets(pts[n - 1], first)) Emit(true);
  }

  void Finish() { FlushOpen(); }

 private:
  void FlushOpen() {
    if (path_.Count() > 1) {
      Emit(false);
      allClosed = false;
    }
    path_.Clear();
  }

  // One run of the path's points; a full buffer takes what room it has left, and
  // the path still counts.
  void Emit(bool closed) {
    ++paths;
    std::vector<CGePoint> pts;
    pts.reserve(static_cast<std::size_t>(path_.Count()));
    for (const CGeVertex* v = path_.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    // A closed run keeps its last point as it is, within the joining distance of
    // its first point or on it: the closing segment is drawn from there.
    path_.Clear();
    if (out_.runCount >= out_.runCapacity) return;
    const auto room = static_cast<std::size_t>(std::max(0, out_.pointCapacity - out_.pointCount));
    if (pts.size() > room) pts.resize(room);
    if (!pts.empty()) out_.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), closed ? kRunClosed : 0);
  }

  GxPaintBuf& out_;
  CGePolyline path_;
};

void ShapeRecordUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  const auto& shape = static_cast<const GxDbShape&>(e);
  for (CQvObject* o : shape.Parts()) {
    const GxDbEntity* part = PartOf(o);
    // An erased part still names its records: undo can bring it back.
    if (part->layer) used.push_back(part->layer);
    if (part->linetype) used.push_back(part->linetype);
    if (part->filling) used.push_back(part->filling);
    AddRecordUses(*part, used);
  }
}

void Store(std::uint8_t* at, const double* values, int n) { std::memcpy(at, values, sizeof(double) * n); }
void Take(const std::uint8_t* at, double* values, int n) { std::memcpy(values, at, sizeof(double) * n); }

}  // namespace

GxDbShape::GxDbShape(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeShape) {}

// The parts go with the shape; the picked-entity register must not keep one.
GxDbShape::~GxDbShape() { ClearParts(); }

bool GxDbShape::IsPartType(int code) {
  switch (code) {
    case gx::kTypeLine: case gx::kTypePolyline: case gx::kTypeCircle: case gx::kTypeArc: case gx::kTypeEllipse:
    case gx::kTypeRect:
      return true;
    default:
      return false;
  }
}

// ---- File record ----------------------------------------------------------------------------

bool GxDbShape::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteInt32(CountParts());
  for (CQvObject* o : parts_) {
    const GxDbEntity* part = PartOf(o);
    if (part->IsErased()) continue;
    s.WriteInt16(part->TypeCode());
    if (!part->SaveData(s)) return false;
  }
  s.WriteDouble(basePoint.x);
  s.WriteDouble(basePoint.y);
  s.WriteDouble(directionPoint.x);
  s.WriteDouble(directionPoint.y);
  return !s.HasError();
}

bool GxDbShape::LoadData(CQvStream& s) {
  ClearParts();
  if (!LoadBase(s)) return false;
  std::int32_t count = 0;
  if (!s.ReadInt32(count)) return false;
  if (count < 0 || static_cast<std::uint64_t>(count) * kMinPartBytes > s.Remaining() || !block_) {
    s.SetError();
    return false;
  }
  {
    PartListScope scope(parts_, block_);
    for (std::int32_t i = 0; i < count; ++i) {
      std::int16_t code = 0;
      if (!s.ReadInt16(code)) return false;
      // Only the kinds a shape takes, and only through their own reader.
      if (!IsPartType(code) || !FindEntityCreator(code)) return false;
      GxDbEntity* part = block_->NewEntity(code);
      if (!part || !part->LoadData(s)) return false;
    }
  }
  if (s.Version() >= kVersionBasePoint) {
    s.ReadDouble(basePoint.x);
    s.ReadDouble(basePoint.y);
    s.ReadDouble(directionPoint.x);
    s.ReadDouble(directionPoint.y);
  } else {
    // Old records have none: the centre of the extents the record carried.
    ResetBasePoint();
  }
  return !s.HasError();
}

GxDbEntity* GxDbShape::CloneTo(GxDbBlock* target) const {
  auto* copy = new GxDbShape(target);
  {
    PartListScope scope(copy->parts_, target);
    for (CQvObject* o : parts_) {
      const GxDbEntity* part = PartOf(o);
      if (IsPartType(part->TypeCode())) CopyPart(*part, target);
    }
  }
  copy->pathCount = pathCount;
  copy->allClosed = allClosed;
  copy->directionPoint = directionPoint;
  copy->basePoint = basePoint;
  return copy;
}

bool GxDbShape::BindRefs(GxDrawing* source) {
  GxDrawing* mine = Drawing();
  for (CQvObject* o : parts_) {
    GxDbEntity* part = PartOf(o);
    if (mine && source && source != mine) {
      BindToDrawing(*part, *mine, source);
    } else {
      part->BindRefs(source);
    }
  }
  return true;
}

// ---- Parts -----------------------------------------------------------------------------------

GxDbEntity* GxDbShape::AddEntity(const GxDbEntity& source) {
  if (!IsPartType(source.TypeCode())) return nullptr;
  GxDbEntity* c = nullptr;
  {
    PartListScope scope(parts_, block_);
    c = CopyPart(source, block_);
  }
  GxDrawing* mine = Drawing();
  if (c && mine && source.Drawing() && source.Drawing() != mine) BindToDrawing(*c, *mine, source.Drawing());
  if (c) MarkChanged();
  return c;
}

int GxDbShape::CountParts() const {
  int n = 0;
  for (CQvObject* o : parts_)
    if (!PartOf(o)->IsErased()) ++n;
  return n;
}

int GxDbShape::PartCount() const { return static_cast<int>(parts_.Count()); }

bool GxDbShape::HoldsPart(const GxDbEntity* e) const { return parts_.Contains(e); }

void GxDbShape::ClearParts() {
  EngineContext& ctx = EngineCtx();
  if (ctx.pickedEntity && parts_.Contains(ctx.pickedEntity)) {
    ctx.pickedEntity = nullptr;
    ctx.pickedVertex = nullptr;
  }
  parts_.DeleteAll();
  geomCount_ = 0;
}

// ---- Base point --------------------------------------------------------------------------------

CGePoint GxDbShape::GetExtentsCenter() const {
  return {(extents.xMin + extents.xMax) / 2, (extents.yMin + extents.yMax) / 2};
}

void GxDbShape::ResetBasePoint() { SetBase(GetExtentsCenter(), 0.0); }

void GxDbShape::SetBase(const CGePoint& p, double angle) {
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  basePoint = p;
  directionPoint = {p.x + kDirectionLength * c, p.y + kDirectionLength * s};
}

void GxDbShape::GetBase(CGePoint* point, double* angle) const {
  if (point) *point = basePoint;
  if (angle) *angle = basePoint.AngleTo(directionPoint);
}

// ---- Paths, extents, picking -----------------------------------------------------------------------

void GxDbShape::BuildPaths(GxPaintBuf& out, int& paths, bool& closed) const {
  const std::int32_t firstRun = out.runCount;
  GxPaintBuf& one = EngineCtx().JoinBuf();
  PathJoiner joiner(out);
  for (CQvObject* o : parts_) {
    const GxDbEntity* part = PartOf(o);
    if (!part->IsVisible()) continue;
    // Every part at the drawing's own resolutions, whatever the zoom, under the
    // caller's insert chain.
    one.Reset();
    one.inserts = out.inserts;
    part->Tessellate(one);
    if (one.pointCount == 0 || one.runCount == 0) continue;
    if ((part->flags & gx::kEntClosed) || one.runCount >= 2) {
      joiner.AddWhole(one);
    } else {
      joiner.AddOpen(one);
    }
  }
  joiner.Finish();
  paths = joiner.paths;
  closed = joiner.allClosed;
  const std::int32_t written = out.runCount - firstRun;
  if (closed && (flags & gx::kEntFilled) && written > 0) {
    // All paths closed: one filled area, outlined unless the lineweight is 0.
    const std::uint8_t b = lineweight != 0 ? (kRunClosed | kRunOutline) : kRunClosed;
    for (std::int32_t i = firstRun; i < out.runCount; ++i) out.runs[static_cast<std::size_t>(i)].flags = b;
    out.runs[static_cast<std::size_t>(firstRun)].flags |= kRunFirst;
    out.runs[static_cast<std::size_t>(out.runCount - 1)].flags |= kRunLast;
  }
}

void GxDbShape::Tessellate(GxPaintBuf& buf) const {
  int paths = 0;
  bool closed = true;
  BuildPaths(buf, paths, closed);
  // The parts applied the insert chain themselves.
  buf.entityRunEnd = buf.runCount;
}

double GxDbShape::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  buf.coarse = 1;
  int paths = 0;
  bool closed = true;
  BuildPaths(buf, paths, closed);
  GxExtents box;
  const bool drawn = buf.GetExtents(box);
  if (!drawn) box = GxExtents{};
  pathCount = paths;
  allClosed = closed ? 1 : 0;
  if (closed) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  }
  for (CQvObject* o : parts_) {
    GxDbEntity* part = PartOf(o);
    part->layer = layer;
    part->UpdateExtents();
    // The coarse paths cut inside the parts' curves; each part's box holds its curve.
    if (drawn && part->IsVisible()) box.Grow(part->extents);
  }
  return StoreExtents(*this, box);
}

bool GxDbShape::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  // An empty shape has no extents to be inside a window.
  if (!parts_.IsEmpty() && rect.Contains(extents)) return true;
  for (CQvObject* o : parts_) {
    GxDbEntity* part = PartOf(o);
    // A part that is erased is not drawn and must not be picked either.
    if (!part->IsErased() && part->HitTest(rect, crossing, inside)) return true;
  }
  return false;
}

// ---- Geometry record -----------------------------------------------------------------------------------

int GxDbShape::GetGeomSize() const {
  int size = kBaseBytes;
  for (CQvObject* o : parts_) size += std::max(0, PartOf(o)->GetGeomSize()) + kPartExtentsBytes;
  return size;
}

bool GxDbShape::GetGeom(void* buffer) const {
  return GetGeomSized(buffer, static_cast<std::size_t>(GetGeomSize()));
}

bool GxDbShape::GetGeomSized(void* buffer, std::size_t capacity) const {
  geomCount_ = 0;
  if (!buffer || capacity < static_cast<std::size_t>(kBaseBytes)) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t at = 0;
  for (CQvObject* o : parts_) {
    const GxDbEntity* part = PartOf(o);
    const auto size = static_cast<std::size_t>(std::max(0, part->GetGeomSize()));
    if (at + size + kPartExtentsBytes + kBaseBytes > capacity) break;
    if (size > 0) {
      std::memset(out + at, 0, size);
      part->GetGeom(out + at);
    }
    at += size;
    const double box[4] = {part->extents.xMin, part->extents.yMin, part->extents.xMax, part->extents.yMax};
    Store(out + at, box, 4);
    at += kPartExtentsBytes;
    ++geomCount_;
  }
  const double base[4] = {basePoint.x, basePoint.y, directionPoint.x, directionPoint.y};
  Store(out + at, base, 4);
  return true;
}

bool GxDbShape::SetGeom(const void* buffer) {
  if (!buffer) return false;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = 0;
  std::int32_t i = 0;
  for (CQvObject* o = parts_.Head(); o && i < geomCount_; o = o->Next(), ++i) {
    GxDbEntity* part = PartOf(o);
    const auto size = static_cast<std::size_t>(std::max(0, part->GetGeomSize()));
    if (size > 0) part->SetGeom(in + at);
    at += size;
    double box[4];
    Take(in + at, box, 4);
    at += kPartExtentsBytes;
    part->extents = {box[0], box[1], box[2], box[3]};
    part->extSize = std::hypot(box[2] - box[0], box[3] - box[1]);
  }
  double base[4];
  Take(in + at, base, 4);
  basePoint = {base[0], base[1]};
  directionPoint = {base[2], base[3]};
  geomCount_ = 0;
  return true;
}

// ---- Grips and transforms --------------------------------------------------------------------------

bool GxDbShape::GetGrip(int key, GxGrip& grip) const {
  if (key != 0 && key != 1) return false;
  StartGrip(*this, key, grip);
  SetPointGrip(*this, key, basePoint, grip);
  if (key == 1) {
    grip.kind = 1;
    GetBase(nullptr, &grip.angle);
  }
  return true;
}

bool GxDbShape::PutGrip(int key, const CGePoint& p, double value, int) {
  if (key == 0) {
    Move({p.x - basePoint.x, p.y - basePoint.y});
    return true;
  }
  if (key == 1) {
    double direction = 0.0;
    GetBase(nullptr, &direction);
    Rotate(basePoint, value - direction);
    return true;
  }
  return false;
}

template <class F>
void GxDbShape::ForTransformedParts(F&& apply) {
  std::int32_t i = 0;
  for (CQvObject* o = parts_.Head(); o; o = o->Next(), ++i) {
    if (geomCount_ != 0 && i >= geomCount_) break;
    apply(*PartOf(o));
  }
}

void GxDbShape::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  ForTransformedParts([&](GxDbEntity& part) { part.Move(v); });
  for (CGePoint* p : {&basePoint, &directionPoint}) {
    p->x += v.x;
    p->y += v.y;
  }
  MarkChanged();
}

void GxDbShape::Scale(const CGePoint& c, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  ForTransformedParts([&](GxDbEntity& part) { part.Scale(c, sx, sy); });
  for (CGePoint* p : {&basePoint, &directionPoint}) *p = {(p->x - c.x) * sx + c.x, (p->y - c.y) * sy + c.y};
  MarkChanged();
}

void GxDbShape::Rotate(const CGePoint& c, double angle) {
  if (angle == 0.0) return;
  ForTransformedParts([&](GxDbEntity& part) { part.Rotate(c, angle); });
  RotatePoint(directionPoint, c, angle);
  // A base point on the centre stays exactly where it is.
  const double t = GePointTolerance();
  if (std::fabs(basePoint.x - c.x) > t || std::fabs(basePoint.y - c.y) > t) RotatePoint(basePoint, c, angle);
  MarkChanged();
}

void GxDbShape::Mirror(const CGePoint& p1, const CGePoint& p2) {
  ForTransformedParts([&](GxDbEntity& part) { part.Mirror(p1, p2); });
  MirrorPointAboutLine(basePoint, p1, p2);
  MirrorPointAboutLine(directionPoint, p1, p2);
  MarkChanged();
}

void GxDbShape::Transform(const GxXformStack& stack) {
  for (CQvObject* o : parts_) {
    GxDbEntity* part = PartOf(o);
    switch (part->TypeCode()) {
      case gx::kTypeLine: static_cast<GxDbLine*>(part)->TransformByStack(stack); break;
      case gx::kTypeArc: static_cast<GxDbArc*>(part)->TransformByStack(stack); break;
      case gx::kTypePolyline: static_cast<GxDbPolyline*>(part)->TransformByStack(stack); break;
      default: break;  // circles, ellipses and rectangles keep their place
    }
  }
  stack.Apply(basePoint.x, basePoint.y);
  stack.Apply(directionPoint.x, directionPoint.y);
  MarkChanged();
}

int GxDbShape::Explode(GxDbBlock* target) {
  GxDbBlock* into = target ? target : block_;
  int made = 0;
  for (CQvObject* o : parts_) {
    const GxDbEntity* part = PartOf(o);
    GxDbBlock* b = into ? into : part->Block();
    if (!b) continue;
    if (GxDbEntity* c = CopyPart(*part, b)) {
      AnnounceMade(*c);
      ++made;
    }
  }
  return made;
}

// ---- Shape editing in the view ------------------------------------------------------------------------

void GxDbShape::FillBlock(GxDbBlock& block) const {
  for (CQvObject* o : parts_) {
    const GxDbEntity* part = PartOf(o);
    if (part->IsErased()) continue;
    if (GxDbEntity* c = CopyPart(*part, &block)) c->UpdateExtents();
  }
  block.basePoint = basePoint;
}

void GxDbShape::SetFromBlock(const GxDbBlock& block) {
  ClearParts();
  {
    PartListScope scope(parts_, block_);
    for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      // What the user erased while editing stays out of the shape.
      if (e->IsErased() || !IsPartType(e->TypeCode())) continue;
      CopyPart(*e, block_);
    }
  }
  UpdateExtents();
  basePoint = block.basePoint;
}

// ---- Properties -----------------------------------------------------------------------------------------

int GxDbShape::GetPropCount() const { return kShapeRowCount; }

bool GxDbShape::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kShapeRows, kShapeRowCount, row, out);
}

bool GxDbShape::GetRowInfo(int row, GxPropRowInfo& out) const {
  return FillPropRowInfo(kShapeRows, kShapeRowCount, row, out);
}

int GxDbShape::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  if (id != kShapeParts) return 0;
  v = GxPropValue::Int(PartCount());
  return 1;
}

int GxDbShape::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  return 0;
}

bool GxDbShape::PropToText(int id, std::u16string& out) const {
  auto number = [&out](int n) {
    const std::string text = std::to_string(n);
    out.assign(text.begin(), text.end());
    return true;
  };
  switch (id) {
    case gx::kPropEntXDataText: {
      out.clear();
      const GxXData* x = XData();
      if (x && x->tag1 == kTextXDataTag && x->bytes.size() < kMaxShownXDataBytes) {
        GxPropValue v;
        GetBaseProp(gx::kPropEntXDataText, v);
        out = v.s;
      }
      return true;
    }
    case kShapeParts: return number(PartCount());
    case kShapePaths: return number(pathCount);
    default: return false;
  }
}

// ---- Old multi-path polylines and registration -------------------------------------------------------------

namespace {

// A polyline for one path of an old record: the source's look and fit settings,
// built without undo steps.
GxDbPolyline* StartPath(GxDbShape& shape, const GxDbPolyline& source, GxDbBlock* block) {
  auto* p = shape.Parts().Append(GxDbPolyline::New(block));
  source.CopyCommonTo(*p);
  p->refObject = source.refObject;
  p->building = 1;
  p->fitType = source.fitType;
  p->plineFlags = source.plineFlags & ~static_cast<std::uint32_t>(GxDbPolyline::kPlClosed |
                                                                   GxDbPolyline::kPlEndOfPathBytes);
  p->constantWidth = source.constantWidth;
  p->constantRadius = source.constantRadius;
  p->startVectorAngle = source.startVectorAngle;
  p->endVectorAngle = source.endVectorAngle;
  p->flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  return p;
}

void EndPath(GxDbPolyline* p, bool closed) {
  if (!p) return;
  if (closed && p->Count() > 1) p->SetClosed(true);
  p->building = 0;
}

}  // namespace

bool SplitMultiPathPolyline(GxDbBlock* block, GxDbEntity* entity) {
  if (!block || !entity || entity->TypeCode() != gx::kTypePolyline) return true;
  if (EngineCtx().endPathCounter <= 1 || !block->Entities().Contains(entity)) return true;
  const auto* source = static_cast<const GxDbPolyline*>(entity);
  // The shape takes the polyline's place and id, so what refers to that id finds it.
  GxDbShape* shape = block->Entities().InsertAfter(entity, GxDbShape::New(block));
  if (!shape) return false;
  source->CopyCommonTo(*shape);
  shape->key = source->Id();
  shape->refObject = source->refObject;
  GxDbPolyline* path = nullptr;
  for (const GxVertex* v = source->First(); v; v = v->NextVertex()) {
    if (!path) path = StartPath(*shape, *source, block);
    path->AppendVertexCopy(*v)->flags &= static_cast<std::uint8_t>(~GxVertex::kEndOfPath);
    if (v->flags & GxVertex::kEndOfPath) {
      EndPath(path, source->IsClosed());
      path = nullptr;
    }
  }
  EndPath(path, source->IsClosed());
  block->Entities().Delete(entity);
  shape->UpdateExtents();
  shape->ResetBasePoint();
  return true;
}

void RegisterShapeEntity() {
  RegisterEntityType(gx::kTypeShape, [](GxDbBlock* b) -> GxDbEntity* { return b->AppendEntity(GxDbShape::New(b)); });
  RegisterEntityLoadedHook(gx::kTypePolyline, &SplitMultiPathPolyline);
  RegisterRecordUses(gx::kTypeShape, &ShapeRecordUses);
}
