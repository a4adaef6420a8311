#include "engine/core/object_registry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/object_markers.h"
#include "shared/util/qv_object.h"

namespace gx {
namespace {

// Never destroyed: objects owned by static holders may unregister while the process
// exits, after an ordinary static registry would be gone.
std::unordered_map<const void*, ObjectKind>& Registry() {
  static auto* registry = new std::unordered_map<const void*, ObjectKind>();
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
  Registry()[object] = kind;
}

void UnregisterObject(ObjectKind kind, const void* object) {
  std::lock_guard lock(RegistryLock());
  auto& registry = Registry();
  auto it = registry.find(object);
  if (it != registry.end() && it->second == kind) registry.erase(it);
}

bool IsLive(ObjectKind kind, const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  const PoolCheck& pool = PoolCheckOf(kind);
  if (pool.inUse && pool.inUse(object)) return true;
  const auto& registry = Registry();
  auto it = registry.find(object);
  return it != registry.end() && it->second == kind;
}

bool IsLiveAnyKind(const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  if (Registry().count(object) != 0) return true;
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolCheck& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    if (pool.inUse && pool.inUse(object)) return true;
  }
  return false;
}

std::size_t LiveCount(ObjectKind kind) {
  std::lock_guard lock(RegistryLock());
  std::size_t count = 0;
  for (const auto& [object, k] : Registry()) count += (k == kind) ? 1 : 0;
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
