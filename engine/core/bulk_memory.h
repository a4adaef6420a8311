#pragma once
// Memory for engine objects made by the hundred thousand (entities, polyline
// vertices). Opening a large board made about half a million entities and two
// million vertices, and half of that time went to first touches of fresh 4 KiB
// pages, each one a page fault. Here memory comes from the system in large regions
// that ask for huge pages, so a fault brings in 2 MiB at a time.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {

/// Hands out pieces of large regions and never takes single pieces back; all of it
/// goes when the object goes. Not locked: its owner locks.
///
/// Once an eighth of the first region is used, the memory is growing: the next
/// region is then mapped ahead of need, and the pages of its first half and of the
/// first region's untouched rest are brought in by a helper thread (the second half of
/// a region once it is in use, with the first half of the next one), so that the system's clearing of fresh pages (most of the cost of making
/// entities by the hundred thousand) runs on another core. The helper only asks the
/// system for the pages and never writes them; at most one region waits ahead.
class GxBulkRegions {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  /// `fillAhead` false keeps every region fresh until it is used (no helper thread).
  explicit GxBulkRegions(std::size_t regionSize = std::size_t{32} << 20, bool fillAhead = true);
  ~GxBulkRegions();
  GxBulkRegions(const GxBulkRegions&) = delete;
  GxBulkRegions& operator=(const GxBulkRegions&) = delete;

  /// `size` bytes aligned to `align` (a power of two up to the huge page); a request
  /// larger than a region gets a region of its own. Throws std::bad_alloc.
  void* Take(std::size_t size, std::size_t align);
  /// Bytes of the regions pieces are taken from so far (a region waiting ahead is
  /// not counted until it is used).
  std::size_t Reserved() const { return m_reserved; }
  /// True when `p` lies in one of the regions (tests).
  bool Owns(const void* p) const;
  /// True while a region is mapped ahead of need (tests).
  bool HasRegionAhead() const { return m_ahead.base != nullptr; }

 private:
  struct Region {
    char* base;
    std::size_t size;
  };
  // A region of at least `size` bytes, aligned to the huge page, entered in m_regions.
  Region Map(std::size_t size);
  // The same, not entered: the caller keeps it.
  Region MapLoose(std::size_t size);
  void Unmap(const Region& r);
  // A shared region to take pieces from: the one waiting ahead when there is one,
  // and the next one is then mapped and filled ahead.
  Region NextShared();
  // Maps the next region and has the helper bring its pages in (after those of
  // `rest`, a part of the region in use), unless one waits already.
  void StartAhead(Region rest = {nullptr, 0});
  // Share of the first region used before filling ahead starts.
  static constexpr std::size_t kFirstFillShare = 8;
  // Waits until the helper has ended (it ends early once m_stopFilling is set).
  void WaitForAhead();

  std::size_t m_regionSize;
  bool m_fillAhead;
  std::vector<Region> m_regions;
  std::size_t m_sharedCount = 0;
  // Taking pieces past this address starts filling the next region ahead.
  char* m_fillMark = nullptr;
  Region m_ahead{nullptr, 0};
  std::thread m_filler;
  std::atomic<bool> m_stopFilling{false};
  char* m_next = nullptr;
  char* m_end = nullptr;
  std::size_t m_reserved = 0;
};

/// Objects of sizes up to kMaxSize in classes 16 bytes apart, each class with its own
/// free list; larger ones go to the ordinary heap. Freed memory is kept for the next
/// object of its class, not given back to the system. Thread-safe.
class GxObjectHeap {
 public:
  static constexpr std::size_t kMaxSize = 2048;
  static constexpr std::size_t kStep = 16;

  GxObjectHeap() = default;
  GxObjectHeap(const GxObjectHeap&) = delete;
  GxObjectHeap& operator=(const GxObjectHeap&) = delete;

  /// Throws std::bad_alloc.
  void* Allocate(std::size_t size);
  /// `size` must be the size it was allocated with; null does nothing.
  void Free(void* p, std::size_t size);
  /// Frees n objects under one lock, as n calls of Free with the same sizes would (a
  /// drawing closing frees its entities a batch at a time).
  void FreeMany(void* const* objects, const std::size_t* sizes, std::size_t n);
  /// Objects handed out and not yet freed, of the classes kept here.
  std::size_t InUseCount() const;

 private:
  static constexpr std::size_t kClasses = kMaxSize / kStep;
  // Objects of a class are carved from runs of this many bytes.
  static constexpr std::size_t kRun = std::size_t{64} << 10;
  struct FreeItem {
    FreeItem* next;
  };
  // Puts an object of a kept size on its class's free list; the lock is held.
  void PushFreeLocked(void* p, std::size_t size);

  mutable std::mutex m_lock;
  GxBulkRegions m_regions;
  FreeItem* m_free[kClasses] = {};
  char* m_runNext[kClasses] = {};
  char* m_runEnd[kClasses] = {};
  std::size_t m_inUse = 0;
};

}  // namespace gx
