#include "engine/entities/pline_vertex.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/object_registry.h"
#include "engine/core/slot_pool.h"
#include "engine/database/bulk_delete.h"
#include "engine/database/entity.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"

namespace {
enum VertexProp : int {
  kX = 10001,
  kY = 10002,
  kZ = 10003,
  kFixed = 10006,
  kRadius = 10007,
  kIndex = 10009,
  kIsFirst = 10010,
  kIsLast = 10011,
  kStartWidth = 10012,
  kEndWidth = 10013,
  kSegDx = 10014,
  kSegDy = 10015,
  kSegAngle = 10016,
  kSegLength = 10017,
  kBulge = 10021,
  kArcAngle = 10022,
  kArcHeight = 10023,
  kArcLength = 10024,
  kArcRadius = 10025,
};

// Largest included angle an arc segment may be given: 2π less 0.001.
constexpr double kMaxArcAngle = 6.282185307179586;
}  // namespace

namespace {
// Never destroyed: vertices owned by static holders may go while the process exits.
gx::GxSlotPool& VertexPool() {
  static auto* pool = [] {
    auto* p = new gx::GxSlotPool(sizeof(GxVertex), alignof(GxVertex));
    gx::PoolHooks hooks;
    hooks.inUse = [](const void* v) { return VertexPool().IsInUse(v); };
    hooks.count = [] { return VertexPool().InUseCount(); };
    hooks.token = [](const void* v, std::uint32_t& slot, std::uint32_t& generation) {
      return VertexPool().TokenOf(v, slot, generation);
    };
    hooks.object = [](std::uint32_t slot, std::uint32_t generation) { return VertexPool().SlotOf(slot, generation); };
    // A vertex keeps its slot number in its header once a handle was made of it, so
    // the next handle needs no search of the pool's blocks.
    hooks.itemToken = [](const void* v, std::uint32_t& slot, std::uint32_t& generation) {
      std::atomic_ref<std::uint32_t> known(const_cast<CQvObject*>(static_cast<const CQvObject*>(v))->registrySlot);
      const std::uint32_t hint = known.load(std::memory_order_relaxed);
      if (hint != CQvObject::kNoRegistrySlot && VertexPool().TokenAt(hint, v, generation)) {
        slot = hint;
        return true;
      }
      if (!VertexPool().TokenOf(v, slot, generation)) return false;
      known.store(slot, std::memory_order_relaxed);
      return true;
    };
    gx::SetPoolCheck(gx::ObjectKind::kVertex, hooks);
    return p;
  }();
  return *pool;
}

// The slot operator new handed out last on this thread: the constructor that runs
// next is that vertex's, and it need not register.
thread_local void* t_freshSlot = nullptr;

// The pool is on in every build, the sanitizer one too: it poisons free slots, so a
// vertex used after its polyline deleted it is still caught, and the tests run the
// pool's reuse of slots as users get it.
constexpr bool kUsePool = true;
}  // namespace

void* GxVertex::operator new(std::size_t size) {
  if (!kUsePool || size != sizeof(GxVertex)) return ::operator new(size);
  t_freshSlot = VertexPool().Allocate();
  return t_freshSlot;
}

void GxVertex::operator delete(void* p, std::size_t size) {
  if (kUsePool && size == sizeof(GxVertex))
    VertexPool().Free(p);
  else
    ::operator delete(p);
}

void GxVertex::TakeRoom(std::size_t n, void** out) {
  if (kUsePool) {
    VertexPool().AllocateMany(n, out);
    return;
  }
  std::size_t made = 0;
  try {
    for (; made < n; ++made) out[made] = ::operator new(sizeof(GxVertex));
  } catch (...) {
    ReturnRoom(out, made);
    throw;
  }
}

GxVertex* GxVertex::MakeIn(void* room, GxDbEntity* owner, const CGePoint& p, double bulge, double startWidth,
                           double endWidth) {
  // As from operator new: the constructor knows the slot and skips the registry.
  if (kUsePool) t_freshSlot = room;
  return ::new (room) GxVertex(owner, p, bulge, startWidth, endWidth);
}

