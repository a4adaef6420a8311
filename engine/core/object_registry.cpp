#include "engine/core/object_registry.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/address_map.h"
#include "engine/core/object_markers.h"
#include "shared/util/qv_object.h"

namespace gx {
namespace {

// A token: bit 0 set (object addresses are aligned, so no address is a token), bit
// 1 set for a pool slot, the slot number in bits 2 to 31 and the generation above.
constexpr std::uintptr_t kTokenBit = 1;
constexpr std::uintptr_t kPoolBit = 2;
constexpr std::uint32_t kMaxSlot = (1u << 30) - 1;

// One slot per registered object. A slot is taken again after its object goes,
// with the next generation, so a token of the old object never names the new one.
// Slots are written under the registry's lock and read without it: the state word
// (generation, kind, live) is read before and after the object, so a reader that
// raced with a retirement sees the state change and answers "stale".
struct Slot {
  std::atomic<const void*> object{nullptr};
  std::atomic<std::uint64_t> state{std::uint64_t{1} << 32};
};

constexpr std::uint64_t kLiveBit = 1;

std::uint64_t PackState(std::uint32_t generation, ObjectKind kind, bool live) {
  return (std::uint64_t{generation} << 32) | (std::uint64_t{static_cast<std::uint8_t>(kind)} << 8) |
         (live ? kLiveBit : 0);
}
std::uint32_t GenerationOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }
ObjectKind KindOf(std::uint64_t state) { return static_cast<ObjectKind>((state >> 8) & 0xFF); }
bool LiveIn(std::uint64_t state) { return (state & kLiveBit) != 0; }

// Slots live in chunks that never move, so a reader needs no lock against growth.
constexpr std::uint32_t kChunkBits = 14;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kChunkCount = (kMaxSlot >> kChunkBits) + 1;

// The chunks of slots, outside the table: a handle is checked at every export, and
// reaching them needs no initialisation guard (zero-initialised before any code runs).
constinit std::atomic<Slot*> g_chunks[kChunkCount] = {};

// Addresses registered and not yet in the address map, taken into it together: the
// map is tens of megabytes for a large drawing and consecutive new objects lie far
// apart in memory, so each addition one at a time waited for a cache miss. Their
// slots are taken at once, so tokens work at once.
constexpr std::size_t kPendingBatch = 1024;

class Table;
void AddPending(Table& table);

class Table {
 public:
  Table() { pending_.reserve(kPendingBatch); }

  // Live objects by address. Items forgotten by their slot number (ForgetItems) leave
  // their entry behind, stale: an entry counts only while its slot is live and holds
  // its address (LiveSlotOf). A closing drawing forgets its entities without a look-up
  // each, and the next drawing read mostly reuses their addresses and entries.
  // Every use of the map goes through here, so none of them misses a pending entry.
  GxAddressMap& Map() {
    AddPendingEntries();
    return map_;
  }
  void AddPendingEntries() {
    if (!pending_.empty()) AddPending(*this);
  }

  // Queues the entry of a registration. Whoever queues has made room for it
  // (RoomForOneMore), so neither the queue nor the map allocates on the way.
  void Queue(const void* object, std::uint32_t index) { pending_.push_back({object, index}); }

  // The slot of `object` when it is among the newest queued entries: an object is
  // mostly asked about soon after it was made (a host told of a new entity asks for
  // its handle), which need not take the whole queue into the map. Nothing retires
  // a slot while it is queued, so the newest queued entry of an address is the live
  // one the map would give.
  bool FindNewest(const void* object, std::uint32_t& index) const {
    const std::size_t n = pending_.size();
    const std::size_t from = n > kNewest ? n - kNewest : 0;
    for (std::size_t i = n; i-- > from;)
      if (pending_[i].key == object) {
        index = pending_[i].value;
        return true;
      }
    return false;
  }

  // True when one more entry fits in the queue, and the map takes every queued entry
  // without growing.
  bool RoomForOneMore() const {
    return pending_.size() < kPendingBatch && (map_.Size() + pending_.size() + 1) * 2 <= map_.Capacity();
  }

