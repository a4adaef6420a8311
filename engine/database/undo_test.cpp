/*
 * Exercises undo and redo of a drawing, and the host events that edits raise. The undo tests make
 * an edit inside a group on a drawing holding one segment, then check its state after undo and
 * again after redo. Others cover when records are made at all, what a new group does to redo, and
 * a step that cannot be applied. The event tests hook counting handlers into the same setup and
 * compare running totals after each edit, so their statements depend on the order they stand in.
 */
#include <gtest/gtest.h>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/notify.h"
#include "engine/database/testing_entity.h"

namespace {

// The segment is added while no group is open, so it leaves no undo step and the tests can count
// groups from zero.
class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    model = d.ModelSpace();
    seg = TestSegment::Add(model, {0, 0}, {4, 0});
  }

  GxDrawing d;
  GxDbBlock* model = nullptr;
  TestSegment* seg = nullptr;
};

// One row per kind of change: what to do inside the group, and how to tell that it
// happened.
struct UndoCase {
  const char* name;
  void (*change)(UndoTest& t, GxDrawing& d, GxDbBlock* model, TestSegment* seg);
  bool (*done)(GxDrawing& d, GxDbBlock* model, TestSegment* seg);
};

// Each `done` test must be false on the fresh segment, since it is expected to be false again
// after undo. Counts skip erased entities: the segment counts as 1, and an added one makes 2 until
// undo erases it.
const UndoCase kCases[] = {
    {"AddEntity",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment*) { TestSegment::Add(m, {9, 9}, {10, 10}); },
     [](GxDrawing&, GxDbBlock* m, TestSegment*) { return m->CountEntities() == 2; }},
    {"ColourProperty", [](UndoTest&, GxDrawing&, GxDbBlock*, TestSegment* s) { s->SetColor(gx::PaletteColor(5)); },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->color == gx::PaletteColor(5); }},
    {"ElevationProperty", [](UndoTest&, GxDrawing&, GxDbBlock*, TestSegment* s) { s->SetZ(3.25); },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->z == 3.25; }},
    {"LayerReference",
     [](UndoTest&, GxDrawing& d, GxDbBlock*, TestSegment* s) { s->SetLayer(d.Layers().Add(u"L2", 1, nullptr, 0)); },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->layer->Name() == u"L2"; }},
    {"Erase", [](UndoTest&, GxDrawing&, GxDbBlock*, TestSegment* s) { s->SetErased(true); },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->IsErased(); }},
    {"SelErase",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment* s) {
       m->SelectEntity(s, true);
       m->SelErase();
     },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->IsErased(); }},
    {"Explode",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment* s) {
       m->SelectEntity(s, true);
       // The erased segment drops out of the count, so the 2 expected below are both pieces.
       m->SelExplode();
     },
     [](GxDrawing&, GxDbBlock* m, TestSegment* s) { return s->IsErased() && m->CountEntities() == 2; }},
    {"SelMove",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment* s) {
       m->SelectEntity(s, true);
       m->SelMove({1, 2}, false, false);
     },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return s->a == CGePoint{1, 2}; }},
    {"SelRotate",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment* s) {
       m->SelectEntity(s, true);
       // A quarter turn about the origin takes the end (4, 0) to (0, 4); the tolerance absorbs
       // rounding in the rotation.
       m->SelRotate({0, 0}, 1.5707963267948966, false, false);
     },
     [](GxDrawing&, GxDbBlock*, TestSegment* s) { return std::fabs(s->b.y - 4.0) < 1e-9; }},
    {"SelCopy",
     [](UndoTest&, GxDrawing&, GxDbBlock* m, TestSegment* s) {
       m->SelectEntity(s, true);
       m->SelMove({0, 5}, true, true);
     },
     [](GxDrawing&, GxDbBlock* m, TestSegment*) { return m->CountEntities() == 2; }},
};

