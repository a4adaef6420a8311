#include "engine/kernel/hatch_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/item_line_list.h"

namespace {

class HatchLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeContext();
    box.AddBoxEdges({0, 0, 1, 1});
  }
  CItemLineList box, out;
};

TEST_F(HatchLinesTest, UnitSquareAtQuarterSpacingRunsBackAndForth) {
  FillWork w;
  w.SetParams(0.25, 0.0, 0.0);
  ASSERT_EQ(w.GenerateLines(box, out, true), 3u);
  const double ys[3] = {0.25, 0.5, 0.75};
  int i = 0;
  for (const CItemLine* l = out.First(); l; l = l->NextLine(), ++i) {
    EXPECT_NEAR(l->y1, ys[i], 1e-12);
    EXPECT_NEAR(l->y2, ys[i], 1e-12);
    const bool reversed = i == 1;
    EXPECT_NEAR(l->x1, reversed ? 1.0 : 0.0, 1e-12) << i;
    EXPECT_NEAR(l->x2, reversed ? 0.0 : 1.0, 1e-12) << i;
  }
}

TEST_F(HatchLinesTest, SpacingOfZeroOrLessGivesNoLines) {
  for (double s : {0.0, -0.25}) {
    FillWork w;
    w.SetParams(s, 0.0, 0.0);
    out.AddSegment(0, 0, 1, 1);  // stale content is cleared
    EXPECT_EQ(w.GenerateLines(box, out, true), 0u) << s;
    EXPECT_EQ(out.First(), nullptr);
  }
}

// A spacing too fine to move the height on (a damaged filling record) ends after one
// line; one finer than any fill ends at the line cap, with or without pieces.
TEST_F(HatchLinesTest, SpacingsBelowWhatCanBeDrawnEndTheWork) {
  CItemLineList high;
  high.AddBoxEdges({0, 1, 1, 2});
  FillWork w;
  w.SetParams(1e-300, 0.0, 0.0);
  EXPECT_EQ(w.GenerateLines(high, out, true), 1u);
  w.SetParams(1e-9, 0.0, 0.0);
  w.leftTrim = w.rightTrim = 1.0;  // every piece trimmed away
  EXPECT_EQ(w.GenerateLines(box, out, true), 0u);
  w.SetParams(1e-9, 0.0, 0.0);
  EXPECT_EQ(w.GenerateLines(box, out, true), FillWork::kMaxPieces);
}

TEST_F(HatchLinesTest, WidthKeepsPiecesClearOfTheBoundary) {
  FillWork w;
  w.SetParams(0.25, 0.0, 0.1);
  ASSERT_EQ(w.GenerateLines(box, out, true), 3u);
  const double ys[3] = {0.35, 0.6, 0.85};
  int i = 0;
  for (const CItemLine* l = out.First(); l; l = l->NextLine(), ++i) {
    EXPECT_NEAR(l->y1, ys[i], 1e-12);
    const bool reversed = i % 2 == 0;  // the first runs right to left
    EXPECT_NEAR(l->x1, reversed ? 0.9 : 0.1, 1e-12) << i;
    EXPECT_NEAR(l->x2, reversed ? 0.1 : 0.9, 1e-12) << i;
  }
}

TEST_F(HatchLinesTest, TrimsLongerThanThePieceRemoveIt) {
  FillWork w;
  w.SetParams(0.25, 0.0, 0.0);
  w.leftTrim = 0.6;
  w.rightTrim = 0.5;
  EXPECT_EQ(w.GenerateLines(box, out, true), 0u);
  w.leftTrim = 0.1;
  w.rightTrim = 0.2;
  ASSERT_EQ(w.GenerateLines(box, out, true), 3u);
  EXPECT_NEAR(out.First()->x1, 0.1, 1e-12);
  EXPECT_NEAR(out.First()->x2, 0.8, 1e-12);
}

TEST_F(HatchLinesTest, QuarterTurnGivesVerticalLines) {
  const CGePoint sq[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const GxPaintRun run{4, kRunClosed};
  FillWork w;
  w.SetParams(0.25, M_PI / 2, 0.0);
  ASSERT_EQ(HatchBufferOutlines(w, {sq, &run, 1}, out), 3u);
  for (const CItemLine* l = out.First(); l; l = l->NextLine()) EXPECT_NEAR(l->x1, l->x2, 1e-9);
}

}  // namespace
