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

// Growth by the region: the next region waits ahead once an eighth of the first is used,
// pieces then come from it unharmed, and a region waiting ahead (its helper perhaps
// still at work) goes with the object.
TEST(BulkRegions, FillsTheNextRegionAheadOnceGrowing) {
  constexpr std::size_t kRegion = std::size_t{4} << 20;
  constexpr std::size_t kPiece = std::size_t{256} << 10;
  struct Case {
    bool fillAhead;
    std::size_t pieces;  // taken before the check
    bool ahead;          // a region waits ahead afterwards
    std::size_t reserved;
  };
  const Case cases[] = {
      {true, 0, false, 0},
      {true, 1, false, kRegion},    // under an eighth of the first region
      {true, 2, true, kRegion},     // an eighth of it
      {true, 16, true, kRegion},    // all of it, the next not yet needed
      {true, 17, true, 2 * kRegion},  // the one ahead taken, a third waits
      {true, 40, true, 3 * kRegion},
      {false, 40, false, 3 * kRegion},
  };
  for (const Case& c : cases) {
    GxBulkRegions regions(kRegion, c.fillAhead);
    std::vector<char*> pieces;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      auto* p = static_cast<char*>(regions.Take(kPiece, 64));
      ASSERT_TRUE(regions.Owns(p) && regions.Owns(p + kPiece - 1));
      std::memset(p, static_cast<int>(i + 1), kPiece);
      pieces.push_back(p);
    }
    EXPECT_EQ(regions.HasRegionAhead(), c.ahead) << c.pieces << " pieces, fill ahead " << c.fillAhead;
    EXPECT_EQ(regions.Reserved(), c.reserved) << c.pieces << " pieces, fill ahead " << c.fillAhead;
    // What each piece was given still holds: bringing the next region's pages in
    // wrote nothing into the pieces handed out.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i][0], static_cast<char>(i + 1)) << i;
      EXPECT_EQ(pieces[i][kPiece - 1], static_cast<char>(i + 1)) << i;
    }
  }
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

// Objects returned together are returned as one at a time would be: each class's
// memory serves again, large objects go back to the ordinary heap, null is passed over.
TEST(ObjectHeap, FreeingABatchCountsAndReusesAsSingleFrees) {
  GxObjectHeap heap;
  const std::size_t sizes[] = {0, 16, 200, 368, GxObjectHeap::kMaxSize, GxObjectHeap::kMaxSize + 1, 9000};
  std::vector<void*> objects;
  std::vector<std::size_t> objectSizes;
  for (int round = 0; round < 40; ++round) {
    for (std::size_t size : sizes) {
      objects.push_back(heap.Allocate(size));
      objectSizes.push_back(size);
    }
  }
  objects.push_back(nullptr);
  objectSizes.push_back(200);
  EXPECT_EQ(heap.InUseCount(), objects.size() - 1);
  heap.FreeMany(objects.data(), objectSizes.data(), objects.size() / 2);
  EXPECT_EQ(heap.InUseCount(), objects.size() - 1 - objects.size() / 2);
  heap.FreeMany(objects.data() + objects.size() / 2, objectSizes.data() + objects.size() / 2,
                objects.size() - objects.size() / 2);
  heap.FreeMany(nullptr, nullptr, 0);
  EXPECT_EQ(heap.InUseCount(), 0u);
  std::set<void*> again;
  std::vector<void*> made;
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
    void* p = heap.Allocate(objectSizes[i]);
    ASSERT_TRUE(again.insert(p).second) << "handed out twice: size " << objectSizes[i];
    std::memset(p, 0x5A, objectSizes[i]);
    made.push_back(p);
  }
#if !defined(__SANITIZE_ADDRESS__)
  // Without the checked heap the kept classes gave their memory back: it serves again.
  std::size_t reused = 0;
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) reused += again.count(objects[i]);
  EXPECT_GE(reused, 40u * 5);
#endif
  heap.FreeMany(made.data(), objectSizes.data(), made.size());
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
