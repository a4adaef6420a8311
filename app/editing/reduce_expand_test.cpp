/*
 * Runs the expand and shrink on small contours whose results can be worked out by hand: a 10 x 4
 * rectangle, a 10 x 4 slot and a circle of radius 1. Each test puts contours into the bench's
 * selection, calls the run and compares the bounding box, the vertices, the log or the undo stack.
 * Contours are drawn on layer 8, which the run accepts, except for the one that must be left
 * alone.
 */
#include "app/editing/reduce_expand.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/res/string_table.h"
#include "app/editing/language_scope_test_support.h"

#include <cmath>

#include "app/editing/job_tools_test_support.h"

namespace {

using tools_test::TToolBench;

TBoundRect Box(const Handle(DVDrill)& d) { return d->GetOutsideRect(1); }

Handle(DVDrill) Circle(double r) {
  // Start and end coincide, so the single clockwise arc is a full turn and the circle has two
  // vertices.
  Handle(DVDrill) c = new DVDrill();
  c->AddLineVertex({r, 0});
  c->AddVertex({r, 0}, TArcData{SENSE_CW, 0, 0});
  c->m_nLayerId = 8;
  return c;
}

// Horizontal slot 10 x 4: straight sides, half-circle ends of radius 2, clockwise.
Handle(DVDrill) Slot() {
  // The first point is repeated as the fifth, which closes the slot with an arc. Vertices 3 and 5
  // carry the caps, and the box reaches 5 in X and 2 in Y from the centre.
  Handle(DVDrill) s = new DVDrill();
  s->AddLineVertex({-3, 2});
  s->AddLineVertex({3, 2});
  s->AddVertex({3, -2}, TArcData{SENSE_CW, 3, 0});
  s->AddLineVertex({-3, -2});
  s->AddVertex({-3, 2}, TArcData{SENSE_CW, -3, 0});
  s->m_nLayerId = 8;
  return s;
}

TEST(ReduceExpand, ButtonsGiveTheirRuns) {
  const TReduceExpandFields f{1, 2, 0.3, 0.4};
  const struct {
    int button;
    double dx, dy;
    bool byDirection, arcOffset;
  } cases[] = {{RE_BUTTON_X, 1, 0, true, false},
               {RE_BUTTON_Y, 0, 2, true, false},
               {RE_BUTTON_XY, 1, 2, true, true},
               {RE_BUTTON_REDUCE, -0.3, -0.3, false, true},
               {RE_BUTTON_EXPAND, 0.4, 0.4, false, true}};
  for (const auto& c : cases) {
    const TReduceExpandRun r = RunOfButton(c.button, f);
    EXPECT_EQ(r.dx, c.dx) << c.button;
    EXPECT_EQ(r.dy, c.dy) << c.button;
    EXPECT_EQ(r.byDirection, c.byDirection) << c.button;
    EXPECT_EQ(r.arcOffset, c.arcOffset) << c.button;
  }
}

TEST(ReduceExpand, RectangleGrowsInXAboutItsCentre) {
  TToolBench bench;
  Handle(DVDrill) rect = bench.Add({{-5, 2}, {5, 2}, {5, -2}, {-5, -2}, {-5, 2}});
  bench.selected = {rect};
  ASSERT_TRUE(ExpandShrink(bench.tools, {1, 0, true, false}));
  const TBoundRect r = Box(rect);
  // Both vertical sides move by 0.5, so the width goes from 10 to 11; the sum of the X limits
  // stays 0 because the centre does not move.
  EXPECT_DOUBLE_EQ(r.fMaxX - r.fMinX, 11);
  EXPECT_DOUBLE_EQ(r.fMaxY - r.fMinY, 4);
  EXPECT_DOUBLE_EQ(r.fMaxX + r.fMinX, 0);
  EXPECT_EQ(rect->IsClosed(), 1);
}

TEST(ReduceExpand, SlotGrowsInYWithWiderCapsAtTheSameEnds) {
  TToolBench bench;
  Handle(DVDrill) slot = Slot();
  bench.selected = {slot};
  ASSERT_TRUE(ExpandShrink(bench.tools, {0, 1, true, false}));
  const TBoundRect r = Box(slot);
  // The cap radius grows from 2 to 2.5 while the cap centre moves inwards from 3 to 2.5, so the
  // tips stay at 5 and -5.
  EXPECT_NEAR(r.fMaxX, 5, 1e-9);
  EXPECT_NEAR(r.fMinX, -5, 1e-9);
  EXPECT_NEAR(r.fMaxY - r.fMinY, 5, 1e-9);
  for (const DVPolyVertex& v : slot->m_seqVertex)
    if (v.IsArc()) {
      EXPECT_NEAR(std::fabs(v.pt.y), 2.5, 1e-9);
    }
  // The third vertex ends the right-hand cap.
  const DVPolyVertex cap = slot->m_seqVertex.Value(3);
  ASSERT_TRUE(cap.IsArc());
  EXPECT_NEAR(Distance(cap.pt, cap.arc.Centre()), 2.5, 1e-9);
}

TEST(ReduceExpand, CircleShrinksWholeOrBecomesAnEllipseByDirection) {
  TToolBench bench;
  Handle(DVDrill) a = Circle(1);
  bench.selected = {a};
  ASSERT_TRUE(ExpandShrink(bench.tools, RunOfButton(RE_BUTTON_REDUCE, {0, 0, 0.2, 0})));
  // A reduce of 0.2 takes the diameter from 2 to 1.8, and the contour is still one arc with two
  // vertices.
  EXPECT_NEAR(Box(a).fMaxX - Box(a).fMinX, 1.8, 1e-9);
  EXPECT_EQ(a->m_seqVertex.Length(), 2);
  Handle(DVDrill) b = Circle(1);
  bench.selected = {b};
  ASSERT_TRUE(ExpandShrink(bench.tools, RunOfButton(RE_BUTTON_X, {0.2, 0, 0, 0})));
  // The X button replaces the arc by 33 points on half axes 1.1 and 1; the last point repeats the
  // first.
  EXPECT_EQ(b->m_seqVertex.Length(), 33);
  EXPECT_NEAR(Box(b).fMaxX - Box(b).fMinX, 2.2, 1e-9);
  EXPECT_NEAR(Box(b).fMaxY - Box(b).fMinY, 2, 1e-3);
  EXPECT_EQ(b->IsClosed(), 1);
}

TEST(ReduceExpand, ExpandMovesEverySegmentHalfOutwardsWhateverTheDirection) {
  for (bool reversed : {false, true}) {
    TToolBench bench;
    Handle(DVDrill) slot = Slot();
    // The same outward result is required for a slot drawn the other way round, which depends on
    // the run turning it before the offset.
    if (reversed) ReverseVertexList(slot->m_seqVertex);
    bench.selected = {slot};
    ASSERT_TRUE(ExpandShrink(bench.tools, RunOfButton(RE_BUTTON_EXPAND, {0, 0, 0, 0.1})));
    const TBoundRect r = Box(slot);
    // An expand of 0.1 adds 0.05 on each side, and the following reduce of 0.1 takes it off again.
    EXPECT_NEAR(r.fMaxX, 5.05, 1e-6) << reversed;
    EXPECT_NEAR(r.fMaxY, 2.05, 1e-6) << reversed;
    ASSERT_TRUE(ExpandShrink(bench.tools, RunOfButton(RE_BUTTON_REDUCE, {0, 0, 0.1, 0})));
    EXPECT_NEAR(Box(slot).fMaxY, 2.0, 1e-6) << reversed;
  }
}

// A slot shrunk by more than its width has no offset: it stays as it was, and the
// warning says so in the interface language.
TEST(ReduceExpand, AContourWithoutAnOffsetIsKeptWithAWarningInTheInterfaceLanguage) {
  const std::pair<int, const char*> texts[] = {
      {0, "could not be offset"}, {1, "有轮廓无法偏移"}, {2, "有輪廓無法偏移"}};
  // The loop sets the language directly, so the scope holds the one in force beforehand and puts
  // it back at the end.
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  for (const auto& [language, text] : texts) {
    res::SetInterfaceLanguage(language);
    TToolBench bench;
    Handle(DVDrill) slot = Slot();
    bench.selected = {slot};
    const TBoundRect before = Box(slot);
    // A reduce of 10 asks for an inward offset of 5, more than the slot's half height of 2.
    ExpandShrink(bench.tools, RunOfButton(RE_BUTTON_REDUCE, {0, 0, 10, 0}));
    EXPECT_TRUE(bench.Logged(text)) << language;
    EXPECT_DOUBLE_EQ(Box(slot).fMaxX, before.fMaxX) << language;
    EXPECT_DOUBLE_EQ(Box(slot).fMaxY, before.fMaxY) << language;
  }
}

TEST(ReduceExpand, MarkLayerStaysAndZeroAmountsStillRecord) {
  TToolBench bench;
  Handle(DVDrill) mark = bench.Add({{-5, 2}, {5, 2}, {5, -2}, {-5, -2}, {-5, 2}}, 7);
  bench.selected = {mark};
  // Nothing is left to change once the mark layer is filtered out, yet the run still succeeds.
  ASSERT_TRUE(ExpandShrink(bench.tools, {3, 3, true, true}));
  EXPECT_DOUBLE_EQ(Box(mark).fMaxX, 5);
  Handle(DVDrill) rect = bench.Add({{-5, 2}, {5, 2}, {5, -2}, {-5, -2}, {-5, 2}});
  bench.selected = {rect};
  // Counted after the mark-layer run, so that the difference belongs to the zero-amount run alone.
  const std::size_t before = bench.editor.UndoStack().size();
  ASSERT_TRUE(ExpandShrink(bench.tools, {0, 0, true, false}));
  EXPECT_EQ(bench.editor.UndoStack().size(), before + 1);
  ASSERT_TRUE(ExpandShrink(bench.tools, {1, 0, true, false}));
  // One undo takes back just the last run, bringing the right side from 5.5 to 5.
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_DOUBLE_EQ(Box(rect).fMaxX, 5);
}

}  // namespace
