#pragma once
// Fixed-size slots for objects made by the hundred thousand (polyline vertices):
// one heap block per 4096 slots instead of one allocation each, with an answer to
// "is this address a slot in use" that never reads foreign memory, so such objects
// can be checked as handles without a registry entry each. Every slot has a number
// and a generation, bumped when it is freed, so a handle made of the two names the
// object it was made for and never a later one in the same slot. Under
// AddressSanitizer a free slot is poisoned, so a use after free is still caught.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
  /// True for the start of a slot that is handed out and not yet freed.
  bool IsInUse(const void* p) const;
  /// The number and generation of a slot in use; false for any other address.
  bool TokenOf(const void* p, std::uint32_t& slot, std::uint32_t& generation) const;
  /// The slot in use under a number and generation; null when it was freed since.
  void* SlotOf(std::uint32_t slot, std::uint32_t generation) const;
  std::size_t InUseCount() const;
  std::size_t SlotSize() const { return m_slotSize; }

 private:
  static constexpr std::size_t kSlotsPerBlock = 4096;
  struct Block {
    std::uint8_t* base = nullptr;
    std::vector<bool> inUse;
    std::vector<std::uint32_t> generation;  // per slot, bumped on each free
    std::uint32_t ordinal = 0;              // slot numbers start at ordinal * kSlotsPerBlock
  };
  // Marks a slot taken; the caller holds the lock.
  void Take(Block& block, std::size_t index);
  // Adds a block of free slots; the caller holds the lock.
  void AddBlock();
  // Block holding p and p's slot index there, or null.
  const Block* Find(const void* p, std::size_t& index) const;

  std::size_t m_slotSize;
  std::size_t m_slotAlign;
  mutable std::mutex m_lock;
  std::map<std::uintptr_t, Block> m_blocks;  // by base address
  std::vector<Block*> m_byOrdinal;
  // The block Find answered last: slots are mostly taken and returned a block at a
  // time, and the map search cost more than the rest of Allocate.
  mutable const Block* m_lastBlock = nullptr;
  std::vector<void*> m_free;
  std::size_t m_inUse = 0;
};

}  // namespace gx
