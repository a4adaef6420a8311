#pragma once
// Fixed-size slots for objects made by the hundred thousand (polyline vertices):
// one heap block per 4096 slots instead of one allocation each, with an answer to
// "is this address a slot in use" that never reads foreign memory, so such objects
// can be checked as handles without a registry entry each.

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
  std::size_t InUseCount() const;
  std::size_t SlotSize() const { return m_slotSize; }

 private:
  static constexpr std::size_t kSlotsPerBlock = 4096;
  struct Block {
    std::uint8_t* base = nullptr;
    std::vector<bool> inUse;
  };
  // Adds a block of free slots; the caller holds the lock.
  void AddBlock();
  // Block holding p and p's slot index there, or null.
  const Block* Find(const void* p, std::size_t& index) const;

  std::size_t m_slotSize;
  std::size_t m_slotAlign;
  mutable std::mutex m_lock;
  std::map<std::uintptr_t, Block> m_blocks;  // by base address
  // The block Find answered last: slots are mostly taken and returned a block at a
  // time, and the map search cost more than the rest of Allocate.
  mutable const Block* m_lastBlock = nullptr;
  std::vector<void*> m_free;
  std::size_t m_inUse = 0;
};

}  // namespace gx
