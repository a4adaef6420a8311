#include "engine/core/bulk_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using gx::GxBulkRegions;
using gx::GxObjectHeap;

bool Aligned(const void* p, std::size_t to) { return reinterpret_cast<std::uintptr_t>(p) % to == 0; }

TEST(BulkRegions, HandsOutAlignedPiecesThatDoNotOverlap) {
  GxBulkRegions regions(std::size_t{4} << 20);
  struct Piece {
    char* p;
    std::size_t size;
  };
  std::vector<Piece> pieces;
  const std::size_t sizes[] = {1, 24, 120 * 4096, 3 << 20, 64 << 10, 7};
  const std::size_t aligns[] = {1, 8, 16, 64, 4096, GxBulkRegions::kHugePage};
  for (int round = 0; round < 8; ++round) {
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const std::size_t size = sizes[i];
      const std::size_t align = aligns[(i + round) % std::size(aligns)];
      auto* p = static_cast<char*>(regions.Take(size, align));
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(Aligned(p, align)) << size << " at " << align;
      EXPECT_TRUE(regions.Owns(p) && regions.Owns(p + size - 1));
      std::memset(p, round + 1, size);  // every byte is usable
      pieces.push_back({p, size});
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (std::size_t j = i + 1; j < pieces.size(); ++j)
      EXPECT_TRUE(pieces[i].p + pieces[i].size <= pieces[j].p || pieces[j].p + pieces[j].size <= pieces[i].p)
          << i << " and " << j;
  // What one piece was given still holds after the others were written.
  EXPECT_EQ(pieces.back().p[0], 8);
  int local = 0;
  EXPECT_FALSE(regions.Owns(&local));
  EXPECT_THROW(regions.Take(8, 3), std::bad_alloc);
}

TEST(ObjectHeap, GivesDistinctAlignedObjectsAndCountsThem) {
  GxObjectHeap heap;
  std::vector<std::pair<void*, std::size_t>> objects;
  std::set<void*> seen;
  const std::size_t sizes[] = {1, 16, 17, 200, 232, 1000, GxObjectHeap::kMaxSize, GxObjectHeap::kMaxSize + 1, 9000};
  for (int round = 0; round < 500; ++round) {
    for (std::size_t size : sizes) {
      void* p = heap.Allocate(size);
      ASSERT_TRUE(seen.insert(p).second) << "handed out twice: size " << size;
      EXPECT_TRUE(Aligned(p, alignof(std::max_align_t)));
      std::memset(p, 0x5A, size);
      objects.emplace_back(p, size);
    }
  }
  EXPECT_EQ(heap.InUseCount(), objects.size());
  for (std::size_t i = 0; i < objects.size(); i += 2) heap.Free(objects[i].first, objects[i].second);
  EXPECT_EQ(heap.InUseCount(), objects.size() / 2);
  // The objects still held kept their bytes through the others' return.
  for (std::size_t i = 1; i < objects.size(); i += 2) {
    const auto* bytes = static_cast<const unsigned char*>(objects[i].first);
    for (std::size_t b = 0; b < objects[i].second; ++b) ASSERT_EQ(bytes[b], 0x5A);
  }
  heap.Free(nullptr, 100);
  for (std::size_t i = 1; i < objects.size(); i += 2) heap.Free(objects[i].first, objects[i].second);
  EXPECT_EQ(heap.InUseCount(), 0u);
}

#if !defined(__SANITIZE_ADDRESS__)
// A returned object's memory serves the next object of its size class, not another class.
TEST(ObjectHeap, ReusesMemoryWithinASizeClass) {
  GxObjectHeap heap;
  void* a = heap.Allocate(200);
  heap.Free(a, 200);
  void* small = heap.Allocate(40);
  EXPECT_NE(small, a);
  void* b = heap.Allocate(195);  // the same 16-byte class as 200
  EXPECT_EQ(b, a);
  heap.Free(b, 195);
  heap.Free(small, 40);
}
#endif

}  // namespace
