/*
 * Exercises paper-layout viewports from the view calculation through rectangle edits, saved
 * records and layer records to the process-wide layer override. The fixture registers the viewport
 * type and a counting hook, then adds a paper layout on which the tests create their viewports.
 * Hook and override are process state rather than part of the drawing, so the teardown resets both
 * and no test sees what the one before it left.
 */
#include "engine/raster/viewport.h"

#include <gtest/gtest.h>

#include "engine/database/block.h"
#include "engine/database/layer_tables.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/line.h"
#include "shared/geometry/ge_constants.h"

namespace {

// The hook is a plain function pointer, so its lambda cannot capture and has to count in a
// variable at namespace scope.
int gViewChanges = 0;

class ViewportTest : public EntityTest {
 protected:
  // The type is registered before a test asks the layout for an entity by type code, and the
  // counter starts from zero for each test.
  void SetUp() override {
    EntityTest::SetUp();
    RegisterViewportEntity();
    gViewChanges = 0;
    RegisterViewportChangedHook([](GxDbViewport*) { ++gViewChanges; });
    layout = d.Blocks().AddPaperBlock(u"");
    ASSERT_NE(layout, nullptr);
  }
  void TearDown() override {
    RegisterViewportChangedHook(nullptr);
    SetLayerOverride(nullptr);
  }
  // Makes a further viewport at each call, with the default rectangle from 0,0 to 10,10 that the
  // expected numbers below start from.
  GxDbViewport* Vp() { return static_cast<GxDbViewport*>(layout->NewEntity(gx::kTypeViewport)); }

