#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/database/bulk_delete.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/testing_entity.h"

namespace {

class BlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    model = d.ModelSpace();
  }
  GxDrawing d;
  GxDbBlock* model = nullptr;
};

const GxExtents kPick{4.9, -0.1, 5.1, 0.1};

struct PickCase {
  const char* name;
  void (*setup)(GxDrawing& d, TestSegment* top);
  bool topPicked;  // false: the segment below it is found instead
};

const PickCase kPickCases[] = {
    {"Plain", [](GxDrawing&, TestSegment*) {}, true},
    {"Erased", [](GxDrawing&, TestSegment* t) { t->SetErased(true); }, false},
    {"Hidden", [](GxDrawing&, TestSegment* t) { t->flags |= gx::kEntHidden; }, false},
    {"Locked", [](GxDrawing&, TestSegment* t) { t->flags |= gx::kEntLocked; }, false},
    {"LayerOff", [](GxDrawing& d, TestSegment* t) { t->layer = d.Layers().Add(u"Off", 1, nullptr, 0); t->layer->flags |= gx::kLayerOff; }, false},
    {"LayerLocked", [](GxDrawing& d, TestSegment* t) { t->layer = d.Layers().Add(u"Lk", 1, nullptr, 0); t->layer->flags |= gx::kLayerLocked; }, false},
    {"LockedButPickUnlockedOn", [](GxDrawing& d, TestSegment* t) { t->flags |= gx::kEntLocked; d.pickUnlocked = 1; }, true},
    {"LayerLockedButPickUnlockedOn",
     [](GxDrawing& d, TestSegment* t) {
       t->layer = d.Layers().Add(u"Lk", 1, nullptr, 0);
       t->layer->flags |= gx::kLayerLocked;
       d.pickUnlocked = 1;
     },
     true},
    {"OtherLayerWhilePickByLayer",
     [](GxDrawing& d, TestSegment* t) {
       t->layer = d.Layers().Add(u"Other", 1, nullptr, 0);
       EngineCtx().selOptions.pickByLayer = 1;
     },
     false},
};

TEST_F(BlockTest, GetEntAtPointHonoursTheFiltersTopmostFirst) {
  for (const PickCase& c : kPickCases) {
    SetUp();
    TestSegment* below = TestSegment::Add(model, {0, 0}, {10, 0});
    TestSegment* top = TestSegment::Add(model, {5, -5}, {5, 5});
    c.setup(d, top);
    GxDbEntity* hit = model->GetEntAtPoint(kPick, 0.01);
    EXPECT_EQ(hit, c.topPicked ? static_cast<GxDbEntity*>(top) : below) << c.name;
  }
}

TEST_F(BlockTest, LockedDrawingRefusesEveryPickAndViewportsShowOnOffLayers) {
  TestSegment::Add(model, {0, 0}, {10, 0});
  d.SetLocked(true);
  EXPECT_EQ(model->GetEntAtPoint(kPick, 0.01), nullptr);
  d.SetLocked(false);
  auto* vp = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model, gx::kTypeViewport)));
  vp->a = {5, -5};
  vp->b = {5, 5};
  vp->UpdateExtents();
  vp->layer = d.Layers().Add(u"Off", 1, nullptr, 0);
  vp->layer->flags |= gx::kLayerOff;
  vp->flags |= gx::kEntHidden;
  EXPECT_EQ(model->GetEntAtPoint(kPick, 0.01), vp);
  EXPECT_EQ(model->GetEntAtPoint({20, 20, 21, 21}, 0.01), nullptr);
}

int g_refusals = 0;
void RefuseAll(GxEvent* ev) {
  ++g_refusals;
  ev->returnCode = 1;
}

TEST_F(BlockTest, PickFilterRefusalEndsTheWalk) {
  g_refusals = 0;
  TestSegment::Add(model, {0, 0}, {10, 0});
  GetEventRec(gx::kEvPickFilter)->proc = &RefuseAll;
  EXPECT_EQ(model->GetEntAtPoint(kPick, 0.01), GxDbBlock::RefusedPick());
  EXPECT_EQ(g_refusals, 1);
  EventsOff off;
  EXPECT_NE(model->GetEntAtPoint(kPick, 0.01), GxDbBlock::RefusedPick());
}

