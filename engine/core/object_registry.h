#pragma once
// The registry of live engine objects. Every object class that can cross the
// interface as a handle registers itself in its constructor and unregisters in its
// destructor (one line each, see ObjectKind). Registering gives the object a table
// slot, and the handle a host receives is a token of that slot and its generation,
// never the address: unregistering bumps the generation, so a stale token is refused
// however the allocator (or a slot pool) hands the memory out again. An export
// accepts a handle only when its token names a live object of the expected kind and
// the object's marker holds, so a null, foreign, stale or wrong-kind handle is
// refused without touching memory that is not a live object of that kind.

#include <cstddef>
#include <cstdint>

class CQvObject;

namespace gx {

/// What a handle points at. Each kind names where its marker sits (see object_markers.h).
enum class ObjectKind : std::uint8_t {
  kDrawing,         // GxDrawing: 32-bit marker after the virtual-table pointer
  kWindow,          // GxWindow: 32-bit marker after the virtual-table pointer
  kTableRecord,     // GxDbTableRecord and GxDbBlock: signature 2009, kind = record kind
  kEntity,          // GxDbEntity: signature 15349, kind = type code
  kVertex,          // polyline vertex: signature 13852
  kBezierVertex,    // signature 15087
  kAttribute,       // block-reference attribute: signature 4112
  kCommand,         // CBaseCmd: signature -14413
  kPaintImage,      // signature 8735
  kFont,            // CQvFont: signature 3241
  kAvailableFont,   // GxAvaFont: signature 11277
  kRoadPlanVertex,  // signature 1411
  kTinPoint,        // signature 11351
  kTinTriangle,     // signature 11352
  kPointBuffer,     // CPtsBuffer: header key 0xA4BC01C
  kMultipolygon,    // CMpgon: header key 0x1FF61ACB
  kEventRecord,     // GxEvent: 32-bit marker as first field
  kStatusBar,       // 32-bit marker as first field
  kQuad,
  kGrid,
  kCmdWindow,
  kPropWindow,
  kTinModel,        // 32-bit marker after the virtual-table pointer
  kCount
};

/// Any record kind or entity type.
inline constexpr int kAnySubKind = -1;

/// Records a live object. Registering an address again replaces its kind (the
/// allocator may hand out the address of a deleted object anew).
void RegisterObject(ObjectKind kind, const void* object);
/// RegisterObject for an object with the list item header: the item keeps its slot
/// number (`registrySlot`), so that ForgetItems needs no look-up of its address. The
/// address joins the registry's address table later, in a batch with others (before
/// any look-up by address needs it): a new item at the address of an object that
/// never unregistered leaves that object's handle working until then.
void RegisterItem(ObjectKind kind, CQvObject* item);
/// Forgets n live items of `kind` under one lock, as n calls of UnregisterObject
/// would: whoever deletes items by the thousand (a drawing closing) forgets a batch at
/// a time before deleting it. An item registered through RegisterItem is found by its
/// slot number and costs no look-up of its address; others are looked up.
void ForgetItems(ObjectKind kind, CQvObject* const* items, std::size_t n);
/// Forgets an object; forgetting an unknown address does nothing.
void UnregisterObject(ObjectKind kind, const void* object);
/// Reads the registry entries of `n` objects under one lock and changes nothing, so
/// that UnregisterObject calls for them soon after find their entries in the cache.
/// Whoever deletes objects by the thousand (closing a drawing) calls it a batch
/// ahead: the look-ups here overlap, one at a time they each wait for memory.
void PrefetchEntries(const void* const* objects, std::size_t n);
/// True when `object` is registered as a live object of `kind`.
bool IsLive(ObjectKind kind, const void* object);
/// Number of live objects of a kind (for tests and leak checks).
std::size_t LiveCount(ObjectKind kind);
/// For a kind whose objects mostly live in a slot pool: IsLive and LiveCount ask
/// `inUse` and `count` besides the registry, which then holds only the objects made
/// outside the pool. The pool numbers its slots and keeps a generation per slot:
/// `token` gives the slot number and generation of an object in use (false for
/// others), `object` the object in use under a slot number and generation (null
/// when the slot was freed since).
struct PoolHooks {
  bool (*inUse)(const void*) = nullptr;
  std::size_t (*count)() = nullptr;
  bool (*token)(const void* object, std::uint32_t& slot, std::uint32_t& generation) = nullptr;
  void* (*object)(std::uint32_t slot, std::uint32_t generation) = nullptr;
  /// As `token`, for an object known to be of the pool's kind (it may read the
  /// object, where `token` must not: that one is also asked about foreign values).
  bool (*itemToken)(const void* object, std::uint32_t& slot, std::uint32_t& generation) = nullptr;
};
void SetPoolCheck(ObjectKind kind, const PoolHooks& hooks);
/// A pool that answers only whether an object is in use (its objects get no tokens).
void SetPoolCheck(ObjectKind kind, bool (*inUse)(const void*), std::size_t (*count)());
/// True when `object` is registered as any kind: a handle that is not (freed, or never
/// an engine object) fails every check.
bool IsLiveAnyKind(const void* object);

/// True when `object` is live as `kind`, its marker holds and, for kinds with the
/// shared header, its 16-bit kind equals `subKind` (record kind or entity type
/// code) unless that is kAnySubKind. Reads the marker only after the registry
/// confirmed the object, so it never reads foreign memory.
bool IsValidHandle(ObjectKind kind, const void* object, int subKind = kAnySubKind);

/// The handle a host receives for an object: the token of its registry slot (or
/// pool slot) and generation. Null stays null; an address the registry does not
/// know (a value that is no engine object, such as a host's own pointer kept for
/// it) is given back unchanged.
void* HandleOf(const void* object);
/// The same for a list item: kinds with the item header keep their slot number in
/// it, so no address table is read (an item registered otherwise takes the path above).
void* HandleOf(const CQvObject* object);
inline void* HandleOf(std::nullptr_t) { return nullptr; }
/// The same for an object known to be of `kind` (quicker for kinds kept in a pool).
void* HandleOf(ObjectKind kind, const void* object);
/// True for a value shaped like a token (never an object's address, which is aligned).
bool IsToken(const void* handle);
/// The live object of `kind` a host's handle names, with its marker holding and,
/// for kinds with the shared header, its 16-bit kind equal to `subKind` unless that
/// is kAnySubKind; null for null, stale, foreign and wrong-kind handles, and for a
/// bare address (hosts only ever hold tokens).
void* ResolveHandle(ObjectKind kind, const void* handle, int subKind = kAnySubKind);
/// For values that may be a handle of any kind or a host's own pointer (handle
/// properties): a token gives its live object (null when stale), a value the
/// registry does not know comes back unchanged, and a bare address of an engine
/// object is refused (null).
void* ResolveAnyHandle(const void* handle);

/// Registers an object for the lifetime of this member: give a class one of these
/// as its first member, or call RegisterObject/UnregisterObject in its constructor
/// and destructor.
class RegistryEntry {
 public:
  RegistryEntry(ObjectKind kind, const void* object) : kind_(kind), object_(object) { RegisterObject(kind, object); }
  ~RegistryEntry() { UnregisterObject(kind_, object_); }
  RegistryEntry(const RegistryEntry&) = delete;
  RegistryEntry& operator=(const RegistryEntry&) = delete;

 private:
  ObjectKind kind_;
  const void* object_;
};

}  // namespace gx
