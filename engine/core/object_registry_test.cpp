#include "engine/core/object_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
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
