/*
 * Checks how CAM objects stay tied to the engine entities that show them and to the registry that
 * finds an object by its number. The fixture tests drive GxEntity's attach, erase and layer calls
 * against a recording engine, then read back the order and content of the recorded calls. The
 * registry tests make and drop objects and check which ids resolve, including skipped ids and ids
 * reserved for other threads. The registry is one shared instance, so they compare its count with
 * the value taken at the start. The remaining tests cover layer types, casts and defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "app/cam/cam_object_registry.h"
#include "app/cam/cam_services.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"

namespace {

// The tests only compare these made-up handle values; no entity stands behind them.
GxEngineHandle H(std::uintptr_t v) { return reinterpret_cast<GxEngineHandle>(v); }

// CamServices is given pointers to this fixture's members, so TearDown has to clear them before
// the members are destroyed. Tests written with plain TEST run without this engine and table.
class EngineLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each layer gets a different handle, so a recorded layer put shows which layer it came from.
    // 48 is the layer Link moves an outgoing entity to before erasing it.
    m_layers.SetEngineLayer(48, H(0x480));
    m_layers.SetEngineLayer(8, H(0x80));
    m_layers.SetEngineLayer(9, H(0x90));
    CamServices::SetEngine(&m_engine);
    CamServices::SetLayers(&m_layers);
  }
  void TearDown() override {
    CamServices::SetEngine(nullptr);
    CamServices::SetLayers(nullptr);
  }
  CRecordingEngineLink m_engine;
  CDefaultAppLayerTable m_layers;
};

// Link erases the previous entity, not the current one. After attaching 1 and 2 the pair is
// current 2, previous 1, and nothing has been erased; attaching 3 retires 1 and leaves current 3,
// previous 2.
TEST_F(EngineLinkTest, ThirdAttachErasesTheFirstEntity) {
  Handle(DVDrillDUZ) d = new DVDrillDUZ();
  d->AttachEngineEntity(H(1), true);
  d->AttachEngineEntity(H(2), true);
  for (const auto& c : m_engine.calls) EXPECT_NE(c.op, "erase");
  m_engine.calls.clear();
  d->AttachEngineEntity(H(3), true);
  // Stops the test here if calls are missing, since the lines below index the list up to 4.
  ASSERT_GE(m_engine.calls.size(), 5u);
  EXPECT_EQ(m_engine.calls[0].op, "handle");  // to Temp_Layer
  EXPECT_EQ(m_engine.calls[0].object, H(1));
  EXPECT_EQ(m_engine.calls[0].handle, H(0x480));
  EXPECT_EQ(m_engine.calls[1].op, "erase");
  EXPECT_EQ(m_engine.calls[1].object, H(1));
  // The old entity's link text is reset, so that it no longer leads back to the drill.
  EXPECT_EQ(m_engine.calls[2].text, u"0");
  EXPECT_EQ(m_engine.calls[3].object, H(3));
  EXPECT_EQ(m_engine.calls[3].handle, H(0x80));  // the drill's layer 8
  EXPECT_EQ(m_engine.calls[4].prop, GXP_ENT_XDATA);
  EXPECT_EQ(m_engine.calls[4].text, d->LinkText());
  EXPECT_EQ(d->m_hEntity, H(3));
  EXPECT_EQ(d->m_hPrevEntity, H(2));
}

TEST_F(EngineLinkTest, AttachWithoutEraseAndNullHandle) {
  Handle(DVMarker) m = new DVMarker(1, 2);
  m->AttachEngineEntity(H(1), false);
  m->AttachEngineEntity(H(2), false);
  m->AttachEngineEntity(H(3), false);
  for (const auto& c : m_engine.calls) EXPECT_NE(c.op, "erase");
  // A null handle returns from Link before anything changes, so even with eraseOld set the pair 3
  // and 2 stays.
  m->AttachEngineEntity(nullptr, true);
  EXPECT_EQ(m->m_hEntity, H(3));
  EXPECT_EQ(m->m_hPrevEntity, H(2));
}

// A just-made entity gets no put of the layer it stands on; any other layer, or one
// not known, is put as for an entity that was there before.
TEST_F(EngineLinkTest, NewEntityGetsItsLayerPutOnlyWhenItStandsElsewhere) {
  struct Case {
    const char* name;
    GxEngineHandle standsOn;
    bool layerPut;
  } cases[] = {{"on its layer", H(0x80), false}, {"on another layer", H(0x90), true}, {"not known", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle(DVDrillDUZ) d = new DVDrillDUZ();  // layer 8
    // One earlier attach leaves the previous handle null, so the attach under test erases nothing
    // and records just the link text, plus the layer put where one is due.
    d->AttachEngineEntity(H(1), false);
    m_engine.calls.clear();
    d->AttachNewEngineEntity(H(2), c.standsOn);
    ASSERT_EQ(m_engine.calls.size(), c.layerPut ? 2u : 1u);
    if (c.layerPut) {
      EXPECT_EQ(m_engine.calls[0].object, H(2));
      EXPECT_EQ(m_engine.calls[0].prop, GXP_ENT_LAYER);
      EXPECT_EQ(m_engine.calls[0].handle, H(0x80));
    }
    EXPECT_EQ(m_engine.calls.back().prop, GXP_ENT_XDATA);
    EXPECT_EQ(m_engine.calls.back().text, d->LinkText());
    EXPECT_EQ(d->m_hEntity, H(2));
    EXPECT_EQ(d->m_hPrevEntity, H(1));
  }
}

TEST_F(EngineLinkTest, EraseAndRestoreRewriteTheLink) {
  Handle(DVDrill) d = new DVDrill();
  d->EraseEngineEntity(1);
  EXPECT_TRUE(m_engine.calls.empty());  // no engine entity yet
  d->AttachEngineEntity(H(7), true);
  m_engine.calls.clear();
  // Every erase or restore records two calls, the erase and then the link text, so the texts sit
  // at index 1 and index 3.
  d->EraseEngineEntity(1);
  EXPECT_EQ(m_engine.calls[1].text, u"0");
  d->EraseEngineEntity(0);
  EXPECT_EQ(m_engine.calls[3].text, d->LinkText());
}

TEST(CamObjectRegistryTest, LinkTextResolvesOnlyLiveObjects) {
  std::u16string text;
  {
    Handle(DVDrill) d = new DVDrill();
    text = d->LinkText();
    Handle(GxEntity) found = CCamObjectRegistry::Instance().ResolveText(text);
    EXPECT_EQ(found, d);
    EXPECT_TRUE(found->IsDrill());
  }
  // Both handles went out of scope with the block, so the drill is destroyed and its destructor
  // has taken the id out of the registry.
  EXPECT_TRUE(CCamObjectRegistry::Instance().ResolveText(text).IsNull());
  // Besides the unlinked mark "0", these include a hexadecimal form, a negative number and one too
  // large for 64 bits; each must give a null handle rather than some object.
  for (const char16_t* bad : {u"0", u"", u"0x7ffd1234", u"-1", u"99999999999999999999999"}) {
    EXPECT_TRUE(CCamObjectRegistry::Instance().ResolveText(bad).IsNull());
  }
}

TEST(CamObjectRegistryTest, LinkTextIsTheIdInDecimalAndReadsBack) {
  const struct {
    std::uint64_t id;
    const char16_t* text;
  } cases[] = {{0, u"0"},
               {7, u"7"},
               {10, u"10"},
               {1234567, u"1234567"},
               {12345678, u"12345678"},
               {UINT64_MAX, u"18446744073709551615"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CCamObjectRegistry::LinkText(c.id), c.text);
    EXPECT_EQ(CCamObjectRegistry::ParseLinkText(c.text), c.id);
  }
}

TEST(CamObjectRegistryTest, ManyObjectsComeAndGoByTheirIds) {
  // Enough objects to fill several blocks of ids; every other one is kept.
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  const std::size_t before = registry.Count();
  std::vector<Handle(GxEntity)> kept;
  std::vector<std::uint64_t> keptIds, goneIds;
  {
    std::vector<Handle(GxEntity)> all;
    for (int k = 0; k < 10000; ++k) all.push_back(new DVMarker());
    EXPECT_EQ(registry.Count(), before + all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
      // Past 8500 the odd ones stay too: 5000 even and 750 odd objects make 5750 kept and 4250
      // gone. The last object made is among the kept, so keptIds.back() is the newest id for the
      // check on the fresh object.
      if (k % 2 == 0 || k > 8500) {
        keptIds.push_back(all[k]->LinkId());
        kept.push_back(all[k]);
      } else {
        goneIds.push_back(all[k]->LinkId());
      }
    }
  }
  EXPECT_EQ(registry.Count(), before + kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(registry.Resolve(keptIds[k]), kept[k]) << k;
  for (std::uint64_t id : goneIds) EXPECT_TRUE(registry.Resolve(id).IsNull()) << id;
  // Ids are not handed out again, and unknown ones resolve to nothing.
  Handle(GxEntity) fresh = new DVMarker();
  EXPECT_GT(fresh->LinkId(), keptIds.back());
  EXPECT_TRUE(registry.Resolve(fresh->LinkId() + 1).IsNull());
  EXPECT_TRUE(registry.Resolve(0).IsNull());
  registry.Unregister(goneIds.front());  // a second time: nothing happens
  EXPECT_EQ(registry.Count(), before + kept.size() + 1);
  kept.clear();
  fresh.Nullify();
  EXPECT_EQ(registry.Count(), before);
  for (std::uint64_t id : keptIds) EXPECT_TRUE(registry.Resolve(id).IsNull()) << id;
}

TEST(CamObjectRegistryTest, SkippedIdsGoToNoObject) {
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  const std::size_t before = registry.Count();
  Handle(GxEntity) first = new DVMarker();
  // Past the end of the block of ids the first object sits in, and not.
  for (const std::uint64_t count : {std::uint64_t{3}, std::uint64_t{9000}}) {
    SCOPED_TRACE(count);
    // The temporary object dies at the end of this statement, but its id stays used up. With last
    // = 100 and count = 3, ids 101 to 103 are skipped and the next object gets 104.
    const std::uint64_t last = Handle(GxEntity)(new DVMarker())->LinkId();
    registry.SkipIds(count);
    Handle(GxEntity) next = new DVMarker();
    EXPECT_EQ(next->LinkId(), last + count + 1);
    for (std::uint64_t id = last + 1; id <= last + count; ++id) EXPECT_TRUE(registry.Resolve(id).IsNull()) << id;
    EXPECT_EQ(registry.Resolve(next->LinkId()), next);
  }
  registry.SkipIds(0);
  EXPECT_EQ(registry.Resolve(first->LinkId()), first);
  first.Nullify();
  EXPECT_EQ(registry.Count(), before);
}

// Objects made on other threads with reserved ids take exactly those, whichever thread
// makes which; ids none took go to no object, and nothing stays counted once all are gone.
TEST(CamObjectRegistryTest, ReservedIdsGoToTheObjectsMadeWithThem) {
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  const std::size_t before = registry.Count();
  const std::uint64_t last = Handle(GxEntity)(new DVMarker())->LinkId();
  // Across two blocks of ids; two of them are never taken.
  constexpr std::uint64_t kCount = 5000;
  // Sized before the threads start, so each thread writes its own elements and the vector never
  // reallocates under them.
  std::vector<Handle(GxEntity)> made(kCount);
  std::uint64_t first = 0;
  {
    CCamObjectRegistry::CReservedIds reserved = registry.ReserveIds(kCount);
    first = reserved.First();
    EXPECT_EQ(first, last + 1);
    // An object made without a CTakeId while the range is reserved gets the first id after the
    // whole range, not one from inside it.
    EXPECT_EQ(Handle(GxEntity)(new DVMarker())->LinkId(), last + kCount + 1);
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        // Thread t takes every fourth index starting at t, so no index is used twice. The two left
        // out, 7 and 4999, both fall to thread 3, and 4998 objects are made.
        for (std::uint64_t k = t; k < kCount; k += 4) {
          if (k == 7 || k == kCount - 1) continue;
          const CCamObjectRegistry::CTakeId id(reserved, k);
          made[k] = new DVMarker();
        }
      });
    }
    // The threads use the reservation and the vector by reference, so they must finish before this
    // block ends.
    for (std::thread& t : threads) t.join();
    // The id is taken once: the next object on this thread gets a new one.
    { const CCamObjectRegistry::CTakeId id(reserved, 0); }
    // Id last + kCount + 1 already went to the object made before the threads started, so a new id
    // has to be greater.
    EXPECT_GT(Handle(GxEntity)(new DVMarker())->LinkId(), last + kCount + 1);
  }
  std::size_t taken = 0;
  for (std::uint64_t k = 0; k < kCount; ++k) {
    if (made[k].IsNull()) {
      EXPECT_TRUE(registry.Resolve(first + k).IsNull()) << k;
      continue;
    }
    ++taken;
    EXPECT_EQ(made[k]->LinkId(), first + k);
    EXPECT_EQ(registry.Resolve(first + k), made[k]) << k;
  }
  EXPECT_EQ(taken, kCount - 2);
  EXPECT_EQ(registry.Count(), before + taken);
  registry.Unregister(first + 7);  // reserved, never taken: nothing happens
  EXPECT_EQ(registry.Count(), before + taken);
  made.clear();
  EXPECT_EQ(registry.Count(), before);
}

// A block of ids stays while a reserved id in it waits for its object, even when every
// object made in it so far is gone.
TEST(CamObjectRegistryTest, AReservedIdKeepsItsBlock) {
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  const std::size_t before = registry.Count();
  // Ids over the end of a block, so that the block is wholly handed out.
  while (Handle(GxEntity)(new DVMarker())->LinkId() % 4096 != 4090) {
  }
  CCamObjectRegistry::CReservedIds reserved = registry.ReserveIds(8);
  Handle(GxEntity) a;
  {
    const CCamObjectRegistry::CTakeId id(reserved, 0);
    a = new DVMarker();
  }
  // Drops the only object made from the reservation so far; the id for b, in the same block, must
  // still work afterwards.
  a.Nullify();
  Handle(GxEntity) b;
  {
    const CCamObjectRegistry::CTakeId id(reserved, 1);
    b = new DVMarker();
  }
  EXPECT_EQ(b->LinkId(), reserved.First() + 1);
  EXPECT_EQ(registry.Resolve(b->LinkId()), b);
  b.Nullify();
  // Gives up the reservation, with its six unused ids, before the count is compared.
  reserved = CCamObjectRegistry::CReservedIds();
  EXPECT_EQ(registry.Count(), before);
}

TEST(GxEntityTest, DuzLayerTypes) {
  CLogCapture log;
  Handle(DVDrillDUZ) d = new DVDrillDUZ();
  EXPECT_EQ(d->GetLayerType(), 1);
  struct Case {
    int type, layer, back;
  } cases[] = {{0, 7, 0}, {13, 20, 13}, {-1, 43, -1}, {14, 43, -1}, {5, 12, 5}};
  // Types 0 to 13 map to layer type + 7, so 5 gives layer 12. Both -1 and the out-of-range 14 land
  // on layer 43, which reads back as -1. The final case shows that a valid type works again after
  // an invalid one.
  for (const Case& c : cases) {
    d->SetLayerType(c.type);
    EXPECT_EQ(d->m_nLayerId, c.layer) << c.type;
    EXPECT_EQ(d->GetLayerType(), c.back) << c.type;
  }
  EXPECT_TRUE(log.Contains("Invalid LayerType For DUZ,LayerType=[43]"));
  // A new instance made from a DUZ drill is a plain DVDrill, not another DVDrillDUZ.
  EXPECT_EQ(d->NewInstance()->DynamicType(), STANDARD_TYPE(DVDrill));
}

TEST(GxEntityTest, DownCastsAndDefaults) {
  // DVMarker3D derives directly from GxEntity, so it is no DVMarker despite the similar fields.
  // Likewise a DVDrillDUZ casts to DVDrill while a DVDrill3D does not.
  Handle(GxEntity) m3 = new DVMarker3D();
  EXPECT_TRUE(Handle(DVMarker)::DownCast(m3).IsNull());
  EXPECT_FALSE(Handle(GxEntity)::DownCast(Handle(Standard_Transient)(m3)).IsNull());
  Handle(GxEntity) duz = new DVDrillDUZ();
  EXPECT_FALSE(Handle(DVDrill)::DownCast(duz).IsNull());
  EXPECT_TRUE(Handle(DVDrill)::DownCast(Handle(GxEntity)(new DVDrill3D())).IsNull());
  EXPECT_TRUE(Handle(DVDrill)::DownCast(Handle(GxEntity)()).IsNull());
  DVMarker m;
  EXPECT_EQ(m.m_nPointMode, 2);
  EXPECT_EQ(m.m_fSize, -2.0);
  EXPECT_EQ(m.m_nFlag, 2);
  EXPECT_EQ(m.m_nLayerId, 7);  // the first layer of the table
  EXPECT_FALSE(m.IsDrill());
  EXPECT_TRUE(DVDrill3D().IsDrill3D());
}

// A linked contour answers what the engine answered for its layer; an unlinked one 1.
TEST_F(EngineLinkTest, SetLayerOfALinkedContourAnswersTheEnginesResult) {
  Handle(DVDrill) d = new DVDrill();
  EXPECT_EQ(d->SetLayer(9), 1) << "no link";
  d->AttachEngineEntity(H(1), false);
  m_engine.calls.clear();
  EXPECT_EQ(d->SetLayer(8), 1);
  m_engine.putAnswer = 0;
  EXPECT_EQ(d->SetLayer(9), 0) << "the engine refused the layer";
  // SetLayer stores the id before it asks the engine, so the object keeps 9 even though the put
  // was refused.
  EXPECT_EQ(d->m_nLayerId, 9);
  ASSERT_EQ(m_engine.calls.size(), 2u);
  EXPECT_EQ(m_engine.calls[1].prop, GXP_ENT_LAYER);
  EXPECT_EQ(m_engine.calls[1].handle, H(0x90));
}

TEST(GxEntityTest, SetLayerUnknownIdKeepsIndex) {
  Handle(DVDrill) d = new DVDrill();
  EXPECT_EQ(d->SetLayer(9), 1);
  EXPECT_EQ(d->m_nLayerIndex, 2);
  EXPECT_EQ(d->SetLayer(99), 0);
  EXPECT_EQ(d->m_nLayerId, 99);
  // The id and the index now disagree. Link looks the layer up by index, so a later attach would
  // still use layer 9.
  EXPECT_EQ(d->m_nLayerIndex, 2);
}

}  // namespace
