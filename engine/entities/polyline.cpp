#include "engine/entities/polyline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/bulk_memory.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/pline_vertex_ops.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_stream.h"
#include "shared/xml/xml_tran.h"

namespace {
// Vertex property ids reported by the transforms and setters.
constexpr int kPropVertexX = 10001;
constexpr int kPropVertexY = 10002;
constexpr int kPropVertexBulge = 10021;
// A closed fit-99 polyline gets an explicit closing vertex when its ends differ by more.
constexpr double kClosingGap = 1e-4;

// The vertex values of the record read last and their points, kept for measuring it.
std::vector<FitVertex>& ReadVertexScratch() {
  thread_local std::vector<FitVertex> values;
  return values;
}
std::vector<CGePoint>& ReadPointScratch() {
  thread_local std::vector<CGePoint> points;
  return points;
}

// The read scratch of one giant contour is not kept for the thread's life.
constexpr std::size_t kKeptReadScratch = std::size_t{1} << 16;
template <class T>
void DropIfLarge(std::vector<T>& scratch) {
  if (scratch.capacity() > kKeptReadScratch) std::vector<T>().swap(scratch);
}
}  // namespace

GxDbPolyline::GxDbPolyline(GxDbBlock* block, std::int64_t key) : GxDbEntity(block, key, gx::kTypePolyline) {}

GxDbPolyline::~GxDbPolyline() {
  if (!ReleaseReadRun()) Clear();
}

void GxDbPolyline::NoteReadRun(void* const* room, std::size_t n) {
  // Only a list that holds nothing but these vertices.
  if (n > UINT32_MAX || vertexObjects_.Head() != room[0] || !GxVertex::IsRun(room, n)) return;
  readRun_ = static_cast<GxVertex*>(room[0]);
  readRunCount_ = static_cast<std::uint32_t>(n);
  readRunChanges_ = vertexObjects_.Changes();
}

bool GxDbPolyline::ReleaseReadRun() {
  // Closing a drawing frees vertices by the million, and walking each one's list links
  // to find it was most of the cost: the vertices read into one run go back whole,
  // unread, as long as no vertex has joined or left the list since.
  if (readRun_ == nullptr || vertexObjects_.Changes() != readRunChanges_ || vertexObjects_.Head() != readRun_)
    return false;
  GxVertex* first = readRun_;
  readRun_ = nullptr;
  vertexObjects_.TakeChain();
  GxVertex::ReleaseRun(first, readRunCount_);
  return true;
}

// ---- Vertex list ---------------------------------------------------------------------

void* gx::TakeVertexValues(std::size_t bytes) { return EntityHeap().Allocate(bytes); }

void gx::GiveVertexValues(void* p, std::size_t bytes) noexcept { EntityHeap().Free(p, bytes); }

void GxDbPolyline::MakeVertexObjects() const {
  // Only ever called with the list empty: AppendVertices keeps values only then.
  auto* self = const_cast<GxDbPolyline*>(this);
  FitVertexValues values;
  values.swap(self->compactVertices_);
  const std::size_t n = values.size();
  thread_local std::vector<void*> room;
  room.resize(n);
  GxVertex::TakeRoom(n, room.data());
  for (std::size_t i = 0; i < n; ++i) {
    const FitVertex& r = values[i];
    vertexObjects_.Append(GxVertex::MakeIn(room[i], self, {r.x, r.y}, r.value, 0.0, 0.0));
  }
  self->NoteReadRun(room.data(), n);
  DropIfLarge(room);
  self->currentVertex_ = Last();
}

std::vector<CGePoint> GxDbPolyline::VertexPoints() const {
  std::vector<CGePoint> points;
  points.reserve(vertexCount);
  if (IsCompact()) {
    for (const FitVertex& v : compactVertices_) points.push_back(v.Point());
    return points;
  }
  for (const GxVertex* v = First(); v; v = v->NextVertex()) points.push_back(v->Point());
  return points;
}

GxVertex* GxDbPolyline::GetVertexAt(int index) const {
  if (index < 0) return nullptr;
  GxVertex* v = First();
  for (int i = 0; v && i < index; ++i) v = v->NextVertex();
  return v;
}

int GxDbPolyline::IndexOfVertex(const GxVertex* v) const {
  if (!v || !Vertices().Contains(v)) return -1;
  int i = 0;
  for (const GxVertex* p = First(); p && p != v; p = p->NextVertex()) ++i;
  return i;
}

