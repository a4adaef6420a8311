#include "app/shell/app_layer_table.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/cam/arc.h"
#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/shell/corvane_app.h"
#include "app/shell/gx_props.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

using shell::test::TempDir;

constexpr int kEntType = 5030;
constexpr int kCircleRadius = 5204;
constexpr int kPointX = 5102;
constexpr int kVertexBulge = 10021;
constexpr int kTypePolyline = 102;
constexpr int kTypeCircle = 103;

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::test::App();
    host = std::make_unique<QWidget>();
    host->resize(400, 300);
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    table = &app->LayerTable();
    ASSERT_EQ(table->CreateEngineWindow(host.get(), 400, 300, nullptr), 1);
    table->NewDrawing();
  }
  void TearDown() override {
    table->ReleaseWindow();
    app.reset();
    host.reset();
  }

  // A contour of points with the arc data of each vertex.
  Handle(DVDrill) Contour(std::initializer_list<std::pair<TPoint2d, TArcData>> vertices, int layerId = 8) {
    Handle(DVDrill) drill = new DVDrillDUZ();
    drill->SetLayer(layerId);
    for (const auto& v : vertices) drill->m_seqVertex.Append(DVPolyVertex(v.first, v.second));
    return drill;
  }

  std::vector<double> Bulges(GxEngineHandle polyline) {
    std::vector<double> out;
    for (GXHANDLE v = gxPlineGetFirstVer(polyline); v; v = gxPlineGetNextVer(polyline, v)) {
      out.push_back(gxPropGetFloat(v, kVertexBulge));
    }
    return out;
  }

  TempDir dir;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<CCorvaneApp> app;
  CAppLayerTable* table = nullptr;
};

TEST_F(CanvasTest, NewDrawingMakesOneEngineLayerPerProcessLayer) {
  ASSERT_NE(table->Drawing(), nullptr);
  ASSERT_NE(table->Window(), nullptr);
  ASSERT_NE(table->ModelSpace(), nullptr);
  ASSERT_EQ(table->Count(), 17);
  for (int i = 0; i < table->Count(); ++i) {
    const auto* layer = static_cast<const TProcessLayer*>(table->LayerAt(i));
    ASSERT_NE(layer->hEngineLayer, nullptr) << layer->strName;
    EXPECT_EQ(platform::Utf16ToUtf8Lossy(gxPropGetStr(layer->hEngineLayer, 4002)), layer->strName);
    // A hidden process layer (block border, marker, temporary) is switched off in the
    // engine, never locked; the others are shown.
    EXPECT_EQ(gxPropGetBool(layer->hEngineLayer, 4115), layer->bVisible ? 1 : 0) << layer->strName;
    EXPECT_EQ(gxPropGetBool(layer->hEngineLayer, 4113), 0) << layer->strName;
  }
  for (int hidden : {20, 47, 48}) {
    const TProcessLayer* layer = table->FindProcessLayer(hidden);
    ASSERT_NE(layer, nullptr) << hidden;
    EXPECT_EQ(gxPropGetBool(layer->hEngineLayer, 4115), 0) << hidden;
  }
  EXPECT_NE(table->ClearLineType(), nullptr);

  // A second canvas creation keeps the drawing and the window.
  GxEngineHandle drawing = table->Drawing();
  GxEngineHandle window = table->Window();
  EXPECT_EQ(table->CreateEngineWindow(host.get(), 400, 300, nullptr), 1);
  EXPECT_EQ(table->Drawing(), drawing);
  EXPECT_EQ(table->Window(), window);
}

TEST_F(CanvasTest, TwoVertexFullCircleBecomesACircleEntity) {
  // From (10, 0) all the way round (5, 0) back to (10, 0), counter-clockwise.
  Handle(DVDrill) drill = Contour({{{10, 0}, {}}, {{10, 0}, {SENSE_CCW, 5, 0}}});
  GxEngineHandle entity = table->DrawDrillEntity(*drill, 1);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(drill->m_hEntity, entity);
  EXPECT_EQ(gxPropGetInt(entity, kEntType), kTypeCircle);
  EXPECT_NEAR(gxPropGetFloat(entity, kCircleRadius), 5.0, 1e-9);
}