void GxVertex::ReturnRoom(void* const* room, std::size_t n) {
  if (kUsePool) {
    VertexPool().FreeMany(room, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) ::operator delete(room[i]);
}

namespace {
// A closing drawing deletes its polylines one after the other, and the vertices of a
// read drawing lie in the pool in runs at even steps: the run a few steps on is asked
// for while this one goes, so that its vertices are in the cache when their polyline
// does. A wrong guess costs a few wasted prefetches, nothing else.
class VertexRunGuess {
 public:
  void Seen(std::uintptr_t low, std::uintptr_t high) {
    const std::uintptr_t last = last_;
    last_ = low;
    const std::uintptr_t bytes = high - low + sizeof(GxVertex);
    const auto step = static_cast<std::intptr_t>(low - last);
    if (last == 0 || bytes > kMaxRun || step == 0 || step > kMaxStep || step < -kMaxStep) return;
    const std::uintptr_t ahead = low + static_cast<std::uintptr_t>(step * kAhead);
    for (std::uintptr_t line = 0; line < bytes; line += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + line));
  }

 private:
  static constexpr std::uintptr_t kMaxRun = 4096;
  static constexpr std::intptr_t kMaxStep = 4096;
  static constexpr std::intptr_t kAhead = 3;
  std::uintptr_t last_ = 0;
};
thread_local VertexRunGuess t_vertexRuns;
}  // namespace

void GxVertex::DeleteAll(CQvList& list) {
  // Each vertex is destroyed in list order and the slots go back together: closing a
  // drawing frees vertices by the million, and one pool lock per vertex was most of it.
  // The list is emptied at once rather than item by item, and a vertex from the pool
  // has nothing to undo (its destructor only unregisters vertices made elsewhere), so
  // no vertex is written to.
  constexpr std::size_t kBatch = 256;
  void* room[kBatch];
  std::size_t n = 0;
  GxBulkDelete* bulk = GxBulkDelete::Active();
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  const auto giveBack = [&] {
    // While a block goes whole, the slots of many polylines go back under one lock.
    if (bulk != nullptr)
      bulk->Defer(&ReturnRoom, room, n);
    else
      ReturnRoom(room, n);
    n = 0;
  };
  for (CQvObject* item = list.TakeChain(); item != nullptr;) {
    auto* v = static_cast<GxVertex*>(item);
    item = item->Next();
    const auto at = reinterpret_cast<std::uintptr_t>(v);
    low = std::min(low, at);
    high = std::max(high, at);
    if (!v->pooled_) v->~GxVertex();
    room[n++] = v;
    if (n == kBatch) giveBack();
  }
  if (high == 0) return;
  giveBack();
  if (bulk != nullptr) t_vertexRuns.Seen(low, high);
}

bool GxVertex::IsRun(void* const* room, std::size_t n) {
  // Only pool slots: a vertex made elsewhere is registered and must be destroyed.
  if (!kUsePool || n == 0) return false;
  const auto first = reinterpret_cast<std::uintptr_t>(room[0]);
  for (std::size_t i = 1; i < n; ++i)
    if (reinterpret_cast<std::uintptr_t>(room[i]) != first + i * sizeof(GxVertex)) return false;
  return true;
}

namespace {
void ReturnRuns(void* const* firsts, const std::size_t* counts, std::size_t n) {
  VertexPool().FreeRuns(firsts, counts, n);
}
}  // namespace

void GxVertex::ReleaseRun(GxVertex* first, std::size_t n) {
  if (GxBulkDelete* bulk = GxBulkDelete::Active()) {
    bulk->DeferRuns(&ReturnRuns, first, n);
    return;
  }
  void* firsts[] = {first};
  ReturnRuns(firsts, &n, 1);
}

void GxVertex::Register() {
  if (t_freshSlot == static_cast<void*>(this)) {
    t_freshSlot = nullptr;
    pooled_ = true;
    return;
  }
  gx::RegisterObject(gx::ObjectKind::kVertex, static_cast<CQvObject*>(this));
}

GxVertex::~GxVertex() {
  if (!pooled_) gx::UnregisterObject(gx::ObjectKind::kVertex, static_cast<CQvObject*>(this));
}

GxVertexOwner* GxVertex::OwnerInterface() const { return dynamic_cast<GxVertexOwner*>(owner); }

GxDbEntity* GxVertex::GetPolyline() const {
  return owner && owner->TypeCode() == gx::kTypePolyline ? owner : nullptr;
}

int GxVertex::GetIndex() const {
  GxVertexOwner* o = GetPolyline() ? OwnerInterface() : nullptr;
  if (!o || !o->VertexList().Contains(this)) return -1;
  int i = 0;
  for (const CQvObject* p = o->VertexList().Head(); p && p != this; p = p->Next()) ++i;
  return i;
}