GxVertex* GxDbPolyline::NewVertex(const CGePoint& p, double bulge, double startWidth, double endWidth) {
  return new GxVertex(this, p, bulge, startWidth, endWidth);
}

void GxDbPolyline::RecordAdded(const GxVertex* v) {
  // A polyline still being built is recorded once, as added, when it is finished:
  // a step per vertex would undo it vertex by vertex into another polyline.
  if (building) return;
  // Finding the index walks the list, so it is paid only for a step that is kept:
  // building a long contour vertex by vertex must stay linear.
  GxDrawing* d = Drawing();
  if (d && d->Undo().CanRecord()) d->Undo().AddPlineVer(this, IndexOfVertex(v), v->Point());
}

void GxDbPolyline::AfterVertexAdded(GxVertex* v) {
  ++vertexCount;
  length_ = area_ = 0.0;
  unmeasured_ = kMeasured;
  currentVertex_ = v;
}

void GxDbPolyline::AfterVertexRemoved() {
  --vertexCount;
  length_ = area_ = 0.0;
  unmeasured_ = kMeasured;
  if (vertexCount == 1) SetClosed(false);  // a single point cannot be closed
  flags |= gx::kEntChanged;
}

void GxDbPolyline::NoteVertexWidths(double startWidth, double endWidth) {
  if (!(startWidth > 0.0 || endWidth > 0.0)) return;
  plineFlags |= kPlWidths;
  if (startWidth != constantWidth || endWidth != constantWidth) plineFlags &= ~kPlConstWidth;
}

GxVertex* GxDbPolyline::AddVertex(const CGePoint& p, double bulge, double startWidth, double endWidth) {
  GxVertex* v = NewVertex(p, bulge, startWidth, endWidth);
  if (!Vertices().Append(v)) {
    delete v;
    return nullptr;
  }
  // While the polyline is still being built its vertices make no undo steps.
  std::optional<UndoSuspend> quiet;
  if (building && Drawing()) quiet.emplace(Drawing());
  if (fitType == kFitRound && (plineFlags & kPlConstRadius)) v->value = constantRadius;
  AfterVertexAdded(v);
  NoteVertexWidths(startWidth, endWidth);
  RecordAdded(v);
  flags |= gx::kEntChanged;
  return v;
}

GxVertex* GxDbPolyline::AppendReadVertex(const CGePoint& p, double bulge, double startWidth, double endWidth) {
  GxVertex* v = NewVertex(p, bulge, startWidth, endWidth);
  if (!Vertices().Append(v)) {
    delete v;
    return nullptr;
  }
  if (fitType == kFitRound && (plineFlags & kPlConstRadius)) v->value = constantRadius;
  AfterVertexAdded(v);
  NoteVertexWidths(startWidth, endWidth);
  flags |= gx::kEntChanged;
  return v;
}

std::size_t GxDbPolyline::AppendVertices(const double* xyBulge, std::size_t n) {
  if (!xyBulge || n == 0) return 0;
  GxDrawing* d = Drawing();
  // A finished polyline records an undo step per vertex, with its index: that road
  // stays the one-by-one one.
  if (!building && d && d->Undo().CanRecord()) {
    std::size_t added = 0;
    for (const double* r = xyBulge; added < n && AddVertex({r[0], r[1]}, r[2]); r += 3) ++added;
    return added;
  }
  const bool constRadius = fitType == kFitRound && (plineFlags & kPlConstRadius);
  const double* r = xyBulge;
  if (vertexObjects_.Head() == nullptr) {
    // No vertex objects yet: the values alone, as the objects would hold them. A host
    // hands a contour over in one call, so the first call takes just its room.
    FitVertexValues& values = compactVertices_;
    if (values.empty()) values.reserve(n);
    for (std::size_t i = 0; i < n; ++i, r += 3) values.push_back({r[0], r[1], constRadius ? constantRadius : r[2]});
  } else {
    thread_local std::vector<void*> room;
    room.resize(n);
    GxVertex::TakeRoom(n, room.data());
    for (std::size_t i = 0; i < n; ++i, r += 3) {
      GxVertex* v = GxVertex::MakeIn(room[i], this, {r[0], r[1]}, r[2], 0.0, 0.0);
      vertexObjects_.Append(v);  // a new vertex has no list yet: this cannot fail
      if (constRadius) v->value = constantRadius;
    }
    DropIfLarge(room);
    currentVertex_ = Last();
  }
  vertexCount += static_cast<std::uint32_t>(n);
  length_ = area_ = 0.0;
  unmeasured_ = kMeasured;
  flags |= gx::kEntChanged;
  return n;
}