TEST_F(BlockTest, MarkAndApplySelection) {
  TestSegment* a = TestSegment::Add(model, {0, 0}, {1, 1});
  TestSegment* b = TestSegment::Add(model, {5, 5}, {6, 6});
  TestSegment* c = TestSegment::Add(model, {0, 0}, {20, 20});
  c->flags |= gx::kEntLocked;
  EXPECT_EQ(model->MarkEntsInRect({-1, -1, 7, 7}, false), 2);  // window: c pokes out and is locked
  model->ApplyMarkedSelection(false, false);
  EXPECT_EQ(model->Selection().count, 2);
  EXPECT_TRUE(a->flags & gx::kEntSelected);
  EXPECT_FALSE(b->flags & gx::kEntMarked);
  EXPECT_EQ(model->MarkEntsInRect({4, 4, 5.5, 5.5}, true), 1);
  model->ApplyMarkedSelection(true, false);  // shift toggles b off
  EXPECT_EQ(model->Selection().count, 1);
  EXPECT_FALSE(b->flags & gx::kEntSelected);
}

TEST_F(BlockTest, SelectionGripsAndBoxMode) {
  TestSegment* a = TestSegment::Add(model, {0, 0}, {2, 0});
  TestSegment* b = TestSegment::Add(model, {0, 4}, {2, 4});
  EXPECT_TRUE(model->SelectEntity(a, true));
  EXPECT_FALSE(model->SelectEntity(a, true));
  model->SelectEntity(b, true);
  EXPECT_EQ(model->Selection().grips.size(), 4u);
  b->flags |= gx::kEntLocked;
  model->Selection().BuildGrips(false);
  EXPECT_EQ(model->Selection().grips.size(), 2u);
  model->Selection().BuildGrips(true);
  ASSERT_EQ(model->Selection().grips.size(), 10u);
  EXPECT_EQ(model->Selection().grips[0].point, (CGePoint{1, 2}));
  EXPECT_EQ(model->Selection().grips[1].kind, 1);
  GxExtents box;
  EXPECT_TRUE(model->GetSelectionBox(box));
  EXPECT_EQ(box, (GxExtents{0, 0, 2, 4}));
  model->UnselectAll();
  EXPECT_FALSE(a->flags & gx::kEntSelected);
  EXPECT_FALSE(model->GetSelectionBox(box));
}

TEST_F(BlockTest, SelectionEditsSkipLockedAndCountChanged) {
  TestSegment* a = TestSegment::Add(model, {0, 0}, {2, 0});
  TestSegment* b = TestSegment::Add(model, {0, 4}, {2, 4});
  model->SelectAll();
  b->flags |= gx::kEntLocked;
  EXPECT_EQ(model->SelMove({1, 1}, false, false), 1);
  EXPECT_EQ(a->a, (CGePoint{1, 1}));
  EXPECT_EQ(b->a, (CGePoint{0, 4}));
  EXPECT_EQ(model->SelScale({1, 1}, 2.0, true, true), 1);
  EXPECT_EQ(model->CountEntities(), 3);
  auto* copy = static_cast<TestSegment*>(model->LastEntity());
  EXPECT_EQ(copy->b, (CGePoint{5, 1}));
  EXPECT_EQ(model->Selection().count, 1);
  EXPECT_TRUE(copy->flags & gx::kEntSelected);
  EXPECT_EQ(model->SelAlign(1, {10, 0}), 1);
  EXPECT_EQ(copy->a.x, 10.0);
  EXPECT_EQ(model->extents, (GxExtents{0, 1, 14, 4}));
}

