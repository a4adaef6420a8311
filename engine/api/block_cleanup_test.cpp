#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/api/block_cleanup.h"
#include "engine/database/drawing.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_constants.h"

namespace {

class BlockCleanupTest : public gx::test::BlockApiTest {
 protected:
  GXHANDLE OnLayer(GXHANDLE e, GxDbTableRecord* layer) {
    gxPropPutHandle(e, 5020, LayerHandle(layer));
    return e;
  }
  std::vector<GxDbPolyline*> Polylines() {
    std::vector<GxDbPolyline*> out;
    for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased() && e->TypeCode() == gx::kTypePolyline) out.push_back(static_cast<GxDbPolyline*>(e));
    return out;
  }
  static std::vector<CGePoint> Points(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (const GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
};

TEST_F(BlockCleanupTest, DuplicatesGoOnlyWithinOneLayer) {
  GxDbTableRecord* other = drawing->Layers().Add(u"Other", gx::PaletteColor(2), nullptr, -1);
  GXHANDLE first = gxBlockAddLine(Model(), 0, 0, 10, 0);
  GXHANDLE same = gxBlockAddLine(Model(), 10, 0, 0, 0);         // the same line, reversed
  GXHANDLE inside = gxBlockAddLine(Model(), 2, 0.0005, 5, 0);  // lies on the first within 0.001
  GXHANDLE apart = gxBlockAddLine(Model(), 0, 0.5, 10, 0.5);
  GXHANDLE elsewhere = OnLayer(gxBlockAddLine(Model(), 0, 0, 10, 0), other);
  GXHANDLE c1 = gxBlockAddCircle(Model(), 50, 50, 5, 0);
  GXHANDLE c2 = gxBlockAddCircle(Model(), 50.0005, 50, 5, 0);
  GXHANDLE a1 = gxBlockAddArc(Model(), 0, 100, 5, 0, ge::kPi);
  GXHANDLE a2 = gxBlockAddArc(Model(), 0, 100, 5, 0.5, 1.0);  // part of the first arc
  GXHANDLE a3 = gxBlockAddArc(Model(), 0, 100, 5, ge::kPi, 1.0);
  ASSERT_EQ(gxBlockDelOverLines(Model(), 0.001), 1);
  EXPECT_FALSE(As(first)->IsErased());
  EXPECT_TRUE(As(same)->IsErased());
  EXPECT_TRUE(As(inside)->IsErased());
  EXPECT_FALSE(As(apart)->IsErased());
  EXPECT_FALSE(As(elsewhere)->IsErased());
  EXPECT_NE(As(c1)->IsErased(), As(c2)->IsErased());
  EXPECT_FALSE(As(a1)->IsErased());
  EXPECT_TRUE(As(a2)->IsErased());
  EXPECT_FALSE(As(a3)->IsErased());
  EXPECT_EQ(gx::DeleteOverlappingLines(model, 0.001), 0);  // nothing left to do
}

// Ends are paired with the nearest end within the tolerance, but never one 1.0
// or more away: 1.5 and 1.9 stay apart even at a tolerance of 2.
TEST_F(BlockCleanupTest, LayerJoinPairsOnlyEndsCloserThanOne) {
  struct Case {
    double gap;
    int polylines;
  };
  for (const Case& c : {Case{0.5, 1}, Case{0.99, 1}, Case{1.5, 0}, Case{1.9, 0}}) {
    model->Clear();
    gxBlockAddLine(Model(), 0, 0, 10, 0);
    gxBlockAddLine(Model(), 10 + c.gap, 0, 20, 0);
    ASSERT_EQ(gxBlockJoinAllEx(Model(), 2.0), 1);
    EXPECT_EQ(Polylines().size(), static_cast<std::size_t>(c.polylines)) << c.gap;
    if (c.polylines) {
      // The gap is bridged, not closed by moving an end.
      EXPECT_EQ(Points(Polylines()[0]),
                (std::vector<CGePoint>{{0, 0}, {10, 0}, {10 + c.gap, 0}, {20, 0}}))
          << c.gap;
    }
  }
}

TEST_F(BlockCleanupTest, LayerJoinBuildsOpenAndClosedChainsPerLayer) {
  GxDbTableRecord* other = drawing->Layers().Add(u"Other", gx::PaletteColor(2), nullptr, -1);
  // A square of four lines, one drawn backwards, closes.
  gxBlockAddLine(Model(), 0, 0, 10, 0);
  gxBlockAddLine(Model(), 10, 0, 10, 10);
  gxBlockAddLine(Model(), 0, 10, 10, 10);
  gxBlockAddLine(Model(), 0, 10, 0, 0);
  // A line and a half circle, open, whose meeting ends lie on another layer.
  GXHANDLE line = OnLayer(gxBlockAddLine(Model(), 100, 0, 110, 0), other);
  GXHANDLE arc = OnLayer(gxBlockAddArc(Model(), 115, 0, 5, ge::kPi, -ge::kPi), other);
  gxPropPutStr(arc, 5045, u"arc-link");
  // A lone line on the first layer touching the square's layer-mate across layers.
  GXHANDLE lone = OnLayer(gxBlockAddLine(Model(), 120, 0, 130, 0), drawing->Layers().First());
  drawing->Undo().BeginGroup();
  const gx::JoinCounts counts = gx::JoinAllByLayers(model, 0.001);
  drawing->Undo().EndGroup();
  EXPECT_EQ(counts.created, 2);
  EXPECT_EQ(counts.used, 6);
  EXPECT_FALSE(As(lone)->IsErased());
  EXPECT_TRUE(As(line)->IsErased() && As(arc)->IsErased());
  EXPECT_EQ(UndoKinds(0), std::vector<int>{kUndoJoin});

  const std::vector<GxDbPolyline*> made = Polylines();
  ASSERT_EQ(made.size(), 2u);
  const GxDbPolyline* square = made[0]->layer == drawing->Layers().First() ? made[0] : made[1];
  const GxDbPolyline* hook = square == made[0] ? made[1] : made[0];
  EXPECT_TRUE(square->IsClosed());
  EXPECT_EQ(square->Count(), 4u);
  EXPECT_FALSE(hook->IsClosed());
  EXPECT_EQ(static_cast<const GxDbEntity*>(hook)->layer, static_cast<GxDbLayer*>(other));
  ASSERT_EQ(hook->Count(), 3u);
  // The half circle keeps its bulge (clockwise: -1) wherever it runs in the chain.
  double bulges = 0;
  for (const GxVertex* v = hook->First(); v; v = v->NextVertex()) bulges += std::fabs(v->value);
  EXPECT_NEAR(bulges, 1.0, 1e-12);
  EXPECT_NEAR(hook->Length(), 10 + 5 * ge::kPi, 1e-9);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(static_cast<const CQvObject*>(hook)), 5045)),
            u"arc-link");

  // Undoing the join brings the pieces back.
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_FALSE(As(line)->IsErased());
  EXPECT_TRUE(Polylines().empty());
}