struct TArcCase {
  const char* name;
  double chord;                 // distance between the arc's ends
  std::vector<double> bulges;   // of the engine polyline's vertices
  int senseAfter;               // arc kind of the arc vertex afterwards in the contour
};

void PrintTo(const TArcCase& c, std::ostream* out) { *out << c.name; }

class ArcSegmentTest : public CanvasTest, public ::testing::WithParamInterface<TArcCase> {};

TEST_P(ArcSegmentTest, ArcSegmentsAreDrawnByTheirChord) {
  const TArcCase& c = GetParam();
  // A line, then a clockwise arc about (0, 0) from P to Q (chord apart), then a line.
  const double r = 10.0;
  const TPoint2d p{r, 0};
  const double half = c.chord / 2 / r;  // half the sweep for a short arc
  const TPoint2d q = c.chord >= 1.0 ? TPoint2d{-r, 0} : TPoint2d{r * std::cos(2 * half), -r * std::sin(2 * half)};
  Handle(DVDrill) drill = Contour({{{20, 0}, {}}, {p, {}}, {q, {SENSE_CW, 0, 0}}, {{20, -20}, {}}});
  GxEngineHandle entity = table->DrawDrillEntity(*drill, 1);
  ASSERT_NE(entity, nullptr);
  ASSERT_EQ(gxPropGetInt(entity, kEntType), kTypePolyline);
  const std::vector<double> bulges = Bulges(entity);
  ASSERT_EQ(bulges.size(), c.bulges.size()) << c.name;
  for (std::size_t i = 0; i < bulges.size(); ++i) EXPECT_NEAR(bulges[i], c.bulges[i], 1e-9) << c.name << " vertex " << i;
  EXPECT_EQ(drill->m_seqVertex.Arc(3).nSense, c.senseAfter) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ArcSegmentTest,
    ::testing::Values(
        // A clockwise half circle keeps its arc: bulge -1.
        TArcCase{"half circle", 20.0, {0, -1, 0, 0}, SENSE_CW},
        // Ends 1e-5 apart: too short for an arc, a line in the engine and in the contour.
        TArcCase{"tiny arc", 1e-5, {0, 0, 0, 0}, SENSE_LINE},
        // Ends on one point: the whole circle as two clockwise half circles.
        TArcCase{"closed arc", 0.0, {0, -1, -1, 0, 0}, SENSE_CW}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(CanvasTest, ContourWithoutVerticesMakesNoEntity) {
  Handle(DVDrill) drill = new DVDrillDUZ();
  EXPECT_EQ(table->DrawDrillEntity(*drill, 1), nullptr);
  EXPECT_EQ(drill->m_hEntity, nullptr);
  EXPECT_EQ(gxBlockGetFirstEnt(table->ModelSpace()), nullptr);
}

TEST_F(CanvasTest, EntityCarriesTheContoursLayerAndLinkIdNeverItsAddress) {
  Handle(DVDrill) drill = Contour({{{0, 0}, {}}, {{10, 0}, {}}, {{10, 10}, {}}}, 9);
  GxEngineHandle entity = table->DrawDrillEntity(*drill, 1);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(gxPropGetHandle(entity, gxid::kEntLayer), table->FindProcessLayer(9)->hEngineLayer);

  const std::u16string text = gxPropGetStr(entity, gxid::kEntXData);
  Handle(GxEntity) resolved = CCamObjectRegistry::Instance().ResolveText(text);
  EXPECT_EQ(resolved.get(), drill.get());
  const std::string address = platform::FormatC("%p", static_cast<void*>(drill.get()));
  EXPECT_EQ(platform::Utf16ToUtf8Lossy(text).find(address.substr(2)), std::string::npos) << "an address in the text";
}

// Everything a drawn contour's entity carries, for circles and polylines on several
// layers: what the shown job and the split read back from the model space. A new
// entity is made on the drawing's current layer with the drawing's current style; the
// cases where those are not the contour's own show that each still gets its own.
TEST_F(CanvasTest, DrawnContoursCarryTheirWholeStyle) {
  constexpr int kEntLinetype = 5021;
  constexpr int kEntLineweight = 5023;
  constexpr int kEntFlag5008 = 5008;
  const GxEngineHandle contourLinetype = gxPropGetHandle(table->Drawing(), gxid::kDrwContourLinetype);
  const GxEngineHandle clearLinetype = table->ClearLineType();
  struct Case {
    const char* name;
    Handle(DVDrill) drill;
    int entityLayerId;   // the layer at the contour's layer index
    int currentLayerId;  // the drawing's current layer afterwards
    int colour;
    int type;
    GxEngineHandle linetype;
    std::function<void()> before = [] {};
  };
  const auto polyline = [this](int layerId) { return Contour({{{0, 0}, {}}, {{10, 0}, {}}, {{10, 10}, {}}}, layerId); };
  std::vector<Case> cases;
  cases.push_back({"circle", Contour({{{10, 0}, {}}, {{10, 0}, {SENSE_CCW, 5, 0}}}, 8), 8, 8, 1, kTypeCircle,
                   contourLinetype});
  cases.push_back({"polyline", polyline(9), 9, 9, 5, kTypePolyline, contourLinetype});
  cases.push_back({"circle again", Contour({{{0, 0}, {}}, {{0, 0}, {SENSE_CW, 2, 0}}}, 8), 8, 8, 3, kTypeCircle,
                   contourLinetype});
  // Made on layer 8, the process layer, but shown on the layer its index names.
  Handle(DVDrill) moved = polyline(8);
  moved->m_nLayerIndex = table->FindProcessLayer(10)->nIndex;
  cases.push_back({"index names another layer", moved, 10, 8, 2, kTypePolyline, contourLinetype});
  // No process layer with the contour's id: the current layer stays as it was.
  Handle(DVDrill) unknown = polyline(9);
  unknown->m_nLayerId = 999;
  cases.push_back({"unknown process layer", unknown, 9, 8, 4, kTypePolyline, contourLinetype});
  Handle(DVDrill) marked = polyline(9);
  marked->m_bMarked = 1;
  cases.push_back({"marked, by layer", marked, 9, 9, 256, kTypePolyline, contourLinetype});
  Handle(DVDrill) clear = Contour({{{0, 0}, {}}, {{0, 0}, {SENSE_CW, 2, 0}}}, 9);
  clear->m_nPolarity = 1;
  cases.push_back({"clear polarity", clear, 9, 9, 6, kTypeCircle, clearLinetype});
  // Other code (the drawing tools) left the drawing with a style of its own.
  const auto otherStyle = [this, clearLinetype] {
    gxPropPutHandle(table->Drawing(), gxid::kDrwCurLayer, table->FindProcessLayer(43)->hEngineLayer);
    gxPropPutInt(table->Drawing(), gxid::kDrwCurColor, 0x00FF00);
    gxPropPutHandle(table->Drawing(), gxid::kDrwCurLinetype, clearLinetype);
  };
  cases.push_back(
      {"after another style, by layer", polyline(9), 9, 9, 256, kTypePolyline, contourLinetype, otherStyle});
  Handle(DVDrill) unknownAfter = Contour({{{0, 0}, {}}, {{0, 0}, {SENSE_CW, 2, 0}}}, 8);
  unknownAfter->m_nLayerId = 999;
  cases.push_back({"after another style, unknown layer", unknownAfter, 8, 43, 1, kTypeCircle, contourLinetype,
                   otherStyle});
  Handle(DVDrill) byBlock = polyline(9);
  cases.push_back({"colour by block", byBlock, 9, 9, 0, kTypePolyline, contourLinetype});
  const auto checkEntity = [&](const Case& c) {
    GxEngineHandle entity = c.drill->m_hEntity;
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(gxPropGetInt(entity, kEntType), c.type);
    EXPECT_EQ(gxPropGetHandle(entity, gxid::kEntLayer), table->FindProcessLayer(c.entityLayerId)->hEngineLayer);
    EXPECT_EQ(gxPropGetFloat(entity, gxid::kEntZ), 0.0);
    EXPECT_EQ(gxPropGetInt(entity, gxid::kEntColorIndex), c.colour);
    EXPECT_EQ(gxPropGetHandle(entity, kEntLinetype), c.linetype);
    EXPECT_EQ(table->LineTypeHandle(c.drill->m_nLineTypeId), c.linetype);
    EXPECT_EQ(gxPropGetInt(entity, kEntLineweight), -3);
    EXPECT_EQ(gxPropGetBool(entity, kEntFlag5008), 0);
    EXPECT_EQ(gxPropGetBool(entity, gxid::kEntErased), 0);
    EXPECT_EQ(CCamObjectRegistry::Instance().ResolveText(gxPropGetStr(entity, gxid::kEntXData)).get(), c.drill.get());
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    c.drill->m_nColor = c.colour;
    ASSERT_NE(table->DrawDrillEntity(*c.drill, 0), nullptr);
    checkEntity(c);
    EXPECT_EQ(gxPropGetHandle(table->Drawing(), gxid::kDrwCurLayer),
              table->FindProcessLayer(c.currentLayerId)->hEngineLayer);
  }
  // The same contours in one run: each entity still carries its contour's style, and
  // the drawing's tools get back the style they had.
  {
    SCOPED_TRACE("in one run");
    otherStyle();
    gxPropPutInt(table->Drawing(), gxid::kDrwLineWidth, 2);
    std::vector<DVDrill*> drills;
    for (Case& c : cases) {
      c.drill->EraseEngineEntity(1);
      drills.push_back(c.drill.get());
    }
    table->DrawDrills(drills, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      checkEntity(c);
    }
    EXPECT_EQ(gxPropGetInt(table->Drawing(), gxid::kDrwCurColor), 0x00FF00);
    EXPECT_EQ(gxPropGetHandle(table->Drawing(), gxid::kDrwCurLinetype), clearLinetype);
    EXPECT_EQ(gxPropGetInt(table->Drawing(), gxid::kDrwLineWidth), 2);
  }
  // A new drawing has line type records of its own.
  table->NewDrawing();
  Handle(DVDrill) next = Contour({{{0, 0}, {}}, {{10, 0}, {}}});
  ASSERT_NE(table->DrawDrillEntity(*next, 0), nullptr);
  const GxEngineHandle newContourLinetype = gxPropGetHandle(table->Drawing(), gxid::kDrwContourLinetype);
  EXPECT_EQ(gxPropGetHandle(next->m_hEntity, kEntLinetype), newContourLinetype);
  // The contour's own record of its line type names the new drawing's, which its
  // later restyling puts.
  EXPECT_EQ(table->LineTypeHandle(next->m_nLineTypeId), newContourLinetype);
}

TEST_F(CanvasTest, ErasingAContourErasesItsEntityThroughTheEngineLink) {
  Handle(DVDrill) drill = Contour({{{0, 0}, {}}, {{10, 0}, {}}});
  GxEngineHandle entity = table->DrawDrillEntity(*drill, 1);
  ASSERT_NE(entity, nullptr);
  ASSERT_EQ(gxPropGetBool(entity, gxid::kEntErased), 0);

  drill->EraseEngineEntity(1);
  EXPECT_EQ(gxPropGetBool(entity, gxid::kEntErased), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(entity, gxid::kEntXData)), u"0");
  EXPECT_TRUE(CCamObjectRegistry::Instance().ResolveText(u"0").IsNull());

  drill->EraseEngineEntity(0);
  EXPECT_EQ(gxPropGetBool(entity, gxid::kEntErased), 0);
  EXPECT_EQ(CCamObjectRegistry::Instance().ResolveText(gxPropGetStr(entity, gxid::kEntXData)).get(), drill.get());

  // A redraw erases the old entity and makes a new one.
  table->RedrawDrill(*drill, 1);
  EXPECT_NE(drill->m_hEntity, entity);
  EXPECT_EQ(gxPropGetBool(entity, gxid::kEntErased), 1);
}

TEST_F(CanvasTest, ClearPolarityContoursUseTheDashedLineType) {
  Handle(DVDrill) clear = Contour({{{0, 0}, {}}, {{10, 0}, {}}});
  clear->m_nPolarity = 1;
  ASSERT_NE(table->DrawDrillEntity(*clear, 1), nullptr);
  EXPECT_EQ(table->LineTypeHandle(clear->m_nLineTypeId), table->ClearLineType());
  EXPECT_EQ(gxPropGetHandle(clear->m_hEntity, 5021), table->ClearLineType());
}

TEST_F(CanvasTest, MarkersArePointsOnTheMarkerLayerAndMove) {
  Handle(DVMarker) marker = new DVMarker(5, 6, 66, -2.0, 6);
  table->DrawMarker(*marker, 1);
  ASSERT_NE(marker->m_hEntity, nullptr);
  EXPECT_EQ(marker->m_nLayerId, 47);
  EXPECT_EQ(gxPropGetHandle(marker->m_hEntity, gxid::kEntLayer), table->FindProcessLayer(47)->hEngineLayer);
  table->MoveMarkerEntity(*marker, 8, 10);
  EXPECT_DOUBLE_EQ(marker->m_fX, 8);
  EXPECT_DOUBLE_EQ(marker->m_fY, 10);
  EXPECT_NEAR(gxPropGetFloat(marker->m_hEntity, kPointX), 8, 1e-9);
}

// Each mark drawn or moved redraws the canvas, unless a hold gathers the redraws into
// one when the last hold closes; with nothing owed, closing redraws nothing.
TEST_F(CanvasTest, RedrawsOwedUnderAHoldAreMadeOnceWhenTheLastHoldCloses) {
  Handle(DVMarker) marker = new DVMarker(5, 6, 66, -2.0, 6);
  const int before = table->RedrawCount();
  table->DrawMarker(*marker, 1);
  table->MoveMarkerEntity(*marker, 8, 10);
  EXPECT_EQ(table->RedrawCount(), before + 2);
  {
    CAppLayerTable::CRedrawHold outer(*table);
    {
      CAppLayerTable::CRedrawHold inner(*table);
      table->MoveMarkerEntity(*marker, 9, 10);
      table->RedrawWindow();
    }
    table->MoveMarkerEntity(*marker, 10, 10);
    EXPECT_EQ(table->RedrawCount(), before + 2);
  }
  EXPECT_EQ(table->RedrawCount(), before + 3);
  EXPECT_NEAR(gxPropGetFloat(marker->m_hEntity, kPointX), 10, 1e-9);
  { CAppLayerTable::CRedrawHold idle(*table); }
  EXPECT_EQ(table->RedrawCount(), before + 3);
}

TEST_F(CanvasTest, SelectingALayerSelectsItsShownEntitiesOnly) {
  Handle(DVDrill) a = Contour({{{0, 0}, {}}, {{10, 0}, {}}}, 8);
  Handle(DVDrill) b = Contour({{{0, 5}, {}}, {{10, 5}, {}}}, 8);
  Handle(DVDrill) erased = Contour({{{0, 9}, {}}, {{10, 9}, {}}}, 8);
  Handle(DVDrill) other = Contour({{{0, 7}, {}}, {{10, 7}, {}}}, 9);
  for (const auto& d : {a, b, erased, other}) ASSERT_NE(table->DrawDrillEntity(*d, 1), nullptr);
  erased->EraseEngineEntity(1);
  EXPECT_EQ(table->SelectLayerEntities(8), 2);
  EXPECT_EQ(gxPropGetBool(a->m_hEntity, 5033), 1);
  EXPECT_EQ(gxPropGetBool(other->m_hEntity, 5033), 0);
  EXPECT_EQ(table->SelectLayerEntities(99), 0);
}

}  // namespace
