#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <Standard_Handle.hxx>

class GxEntity;

/// The live CAM objects by link id. An engine entity's XData text holds the link id of
/// the CAM object that it shows ("0" when unlinked); code that starts from an engine
/// entity resolves the text here, so a stale or forged text finds nothing instead of
/// being read as an address.
class CCamObjectRegistry {
  struct TBlock;

 public:
  static CCamObjectRegistry& Instance();

  /// Ids handed out in a row for objects that other threads are about to make, each
  /// with a CTakeId: they get the ids they would have had made one after another here.
  /// Ids none took go to no object when the reservation goes.
  class CReservedIds {
   public:
    CReservedIds() = default;
    CReservedIds(CReservedIds&& other) noexcept { *this = std::move(other); }
    CReservedIds& operator=(CReservedIds&& other) noexcept;
    ~CReservedIds() { Release(); }
    std::uint64_t First() const { return m_first; }
    std::uint64_t Count() const { return m_count; }

   private:
    friend class CCamObjectRegistry;
    void Release();
    CCamObjectRegistry* m_registry = nullptr;
    std::uint64_t m_first = 0;
    std::uint64_t m_count = 0;
    // The blocks the ids lie in, from the first id's on: kept here so that taking an
    // id needs neither the lock nor the list of blocks another thread may be growing.
    std::vector<TBlock*> m_blocks;
  };

  /// While it lives, the next object the calling thread registers takes id
  /// `reserved.First() + k` instead of a new one. Taking it needs no lock: the slot
  /// is the object's own, and the reservation keeps its block.
  class CTakeId {
   public:
    CTakeId(const CReservedIds& reserved, std::uint64_t k);
    ~CTakeId();
    CTakeId(const CTakeId&) = delete;
    CTakeId& operator=(const CTakeId&) = delete;
  };

  /// A new id (never 0) for a new object.
  std::uint64_t Register(GxEntity* object);
  void Unregister(std::uint64_t id);
  /// Hands out `count` ids to no object: work that stands in for short-lived objects
  /// without making them (say on another thread) leaves later objects their ids.
  void SkipIds(std::uint64_t count);
  /// Hands out `count` ids for CTakeId, in a row.
  CReservedIds ReserveIds(std::uint64_t count);
  /// The object with that id while it lives, else a null handle. Callers hold the
  /// application's drawing lock, as for every change of the CAM model.
  opencascade::handle<GxEntity> Resolve(std::uint64_t id) const;
  /// Resolves an XData text written by LinkText; anything else gives a null handle.
  opencascade::handle<GxEntity> ResolveText(const std::u16string& text) const;
  std::size_t Count() const;

  static std::u16string LinkText(std::uint64_t id);
  /// The id in a link text, 0 when the text is not one.
  static std::uint64_t ParseLinkText(const std::u16string& text);

 private:
  // Ids are handed out in order and never again, so the objects sit in blocks of slots
  // by id (8 bytes an object instead of a hash-map node: boards hold hundreds of
  // thousands of contours). A block goes once all its ids are handed out and its
  // objects gone.
  static constexpr std::uint64_t kBlockSize = 4096;
  struct TBlock {
    std::array<GxEntity*, kBlockSize> objects{};
    std::size_t live = 0;
  };

  /// The slot of a live block for the id, null when there is none.
  GxEntity** Slot(std::uint64_t id) const;
  /// The object in a slot, null when there is none or its id is reserved and not taken.
  static GxEntity* Held(GxEntity* const* slot);
  /// Under the lock: the slot's object or reserved id is gone.
  void EmptySlotLocked(std::uint64_t id, GxEntity** slot);

  mutable std::mutex m_lock;
  std::uint64_t m_nextId = 1;
  std::size_t m_count = 0;
  std::vector<std::unique_ptr<TBlock>> m_blocks;  // block k: ids k * kBlockSize ...
};
