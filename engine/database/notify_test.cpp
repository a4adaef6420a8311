#include "engine/database/notify.h"

#include <gtest/gtest.h>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/testing_entity.h"

namespace {

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    seg = TestSegment::Add(d.ModelSpace(), {0, 0}, {1, 0});
  }
  GxDrawing d;
  TestSegment* seg = nullptr;
};

int g_gripAnswer = 0;
GxEvent g_seen;
void GripHost(GxEvent* ev) {
  g_seen = *ev;
  if (g_gripAnswer == 2) {
    ev->doubles[0] = 7.0;
    ev->doubles[1] = 8.0;
    ev->doubles[2] = 0.5;
  }
  ev->returnCode = g_gripAnswer;
}

TEST_F(NotifyTest, GripMovingOffersTheMoveAndReadsBackAChangedPoint) {
  GxGrip grip;
  grip.owner = seg;
  grip.key = 1;
  grip.kind = 3;
  CGePoint p{2, 3};
  double angle = 0.25;
  EXPECT_EQ(NotifyGripMoving(&d, grip, p, angle, true, false), 0);  // no procedure

  GetEventRec(gx::kEvGripMoving)->proc = &GripHost;
  struct Case {
    int answer;
    CGePoint point;
    double value;
  };
  for (const Case& c : {Case{0, {2, 3}, 0.25}, Case{1, {2, 3}, 0.25}, Case{2, {7, 8}, 0.5}}) {
    g_gripAnswer = c.answer;
    p = {2, 3};
    angle = 0.25;
    EXPECT_EQ(NotifyGripMoving(&d, grip, p, angle, true, false), c.answer);
    EXPECT_EQ(p, c.point);
    EXPECT_EQ(angle, c.value);
    EXPECT_EQ(g_seen.entity, seg);
    EXPECT_EQ(g_seen.block, d.ModelSpace());
    EXPECT_EQ(g_seen.ints[1], 1);
    EXPECT_EQ(g_seen.ints[2], 3);
    EXPECT_EQ(g_seen.ints[3], 1);
    EXPECT_EQ(g_seen.ints[4], 0);
  }
  EngineCtx().eventsEnabled = false;
  g_gripAnswer = 2;
  p = {2, 3};
  EXPECT_EQ(NotifyGripMoving(&d, grip, p, angle, false, false), 0);
  EXPECT_EQ(p, (CGePoint{2, 3}));
}

TEST_F(NotifyTest, DrawingPropertyChangesAreUndoneThroughTheSetter) {
  d.SetModified(false);
  d.Undo().BeginGroup();
  const double oldScale = d.lwScale;
  d.lwScale = 2.5;
  NotifyDrwPropLwScale(&d, oldScale, 2.5);
  const std::int32_t oldColor = d.curColor;
  d.curColor = 5;
  NotifyDrwPropInt(&d, gx::kPropDrwCurColor, oldColor, 5);
  d.Undo().EndGroup();
  EXPECT_TRUE(d.IsModified());

  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(d.lwScale, oldScale);
  EXPECT_EQ(d.curColor, oldColor);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(d.lwScale, 2.5);
  EXPECT_EQ(d.curColor, 5);

  d.Undo().SetRecording(false);
  d.Undo().BeginGroup();
  NotifyDrwPropLwScale(&d, 2.5, 3.0);
  EXPECT_TRUE(d.Undo().Pending().empty());
  d.Undo().EndGroup();
}

TEST_F(NotifyTest, PolylineReduceRecordCarriesTheRemovedVertices) {
  d.Undo().BeginGroup();
  EXPECT_TRUE(d.Undo().AddPlineReduce(seg, {1, 2, 3}));
  EXPECT_FALSE(d.Undo().AddPlineReduce(nullptr, {}));
  ASSERT_EQ(d.Undo().Pending().size(), 1u);
  const auto* r = static_cast<const CUndoPlineVer*>(d.Undo().Pending()[0].get());
  EXPECT_EQ(r->kind, kUndoPlineReduce);
  EXPECT_EQ(r->entityId, seg->Id());
  EXPECT_EQ(r->payload, (std::vector<std::uint8_t>{1, 2, 3}));
  d.Undo().EndGroup();
}

TEST_F(NotifyTest, SelExtentsIsFalseForAnEmptyBox) {
  GxExtents box;
  EXPECT_FALSE(d.ModelSpace()->GetSelExtents(box));
  d.ModelSpace()->SelectEntity(seg, true);
  EXPECT_TRUE(d.ModelSpace()->GetSelExtents(box));
  EXPECT_EQ(box.xMax, 1.0);
}

TEST(LayerDrawOrderTest, SortsTheLayerTableAscendingAndStable) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbLayer* a = d.Layers().Add(u"A", 1, nullptr, -3);
  GxDbLayer* b = d.Layers().Add(u"B", 1, nullptr, -3);
  GxDbLayer* c = d.Layers().Add(u"C", 1, nullptr, -3);
  auto* zero = static_cast<GxDbLayer*>(d.Layers().First());
  zero->drawOrder = 20;
  a->drawOrder = 30;
  b->drawOrder = 10;
  c->drawOrder = 20;
  d.Layers().Records().Sort(&CompareLayerDrawOrder);
  std::vector<const GxDbTableRecord*> order;
  for (GxDbTableRecord* r = d.Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) order.push_back(r);
  EXPECT_EQ(order, (std::vector<const GxDbTableRecord*>{b, zero, c, a}));
}

}  // namespace