GxVertex* GxDbPolyline::InsertVertex(GxVertex* before, const CGePoint& p, double bulge, double startWidth,
                                     double endWidth) {
  if (before && !Vertices().Contains(before)) return nullptr;
  GxVertex* v = NewVertex(p, bulge, startWidth, endWidth);
  if (!Vertices().InsertBefore(before, v)) {
    delete v;
    return nullptr;
  }
  AfterVertexAdded(v);
  NoteVertexWidths(startWidth, endWidth);
  RecordAdded(v);
  flags |= gx::kEntChanged;
  return v;
}

GxVertex* GxDbPolyline::AppendVertexCopy(const GxVertex& source) {
  GxVertex* v = new GxVertex(this, source);
  if (!Vertices().Append(v)) {
    delete v;
    return nullptr;
  }
  AfterVertexAdded(v);
  NoteVertexWidths(v->startWidth, v->endWidth);
  RecordAdded(v);
  flags |= gx::kEntChanged;
  return v;
}

bool GxDbPolyline::DeleteVertex(GxVertex* v) {
  if (!v || !Vertices().Contains(v)) return false;
  if (v == currentVertex_) {
    if (v->PrevVertex()) currentVertex_ = v->PrevVertex();
    else if (v->NextVertex()) currentVertex_ = v->NextVertex();
    else return false;  // the only vertex stays
  }
  if (GxDrawing* d = Drawing(); d && !building && d->Undo().CanRecord())
    d->Undo().AddPlineDelete(this, IndexOfVertex(v), v->Point(), v->Snapshot());
  if (!Vertices().Delete(v)) return false;
  AfterVertexRemoved();
  return true;
}

bool GxDbPolyline::DeleteLastVertex() {
  if (vertexCount < 2) return false;
  GxVertex* last = Last();
  if (last == currentVertex_) currentVertex_ = last->PrevVertex();
  Vertices().Delete(last);
  AfterVertexRemoved();
  return true;
}

void GxDbPolyline::Clear() {
  readRun_ = nullptr;
  GxVertex::DeleteAll(vertexObjects_);
  FitVertexValues().swap(compactVertices_);
  plineFlags &= ~kPlHasValues;
  currentVertex_ = nullptr;
  vertexCount = 0;
  vertexValues.clear();
}

bool GxDbPolyline::AssignFrom(const GxDbPolyline& source) {
  if (!source.First()) return false;
  Clear();
  for (const GxVertex* v = source.First(); v; v = v->NextVertex()) AppendVertexCopy(*v);
  SetClosed(source.IsClosed());
  return true;
}

// ---- Settings over all vertices -------------------------------------------------------

