#include "engine/core/object_registry.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/object_markers.h"
#include "shared/util/qv_object.h"

namespace gx {
namespace {

// Live objects by address: open addressing with linear probing. A drawing load
// registers an entity by the hundred thousand, and a node-based map paid a heap
// node and often a rehash for each.
class LiveTable {
 public:
  void Set(const void* key, ObjectKind kind) {
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    Slot& slot = m_slots[Probe(key)];
    if (slot.key == nullptr) ++m_used;
    slot = {key, kind};
  }
  const ObjectKind* Find(const void* key) const {
    if (m_slots.empty()) return nullptr;
    const Slot& slot = m_slots[Probe(key)];
    return slot.key ? &slot.kind : nullptr;
  }
  // Removes the key and moves back the entries of its run that may now be found
  // nearer home, so no search stops early at the hole.
  void Erase(const void* key) {
    if (m_slots.empty()) return;
    std::size_t hole = Probe(key);
    if (m_slots[hole].key == nullptr) return;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = (hole + 1) & mask; m_slots[i].key != nullptr; i = (i + 1) & mask) {
      const std::size_t home = Home(m_slots[i].key);
      // It moves into the hole unless its home lies cyclically in (hole, i].
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        m_slots[hole] = m_slots[i];
        hole = i;
      }
    }
    m_slots[hole] = {};
    --m_used;
  }
  std::size_t Size() const { return m_used; }
  bool Contains(const void* key) const { return Find(key) != nullptr; }
  template <class F>
  void ForEach(F&& visit) const {
    for (const Slot& slot : m_slots)
      if (slot.key) visit(slot.key, slot.kind);
  }

 private:
  struct Slot {
    const void* key = nullptr;
    ObjectKind kind = ObjectKind::kCount;
  };
  std::size_t Home(const void* key) const {
    // Addresses share their low bits (alignment) and high bits: mix them all in.
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (m_slots.size() - 1);
  }
  // The key's slot, or the empty slot where it would go.
  std::size_t Probe(const void* key) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = Home(key);
    while (m_slots[i].key != nullptr && m_slots[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
    old.swap(m_slots);
    m_used = 0;
    for (const Slot& slot : old) {
      if (slot.key == nullptr) continue;
      m_slots[Probe(slot.key)] = slot;
      ++m_used;
    }
  }

  std::vector<Slot> m_slots;  // a power of two in size, at most half full
  std::size_t m_used = 0;
};

// Never destroyed: objects owned by static holders may unregister while the process
// exits, after an ordinary static registry would be gone.
LiveTable& Registry() {
  static auto* registry = new LiveTable();
  return *registry;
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
struct PoolCheck {
  bool (*inUse)(const void*) = nullptr;
  std::size_t (*count)() = nullptr;
};

PoolCheck& PoolCheckOf(ObjectKind kind) {
  static PoolCheck checks[static_cast<std::size_t>(ObjectKind::kCount)];
  return checks[static_cast<std::size_t>(kind)];
}
}  // namespace

void SetPoolCheck(ObjectKind kind, bool (*inUse)(const void*), std::size_t (*count)()) {
  std::lock_guard lock(RegistryLock());
  PoolCheckOf(kind) = {inUse, count};
}

void RegisterObject(ObjectKind kind, const void* object) {
  if (object == nullptr) return;
  std::lock_guard lock(RegistryLock());
  Registry().Set(object, kind);
}

void UnregisterObject(ObjectKind kind, const void* object) {
  std::lock_guard lock(RegistryLock());
  LiveTable& registry = Registry();
  const ObjectKind* known = registry.Find(object);
  if (known && *known == kind) registry.Erase(object);
}

bool IsLive(ObjectKind kind, const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  const PoolCheck& pool = PoolCheckOf(kind);
  if (pool.inUse && pool.inUse(object)) return true;
  const ObjectKind* known = Registry().Find(object);
  return known && *known == kind;
}

bool IsLiveAnyKind(const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  if (Registry().Contains(object)) return true;
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolCheck& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    if (pool.inUse && pool.inUse(object)) return true;
  }
  return false;
}

std::size_t LiveCount(ObjectKind kind) {
  std::lock_guard lock(RegistryLock());
  std::size_t count = 0;
  Registry().ForEach([&](const void*, ObjectKind k) { count += (k == kind) ? 1 : 0; });
  const PoolCheck& pool = PoolCheckOf(kind);
  if (pool.count) count += pool.count();
  return count;
}

bool IsValidHandle(ObjectKind kind, const void* object, int subKind) {
  if (!IsLive(kind, object)) return false;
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

}  // namespace gx
