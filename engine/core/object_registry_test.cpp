#include "engine/core/object_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/object_markers.h"
#include "shared/util/qv_object.h"

namespace {

using gx::ObjectKind;

// Stand-ins for engine classes: each registers itself the way the real classes do.
struct FakeEntity : CQvObject {
  explicit FakeEntity(std::int16_t type) : CQvObject(type, gx::kSigEntity) { gx::RegisterObject(ObjectKind::kEntity, this); }
  ~FakeEntity() override { gx::UnregisterObject(ObjectKind::kEntity, this); }
};

struct FakeRecord : CQvObject {
  explicit FakeRecord(std::int16_t recordKind) : CQvObject(recordKind, gx::kSigTableRecord) {}
  gx::RegistryEntry entry{ObjectKind::kTableRecord, this};
};

struct FakeDrawing {
  virtual ~FakeDrawing() = default;
  std::int32_t marker = gx::kMarkDrawing;
  gx::RegistryEntry entry{ObjectKind::kDrawing, this};
};

struct FakeEvent {
  std::int32_t marker = gx::kMarkEvent;
  int id = 105;
};

struct FakePointBuffer : CQvObject {
  FakePointBuffer() : CQvObject(0, 0, gx::kKeyPointBuffer) {}
};

TEST(ObjectRegistry, RefusesNullForeignDeletedAndWrongKindHandles) {
  auto layer = std::make_unique<FakeRecord>(gx::kRecLayer);
  auto block = std::make_unique<FakeRecord>(gx::kRecBlock);
  auto drawing = std::make_unique<FakeDrawing>();
  auto circle = std::make_unique<FakeEntity>(103);
  std::int64_t foreign[4] = {0, 2009, 15349, 20090213};

  struct Case {
    const char* what;
    ObjectKind kind;
    const void* handle;
    int subKind;
    bool valid;
  };
  const Case cases[] = {
      {"layer as layer", ObjectKind::kTableRecord, layer.get(), gx::kRecLayer, true},
      {"layer as any record", ObjectKind::kTableRecord, layer.get(), gx::kAnySubKind, true},
      {"block as layer", ObjectKind::kTableRecord, block.get(), gx::kRecLayer, false},
      {"block as block", ObjectKind::kTableRecord, block.get(), gx::kRecBlock, true},
      {"null record", ObjectKind::kTableRecord, nullptr, gx::kAnySubKind, false},
      {"foreign memory as record", ObjectKind::kTableRecord, foreign, gx::kAnySubKind, false},
      {"foreign memory as drawing", ObjectKind::kDrawing, foreign, gx::kAnySubKind, false},
      {"drawing", ObjectKind::kDrawing, drawing.get(), gx::kAnySubKind, true},
      {"drawing as entity", ObjectKind::kEntity, drawing.get(), gx::kAnySubKind, false},
      {"record as drawing", ObjectKind::kDrawing, layer.get(), gx::kAnySubKind, false},
      {"circle as entity", ObjectKind::kEntity, circle.get(), gx::kAnySubKind, true},
      {"circle as circle", ObjectKind::kEntity, circle.get(), 103, true},
      {"circle as polyline", ObjectKind::kEntity, circle.get(), 102, false},
  };
  for (const Case& c : cases) EXPECT_EQ(gx::IsValidHandle(c.kind, c.handle, c.subKind), c.valid) << c.what;

  const void* deletedDrawing = drawing.get();
  const void* deletedCircle = circle.get();
  drawing.reset();
  circle.reset();
  EXPECT_FALSE(gx::IsLive(ObjectKind::kDrawing, deletedDrawing));
  EXPECT_FALSE(gx::IsValidHandle(ObjectKind::kEntity, deletedCircle));
}

TEST(ObjectRegistry, ChecksTheMarkerOfARegisteredObject) {
  FakeEvent event;
  gx::RegisterObject(ObjectKind::kEventRecord, &event);
  EXPECT_TRUE(gx::IsValidHandle(ObjectKind::kEventRecord, &event));
  event.marker = 0;  // overwritten record: refused although registered
  EXPECT_FALSE(gx::IsValidHandle(ObjectKind::kEventRecord, &event));
  gx::UnregisterObject(ObjectKind::kEventRecord, &event);

  FakePointBuffer buffer;
  gx::RegisterObject(ObjectKind::kPointBuffer, &buffer);
  EXPECT_TRUE(gx::IsValidHandle(ObjectKind::kPointBuffer, &buffer));
  EXPECT_FALSE(gx::IsValidHandle(ObjectKind::kMultipolygon, &buffer));
  buffer.key = gx::kKeyMultipolygon;
  EXPECT_FALSE(gx::IsValidHandle(ObjectKind::kPointBuffer, &buffer));
  gx::UnregisterObject(ObjectKind::kPointBuffer, &buffer);
}

TEST(ObjectRegistry, UnregisteringTwiceOrUnderAnotherKindIsHarmless) {
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  {
    FakeEntity line(101);
    EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + 1);
    gx::UnregisterObject(ObjectKind::kDrawing, &line);  // wrong kind: stays registered
    EXPECT_TRUE(gx::IsLive(ObjectKind::kEntity, &line));
  }
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  int stray = 0;
  gx::UnregisterObject(ObjectKind::kEntity, &stray);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
}

