#pragma once
// Fixed-size slots for objects made by the hundred thousand (polyline vertices):
// blocks of 4096 slots from large regions instead of one allocation each, with an answer to
// "is this address a slot in use" that never reads foreign memory, so such objects
// can be checked as handles without a registry entry each. Every slot has a number
// and a generation, bumped when it is freed, so a handle made of the two names the
// object it was made for and never a later one in the same slot. Under
// AddressSanitizer a free slot is poisoned, so a use after free is still caught.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/bulk_memory.h"

namespace gx {

class GxSlotPool {
 public:
  GxSlotPool(std::size_t slotSize, std::size_t slotAlign);
  ~GxSlotPool();
  GxSlotPool(const GxSlotPool&) = delete;
  GxSlotPool& operator=(const GxSlotPool&) = delete;

  /// A slot of the pool's size; throws std::bad_alloc when memory runs out.
  void* Allocate();
  /// n slots at once under one lock (a record's vertices), written to `out`; throws
  /// std::bad_alloc, handing out none, when memory runs out.
  void AllocateMany(std::size_t n, void** out);
  /// Returns a slot; an address the pool did not hand out is ignored.
  void Free(void* slot);
  /// Returns n slots under one lock, as n calls of Free would.
  void FreeMany(void* const* slots, std::size_t n);
  /// Returns n runs of neighbouring slots under one lock, run i being counts[i] slots
  /// from firsts[i], as FreeMany of all their slots would, without a list of them.
  void FreeRuns(void* const* firsts, const std::size_t* counts, std::size_t n);
  /// True for the start of a slot that is handed out and not yet freed.
  bool IsInUse(const void* p) const;
  /// The number and generation of a slot in use; false for any other address.
  bool TokenOf(const void* p, std::uint32_t& slot, std::uint32_t& generation) const;
  /// The slot in use under a number and generation; null when it was freed since.
  /// Takes no lock: handles of pooled objects are checked at every call.
  void* SlotOf(std::uint32_t slot, std::uint32_t generation) const;
  /// The generation of slot number `slot` when that slot is in use and starts at
  /// `p`; false otherwise. Takes no lock: a caller that knows an object's slot
  /// number checks it here instead of searching the blocks.
  bool TokenAt(std::uint32_t slot, const void* p, std::uint32_t& generation) const;
  std::size_t InUseCount() const;
  std::size_t SlotSize() const { return m_slotSize; }

 private:
  static constexpr std::size_t kSlotsPerBlock = 4096;
  // Slot numbers are 30 bits wide in a handle.
  static constexpr std::size_t kMaxBlocks = (std::size_t{1} << 30) / kSlotsPerBlock;
  struct Block {
    std::uint8_t* base = nullptr;
    // Per slot: the generation (31 bits, bumped on each free) shifted left by one,
    // and bit 0 set while the slot is in use. Written under the lock, read by SlotOf without it.
    std::unique_ptr<std::atomic<std::uint32_t>[]> state;
    std::uint32_t ordinal = 0;  // slot numbers start at ordinal * kSlotsPerBlock
  };
  static bool InUse(std::uint32_t state) { return (state & 1) != 0; }
  static std::uint32_t GenerationOf(std::uint32_t state) { return state >> 1; }
  // Marks a slot taken; the caller holds the lock.
  void Take(Block& block, std::size_t index);
  // Free's work; the caller holds the lock.
  void FreeLocked(void* slot);
  // Asks the cache for the slots where the next batch to be freed probably lies.
  void PrefetchNextRun(void* const* slots, std::size_t n);
  static constexpr std::uintptr_t kMaxRunPrefetch = 4096;
  // Frees slot `index` of `block` (at `slot`) unless it is free already; the caller holds the lock.
  void Release(Block& block, std::size_t index, void* slot);
  // Adds a block of free slots; the caller holds the lock.
  void AddBlock();
  // Block holding p and p's slot index there, or null.
  const Block* Find(const void* p, std::size_t& index) const;
  // The slot index of a byte offset inside a block; false when the offset is not
  // the start of a slot. A multiply instead of a division: closing a drawing frees
  // vertices by the million, and a 64-bit division per slot was most of the pool's share.
  bool IndexAt(std::uintptr_t offset, std::size_t& index) const {
    const std::uint64_t q = m_reciprocal != 0 ? (std::uint64_t{offset} * m_reciprocal) >> kReciprocalBits
                                              : std::uint64_t{offset} / m_slotSize;
    index = static_cast<std::size_t>(q);
    return index * m_slotSize == offset;
  }

  std::size_t m_slotSize;
  std::size_t m_slotAlign;
  // floor(2^kReciprocalBits / m_slotSize) + 1, exact for every offset inside a block
  // while kSlotsPerBlock * m_slotSize^2 < 2^kReciprocalBits; 0 (divide) beyond that.
  static constexpr unsigned kReciprocalBits = 50;
  std::uint64_t m_reciprocal = 0;
  mutable std::mutex m_lock;
  GxBulkRegions m_regions;  // the blocks' memory
  std::map<std::uintptr_t, Block> m_blocks;  // by base address
  // Blocks by ordinal, in an array that never moves (its pages are touched only as
  // blocks are added), so SlotOf reads it without the lock up to m_blockCount.
  std::unique_ptr<const Block*[]> m_byOrdinal;
  std::atomic<std::size_t> m_blockCount{0};
  // The block Find answered last: slots are mostly taken and returned a block at a
  // time, and the map search cost more than the rest of Allocate.
  mutable const Block* m_lastBlock = nullptr;
  // Free slots as runs of neighbours in one block, the run freed last handed out
  // first, each from its low end: a drawing that closes gives back a polyline's
  // vertices as one run, and an entry per slot was most of the cost of giving them back.
  struct FreeRun {
    std::uint8_t* start;
    std::size_t count;
  };
  // Adds a slot of `block` that went out of use after the free runs; the caller holds the lock.
  void PushFree(const Block& block, std::uint8_t* slot);
  // The same for `count` neighbouring slots of `block` from `first`.
  void PushFreeRun(const Block& block, std::uint8_t* first, std::size_t count);
  // Takes the low slot of the last run; the caller holds the lock and knows there is one.
  std::uint8_t* PopFree();
  std::vector<FreeRun> m_free;
  std::size_t m_inUse = 0;
  // Lowest address of the last FreeMany batch (see there).
  std::uintptr_t m_lastFreedRun = 0;
};

}  // namespace gx
