#include "engine/core/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// Under the address sanitizer regions are ordinary heap blocks, which the leak
// checker scans for pointers (it does not scan mappings of our own), and objects are
// single heap blocks, so that every use after free and every leak of one is caught.
#define CV_CHECKED_HEAP 1
#else
#define CV_POISON(p, n) ((void)(p), (void)(n))
#define CV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace gx {

namespace {
std::size_t BulkRoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Whether an object of this size lives in the heap's size classes (never in the
// checked heap, where every object is its own block).
bool KeepsSize(std::size_t size) {
#if defined(CV_CHECKED_HEAP)
  (void)size;
  return false;
#else
  return size <= GxObjectHeap::kMaxSize;
#endif
}
}  // namespace

GxBulkRegions::GxBulkRegions(std::size_t regionSize, bool fillAhead)
    : m_regionSize(BulkRoundUp(regionSize, kHugePage)), m_fillAhead(fillAhead) {}

GxBulkRegions::~GxBulkRegions() {
  m_stopFilling.store(true, std::memory_order_relaxed);
  WaitForAhead();
  if (m_ahead.base) Unmap(m_ahead);
  for (const Region& r : m_regions) {
    CV_UNPOISON(r.base, r.size);
    Unmap(r);
  }
}

void GxBulkRegions::Unmap(const Region& r) {
#if defined(CV_CHECKED_HEAP)
  ::operator delete(r.base, std::align_val_t(kHugePage));
#else
  munmap(r.base, r.size);
#endif
}

GxBulkRegions::Region GxBulkRegions::MapLoose(std::size_t size) {
  size = BulkRoundUp(size, kHugePage);
#if defined(CV_CHECKED_HEAP)
  char* base = static_cast<char*>(::operator new(size, std::align_val_t(kHugePage)));
#else
  // Mapped one huge page larger and trimmed to a huge-page boundary: the system
  // backs a region with huge pages only where they fit whole.
  const std::size_t mapped = size + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = BulkRoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (start + mapped > tail) munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
  char* base = reinterpret_cast<char*>(aligned);
  // Only advice: without huge pages the region still works, a page at a time.
  madvise(base, size, MADV_HUGEPAGE);
#endif
  return {base, size};
}

GxBulkRegions::Region GxBulkRegions::Map(std::size_t size) {
  m_regions.reserve(m_regions.size() + 1);  // so that the push below cannot throw
  const Region r = MapLoose(size);
  CV_POISON(r.base, r.size);
  m_regions.push_back(r);
  m_reserved += r.size;
  return r;
}