// Reading entries ahead is only for the cache: live objects, their tokens and the
// counts stay as they were, and values that are no object (null, foreign, stale,
// guessed addresses) are passed over.
TEST(ObjectRegistry, PrefetchingEntriesChangesNothing) {
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  auto kept = std::make_unique<FakeEntity>(101);
  auto gone = std::make_unique<FakeEntity>(102);
  void* keptToken = gx::HandleOf(static_cast<const CQvObject*>(kept.get()));
  void* goneToken = gx::HandleOf(static_cast<const CQvObject*>(gone.get()));
  const void* goneAddress = gone.get();
  gone.reset();
  int stray = 0;
  const void* objects[] = {kept.get(), goneAddress, &stray, nullptr, reinterpret_cast<const void*>(std::uintptr_t{0x1000})};
  gx::PrefetchEntries(objects, std::size(objects));
  gx::PrefetchEntries(objects, 0);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + 1);
  EXPECT_TRUE(gx::IsLive(ObjectKind::kEntity, kept.get()));
  EXPECT_FALSE(gx::IsLive(ObjectKind::kEntity, goneAddress));
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, keptToken), kept.get());
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, goneToken), nullptr);
  kept.reset();
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, keptToken), nullptr);
}

// Items forgotten by their slot number answer as unregistered ones do, whatever
// reuses their slots or addresses afterwards, and however the table grows and is
// cleaned meanwhile.
TEST(ObjectRegistry, ItemsForgottenByTheirSlotNumberStayForgotten) {
  constexpr std::size_t kItems = 3000;
  std::vector<CQvObject> items(kItems, CQvObject(101, gx::kSigEntity));
  std::vector<CQvObject> others(kItems, CQvObject(101, gx::kSigEntity));
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  std::vector<void*> tokens;
  for (std::size_t i = 0; i < kItems; ++i) {
    if (i % 10 == 9)
      gx::RegisterObject(ObjectKind::kEntity, &items[i]);  // no slot number kept: looked up
    else
      gx::RegisterItem(ObjectKind::kEntity, &items[i]);
    tokens.push_back(gx::HandleOf(static_cast<const CQvObject*>(&items[i])));
    ASSERT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[i]), &items[i]);
  }
  CQvObject unregistered(101, gx::kSigEntity);
  CQvObject record(3, gx::kSigTableRecord);
  gx::RegisterItem(ObjectKind::kTableRecord, &record);
  std::vector<CQvObject*> batch;
  for (std::size_t i = 0; i < kItems; ++i)
    if (i % 3 != 0) batch.push_back(&items[i]);  // every third stays
  batch.push_back(&items[1]);  // twice, by its slot number
  batch.push_back(&items[19]);  // twice, looked up
  batch.push_back(nullptr);
  batch.push_back(&unregistered);
  batch.push_back(&record);  // another kind: stays
  for (std::size_t at = 0; at < batch.size(); at += 64)
    gx::ForgetItems(ObjectKind::kEntity, batch.data() + at, std::min<std::size_t>(64, batch.size() - at));
  gx::ForgetItems(ObjectKind::kEntity, batch.data(), 0);
  const auto expectForgotten = [&](const char* when, std::size_t othersLive) {
    SCOPED_TRACE(when);
    std::size_t live = 0;
    for (std::size_t i = 0; i < kItems; ++i) {
      const bool kept = i % 3 == 0;
      ASSERT_EQ(gx::IsLive(ObjectKind::kEntity, &items[i]), kept) << i;
      ASSERT_EQ(gx::IsLiveAnyKind(&items[i]), kept) << i;
      ASSERT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[i]) != nullptr, kept) << i;
      // An address the registry does not know comes back as it is.
      if (!kept) {
        ASSERT_EQ(gx::HandleOf(static_cast<const void*>(&items[i])), &items[i]) << i;
      }
      live += kept ? 1 : 0;
    }
    EXPECT_TRUE(gx::IsLive(ObjectKind::kTableRecord, &record));
    EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + live + othersLive);
  };
  expectForgotten("after the batches", 0);
  // Other objects take the freed slots: the forgotten addresses still name nothing.
  for (CQvObject& o : others) gx::RegisterItem(ObjectKind::kEntity, &o);
  expectForgotten("with their slots taken by others", kItems);
  for (CQvObject& o : others) gx::UnregisterObject(ObjectKind::kEntity, &o);
  // Many new addresses make the table clean itself before it grows.
  std::vector<std::uint64_t> fresh(40000);
  for (std::uint64_t& f : fresh) gx::RegisterObject(ObjectKind::kTinPoint, &f);
  expectForgotten("after the table was cleaned", 0);
  for (std::uint64_t& f : fresh) gx::UnregisterObject(ObjectKind::kTinPoint, &f);
  // A forgotten address registered again is a new object with a new token.
  gx::RegisterItem(ObjectKind::kEntity, &items[1]);
  EXPECT_TRUE(gx::IsLive(ObjectKind::kEntity, &items[1]));
  void* again = gx::HandleOf(static_cast<const CQvObject*>(&items[1]));
  EXPECT_NE(again, tokens[1]);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[1]), nullptr);
  gx::UnregisterObject(ObjectKind::kEntity, &items[1]);
  gx::UnregisterObject(ObjectKind::kEntity, &items[2]);  // forgotten already: nothing happens
  for (std::size_t i = 0; i < kItems; i += 3) gx::UnregisterObject(ObjectKind::kEntity, &items[i]);
  gx::UnregisterObject(ObjectKind::kTableRecord, &record);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  for (const CQvObject& o : items) ASSERT_FALSE(gx::IsLiveAnyKind(&o));
}