  std::size_t staleEntries = 0;
  std::uint32_t slotCount = 0;  // slots handed out so far
  std::vector<std::uint32_t> freeSlots;

 private:
  friend void AddPending(Table& table);

  static constexpr std::size_t kNewest = 16;

  GxAddressMap map_;
  std::vector<GxAddressMap::Entry> pending_;  // in the order registered
};

// Never destroyed: objects owned by static holders may unregister while the process
// exits, after an ordinary static registry would be gone.
Table& Registry() {
  static auto* registry = new Table();
  return *registry;
}

// Writers hold the lock.
Slot& SlotAt(Table& /*table*/, std::uint32_t index) {
  return g_chunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kChunkSize - 1)];
}

// The object of a live slot with this generation, read without the lock; null when
// the slot was never used, is free, or belongs to a later generation. `kind` becomes
// the object's kind.
const void* ReadSlot(std::uint32_t index, std::uint32_t generation, ObjectKind& kind) {
  if (index > kMaxSlot) return nullptr;
  const Slot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
  if (chunk == nullptr) return nullptr;
  const Slot& slot = chunk[index & (kChunkSize - 1)];
  const std::uint64_t before = slot.state.load(std::memory_order_acquire);
  if (!LiveIn(before) || GenerationOf(before) != generation) return nullptr;
  const void* object = slot.object.load(std::memory_order_acquire);
  if (slot.state.load(std::memory_order_acquire) != before) return nullptr;
  kind = KindOf(before);
  return object;
}

void* MakeToken(std::uint32_t slot, std::uint32_t generation, bool pooled) {
  const std::uint64_t bits = (std::uint64_t{generation} << 32) | (std::uint64_t{slot} << 2) | (pooled ? kPoolBit : 0) |
                             kTokenBit;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
}

// True when the entry of `object` names its live slot (false for a stale entry).
bool EntryHolds(Table& table, const void* object, std::uint32_t index) {
  const Slot& slot = SlotAt(table, index);
  return LiveIn(slot.state.load(std::memory_order_relaxed)) && slot.object.load(std::memory_order_relaxed) == object;
}

// The slot of a live object; false without an entry or with a stale one. The caller
// holds the lock.
bool LiveSlotOf(Table& table, const void* object, std::uint32_t& index) {
  if (table.FindNewest(object, index)) return true;
  const GxAddressMap::Entry* it = table.Map().Find(object);
  if (it == nullptr || !EntryHolds(table, object, it->value)) return false;
  index = it->value;
  return true;
}

// Removes the entry of `object`, live or stale; the caller holds the lock and has
// retired a live one's slot.
void EraseEntry(Table& table, const void* object, bool stale) {
  if (table.Map().Erase(object) && stale) --table.staleEntries;
}

// The caller erases the object's entry from the map, or lets it stay behind stale.
void Retire(Table& table, std::uint32_t index) {
  Slot& slot = SlotAt(table, index);
  std::uint32_t generation = GenerationOf(slot.state.load(std::memory_order_relaxed)) + 1;
  // Generation 0 is never handed out, so a token is never the value 1 hosts may
  // use as a mark of their own.
  if (generation == 0) generation = 1;
  slot.state.store(PackState(generation, ObjectKind::kCount, false), std::memory_order_release);
  slot.object.store(nullptr, std::memory_order_release);
  table.freeSlots.push_back(index);
}

// Kinds whose objects begin with the list item header: their handles are made
// through HandleOf(const CQvObject*).
bool HasItemHeader(ObjectKind kind);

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

