#include "engine/core/slot_pool.h"

#include <new>

namespace gx {

GxSlotPool::GxSlotPool(std::size_t slotSize, std::size_t slotAlign)
    : m_slotSize((slotSize + slotAlign - 1) / slotAlign * slotAlign), m_slotAlign(slotAlign) {}

GxSlotPool::~GxSlotPool() {
  for (auto& [base, block] : m_blocks) ::operator delete(block.base, std::align_val_t(m_slotAlign));
}

void* GxSlotPool::Allocate() {
  std::lock_guard lock(m_lock);
  if (m_free.empty()) {
    auto* base = static_cast<std::uint8_t*>(::operator new(m_slotSize * kSlotsPerBlock, std::align_val_t(m_slotAlign)));
    Block& b = m_blocks[reinterpret_cast<std::uintptr_t>(base)];
    b.base = base;
    b.inUse.assign(kSlotsPerBlock, false);
    m_free.reserve(m_free.size() + kSlotsPerBlock);
    // Handed out from the low end first, so a polyline's vertices lie side by side.
    for (std::size_t i = kSlotsPerBlock; i-- > 0;) m_free.push_back(base + i * m_slotSize);
  }
  void* slot = m_free.back();
  m_free.pop_back();
  std::size_t index = 0;
  const_cast<Block*>(Find(slot, index))->inUse[index] = true;
  ++m_inUse;
  return slot;
}

void GxSlotPool::Free(void* slot) {
  if (!slot) return;
  std::lock_guard lock(m_lock);
  std::size_t index = 0;
  auto* b = const_cast<Block*>(Find(slot, index));
  if (!b || !b->inUse[index]) return;  // not ours, or freed already
  b->inUse[index] = false;
  --m_inUse;
  m_free.push_back(slot);
}

const GxSlotPool::Block* GxSlotPool::Find(const void* p, std::size_t& index) const {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  if (m_lastBlock) {
    const auto base = reinterpret_cast<std::uintptr_t>(m_lastBlock->base);
    if (a >= base && a - base < m_slotSize * kSlotsPerBlock) {
      if ((a - base) % m_slotSize != 0) return nullptr;
      index = (a - base) / m_slotSize;
      return m_lastBlock;
    }
  }
  auto it = m_blocks.upper_bound(a);
  if (it == m_blocks.begin()) return nullptr;
  --it;
  const std::uintptr_t offset = a - it->first;
  if (offset >= m_slotSize * kSlotsPerBlock || offset % m_slotSize != 0) return nullptr;
  index = offset / m_slotSize;
  m_lastBlock = &it->second;
  return m_lastBlock;
}

bool GxSlotPool::IsInUse(const void* p) const {
  std::lock_guard lock(m_lock);
  std::size_t index = 0;
  const Block* b = Find(p, index);
  return b && b->inUse[index];
}

std::size_t GxSlotPool::InUseCount() const {
  std::lock_guard lock(m_lock);
  return m_inUse;
}

}  // namespace gx
