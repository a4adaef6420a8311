#include "engine/core/object_registry.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/object_markers.h"
#include "shared/util/qv_object.h"

namespace gx {
namespace {

// One slot per registered object. A slot is taken again after its object goes,
// with the next generation, so a token of the old object never names the new one.
struct Slot {
  const void* object = nullptr;
  std::uint32_t generation = 1;
  ObjectKind kind = ObjectKind::kCount;
  bool live = false;
};

struct Table {
  std::unordered_map<const void*, std::uint32_t> slotOf;  // live objects by address
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
};

// Never destroyed: objects owned by static holders may unregister while the process
// exits, after an ordinary static registry would be gone.
Table& Registry() {
  static auto* registry = new Table();
  return *registry;
}

// A token: bit 0 set (object addresses are aligned, so no address is a token), bit
// 1 set for a pool slot, the slot number in bits 2 to 31 and the generation above.
constexpr std::uintptr_t kTokenBit = 1;
constexpr std::uintptr_t kPoolBit = 2;
constexpr std::uint32_t kMaxSlot = (1u << 30) - 1;

void* MakeToken(std::uint32_t slot, std::uint32_t generation, bool pooled) {
  const std::uint64_t bits = (std::uint64_t{generation} << 32) | (std::uint64_t{slot} << 2) | (pooled ? kPoolBit : 0) |
                             kTokenBit;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

// The caller has the object's entry in `slotOf` at hand and erases it.
void Retire(Table& table, std::uint32_t index) {
  Slot& slot = table.slots[index];
  slot.object = nullptr;
  slot.live = false;
  // Generation 0 is never handed out, so a token is never the value 1 hosts may
  // use as a mark of their own.
  if (++slot.generation == 0) slot.generation = 1;
  table.freeSlots.push_back(index);
}

// Engine calls come from one thread at a time, but objects may be made and freed
// on a rendering thread while the host checks a handle; the lock is uncontended
// in the usual case.
std::mutex& RegistryLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

enum class MarkerPlace { kHeaderSignature, kHeaderKey, kAfterVtable, kFirstField };

struct MarkerRule {
  MarkerPlace place;
  std::int64_t value;
};

MarkerRule RuleOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kDrawing: return {MarkerPlace::kAfterVtable, kMarkDrawing};
    case ObjectKind::kWindow: return {MarkerPlace::kAfterVtable, kMarkWindow};
    case ObjectKind::kTableRecord: return {MarkerPlace::kHeaderSignature, kSigTableRecord};
    case ObjectKind::kEntity: return {MarkerPlace::kHeaderSignature, kSigEntity};
    case ObjectKind::kVertex: return {MarkerPlace::kHeaderSignature, kSigVertex};
    case ObjectKind::kBezierVertex: return {MarkerPlace::kHeaderSignature, kSigBezierVertex};
    case ObjectKind::kAttribute: return {MarkerPlace::kHeaderSignature, kSigAttribute};
    case ObjectKind::kCommand: return {MarkerPlace::kHeaderSignature, kSigCommand};
    case ObjectKind::kPaintImage: return {MarkerPlace::kHeaderSignature, kSigPaintImage};
    case ObjectKind::kFont: return {MarkerPlace::kHeaderSignature, kSigFont};
    case ObjectKind::kAvailableFont: return {MarkerPlace::kHeaderSignature, kSigAvailableFont};
    case ObjectKind::kRoadPlanVertex: return {MarkerPlace::kHeaderSignature, kSigRoadPlanVertex};
    case ObjectKind::kTinPoint: return {MarkerPlace::kHeaderSignature, kSigTinPoint};
    case ObjectKind::kTinTriangle: return {MarkerPlace::kHeaderSignature, kSigTinTriangle};
    case ObjectKind::kPointBuffer: return {MarkerPlace::kHeaderKey, kKeyPointBuffer};
    case ObjectKind::kMultipolygon: return {MarkerPlace::kHeaderKey, kKeyMultipolygon};
    case ObjectKind::kEventRecord: return {MarkerPlace::kFirstField, kMarkEvent};
    case ObjectKind::kStatusBar: return {MarkerPlace::kFirstField, kMarkStatusBar};
    case ObjectKind::kQuad: return {MarkerPlace::kFirstField, kMarkQuad};
    case ObjectKind::kGrid: return {MarkerPlace::kFirstField, kMarkGrid};
    case ObjectKind::kCmdWindow: return {MarkerPlace::kFirstField, kMarkCmdWindow};
    case ObjectKind::kPropWindow: return {MarkerPlace::kFirstField, kMarkPropWindow};
    case ObjectKind::kTinModel: return {MarkerPlace::kAfterVtable, kMarkTinModel};
    case ObjectKind::kCount: break;
  }
  return {MarkerPlace::kFirstField, 0};
}

std::int32_t Read32(const void* object, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
  return value;
}

}  // namespace

