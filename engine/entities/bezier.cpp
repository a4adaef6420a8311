/*
 * Implements a piecewise Bezier curve entity: a linked list of vertices with polar handles, which
 * is turned into points for drawing, measuring, picking and exploding. GetPoints fills a fit
 * buffer reached through FitBuf(), and Tessellate and Explode read that buffer straight
 * afterwards, so nothing else may refill it in between. UpdateExtents and HitTest also share one
 * static paint buffer and reset it before use. Edits zero the cached area and length, which
 * UpdateExtents computes again. A curve built by a host goes through BlockAddBezier, then vertex
 * calls, then FinishBezier.
 */
#include "engine/entities/bezier.h"

#include <cmath>
#include <cstring>

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/geometry/polyline_fit.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_stream.h"

namespace {
// The closed id can be read through GetProp but SetProp does not take it; the two vertex ids
// appear only in the change reports of SetVertexPoint.
enum BezierProp : int {
  kBezierClosed = 5302,
  kBezierVertexX = 10001,
  kBezierVertexY = 10002,
};

// Straight segments of one span: a positive curve resolution as it is, 0 (or no
// pixel size) the drawing's setting, a negative pixel size the last count decided
// (shared with the polyline's Bezier fit), else from the span's size on screen.
int BezierSpanSteps(const CGePoint* control, int n, const GxInsertXform* chain, int curveRes, double pixelSize,
                    int setting) {
  FitContext& ctx = FitCtx();
  int steps = 0;
  if (curveRes > 0) {
    steps = curveRes;
  } else if (curveRes == 0 || pixelSize == 0.0) {
    steps = setting;
  } else if (pixelSize < 0.0) {
    // Returns before the store below, so the remembered count stays as the last real decision left
    // it.
    return static_cast<int>(ctx.lastBezierSteps);
  } else {
    double length = 0.0;
    // The control polygon is never shorter than the curve, so the estimate errs towards more
    // segments. Control points (0,0), (0,10), (10,10) give 20, while the straight distance is only
    // about 14.1.
    for (int i = 0; i + 1 < n; ++i) length += control[i].DistanceTo(control[i + 1]);
    steps = StepsForDisplayedLength(LengthToPixelCount(length, chain, pixelSize));
  }
  // The remembered count is unsigned, so a negative one is stored as 0 instead of wrapping to a
  // huge number.
  ctx.lastBezierSteps = static_cast<std::uint32_t>(steps > 0 ? steps : 0);
  return steps;
}

// Work buffer of extents and hit tests: room for a full fit buffer.
GxPaintBuf& BezierWorkBuf() {
  // One buffer lives for the whole run and is handed out by reference. Each user must call Reset
  // first, and loses its contents when the next user does the same.
  static GxPaintBuf buf(static_cast<std::int32_t>(GxFitBuffer::kCapacity) + 16, 4);
  return buf;
}

// Copying bytes avoids any alignment demand on the caller's record, which a cast to double* would
// make.
void PutDouble(std::uint8_t* at, double v) { std::memcpy(at, &v, sizeof v); }
double TakeDouble(const std::uint8_t* at) {
  double v = 0.0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A handle's new length and direction after its vector is scaled.
void ScaleHandle(double& length, double& angle, double sx, double sy) {
  if (!(length > 0.0)) return;  // no handle: nothing to carry
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  // Unequal factors turn the handle as well as stretch it, so it is scaled as a vector. Length
  // 1.414 at 45 degrees with factors 2 and 1 becomes (2, 1): length 2.236 at about 26.6 degrees. A
  // negative factor flips the direction and the length stays positive.
  const double vx = length * c * sx, vy = length * s * sy;
  length = std::hypot(vx, vy);
  angle = std::atan2(vy, vx);
}

// A handle mirrored with its vertex: its control point (from the old vertex point)
// reflected, seen from the new vertex point.
void MirrorHandle(double length, double& angle, const CGePoint& oldPoint, const CGePoint& newPoint,
                  const CGePoint& p1, const CGePoint& p2) {
  // Only the angle is rewritten, because a reflection keeps distances. With the y axis as mirror,
  // a vertex at (1,0) and a handle of length 2 at angle 0 have their control point at (3,0). It
  // lands on (-3,0), which seen from the new vertex (-1,0) points at 180 degrees.
  if (!(length > 0.0)) return;
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  CGePoint control{oldPoint.x + length * c, oldPoint.y + length * s};
  MirrorPointAboutLine(control, p1, p2);
  angle = DirectionAngle(control.x - newPoint.x, control.y - newPoint.y);
}
}  // namespace

// ---- Vertex ----------------------------------------------------------------------------------

GxBezVertex::GxBezVertex(GxDbBezier* o, const CGePoint& p, double inLen, double inAng, double outLen,
                         double outAng)
    : CQvObject(0, gx::kSigBezierVertex), owner(o), x(p.x), y(p.y), inLength(inLen), inAngle(inAng),
      outLength(outLen), outAngle(outAng) {
  // Registered under its CQvObject address. The destructor must unregister that same address, and
  // FindVertex casts back through the same base, so the three have to change together.
  gx::RegisterObject(gx::ObjectKind::kBezierVertex, static_cast<CQvObject*>(this));
}

// Delegates to the main constructor, so the copy gets its own registration. List links are not
// copied; the copy belongs to no list until Adopt places it.
GxBezVertex::GxBezVertex(GxDbBezier* o, const GxBezVertex& src)
    : GxBezVertex(o, src.Point(), src.inLength, src.inAngle, src.outLength, src.outAngle) {}

GxBezVertex::~GxBezVertex() { gx::UnregisterObject(gx::ObjectKind::kBezierVertex, static_cast<CQvObject*>(this)); }

// This order of six values is also the layout of the file record and of the geometry record, so
// changing it changes both formats.
void GxBezVertex::SetData(const double v[6]) {
  x = v[0];
  y = v[1];
  inLength = v[2];
  inAngle = v[3];
  outLength = v[4];
  outAngle = v[5];
}

void GxBezVertex::GetData(double v[6]) const {
  v[0] = x;
  v[1] = y;
  v[2] = inLength;
  v[3] = inAngle;
  v[4] = outLength;
  v[5] = outAngle;
}

void GxBezVertex::SetHandle(int which, double len, double ang) {
  if (which == 0) {
    inLength = len;
    inAngle = ang;
  } else if (which == 1) {
    outLength = len;
    outAngle = ang;
  }
}

bool GxBezVertex::IsValid() const { return signature == gx::kSigBezierVertex; }

// The angle is absolute, not relative to the curve. Vertex (10,5) with length 3 at angle 0 gives
// (13,5). Without a handle the result means nothing, so callers ask HasIn or HasOut first.
CGePoint GxBezVertex::InPoint() const {
  double c = 1.0, s = 0.0;
  GeCosSin(inAngle, c, s);
  return {x + inLength * c, y + inLength * s};
}

CGePoint GxBezVertex::OutPoint() const {
  double c = 1.0, s = 0.0;
  GeCosSin(outAngle, c, s);
  return {x + outLength * c, y + outLength * s};
}

// ---- Curve: vertices ---------------------------------------------------------------------------

GxDbBezier::GxDbBezier(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeBezier) {}

GxDbBezier::~GxDbBezier() { ClearVertices(); }

void GxDbBezier::VerticesChanged() {
  area = 0.0;
  length = 0.0;
  flags |= gx::kEntChanged;
}

// The one way into the list for every added vertex. The list takes ownership, and count, current
// vertex and stale marks change only once it has accepted the vertex, so a refusal leaves the
// curve as it was.
GxBezVertex* GxDbBezier::Adopt(std::unique_ptr<GxBezVertex> v, GxBezVertex* before) {
  GxBezVertex* added = before ? vertices_.InsertBefore(before, std::move(v)) : vertices_.Append(std::move(v));
  if (!added) return nullptr;
  ++count_;
  current_ = added;
  VerticesChanged();
  return added;
}

GxBezVertex* GxDbBezier::AddVertex(const CGePoint& p, double inLen, double inAng, double outLen, double outAng) {
  return Adopt(std::make_unique<GxBezVertex>(this, p, inLen, inAng, outLen, outAng), nullptr);
}

GxBezVertex* GxDbBezier::InsertVertex(GxBezVertex* before, const CGePoint& p, double inLen, double inAng,
                                      double outLen, double outAng) {
  // Membership is checked before a vertex is made, so a position from another curve cannot link
  // this vertex into the wrong list.
  if (before && !vertices_.Contains(before)) return nullptr;
  return Adopt(std::make_unique<GxBezVertex>(this, p, inLen, inAng, outLen, outAng), before);
}

GxBezVertex* GxDbBezier::AppendVertexCopy(const GxBezVertex& v) {
  return Adopt(std::make_unique<GxBezVertex>(this, v), nullptr);
}

bool GxDbBezier::RemoveVertex(GxBezVertex* v) {
  if (!v || !vertices_.Contains(v)) return false;
  // The current vertex moves to the previous one, or to the next when the first is removed. This
  // must happen before the delete, while the links of v can still be read, or current_ would
  // dangle.
  if (v == current_) {
    GxBezVertex* next = v->PrevVertex() ? v->PrevVertex() : v->NextVertex();
    if (!next) return false;
    current_ = next;
  }
  if (!vertices_.Delete(v)) return false;
  --count_;
  // One vertex has nothing to close to, so both closed marks are cleared together, as in
  // SetClosed.
  if (count_ == 1) {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
    curveFlags &= ~kCurveClosed;
  }
  VerticesChanged();
  return true;
}

// Also resets curveFlags, so a caller that wants to keep or set the closed bit has to assign it
// after this call.
void GxDbBezier::ClearVertices() {
  vertices_.DeleteAll();
  current_ = nullptr;
  count_ = 0;
  curveFlags = 0;
  area = 0.0;
  length = 0.0;
  clockwise = 0;
}

bool GxDbBezier::SetClosed(bool closed) {
  const bool old = IsClosed();
  if (closed) {
    flags |= gx::kEntClosed;
    curveFlags |= kCurveClosed;
  } else {
    flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
    curveFlags &= ~kCurveClosed;
  }
  // Setting the state the curve already has does not mark it as changed.
  if (old != closed) flags |= gx::kEntChanged;
  return old;
}

bool GxDbBezier::SetVertexPoint(const CGePoint& p, GxBezVertex* v, int position) {
  // Exact comparison: any difference at all, however small, counts as a move.
  if (!v || (p.x == v->x && p.y == v->y)) return false;
  const double ox = v->x, oy = v->y;
  v->x = p.x;
  v->y = p.y;
  area = 0.0;
  length = 0.0;
  // While reports are suspended the new point is kept and the measures are dropped, but no report
  // is sent and the changed flag is not set here.
  if (ReportsSuspended()) return false;
  GxDrawing* d = Drawing();
  // Each coordinate is reported only if it differs: moving (1,2) to (5,2) reports x alone.
  if (ox != p.x) NotifyEntPropDouble(d, this, kBezierVertexX, ox, p.x, position);
  if (oy != p.y) NotifyEntPropDouble(d, this, kBezierVertexY, oy, p.y, position);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbBezier::IsClockwise(std::uint8_t* out) const {
  double sum = 0.0;
  for (const GxBezVertex* v = First(); v; v = v->NextVertex()) {
    const GxBezVertex* prev = v->PrevVertex() ? v->PrevVertex() : Last();
    const GxBezVertex* next = v->NextVertex() ? v->NextVertex() : First();
    // Shoelace sum with the sign turned round, so a positive sum means clockwise with y upwards.
    // The square (0,0), (0,1), (1,1), (1,0) gives 0 + 0 + 1 + 1 = 2, clockwise. Neighbours wrap
    // round even on an open curve, handles are ignored, and a polygon without area counts as not
    // clockwise.
    sum += v->x * (prev->y - next->y);
  }
  const bool cw = sum > 0.0;
  if (out) *out = cw ? 1 : 0;
  return cw;
}

GxBezVertex* GxDbBezier::VertexAt(int index) const {
  if (index < 0) return nullptr;
  GxBezVertex* v = First();
  // Walks from the head, so the cost grows with the index; an index past the end gives null.
  for (int i = 0; v && i < index; ++i) v = v->NextVertex();
  return v;
}

GxBezVertex* GxDbBezier::FindVertex(const void* handle) const {
  // The raw pointer is resolved against the registry before it is dereferenced, since a host may
  // hand back a handle whose vertex is gone. Owner and list are then checked, so a live vertex of
  // another curve gives null too.
  handle = gx::ResolveHandle(gx::ObjectKind::kBezierVertex, handle);
  if (!handle) return nullptr;
  auto* v = static_cast<GxBezVertex*>(static_cast<CQvObject*>(const_cast<void*>(handle)));
  return v->owner == this && vertices_.Contains(v) ? v : nullptr;
}

std::vector<CGePoint> GxDbBezier::VertexPoints() const {
  std::vector<CGePoint> out;
  out.reserve(static_cast<std::size_t>(count_));
  for (const GxBezVertex* v = First(); v; v = v->NextVertex()) out.push_back(v->Point());
  return out;
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbBezier::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // After the base data come the flags, the vertex count and six doubles per vertex; LoadData
  // reads in exactly this order.
  s.WriteInt32(curveFlags);
  s.WriteInt32(count_);
  for (const GxBezVertex* v = First(); v; v = v->NextVertex()) {
    double values[6];
    v->GetData(values);
    for (double x : values) s.WriteDouble(x);
  }
  return !s.HasError();
}

bool GxDbBezier::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  ClearVertices();
  std::int32_t flagsRead = 0, count = 0;
  s.ReadInt32(flagsRead);
  s.ReadInt32(count);
  // Assigned after ClearVertices, which would otherwise wipe the loaded closed bit.
  curveFlags = flagsRead;
  // A curve needs two vertices to be drawn at all.
  if (count < 2) SetErased(true);
  // A damaged count stops at the end of the record instead of running on.
  for (std::int32_t i = 0; i < count && !s.HasError(); ++i) {
    double values[6] = {};
    for (double& x : values) s.ReadDouble(x);
    // A vertex whose values were cut short is dropped, not added with zeros in the gaps.
    if (s.HasError()) break;
    AddVertex({values[0], values[1]}, values[2], values[3], values[4], values[5]);
  }
  // Fails when fewer vertices arrived than announced, and also for a negative count, since count_
  // then stays 0. A count of 0 or 1 can still load successfully, as an erased entity.
  if (count_ != count) return false;
  return !s.HasError();
}

GxDbEntity* GxDbBezier::CloneTo(GxDbBlock* target) const {
  // Made for the target block but not appended to it here; the caller receives a raw pointer and
  // has to place it.
  auto* c = new GxDbBezier(target);
  for (const GxBezVertex* v = First(); v; v = v->NextVertex()) c->AppendVertexCopy(*v);
  c->curveFlags = curveFlags;
  // The closed state lives in two places, and copying curveFlags covers only one of them.
  if (IsClosed()) c->flags |= gx::kEntClosed;
  // The copy is announced once by whoever places it (the copy operations and the
  // clipboard do), not here as well.
  return c;
}

// ---- Points, drawing, picking ------------------------------------------------------------

void GxDbBezier::GetPoints(const GxInsertXform* chain, int curveRes, double pixelSize) const {
  GxFitBuffer& buf = FitBuf();
  // Starts the shared buffer afresh, so points left by an earlier fill are lost.
  buf.count = 0;
  const GxDrawing* d = Drawing();
  const int setting = d ? d->splineRes : 15;
  for (const GxBezVertex* v = First(); v; v = v->NextVertex()) {
    buf.Add(v->Point());
    const GxBezVertex* n = v->NextVertex();
    // No span runs from the last vertex back to the first, so the first vertex's in handle and the
    // last one's out handle do not shape the curve.
    if (!n) break;
    CGePoint control[4];
    // The number of control points picks the span type: 4 cubic, 3 quadratic. With 2 the span is
    // straight and adds nothing, because the next pass adds its end point.
    int k = 0;
    control[k++] = v->Point();
    if (v->HasOut()) control[k++] = v->OutPoint();
    if (n->HasIn()) control[k++] = n->InPoint();
    control[k++] = n->Point();
    // A refused span (buffer full) leaves the count after the vertex point.
    if (k == 4) {
      CubicBezierSpan(control[0], control[1], control[2], control[3],
                      BezierSpanSteps(control, 4, chain, curveRes, pixelSize, setting));
    } else if (k == 3) {
      QuadBezierSpan(control[0], control[1], control[2],
                     BezierSpanSteps(control, 3, chain, curveRes, pixelSize, setting));
    }
  }
}

void GxDbBezier::Tessellate(GxPaintBuf& buf) const {
  GetPoints(buf.inserts, buf.curveRes, buf.pixelSize);
  const GxFitBuffer& fit = FitBuf();
  if (fit.count < 2) return;
  // The closing segment is straight, whatever the handles at the ends.
  const std::uint8_t runFlags = IsClosed() ? ClosedRunFlags(*this) : 0;
  // The buffer may already hold other runs; remembering the start keeps the transform below to the
  // points added here.
  const std::int32_t first = buf.pointCount;
  // When the run is refused, neither the points nor entityRunEnd are touched.
  if (!buf.AddRun(fit.points.get(), static_cast<std::int32_t>(fit.count), runFlags)) return;
  // The insert chain is applied to the finished points, so fitting works in the curve's own
  // coordinates and uses the chain only to judge the size on screen.
  if (buf.inserts)
    for (std::int32_t i = first; i < buf.pointCount; ++i)
      buf.points[static_cast<std::size_t>(i)].TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

double GxDbBezier::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  GxPaintBuf& buf = BezierWorkBuf();
  buf.Reset();
  // A positive resolution gives 30 segments per curved span whatever the zoom, so area, length and
  // extents do not depend on the view.
  buf.curveRes = 30;
  buf.coarse = 0;
  Tessellate(buf);
  area = PaintGetArea(buf);
  length = PaintGetLength(buf);
  // Refreshes the cached direction along with area and length.
  IsClockwise(&clockwise);
  GxExtents box;
  if (buf.GetExtents(box)) {
    // The drawn chords cut inside each span where it turns: its turning points too.
    for (const GxBezVertex* v = First(); v; v = v->NextVertex()) {
      const GxBezVertex* n = v->NextVertex();
      if (!n) break;
      if (v->HasOut() && n->HasIn())
        GrowByCubicBezierExtremes(v->Point(), v->OutPoint(), n->InPoint(), n->Point(), box);
      else if (v->HasOut())
        GrowByQuadBezierExtremes(v->Point(), v->OutPoint(), n->Point(), box);
      else if (n->HasIn())
        GrowByQuadBezierExtremes(v->Point(), n->InPoint(), n->Point(), box);
    }
  } else {
    box = GxExtents{};
  }
  return StoreExtents(*this, box);
}

bool GxDbBezier::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  // The two box tests settle most cases without making points: a curve wholly inside the rectangle
  // is a hit, and one whose box misses it is not. Both rely on up-to-date extents.
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect)) return false;
  GxPaintBuf& buf = BezierWorkBuf();
  buf.Reset();
  const GxSelOptions& opt = EngineCtx().selOptions;
  if (inside && IsClosed() && opt.pickInPolygon) {
    const CGePoint c = rect.Centre();
    if (extents.ContainsPointStrictly(c) && (!opt.pickInPolygonFilled || (flags & gx::kEntFilled))) {
      // Ten segments per span are enough to ask whether the rectangle's centre lies inside the
      // closed outline.
      buf.curveRes = 10;
      Tessellate(buf);
      if (buf.ContainsPoint(c) != 0) return true;
    }
  }
  if (!crossing) return false;
  // If the inside test has made points, they are tried first. A hit on these coarse chords is
  // accepted, but a miss is not final and goes on to the finer points below.
  if (buf.runCount > 0 && buf.CrossesRect(rect)) return true;
  buf.Reset();
  const double pixel = ViewPixelSize();
  if (pixel > 0.0) {
    buf.pixelSize = pixel;
    // Negative resolution with a positive pixel size makes BezierSpanSteps choose by length on
    // screen; the 0 in the other branch selects the drawing's setting.
    buf.curveRes = -1;
  } else {
    buf.curveRes = 0;
  }
  Tessellate(buf);
  return buf.CrossesRect(rect);
}