constexpr MarkerRule RuleOfKind(ObjectKind kind) {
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

// Read at every handle check: a table, not a switch.
constexpr auto kRules = [] {
  std::array<MarkerRule, static_cast<std::size_t>(ObjectKind::kCount) + 1> rules{};
  for (std::size_t k = 0; k < rules.size(); ++k) rules[k] = RuleOfKind(static_cast<ObjectKind>(k));
  return rules;
}();

MarkerRule RuleOf(ObjectKind kind) { return kRules[static_cast<std::size_t>(kind)]; }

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
// `kind` becomes the object's kind.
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
  return ReadSlot(slot, generation, kind);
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

namespace {
// A free slot, taken for `object`. Throws std::bad_alloc, changing nothing.
std::uint32_t TakeSlot(Table& table, ObjectKind kind, const void* object) {
  std::uint32_t index = 0;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    if (table.slotCount > kMaxSlot) throw std::bad_alloc();
    std::atomic<Slot*>& chunk = g_chunks[table.slotCount >> kChunkBits];
    if (chunk.load(std::memory_order_relaxed) == nullptr) chunk.store(new Slot[kChunkSize], std::memory_order_release);
    index = table.slotCount++;
  }
  Slot& slot = SlotAt(table, index);
  const std::uint32_t generation = GenerationOf(slot.state.load(std::memory_order_relaxed));
  slot.object.store(object, std::memory_order_release);
  slot.state.store(PackState(generation, kind, true), std::memory_order_release);
  return index;
}

// Stale entries are dropped before they would make the map grow, when there are
// enough of them to be worth a pass over the map (else it grows as it would).
void DropStaleEntriesBeforeGrowth(Table& table, GxAddressMap& map) {
  if (table.staleEntries > 0 && table.staleEntries * 4 >= map.Size() && (map.Size() + 1) * 2 > map.Capacity()) {
    map.RemoveIf([&](const void* key, std::uint32_t index) { return !EntryHolds(table, key, index); });
    table.staleEntries = 0;
  }
}

// Registers `object` in a new slot and queues its entry for the address map.
std::uint32_t RegisterQueued(Table& table, ObjectKind kind, const void* object) {
  if (!table.RoomForOneMore()) {
    GxAddressMap& map = table.Map();
    DropStaleEntriesBeforeGrowth(table, map);
    map.Reserve(1);
  }
  const std::uint32_t index = TakeSlot(table, kind, object);
  table.Queue(object, index);
  return index;
}

// Registers `object` in a new slot with its entry in the address map at once: an
// address registered again while live has its earlier slot retired on the spot.
std::uint32_t RegisterNow(Table& table, ObjectKind kind, const void* object) {
  GxAddressMap& map = table.Map();
  DropStaleEntriesBeforeGrowth(table, map);
  // One look-up: an address registered again (the allocator handed out a deleted
  // object's address before it unregistered) is a new object, in a new slot; a stale
  // entry of the address is taken over.
  auto [entry, fresh] = map.TryEmplace(object, 0u);
  if (!fresh) {
    if (EntryHolds(table, object, entry->value))
      Retire(table, entry->value);
    else
      --table.staleEntries;
  }
  std::uint32_t index = 0;
  try {
    index = TakeSlot(table, kind, object);
  } catch (...) {
    map.Erase(object);  // not registered: no entry without a slot
    throw;
  }
  entry->value = index;
  return index;
}

// True when a queued entry after `from` took `index`. Nothing retires a slot while
// entries are queued (whoever retires slots takes the queue into the map first), so
// such a slot was free when the entries before it were queued.
bool TakenLater(const GxAddressMap::Entry* from, const GxAddressMap::Entry* end, std::uint32_t index) {
  for (const GxAddressMap::Entry* e = from + 1; e != end; ++e)
    if (e->value == index) return true;
  return false;
}

void AddPending(Table& table) {
  const GxAddressMap::Entry* end = table.pending_.data() + table.pending_.size();
  table.map_.EmplaceRun(table.pending_.data(), table.pending_.size(),
                        [&](GxAddressMap::Entry& entry, const GxAddressMap::Entry& asked, bool added) {
                          if (added) return;
                          // An address registered again (the allocator handed out a
                          // deleted object's address before it unregistered) is a new
                          // object: the earlier one's slot goes, and a stale entry of
                          // the address is taken over. The entry is judged as it was
                          // when `asked` was queued: its slot may since have been taken
                          // by this very registration, or by a later one of the address.
                          const bool heldThen = entry.value != asked.value && EntryHolds(table, entry.key, entry.value) &&
                                                !TakenLater(&asked, end, entry.value);
                          if (heldThen)
                            Retire(table, entry.value);
                          else
                            --table.staleEntries;
                          entry.value = asked.value;
                        });
  table.pending_.clear();
}

// Unregisters `object` found by its address: a live entry of `kind` goes with its slot,
// a stale entry goes alone. The caller holds the lock.
void UnregisterLocked(Table& table, ObjectKind kind, const void* object) {
  const GxAddressMap::Entry* it = table.Map().Find(object);
  if (it == nullptr) return;
  if (!EntryHolds(table, object, it->value)) {
    EraseEntry(table, object, true);
  } else if (KindOf(SlotAt(table, it->value).state.load(std::memory_order_relaxed)) == kind) {
    Retire(table, it->value);
    EraseEntry(table, object, false);
  }
}
}  // namespace