void GxBulkRegions::StartAhead(Region rest) {
  if (!m_fillAhead || m_ahead.base) return;
  // A helper still at work (the system may be slow to find huge pages) stops after
  // its current page: the owner never waits for more than that.
  m_stopFilling.store(true, std::memory_order_relaxed);
  WaitForAhead();
  m_stopFilling.store(false, std::memory_order_relaxed);
  try {
    m_ahead = MapLoose(m_regionSize);
  } catch (const std::bad_alloc&) {
    return;  // no room ahead: the next region is mapped when it is needed
  }
  // Only the first half of the region ahead: its second half is brought in once it is
  // in use, so that at most about a region is brought in and not yet used.
  const Region ahead{m_ahead.base, m_ahead.size / 2};
  try {
    m_filler = std::thread([this, rest, ahead] {
      // A huge page per call, so the system's memory-map lock is never held long
      // against the owner's own mapping. Bringing pages in writes nothing, so pages
      // the owner writes at the same time keep what it wrote, and the rest reads as
      // zeros afterwards as before.
      for (const Region& r : {rest, ahead}) {
        for (std::size_t at = 0; r.base && at < r.size; at += kHugePage) {
          if (m_stopFilling.load(std::memory_order_relaxed)) return;
          // Never past the range: a small region's half is less than a huge page.
          const std::size_t length = r.size - at < kHugePage ? r.size - at : kHugePage;
          if (madvise(r.base + at, length, MADV_POPULATE_WRITE) != 0) break;
        }
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the region ahead is simply filled by its first use.
  }
}

void GxBulkRegions::WaitForAhead() {
  if (m_filler.joinable()) m_filler.join();
}

GxBulkRegions::Region GxBulkRegions::NextShared() {
  Region r{nullptr, 0};
  if (m_ahead.base) {
    m_regions.reserve(m_regions.size() + 1);
    // Its pieces may be written while the helper still brings pages of it in: the
    // helper writes nothing, so each page keeps what the owner wrote.
    r = m_ahead;
    m_ahead = {nullptr, 0};
    CV_POISON(r.base, r.size);
    m_regions.push_back(r);
    m_reserved += r.size;
  } else {
    r = Map(m_regionSize);
  }
  ++m_sharedCount;
  // A drawing that needs less than an eighth of a region never fills one ahead; from the
  // second region on, the next one is likely to follow at once.
  if (m_sharedCount >= 2) {
    m_fillMark = nullptr;
    StartAhead({r.base + r.size / 2, r.size - r.size / 2});
  } else {
    m_fillMark = r.base + r.size / kFirstFillShare;
  }
  return r;
}

void* GxBulkRegions::Take(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  if (align == 0 || (align & (align - 1)) != 0 || align > kHugePage) throw std::bad_alloc();
  if (size > m_regionSize / 4) {
    // A piece that would waste much of a shared region gets its own.
    const Region r = Map(size);
    CV_UNPOISON(r.base, size);
    return r.base;
  }
  auto at = reinterpret_cast<std::uintptr_t>(m_next);
  at = BulkRoundUp(at, align);
  if (m_next == nullptr || at + size > reinterpret_cast<std::uintptr_t>(m_end)) {
    const Region r = NextShared();
    m_next = r.base;
    m_end = r.base + r.size;
    at = reinterpret_cast<std::uintptr_t>(m_next);
  }
  char* p = reinterpret_cast<char*>(at);
  m_next = p + size;
  CV_UNPOISON(p, size);
  if (m_fillMark && m_next >= m_fillMark) {
    m_fillMark = nullptr;
    // The first region's untouched rest is brought in with the next one.
    char* rest = reinterpret_cast<char*>(BulkRoundUp(reinterpret_cast<std::uintptr_t>(m_next), kHugePage));
    StartAhead(rest < m_end ? Region{rest, static_cast<std::size_t>(m_end - rest)} : Region{nullptr, 0});
  }
  return p;
}

bool GxBulkRegions::Owns(const void* p) const {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  for (const Region& r : m_regions) {
    const auto base = reinterpret_cast<std::uintptr_t>(r.base);
    if (a >= base && a - base < r.size) return true;
  }
  return false;
}

void* GxObjectHeap::Allocate(std::size_t size) {
  if (size == 0) size = 1;
  const bool kept = KeepsSize(size);
  if (!kept) {
    void* one = ::operator new(size);
    std::lock_guard lock(m_lock);
    ++m_inUse;
    return one;
  }
  const std::size_t c = (size - 1) / kStep;
  const std::size_t slot = (c + 1) * kStep;
  std::lock_guard lock(m_lock);
  void* p = nullptr;
  if (FreeItem* item = m_free[c]) {
    CV_UNPOISON(item, sizeof(FreeItem));
    m_free[c] = item->next;
    p = item;
  } else {
    if (m_runNext[c] == nullptr || m_runNext[c] + slot > m_runEnd[c]) {
      char* run = static_cast<char*>(m_regions.Take(kRun, alignof(std::max_align_t)));
      m_runNext[c] = run;
      m_runEnd[c] = run + kRun;
      CV_POISON(run, kRun);
    }
    p = m_runNext[c];
    m_runNext[c] += slot;
  }
  CV_UNPOISON(p, slot);
  ++m_inUse;
  return p;
}

void GxObjectHeap::Free(void* p, std::size_t size) {
  if (p == nullptr) return;
  if (size == 0) size = 1;
  const bool kept = KeepsSize(size);
  if (!kept) {
    ::operator delete(p);
    std::lock_guard lock(m_lock);
    --m_inUse;
    return;
  }
  std::lock_guard lock(m_lock);
  PushFreeLocked(p, size);
}

void GxObjectHeap::PushFreeLocked(void* p, std::size_t size) {
  const std::size_t c = (size - 1) / kStep;
  CV_POISON(p, (c + 1) * kStep);
  CV_UNPOISON(p, sizeof(FreeItem));
  auto* item = static_cast<FreeItem*>(p);
  item->next = m_free[c];
  CV_POISON(p, sizeof(FreeItem));
  m_free[c] = item;
  --m_inUse;
}

void GxObjectHeap::FreeMany(void* const* objects, const std::size_t* sizes, std::size_t n) {
  // Objects of the ordinary heap go back outside the lock, as in Free.
  std::size_t ordinary = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (objects[i] != nullptr && !KeepsSize(sizes[i] == 0 ? 1 : sizes[i])) {
      ::operator delete(objects[i]);
      ++ordinary;
    }
  }
  std::lock_guard lock(m_lock);
  m_inUse -= ordinary;
  for (std::size_t i = 0; i < n; ++i) {
    void* p = objects[i];
    const std::size_t size = sizes[i] == 0 ? 1 : sizes[i];
    if (p != nullptr && KeepsSize(size)) PushFreeLocked(p, size);
  }
}

std::size_t GxObjectHeap::InUseCount() const {
  std::lock_guard lock(m_lock);
  return m_inUse;
}

}  // namespace gx
