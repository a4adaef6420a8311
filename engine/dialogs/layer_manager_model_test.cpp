// The layer manager's rules on a real drawing, without widgets.
#include "engine/dialogs/layer_manager_model.h"

#include <gtest/gtest.h>

#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "engine/dialogs/drawing_props_step.h"
#include "engine/entities/entity_common.h"

namespace gx::dlg {
namespace {

class LayerRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDefaultStrings();
    RegisterCoreEntities();
    d.InitNew();
    zero = d.Layers().Find(u"0");
    used = d.Layers().Add(u"used", PaletteColor(1), nullptr, kLweightDefault);
    empty = d.Layers().Add(u"empty", PaletteColor(2), nullptr, kLweightDefault);
    hidden = d.Layers().Add(u"hidden", PaletteColor(3), nullptr, kLweightDefault);
    hidden->flags |= kLayerUnlisted;
    // Four entities on "used" (the Objects column counts them); its use count as
    // the last recount left it.
    for (int i = 0; i < 4; ++i) d.ModelSpace()->NewEntity(kTypeLine)->SetLayer(used);
    used->useCount = 4;
    model = std::make_unique<LayerManagerModel>(d, 0xFFFFFF);
  }
  GxDrawing d;
  GxDbLayer* zero = nullptr;
  GxDbLayer* used = nullptr;
  GxDbLayer* empty = nullptr;
  GxDbLayer* hidden = nullptr;
  std::unique_ptr<LayerManagerModel> model;
};

TEST_F(LayerRulesTest, UnlistedLayersAreNeitherShownNorCounted) {
  ASSERT_EQ(model->Rows().size(), 3u);
  EXPECT_EQ(model->RowOf(hidden), -1);
  EXPECT_EQ(model->Title(), u"Layers  (3)");
  // Sorted by name, case-sensitive, ascending.
  EXPECT_EQ(model->Rows()[0], zero);
  EXPECT_EQ(model->Rows()[1], empty);
}

TEST_F(LayerRulesTest, DeleteMarksOnlyDeletableLayersAndWarnsWithCounts) {
  const auto r = model->Delete({zero, used, empty});
  EXPECT_EQ(r.selected, 3);
  EXPECT_EQ(r.refused, 2);
  EXPECT_TRUE(empty->flags & kRecDeleted);
  EXPECT_FALSE(used->flags & kRecDeleted);
  EXPECT_FALSE(zero->flags & kRecDeleted);
  EXPECT_EQ(LayerManagerModel::DeleteWarning(r),
            u"2 of the 3 selected layers was not deleted.\n\nThe following layers cannot be deleted:\n\tLayer 0\n\t"
            u"The current layer\n\tLayers containing objects");
  EXPECT_EQ(LayerManagerModel::DeleteWarning({1, 1}).substr(0, 35), u"The selected layer was not deleted.");
  // A second delete unmarks.
  EXPECT_EQ(model->Delete({empty}).refused, 0);
  EXPECT_FALSE(empty->flags & kRecDeleted);
}

TEST_F(LayerRulesTest, CurrentLayerIsRefusedAndMarkedLayersGoOnlyAtPurge) {
  d.Layers().SetCurrent(empty);
  EXPECT_EQ(model->Delete({empty}).refused, 1);
  d.Layers().SetCurrent(zero);
  model->Delete({empty});
  EXPECT_FALSE(LayerManagerModel::CanBeCurrent(*empty));
  EXPECT_FALSE(model->MakeCurrent(*empty, false));
  EXPECT_NE(d.Layers().Find(u"empty"), nullptr);  // marked, still there (Cancel keeps it)
  EXPECT_EQ(model->PurgeMarked(), 1);
  EXPECT_EQ(d.Layers().Find(u"empty"), nullptr);
  EXPECT_EQ(model->Rows().size(), 2u);
}

TEST_F(LayerRulesTest, AMarkedLayerThatGotObjectsSinceIsKept) {
  model->Delete({empty});
  ASSERT_TRUE(empty->flags & kRecDeleted);
  GxDbEntity* e = d.ModelSpace()->NewEntity(kTypeLine);
  ASSERT_NE(e, nullptr);
  e->SetLayer(empty);
  EXPECT_EQ(model->PurgeMarked(), 0);
  EXPECT_EQ(d.Layers().Find(u"empty"), empty);
  EXPECT_EQ(e->layer, empty);
}