GxVertex* GxVertex::SegmentEnd() const {
  if (GxVertex* n = NextVertex()) return n;
  GxVertexOwner* o = GetPolyline() ? OwnerInterface() : nullptr;
  if (o && o->WrapsToFirst() && o->VertexList().Head() != this) return static_cast<GxVertex*>(o->VertexList().Head());
  return nullptr;
}

void GxVertex::ResetAttributes() {
  z = value = startWidth = endWidth = 0.0;
  flags = 0;
  userValue = 0;
}

namespace {
constexpr std::size_t kSnapshotDoubles = 6;
constexpr std::size_t kSnapshotBytes = kSnapshotDoubles * sizeof(double) + 1;
}  // namespace

std::vector<std::uint8_t> GxVertex::Snapshot() const {
  const double fields[kSnapshotDoubles] = {x, y, z, value, startWidth, endWidth};
  std::vector<std::uint8_t> bytes(kSnapshotBytes);
  std::memcpy(bytes.data(), fields, sizeof fields);
  bytes.back() = flags;
  return bytes;
}

bool GxVertex::TakeSnapshot(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != kSnapshotBytes) return false;
  double fields[kSnapshotDoubles];
  std::memcpy(fields, bytes.data(), sizeof fields);
  x = fields[0];
  y = fields[1];
  z = fields[2];
  value = fields[3];
  startWidth = fields[4];
  endWidth = fields[5];
  flags = bytes.back();
  return true;
}

// ---- Segment --------------------------------------------------------------------------------

double GxVertex::GetSegDeltaX() const {
  const GxVertex* n = SegmentEnd();
  return n ? n->x - x : 0.0;
}

double GxVertex::GetSegDeltaY() const {
  const GxVertex* n = SegmentEnd();
  return n ? n->y - y : 0.0;
}

double GxVertex::GetSegAngle() const {
  const GxVertex* n = SegmentEnd();
  return n ? Point().AngleTo(n->Point()) : 0.0;
}

double GxVertex::GetSegLength() const {
  const GxVertex* n = SegmentEnd();
  return n ? Point().DistanceTo(n->Point()) : 0.0;
}

bool GxVertex::SetSegDeltaX(double v) {
  GxVertex* n = SegmentEnd();
  if (!n) return false;
  n->x = x + v;
  return true;
}

bool GxVertex::SetSegDeltaY(double v) {
  GxVertex* n = SegmentEnd();
  if (!n) return false;
  n->y = y + v;
  return true;
}

bool GxVertex::SetSegAngle(double a) {
  GxVertex* n = SegmentEnd();
  if (!n) return false;
  const double len = Point().DistanceTo(n->Point());
  if (len > 0.0) {
    CGePoint p;
    Point().GetPolarPoint(p, a, len);
    n->SetPoint(p);
  }
  return true;
}

bool GxVertex::SetSegLength(double v) {
  GxVertex* n = SegmentEnd();
  if (!n || v == 0.0) return false;
  const double dir = Point().AngleTo(n->Point());
  CGePoint p;
  if (v > 0.0) {
    Point().GetPolarPoint(p, dir, v);
    n->SetPoint(p);
  } else {
    n->Point().GetPolarPoint(p, dir, v);  // |v| before the next vertex
    SetPoint(p);
  }
  return true;
}

// ---- Arc -------------------------------------------------------------------------------------

bool GxVertex::SegmentArc(CGeArc& arc) const {
  const GxVertex* n = NextVertex();
  return n && value != 0.0 && arc.SetByBulge(Point(), value, n->Point());
}

double GxVertex::GetArcAngle() const {
  CGeArc arc;
  return SegmentArc(arc) ? arc.sweep : 0.0;
}

double GxVertex::GetArcRadius() const {
  CGeArc arc;
  return SegmentArc(arc) ? arc.radius : 0.0;
}

double GxVertex::GetArcLength() const {
  CGeArc arc;
  return SegmentArc(arc) ? std::fabs(arc.sweep) * arc.radius : 0.0;
}

double GxVertex::GetArcHeight() const {
  CGeArc arc;
  if (!SegmentArc(arc)) return 0.0;
  const double half = arc.GetChordLength() / 2;
  const double t = arc.sweep / 2;
  return half * std::fabs((1.0 - std::cos(t)) / std::sin(t));
}