// ---- Geometry record ---------------------------------------------------------------------

void GxDbBezier::GetGeom(void* buffer, std::size_t size) const {
  if (!buffer) return;
  // For example, 3 vertices need 3 * 48 = 144 bytes. A smaller buffer is left untouched and the
  // whole record goes to geomBuffer_, replacing any record waiting there.
  const std::size_t need = static_cast<std::size_t>(kVertexRecordSize) * static_cast<std::size_t>(count_);
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  if (size < need) {
    // Too small for the caller's buffer: the record waits here for SetGeom.
    geomBuffer_ = std::make_unique<std::vector<std::uint8_t>>(need);
    out = geomBuffer_->data();
  }
  for (const GxBezVertex* v = First(); v; v = v->NextVertex(), out += kVertexRecordSize) {
    double values[6];
    v->GetData(values);
    for (int i = 0; i < 6; ++i) PutDouble(out + 8 * i, values[i]);
  }
}

bool GxDbBezier::GetGeom(void* buffer) const {
  // Passes exactly the size needed, so this form writes straight to the caller, who must provide
  // at least GetGeomSize() bytes.
  GetGeom(buffer, static_cast<std::size_t>(GetGeomSize()));
  return buffer != nullptr;
}

bool GxDbBezier::SetGeom(const void* record) {
  // Moved out, so a waiting record is used once and then freed. It takes precedence over the
  // caller's pointer, which is not read in that case.
  const std::unique_ptr<std::vector<std::uint8_t>> own = std::move(geomBuffer_);
  const auto* in = own ? own->data() : static_cast<const std::uint8_t*>(record);
  if (!in) return false;
  // The curve's own record covers the vertices it had; never read past it.
  std::size_t records = own ? own->size() / kVertexRecordSize : static_cast<std::size_t>(count_);
  // Stops at the shorter of list and record. If vertices were added since the record was made, the
  // extra ones keep their values; the record never adds or removes a vertex.
  for (GxBezVertex* v = First(); v && records > 0; v = v->NextVertex(), in += kVertexRecordSize, --records) {
    double values[6];
    for (int i = 0; i < 6; ++i) values[i] = TakeDouble(in + 8 * i);
    v->SetData(values);
  }
  area = 0.0;
  length = 0.0;
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbBezier::GetGrip(int key, GxGrip& grip) const {
  // The grip key is the vertex index counted from 0; the handles have no grips of their own.
  const GxBezVertex* v = VertexAt(key);
  if (!v) return false;
  StartGrip(*this, key, grip);
  SetPointGrip(*this, key, v->Point(), grip);
  return true;
}

bool GxDbBezier::PutGrip(int key, const CGePoint& point, double, int final) {
  GxBezVertex* v = VertexAt(key);
  if (!v) return false;
  // The result is ignored on purpose of the return value here: an unmoved point still counts as a
  // grip that was handled.
  SetVertexPoint(point, v, key);
  // Associated hatches are updated only on the final call, not for each intermediate position.
  if (final) {
    flags |= gx::kEntChanged;
    UpdateAssocHatches(this);
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbBezier::AfterTransform() {
  area = 0.0;
  length = 0.0;
  flags |= gx::kEntChanged;  // the extents follow the vertices
  if (!ReportsSuspended()) UpdateAssocHatches(this);
}

void GxDbBezier::Move(const CGePoint& d) {
  for (GxBezVertex* v = First(); v; v = v->NextVertex()) {
    // Handles are stored relative to their vertex, so a move leaves them alone.
    v->x += d.x;
    v->y += d.y;
  }
  AfterTransform();
}

void GxDbBezier::Rotate(const CGePoint& centre, double a) {
  for (GxBezVertex* v = First(); v; v = v->NextVertex()) {
    CGePoint p = v->Point();
    RotatePoint(p, centre, a);
    v->x = p.x;
    v->y = p.y;
    // Handle directions are absolute and must turn with the points. They are not brought back into
    // one full turn, so repeated rotations can add up beyond it.
    v->inAngle += a;
    v->outAngle += a;
  }
  AfterTransform();
}

void GxDbBezier::Scale(const CGePoint& base, double sx, double sy) {
  for (GxBezVertex* v = First(); v; v = v->NextVertex()) {
    v->x = base.x + (v->x - base.x) * sx;
    v->y = base.y + (v->y - base.y) * sy;
    ScaleHandle(v->inLength, v->inAngle, sx, sy);
    ScaleHandle(v->outLength, v->outAngle, sx, sy);
  }
  AfterTransform();
}

void GxDbBezier::Mirror(const CGePoint& p1, const CGePoint& p2) {
  for (GxBezVertex* v = First(); v; v = v->NextVertex()) {
    // The old point is kept because MirrorHandle needs it to find the control point before
    // reflection; x and y are overwritten only after both handles are done.
    const CGePoint old = v->Point();
    CGePoint p = old;
    MirrorPointAboutLine(p, p1, p2);
    MirrorHandle(v->inLength, v->inAngle, old, p, p1, p2);
    MirrorHandle(v->outLength, v->outAngle, old, p, p1, p2);
    v->x = p.x;
    v->y = p.y;
  }
  AfterTransform();
}

int GxDbBezier::Explode(GxDbBlock* target) {
  // Without a target the pieces go into the curve's own block.
  GxDbBlock* b = target ? target : Block();
  if (!b) return 0;
  // A pixel size of 0 selects the drawing's setting, so the result does not depend on the zoom.
  GetPoints(nullptr, -1, 0.0);
  const GxFitBuffer& fit = FitBuf();
  if (fit.count < 2) return 0;
  // Straight runs collapse to their ends: a middle point on the line between its
  // neighbours is dropped.
  std::vector<CGePoint> pts;
  pts.reserve(fit.count);
  for (std::uint64_t i = 0; i < fit.count; ++i) {
    const CGePoint& p = fit.points[i];
    if (pts.size() >= 2) {
      const CGePoint& last = pts[pts.size() - 1];
      const CGePoint& before = pts[pts.size() - 2];
      const double cross = (last.x - before.x) * (p.y - before.y) - (last.y - before.y) * (p.x - before.x);
      // The cross product alone would also drop a point where the path turns back. For (0,0),
      // (1,0), (2,0) both values are 0 and the middle goes; for (0,0), (2,0), (1,0) the cross is 0
      // but along is 1 - 1 - 2 = -2, so the point stays.
      const double along = before.DistanceTo(p) - p.DistanceTo(last) - last.DistanceTo(before);
      if (std::fabs(cross) < 1e-6 && std::fabs(along) < 1e-6) pts.pop_back();
    }
    pts.push_back(p);
  }
  return AddExplodedPolyline(*this, *b, pts.data(), static_cast<int>(pts.size()), IsClosed());
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbBezier::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  if (id != kBezierClosed) return 0;
  v = GxPropValue{};
  v.type = kPropTypeBool;
  v.b = IsClosed();
  return 1;
}

int GxDbBezier::SetProp(int id, const GxPropValue& v) {
  // Only base properties can be set; 0 tells the caller that the id was not handled, the closed
  // state included.
  if (id < 5100) return PutBaseProp(id, v);
  return 0;
}

// ---- Block add, registration ---------------------------------------------------------------

bool GxDbBezier::AddedInOpenGroup() const {
  const GxDrawing* d = Drawing();
  // The test against 0 keeps a curve whose add was not recorded from matching any serial.
  return d && addedInGroup != 0 && d->Undo().OpenGroupSerial() == addedInGroup;
}

GxDbBezier* BlockAddBezier(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* c = static_cast<GxDbBezier*>(block->AppendEntity(GxDbBezier::New(block)));
  if (!c) return nullptr;
  // Marks the curve as unfinished, which FinishBezier requires before it does anything.
  c->building = 1;
  // Recorded now, so that undo takes the curve away even when the host never ends it.
  if (GxDrawing* d = block->Drawing(); d && d->Undo().AddEntity(c)) c->addedInGroup = d->Undo().OpenGroupSerial();
  return c;
}

void FinishBezier(GxDbBezier* c) {
  if (!c || !c->building) return;
  // Cleared first, so a second call returns at once and the curve is not announced twice.
  c->building = 0;
  // The curve's own extents come before the block's update, which is handed this curve.
  c->UpdateExtents();
  if (GxDbBlock* b = c->Block()) {
    b->UpdateExtents(c);
    NotifyEntAddedRecorded(b->Drawing(), c);  // its add was recorded when it was made
  }
}

void RegisterBezierEntity() {
  // The factory appends the new curve to the block directly, without the building state or the
  // undo record of BlockAddBezier.
  RegisterEntityType(gx::kTypeBezier,
                     [](GxDbBlock* b) -> GxDbEntity* { return b->AppendEntity(GxDbBezier::New(b)); });
}