// Undo can bring an erased entity back: the layer it names must still be there.
TEST_F(LayerRulesTest, AMarkedLayerOnlyAnErasedEntityNamesIsKept) {
  GxDbEntity* e = d.ModelSpace()->NewEntity(kTypeLine);
  ASSERT_NE(e, nullptr);
  e->SetLayer(empty);
  ASSERT_TRUE(e->SetErased(true));
  ASSERT_EQ(model->Delete({empty}).refused, 0);
  EXPECT_EQ(model->PurgeMarked(), 0);
  EXPECT_EQ(d.Layers().Find(u"empty"), empty);
  EXPECT_FALSE(empty->flags & kRecDeleted);
  ASSERT_TRUE(e->SetErased(false));
  EXPECT_EQ(e->layer, empty);
}

// Undo gives a layer it edited its data back by its id: the layer must still be
// there, so the manager keeps it while that step is on the undo list.
TEST_F(LayerRulesTest, AMarkedLayerAStepOnTheUndoListEditsIsKept) {
  d.Undo().BeginGroup();
  {
    RecordStateStep step(*empty);
    empty->color = PaletteColor(5);
    step.Record();
  }
  d.Undo().EndGroup();
  ASSERT_EQ(d.Undo().GroupCount(), 1u);
  ASSERT_EQ(model->Delete({empty}).refused, 0);
  EXPECT_EQ(model->PurgeMarked(), 0);
  ASSERT_EQ(d.Layers().Find(u"empty"), empty);
  EXPECT_TRUE(d.Undo().Undo());
  EXPECT_EQ(empty->color, PaletteColor(2));
}

TEST_F(LayerRulesTest, LineweightTexts) {
  struct Case {
    const char16_t* text;
    std::int32_t value;
  } cases[] = {{u"DEFAULT", -3}, {u"default", -3}, {u"Def", -3}, {u"33", -3}, {u"0.25", 250},
               {u"32.75", 32750}, {u"-1", -3},     {u"abc", 0},  {u"0.0005", 1}};
  for (const Case& c : cases) {
    const std::u16string t(c.text);
    EXPECT_EQ(LayerManagerModel::LineweightFromText(t), c.value) << std::string(t.begin(), t.end());
  }
  ASSERT_TRUE(model->SetCellText(*empty, kLayLineweight, u"0.25"));
  EXPECT_EQ(empty->lineweight, 250);
  std::u16string text;
  ASSERT_TRUE(model->CellText(*empty, kLayLineweight, text));
  EXPECT_EQ(text, u"0.25");
  model->SetCellText(*empty, kLayLineweight, u"Def");
  model->CellText(*empty, kLayLineweight, text);
  EXPECT_EQ(text, u"Default");
  EXPECT_FALSE(model->CellText(*empty, kLayColor, text));
}

TEST_F(LayerRulesTest, RenameRefusesLayerZeroAndTakenNames) {
  EXPECT_FALSE(model->SetCellText(*zero, kLayName, u"zero"));
  EXPECT_FALSE(model->SetCellText(*empty, kLayName, u"USED"));
  EXPECT_TRUE(model->SetCellText(*empty, kLayName, u"spare"));
  EXPECT_EQ(empty->Name(), u"spare");
  const std::u16string longText(1100, u'x');
  EXPECT_TRUE(model->SetCellText(*empty, kLayDescription, longText));
  EXPECT_EQ(empty->Description().size(), 1023u);
}

TEST_F(LayerRulesTest, CancelledColourOnThreeRowsCopiesTheClickedRowsColour) {
  model->SetColors(*used, false, nullptr, {zero, used, empty});
  EXPECT_EQ(zero->color, PaletteColor(1));
  EXPECT_EQ(empty->color, PaletteColor(1));
  const std::int32_t chosen = 0x302010;
  model->SetColors(*empty, true, &chosen, {empty});
  EXPECT_EQ(empty->fillColor, chosen);
}

