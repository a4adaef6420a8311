/*
 * Checks how a drawing counts the uses of its table records, which blocks a purge marks and
 * removes, and when the solid-barcode switch recomputes extents. The usage tests plant fake
 * references: entities of a private type whose registered reader turns the user value back into a
 * record. Each test starts from a reset engine context and a new drawing, and the fixture takes
 * its reader out again at the end.
 */
#include <gtest/gtest.h>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"

namespace {

// A stand-in block reference: a test segment whose user value is the id of the
// record it uses (a block, a text style or a filling).
constexpr std::int16_t kFakeRefType = 9002;

// The id is looked up across the tables of the entity's own drawing, so a reference works only for
// a record of the drawing that holds the entity.
void FakeRefUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  used.push_back(e.Drawing()->FindRecord(e.userValue));
}

class DrawingUsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    RegisterRecordUses(kFakeRefType, &FakeRefUses);
  }
  void TearDown() override { RegisterRecordUses(kFakeRefType, nullptr); }

  GxDbEntity* AddRef(GxDbBlock* into, const GxDbTableRecord* to) {
    GxDbEntity* e = into->AppendEntity(std::make_unique<TestSegment>(into, kFakeRefType));
    e->userValue = to->Id();
    return e;
  }
  GxDrawing d;
};

TEST_F(DrawingUsageTest, CountUsageCountsRecordsOfRegisteredReadersButNotFillings) {
  GxDbBlock* used = d.Blocks().AddNamed(u"Used");
  GxDbTextStyle* style = d.TextStyles().Add(u"Notes", u"", false);
  GxDbFilling* filling = d.Fillings().AddFilling(u"Dense", 101);
  ASSERT_TRUE(used && style && filling);
  // Neither 0 nor the 1 that counting the reference below would give, so an untouched count can be
  // told from a recomputed one.
  filling->useCount = 7;
  AddRef(d.ModelSpace(), used);
  AddRef(d.ModelSpace(), used);
  AddRef(d.ModelSpace(), style);
  AddRef(d.ModelSpace(), filling);
  AddRef(d.ModelSpace(), used)->SetErased(true);
  style->useCount = 99;  // stale counts are replaced

  d.CountUsage();
  EXPECT_EQ(used->useCount, 2);
  EXPECT_EQ(style->useCount, 1);
  EXPECT_EQ(filling->useCount, 7);
  // Four live references lie on layer "0": two to the block, one to the style and one to the
  // filling. The erased fifth is not counted.
  EXPECT_EQ(d.Layers().Find(u"0")->useCount, 4);
}

TEST_F(DrawingUsageTest, PurgeUnusedBlocksMarksOnlyNamedBlocksNothingReferences) {
  GxDbBlock* referenced = d.Blocks().AddNamed(u"Referenced");
  GxDbBlock* nested = d.Blocks().AddNamed(u"Nested");  // used only inside an unused block
  GxDbBlock* unused = d.Blocks().AddNamed(u"Unused");
  GxDbBlock* onlyErased = d.Blocks().AddNamed(u"OnlyErased");
  GxDbBlock* layout = d.Blocks().AddPaperBlock(u"Sheet");
  ASSERT_TRUE(referenced && nested && unused && onlyErased && layout);
  AddRef(d.ModelSpace(), referenced);
  // A reference counts even when the block holding it is itself unused, so one pass does not reach
  // Nested.
  AddRef(unused, nested);
  AddRef(d.ModelSpace(), onlyErased)->SetErased(true);
  // A non-zero order makes the reset to 0 visible when the block is marked.
  unused->order = 40;

  // The two are Unused and OnlyErased, as an erased reference keeps no block alive. This step only
  // marks; PurgeMarked below takes the blocks out of the table.
  EXPECT_EQ(d.PurgeUnusedBlocks(), 2);
  EXPECT_FALSE(referenced->flags & gx::kRecDeleted);
  EXPECT_FALSE(nested->flags & gx::kRecDeleted);
  EXPECT_TRUE(unused->flags & gx::kRecDeleted);
  EXPECT_EQ(unused->order, 0);
  EXPECT_TRUE(onlyErased->flags & gx::kRecDeleted);
  EXPECT_FALSE(layout->flags & gx::kRecDeleted);
  EXPECT_FALSE(d.ModelSpace()->flags & gx::kRecDeleted);

  EXPECT_EQ(d.Blocks().PurgeMarked(), 2);
  EXPECT_EQ(d.Blocks().FindBlock(u"Unused"), nullptr);
  EXPECT_NE(d.Blocks().FindBlock(u"Referenced"), nullptr);
  // Nested lost its only reference with Unused: the next purge takes it.
  EXPECT_EQ(d.PurgeUnusedBlocks(), 1);
  EXPECT_TRUE(nested->flags & gx::kRecDeleted);
}

TEST_F(DrawingUsageTest, ABlockMarkedBeforeIsNeitherMarkedNorCountedAgain) {
  GxDbBlock* before = d.Blocks().AddNamed(u"Before");
  GxDbBlock* now = d.Blocks().AddNamed(u"Now");
  ASSERT_TRUE(before && now);
  before->flags |= gx::kRecDeleted;
  before->order = 30;  // what it had when it was marked stays its own

  // Only Now is counted. Before has no reference either, but its mark makes the purge pass over it
  // and leave its order at 30.
  EXPECT_EQ(d.PurgeUnusedBlocks(), 1);
  EXPECT_TRUE(now->flags & gx::kRecDeleted);
  EXPECT_EQ(before->order, 30);
}

TEST_F(DrawingUsageTest, WithoutAReaderEveryNamedBlockCountsUnused) {
  // With the reader gone, the reference added below still lies in model space but no longer leads
  // to its block.
  RegisterRecordUses(kFakeRefType, nullptr);
  GxDbBlock* b = d.Blocks().AddNamed(u"B");
  AddRef(d.ModelSpace(), b);
  EXPECT_EQ(d.PurgeUnusedBlocks(), 1);
}

// Counts how often its extents are recomputed.
class CountingBarcode : public TestSegment {
 public:
  // The barcode type code is what lets the drawing's switch find this test segment among its
  // entities.
  explicit CountingBarcode(GxDbBlock* b) : TestSegment(b, gx::kTypeBarcode) {}
  double UpdateExtents() override {
    ++updates;
    return TestSegment::UpdateExtents();
  }
  int updates = 0;
};

TEST(SolidBarcodesTest, ChangingTheSwitchRecomputesEveryBarcode) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  auto* inModel = static_cast<CountingBarcode*>(
      d.ModelSpace()->AppendEntity(std::make_unique<CountingBarcode>(d.ModelSpace())));
  GxDbBlock* named = d.Blocks().AddNamed(u"Labels");
  auto* inBlock = static_cast<CountingBarcode*>(named->AppendEntity(std::make_unique<CountingBarcode>(named)));
  // The switch must start on, or the next call would be a real change and the zero count would
  // prove nothing.
  ASSERT_TRUE(d.barcodesFilled);
  d.SetSolidBarcodes(true);  // unchanged: nothing recomputed
  EXPECT_EQ(inModel->updates, 0);
  EXPECT_EQ(d.SetProp(gx::kPropDrwBarcodesFilled, GxPropValue::Bool(false)), 1);
  EXPECT_FALSE(d.barcodesFilled);
  EXPECT_EQ(inModel->updates, 1);
  // The recompute reaches into named blocks and is not limited to model space; each barcode is
  // updated exactly once.
  EXPECT_EQ(inBlock->updates, 1);
}

}  // namespace