// New objects' addresses join the registry's address table in batches: whichever
// look-up by address comes first after a registration finds the object.
TEST(ObjectRegistry, NewItemsAreFoundByTheirAddressAtOnce) {
  constexpr std::size_t kItems = 5000;
  struct Case {
    const char* what;
    bool (*found)(const CQvObject&);
  };
  const Case cases[] = {
      {"IsLive", [](const CQvObject& o) { return gx::IsLive(ObjectKind::kEntity, &o); }},
      {"IsLiveAnyKind", [](const CQvObject& o) { return gx::IsLiveAnyKind(&o); }},
      {"HandleOf an address",
       [](const CQvObject& o) {
         void* byAddress = gx::HandleOf(static_cast<const void*>(&o));
         return gx::IsToken(byAddress) && byAddress == gx::HandleOf(&o);
       }},
      {"bare address refused", [](const CQvObject& o) { return gx::ResolveAnyHandle(&o) == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CQvObject> items(kItems, CQvObject(101, gx::kSigEntity));
    const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
    for (CQvObject& o : items) gx::RegisterItem(ObjectKind::kEntity, &o);
    // The newest first: its entry surely waits for the table.
    for (std::size_t i = kItems; i-- > 0;) ASSERT_TRUE(c.found(items[i])) << i;
    for (CQvObject& o : items) gx::UnregisterObject(ObjectKind::kEntity, &o);
    EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  }
  std::vector<CQvObject> items(kItems, CQvObject(101, gx::kSigEntity));
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  for (CQvObject& o : items) gx::RegisterItem(ObjectKind::kEntity, &o);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + kItems);  // the first look-up
  std::vector<CQvObject*> all;
  for (CQvObject& o : items) all.push_back(&o);
  gx::ForgetItems(ObjectKind::kEntity, all.data(), all.size());
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
}

// Items that go while their entries still wait for the address table (unregistered by
// address, or forgotten by slot number and maybe registered again at once, into the
// same slot) answer exactly as items that went later, through growth and clean-ups.
TEST(ObjectRegistry, ItemsGoneBeforeTheirEntriesJoinedTheTableLeaveNoTrace) {
  constexpr std::size_t kItems = 4000;
  enum Fate { kKept, kUnregistered, kForgotten, kForgottenAndRegisteredAgain };
  std::vector<CQvObject> items(kItems, CQvObject(101, gx::kSigEntity));
  std::vector<void*> tokens(kItems), earlierTokens(kItems);
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  const auto fateOf = [](std::size_t i) { return static_cast<Fate>(i % 4); };
  for (std::size_t i = 0; i < kItems; ++i) {
    CQvObject* item = &items[i];
    gx::RegisterItem(ObjectKind::kEntity, item);
    tokens[i] = gx::HandleOf(static_cast<const CQvObject*>(item));
    switch (fateOf(i)) {
      case kKept: break;
      case kUnregistered:
        gx::UnregisterObject(ObjectKind::kEntity, item);
        ASSERT_FALSE(gx::IsLiveAnyKind(item)) << i;
        break;
      case kForgotten:
        gx::ForgetItems(ObjectKind::kEntity, &item, 1);
        ASSERT_FALSE(gx::IsLiveAnyKind(item)) << i;
        break;
      case kForgottenAndRegisteredAgain:
        gx::ForgetItems(ObjectKind::kEntity, &item, 1);
        gx::RegisterItem(ObjectKind::kEntity, item);
        earlierTokens[i] = tokens[i];
        tokens[i] = gx::HandleOf(static_cast<const CQvObject*>(item));
        break;
    }
  }
  const auto expectExact = [&](const char* when) {
    SCOPED_TRACE(when);
    std::size_t live = 0;
    for (std::size_t i = 0; i < kItems; ++i) {
      const bool kept = fateOf(i) == kKept || fateOf(i) == kForgottenAndRegisteredAgain;
      ASSERT_EQ(gx::IsLive(ObjectKind::kEntity, &items[i]), kept) << i;
      ASSERT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[i]) != nullptr, kept) << i;
      if (earlierTokens[i] != nullptr) {
        ASSERT_NE(earlierTokens[i], tokens[i]) << i;
        ASSERT_EQ(gx::ResolveHandle(ObjectKind::kEntity, earlierTokens[i]), nullptr) << i;
      }
      live += kept ? 1 : 0;
    }
    EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + live);
  };
  expectExact("after registering");
  // Many new addresses make the table clean out the stale entries before it grows.
  std::vector<std::uint64_t> fresh(40000);
  for (std::uint64_t& f : fresh) gx::RegisterObject(ObjectKind::kTinPoint, &f);
  expectExact("after the table was cleaned");
  for (std::uint64_t& f : fresh) gx::UnregisterObject(ObjectKind::kTinPoint, &f);
  for (CQvObject& o : items) gx::UnregisterObject(ObjectKind::kEntity, &o);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  for (const CQvObject& o : items) ASSERT_FALSE(gx::IsLiveAnyKind(&o));
}

