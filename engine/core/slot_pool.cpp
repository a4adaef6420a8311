#include "engine/core/slot_pool.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CV_POISON(p, n) ((void)(p), (void)(n))
#define CV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace gx {

GxSlotPool::GxSlotPool(std::size_t slotSize, std::size_t slotAlign)
    : m_slotSize((slotSize + slotAlign - 1) / slotAlign * slotAlign),
      m_slotAlign(slotAlign),
      m_byOrdinal(new const Block*[kMaxBlocks]) {
  // offset * reciprocal stays below 2^(kReciprocalBits + 12) < 2^64 inside a block, and
  // the quotient is exact while the rounding error (below one slot size per unit)
  // times the largest offset stays under 2^kReciprocalBits.
  const std::uint64_t size = m_slotSize;
  if (size != 0 && size < (std::uint64_t{1} << 19) && kSlotsPerBlock * size * size < (std::uint64_t{1} << kReciprocalBits))
    m_reciprocal = ((std::uint64_t{1} << kReciprocalBits) / size) + 1;
}

GxSlotPool::~GxSlotPool() {
  for (auto& [base, block] : m_blocks) CV_UNPOISON(block.base, m_slotSize * kSlotsPerBlock);
}

void GxSlotPool::Take(Block& block, std::size_t index) {
  std::atomic<std::uint32_t>& state = block.state[index];
  state.store(state.load(std::memory_order_relaxed) | 1, std::memory_order_release);
  CV_UNPOISON(block.base + index * m_slotSize, m_slotSize);
}

void GxSlotPool::AddBlock() {
  const std::size_t ordinal = m_blockCount.load(std::memory_order_relaxed);
  if (ordinal >= kMaxBlocks) throw std::bad_alloc();
  // Room for a run per slot of every block, so that giving a slot back never allocates.
  const std::size_t runs = (ordinal + 1) * kSlotsPerBlock;
  if (m_free.capacity() < runs) m_free.reserve(std::max(runs, 2 * m_free.capacity()));
  auto state = std::make_unique<std::atomic<std::uint32_t>[]>(kSlotsPerBlock);
  for (std::size_t i = 0; i < kSlotsPerBlock; ++i) state[i].store(std::uint32_t{1} << 1, std::memory_order_relaxed);
  // Blocks come from large regions that ask for huge pages: the first writes to
  // fresh slots were most of the cost of a large load.
  auto* base = static_cast<std::uint8_t*>(m_regions.Take(m_slotSize * kSlotsPerBlock, m_slotAlign));
  Block& b = m_blocks[reinterpret_cast<std::uintptr_t>(base)];
  b.base = base;
  b.state = std::move(state);
  b.ordinal = static_cast<std::uint32_t>(ordinal);
  m_byOrdinal[ordinal] = &b;
  m_blockCount.store(ordinal + 1, std::memory_order_release);
  // Handed out from the low end first, so a polyline's vertices lie side by side.
  m_free.push_back({base, kSlotsPerBlock});
  CV_POISON(base, m_slotSize * kSlotsPerBlock);
}

void GxSlotPool::PushFree(const Block& block, std::uint8_t* slot) { PushFreeRun(block, slot, 1); }

void GxSlotPool::PushFreeRun(const Block& block, std::uint8_t* first, std::size_t count) {
  CV_POISON(first, m_slotSize * count);
  m_inUse -= count;
  if (!m_free.empty()) {
    FreeRun& last = m_free.back();
    // A run never passes a block's start, so that its slots share one block.
    if (last.start + last.count * m_slotSize == first && first != block.base) {
      last.count += count;
      return;
    }
  }
  m_free.push_back({first, count});
}

std::uint8_t* GxSlotPool::PopFree() {
  FreeRun& last = m_free.back();
  std::uint8_t* slot = last.start;
  last.start += m_slotSize;
  if (--last.count == 0) m_free.pop_back();
  return slot;
}

void* GxSlotPool::Allocate() {
  std::lock_guard lock(m_lock);
  if (m_free.empty()) AddBlock();
  void* slot = PopFree();
  std::size_t index = 0;
  Block* block = const_cast<Block*>(Find(slot, index));
  Take(*block, index);
  ++m_inUse;
  return slot;
}