void RegisterObject(ObjectKind kind, const void* object) {
  if (object == nullptr) return;
  std::lock_guard lock(RegistryLock());
  // Few objects register this way; their entries go straight into the map, so an
  // address registered again while live is settled at once, as for items below.
  RegisterNow(Registry(), kind, object);
}

void RegisterItem(ObjectKind kind, CQvObject* item) {
  if (item == nullptr) return;
  std::uint32_t index = 0;
  {
    std::lock_guard lock(RegistryLock());
    Table& table = Registry();
    const void* object = static_cast<const void*>(item);
    // A live item registered again (under another kind, say) gives up its slot at
    // once: its header names that slot, and handles made from the header must not
    // outlive the registration. A new item's header names no slot.
    const std::uint32_t known = std::atomic_ref<std::uint32_t>(item->registrySlot).load(std::memory_order_relaxed);
    const bool registered = known < table.slotCount && EntryHolds(table, object, known);
    index = registered ? RegisterNow(table, kind, object) : RegisterQueued(table, kind, object);
  }
  std::atomic_ref<std::uint32_t>(item->registrySlot).store(index, std::memory_order_relaxed);
}

void ForgetItems(ObjectKind kind, CQvObject* const* items, std::size_t n) {
  if (n == 0) return;
  std::lock_guard lock(RegistryLock());
  Table& table = Registry();
  // A forgotten item's entry stays behind stale, counted as such: it must be in the
  // map first.
  table.AddPendingEntries();
  for (std::size_t i = 0; i < n; ++i) {
    CQvObject* item = items[i];
    if (item == nullptr) continue;
    const std::uint32_t index = std::atomic_ref<std::uint32_t>(item->registrySlot).load(std::memory_order_relaxed);
    const void* object = static_cast<const void*>(item);
    if (index <= kMaxSlot && index < table.slotCount && EntryHolds(table, object, index)) {
      if (KindOf(SlotAt(table, index).state.load(std::memory_order_relaxed)) != kind) continue;
      // The slot goes; the address's entry stays behind, stale, for the next object
      // made there or the next clean-up.
      Retire(table, index);
      ++table.staleEntries;
      continue;
    }
    UnregisterLocked(table, kind, object);
  }
}

void UnregisterObject(ObjectKind kind, const void* object) {
  std::lock_guard lock(RegistryLock());
  UnregisterLocked(Registry(), kind, object);
}

void PrefetchEntries(const void* const* objects, std::size_t n) {
  std::lock_guard lock(RegistryLock());
  Table& table = Registry();
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (const GxAddressMap::Entry* it = table.Map().Find(objects[i]))
      seen += SlotAt(table, it->value).state.load(std::memory_order_relaxed);
  // The reads are the point: the sum only keeps them from being dropped.
  volatile std::uint64_t keep = seen;
  (void)keep;
}

bool IsLive(ObjectKind kind, const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  const PoolHooks& pool = PoolCheckOf(kind);
  if (pool.inUse && pool.inUse(object)) return true;
  Table& table = Registry();
  std::uint32_t index = 0;
  return LiveSlotOf(table, object, index) && KindOf(SlotAt(table, index).state.load(std::memory_order_relaxed)) == kind;
}