TEST_F(BlockTest, OrderSortAndClear) {
  GxDbLayer* l1 = d.Layers().Add(u"L1", 1, nullptr, 0);
  TestSegment* a = TestSegment::Add(model, {0, 0}, {1, 0});
  TestSegment* b = TestSegment::Add(model, {0, 1}, {1, 1});
  TestSegment* c = TestSegment::Add(model, {0, 2}, {1, 2});
  a->layer = l1;
  model->SortByLayers();  // layer "0" first: b, c, then a
  EXPECT_EQ(model->FirstEntity(), b);
  EXPECT_EQ(model->LastEntity(), a);
  model->EntToBottom(a);
  EXPECT_EQ(model->FirstEntity(), a);
  model->EntToTop(a);
  EXPECT_EQ(model->LastEntity(), a);
  model->Clear(l1);
  EXPECT_EQ(model->CountEntities(), 2);
  const std::int64_t next = d.NextId();
  EXPECT_EQ(model->DeleteLastEntity(), next - 1);
  EXPECT_EQ(model->LastEntity(), b);
  (void)c;
}

TEST_F(BlockTest, AppendEntityTakesTheCurrentValues) {
  GxDbLayer* l1 = d.Layers().Add(u"L1", 1, nullptr, 0);
  d.Layers().SetCurrent(l1);
  d.curColor = gx::PaletteColor(4);
  d.curFillColor = 0x00FF00;
  d.curLtScale = 5000.0;  // outside 0.001..1000: not taken
  d.SetCurLineweight(50);
  const std::int64_t before = d.NextId();
  GxDbEntity* e = model->AppendEntity(std::make_unique<TestSegment>(model));
  EXPECT_EQ(e->Id(), before + 1);
  EXPECT_EQ(e->layer, l1);
  EXPECT_EQ(e->color, gx::PaletteColor(4));
  EXPECT_EQ(e->fillColor, 0x00FF00);
  EXPECT_EQ(e->ltScale, 1.0f);
  EXPECT_EQ(e->lineweight, 50);
  EXPECT_TRUE(e->flags & gx::kEntChanged);
  EXPECT_EQ(e->signature, gx::kEntityMarker);
  EXPECT_FALSE(d.SetCurLineweight(301));
  EXPECT_EQ(d.curLineweight, 50);
}

TEST_F(BlockTest, CopyToGoesToTheCopyListWhileSet) {
  TestSegment* a = TestSegment::Add(model, {0, 0}, {1, 0});
  a->SetTextXData(u"x");
  a->flags |= gx::kEntSelected | gx::kEntHatchBoundary;
  CQvList list;
  EngineCtx().copyList = &list;
  GxDbEntity* c = a->CopyTo(model);
  EngineCtx().copyList = nullptr;
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(list.Contains(c));
  EXPECT_EQ(c->Id(), 0);
  EXPECT_EQ(model->CountEntities(), 1);
  EXPECT_EQ(c->flags & (gx::kEntSelected | gx::kEntHatchBoundary), 0u);
  EXPECT_TRUE(c->flags & gx::kEntHasXData);
  GxCopyXform xf;
  xf.insertion = {10, 0};
  GxDbEntity* placed = a->CopyTo(nullptr, &xf);
  EXPECT_EQ(static_cast<TestSegment*>(placed)->a, (CGePoint{10, 0}));
  EXPECT_EQ(model->CountEntities(), 2);
}

}  // namespace

