#include "engine/kernel/hatch_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A boundary of many fine segments (a polyline from a file, outlines of text) is
// filled whole, top to bottom, with or without a clearance.
TEST_F(HatchLinesTest, ABoundaryOfManySegmentsIsFilledWhole) {
  CItemLineList ring;
  const int n = 20000;
  const double r = 100.0;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    ring.AddSegment(r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1));
  }
  FillWork w;
  w.SetParams(0.05, 0.0, 0.01);
  const std::size_t pieces = w.GenerateLines(ring, out, true);
  // One piece per line across the circle; the clearance loses a few at the poles.
  EXPECT_GT(pieces, 3950u);
  double top = -1e300;
  for (const CItemLine* l = out.First(); l; l = l->NextLine()) top = std::max(top, l->y1);
  EXPECT_GT(top, r - 1.0);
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