void GxSlotPool::AllocateMany(std::size_t n, void** out) {
  if (n == 0) return;
  std::lock_guard lock(m_lock);
  // Taken in the order single allocations would take them: the free runs first, the
  // one freed last first, then new blocks from their low end.
  std::size_t taken = 0;
  std::size_t runs = 0;
  while (taken < n) {
    if (m_free.empty()) {
      try {
        AddBlock();
      } catch (...) {
        for (std::size_t i = 0; i < taken; ++i) {  // none handed out
          std::size_t index = 0;
          Block* b = const_cast<Block*>(Find(out[i], index));
          std::atomic<std::uint32_t>& state = b->state[index];
          state.store(state.load(std::memory_order_relaxed) & ~std::uint32_t{1}, std::memory_order_release);
          PushFree(*b, static_cast<std::uint8_t*>(out[i]));  // counts it out of use
        }
        throw;
      }
    }
    // A run lies in one block: it is looked up once.
    FreeRun& run = m_free.back();
    const std::size_t now = std::min(n - taken, run.count);
    std::size_t first = 0;
    Block* block = const_cast<Block*>(Find(run.start, first));
    for (std::size_t i = 0; i < now; ++i) {
      Take(*block, first + i);
      out[taken + i] = run.start + i * m_slotSize;
    }
    run.start += now * m_slotSize;
    run.count -= now;
    if (run.count == 0) m_free.pop_back();
    taken += now;
    m_inUse += now;
    ++runs;
  }
  // Runs come back last first, so a record whose slots were given back as several runs
  // (a run ends at each block's end) would take them out of order: put in address
  // order, the record's vertices lie forwards again, as reads of the record walk them.
  if (runs > 1 && !std::is_sorted(out, out + n)) std::sort(out, out + n);
}

void GxSlotPool::Free(void* slot) {
  if (!slot) return;
  std::lock_guard lock(m_lock);
  FreeLocked(slot);
}

void GxSlotPool::FreeMany(void* const* slots, std::size_t n) {
  if (n == 0) return;
  std::lock_guard lock(m_lock);
  // A polyline's vertices mostly share a block: it is looked up only when a slot leaves it.
  Block* block = nullptr;
  std::uintptr_t base = 0;
  const std::uintptr_t span = m_slotSize * kSlotsPerBlock;
  for (std::size_t i = 0; i < n; ++i) {
    void* slot = slots[i];
    if (!slot) continue;
    const auto a = reinterpret_cast<std::uintptr_t>(slot);
    std::size_t index = 0;
    if (block && a - base < span) {
      if (!IndexAt(a - base, index)) continue;
    } else {
      block = const_cast<Block*>(Find(slot, index));
      if (!block) continue;
      base = reinterpret_cast<std::uintptr_t>(block->base);
    }
    Release(*block, index, slot);
  }
  PrefetchNextRun(slots, n);
}

void GxSlotPool::FreeRuns(void* const* firsts, const std::size_t* counts, std::size_t n) {
  if (n == 0) return;
  std::lock_guard lock(m_lock);
  for (std::size_t r = 0; r < n; ++r) {
    auto* at = static_cast<std::uint8_t*>(firsts[r]);
    std::size_t left = at != nullptr ? counts[r] : 0;
    while (left > 0) {
      std::size_t index = 0;
      Block* block = const_cast<Block*>(Find(at, index));
      if (block == nullptr) {  // not a slot of this pool: passed over, as FreeMany does
        at += m_slotSize;
        --left;
        continue;
      }
      // The run may go on in the next block. Its slots in use go back as runs of their
      // own, without a free entry per slot; a slot freed already breaks the run.
      const std::size_t here = std::min(left, kSlotsPerBlock - index);
      std::uint8_t* start = nullptr;
      std::size_t count = 0;
      for (std::size_t i = 0; i < here; ++i, at += m_slotSize) {
        std::atomic<std::uint32_t>& state = block->state[index + i];
        const std::uint32_t now = state.load(std::memory_order_relaxed);
        if (!InUse(now)) {
          if (count > 0) PushFreeRun(*block, start, count);
          count = 0;
          continue;
        }
        std::uint32_t generation = (GenerationOf(now) + 1) & 0x7FFFFFFFu;
        if (generation == 0) generation = 1;
        state.store(generation << 1, std::memory_order_release);
        if (count++ == 0) start = at;
      }
      if (count > 0) PushFreeRun(*block, start, count);
      left -= here;
    }
  }
}

