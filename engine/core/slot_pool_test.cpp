#include "engine/core/slot_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using gx::GxSlotPool;

TEST(SlotPool, AnswersInUseOnlyForTheStartOfAHandedOutSlot) {
  GxSlotPool pool(72, 8);
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  std::int64_t onStack = 0;
  struct Case {
    const char* what;
    const void* p;
    bool inUse;
  };
  const Case cases[] = {
      {"first slot", a, true},
      {"second slot", b, true},
      {"inside a slot", static_cast<char*>(a) + 8, false},
      {"free slot of the same block", static_cast<char*>(a) + 3 * pool.SlotSize(), false},
      {"foreign address", &onStack, false},
      {"null", nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pool.IsInUse(c.p), c.inUse) << c.what;
  EXPECT_EQ(pool.InUseCount(), 2u);
  pool.Free(a);
  EXPECT_FALSE(pool.IsInUse(a));
  EXPECT_TRUE(pool.IsInUse(b));
  EXPECT_EQ(pool.InUseCount(), 1u);
}

TEST(SlotPool, FreeingTwiceOrAForeignAddressChangesNothing) {
  GxSlotPool pool(40, 8);
  void* a = pool.Allocate();
  pool.Free(a);
  pool.Free(a);
  std::int64_t onStack = 0;
  pool.Free(&onStack);
  pool.Free(nullptr);
  EXPECT_EQ(pool.InUseCount(), 0u);
  // A slot freed twice must not be handed out twice.
  void* x = pool.Allocate();
  void* y = pool.Allocate();
  EXPECT_NE(x, y);
}

// A batch return is the same as returning each slot in turn: foreign, null and
// already freed addresses change nothing, and every freed slot's old token is dead.
TEST(SlotPool, FreeManyReturnsEachSlotOnceAndSkipsWhatIsNotInUse) {
  GxSlotPool pool(40, 8);
  std::vector<void*> slots(5000);
  pool.AllocateMany(slots.size(), slots.data());
  std::uint32_t slot = 0, generation = 0;
  ASSERT_TRUE(pool.TokenOf(slots[4500], slot, generation));
  pool.Free(slots[3]);
  std::int64_t onStack = 0;
  std::vector<void*> batch(slots.begin(), slots.begin() + 4600);
  batch.push_back(slots[3]);  // freed already
  batch.push_back(&onStack);
  batch.push_back(nullptr);
  batch.push_back(slots[10]);  // twice in one batch
  pool.FreeMany(batch.data(), batch.size());
  EXPECT_EQ(pool.InUseCount(), 400u);
  EXPECT_FALSE(pool.IsInUse(slots[0]));
  EXPECT_TRUE(pool.IsInUse(slots[4600]));
  EXPECT_EQ(pool.SlotOf(slot, generation), nullptr);
  std::set<void*> again;
  for (int i = 0; i < 4600; ++i) again.insert(pool.Allocate());
  EXPECT_EQ(again.size(), 4600u) << "a slot was handed out twice";
  EXPECT_EQ(again.count(slots[4600]), 0u);
}

TEST(SlotPool, ManyBlocksGiveDistinctAlignedSlotsAndReuseFreedOnes) {
  GxSlotPool pool(72, 16);
  std::vector<void*> slots;
  std::set<void*> distinct;
  for (int i = 0; i < 10000; ++i) {  // more than two blocks
    void* p = pool.Allocate();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    slots.push_back(p);
    distinct.insert(p);
  }
  EXPECT_EQ(distinct.size(), slots.size());
  EXPECT_EQ(pool.InUseCount(), 10000u);
  for (std::size_t i = 0; i < slots.size(); i += 2) pool.Free(slots[i]);
  EXPECT_EQ(pool.InUseCount(), 5000u);
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(pool.IsInUse(slots[i]), i % 2 == 1) << i;
  void* again = pool.Allocate();
  EXPECT_TRUE(distinct.count(again));  // a freed slot, not a new block
}

// The pool remembers the block it found last: answers must not depend on which
// block a query or a free hit before.
TEST(SlotPool, AnswersStayExactWhenQueriesHopBetweenBlocks) {
  GxSlotPool pool(72, 8);
  std::vector<void*> slots;
  for (int i = 0; i < 9000; ++i) slots.push_back(pool.Allocate());  // three blocks
  const std::size_t hops[] = {0, 8999, 4096, 4095, 1, 8191, 8192, 0, 8999};
  for (std::size_t i : hops) {
    EXPECT_TRUE(pool.IsInUse(slots[i])) << i;
    EXPECT_FALSE(pool.IsInUse(static_cast<char*>(slots[i]) + 8)) << i;  // inside a slot
  }
  for (std::size_t i : hops) pool.Free(slots[i]);  // repeats are ignored
  EXPECT_EQ(pool.InUseCount(), 9000u - 7u);
  for (std::size_t i : hops) EXPECT_FALSE(pool.IsInUse(slots[i])) << i;
  EXPECT_TRUE(pool.IsInUse(slots[2]));
  EXPECT_TRUE(pool.IsInUse(slots[8998]));
}

// A batch takes slots as single allocations would, across block ends, and each of
// its slots is then freed and checked on its own.
TEST(SlotPool, BatchesSpanBlocksAndFreeSlotBySlot) {
  GxSlotPool pool(72, 8);
  void* single = pool.Allocate();
  std::vector<void*> batch(5000);  // runs into a second block
  pool.AllocateMany(batch.size(), batch.data());
  pool.AllocateMany(0, nullptr);
  std::set<void*> distinct(batch.begin(), batch.end());
  distinct.insert(single);
  EXPECT_EQ(distinct.size(), batch.size() + 1);
  EXPECT_EQ(pool.InUseCount(), batch.size() + 1);
  for (void* p : batch) ASSERT_TRUE(pool.IsInUse(p));
  // Within a block the slots follow one another, as one allocation at a time gives them.
  EXPECT_EQ(static_cast<char*>(batch[0]), static_cast<char*>(single) + pool.SlotSize());
  EXPECT_EQ(static_cast<char*>(batch[1]), static_cast<char*>(batch[0]) + pool.SlotSize());
  for (std::size_t i = 0; i < batch.size(); i += 2) pool.Free(batch[i]);
  EXPECT_EQ(pool.InUseCount(), batch.size() / 2 + 1);
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(pool.IsInUse(batch[i]), i % 2 == 1) << i;
  std::vector<void*> again(3);
  pool.AllocateMany(again.size(), again.data());
  for (void* p : again) EXPECT_TRUE(distinct.count(p));  // freed slots come back first
}

// A record freed and read again gets its slots back in address order, whichever
// order the free list holds them in.
TEST(SlotPool, ARecycledBatchLiesForwardsInMemory) {
  GxSlotPool pool(72, 8);
  std::vector<void*> first(8), again(8);
  pool.AllocateMany(first.size(), first.data());
  pool.FreeMany(first.data(), first.size());
  pool.AllocateMany(again.size(), again.data());
  EXPECT_EQ(std::set<void*>(again.begin(), again.end()), std::set<void*>(first.begin(), first.end()));
  for (std::size_t i = 1; i < again.size(); ++i)
    EXPECT_EQ(static_cast<char*>(again[i]), static_cast<char*>(again[i - 1]) + pool.SlotSize()) << i;
}

// Freed slots come back as runs, the run freed last first and each from its low end,
// and a run never reaches over a block's end, even where the next block follows in
// memory: every slot handed out is then a distinct slot in use, with a token.
TEST(SlotPool, FreedRunsComeBackLastFirstAndStayInsideTheirBlock) {
  GxSlotPool pool(72, 8);
  std::vector<void*> all(3 * 4096);  // three full blocks
  pool.AllocateMany(all.size(), all.data());
  struct Case {
    const char* what;
    std::size_t first, count;  // indices into `all`, freed in address order
  };
  const Case runs[] = {
      {"end of the first block and start of the second", 4096 - 3, 6},
      {"inside the second block", 5000, 8},
      {"single slot", 100, 1},
      {"end of the second block and start of the third", 2 * 4096 - 2, 4},
  };
  for (const Case& c : runs) pool.FreeMany(all.data() + c.first, c.count);
  EXPECT_EQ(pool.InUseCount(), all.size() - (6 + 8 + 1 + 4));
  for (std::size_t r = std::size(runs); r-- > 0;) {
    const Case& c = runs[r];
    SCOPED_TRACE(c.what);
    std::vector<void*> again(c.count);
    pool.AllocateMany(again.size(), again.data());
    EXPECT_EQ(again, std::vector<void*>(all.begin() + c.first, all.begin() + c.first + c.count));
    for (void* p : again) {
      std::uint32_t slot = 0, generation = 0;
      ASSERT_TRUE(pool.TokenOf(p, slot, generation));
      EXPECT_EQ(pool.SlotOf(slot, generation), p);
    }
  }
  EXPECT_EQ(pool.InUseCount(), all.size());
  // Single frees and allocations take the same way: the slot freed last comes first.
  pool.Free(all[7]);
  pool.Free(all[9000]);
  EXPECT_EQ(pool.Allocate(), all[9000]);
  EXPECT_EQ(pool.Allocate(), all[7]);
  pool.FreeMany(all.data(), all.size());
  EXPECT_EQ(pool.InUseCount(), 0u);
}

// Runs given back by their first slot and length free what FreeMany of the same
// slots would: slots freed already, foreign and null starts are passed over, a run may
// go on into the next block, and every slot's old token dies.
TEST(SlotPool, FreeingRunsIsFreeingTheirSlots) {
  GxSlotPool pool(72, 8);
  std::vector<void*> all(2 * 4096 + 100);
  pool.AllocateMany(all.size(), all.data());
  std::vector<std::uint32_t> slots(all.size()), generations(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_TRUE(pool.TokenOf(all[i], slots[i], generations[i]));
  pool.Free(all[12]);  // inside the first run: freed already
  std::int64_t onStack = 0;
  struct Case {
    std::size_t first, count;
  };
  const Case cases[] = {{10, 8}, {4096 - 5, 10}, {6000, 1}, {2 * 4096 + 50, 50}};
  std::vector<void*> firsts;
  std::vector<std::size_t> counts;
  for (const Case& c : cases) {
    firsts.push_back(all[c.first]);
    counts.push_back(c.count);
  }
  firsts.push_back(nullptr);
  counts.push_back(5);
  firsts.push_back(&onStack);
  counts.push_back(1);
  pool.FreeRuns(firsts.data(), counts.data(), firsts.size());
  pool.FreeRuns(firsts.data(), counts.data(), 0);
  std::set<std::size_t> freed;
  for (const Case& c : cases)
    for (std::size_t i = c.first; i < c.first + c.count; ++i) freed.insert(i);
  EXPECT_EQ(pool.InUseCount(), all.size() - freed.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool gone = freed.count(i) != 0 || i == 12;
    ASSERT_EQ(pool.IsInUse(all[i]), !gone) << i;
    ASSERT_EQ(pool.SlotOf(slots[i], generations[i]) == nullptr, gone) << i;
  }
  // Each freed slot is handed out once again, none still in use.
  std::vector<void*> again(freed.size());
  pool.AllocateMany(again.size(), again.data());
  std::set<void*> distinct(again.begin(), again.end());
  EXPECT_EQ(distinct.size(), again.size());
  for (std::size_t i : freed) EXPECT_TRUE(distinct.count(all[i]) != 0 || i == 12) << i;
}

}  // namespace

namespace {

// A slot's number stays; its generation moves on with each free, so the token of a
// freed slot never names the object handed out in it next.
TEST(SlotPool, EachFreeBumpsTheSlotsGenerationSoOldTokensFindNothing) {
  GxSlotPool pool(48, 8);
  void* a = pool.Allocate();
  std::uint32_t slot = 0, generation = 0;
  ASSERT_TRUE(pool.TokenOf(a, slot, generation));
  EXPECT_EQ(pool.SlotOf(slot, generation), a);
  EXPECT_EQ(pool.SlotOf(slot, generation + 1), nullptr);
  pool.Free(a);
  EXPECT_FALSE(pool.TokenOf(a, slot, generation));
  EXPECT_EQ(pool.SlotOf(slot, generation), nullptr);
  void* again = pool.Allocate();
  ASSERT_EQ(again, a);  // last freed, first handed out
  std::uint32_t slot2 = 0, generation2 = 0;
  ASSERT_TRUE(pool.TokenOf(again, slot2, generation2));
  EXPECT_EQ(slot2, slot);
  EXPECT_NE(generation2, generation);
  EXPECT_EQ(pool.SlotOf(slot, generation), nullptr);
  EXPECT_EQ(pool.SlotOf(slot2, generation2), again);
  EXPECT_EQ(pool.SlotOf(1u << 29, 1), nullptr);  // no such block
  std::int64_t onStack = 0;
  EXPECT_FALSE(pool.TokenOf(&onStack, slot, generation));
}

// A caller that remembers an object's slot number checks it without a search: the
// answer holds only for that slot, in use, starting at that address.
TEST(SlotPool, AKnownSlotNumberGivesTheGenerationOnlyForItsOwnObject) {
  GxSlotPool pool(48, 8);
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  std::uint32_t slotA = 0, generationA = 0, slotB = 0, generationB = 0;
  ASSERT_TRUE(pool.TokenOf(a, slotA, generationA));
  ASSERT_TRUE(pool.TokenOf(b, slotB, generationB));
  std::uint32_t generation = 0;
  EXPECT_TRUE(pool.TokenAt(slotA, a, generation));
  EXPECT_EQ(generation, generationA);
  EXPECT_FALSE(pool.TokenAt(slotB, a, generation));  // another slot
  EXPECT_FALSE(pool.TokenAt(1u << 29, a, generation));  // no such block
  pool.Free(a);
  EXPECT_FALSE(pool.TokenAt(slotA, a, generation));  // freed
  void* again = pool.Allocate();
  ASSERT_EQ(again, a);
  ASSERT_TRUE(pool.TokenAt(slotA, again, generation));
  EXPECT_NE(generation, generationA);
  pool.Free(again);
  pool.Free(b);
}

TEST(SlotPool, SlotNumbersAreDistinctAcrossBlocks) {
  GxSlotPool pool(32, 8);
  std::set<std::uint32_t> numbers;
  std::vector<void*> slots(9000);
  pool.AllocateMany(slots.size(), slots.data());
  for (void* p : slots) {
    std::uint32_t slot = 0, generation = 0;
    ASSERT_TRUE(pool.TokenOf(p, slot, generation));
    EXPECT_TRUE(numbers.insert(slot).second);
    EXPECT_EQ(pool.SlotOf(slot, generation), p);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the pool stays on and a free slot is poisoned: a use of a
// freed vertex is still reported, and a slot handed out again is usable.
TEST(SlotPool, FreeSlotsArePoisonedAndTakenSlotsAreNot) {
  GxSlotPool pool(64, 8);
  void* a = pool.Allocate();
  EXPECT_FALSE(__asan_address_is_poisoned(a));
  static_cast<unsigned char*>(a)[63] = 1;
  void* neighbour = static_cast<unsigned char*>(a) + pool.SlotSize();
  EXPECT_TRUE(__asan_address_is_poisoned(neighbour));  // never handed out
  pool.Free(a);
  EXPECT_TRUE(__asan_address_is_poisoned(a));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<unsigned char*>(a) + 63));
  void* b = pool.Allocate();
  ASSERT_EQ(b, a);
  EXPECT_FALSE(__asan_address_is_poisoned(static_cast<unsigned char*>(b) + 63));
  std::vector<void*> many(5000);
  pool.AllocateMany(many.size(), many.data());
  for (void* p : many) ASSERT_FALSE(__asan_address_is_poisoned(p));
}
#endif

}  // namespace
