/*
 * Exercises an owning linked list with items that log their value when destroyed, so both the link
 * order and the moment of deletion can be checked. Tests fill the list with small integers, run
 * operations on it, then compare a walk in each direction, the end links and the count with an
 * expected vector. Some case tables refill the list for every case; others carry its state from
 * one case to the next, so the order of their rows matters. The fixture's list and deletion log
 * are shared by its helpers.
 */
#include "shared/util/qv_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An item that records its destruction, so tests see what the list deleted and when.
struct Item : CQvObject {
  // The key is a field of the base class, which a member initializer cannot name, so the body sets
  // it.
  Item(int v, int64_t k, std::vector<int>* log) : value(v), log(log) { key = k; }
  ~Item() override {
    if (log) log->push_back(value);
  }
  int value;
  // Not owned; it must outlive the item. Null means the destruction is not recorded.
  std::vector<int>* log;
};

struct ListFixture : ::testing::Test {
  std::vector<int> deleted;  // declared first: the list's items write to it while it dies
  CQvList list;

  // The list owns the item; the returned pointer is for comparing and addressing it and dangles
  // once the list deletes it. Items added without a key get key 0, which DeleteKeyZero matches.
  Item* Add(int value, int64_t key = 0) {
    return list.Append(std::make_unique<Item>(value, key, &deleted));
  }
  std::vector<int> Values() const {
    std::vector<int> out;
    // The cast holds because the fixture's list is given Item objects only.
    for (CQvObject* p : list) out.push_back(static_cast<Item*>(p)->value);
    return out;
  }
  std::vector<int> ValuesBackwards() const {
    std::vector<int> out;
    // Follows the back links alone, so a list whose forward links are right but whose back links
    // are not still fails the comparison.
    for (CQvObject* p = list.Tail(); p; p = p->Prev()) out.push_back(static_cast<Item*>(p)->value);
    return out;
  }
  // Walks both ways and checks head/tail ends, so a broken link shows at once.
  void ExpectOrder(const std::vector<int>& expected) {
    EXPECT_EQ(Values(), expected);
    std::vector<int> back(expected.rbegin(), expected.rend());
    EXPECT_EQ(ValuesBackwards(), back);
    if (expected.empty()) {
      EXPECT_EQ(list.Head(), nullptr);
      EXPECT_EQ(list.Tail(), nullptr);
    } else {
      EXPECT_EQ(list.Head()->Prev(), nullptr);
      EXPECT_EQ(list.Tail()->Next(), nullptr);
    }
    EXPECT_EQ(list.Count(), expected.size());
  }
  // -1 means that nothing is current, so a test that also uses -1 as an item value cannot tell the
  // two apart by this.
  int CurrentValue() const { return list.Current() ? static_cast<Item*>(list.Current())->value : -1; }
};

TEST_F(ListFixture, EmptyListHasNoHeadTailOrCurrent) {
  ExpectOrder({});
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.DeleteFirst());
  EXPECT_FALSE(list.DeleteLast());
  // With no items there is no end to relink; both calls must leave head and tail null, which the
  // second ExpectOrder checks.
  list.Reverse();
  list.RotateFirstToLast();
  ExpectOrder({});
}

TEST_F(ListFixture, AppendMakesTailAndCurrent) {
  Item* a = Add(1);
  EXPECT_EQ(list.Head(), a);
  EXPECT_EQ(list.Current(), a);
  Item* b = Add(2);
  EXPECT_EQ(list.Tail(), b);
  EXPECT_EQ(list.Current(), b);
  EXPECT_EQ(list.Head(), a);
  ExpectOrder({1, 2});
}

