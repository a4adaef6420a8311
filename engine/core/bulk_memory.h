#pragma once
// Memory for engine objects made by the hundred thousand (entities, polyline
// vertices). Opening a large board made about half a million entities and two
// million vertices, and half of that time went to first touches of fresh 4 KiB
// pages, each one a page fault. Here memory comes from the system in large regions
// that ask for huge pages, so a fault brings in 2 MiB at a time.

#include <cstddef>
#include <mutex>
#include <vector>

namespace gx {

/// Hands out pieces of large regions and never takes single pieces back; all of it
/// goes when the object goes. Not locked: its owner locks.
class GxBulkRegions {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  explicit GxBulkRegions(std::size_t regionSize = std::size_t{32} << 20);
  ~GxBulkRegions();
  GxBulkRegions(const GxBulkRegions&) = delete;
  GxBulkRegions& operator=(const GxBulkRegions&) = delete;

  /// `size` bytes aligned to `align` (a power of two up to the huge page); a request
  /// larger than a region gets a region of its own. Throws std::bad_alloc.
  void* Take(std::size_t size, std::size_t align);
  /// Bytes taken from the system so far.
  std::size_t Reserved() const { return m_reserved; }
  /// True when `p` lies in one of the regions (tests).
  bool Owns(const void* p) const;

 private:
  struct Region {
    char* base;
    std::size_t size;
  };
  // A region of at least `size` bytes, aligned to the huge page.
  Region Map(std::size_t size);

  std::size_t m_regionSize;
  std::vector<Region> m_regions;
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
