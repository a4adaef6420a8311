#include "engine/database/record_undo.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/database/testing_entity.h"
#include "engine/database/undo.h"

namespace {

class RecordUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    model = d.ModelSpace();
    first = d.Layers().Add(u"First", gx::PaletteColor(1), nullptr, gx::kLweightDefault);
    last = d.Layers().Add(u"Last", gx::PaletteColor(2), nullptr, gx::kLweightDefault);
    seg = TestSegment::Add(model, {0, 0}, {4, 0});
  }

  std::vector<GxDbTableRecord*> LayerList() {
    std::vector<GxDbTableRecord*> out;
    for (GxDbTableRecord* r = d.Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) out.push_back(r);
    return out;
  }

  GxDrawing d;
  GxDbBlock* model = nullptr;
  GxDbLayer* first = nullptr;
  GxDbLayer* last = nullptr;
  TestSegment* seg = nullptr;
};

TEST_F(RecordUndoTest, AnAddedLayerLeavesOnUndoAndComesBackTheSameOnRedo) {
  const auto before = LayerList();
  d.Undo().BeginGroup();
  GxDbLayer* added = d.Layers().Add(u"New", gx::PaletteColor(3), nullptr, gx::kLweightDefault);
  d.Undo().EndGroup();
  ASSERT_NE(added, nullptr);
  const std::int64_t id = added->Id();
  const auto after = LayerList();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(d.Undo().Undo());
    EXPECT_EQ(LayerList(), before);
    EXPECT_EQ(d.Layers().Find(u"New"), nullptr);
    ASSERT_TRUE(d.Undo().Redo());
    EXPECT_EQ(LayerList(), after);
    EXPECT_EQ(d.Layers().FindById(id), added);
  }
}

TEST_F(RecordUndoTest, ADeletedLayerComesBackInItsPlaceAndAsCurrent) {
  d.Layers().SetCurrent(first);
  const auto before = LayerList();
  d.Undo().BeginGroup();
  ASSERT_TRUE(d.Layers().Delete(first));
  d.Undo().EndGroup();
  EXPECT_NE(d.Layers().Current(), first);
  const auto after = LayerList();
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(LayerList(), before);
  EXPECT_EQ(d.Layers().Current(), first);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(LayerList(), after);
}

TEST_F(RecordUndoTest, ALayerDeletedOutsideAGroupIsGone) {
  ASSERT_TRUE(d.Layers().Delete(first));
  EXPECT_FALSE(d.Undo().CanUndo());
  EXPECT_EQ(d.Layers().Find(u"First"), nullptr);
}

// An entity put on the new layer in the same step goes back first: the layer is
// free to go.
TEST_F(RecordUndoTest, ALayerAndTheEntityPutOnItUndoTogether) {
  GxDbLayer* old = seg->layer;
  d.Undo().BeginGroup();
  GxDbLayer* added = d.Layers().Add(u"New", gx::PaletteColor(3), nullptr, gx::kLweightDefault);
  seg->SetLayer(added);
  d.Undo().EndGroup();
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(seg->layer, old);
  EXPECT_EQ(d.Layers().Find(u"New"), nullptr);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(seg->layer, added);
  EXPECT_EQ(d.Layers().Find(u"New"), added);
}

// A layer that an entity still uses after undo (the entity's change was made
// without undo) stays, as a delete leaves a layer in use: no entity names a
// record outside its table.
TEST_F(RecordUndoTest, UndoLeavesAnAddedLayerThatIsStillInUse) {
  d.Undo().BeginGroup();
  GxDbLayer* added = d.Layers().Add(u"New", gx::PaletteColor(3), nullptr, gx::kLweightDefault);
  {
    UndoSuspend quiet(&d);
    seg->SetLayer(added);
  }
  d.Undo().EndGroup();
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(d.Layers().Find(u"New"), added);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(d.Layers().Find(u"New"), added);
  EXPECT_EQ(LayerList().size(), 4u);  // "0", First, Last, New: not twice
}

// An entity made on the new layer is erased by undo but stays in its block; when
// a new step drops the redo, the layer it names must stay alive.
TEST_F(RecordUndoTest, ALayerUndoTookOutOutlivesTheErasedEntitiesThatNameIt) {
  d.Undo().BeginGroup();
  GxDbLayer* added = d.Layers().Add(u"New", gx::PaletteColor(3), nullptr, gx::kLweightDefault);
  TestSegment* made = nullptr;
  {
    UndoSuspend quiet(&d);
    made = TestSegment::Add(model, {1, 1}, {2, 2});
    made->SetLayer(added);
  }
  d.Undo().AddEntity(made);
  d.Undo().EndGroup();
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_TRUE(made->IsErased());
  EXPECT_EQ(d.Layers().Find(u"New"), nullptr);
  d.Undo().BeginGroup();
  seg->SetColor(gx::PaletteColor(5));
  d.Undo().EndGroup();
  EXPECT_FALSE(d.Undo().CanRedo());
  EXPECT_EQ(made->layer->Name(), u"New");  // read under the address sanitizer
  d.Undo().Clear();
  EXPECT_EQ(made->layer->Name(), u"New");
}

TEST_F(RecordUndoTest, ARecordsChangedDataGoBackAndComeAgain) {
  d.Undo().BeginGroup();
  gx::RecordStateStep step(*first);
  first->color = gx::PaletteColor(6);
  first->flags |= gx::kLayerLocked;
  step.Record();
  d.Undo().EndGroup();
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(first->color, gx::PaletteColor(1));
  EXPECT_FALSE(first->IsLocked());
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(first->color, gx::PaletteColor(6));
  EXPECT_TRUE(first->IsLocked());
}

// A reorder keeps no record in use: a delete outside a group frees the record, and
// the reorder orders the records that are left. One freed behind the table's back
// leaves the undo answering that it could not give the whole order.
TEST_F(RecordUndoTest, AReorderForgetsARecordDeletedForGoodAndSaysWhenOneIsGone) {
  GxDbLayer* third = d.Layers().Add(u"Third", gx::PaletteColor(3), nullptr, gx::kLweightDefault);
  ASSERT_NE(third, nullptr);
  GxDbTableRecord* zero = d.Layers().First();
  d.Undo().BeginGroup();
  gx::TableOrderStep step(d.Layers());
  d.Layers().Records().Append(d.Layers().Records().Detach(first));
  step.Record();
  d.Undo().EndGroup();
  ASSERT_EQ(LayerList(), (std::vector<GxDbTableRecord*>{zero, last, third, first}));
  EXPECT_TRUE(d.Layers().Delete(last));
  EXPECT_EQ(LayerList(), (std::vector<GxDbTableRecord*>{zero, third, first}));
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(LayerList(), (std::vector<GxDbTableRecord*>{zero, first, third}));
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(LayerList(), (std::vector<GxDbTableRecord*>{zero, third, first}));
  ASSERT_TRUE(d.Layers().Records().Delete(third));
  EXPECT_FALSE(d.Undo().Undo());
  EXPECT_EQ(LayerList(), (std::vector<GxDbTableRecord*>{zero, first})) << "the records left have their order back";
}

TEST_F(RecordUndoTest, AnUnchangedRecordMakesNoStep) {
  d.Undo().BeginGroup();
  gx::RecordStateStep step(*first);
  step.Record();
  d.Undo().EndGroup();
  EXPECT_FALSE(d.Undo().CanUndo());
}

}  // namespace