bool IsLiveAnyKind(const void* object) {
  if (object == nullptr) return false;
  std::lock_guard lock(RegistryLock());
  std::uint32_t index = 0;
  if (LiveSlotOf(Registry(), object, index)) return true;
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolHooks& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    if (pool.inUse && pool.inUse(object)) return true;
  }
  return false;
}

std::size_t LiveCount(ObjectKind kind) {
  std::lock_guard lock(RegistryLock());
  std::size_t count = 0;
  Table& table = Registry();
  table.Map().ForEach([&](const void* object, std::uint32_t index) {
    count += EntryHolds(table, object, index) && KindOf(SlotAt(table, index).state.load(std::memory_order_relaxed)) == kind ? 1 : 0;
  });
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
  if (pool.itemToken ? pool.itemToken(object, slot, generation) : pool.token && pool.token(object, slot, generation))
    return MakeToken(slot, generation, true);
  if (HasItemHeader(kind)) return HandleOf(static_cast<const CQvObject*>(object));
  return HandleOf(object);
}

void* HandleOf(const void* object) {
  if (object == nullptr) return nullptr;
  std::lock_guard lock(RegistryLock());
  Table& table = Registry();
  if (std::uint32_t index = 0; LiveSlotOf(table, object, index))
    return MakeToken(index, GenerationOf(SlotAt(table, index).state.load(std::memory_order_relaxed)), false);
  for (std::size_t k = 0; k < static_cast<std::size_t>(ObjectKind::kCount); ++k) {
    const PoolHooks& pool = PoolCheckOf(static_cast<ObjectKind>(k));
    std::uint32_t slot = 0, generation = 0;
    if (pool.token && pool.token(object, slot, generation)) return MakeToken(slot, generation, true);
  }
  return const_cast<void*>(object);
}

void* HandleOf(const CQvObject* object) {
  if (object == nullptr) return nullptr;
  // The item remembers its slot once a handle was made of it (the registry never
  // writes into what registers, which need not be an item yet); the slot is checked
  // to hold this very item, so a stale or foreign number falls back to the table.
  std::atomic_ref<std::uint32_t> known(const_cast<CQvObject*>(object)->registrySlot);
  const std::uint32_t index = known.load(std::memory_order_relaxed);
  if (index <= kMaxSlot) {
    if (const Slot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire)) {
      const Slot& slot = chunk[index & (kChunkSize - 1)];
      const std::uint64_t state = slot.state.load(std::memory_order_acquire);
      if (LiveIn(state) && slot.object.load(std::memory_order_acquire) == object &&
          slot.state.load(std::memory_order_acquire) == state)
        return MakeToken(index, GenerationOf(state), false);
    }
  }
  {
    std::lock_guard lock(RegistryLock());
    Table& table = Registry();
    if (std::uint32_t index = 0; LiveSlotOf(table, object, index)) {
      known.store(index, std::memory_order_relaxed);
      return MakeToken(index, GenerationOf(SlotAt(table, index).state.load(std::memory_order_relaxed)), false);
    }
  }
  return HandleOf(static_cast<const void*>(object));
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
  ObjectKind found = ObjectKind::kCount;
  object = ReadSlot(static_cast<std::uint32_t>((bits & 0xFFFFFFFFu) >> 2), static_cast<std::uint32_t>(bits >> 32), found);
  if (object == nullptr || found != kind) return nullptr;
  return MarkerHolds(kind, object, subKind) ? const_cast<void*>(object) : nullptr;
}

void* ResolveAnyHandle(const void* handle) {
  if (handle == nullptr) return nullptr;
  if (!IsToken(handle)) return IsLiveAnyKind(handle) ? nullptr : const_cast<void*>(handle);
  ObjectKind found = ObjectKind::kCount;
  return const_cast<void*>(ObjectOfToken(handle, found));
}

bool IsValidHandle(ObjectKind kind, const void* object, int subKind) {
  return IsLive(kind, object) && MarkerHolds(kind, object, subKind);
}

namespace {
bool HasItemHeader(ObjectKind kind) {
  const MarkerPlace place = RuleOf(kind).place;
  return place == MarkerPlace::kHeaderSignature || place == MarkerPlace::kHeaderKey;
}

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