TEST_F(BlockCleanupTest, JoinAllMakesOneChainWithinTheToleranceAndOneUndoRecord) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 10, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 11.9, 0, 20, 0);  // 1.9 apart: within 2
  GXHANDLE crumb = gxBlockAddLine(Model(), 50, 50, 50.5, 50);  // shorter than half the tolerance
  drawing->Undo().BeginGroup();
  GXHANDLE p = gxBlockJoinAll(Model(), 2.0);
  drawing->Undo().EndGroup();
  ASSERT_NE(p, nullptr);
  // Ends within the tolerance meet: the chain keeps the point it reached first.
  EXPECT_EQ(Points(As<GxDbPolyline>(p)), (std::vector<CGePoint>{{0, 0}, {10, 0}, {20, 0}}));
  EXPECT_TRUE(As(a)->IsErased() && As(b)->IsErased());
  EXPECT_TRUE(As(crumb)->IsErased());
  int joins = 0;
  for (int kind : UndoKinds(0)) joins += kind == kUndoJoin;
  EXPECT_EQ(joins, 1);
  EXPECT_EQ(gxBlockJoinAll(Model(), 2.0), nullptr);  // nothing left to join
}

TEST_F(BlockCleanupTest, SelectionJoinUsesOnlySelectedPiecesAndReversesWhereNeeded) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 10, 0);
  GXHANDLE pl = Pline({{20, 10}, {20, 0}, {10, 0}});  // runs towards the line's end
  GXHANDLE notSelected = gxBlockAddLine(Model(), 20, 10, 30, 10);
  gxBlockSelectEnt(Model(), a, 1);
  gxBlockSelectEnt(Model(), pl, 1);
  GXHANDLE joined = gxBlockSelJoin(Model(), 0.01);
  ASSERT_NE(joined, nullptr);
  std::vector<CGePoint> pts = Points(As<GxDbPolyline>(joined));
  EXPECT_EQ(pts, (std::vector<CGePoint>{{0, 0}, {10, 0}, {20, 0}, {20, 10}}));
  EXPECT_FALSE(As(notSelected)->IsErased());
  EXPECT_EQ(model->Selection().count, 0);
  // A single piece is no chain.
  gxBlockSelectEnt(Model(), notSelected, 1);
  EXPECT_EQ(gxBlockSelJoin(Model(), 0.01), nullptr);
}

}  // namespace
