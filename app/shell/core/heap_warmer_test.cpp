#include "app/shell/core/heap_warmer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Pages of [from, from + length) that are in memory.
std::size_t ResidentPages(const char* from, std::size_t length) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((length + page - 1) / page);
  if (mincore(const_cast<char*>(from), length, in.data()) != 0) return 0;
  std::size_t count = 0;
  for (unsigned char c : in) count += c & 1;
  return count;
}

// Waits up to two seconds for every page of the range to be in memory.
bool BecomesResident(const char* from, std::size_t length) {
  const std::size_t pages = length / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < 400; ++i) {
    if (ResidentPages(from, length) == pages) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A mapping nobody has touched, standing in for the heap above its break.
struct FreshMapping {
  explicit FreshMapping(std::size_t size) : size(size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    base = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~FreshMapping() {
    if (base) munmap(base, size);
  }
  char* base = nullptr;
  std::size_t size;
};

}  // namespace

TEST(HeapWarmerTest, BringsInWhatLiesBelowTheEndAsItMovesAndNothingBeyond) {
  FreshMapping m(64 * kMiB);
  ASSERT_NE(m.base, nullptr);
  std::atomic<char*> end{m.base + 8 * kMiB};
  {
    CHeapWarmer warmer(m.base, [&end] { return end.load(); });
    ASSERT_TRUE(warmer.Running());
    EXPECT_TRUE(BecomesResident(m.base, 8 * kMiB));
    // The heap grows: the new part is brought in too, without anyone touching it.
    end = m.base + 24 * kMiB;
    EXPECT_TRUE(BecomesResident(m.base + 8 * kMiB, 16 * kMiB));
    // The pages are in before the call that brought them returns and is counted.
    for (int i = 0; i < 400 && warmer.WarmedBytes() < 24 * kMiB; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(warmer.WarmedBytes(), 24 * kMiB);
  }
  EXPECT_EQ(ResidentPages(m.base + 24 * kMiB, 40 * kMiB), 0u) << "pages beyond the end were brought in";
  // What was there stays as it was: brought-in pages read as zeros.
  for (std::size_t at = 0; at < 24 * kMiB; at += 4096) ASSERT_EQ(m.base[at], 0) << at;
}

TEST(HeapWarmerTest, KeepsWhatTheOwnerWritesWhileWarming) {
  FreshMapping m(32 * kMiB);
  ASSERT_NE(m.base, nullptr);
  std::atomic<char*> end{m.base + 32 * kMiB};
  {
    CHeapWarmer warmer(m.base, [&end] { return end.load(); });
    for (std::size_t at = 0; at < 32 * kMiB; at += 4096) m.base[at] = static_cast<char>(1 + at / 4096 % 100);
  }
  for (std::size_t at = 0; at < 32 * kMiB; at += 4096) {
    ASSERT_EQ(m.base[at], static_cast<char>(1 + at / 4096 % 100)) << at;
  }
}

TEST(HeapWarmerTest, StartsAgainWhereTheEndWentBackTo) {
  FreshMapping m(32 * kMiB);
  ASSERT_NE(m.base, nullptr);
  std::atomic<char*> end{m.base + 4 * kMiB};
  CHeapWarmer warmer(m.base, [&end] { return end.load(); });
  ASSERT_TRUE(BecomesResident(m.base, 4 * kMiB));
  // The heap is given back, the pages with it, and then grows again.
  end = m.base + 2 * kMiB;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(madvise(m.base + 2 * kMiB, 30 * kMiB, MADV_DONTNEED), 0);
  end = m.base + 12 * kMiB;
  EXPECT_TRUE(BecomesResident(m.base + 2 * kMiB, 10 * kMiB));
}

TEST(HeapWarmerTest, WarmsTheHeapsFreshPagesBeforeTheyAreUsed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator does not grow the program break";
#else
  CHeapWarmer warmer;
  ASSERT_TRUE(warmer.Running());
  // Below the mapping threshold the warmer sets, so it comes from the heap; malloc
  // writes only its header and the next chunk's, so the middle is never touched here.
  char* block = static_cast<char*>(std::malloc(24 * kMiB));
  ASSERT_NE(block, nullptr);
  const std::size_t page = 4096;
  char* middle = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + 2 * kMiB) & ~(page - 1));
  EXPECT_TRUE(BecomesResident(middle, 16 * kMiB));
  std::free(block);
#endif
}