  GxDbBlock* layout = nullptr;
};

TEST_F(ViewportTest, TheViewShowsTheScaledAreaAroundItsCentre) {
  GxDbViewport* vp = Vp();
  vp->SetView({50, 50}, 2, 0);
  // The rectangle is 10 wide, so scale 2 shows 20 model units, 10 to each side of 50: 40 to 60 on
  // both axes.
  EXPECT_EQ(vp->GetViewExtents(), (GxExtents{40, 40, 60, 60}));
  // The scale is refused but the angle is taken. A square turned a quarter about its own centre
  // covers the same area, hence the same limits within rounding.
  vp->SetView({50, 50}, 0, ge::kPi / 2);
  EXPECT_EQ(vp->viewScale, 2.0) << "a scale of 0 is not taken";
  const GxExtents turned = vp->GetViewExtents();
  EXPECT_NEAR(turned.xMin, 40, 1e-9);
  EXPECT_NEAR(turned.yMax, 60, 1e-9);
  EXPECT_EQ(gViewChanges, 2) << "every view change reaches the active record";
}

TEST_F(ViewportTest, AddingFitsModelSpaceAndOnlyOnLayouts) {
  EXPECT_EQ(AddViewport(model, 0, 0, 20, 20, {0, 0}, 1, 0), nullptr);
  auto* l = static_cast<GxDbLine*>(model->AppendEntity(std::make_unique<GxDbLine>(model)));
  l->SetPoints({0, 0}, {200, 100});
  // Scale 0 asks for a fit, which also replaces the centre passed in. The line spans 200 by 100,
  // so width needs 200 / 20 = 10 and height 5; the larger one counts, and the expected 10.2 is 2
  // percent above it.
  GxDbViewport* vp = AddViewport(layout, 0, 0, 20, 20, {0, 0}, 0, 0);
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(vp->viewCentre, CGePoint(100, 50));
  EXPECT_NEAR(vp->viewScale, 10.2, 1e-12);
  // A rectangle without size on an empty model divides by nothing.
  model->Clear();
  model->UpdateChangedEntities();
  GxDbViewport* flat = AddViewport(layout, 5, 5, 0, 0, {0, 0}, 0, 0);
  ASSERT_NE(flat, nullptr);
  EXPECT_TRUE(std::isfinite(flat->viewScale));
  EXPECT_GT(flat->viewScale, 0.0);
}

TEST_F(ViewportTest, EdgePropertiesMoveOrResizeTheRectangle) {
  GxDbViewport* vp = Vp();
  // Setting the left edge moves the rectangle and keeps its width: 0 to 10 becomes 3 to 13.
  EXPECT_EQ(vp->SetProp(5703, GxPropValue::Double(3)), 1);
  EXPECT_EQ(vp->extents, (GxExtents{3, 0, 13, 10}));
  GxDbViewport* other = Vp();
  // Here the right edge goes to -2, past the left edge at 0, and the two change places so that
  // left stays below right: -2 to 0.
  EXPECT_TRUE(other->PropFromText(5705, u"-2"));
  EXPECT_EQ(other->extents, (GxExtents{-2, 0, 0, 10}));
  EXPECT_TRUE(other->PropFromText(5711, u"-4"));
  EXPECT_EQ(other->right - other->left, 2.0) << "a negative width is ignored";
  EXPECT_TRUE(other->PropFromText(5717, u"1"));
  EXPECT_TRUE(other->flags & GxDbViewport::kFixedScale);
  EXPECT_TRUE(other->PropFromText(5717, u"0"));
  EXPECT_FALSE(other->flags & GxDbViewport::kFixedScale);
}

TEST_F(ViewportTest, RotatingMovesOnlyTheCentre) {
  GxDbViewport* vp = Vp();
  // The centre 5,5 turns to -5,5 while the sides stay level, so the left edge lands at -10 and the
  // bottom at 0.
  vp->Rotate({0, 0}, ge::kPi / 2);
  EXPECT_NEAR(vp->left, -10, 1e-9);
  EXPECT_NEAR(vp->bottom, 0, 1e-9);
  EXPECT_NEAR(vp->right - vp->left, 10, 1e-9);
  EXPECT_NEAR(vp->top - vp->bottom, 10, 1e-9);
}

TEST_F(ViewportTest, OldRecordsGiveTheirScaleAndDropFrozenLists) {
  auto* v31 = static_cast<GxDbViewport*>(LoadFixture(gx::kTypeViewport, "viewport_v031_height.rec"));
  ASSERT_NE(v31, nullptr);
  EXPECT_EQ(v31->viewScale, 2.0);
  EXPECT_EQ(v31->viewCentre, CGePoint(50, 60));
  auto* v60 = static_cast<GxDbViewport*>(LoadFixture(gx::kTypeViewport, "viewport_v060_frozen.rec"));
  ASSERT_NE(v60, nullptr);
  EXPECT_EQ(v60->layers.Count(), 0u);
  EXPECT_EQ(v60->viewCentre, CGePoint(50, 50));
  EXPECT_EQ(v60->viewScale, 2.0);
  EXPECT_EQ(LoadFixture(gx::kTypeViewport, "viewport_missing_layer.rec", false), nullptr);
}

TEST_F(ViewportTest, LayerRecordsRoundTripAndAreAddedOnce) {
  GxDbViewport* vp = Vp();
  auto* layer = static_cast<GxDbLayer*>(d.Layers().First());
  ASSERT_NE(vp->AddLayer(layer), nullptr);
  // The second call yields null instead of the existing record; FindLayer is the way to reach that
  // one.
  EXPECT_EQ(vp->AddLayer(layer), nullptr);
  EXPECT_EQ(vp->layers.Count(), 1u);
  vp->FindLayer(layer)->visible = false;
  vp->SetView({7, 8}, 3, 0.5);
  const std::vector<std::uint8_t> bytes = OwnRecord(*vp);
  CQvStream all;
  all.OpenMemoryWrite();
  ASSERT_TRUE(vp->SaveData(all));
  std::vector<std::uint8_t> record = all.TakeMemory();
  auto* copy = Vp();
  CQvStream in;
  in.OpenMemoryRead(record.data(), record.size());
  // The buffer holds the record of one entity alone, so the test gives the stream its version
  // before loading.
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(copy->LoadData(in));
  EXPECT_EQ(OwnRecord(*copy), bytes);
  ASSERT_NE(copy->FindLayer(layer), nullptr);
  EXPECT_FALSE(copy->FindLayer(layer)->visible);
}

TEST_F(ViewportTest, TheLayerOverrideEndsWithItsViewport) {
  GxDbViewport* vp = Vp();
  auto* layer = static_cast<GxDbLayer*>(d.Layers().First());
  vp->AddLayer(layer)->visible = false;
  SetLayerOverride(vp);
  GxPropValue v;
  // The three answers differ: 1 means the viewport's record supplied the value, 0 that the
  // property is refused, -1 that the layer should answer itself.
  EXPECT_EQ(OverrideLayerGet(*layer, 4115, v), 1);
  EXPECT_FALSE(v.b);
  EXPECT_EQ(OverrideLayerGet(*layer, 4002, v), 0) << "the name is no viewport property";
  layout->Entities().Delete(vp);
  EXPECT_EQ(LayerOverride(), nullptr);
  EXPECT_EQ(OverrideLayerGet(*layer, 4115, v), -1) << "the layer answers for itself again";
}

TEST_F(ViewportTest, TheLayerDialogsAccessPrefersTheViewportsRecord) {
  GxDbViewport* vp = Vp();
  auto* layer = static_cast<GxDbLayer*>(d.Layers().First());
  vp->SetLayerVisible(layer, false);
  EXPECT_TRUE(layer->IsOff()) << "without a record the layer itself changes";
  // Switched back on so that the later IsOff check shows that the second call changed the
  // viewport's record and not the layer.
  layer->SetOff(false);
  vp->AddLayer(layer);
  vp->SetLayerVisible(layer, false);
  vp->SetLayerColor(layer, false, gx::PaletteColor(1));
  vp->SetLayerLinetype(layer, nullptr);
  EXPECT_FALSE(layer->IsOff());
  EXPECT_FALSE(vp->LayerVisible(layer));
  EXPECT_EQ(vp->LayerColor(layer, false), gx::PaletteColor(1));
  EXPECT_NE(layer->color, gx::PaletteColor(1));
  EXPECT_EQ(vp->LayerLinetype(layer), layer->linetype) << "no linetype leaves it";
}

TEST_F(ViewportTest, RecordsOfPurgedLayersAreNeitherShownNorSaved) {
  GxDbViewport* vp = Vp();
  GxDbLayer* extra = d.Layers().Add(u"EXTRA", gx::PaletteColor(2), nullptr, 0);
  ASSERT_NE(extra, nullptr);
  vp->AddLayer(extra);
  // The viewport still holds its record of the layer when the purge takes the layer out of its
  // table, which is the state the checks below need.
  extra->flags |= gx::kRecDeleted;
  d.Layers().PurgeDeleted();
  EXPECT_TRUE(vp->GetViewportInfo().layers.empty());
  const std::vector<std::uint8_t> bytes = OwnRecord(*vp);
  CQvStream all;
  all.OpenMemoryWrite();
  ASSERT_TRUE(vp->SaveData(all));
  std::vector<std::uint8_t> record = all.TakeMemory();
  auto* copy = Vp();
  CQvStream in;
  in.OpenMemoryRead(record.data(), record.size());
  in.SetVersion(gx::kFileVersion);
  // Loading succeeds with an empty list, which shows that the stale record was left out on saving.
  EXPECT_TRUE(copy->LoadData(in)) << "the saved drawing still loads";
  EXPECT_EQ(copy->layers.Count(), 0u);
  (void)bytes;
}

}  // namespace