namespace {

TEST_F(BlockTest, ColourSettersDegenerateTestAndWholeBlockOperations) {
  TestSegment* s = TestSegment::Add(model, {0, 0}, {1, 0});
  EXPECT_FALSE(s->SetColorValue(true, 256));  // new entities are ByLayer already
  EXPECT_TRUE(s->SetColorValue(true, 5));
  EXPECT_EQ(s->color, gx::PaletteColor(5));
  EXPECT_TRUE(s->SetColorValue(true, 999));
  EXPECT_EQ(s->color, gx::kColorByBlock);
  EXPECT_TRUE(s->SetColorValue(false, 0x7F112233));
  EXPECT_EQ(s->color, 0x112233);
  EXPECT_TRUE(s->SetColorText(u"red"));
  EXPECT_FALSE(s->SetColorText(u"red"));
  EXPECT_FALSE(s->SetColorText(u"nonsense"));
  EXPECT_TRUE(s->SetFillColorValue(true, 3));
  EXPECT_EQ(s->fillColor, gx::PaletteColor(3));
  EXPECT_TRUE(s->SetFillingByName(u"standard"));
  EXPECT_FALSE(s->SetFillingByName(u"Standard"));
  EXPECT_FALSE(s->SetFillingByName(u"missing"));
  // Only the curve kinds can be degenerate.
  EXPECT_FALSE(s->IsDegenerate(10.0));
  auto* line = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model, gx::kTypeLine)));
  line->b = {0.5, 0};
  EXPECT_TRUE(line->IsDegenerate(1.0));
  EXPECT_FALSE(line->IsDegenerate(0.1));
  line->flags |= gx::kEntHidden;
  EXPECT_FALSE(line->IsDegenerate(1.0));
  EXPECT_EQ(model->ClearTemporaryFlags(), 1);
  model->ScaleEntities({0, 0}, 2, 3);
  EXPECT_EQ(s->b, (CGePoint{2, 0}));
  EXPECT_EQ(model->extents, (GxExtents{0, 0, 2, 0}));
  model->ScaleEntities({0, 0}, 0, 3);
  EXPECT_EQ(s->b, (CGePoint{2, 0}));
}

}  // namespace

namespace {

void FixedCrossings(const GxDbEntity&, const GxDbEntity&, std::vector<CGePoint>& out) {
  out = {{0, 0}, {2, 2}, {1, 1.5}, {1, 0.5}, {5, 5}};
}

TEST_F(BlockTest, IntersectionNearestTheBoxCentre) {
  TestSegment* a = TestSegment::Add(model, {0, 0}, {1, 1});
  TestSegment* b = TestSegment::Add(model, {0, 1}, {1, 0});
  CGePoint p;
  EXPECT_FALSE(a->GetInterPtInBox(*b, {0, 0, 2, 2}, p));  // no intersector registered
  RegisterEntityIntersector(&FixedCrossings);
  ASSERT_TRUE(a->GetInterPtInBox(*b, {0, 0, 2, 2}, p));
  EXPECT_EQ(p, (CGePoint{1, 1.5}));  // (0,0) and (2,2) lie on the border; ties keep the first
  EXPECT_FALSE(a->GetInterPtInBox(*b, {10, 10, 11, 11}, p));
  RegisterEntityIntersector(nullptr);
}

}  // namespace

namespace {

// Answers the polyline's closed and vertex-count properties.
class OpenFlagEntity : public GxDbEntity {
 public:
  OpenFlagEntity(GxDbBlock* b, std::int16_t type, bool closed, int count)
      : GxDbEntity(b, 0, type), closed_(closed), count_(count) {}
  // Polylines and multi-lines keep their closed flag and vertex count under
  // different property ids.
  int GetProp(int id, GxPropValue& v) const override {
    const bool mline = kind == gx::kTypeMline;
    if (id == (mline ? 5355 : 5302)) v = GxPropValue::Bool(closed_);
    else if (id == (mline ? 5354 : 5303)) v = GxPropValue::Int(count_);
    else return GxDbEntity::GetProp(id, v);
    return 1;
  }

 private:
  bool closed_;
  int count_;
};

TEST(FindLastOpenPolylineTest, TakesTheNewestOpenPolylineWithTwoVertices) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbBlock* m = d.ModelSpace();
  EXPECT_EQ(m->FindLastOpenPolyline(), nullptr);
  auto add = [&](std::int16_t type, bool closed, int count) {
    return m->AppendEntity(std::make_unique<OpenFlagEntity>(m, type, closed, count));
  };
  GxDbEntity* older = add(gx::kTypePolyline, false, 3);
  GxDbEntity* newer = add(gx::kTypePolyline, false, 2);
  add(gx::kTypePolyline, true, 5);  // closed
  add(gx::kTypePolyline, false, 1);  // one vertex
  add(gx::kTypeMline, false, 4);  // another type
  EXPECT_EQ(m->FindLastOpenPolyline(), newer);
  newer->SetErased(true);
  EXPECT_EQ(m->FindLastOpenPolyline(), older);
}