// An address registered again while the earlier registration is live, before the
// entries joined the address table: the later one wins, and whoever held a handle
// of the earlier one is refused at once, however the address is registered again.
TEST(ObjectRegistry, AnAddressRegisteredAgainWhileWaitingTakesTheLaterKind) {
  for (const bool asItem : {true, false}) {
    SCOPED_TRACE(asItem ? "as an item" : "as an object");
    CQvObject item(101, gx::kSigEntity);
    const std::size_t entities = gx::LiveCount(ObjectKind::kEntity);
    const std::size_t records = gx::LiveCount(ObjectKind::kTableRecord);
    gx::RegisterItem(ObjectKind::kEntity, &item);
    void* first = gx::HandleOf(static_cast<const CQvObject*>(&item));
    if (asItem)
      gx::RegisterItem(ObjectKind::kTableRecord, &item);
    else
      gx::RegisterObject(ObjectKind::kTableRecord, &item);
    EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, first), nullptr);
    EXPECT_NE(gx::HandleOf(static_cast<const CQvObject*>(&item)), first);
    EXPECT_TRUE(gx::IsLive(ObjectKind::kTableRecord, &item));
    EXPECT_FALSE(gx::IsLive(ObjectKind::kEntity, &item));
    EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), entities);
    EXPECT_EQ(gx::LiveCount(ObjectKind::kTableRecord), records + 1);
    gx::UnregisterObject(ObjectKind::kTableRecord, &item);
    EXPECT_FALSE(gx::IsLiveAnyKind(&item));
    EXPECT_EQ(gx::LiveCount(ObjectKind::kTableRecord), records);
  }
}