void GxSlotPool::PrefetchNextRun(void* const* slots, std::size_t n) {
  // A drawing that closes frees its polylines' vertices one polyline after the other,
  // and a read drawing's polylines lie in the pool at even steps: the run two steps on
  // is asked for now, so its vertices are in the cache when their polyline goes. A
  // wrong guess costs a few wasted prefetches, nothing else.
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = reinterpret_cast<std::uintptr_t>(slots[i]);
    if (a == 0) continue;
    low = std::min(low, a);
    high = std::max(high, a);
  }
  if (high == 0) return;
  const std::uintptr_t last = m_lastFreedRun;
  m_lastFreedRun = low;
  const std::uintptr_t bytes = high - low + m_slotSize;
  const std::intptr_t step = static_cast<std::intptr_t>(low - last);
  if (last == 0 || bytes > kMaxRunPrefetch || step == 0 || static_cast<std::uintptr_t>(step < 0 ? -step : step) > kMaxRunPrefetch)
    return;
  const std::uintptr_t ahead = low + static_cast<std::uintptr_t>(step * 2);
  for (std::uintptr_t line = 0; line < bytes; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + line));
}

void GxSlotPool::FreeLocked(void* slot) {
  std::size_t index = 0;
  auto* b = const_cast<Block*>(Find(slot, index));
  if (b) Release(*b, index, slot);
}

void GxSlotPool::Release(Block& block, std::size_t index, void* slot) {
  std::atomic<std::uint32_t>& state = block.state[index];
  const std::uint32_t now = state.load(std::memory_order_relaxed);
  if (!InUse(now)) return;  // freed already
  // Generations are 31 bits wide; 0 is never handed out.
  std::uint32_t generation = (GenerationOf(now) + 1) & 0x7FFFFFFFu;
  if (generation == 0) generation = 1;
  state.store(generation << 1, std::memory_order_release);
  PushFree(block, static_cast<std::uint8_t*>(slot));
}

const GxSlotPool::Block* GxSlotPool::Find(const void* p, std::size_t& index) const {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  if (m_lastBlock) {
    const auto base = reinterpret_cast<std::uintptr_t>(m_lastBlock->base);
    if (a >= base && a - base < m_slotSize * kSlotsPerBlock) return IndexAt(a - base, index) ? m_lastBlock : nullptr;
  }
  auto it = m_blocks.upper_bound(a);
  if (it == m_blocks.begin()) return nullptr;
  --it;
  const std::uintptr_t offset = a - it->first;
  if (offset >= m_slotSize * kSlotsPerBlock || !IndexAt(offset, index)) return nullptr;
  m_lastBlock = &it->second;
  return m_lastBlock;
}

bool GxSlotPool::IsInUse(const void* p) const {
  std::lock_guard lock(m_lock);
  std::size_t index = 0;
  const Block* b = Find(p, index);
  return b && InUse(b->state[index].load(std::memory_order_relaxed));
}

bool GxSlotPool::TokenOf(const void* p, std::uint32_t& slot, std::uint32_t& generation) const {
  std::lock_guard lock(m_lock);
  std::size_t index = 0;
  const Block* b = Find(p, index);
  if (!b) return false;
  const std::uint32_t state = b->state[index].load(std::memory_order_relaxed);
  if (!InUse(state)) return false;
  slot = static_cast<std::uint32_t>(b->ordinal * kSlotsPerBlock + index);
  generation = GenerationOf(state);
  return true;
}

void* GxSlotPool::SlotOf(std::uint32_t slot, std::uint32_t generation) const {
  const std::size_t ordinal = slot / kSlotsPerBlock;
  const std::size_t index = slot % kSlotsPerBlock;
  if (ordinal >= m_blockCount.load(std::memory_order_acquire)) return nullptr;
  const Block& b = *m_byOrdinal[ordinal];
  const std::uint32_t state = b.state[index].load(std::memory_order_acquire);
  if (!InUse(state) || GenerationOf(state) != generation) return nullptr;
  return b.base + index * m_slotSize;
}

bool GxSlotPool::TokenAt(std::uint32_t slot, const void* p, std::uint32_t& generation) const {
  const std::size_t ordinal = slot / kSlotsPerBlock;
  const std::size_t index = slot % kSlotsPerBlock;
  if (ordinal >= m_blockCount.load(std::memory_order_acquire)) return false;
  const Block& b = *m_byOrdinal[ordinal];
  if (b.base + index * m_slotSize != p) return false;
  const std::uint32_t state = b.state[index].load(std::memory_order_acquire);
  if (!InUse(state)) return false;
  generation = GenerationOf(state);
  return true;
}

std::size_t GxSlotPool::InUseCount() const {
  std::lock_guard lock(m_lock);
  return m_inUse;
}

}  // namespace gx