TEST(FindLastOpenMlineTest, TakesTheNewestOpenMultiLineWithTwoVertices) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbBlock* m = d.ModelSpace();
  EXPECT_EQ(m->FindLastOpenMline(), nullptr);
  auto add = [&](std::int16_t type, bool closed, int count) {
    return m->AppendEntity(std::make_unique<OpenFlagEntity>(m, type, closed, count));
  };
  GxDbEntity* older = add(gx::kTypeMline, false, 2);
  GxDbEntity* newer = add(gx::kTypeMline, false, 3);
  add(gx::kTypeMline, true, 4);      // closed
  add(gx::kTypeMline, false, 1);     // one vertex
  add(gx::kTypePolyline, false, 5);  // a polyline is no multi-line
  EXPECT_EQ(m->FindLastOpenMline(), newer);
  newer->SetErased(true);
  EXPECT_EQ(m->FindLastOpenMline(), older);
  older->SetErased(true);
  EXPECT_EQ(m->FindLastOpenMline(), nullptr);
}

}  // namespace

namespace {

TEST(BlockExtentsTest, EntitiesOnLayersThatAreOffCountOnlyWhenTheDrawingSaysSo) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbLayer* off = d.Layers().Add(u"Off", 1, nullptr, -3);
  off->flags |= gx::kLayerOff;
  GxDbBlock* m = d.ModelSpace();
  TestSegment::Add(m, {0, 0}, {1, 1});
  TestSegment* far = TestSegment::Add(m, {50, 50}, {60, 60});
  far->layer = off;
  m->UpdateExtents();
  EXPECT_EQ(m->extents.xMax, 60.0);  // a new drawing includes them
  d.extentsInvisible = 0;
  m->UpdateExtents();
  EXPECT_EQ(m->extents.xMax, 1.0);
  m->UpdateExtents(far);
  EXPECT_EQ(m->extents.xMax, 1.0);
}


// A large block's walks after the first go through the entities it remembers: what
// changed between two walks (the list, a flag, an entity's geometry, a box that is not
// all numbers) is in the next box, as a walk of the list finds it. The largest blocks'
// walks that find nothing changed are shared between threads.
TEST(BlockExtentsTest, WalksOfALargeBlockFollowEveryChangeBetweenThem) {
  constexpr double kRest = 1999 * 0.25;  // the widest entity but the far one
  struct Case {
    const char* name;
    void (*change)(GxDbBlock* m, TestSegment* far);
    double xMin, xMax;  // of the box after the change
  };
  const Case cases[] = {
      {"nothing", [](GxDbBlock*, TestSegment*) {}, 0.0, 5000.0},
      {"appended", [](GxDbBlock* m, TestSegment*) { TestSegment::Add(m, {0, 0}, {9000, 1}); }, 0.0, 9000.0},
      {"appended, then the one before it deleted",
       [](GxDbBlock* m, TestSegment*) {
         TestSegment* before = TestSegment::Add(m, {0, 0}, {9000, 1});
         TestSegment::Add(m, {0, 0}, {8000, 1});
         m->Entities().Delete(before);
       },
       0.0, 8000.0},
      {"deleted", [](GxDbBlock* m, TestSegment* far) { m->Entities().Delete(far); }, 0.0, kRest},
      {"erased", [](GxDbBlock*, TestSegment* far) { far->SetErased(true); }, 0.0, kRest},
      {"hidden", [](GxDbBlock*, TestSegment* far) { far->flags |= gx::kEntHidden; }, 0.0, kRest},
      {"moved",
       [](GxDbBlock*, TestSegment* far) {
         far->b = {6000, 1};
         far->flags |= gx::kEntChanged;
       },
       0.0, 6000.0},
      {"not a number, the next one leftmost",
       [](GxDbBlock*, TestSegment* far) {
         far->extents.xMin = std::nan("");
         GxDbBlock::NextOf(far)->extents.xMin = -7.0;
       },
       -7.0, 5000.0},
      {"reversed", [](GxDbBlock* m, TestSegment*) { m->Entities().Reverse(); }, 0.0, 5000.0},
      {"replaced",
       [](GxDbBlock* m, TestSegment*) {
         m->Entities().DeleteAll();
         TestSegment::Add(m, {0, 0}, {7, 1});
       },
       0.0, 7.0},
  };
  // The far entity begins the second quarter of the block: the first entity of a
  // thread's share when the walk is shared.
  for (const int count : {2000, 140000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << count << " entities");
      ResetEngineContext();
      GxDrawing d;
      d.InitNew();
      GxDbBlock* m = d.ModelSpace();
      TestSegment* far = nullptr;
      for (int i = 0; i < count; ++i) {
        TestSegment* e = TestSegment::Add(m, {0, 0}, {i == count / 4 ? 5000.0 : (i % 2000) * 0.25, 1});
        if (i == count / 4) far = e;
      }
      // Two walks: the first finds the entities by the list, the second by what it kept.
      for (int walk = 0; walk < 2; ++walk) {
        EXPECT_TRUE(m->UpdateChangedEntities());
        EXPECT_EQ(m->extents.xMax, 5000.0) << walk;
      }
      c.change(m, far);
      EXPECT_TRUE(m->UpdateChangedEntities());
      const GxExtents walked = m->extents;
      EXPECT_EQ(walked.xMin, c.xMin);
      EXPECT_EQ(walked.xMax, c.xMax);
      m->UpdateExtents();  // the list's own walk
      EXPECT_EQ(walked.xMin, m->extents.xMin);
      EXPECT_EQ(walked.xMax, m->extents.xMax);
      EXPECT_EQ(walked.yMax, m->extents.yMax);
    }
  }
}

}  // namespace