// New items made one after the other at the address of a forgotten one, none of
// them unregistered, their entries waiting for the table together: the last one
// made is the live one, whichever slots they took.
TEST(ObjectRegistry, ItemsMadeAgainAndAgainAtOneAddressLeaveTheLastLive) {
  alignas(CQvObject) unsigned char storage[sizeof(CQvObject)];
  CQvObject other(101, gx::kSigEntity);
  const std::size_t before = gx::LiveCount(ObjectKind::kEntity);
  auto* item = new (storage) CQvObject(101, gx::kSigEntity);
  gx::RegisterItem(ObjectKind::kEntity, item);
  gx::RegisterItem(ObjectKind::kEntity, &other);
  // The address's entry stays behind stale, and the next item takes the other's slot.
  CQvObject* both[] = {item, &other};
  gx::ForgetItems(ObjectKind::kEntity, both, 2);
  std::vector<void*> tokens;
  for (int i = 0; i < 2; ++i) {
    item->~CQvObject();
    item = new (storage) CQvObject(101, gx::kSigEntity);
    gx::RegisterItem(ObjectKind::kEntity, item);
    tokens.push_back(gx::HandleOf(static_cast<const CQvObject*>(item)));
  }
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before + 1);
  EXPECT_TRUE(gx::IsLive(ObjectKind::kEntity, item));
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[1]), item);
  EXPECT_EQ(gx::HandleOf(static_cast<const void*>(item)), tokens[1]);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, tokens[0]), nullptr);
  gx::UnregisterObject(ObjectKind::kEntity, item);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kEntity), before);
  item->~CQvObject();
}

TEST(ObjectRegistry, AReusedAddressTakesTheKindOfItsNewObject) {
  alignas(16) unsigned char storage[64] = {};
  gx::RegisterObject(ObjectKind::kEntity, storage);
  gx::RegisterObject(ObjectKind::kTableRecord, storage);
  EXPECT_FALSE(gx::IsLive(ObjectKind::kEntity, storage));
  EXPECT_TRUE(gx::IsLive(ObjectKind::kTableRecord, storage));
  gx::UnregisterObject(ObjectKind::kTableRecord, storage);
}

}  // namespace