TEST_F(ListFixture, InsertBeforeAndAfterPlaceItems) {
  Item* a = Add(1);
  Item* c = Add(3);
  struct Case {
    const char* name;
    std::function<void()> op;
    std::vector<int> expected;
  };
  // The rows build on each other and must run in this order: the list starts as 1, 3 and each row
  // adds one item. A null anchor means opposite ends for the two calls: before null puts 4 at the
  // tail, after null puts -1 at the head. The lambdas look up list.Tail() when they run, so the
  // row for 5 finds 4 there.
  const std::vector<Case> cases = {
      {"before a middle item", [&] { list.InsertBefore(c, std::make_unique<Item>(2, 0, &deleted)); }, {1, 2, 3}},
      {"before null appends", [&] { list.InsertBefore(nullptr, std::make_unique<Item>(4, 0, &deleted)); }, {1, 2, 3, 4}},
      {"before the head", [&] { list.InsertBefore(a, std::make_unique<Item>(0, 0, &deleted)); }, {0, 1, 2, 3, 4}},
      {"after null becomes head", [&] { list.InsertAfter(nullptr, std::make_unique<Item>(-1, 0, &deleted)); }, {-1, 0, 1, 2, 3, 4}},
      {"after the tail appends", [&] { list.InsertAfter(list.Tail(), std::make_unique<Item>(5, 0, &deleted)); }, {-1, 0, 1, 2, 3, 4, 5}},
      {"after a middle item", [&] { list.InsertAfter(c, std::make_unique<Item>(33, 0, &deleted)); }, {-1, 0, 1, 2, 3, 33, 4, 5}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    tc.op();
    ExpectOrder(tc.expected);
  }
  // Item 5 went in after the tail and became current; 33 came later, between 3 and 4, and did not
  // take over.
  EXPECT_EQ(CurrentValue(), 5);  // only appends move "current"
}

TEST_F(ListFixture, RefusesItemsItDoesNotHoldAndItemsOfOtherLists) {
  Item* a = Add(1);
  CQvList other;
  Item* foreign = other.Append(std::make_unique<Item>(9, 0, nullptr));
  // A refused raw pointer must stay with its owner, otherwise two lists would delete the same
  // item; the count of `other` below confirms it.
  EXPECT_EQ(list.Append(foreign), nullptr);                        // owned elsewhere
  // The anchor is foreign, so the insert fails, but the caller has already given up the new item
  // through its unique_ptr. It has to die with the call, which logs 2.
  EXPECT_EQ(list.InsertBefore(foreign, std::make_unique<Item>(2, 0, &deleted)), nullptr);
  EXPECT_EQ(deleted, std::vector<int>{2});                         // refused item freed, not leaked
  EXPECT_FALSE(list.Delete(foreign));
  EXPECT_FALSE(list.Delete(nullptr));
  EXPECT_FALSE(list.MoveAfter(a, foreign));
  EXPECT_FALSE(list.Swap(a, foreign));
  EXPECT_FALSE(list.SetCurrent(foreign));
  EXPECT_EQ(list.Append(static_cast<CQvObject*>(nullptr)), nullptr);
  ExpectOrder({1});
  EXPECT_EQ(other.Count(), 1u);
}

TEST_F(ListFixture, DeleteKeepsHeadTailAndCurrentRight) {
  struct Case {
    const char* name;
    int remove;        // value of the item to delete
    int current;       // value of the current item before
    std::vector<int> expectedOrder;
    int expectedCurrent;
  };
  // Deleting the current item makes its successor current (2 gives 3), or its predecessor when it
  // was the tail (4 gives 3). Deleting another item leaves current alone.
  const std::vector<Case> cases = {
      {"head, current elsewhere", 1, 3, {2, 3, 4}, 3},
      {"tail while current", 4, 4, {1, 2, 3}, 3},
      {"middle while current", 2, 2, {1, 3, 4}, 3},
      {"head while current", 1, 1, {2, 3, 4}, 2},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    list.DeleteAll();
    std::vector<Item*> items;
    for (int v = 1; v <= 4; ++v) items.push_back(Add(v));
    // Values 1 to 4 sit at indexes 0 to 3, hence the minus one. Adding left 4 current, so the
    // other rows need this call.
    list.SetCurrent(items[tc.current - 1]);
    // DeleteAll above logged the items left from the previous row; clearing here leaves just the
    // deletion under test in the log.
    deleted.clear();
    EXPECT_TRUE(list.Delete(items[tc.remove - 1]));
    // Braces make a vector holding this one value; parentheses would make a vector of that many
    // zeros.
    EXPECT_EQ(deleted, std::vector<int>{tc.remove});
    ExpectOrder(tc.expectedOrder);
    EXPECT_EQ(CurrentValue(), tc.expectedCurrent);
  }
}

TEST_F(ListFixture, DeleteOfTheOnlyItemEmptiesTheList) {
  Add(1);
  EXPECT_TRUE(list.DeleteLast());
  ExpectOrder({});
  EXPECT_EQ(list.Current(), nullptr);
  // Head, tail and current all pointed to the deleted item. An append that still used one of them
  // would link to freed memory.
  Add(2);  // still usable
  ExpectOrder({2});
}

TEST_F(ListFixture, DeleteFirstAndLast) {
  for (int v = 1; v <= 3; ++v) Add(v);
  EXPECT_TRUE(list.DeleteFirst());
  ExpectOrder({2, 3});
  EXPECT_TRUE(list.DeleteLast());
  ExpectOrder({2});
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces. Item 2 is still held, so it is not in the log.
  EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
}

TEST_F(ListFixture, DeleteAllGoesFromTailBackwardsAndListStaysUsable) {
  for (int v = 1; v <= 4; ++v) Add(v);
  list.DeleteAll();
  EXPECT_EQ(deleted, (std::vector<int>{4, 3, 2, 1}));
  ExpectOrder({});
  EXPECT_EQ(list.Current(), nullptr);
  Add(7);
  ExpectOrder({7});
}

TEST_F(ListFixture, DestructorDeletesFromTailBackwards) {
  // Declared outside the block because the items write to it while `local` is destroyed at the
  // closing brace.
  std::vector<int> log;
  {
    CQvList local;
    for (int v = 1; v <= 3; ++v) local.Append(std::make_unique<Item>(v, 0, &log));
  }
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST_F(ListFixture, DeleteByKeyCountsAndKeepsOthers) {
  struct Case {
    const char* name;
    std::vector<int64_t> keys;
    int64_t key;
    int expectedCount;
    std::vector<int> expectedOrder;  // values are the item positions 0..n-1
  };
  // In the fourth row the keys 1, 7, 7, 2, 7 lose positions 1, 2 and 4, which leaves 0 and 3 and a
  // count of 3. Neighbouring matches would expose a walk that skips an item or follows the link of
  // one it has just freed.
  const std::vector<Case> cases = {
      {"none match", {1, 2, 3}, 9, 0, {0, 1, 2}},
      {"all match", {5, 5, 5}, 5, 3, {}},
      {"first and last", {7, 1, 7}, 7, 2, {1}},
      {"runs in the middle", {1, 7, 7, 2, 7}, 7, 3, {0, 3}},
      {"large key", {INT64_MAX, 0, INT64_MAX}, INT64_MAX, 2, {1}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    list.DeleteAll();
    for (std::size_t i = 0; i < tc.keys.size(); ++i) Add(static_cast<int>(i), tc.keys[i]);
    EXPECT_EQ(list.DeleteByKey(tc.key), tc.expectedCount);
    ExpectOrder(tc.expectedOrder);
    // The current item may be among those deleted. The test does not fix which item follows it,
    // only that current never points to one the list no longer holds.
    EXPECT_TRUE(list.Current() == nullptr || list.Contains(list.Current()));
  }
}

TEST_F(ListFixture, DeleteKeyZeroRemovesUnkeyedItems) {
  Add(1, 0);
  Add(2, 5);
  Add(3, 0);
  EXPECT_EQ(list.DeleteKeyZero(), 2);
  ExpectOrder({2});
}

TEST_F(ListFixture, RotateAndReverse) {
  for (int v = 1; v <= 4; ++v) Add(v);
  list.RotateFirstToLast();
  ExpectOrder({2, 3, 4, 1});
  list.Reverse();
  ExpectOrder({1, 4, 3, 2});
  // Adding left 4 current, and both calls only relink items, so current must not follow the
  // position.
  EXPECT_EQ(CurrentValue(), 4);  // still the same item
  list.DeleteAll();
  Add(1);
  // The single item is head and tail at once; rotating must not link it to itself.
  list.RotateFirstToLast();
  list.Reverse();
  ExpectOrder({1});
}

// Compares instead of subtracting, since a difference of two 64-bit keys can overflow or lose its
// sign when cut to int.
int CompareByKey(const CQvObject* a, const CQvObject* b) { return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0); }

TEST_F(ListFixture, SortIsStableAndKeepsLinksRight) {
  struct Case {
    const char* name;
    std::vector<int64_t> keys;  // item i has value i
    std::vector<int> expected;
  };
  // With keys 2, 1, 2, 1, 2 the items 1 and 3 come first and then 0, 2 and 4, each group in its
  // old order. In the last row the tail has the smallest key, so the list's head pointer has to
  // change too.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"one", {4}, {0}},
      {"sorted", {1, 2, 3}, {0, 1, 2}},
      {"reversed", {3, 2, 1}, {2, 1, 0}},
      {"equal keys keep order", {2, 1, 2, 1, 2}, {1, 3, 0, 2, 4}},
      {"all equal", {5, 5, 5, 5}, {0, 1, 2, 3}},
      {"smallest at the tail becomes head", {4, 5, 6, 1}, {3, 0, 1, 2}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    list.DeleteAll();
    for (std::size_t i = 0; i < tc.keys.size(); ++i) Add(static_cast<int>(i), tc.keys[i]);
    // This is the item added last, or null in the empty row; sorting moves items but must not
    // change which one is current.
    CQvObject* current = list.Current();
    list.Sort(CompareByKey);
    ExpectOrder(tc.expected);
    EXPECT_EQ(list.Current(), current);
  }
}

TEST_F(ListFixture, SortTakesALambdaWithState) {
  for (int v : {3, 1, 2}) Add(v);
  int calls = 0;
  // A lambda with a capture does not convert to a plain function pointer, so this also checks that
  // Sort accepts other callables. The count is captured by reference to reach the test.
  list.Sort([&calls](const CQvObject* a, const CQvObject* b) {
    ++calls;
    return static_cast<const Item*>(b)->value - static_cast<const Item*>(a)->value;  // descending
  });
  ExpectOrder({3, 2, 1});
  // The number of comparisons depends on the algorithm, so the test asks only that the lambda was
  // used.
  EXPECT_GT(calls, 0);
}

TEST_F(ListFixture, MoveAfterMoveBeforeAndSwap) {
  std::vector<Item*> it;
  for (int v = 0; v < 5; ++v) it.push_back(Add(v));
  struct Case {
    const char* name;
    std::function<bool()> op;
    bool result;
    std::vector<int> expected;
  };
  // The rows continue from each other's order. it[i] names the item with value i wherever it
  // stands now, so the second neighbour swap passes the later item first. Moving an item onto
  // itself fails, while moving it to where it already is, or swapping it with itself, succeeds
  // without a change.
  const std::vector<Case> cases = {
      {"move head after tail", [&] { return list.MoveAfter(it[0], it[4]); }, true, {1, 2, 3, 4, 0}},
      {"move tail before head", [&] { return list.MoveBefore(it[0], it[1]); }, true, {0, 1, 2, 3, 4}},
      {"move onto itself fails", [&] { return list.MoveAfter(it[2], it[2]); }, false, {0, 1, 2, 3, 4}},
      {"move already in place", [&] { return list.MoveAfter(it[2], it[1]); }, true, {0, 1, 2, 3, 4}},
      {"swap neighbours", [&] { return list.Swap(it[1], it[2]); }, true, {0, 2, 1, 3, 4}},
      {"swap neighbours reversed args", [&] { return list.Swap(it[1], it[2]); }, true, {0, 1, 2, 3, 4}},
      {"swap head and tail", [&] { return list.Swap(it[0], it[4]); }, true, {4, 1, 2, 3, 0}},
      {"swap apart", [&] { return list.Swap(it[1], it[3]); }, true, {4, 3, 2, 1, 0}},
      {"swap tail with middle", [&] { return list.Swap(it[0], it[2]); }, true, {4, 3, 0, 1, 2}},
      {"swap with itself", [&] { return list.Swap(it[3], it[3]); }, true, {4, 3, 0, 1, 2}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.op(), tc.result);
    ExpectOrder(tc.expected);
  }
  // Moves and swaps change links only; the pointers in `it` stay valid throughout for that reason.
  EXPECT_TRUE(deleted.empty());
}

TEST_F(ListFixture, DetachHandsTheItemOverUnlinked) {
  Add(1);
  Item* b = Add(2);
  std::unique_ptr<CQvObject> taken = list.Detach(b);
  // Stops the test on failure, because the following lines dereference `taken`.
  ASSERT_EQ(taken.get(), b);
  EXPECT_EQ(taken->Owner(), nullptr);
  EXPECT_EQ(taken->Next(), nullptr);
  ExpectOrder({1});
  // Item 2 was current and had no successor, so current falls back to 1, as with a deletion.
  EXPECT_EQ(CurrentValue(), 1);
  EXPECT_TRUE(deleted.empty());
  // release() gives up the pointer so that the list becomes the sole owner; keeping it in `taken`
  // as well would delete the item twice.
  EXPECT_NE(list.Append(taken.release()), nullptr);  // can be linked again
  ExpectOrder({1, 2});
}

TEST_F(ListFixture, TakeChainEmptiesTheListAndLeavesTheItemsWalkable) {
  for (int v = 1; v <= 4; ++v) Add(v);
  // From here the caller owns the items, and only their next links lead from one to the other.
  CQvObject* item = list.TakeChain();
  ExpectOrder({});
  EXPECT_EQ(list.Current(), nullptr);
  // Adding before the walk shows that the list no longer touches the chain it gave away.
  Add(9);  // the list works on at once
  ExpectOrder({9});
  std::vector<int> walked;
  while (item) {  // the taker destroys every item, walking their links
    // Read before the delete, as the link dies with the item.
    CQvObject* next = item->Next();
    walked.push_back(static_cast<Item*>(item)->value);
    delete item;
    item = next;
  }
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(CQvList().TakeChain(), nullptr);
}

// Every way of changing which items a list holds changes its number; looking at the
// list does not.
TEST_F(ListFixture, EveryChangeOfTheItemsHeldChangesTheNumber) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this function pointer type, so the list and log come in
    // as arguments.
    void (*change)(CQvList& list, std::vector<int>* log);
  };
  const Case cases[] = {
      {"append", [](CQvList& l, std::vector<int>* log) { l.Append(std::make_unique<Item>(9, 0, log)); }},
      {"insert before", [](CQvList& l, std::vector<int>* log) { l.InsertBefore(l.Tail(), std::make_unique<Item>(9, 0, log)); }},
      {"insert after", [](CQvList& l, std::vector<int>* log) { l.InsertAfter(l.Head(), std::make_unique<Item>(9, 0, log)); }},
      {"delete", [](CQvList& l, std::vector<int>*) { l.Delete(l.Head()->Next()); }},
      {"delete last", [](CQvList& l, std::vector<int>*) { l.DeleteLast(); }},
      {"detach", [](CQvList& l, std::vector<int>*) { (void)l.Detach(l.Head()); }},
      {"delete by key", [](CQvList& l, std::vector<int>*) { l.DeleteByKey(7); }},
      {"delete all", [](CQvList& l, std::vector<int>*) { l.DeleteAll(); }},
      {"take chain", [](CQvList& l, std::vector<int>*) {
         // The chain belongs to the caller now; without this loop its items would leak.
         for (CQvObject* p = l.TakeChain(); p;) {
           CQvObject* next = p->Next();
           delete p;
           p = next;
         }
       }},
      {"take over", [](CQvList& l, std::vector<int>* log) {
         CQvList other;
         other.Append(std::make_unique<Item>(9, 0, log));
         l = std::move(other);
       }},
      {"hand over", [](CQvList& l, std::vector<int>*) { CQvList other(std::move(l)); }},
      // A new order counts too: owners keep the items in list order by the number.
      {"reverse", [](CQvList& l, std::vector<int>*) { l.Reverse(); }},
      {"rotate", [](CQvList& l, std::vector<int>*) { l.RotateFirstToLast(); }},
      {"swap", [](CQvList& l, std::vector<int>*) { l.Swap(l.Head(), l.Tail()); }},
      {"move after", [](CQvList& l, std::vector<int>*) { l.MoveAfter(l.Head(), l.Tail()); }},
      {"sort", [](CQvList& l, std::vector<int>*) { l.Sort(CompareByKey); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.DeleteAll();
    // Key 7 on item 2 gives the delete-by-key row something to remove, and makes the sort row
    // really reorder the list, to 1, 3, 2.
    for (int v = 1; v <= 3; ++v) Add(v, v == 2 ? 7 : 0);
    // Taken after the refill, since emptying and adding change the number as well.
    const uint64_t before = list.Changes();
    // Looking changes nothing.
    (void)list.Count();
    (void)list.Contains(list.Head());
    list.SetCurrent(list.Tail());
    for (CQvObject* p : list) (void)p;
    EXPECT_EQ(list.Changes(), before);
    c.change(list, &deleted);
    // Only a difference is required, not a step of one, so an operation may count several times.
    EXPECT_NE(list.Changes(), before);
  }
}

TEST_F(ListFixture, MoveConstructionTakesItemsOver) {
  for (int v = 1; v <= 3; ++v) Add(v);
  // Each item stores its owner, so the move has to repoint them all; otherwise Contains and Delete
  // on the new list would refuse items it holds.
  CQvList moved(std::move(list));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(moved.Count(), 3u);
  EXPECT_TRUE(moved.Contains(moved.Head()));
  EXPECT_TRUE(moved.Delete(moved.Tail()));
  EXPECT_EQ(deleted, std::vector<int>{3});
}

TEST(QvObject, CopyTakesFieldsButNoLinks) {
  CQvList list;
  auto* a = list.Append(std::make_unique<CQvObject>(3, 15349, 42));
  // A second item gives the first a non-null next link, so the null link in the copy proves that
  // links are not copied.
  list.Append(std::make_unique<CQvObject>());
  CQvObject copy(*a);
  EXPECT_EQ(copy.kind, 3);
  EXPECT_EQ(copy.signature, 15349);
  EXPECT_EQ(copy.key, 42);
  EXPECT_EQ(copy.Next(), nullptr);
  EXPECT_EQ(copy.Owner(), nullptr);
}

}  // namespace