namespace {
// Read without the registry's lock: a pool's answers need only the pool's own, and
// the hooks are installed once at start (a replaced set is kept, never freed).
std::atomic<const PoolHooks*>& PoolSlotOf(ObjectKind kind) {
  static std::atomic<const PoolHooks*> pools[static_cast<std::size_t>(ObjectKind::kCount)];
  return pools[static_cast<std::size_t>(kind)];
}

const PoolHooks& PoolCheckOf(ObjectKind kind) {
  static const PoolHooks none;
  const PoolHooks* hooks = PoolSlotOf(kind).load(std::memory_order_acquire);
  return hooks ? *hooks : none;
}

// The live object of a token, of any kind; null for a stale or malformed token.
// The caller holds the lock. `kind` becomes the object's kind.
const void* ObjectOfToken(const void* handle, ObjectKind& kind) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  const auto slot = static_cast<std::uint32_t>((bits & 0xFFFFFFFFu) >> 2);
  const auto generation = static_cast<std::uint32_t>(bits >> 32);
  if ((bits & kPoolBit) != 0) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
      const PoolHooks& pool = PoolCheckOf(static_cast<ObjectKind>(k));
      if (!pool.object) continue;
      if (const void* object = pool.object(slot, generation)) {
        kind = static_cast<ObjectKind>(k);
        return object;
      }
    }
    return nullptr;
  }
  const Table& table = Registry();
  if (slot >= table.slots.size()) return nullptr;
  const Slot& s = table.slots[slot];
  if (!s.live || s.generation != generation) return nullptr;
  kind = s.kind;
  return s.object;
}

bool MarkerHolds(ObjectKind kind, const void* object, int subKind);
}  // namespace

void SetPoolCheck(ObjectKind kind, const PoolHooks& hooks) {
  std::lock_guard lock(RegistryLock());
  // Every set installed stays: a check running on another thread may still read a
  // replaced one.
  static auto* kept = new std::vector<std::unique_ptr<PoolHooks>>();
  kept->push_back(std::make_unique<PoolHooks>(hooks));
  PoolSlotOf(kind).store(kept->back().get(), std::memory_order_release);
}

void SetPoolCheck(ObjectKind kind, bool (*inUse)(const void*), std::size_t (*count)()) {
  SetPoolCheck(kind, PoolHooks{inUse, count, nullptr, nullptr});
}

void RegisterObject(ObjectKind kind, const void* object) {
  if (object == nullptr) return;
  std::lock_guard lock(RegistryLock());
  Table& table = Registry();
  // One look-up: an address registered again (the allocator handed out a deleted
  // object's address before it unregistered) is a new object, in a new slot.
  auto [entry, fresh] = table.slotOf.try_emplace(object, 0u);
  if (!fresh) Retire(table, entry->second);
  std::uint32_t index = 0;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    try {
      if (table.slots.size() > kMaxSlot) throw std::bad_alloc();
      table.slots.emplace_back();
    } catch (...) {
      table.slotOf.erase(entry);  // not registered: no entry without a slot
      throw;
    }
    index = static_cast<std::uint32_t>(table.slots.size() - 1);
  }
  Slot& slot = table.slots[index];
  slot.object = object;
  slot.kind = kind;
  slot.live = true;
  entry->second = index;
}

void UnregisterObject(ObjectKind kind, const void* object) {
  std::lock_guard lock(RegistryLock());
  Table& table = Registry();
  auto it = table.slotOf.find(object);
  if (it != table.slotOf.end() && table.slots[it->second].kind == kind) {
    Retire(table, it->second);
    table.slotOf.erase(it);
  }
}