TEST_F(UndoTest, EachChangeUndoesAndRedoesAsOneGroup) {
  for (const UndoCase& c : kCases) {
    // The framework runs SetUp once per test, so it is called again here to keep one row's edits
    // and undo steps out of the next.
    SetUp();
    GxUndoList& undo = d.Undo();
    undo.BeginGroup();
    c.change(*this, d, model, seg);
    undo.EndGroup();
    ASSERT_TRUE(c.done(d, model, seg)) << c.name;
    ASSERT_EQ(undo.GroupCount(), 1u) << c.name;
    ASSERT_TRUE(undo.Undo()) << c.name;
    EXPECT_FALSE(c.done(d, model, seg)) << c.name << " after undo";
    // A second undo finding nothing shows that the whole change lay in the one step, however many
    // records it took.
    EXPECT_FALSE(undo.Undo()) << c.name;
    ASSERT_TRUE(undo.Redo()) << c.name;
    EXPECT_TRUE(c.done(d, model, seg)) << c.name << " after redo";
    EXPECT_FALSE(undo.Redo()) << c.name;
  }
}

TEST_F(UndoTest, NothingIsRecordedWithRecordingOffOrWithoutGroup) {
  GxUndoList& undo = d.Undo();
  // Recording is on here, but a record needs an open group as well.
  seg->SetColor(gx::PaletteColor(2));  // no group open
  undo.SetRecording(false);
  undo.BeginGroup();
  seg->SetColor(gx::PaletteColor(3));
  TestSegment::Add(model, {1, 1}, {2, 2});
  // A group closed without records adds no step.
  undo.EndGroup();
  EXPECT_EQ(undo.GroupCount(), 0u);
  EXPECT_FALSE(undo.Undo());
  undo.SetRecording(true);
  {
    // Recording is off only for this scope; the flag is expected to be on again afterwards.
    UndoSuspend quiet(&d);
    undo.BeginGroup();
    seg->SetColor(gx::PaletteColor(4));
    undo.EndGroup();
  }
  EXPECT_EQ(undo.GroupCount(), 0u);
  EXPECT_TRUE(undo.IsRecording());
}

TEST_F(UndoTest, NewGroupDropsRedoAndNestedGroupsMakeOneStep) {
  GxUndoList& undo = d.Undo();
  undo.BeginGroup();
  seg->SetColor(gx::PaletteColor(1));
  undo.BeginGroup();
  seg->SetZ(2.0);
  // Closing the inner group only lowers the nesting depth; the outer one makes the step, so one
  // undo reverts both colour and elevation.
  undo.EndGroup();
  undo.EndGroup();
  ASSERT_EQ(undo.GroupCount(), 1u);
  ASSERT_TRUE(undo.Undo());
  EXPECT_EQ(seg->color, gx::kColorByLayer);
  EXPECT_EQ(seg->z, 0.0);
  // Opening this group discards the undone step, so the count goes from 1 to 0 and back to 1 when
  // the group ends.
  undo.BeginGroup();
  seg->SetZ(5.0);
  undo.EndGroup();
  EXPECT_FALSE(undo.Redo());
  EXPECT_EQ(undo.GroupCount(), 1u);
}

// A step whose record is gone cannot do what it records: the undo or redo that
// runs it answers false instead of reporting success.
TEST_F(UndoTest, AStepThatFindsItsRecordGoneMakesTheUndoAnswerFalse) {
  GxDbLayer* l2 = d.Layers().Add(u"L2", 1, nullptr, 0);
  GxUndoList& undo = d.Undo();
  undo.BeginGroup();
  seg->SetLayer(l2);
  undo.EndGroup();
  const std::int64_t gone = l2->Id() + 1000;
  undo.BeginGroup();
  // Built by hand so that its old value names a layer id that does not exist while its new value
  // is valid: undo must fail and redo must work.
  undo.Add(std::make_unique<CUndoEntPropVar>(seg->Id(), gx::kPropEntLayer, GxPropValue::Ref(gone),
                                             GxPropValue::Ref(l2->Id()), 0));
  undo.EndGroup();
  // A failed step is still passed over. The redo position runs 2, 1 (false), 2 (true), 1 (false),
  // 0 (true) through the calls below, so a broken step does not block the earlier one.
  EXPECT_FALSE(undo.Undo()) << "no layer has the id the step gives back";
  EXPECT_EQ(seg->layer, l2);
  EXPECT_TRUE(undo.Redo()) << "the layer it puts is there";
  EXPECT_FALSE(undo.Undo());
  EXPECT_TRUE(undo.Undo()) << "the earlier step applies";
  EXPECT_NE(seg->layer, l2);
}