namespace {

// A segment that notes when it goes, and what its neighbour in the list still was.
std::vector<std::int64_t>* g_goneOrder = nullptr;

class NotedSegment : public TestSegment {
 public:
  using TestSegment::TestSegment;
  ~NotedSegment() override {
    if (g_goneOrder) g_goneOrder->push_back(tag);
  }
  std::int64_t tag = 0;
};

// Closing a drawing deletes its entities in batches (their registry entries read
// ahead): still from the last one back, each one once, and no handle outlives it.
TEST(BlockCloseTest, EntitiesGoFromTheLastBackAndTheirHandlesDie) {
  for (int count : {0, 1, 31, 32, 33, 63, 64, 65, 100, 129, 1000}) {
    SCOPED_TRACE(count);
    const std::size_t liveBefore = gx::LiveCount(gx::ObjectKind::kEntity);
    std::vector<std::int64_t> gone;
    std::vector<void*> handles;
    {
      GxDrawing d;
      d.InitNew();
      for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<NotedSegment>(d.ModelSpace());
        e->tag = i + 1;
        GxDbEntity* added = d.ModelSpace()->AppendEntity(std::move(e));
        handles.push_back(gx::HandleOf(static_cast<const CQvObject*>(added)));
      }
      EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kEntity), liveBefore + static_cast<std::size_t>(count));
      g_goneOrder = &gone;
    }
    g_goneOrder = nullptr;
    std::vector<std::int64_t> expected;
    for (int i = count; i >= 1; --i) expected.push_back(i);
    EXPECT_EQ(gone, expected);
    EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kEntity), liveBefore);
    for (void* h : handles) EXPECT_EQ(gx::ResolveHandle(gx::ObjectKind::kEntity, h), nullptr);
  }
}

// An entity that, as it goes, deletes others of its block and checks the handles.
struct CloseProbe {
  std::vector<std::int64_t> gone;
  std::vector<bool> ownHandleLive;  // its own handle still resolved in its destructor
  std::vector<bool> victim;  // deleted by another entity's destructor
  std::size_t outsideBatches = 0;  // deleted after the close's batches gave up
  std::size_t made = 0, madeGone = 0;  // entities made by destructors, and deleted
  int depth = 0;
};
CloseProbe* g_closeProbe = nullptr;