bool GxVertex::SetArcAngle(double v) {
  const GxVertex* n = NextVertex();
  if (!n) return false;
  CGeArc arc;
  CGePoint centre;
  if (v != 0.0 && std::fabs(v) < kMaxArcAngle && arc.SetByEndsAndAngle(Point(), n->Point(), v, centre)) {
    value = arc.GetBulge();
  } else {
    value = 0.0;
  }
  return true;
}

bool GxVertex::SetArcHeight(double h) {
  const GxVertex* n = NextVertex();
  if (!n) return false;
  const double half = Point().DistanceTo(n->Point()) / 2;
  if (h == 0.0 || half == 0.0) {
    value = 0.0;
  } else {
    const double b = std::fabs(h) / half;
    value = value < 0.0 ? -b : b;
  }
  return true;
}

bool GxVertex::SetArcLength(double v) {
  const GxVertex* n = NextVertex();
  if (!n) return false;
  CGeArc arc;
  if (!arc.SetByEndsAndLength(Point(), n->Point(), std::fabs(v), value < 0.0)) return false;
  value = arc.GetBulge();
  return true;
}

bool GxVertex::SetArcRadius(double v) {
  const GxVertex* n = NextVertex();
  if (!n) return false;
  CGeArc arc;
  if (!arc.SetByEndsAndRadius(Point(), n->Point(), std::fabs(v), value < 0.0, false)) return false;
  value = arc.GetBulge();
  return true;
}

// ---- Typed properties --------------------------------------------------------------------------

bool GxVertex::GetProp(int id, GxPropValue& v) const {
  v.type = kPropTypeDouble;
  switch (id) {
    case kX: v.d = x; return true;
    case kY: v.d = y; return true;
    case kZ: v.d = z; return true;
    case kFixed:
      v.type = kPropTypeBool;
      v.b = value == 0.0;
      return true;
    case kRadius:
    case kBulge: v.d = value; return true;
    case kIndex:
      v.type = kPropTypeInt;
      v.i = GetIndex();
      return true;
    case kIsFirst:
    case kIsLast:
      v.type = kPropTypeBool;
      v.b = id == kIsFirst ? Prev() == nullptr : Next() == nullptr;
      return true;
    case kStartWidth: v.d = startWidth; return true;
    case kEndWidth: v.d = endWidth; return true;
    case kSegDx: v.d = GetSegDeltaX(); return true;
    case kSegDy: v.d = GetSegDeltaY(); return true;
    case kSegAngle: v.d = GetSegAngle(); return true;
    case kSegLength: v.d = GetSegLength(); return true;
    case kArcAngle: v.d = GetArcAngle(); return true;
    case kArcHeight: v.d = GetArcHeight(); return true;
    case kArcLength: v.d = GetArcLength(); return true;
    case kArcRadius: v.d = GetArcRadius(); return true;
    default: v.type = kPropTypeNone; return false;
  }
}

// A width put on a vertex alone would be neither drawn, measured nor saved: the
// polyline draws and writes widths only while its width flag is set.
void GxVertex::NoteWidth(double w) {
  if (GxDbEntity* p = GetPolyline()) static_cast<GxDbPolyline*>(p)->NoteVertexWidth(w);
}

bool GxVertex::PutProp(int id, const GxPropValue& v) {
  switch (id) {
    case kX: x = v.d; return true;
    case kY: y = v.d; return true;
    case kZ: z = v.d; return true;
    case kFixed: SetStraight(v.b); return true;
    case kRadius:
    case kBulge: value = v.d; return true;
    case kStartWidth:
      startWidth = v.d;
      NoteWidth(startWidth);
      return true;
    case kEndWidth:
      endWidth = v.d;
      NoteWidth(endWidth);
      return true;
    case kSegDx: return SetSegDeltaX(v.d);
    case kSegDy: return SetSegDeltaY(v.d);
    case kSegAngle: return SetSegAngle(v.d);
    case kSegLength: return SetSegLength(v.d);
    case kArcAngle: return SetArcAngle(v.d);
    case kArcHeight: return SetArcHeight(v.d);
    case kArcLength: return SetArcLength(v.d);
    case kArcRadius: return SetArcRadius(v.d);
    default: return false;  // the index and the end markers are read-only
  }
}