void GxDbPolyline::SetClosed(bool closed) {
  if (closed) flags |= gx::kEntClosed;
  else flags &= ~gx::kEntClosed;
  if (IsClosed() == closed) return;
  if (closed) {
    plineFlags |= kPlClosed;
    if (fitType == kFitSpline && First()) {
      const GxVertex* a = First();
      const GxVertex* b = Last();
      if (std::fabs(a->x - b->x) > kClosingGap || std::fabs(a->y - b->y) > kClosingGap) AddVertex(a->Point());
      endVectorAngle = startVectorAngle;
    }
  } else {
    plineFlags &= ~kPlClosed;
    if (fitType == kFitBulge && Last()) Last()->value = 0.0;
  }
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetFitType(int code) {
  if (!IsKnownFitType(code) || code == fitType) return;
  fitType = code;
  if (code == kFitBulge || code == kFitSpline || code == kFitRound || code == kFitLinQuad)
    for (GxVertex* v = First(); v; v = v->NextVertex()) v->value = 0.0;
  if (code == kFitSpline && IsClosed()) {
    plineFlags &= ~kPlClosed;
    SetClosed(true);
  }
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetStartVectorAngle(double angle) {
  startVectorAngle = angle;
  if (fitType == kFitSpline && IsClosed()) {
    endVectorAngle = angle;
    SetHasEndVector(plineFlags & kPlStartVector);
  }
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetEndVectorAngle(double angle) {
  endVectorAngle = angle;
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetHasStartVector(bool on) {
  plineFlags = on ? (plineFlags | kPlStartVector) : (plineFlags & ~kPlStartVector);
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetHasEndVector(bool on) {
  plineFlags = on ? (plineFlags | kPlEndVector) : (plineFlags & ~kPlEndVector);
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetRoundRadius(double radius) {
  if (fitType != kFitRound) return;
  constantRadius = radius;
  for (GxVertex* v = First(); v; v = v->NextVertex()) v->value = radius;
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetElevation(double elevation) {
  for (GxVertex* v = First(); v; v = v->NextVertex()) v->z = elevation;
  z = elevation;
}

void GxDbPolyline::SetConstantWidth(double w) {
  constantWidth = w > 0.0 ? w : 0.0;
  for (GxVertex* v = First(); v; v = v->NextVertex()) v->startWidth = v->endWidth = constantWidth;
  if (constantWidth != 0.0) plineFlags |= kPlConstWidth | kPlWidths;
  else plineFlags &= ~(kPlConstWidth | kPlWidths);
  flags |= gx::kEntChanged;
}

void GxDbPolyline::SetVertexValues(std::uint32_t n) { vertexValues.assign(n, 0.0); }

bool GxDbPolyline::SetVertexValue(std::uint32_t i, double value) {
  if (i >= vertexValues.size()) return false;
  vertexValues[i] = value;
  return true;
}

// ---- Vertex setters ----------------------------------------------------------------------

bool GxDbPolyline::MoveVertex(GxVertex* v, const CGePoint& p, int index) {
  return v && PlineMoveVertex(*this, *v, p, index);
}
bool GxDbPolyline::SetVertexX(double x, GxVertex* v, int index) { return v && PlineSetVertexX(*this, *v, x, index); }
bool GxDbPolyline::SetVertexY(double y, GxVertex* v, int index) { return v && PlineSetVertexY(*this, *v, y, index); }
bool GxDbPolyline::SetVertexZ(double zv, GxVertex* v, int index) {
  return v && PlineSetVertexZ(*this, *v, zv, index);
}
bool GxDbPolyline::SetArcThrough(GxVertex* v, const CGePoint& p) {
  return v && PlineSetArcThroughPoint(*this, *this, *v, p);
}
bool GxDbPolyline::GetArcMidpoint(const GxVertex* v, CGePoint& out) const {
  return v && PlineGetArcMidpoint(*this, *v, out);
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbPolyline::SaveData(CQvStream& s) const {
  // A reader takes a plain run's box from the record; one not brought up to date
  // since the last change is written as none, which no reader takes.
  const GxExtents none;
  if (!SaveBase(s, (flags & gx::kEntChanged) && IsPlainBulgeRun() ? &none : nullptr)) return false;
  // Compact vertices are written as their objects would be: z and widths 0.
  const FitVertexValues& compact = compactVertices_;
  bool anyValue = false;
  for (const FitVertex& v : compact) anyValue = anyValue || v.value != 0.0;
  for (const GxVertex* v = compact.empty() ? First() : nullptr; v && !anyValue; v = v->NextVertex())
    anyValue = v->value != 0.0;
  const std::uint32_t f = anyValue ? (plineFlags | kPlHasValues) : (plineFlags & ~kPlHasValues);
  s.WriteUInt32(f);
  s.WriteInt8(static_cast<std::int8_t>(fitType));
  if (f & kPlConstWidth) s.WriteDouble(constantWidth);
  if (fitType == kFitSpline && (f & kPlStartVector)) s.WriteDouble(startVectorAngle);
  if (fitType == kFitSpline && (f & kPlEndVector)) s.WriteDouble(endVectorAngle);
  if (fitType == kFitRound && (f & kPlConstRadius)) s.WriteDouble(constantRadius);
  s.WriteInt32(static_cast<std::int32_t>(vertexCount));
  const bool widths = (f & kPlWidths) && !(f & kPlConstWidth);
  if (!widths && (f & kPlHasValues)) {
    // Values in one array: a vertex's row goes in with one room check.
    for (const FitVertex& v : compact) s.WriteFields(v.x, v.y, 0.0, v.value);
  } else if (!widths) {
    for (const FitVertex& v : compact) s.WriteFields(v.x, v.y, 0.0);
  } else {
    for (const FitVertex& v : compact) {
      s.WriteFields(v.x, v.y, 0.0);
      if (f & kPlHasValues) s.WriteDouble(v.value);
      s.WriteFields(0.0, 0.0);
    }
  }
  for (const GxVertex* v = compact.empty() ? First() : nullptr; v; v = v->NextVertex()) {
    s.WriteDouble(v->x);
    s.WriteDouble(v->y);
    s.WriteDouble(v->z);
    if (f & kPlHasValues) s.WriteDouble(v->value);
    if (widths) {
      s.WriteDouble(v->startWidth);
      s.WriteDouble(v->endWidth);
    }
  }
  return !s.HasError();
}

bool GxDbPolyline::LoadData(CQvStream& s) {
  EngineContext& ctx = EngineCtx();
  ctx.endPathCounter = 1;
  if (!LoadBase(s)) return false;
  Clear();
  const int version = s.Version();
  std::uint32_t f = 0;
  std::int8_t fit = 0;
  s.ReadUInt32(f);
  s.ReadInt8(fit);
  plineFlags = f;
  fitType = fit;
  if (version < kVersionNoIgnoredDoubles) {
    double ignored;
    for (int i = 0; i < 3; ++i) s.ReadDouble(ignored);
  }
  if (version < gx::kVersionElevation) s.ReadDouble(z);
  constantWidth = startVectorAngle = endVectorAngle = constantRadius = 0.0;
  if (f & kPlConstWidth) s.ReadDouble(constantWidth);
  if (fitType == kFitSpline && (f & kPlStartVector)) s.ReadDouble(startVectorAngle);
  if (fitType == kFitSpline && (f & kPlEndVector)) s.ReadDouble(endVectorAngle);
  if (fitType == kFitRound && (f & kPlConstRadius)) s.ReadDouble(constantRadius);
  std::int32_t n = 0;
  s.ReadInt32(n);
  if (s.HasError()) return false;
  if (n < 0) {
    s.SetError();
    return false;
  }
  if (n <= 1) SetErased(true);
  const bool widths = (f & kPlWidths) && !(f & kPlConstWidth);
  const bool pathBytes = version < kVersionNoEndPathBytes && (f & kPlEndOfPathBytes);
  // Vertices read into a drawing that records undo steps are added the usual way.
  GxDrawing* drawing = Drawing();
  const bool plain = !building && !(drawing && drawing->Undo().CanRecord());
  if (plain && !pathBytes) {
    if (!ReadPlainVertices(s, static_cast<std::size_t>(n), version >= gx::kVersionElevation, widths)) {
      s.SetError();
      return false;
    }
  } else {
    // The stream's error flag ends the loop: a short record cannot make us allocate
    // a vertex per claimed entry.
    for (std::int32_t i = 0; i < n && !s.HasError(); ++i) {
      double x = 0, y = 0, vz = 0, value = 0, sw = 0, ew = 0;
      s.ReadDouble(x);
      s.ReadDouble(y);
      if (version >= gx::kVersionElevation) s.ReadDouble(vz);
      if (f & kPlHasValues) {
        s.ReadDouble(value);
        if ((fitType == kFitBulge || fitType == kFitRound) && std::fabs(value) < 1e-4) value = 0.0;
      }
      if (widths) {
        s.ReadDouble(sw);
        s.ReadDouble(ew);
      } else if (f & kPlConstWidth) {
        sw = ew = constantWidth;
      }
      if (s.HasError()) break;
      GxVertex* v = plain ? AppendReadVertex({x, y}, value, sw, ew) : AddVertex({x, y}, value, sw, ew);
      if (!v) break;
      v->z = vz;
      if (pathBytes) {
        std::int8_t endOfPath = 0;
        s.ReadInt8(endOfPath);
        v->SetEndOfPath(endOfPath != 0);
        if (endOfPath != 0) ++ctx.endPathCounter;
      }
    }
  }
  if (fitType == kFitRound && (plineFlags & kPlConstRadius)) {
    // Values kept compact took the radius as they were read.
    for (GxVertex* v = IsCompact() ? nullptr : First(); v; v = v->NextVertex()) v->value = constantRadius;
    flags |= gx::kEntChanged;
  }
  if (static_cast<std::int32_t>(vertexCount) != n) {
    s.SetError();
    return false;
  }
  if (version < kVersionClosedSplineVertex && fitType == kFitSpline && IsClosed()) {
    SetClosed(false);
    SetClosed(true);
  }
  // A closed two-vertex straight polyline is loaded open.
  if (vertexCount == 2 && IsClosed() && fitType == kFitBulge && !(f & kPlHasValues)) SetClosed(false);
  if (plain && !pathBytes && !s.HasError()) {
    // A plain outline is measured from the values as they were read: walking the
    // vertices again after the whole drawing is in costs a cache miss each.
    std::vector<FitVertex>& scratch = ReadVertexScratch();
    const FitVertex* read = IsCompact() ? compactVertices_.data() : scratch.data();
    const std::size_t count = IsCompact() ? compactVertices_.size() : scratch.size();
    if (count == vertexCount && fitType == kFitBulge && !TakeRecordBox(read, count)) {
      std::vector<CGePoint>& points = ReadPointScratch();
      points.resize(count);
      for (std::size_t i = 0; i < count; ++i) points[i] = read[i].Point();
      MeasurePlainOutline(read, points.data(), points.size());
      DropIfLarge(points);
    }
    DropIfLarge(scratch);
  }
  return !s.HasError();
}

bool GxDbPolyline::KeepsReadCompact(const double* raw, std::size_t n, std::size_t fields, bool elevation,
                                    bool widths) const {
  if (n == 0 || widths || vertexObjects_.Head() != nullptr || !compactVertices_.empty()) return false;
  if ((plineFlags & kPlConstWidth) && constantWidth != 0.0) return false;
  if (elevation) {
    for (std::size_t i = 0; i < n; ++i)
      if (raw[i * fields + 2] != 0.0) return false;
  }
  return true;
}

bool GxDbPolyline::ReadPlainVertices(CQvStream& s, std::size_t n, bool elevation, bool widths) {
  const std::uint32_t f = plineFlags;
  const bool values = f & kPlHasValues;
  const std::size_t fields = 2 + (elevation ? 1 : 0) + (values ? 1 : 0) + (widths ? 2 : 0);
  // A record cannot claim more vertices than its bytes hold, so a damaged count
  // allocates nothing.
  if (n > s.Remaining() / (fields * sizeof(double))) return false;
  thread_local std::vector<double> raw;
  raw.resize(n * fields);
  if (!s.ReadDoubles(raw.data(), raw.size())) return false;
  const bool arcValues = fitType == kFitBulge || fitType == kFitRound;
  const bool constRadius = fitType == kFitRound && (f & kPlConstRadius);
  if (KeepsReadCompact(raw.data(), n, fields, elevation, widths)) {
    // x, y and the value are all such a vertex holds: kept as read, the objects made
    // when the list is first used. A drawing is mostly loaded to be shown and saved,
    // and a vertex object is 112 bytes of fresh memory against these 24.
    compactVertices_.resize(n);
    const double* r = raw.data();
    for (std::size_t i = 0; i < n; ++i, r += fields) {
      double value = values ? r[elevation ? 3 : 2] : 0.0;
      if (arcValues && std::fabs(value) < 1e-4) value = 0.0;
      compactVertices_[i] = {r[0], r[1], constRadius ? constantRadius : value};
    }
    ReadVertexScratch().clear();  // what was read is measured from the values themselves
  } else {
    ReadVertexObjects(raw.data(), n, fields, elevation, widths);
  }
  DropIfLarge(raw);
  vertexCount += static_cast<std::uint32_t>(n);
  if (n > 0) {
    length_ = area_ = 0.0;
    unmeasured_ = kMeasured;
    if (!IsCompact()) currentVertex_ = Last();
    flags |= gx::kEntChanged;
  }
  return true;
}

void GxDbPolyline::ReadVertexObjects(const double* raw, std::size_t n, std::size_t fields, bool elevation,
                                     bool widths) {
  const std::uint32_t f = plineFlags;
  const bool values = f & kPlHasValues;
  const bool arcValues = fitType == kFitBulge || fitType == kFitRound;
  const bool constRadius = fitType == kFitRound && (f & kPlConstRadius);
  thread_local std::vector<void*> room;
  room.resize(n);
  GxVertex::TakeRoom(n, room.data());
  std::vector<FitVertex>& read = ReadVertexScratch();
  read.resize(n);
  const double* r = raw;
  for (std::size_t i = 0; i < n; ++i, r += fields) {
    std::size_t k = 2;
    const double vz = elevation ? r[k++] : 0.0;
    double value = values ? r[k++] : 0.0;
    if (arcValues && std::fabs(value) < 1e-4) value = 0.0;
    double sw = 0, ew = 0;
    if (widths) {
      sw = r[k];
      ew = r[k + 1];
    } else if (f & kPlConstWidth) {
      sw = ew = constantWidth;
    }
    GxVertex* v = GxVertex::MakeIn(room[i], this, {r[0], r[1]}, value, sw, ew);
    v->z = vz;
    vertexObjects_.Append(v);  // a new vertex has no list yet: this cannot fail
    if (constRadius) v->value = constantRadius;
    if (sw > 0.0 || ew > 0.0) {
      plineFlags |= kPlWidths;
      if (sw != constantWidth || ew != constantWidth) plineFlags &= ~kPlConstWidth;
    }
    read[i] = {v->x, v->y, v->value};
  }
  if (n > 0) NoteReadRun(room.data(), n);
  DropIfLarge(room);
}

// ---- Copy and geometry block -------------------------------------------------------------

GxDbEntity* GxDbPolyline::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbPolyline(target ? target : block_);
  {
    // The clone is announced as a whole by its placement; its vertices make no steps.
    std::optional<UndoSuspend> quiet;
    if (c->Drawing()) quiet.emplace(c->Drawing());
    if (IsCompact()) {
      // The copies a compact source would give: its values, the rest 0.
      c->compactVertices_ = compactVertices_;
      c->vertexCount = vertexCount;
      c->flags |= gx::kEntChanged;
    } else {
      for (const GxVertex* v = First(); v; v = v->NextVertex()) c->AppendVertexCopy(*v);
    }
  }
  c->plineFlags = plineFlags;
  c->constantWidth = constantWidth;
  c->fitType = fitType;
  c->startVectorAngle = startVectorAngle;
  c->endVectorAngle = endVectorAngle;
  c->constantRadius = constantRadius;
  c->length_ = length_;
  c->area_ = area_;
  c->clockwise_ = clockwise_;
  c->unmeasured_ = unmeasured_;
  c->vertexValues = vertexValues;
  c->flags = (c->flags & ~gx::kEntClosed) | (flags & gx::kEntClosed);
  return c;
}

int GxDbPolyline::GetGeomSize() const {
  return static_cast<int>(vertexCount) * 24 + (fitType == kFitSpline ? 16 : 0);
}

namespace {
void WriteGeom(const GxDbPolyline& p, double* out) {
  for (const GxVertex* v = p.First(); v; v = v->NextVertex()) {
    *out++ = v->x;
    *out++ = v->y;
    *out++ = v->value;
  }
  if (p.fitType == kFitSpline) {
    *out++ = p.startVectorAngle;
    *out++ = p.endVectorAngle;
  }
}
}  // namespace

bool GxDbPolyline::GetGeom(void* buffer) const {
  return GetGeomSized(buffer, static_cast<std::size_t>(GetGeomSize()));
}

bool GxDbPolyline::GetGeomSized(void* buffer, std::size_t capacity) const {
  if (!buffer) return false;
  const std::size_t size = static_cast<std::size_t>(GetGeomSize());
  std::vector<double> values(size / sizeof(double));
  WriteGeom(*this, values.data());
  if (capacity < size) {
    // Too small: keep the copy ourselves; the caller's block stays untouched.
    if (!geomScratch_) geomScratch_ = std::make_unique<std::vector<std::uint8_t>>();
    geomScratch_->resize(size);
    std::memcpy(geomScratch_->data(), values.data(), size);
  } else {
    geomScratch_.reset();
    std::memcpy(buffer, values.data(), size);
  }
  return true;
}

bool GxDbPolyline::SetGeom(const void* buffer) {
  const std::uint8_t* from =
      geomScratch_ && !geomScratch_->empty() ? geomScratch_->data() : static_cast<const std::uint8_t*>(buffer);
  if (!from) return false;
  const std::size_t size = static_cast<std::size_t>(GetGeomSize());
  std::vector<double> values(size / sizeof(double));
  std::memcpy(values.data(), from, size);
  const double* in = values.data();
  for (GxVertex* v = First(); v; v = v->NextVertex()) {
    v->x = *in++;
    v->y = *in++;
    v->value = *in++;
  }
  if (fitType == kFitSpline) {
    startVectorAngle = *in++;
    endVectorAngle = *in++;
  }
  geomScratch_.reset();
  return true;
}

// ---- Transforms --------------------------------------------------------------------------------

void GxDbPolyline::ReportVertex(int id, double oldValue, double newValue, int index) {
  ReportDouble(this, id, oldValue, newValue, index);
}

void GxDbPolyline::FinishTransform() {
  if (ReportsSuspended()) return;
  if (flags & gx::kEntHatchBoundary) UpdateAssocHatches(this);
  flags |= gx::kEntChanged;
}

void GxDbPolyline::Move(const CGePoint& d) {
  int i = 0;
  for (GxVertex* v = First(); v; v = v->NextVertex(), ++i) {
    const CGePoint old = v->Point();
    v->x += d.x;
    v->y += d.y;
    ReportVertex(kPropVertexX, old.x, v->x, i);
    ReportVertex(kPropVertexY, old.y, v->y, i);
  }
  FinishTransform();
}

void GxDbPolyline::Scale(const CGePoint& c, double sx, double sy) {
  const bool flip = fitType == kFitBulge && sx * sy < 0.0;
  int i = 0;
  for (GxVertex* v = First(); v; v = v->NextVertex(), ++i) {
    const CGePoint old = v->Point();
    v->x = (v->x - c.x) * sx + c.x;
    v->y = (v->y - c.y) * sy + c.y;
    ReportVertex(kPropVertexX, old.x, v->x, i);
    ReportVertex(kPropVertexY, old.y, v->y, i);
    if (flip) {
      const double b = v->value;
      v->value = -b;
      ReportVertex(kPropVertexBulge, b, v->value, i);
    }
  }
  FinishTransform();
}

void GxDbPolyline::Rotate(const CGePoint& c, double angle) {
  int i = 0;
  for (GxVertex* v = First(); v; v = v->NextVertex(), ++i) {
    CGePoint p = v->Point();
    const CGePoint old = p;
    RotatePoint(p, c, angle);
    v->SetPoint(p);
    ReportVertex(kPropVertexX, old.x, p.x, i);
    ReportVertex(kPropVertexY, old.y, p.y, i);
  }
  if (fitType == kFitSpline) {
    if (plineFlags & kPlStartVector) startVectorAngle = NormalizeAngle(startVectorAngle + angle);
    if (plineFlags & kPlEndVector) endVectorAngle = NormalizeAngle(endVectorAngle + angle);
  }
  FinishTransform();
}

void GxDbPolyline::TransformByStack(const GxXformStack& stack) {
  MeasureBeforeTurn();
  double m[6];
  stack.Compose(m);
  // A list that mirrors turns every bulge arc the other way round.
  const bool flip = fitType == kFitBulge && m[0] * m[3] - m[1] * m[2] < 0.0;
  for (GxVertex* v = First(); v; v = v->NextVertex()) {
    const double x = v->x, y = v->y;
    v->x = m[0] * x + m[2] * y + m[4];
    v->y = m[1] * x + m[3] * y + m[5];
    if (flip) v->value = -v->value;
  }
  if (flip) clockwise_ = clockwise_ ? 0 : 1;
  MarkChanged();
}

void GxDbPolyline::Mirror(const CGePoint& p1, const CGePoint& p2) {
  MeasureBeforeTurn();
  // The spline's tangent directions are mirrored through points 100 units along them.
  auto mirrorDirection = [&](const CGePoint& at, double angle) {
    double c, s;
    GeCosSin(angle, c, s);
    CGePoint a = at, b{at.x + 100 * c, at.y + 100 * s};
    MirrorPointAboutLine(a, p1, p2);
    MirrorPointAboutLine(b, p1, p2);
    return a.AngleTo(b);
  };
  if (fitType == kFitSpline && First()) {
    if (plineFlags & kPlStartVector) startVectorAngle = mirrorDirection(First()->Point(), startVectorAngle);
    if (plineFlags & kPlEndVector) endVectorAngle = mirrorDirection(Last()->Point(), endVectorAngle);
  }
  int i = 0;
  for (GxVertex* v = First(); v; v = v->NextVertex(), ++i) {
    CGePoint p = v->Point();
    const CGePoint old = p;
    MirrorPointAboutLine(p, p1, p2);
    v->SetPoint(p);
    ReportVertex(kPropVertexX, old.x, p.x, i);
    ReportVertex(kPropVertexY, old.y, p.y, i);
    if (fitType == kFitBulge && v->value != 0.0) {
      const double b = v->value;
      v->value = -b;
      ReportVertex(kPropVertexBulge, b, v->value, i);
    }
  }
  clockwise_ = clockwise_ ? 0 : 1;
  FinishTransform();
}
