// The layer manager's viewport mode without widgets: a layer with a record in the
// viewport shows and takes the record's values, any other layer its own.
#include <gtest/gtest.h>

#include <memory>

#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/entities/entity_common.h"
#include "engine/raster/viewport.h"

namespace gx::dlg {
namespace {

// Every test starts from one drawing with a paper viewport and two layers that differ in one
// point: "kept" has a record in the viewport, "plain" has none. An edit through the model must
// therefore land in the record for the first and in the layer for the second.
class ViewportLayerRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDefaultStrings();
    RegisterCoreEntities();
    RegisterViewportEntity();
    d.InitNew();
    kept = d.Layers().Add(u"kept", PaletteColor(1), nullptr, kLweightDefault);
    // Colour 2 and lineweight 500 differ from the values of "kept", so a record made from this
    // layer can be recognised by its values.
    plain = d.Layers().Add(u"plain", PaletteColor(2), nullptr, 500);
    GxDbBlock* layout = d.Blocks().AddPaperBlock(u"");
    ASSERT_NE(layout, nullptr);
    vp = AddViewport(layout, 0, 0, 20, 20, {0, 0}, 1, 0);
    ASSERT_NE(vp, nullptr);
    ASSERT_NE(vp->AddLayer(kept), nullptr);
    // Built last, when the layers and the record are in place. The viewport argument switches the
    // model to viewport mode.
    model = std::make_unique<LayerManagerModel>(d, 0xFFFFFF, vp);
  }
  GxDrawing d;
  GxDbLayer* kept = nullptr;
  GxDbLayer* plain = nullptr;
  GxDbViewport* vp = nullptr;
  // Declared after the drawing, so it is destroyed before the drawing it works on.
  std::unique_ptr<LayerManagerModel> model;
};

TEST_F(ViewportLayerRulesTest, EditsOfALayerWithARecordStayInTheViewport) {
  ASSERT_TRUE(model->HasOverride(*kept));
  ASSERT_FALSE(model->HasOverride(*plain));
  // Three layers: the two added in SetUp and one the drawing has after InitNew.
  EXPECT_EQ(model->Title(), u"Viewport Layers  (3)");

  // Off in the viewport only; the second selected layer has no record, so the
  // layer itself goes off.
  model->ClickOn(*kept, {kept, plain}, false);
  EXPECT_FALSE(model->Visible(*kept));
  EXPECT_FALSE(kept->IsOff()) << "the layer stays on everywhere else";
  EXPECT_TRUE(plain->IsOff());

  const std::int32_t blue = PaletteColor(5);
  model->SetColors(*kept, false, &blue, {});
  EXPECT_EQ(model->Color(*kept, false), blue);
  EXPECT_EQ(kept->color, PaletteColor(1));
  // The same call with the flag set goes to the fill colour, again in the record and not in the
  // layer.
  model->SetColors(*kept, true, &blue, {});
  EXPECT_EQ(vp->FindLayer(kept)->fillColor, blue);
  EXPECT_NE(kept->fillColor, blue);

  // The text is stored in thousandths: 0.25 becomes 250.
  ASSERT_TRUE(model->SetCellText(*kept, kLayLineweight, u"0.25"));
  EXPECT_EQ(vp->FindLayer(kept)->lineweight, 250);
  EXPECT_EQ(kept->lineweight, kLweightDefault);
  std::u16string text;
  ASSERT_TRUE(model->CellText(*kept, kLayLineweight, text));
  EXPECT_EQ(text.substr(0, 4), u"0.25");
  ASSERT_TRUE(model->SetCellText(*plain, kLayLineweight, u"Def"));
  EXPECT_EQ(plain->lineweight, kLweightDefault) << "no record: the layer's own value";

  GxDbLinetype* other = d.Linetypes().FirstOfKind(1);
  ASSERT_NE(other, nullptr);
  GxDbLinetype* before = kept->linetype;
  model->SetLinetype(*kept, other);
  EXPECT_EQ(model->Linetype(*kept), other);
  EXPECT_EQ(kept->linetype, before);
  model->SetLinetype(*kept, nullptr);
  EXPECT_EQ(model->Linetype(*kept), other) << "no choice keeps the linetype";
}

TEST_F(ViewportLayerRulesTest, TheCurrentLayerAsksOnlyWhenVisibleInTheViewport) {
  ASSERT_TRUE(d.Layers().SetCurrent(kept));
  EXPECT_TRUE(model->OnClickAsks(*kept));
  // Only the record changes here, so the different answer cannot come from the layer's own on
  // state.
  vp->SetLayerVisible(kept, false);
  EXPECT_FALSE(model->OnClickAsks(*kept)) << "hidden in the viewport although the layer is on";
}

TEST_F(ViewportLayerRulesTest, ToggleAddsARecordWithTheLayersValuesThenRemovesIt) {
  // Off before the toggle, so the false visibility of the new record shows that it was copied from
  // the layer.
  plain->SetOff(true);
  EXPECT_TRUE(model->ToggleOverride(*plain));
  const GxVpLayer* r = vp->FindLayer(plain);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->visible);
  EXPECT_EQ(r->color, PaletteColor(2));
  EXPECT_EQ(r->lineweight, 500);
  // The result is the state after the toggle: true when a record was added, false when it was
  // removed.
  EXPECT_FALSE(model->ToggleOverride(*plain));
  EXPECT_EQ(vp->FindLayer(plain), nullptr);

  LayerManagerModel normal(d, 0xFFFFFF);
  EXPECT_FALSE(normal.ToggleOverride(*plain));
  EXPECT_EQ(vp->FindLayer(plain), nullptr) << "normal mode keeps away from viewports";
  EXPECT_EQ(normal.Title(), u"Layers  (3)");
}

TEST_F(ViewportLayerRulesTest, SortingReadsTheViewportsValues) {
  // The record hides "kept" in the viewport although the layer is on: hidden
  // layers come first.
  vp->SetLayerVisible(kept, false);
  model->SetSort(kLayOn, true);
  EXPECT_EQ(model->Rows().front(), kept);
  // Descending order puts the record's 2000 ahead of the 500 of "plain", while the layer's own
  // lineweight is still the default.
  vp->SetLayerLineweight(kept, 2000);
  model->SetSort(kLayLineweight, false);
  EXPECT_EQ(model->Rows().front(), kept);
}

}  // namespace
}  // namespace gx::dlg
