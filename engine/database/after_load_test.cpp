/*
 * Checks two things a drawing does with its content: reading point arrays again after a load, and
 * keeping or clearing extended data. For the first, a fake entity type and a fake reload hook are
 * registered, a drawing is saved to memory and loaded into another, and the hook logs each call
 * for the test to compare. The second part works on records directly and needs no fixture, only a
 * fresh engine context.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/database/engine_context.h"
#include "engine/database/progress.h"
#include "engine/database/testing_entity.h"

namespace {

// A stand-in point array: a segment whose "points file" moves it when read.
struct Reload {
  // Both pointers are borrowed: the array belongs to the loaded drawing, so an entry may be
  // followed only while that drawing lives.
  GxDbEntity* array;
  GxProgress* progress;
};
std::vector<Reload> g_reloads;

bool ReadPoints(GxDbEntity* array, GxProgress* progress) {
  g_reloads.push_back({array, progress});
  auto* s = static_cast<TestSegment*>(array);
  s->b = {500, 400};  // the file's points reach further than the stored extents
  // Without the mark the new end point would not reach the extents, since the walk over a block
  // recomputes only entities flagged as changed.
  s->MarkChanged();
  return false;  // results are ignored
}

GxDbEntity* CreateArray(GxDbBlock* b) {
  // The block owns the entity; the returned pointer is only a view of it.
  return b->AppendEntity(std::make_unique<TestSegment>(b, gx::kTypePtArray));
}

class NoBox : public GxProgress {
 public:
  void Open(std::u16string_view, std::u16string_view, std::int64_t) override {}
  void SetPos(std::int64_t) override {}
  void Step() override {}
  void Close() override {}
};

class AfterLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    g_reloads.clear();
    TestSegment::Register();
    RegisterEntityType(gx::kTypePtArray, &CreateArray);
    RegisterPointArrayReload(&ReadPoints);
  }
  void TearDown() override {
    // The registrations outlast the fixture object, so they are taken back for the tests that
    // follow.
    RegisterPointArrayReload(nullptr);
    UnregisterEntityType(gx::kTypePtArray);
  }
  static TestSegment* AddArray(GxDbBlock* b) {
    auto* s = static_cast<TestSegment*>(CreateArray(b));
    s->a = {0, 0};
    // The stored box reaches only to 1, so an extent of 500 after a load can come only from the
    // reload.
    s->b = {1, 1};
    s->UpdateExtents();
    return s;
  }
  static std::vector<std::uint8_t> Image(GxDrawing& d) {
    // The first call, with no buffer, gives the size and the second fills it; the drawing must not
    // change between them.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(d.SaveToMem(nullptr, 0)));
    d.SaveToMem(image.data(), static_cast<std::int64_t>(image.size()));
    return image;
  }
};

TEST_F(AfterLoadTest, EveryPointArrayOfEveryBlockReadsItsPointsAgain) {
  GxDrawing d;
  d.InitNew();
  AddArray(d.ModelSpace());
  TestSegment::Add(d.ModelSpace(), {0, 0}, {2, 2});  // not a point array
  AddArray(d.Blocks().AddNamed(u"Cloud"));
  const std::vector<std::uint8_t> image = Image(d);
  EXPECT_TRUE(g_reloads.empty());  // saving reads nothing

  GxDrawing back;
  NoBox box;
  back.progress = &box;
  ASSERT_TRUE(back.LoadFromMem(image.data(), image.size()));  // a false reload does not fail the load
  // One array in the model space and one in "Cloud"; the plain segment is passed over.
  ASSERT_EQ(g_reloads.size(), 2u);
  for (const Reload& r : g_reloads) {
    EXPECT_EQ(r.array->TypeCode(), gx::kTypePtArray);
    EXPECT_EQ(r.array->Drawing(), &back);
    EXPECT_EQ(r.progress, &box);  // the load's progress box
  }
  EXPECT_EQ(g_reloads[0].array->Block(), back.ModelSpace());
  // The extents are brought up to date after the points came back.
  EXPECT_EQ(back.ModelSpace()->extents.xMax, 500.0);
  // ReadPoints set this flag during the load, so finding it clear shows that the extents were
  // computed after the hook ran.
  EXPECT_FALSE(g_reloads[0].array->flags & gx::kEntChanged);
}

TEST_F(AfterLoadTest, ErasedArraysAndDrawingsWithoutTheHookAreLeft) {
  GxDrawing d;
  d.InitNew();
  AddArray(d.ModelSpace());
  const std::vector<std::uint8_t> image = Image(d);

  // Only the hook goes: the entity type stays registered, so the load still builds the array
  // through CreateArray.
  RegisterPointArrayReload(nullptr);
  GxDrawing quiet;
  ASSERT_TRUE(quiet.LoadFromMem(image.data(), image.size()));
  EXPECT_TRUE(g_reloads.empty());
  EXPECT_EQ(quiet.ModelSpace()->FirstEntity()->TypeCode(), gx::kTypePtArray);

  RegisterPointArrayReload(&ReadPoints);
  // Erased after the load, because saving a block skips erased entities and the array would never
  // reach the image.
  quiet.ModelSpace()->FirstEntity()->SetErased(true);
  // The hook is registered again by now, so only the erased state can keep the log empty.
  quiet.AfterLoad(nullptr);
  EXPECT_TRUE(g_reloads.empty());
}

// ---- Extended data of the drawing and its records ----------------------------------------------

GxXData Bytes(std::size_t n) {
  GxXData x;
  x.tag1 = 3;
  x.bytes.assign(n, 0xAB);
  return x;
}

TEST(ClearXDataTest, DrawingClearsItsOwnDataAndTablesClearEveryRecord) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  const GxXData x = Bytes(5);
  d.SetXData(&x);
  d.userData = {1, 2, 3};
  GxDbLayer* red = d.Layers().Add(u"Red", 1, nullptr, -3);
  // Every layer gets the data, not just the new one, so that the clearing below is tested on the
  // whole table.
  for (GxDbTableRecord* r = d.Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) r->SetXData(&x);
  d.ModelSpace()->SetXData(&x);
  ASSERT_NE(red->XData(), nullptr);
  EXPECT_EQ(red->XData()->bytes.size(), 5u);
  EXPECT_NE(red->XData(), &x);  // a copy

  d.Layers().ClearXData();
  for (GxDbTableRecord* r = d.Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) EXPECT_EQ(r->XData(), nullptr);
  EXPECT_NE(d.ModelSpace()->XData(), nullptr);  // other tables keep theirs
  EXPECT_NE(d.XData(), nullptr);

  d.ClearXData();
  EXPECT_EQ(d.XData(), nullptr);
  EXPECT_TRUE(d.userData.empty());
  // Clearing the drawing's own data does not go down into its tables; the block table needs its
  // own call.
  EXPECT_NE(d.ModelSpace()->XData(), nullptr);
  d.Blocks().ClearXData();
  EXPECT_EQ(d.ModelSpace()->XData(), nullptr);
}

TEST(ClearXDataTest, BadBlocksAreRefusedAndCopiesCarryTheData) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbLayer* a = d.Layers().Add(u"A", 1, nullptr, -3);
  const GxXData good = Bytes(2);
  a->SetXData(&good);
  // The tag is still 3 here; having no bytes is what makes the block count as empty.
  const GxXData empty = Bytes(0);
  a->SetXData(&empty);
  EXPECT_EQ(a->XData(), nullptr);  // an empty block clears
  d.SetXData(&good);
  d.SetXData(&empty);
  EXPECT_EQ(d.XData(), nullptr);

  // The empty block has just cleared the layer, so it needs data again for the copy to carry.
  a->SetXData(&good);
  GxDrawing other;
  other.InitNew();
  auto* copy = static_cast<GxDbLayer*>(other.Layers().FindOrCopy(*a));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->XData(), nullptr);
  EXPECT_EQ(copy->XData()->tag1, 3);

  // Both are filled first, or the checks after InitNew would pass without it clearing anything.
  d.SetXData(&good);
  d.userData = {9};
  d.InitNew();  // a new drawing starts without them
  EXPECT_EQ(d.XData(), nullptr);
  EXPECT_TRUE(d.userData.empty());
}

}  // namespace