namespace {

// A pool of one slot standing in for a kind's slot pool.
alignas(CQvObject) unsigned char g_poolSlot[sizeof(CQvObject)];
bool g_poolSlotInUse = false;

TEST(ObjectRegistry, APoolCheckAnswersForObjectsTheRegistryDoesNotHold) {
  gx::SetPoolCheck(
      ObjectKind::kTinPoint, [](const void* p) { return g_poolSlotInUse && p == g_poolSlot; },
      [] { return std::size_t{g_poolSlotInUse ? 1u : 0u}; });
  auto* point = new (g_poolSlot) CQvObject(0, gx::kSigTinPoint);
  g_poolSlotInUse = true;
  const std::size_t before = gx::LiveCount(ObjectKind::kTinPoint);
  EXPECT_TRUE(gx::IsLive(ObjectKind::kTinPoint, point));
  EXPECT_TRUE(gx::IsLiveAnyKind(point));
  EXPECT_TRUE(gx::IsValidHandle(ObjectKind::kTinPoint, point));
  EXPECT_FALSE(gx::IsLive(ObjectKind::kTinTriangle, point));
  point->~CQvObject();
  g_poolSlotInUse = false;
  EXPECT_EQ(gx::LiveCount(ObjectKind::kTinPoint), before - 1);
  EXPECT_FALSE(gx::IsLive(ObjectKind::kTinPoint, point));
  EXPECT_FALSE(gx::IsLiveAnyKind(point));
  gx::SetPoolCheck(ObjectKind::kTinPoint, nullptr, nullptr);
}

// Many objects in and out in an order that leaves long probe runs with holes: every
// answer must stay exact, for kept and removed objects alike.
TEST(ObjectRegistry, ManyObjectsRegisteredAndRemovedStayExact) {
  constexpr std::size_t kObjects = 50000;
  std::vector<std::uint64_t> storage(kObjects);  // distinct addresses, never read
  const std::size_t before = gx::LiveCount(ObjectKind::kTinPoint);
  for (std::uint64_t& o : storage) gx::RegisterObject(ObjectKind::kTinPoint, &o);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kTinPoint), before + kObjects);
  for (std::size_t i = 0; i < kObjects; i += 3) gx::UnregisterObject(ObjectKind::kTinPoint, &storage[i]);
  gx::UnregisterObject(ObjectKind::kTinTriangle, &storage[1]);  // wrong kind: kept
  for (std::size_t i = 0; i < kObjects; ++i) {
    ASSERT_EQ(gx::IsLive(ObjectKind::kTinPoint, &storage[i]), i % 3 != 0) << i;
    ASSERT_EQ(gx::IsLiveAnyKind(&storage[i]), i % 3 != 0) << i;
    ASSERT_FALSE(gx::IsLive(ObjectKind::kTinTriangle, &storage[i])) << i;
  }
  // Registering again replaces the kind.
  gx::RegisterObject(ObjectKind::kTinTriangle, &storage[1]);
  EXPECT_TRUE(gx::IsLive(ObjectKind::kTinTriangle, &storage[1]));
  EXPECT_FALSE(gx::IsLive(ObjectKind::kTinPoint, &storage[1]));
  gx::UnregisterObject(ObjectKind::kTinTriangle, &storage[1]);
  for (std::size_t i = 2; i < kObjects; ++i) gx::UnregisterObject(ObjectKind::kTinPoint, &storage[i]);
  EXPECT_EQ(gx::LiveCount(ObjectKind::kTinPoint), before);
  for (const std::uint64_t& o : storage) ASSERT_FALSE(gx::IsLiveAnyKind(&o));
}

}  // namespace

namespace {

// A handle is a token of the object's slot and generation: a host holding the handle
// of a freed object is refused even when a new object of the same kind takes the
// very same address.
TEST(ObjectHandles, AStaleTokenIsRefusedWhenItsAddressIsReused) {
  alignas(CQvObject) unsigned char storage[sizeof(FakeEntity)];
  auto* first = new (storage) FakeEntity(103);
  void* firstHandle = gx::HandleOf(first);
  ASSERT_NE(firstHandle, nullptr);
  EXPECT_NE(firstHandle, static_cast<void*>(first));  // never the address
  EXPECT_TRUE(gx::IsToken(firstHandle));
  EXPECT_EQ(gx::HandleOf(first), firstHandle);  // the same object, the same handle
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, firstHandle), first);
  first->~FakeEntity();
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, firstHandle), nullptr);

  auto* second = new (storage) FakeEntity(103);  // same address, same kind, same marker
  void* secondHandle = gx::HandleOf(second);
  EXPECT_NE(secondHandle, firstHandle);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, firstHandle), nullptr);
  EXPECT_EQ(gx::ResolveAnyHandle(firstHandle), nullptr);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, secondHandle), second);
  second->~FakeEntity();
}