TEST_F(UndoTest, ExplodeRecordIsKeptWithoutRecordingFlag) {
  GxUndoList& undo = d.Undo();
  undo.SetRecording(false);
  // No group is open either, so the record becomes a step of its own.
  undo.AddExplode({seg->Id()}, {});
  EXPECT_EQ(undo.GroupCount(), 1u);
}

// ---- Host events ------------------------------------------------------------------------------

int g_added = 0;
int g_props = 0;
int g_erased = 0;
// The handlers receive only the event, so they count in globals, which the fixture resets for each
// test.
void CountAdded(GxEvent*) { ++g_added; }
void CountProps(GxEvent*) { ++g_props; }
void CountErased(GxEvent*) { ++g_erased; }

class HostEventTest : public UndoTest {
 protected:
  void SetUp() override {
    // Runs before the counters are cleared and the handlers hooked, so adding the fixture's
    // segment is not counted.
    UndoTest::SetUp();
    g_added = g_props = g_erased = 0;
    GetEventRec(gx::kEvEntAdded)->proc = &CountAdded;
    GetEventRec(gx::kEvEntProp)->proc = &CountProps;
    GetEventRec(gx::kEvEntErased)->proc = &CountErased;
  }
};

TEST_F(HostEventTest, EntityAddedFiresOncePerAnnouncedEntityAndNotForSkipMarkedAdd) {
  TestSegment::Add(model, {0, 0}, {1, 1});
  EXPECT_EQ(g_added, 1);
  // Silences the next add only; that add sets it back to 0.
  model->skipAddReport = 1;
  TestSegment::Add(model, {0, 0}, {1, 1});
  EXPECT_EQ(g_added, 1);
  EXPECT_EQ(model->skipAddReport, 0);  // one-shot
  TestSegment::Add(model, {0, 0}, {1, 1});
  EXPECT_EQ(g_added, 2);
  // AppendEntity alone announces nothing.
  model->AppendEntity(std::make_unique<TestSegment>(model));
  EXPECT_EQ(g_added, 2);
  // Events off: nothing reaches the host.
  {
    EventsOff off;
    TestSegment::Add(model, {0, 0}, {1, 1});
  }
  EXPECT_EQ(g_added, 2);
}

TEST_F(HostEventTest, PropertyAndEraseEventsFollowReportsAndMuting) {
  seg->SetColor(gx::PaletteColor(1));
  EXPECT_EQ(g_props, 1);
  seg->SetColor(gx::PaletteColor(1));  // unchanged: no report
  EXPECT_EQ(g_props, 1);
  model->reportsSuspended = 1;
  seg->SetColor(gx::PaletteColor(2));
  EXPECT_EQ(g_props, 1);
  model->reportsSuspended = 0;
  {
    // Suspending undo mutes the property event too, not just the recording.
    UndoSuspend quiet(&d);
    seg->SetColor(gx::PaletteColor(3));
  }
  EXPECT_EQ(g_props, 1);
  // One erase raises both an erased event and a property event.
  seg->SetErased(true);
  EXPECT_EQ(g_erased, 1);
  EXPECT_EQ(g_props, 2);  // property 5031
  seg->flags |= gx::kEntNotErasable;
  seg->SetErased(false);
  EXPECT_FALSE(seg->IsErased());  // restoring is always allowed
  EXPECT_FALSE(seg->SetErased(true));
  // The restore and the refused erase together add just one erased event to the first.
  EXPECT_EQ(g_erased, 2);
  EXPECT_TRUE(d.IsModified());
}

TEST_F(HostEventTest, OwnGroupAnnouncementRecordsItsOwnStep) {
  auto* e = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model)));
  // Nobody opened a group, yet passing true yields one step. Undo erases the entity without
  // freeing it, so `e` can still be read.
  NotifyEntAdded(&d, e, true);
  EXPECT_EQ(g_added, 1);
  EXPECT_EQ(d.Undo().GroupCount(), 1u);
  EXPECT_TRUE(d.Undo().Undo());
  EXPECT_TRUE(e->IsErased());
}

}  // namespace