class GreedySegment : public TestSegment {
 public:
  using TestSegment::TestSegment;
  ~GreedySegment() override {
    if (!g_closeProbe) return;
    if (tag == 0) {  // made while the block closed
      ++g_closeProbe->madeGone;
      return;
    }
    g_closeProbe->gone.push_back(tag);
    g_closeProbe->ownHandleLive.push_back(gx::ResolveHandle(gx::ObjectKind::kEntity, handle) != nullptr);
    g_closeProbe->victim.push_back(g_closeProbe->depth > 0);
    if (GxBulkDelete::Active() == nullptr) ++g_closeProbe->outsideBatches;
    // Takes `victims` of the entities before it (now the last ones of its block) with
    // it, as an owner of linked entities would.
    ++g_closeProbe->depth;
    for (int i = 0; i < victims && Block()->LastEntity(); ++i) Block()->Entities().Delete(Block()->LastEntity());
    // A new entity in the victims' place, probably at the address of the last one.
    for (int i = 0; i < makes; ++i) {
      Block()->AppendEntity(std::make_unique<GreedySegment>(Block()));
      ++g_closeProbe->made;
    }
    --g_closeProbe->depth;
  }
  std::int64_t tag = 0;
  int victims = 0;
  int makes = 0;
  void* handle = nullptr;
};

// Entities whose destructors delete others of the block, within a batch and across
// its end: each entity goes once, none outlives the close, the order stays from the
// last back, and an entity's handle is refused by the time its destructor runs.
TEST(BlockCloseTest, DestructorsThatDeleteOtherEntitiesEndTheBatchSafely) {
  struct Case {
    const char* what;
    int count;
    int greedyEvery;  // every n-th entity (from the last) takes others with it
    int victims;
    int makes = 0;  // entities the greedy ones make in their victims' place
  };
  const Case cases[] = {
      {"one greedy entity at the end", 10, 10, 3},
      {"greedy entities throughout", 300, 7, 2},
      {"each one takes its neighbour", 200, 2, 1},
      {"a greedy entity across the batch end", 130, 64, 5},
      {"greedy entities that make new ones", 200, 5, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t liveBefore = gx::LiveCount(gx::ObjectKind::kEntity);
    CloseProbe probe;
    std::vector<void*> handles;
    {
      GxDrawing d;
      d.InitNew();
      for (int i = 0; i < c.count; ++i) {
        auto e = std::make_unique<GreedySegment>(d.ModelSpace());
        e->tag = i + 1;
        e->victims = (c.count - i) % c.greedyEvery == 0 ? c.victims : 0;
        e->makes = e->victims > 0 ? c.makes : 0;
        auto* added = static_cast<GreedySegment*>(d.ModelSpace()->AppendEntity(std::move(e)));
        added->handle = gx::HandleOf(static_cast<const CQvObject*>(added));
        handles.push_back(added->handle);
      }
      g_closeProbe = &probe;
    }
    g_closeProbe = nullptr;
    std::vector<std::int64_t> sorted = probe.gone;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int64_t> all;
    for (int i = 1; i <= c.count; ++i) all.push_back(i);
    EXPECT_EQ(sorted, all) << "an entity went twice or not at all";
    EXPECT_EQ(probe.outsideBatches, 0u) << "the batches stopped before the block was empty";
    EXPECT_EQ(probe.madeGone, probe.made);
    // The close deletes from the last back; a greedy entity's victims go right after it.
    EXPECT_TRUE(std::is_sorted(probe.gone.rbegin(), probe.gone.rend()));
    // Victims are deleted through their list as before and may still see themselves
    // live; every entity the close deletes itself was forgotten first.
    for (std::size_t i = 0; i < probe.gone.size(); ++i)
      if (!probe.victim[i]) {
        EXPECT_FALSE(probe.ownHandleLive[i]) << "entity " << probe.gone[i];
      }
    EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kEntity), liveBefore);
    for (void* h : handles) EXPECT_EQ(gx::ResolveHandle(gx::ObjectKind::kEntity, h), nullptr);
  }
}

}  // namespace