bool IsLive(ObjectKind kind, const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  const PoolHooks& pool = PoolCheckOf(kind);
  if (pool.inUse && pool.inUse(object)) return true;
  const Table& table = Registry();
  auto it = table.slotOf.find(object);
  return it != table.slotOf.end() && table.slots[it->second].kind == kind;
}

bool IsLiveAnyKind(const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  if (Registry().slotOf.count(object) != 0) return true;
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolHooks& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    if (pool.inUse && pool.inUse(object)) return true;
  }
  return false;
}

std::size_t LiveCount(ObjectKind kind) {
  std::lock_guard lock(RegistryLock());
  std::size_t count = 0;
  for (const auto& [object, index] : Registry().slotOf) count += (Registry().slots[index].kind == kind) ? 1 : 0;
  const PoolHooks& pool = PoolCheckOf(kind);
  if (pool.count) count += pool.count();
  return count;
}

bool IsToken(const void* handle) { return (reinterpret_cast<std::uintptr_t>(handle) & kTokenBit) != 0; }

void* HandleOf(ObjectKind kind, const void* object) {
  if (object == nullptr) return nullptr;
  // A kind kept in a slot pool asks its pool first: a miss in the registry's table
  // costs more than the whole pool lookup.
  const PoolHooks& pool = PoolCheckOf(kind);
  std::uint32_t slot = 0, generation = 0;
  if (pool.token && pool.token(object, slot, generation)) return MakeToken(slot, generation, true);
  return HandleOf(object);
}

void* HandleOf(const void* object) {
  if (object == nullptr) return nullptr;
  std::lock_guard lock(RegistryLock());
  const Table& table = Registry();
  if (auto it = table.slotOf.find(object); it != table.slotOf.end())
    return MakeToken(it->second, table.slots[it->second].generation, false);
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolHooks& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    std::uint32_t slot = 0, generation = 0;
    if (pool.token && pool.token(object, slot, generation)) return MakeToken(slot, generation, true);
  }
  return const_cast<void*>(object);
}

void* ResolveHandle(ObjectKind kind, const void* handle, int subKind) {
  if (!IsToken(handle)) return nullptr;
  const void* object = nullptr;
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  if ((bits & kPoolBit) != 0) {
    // Only the pool of this kind can hold it.
    const PoolHooks& pool = PoolCheckOf(kind);
    if (!pool.object) return nullptr;
    object = pool.object(static_cast<std::uint32_t>((bits & 0xFFFFFFFFu) >> 2), static_cast<std::uint32_t>(bits >> 32));
    return object && MarkerHolds(kind, object, subKind) ? const_cast<void*>(object) : nullptr;
  }
  {
    std::lock_guard lock(RegistryLock());
    ObjectKind found = ObjectKind::kCount;
    object = ObjectOfToken(handle, found);
    if (object == nullptr || found != kind) return nullptr;
  }
  return MarkerHolds(kind, object, subKind) ? const_cast<void*>(object) : nullptr;
}

void* ResolveAnyHandle(const void* handle) {
  if (handle == nullptr) return nullptr;
  if (!IsToken(handle)) return IsLiveAnyKind(handle) ? nullptr : const_cast<void*>(handle);
  std::lock_guard lock(RegistryLock());
  ObjectKind found = ObjectKind::kCount;
  return const_cast<void*>(ObjectOfToken(handle, found));
}

bool IsValidHandle(ObjectKind kind, const void* object, int subKind) {
  return IsLive(kind, object) && MarkerHolds(kind, object, subKind);
}

namespace {
bool MarkerHolds(ObjectKind kind, const void* object, int subKind) {
  const MarkerRule rule = RuleOf(kind);
  switch (rule.place) {
    case MarkerPlace::kHeaderSignature: {
      const auto* header = static_cast<const CQvObject*>(object);
      if (header->signature != static_cast<std::int16_t>(rule.value)) return false;
      return subKind == kAnySubKind || header->kind == subKind;
    }
    case MarkerPlace::kHeaderKey:
      return static_cast<const CQvObject*>(object)->key == rule.value;
    case MarkerPlace::kAfterVtable:
      return Read32(object, sizeof(void*)) == static_cast<std::int32_t>(rule.value);
    case MarkerPlace::kFirstField:
      return Read32(object, 0) == static_cast<std::int32_t>(rule.value);
  }
  return false;
}
}  // namespace

}  // namespace gx