TEST_F(LayerRulesTest, OnLockAndPrintFollowTheClickedRow) {
  d.Layers().SetCurrent(empty);
  EXPECT_TRUE(model->OnClickAsks(*empty));
  used->SetOff(true);
  model->ClickOn(*empty, {empty, used}, true);  // "keep it on": all selected visible
  EXPECT_FALSE(empty->IsOff());
  EXPECT_FALSE(used->IsOff());
  EXPECT_FALSE(model->OnClickAsks(*used));
  model->ClickOn(*used, {used, zero}, false);
  EXPECT_TRUE(used->IsOff());
  EXPECT_TRUE(zero->IsOff());
  model->ClickFlag(*zero, kLayerLocked, {zero, empty});
  EXPECT_TRUE(zero->IsLocked());
  EXPECT_TRUE(empty->IsLocked());
  model->ClickSnap(*used);
  EXPECT_TRUE(used->flags & kLayerNoSnap);
  EXPECT_FALSE(zero->flags & kLayerNoSnap);
  model->UnlockAll();
  model->ViewAll();
  EXPECT_FALSE(zero->IsLocked());
  EXPECT_FALSE(zero->IsOff());
}

TEST_F(LayerRulesTest, SortOrders) {
  d.Layers().SetCurrent(empty);
  model->SetSort(kLayStatus, true);
  EXPECT_EQ(model->Rows().back(), empty);  // the current layer last
  EXPECT_EQ(model->Rows().front(), zero);  // then fewer objects first
  model->SetSort(kLayObjects, false);
  EXPECT_EQ(model->Rows().front(), used);
  model->SetSort(kLayColor, true);  // 1 red, 2 yellow by RGB; 7 in the foreground
  zero->color = PaletteColor(7);
  model->Refill();
  EXPECT_EQ(model->Rows().back(), zero);
}

// The status column sorts by objects: a viewport's record of a layer (a use, no
// object) does not count.
TEST_F(LayerRulesTest, TheStatusColumnSortsByObjectsNotByUses) {
  empty->useCount = 10;
  model->SetSort(kLayStatus, true);
  ASSERT_EQ(model->Rows().size(), 3u);
  EXPECT_EQ(model->Rows()[0], empty);
  EXPECT_EQ(model->Rows()[1], used);
  EXPECT_EQ(model->Rows()[2], zero);  // the current layer last
}

// The current layer renamed is still the current layer: the drawing's step records
// nothing, so no group drops what could be redone.
TEST_F(LayerRulesTest, RenamingTheCurrentLayerChangesNoDrawingProperty) {
  d.Layers().SetCurrent(empty);
  d.Undo().BeginGroup();
  {
    RecordStateStep step(*used);
    used->color = PaletteColor(5);
    step.Record();
  }
  d.Undo().EndGroup();
  ASSERT_TRUE(d.Undo().Undo());
  ASSERT_TRUE(d.Undo().CanRedo());
  DrawingPropsStep step(d);
  ASSERT_TRUE(d.Layers().Rename(empty, u"renamed"));
  step.Record();
  EXPECT_TRUE(d.Undo().CanRedo());
  EXPECT_FALSE(d.Undo().CanUndo());
}

// While undo records, the marked layers go as a host's delete of a record: undo
// brings them back, redo takes them out again.
TEST_F(LayerRulesTest, MarkedLayersPurgedInAGroupComeBackOnUndo) {
  ASSERT_EQ(model->Delete({empty}).refused, 0);
  d.Undo().BeginGroup();
  EXPECT_EQ(model->PurgeMarked(), 1);
  d.Undo().EndGroup();
  EXPECT_EQ(d.Layers().Find(u"empty"), nullptr);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(d.Layers().Find(u"empty"), empty);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(d.Layers().Find(u"empty"), nullptr);
}

TEST_F(LayerRulesTest, NewLayersAndTheEditLock) {
  GxDbLayer* layer = model->NewLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Name(), u"Layer1");
  EXPECT_EQ(layer->color, PaletteColor(7));
  EXPECT_EQ(layer->lineweight, kLweightDefault);
  EXPECT_GE(model->RowOf(layer), 0);
  d.SetLocked(true);
  EXPECT_EQ(model->NewLayer(), nullptr);
  EXPECT_EQ(model->Delete({empty}).selected, 0);
  EXPECT_FALSE(model->SetCellText(*empty, kLayName, u"x"));
  model->ClickFlag(*empty, kLayerLocked, {});
  EXPECT_FALSE(empty->IsLocked());
}

}  // namespace
}  // namespace gx::dlg