TEST(ObjectHandles, KindsSubKindsAddressesAndForeignValues) {
  FakeEntity circle(103);
  FakeRecord layer(gx::kRecLayer);
  void* c = gx::HandleOf(&circle);
  void* l = gx::HandleOf(&layer);
  struct Case {
    const char* what;
    ObjectKind kind;
    const void* handle;
    int subKind;
    bool found;
  };
  const Case cases[] = {
      {"circle", ObjectKind::kEntity, c, gx::kAnySubKind, true},
      {"circle as circle", ObjectKind::kEntity, c, 103, true},
      {"circle as polyline", ObjectKind::kEntity, c, 102, false},
      {"circle as record", ObjectKind::kTableRecord, c, gx::kAnySubKind, false},
      {"layer", ObjectKind::kTableRecord, l, gx::kRecLayer, true},
      {"bare address of a live object", ObjectKind::kEntity, &circle, gx::kAnySubKind, false},
      {"null", ObjectKind::kEntity, nullptr, gx::kAnySubKind, false},
      {"token of a slot never used", ObjectKind::kEntity, reinterpret_cast<void*>(std::uintptr_t{0x7FFFFFF1}),
       gx::kAnySubKind, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(gx::ResolveHandle(k.kind, k.handle, k.subKind) != nullptr, k.found) << k.what;
  // Values that are no engine object (a host's own pointer) pass through the handle
  // properties unchanged; a bare address of an engine object does not.
  int hostValue = 0;
  EXPECT_EQ(gx::HandleOf(&hostValue), &hostValue);
  EXPECT_EQ(gx::ResolveAnyHandle(&hostValue), &hostValue);
  EXPECT_EQ(gx::ResolveAnyHandle(&circle), nullptr);
  EXPECT_EQ(gx::ResolveAnyHandle(c), &circle);
  EXPECT_EQ(gx::HandleOf(nullptr), nullptr);
}

// A pooled object's handle is its pool slot and that slot's generation.
alignas(CQvObject) unsigned char g_tokenSlot[sizeof(CQvObject)];
std::uint32_t g_tokenGeneration = 1;
bool g_tokenSlotInUse = false;

TEST(ObjectHandles, APooledObjectsTokenDiesWithItsSlotGeneration) {
  gx::PoolHooks hooks;
  hooks.inUse = [](const void* p) { return g_tokenSlotInUse && p == g_tokenSlot; };
  hooks.count = [] { return std::size_t{g_tokenSlotInUse ? 1u : 0u}; };
  hooks.token = [](const void* p, std::uint32_t& slot, std::uint32_t& generation) {
    if (!g_tokenSlotInUse || p != g_tokenSlot) return false;
    slot = 7;
    generation = g_tokenGeneration;
    return true;
  };
  hooks.object = [](std::uint32_t slot, std::uint32_t generation) -> void* {
    return g_tokenSlotInUse && slot == 7 && generation == g_tokenGeneration ? g_tokenSlot : nullptr;
  };
  gx::SetPoolCheck(ObjectKind::kTinPoint, hooks);
  auto* point = new (g_tokenSlot) CQvObject(0, gx::kSigTinPoint);
  g_tokenSlotInUse = true;
  void* handle = gx::HandleOf(point);
  EXPECT_TRUE(gx::IsToken(handle));
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kTinPoint, handle), point);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kTinTriangle, handle), nullptr);
  point->~CQvObject();
  ++g_tokenGeneration;  // freed and handed out again
  point = new (g_tokenSlot) CQvObject(0, gx::kSigTinPoint);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kTinPoint, handle), nullptr);
  EXPECT_NE(gx::HandleOf(point), handle);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kTinPoint, gx::HandleOf(point)), point);
  point->~CQvObject();
  g_tokenSlotInUse = false;
  gx::SetPoolCheck(ObjectKind::kTinPoint, nullptr, nullptr);
}

// A registered item remembers its slot in its header once a handle was made of it,
// and later handles are made from it without the address table; the slot is checked to hold that very item, so a
// header naming a slot that another item took since gives that item's token never.
TEST(ObjectHandles, AnItemsRememberedSlotNeverNamesALaterItem) {
  CQvObject first(0, gx::kSigEntity);
  gx::RegisterObject(ObjectKind::kEntity, &first);
  void* firstHandle = gx::HandleOf(&first);
  ASSERT_TRUE(gx::IsToken(firstHandle));
  EXPECT_EQ(gx::HandleOf(static_cast<const void*>(&first)), firstHandle);  // same as the table's answer
  gx::UnregisterObject(ObjectKind::kEntity, &first);

  CQvObject second(0, gx::kSigEntity);
  gx::RegisterObject(ObjectKind::kEntity, &second);  // takes the slot `first` had
  void* secondHandle = gx::HandleOf(&second);
  ASSERT_EQ(second.registrySlot, first.registrySlot);
  EXPECT_NE(secondHandle, firstHandle);
  // `first` still names the slot, but is no engine object any more.
  EXPECT_EQ(gx::HandleOf(&first), static_cast<void*>(&first));
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, firstHandle), nullptr);
  EXPECT_EQ(gx::ResolveHandle(ObjectKind::kEntity, secondHandle), &second);

  // A copy does not take the slot, and an item never registered has none.
  CQvObject copy(second);
  EXPECT_EQ(copy.registrySlot, CQvObject::kNoRegistrySlot);
  EXPECT_EQ(gx::HandleOf(&copy), static_cast<void*>(&copy));
  gx::UnregisterObject(ObjectKind::kEntity, &second);
}

}  // namespace
