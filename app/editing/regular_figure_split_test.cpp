/*
 * Checks the split calculation on panels with round numbers, then the rules that refuse bad split
 * fields, the message texts, and the positions of custom split lines. The calculation tests
 * compare size, margins and allowances with values worked out by hand. The default limits give a
 * field of 50 x 50, and most expected numbers rest on it.
 */
#include "app/editing/regular_figure_split.h"

#include <gtest/gtest.h>

namespace {

// A 10 x 10 figure at the area's lower-left corner, repeated with 5 mm gaps: the group
// of 2 x 2 figures is 25 x 25.
TRegularFigures Panel(bool optimise, double areaBelow = 0) {
  TRegularFigures g;
  g.fBaseWidth = g.fBaseHeight = 10;
  g.fGroupWidth = g.fGroupHeight = 25;
  // The figure's own corner stays at 0, so lowering the area's edge is what makes the alignment
  // step act.
  g.fRegionBottom = -areaBelow;
  g.bOptimizeSize = optimise ? 1 : 0;
  return g;
}

TEST(RegularFigureSplit, TheCasesGiveSizeAndMargins) {
  struct Case {
    const char* name;
    TRegularFigures figures;
    double width, height, left, bottom;
  };
  TRegularFigures threeByTwo = Panel(false);
  // Pitch 40 - 10 = 30 and half gap (40 - 20) / 2 = 10 are the expected width and left margin.
  threeByTwo.fGroupWidth = 40;  // nx = 4, ny = 2: still the first case
  TRegularFigures column = Panel(false);
  column.fGroupWidth = 10;  // nx = 1, ny = 2
  TRegularFigures row = Panel(false);
  row.fGroupHeight = 10;  // nx = 2, ny = 1
  const Case cases[] = {
      {"2 x 2", Panel(false), 15, 15, 2.5, 2.5},
      {"optimised to the 50 mm field", Panel(true), 45, 45, 2.5, 2.5},
      {"area 7 mm below the figure", Panel(true, 7), 45, 45, 2.5, 40.5},
      {"wide group", threeByTwo, 30, 15, 10, 2.5},
      {"one column", column, 10, 15, 0, 2.5},
      {"one row", row, 15, 10, 2.5, 0},
  };
  const TBlockLimits limits;
  for (const Case& c : cases) {
    TSplitFields f;
    // Set beforehand so that the clearing of the flag can be seen.
    f.bCenterData = 1;
    EXPECT_TRUE(CalcSplitParamsFromFigures(f, c.figures, limits)) << c.name;
    EXPECT_DOUBLE_EQ(f.fBlockWidth, c.width) << c.name;
    EXPECT_DOUBLE_EQ(f.fBlockHeight, c.height) << c.name;
    EXPECT_DOUBLE_EQ(f.fLeftMargin, c.left) << c.name;
    EXPECT_DOUBLE_EQ(f.fBottomMargin, c.bottom) << c.name;
    EXPECT_EQ(f.fTopMargin, 0) << c.name;
    EXPECT_EQ(f.fRightMargin, 0) << c.name;
    EXPECT_EQ(f.bCenterData, 0) << c.name;
    // For a width of 45 this is (50 - 45 - 0.04) / 2 = 2.48.
    EXPECT_DOUBLE_EQ(f.fLeftRightAllowance, (50 - c.width - 2 * 0.02) * 0.5) << c.name;
  }
}

TEST(RegularFigureSplit, NoCaseAppliesWithoutFiguresOrWithASmallGroup) {
  TSplitFields f;
  // Width 40 differs from the default 45, so a size that was overwritten or reset would show.
  f.fBlockWidth = 40;
  f.fLeftMargin = 1.23456789;
  TRegularFigures none;  // calculated before any Get size: every figure size 0
  EXPECT_TRUE(CalcSplitParamsFromFigures(f, none, TBlockLimits{}));
  EXPECT_EQ(f.fBlockWidth, 40) << "the size stays";
  EXPECT_DOUBLE_EQ(f.fLeftMargin, 1.2345679) << "rounded to 7 decimals";
  EXPECT_DOUBLE_EQ(f.fTopBottomAllowance, (50 - 45 - 0.04) * 0.5);

  TRegularFigures small = Panel(false);
  // 15 / 10 counts as one figure each way, and a case needs at least two in one direction.
  small.fGroupWidth = small.fGroupHeight = 15;  // nx = ny = 1
  TSplitFields g;
  EXPECT_TRUE(CalcSplitParamsFromFigures(g, small, TBlockLimits{}));
  EXPECT_EQ(g.fBlockWidth, 45);
}

TEST(RegularFigureSplit, AResultAboveTheFieldIsKeptButReported) {
  TRegularFigures big = Panel(false);
  big.fBaseWidth = big.fBaseHeight = 30;
  // 95 / 30 counts three figures, so the first case applies and its pitch exceeds the field of 50.
  big.fGroupWidth = big.fGroupHeight = 95;  // pitch 65
  TSplitFields f;
  EXPECT_FALSE(CalcSplitParamsFromFigures(f, big, TBlockLimits{}));
  EXPECT_EQ(f.fBlockWidth, 65);
}

}  // namespace

#include "app/editing/split_block_rules.h"
#include "app/editing/language_scope_test_support.h"
#include "app/res/string_table.h"

namespace {

TEST(SplitBlockRules, EachRefusalHasItsMessage) {
  const TBlockLimits limits;  // 50 x 50
  auto fields = [&limits](double w, double h, double overlap) {
    TSplitFields f;
    f.fBlockWidth = w;
    f.fBlockHeight = h;
    f.fOverlap = overlap;
    // The allowances are computed here so that a case can afterwards replace one of them by a
    // value that does not fit.
    ComputeAllowances(f, limits);
    return f;
  };
  TSplitFields tooHigh = fields(40, 40, 0);
  tooHigh.fTopBottomAllowance = 6;  // 2 x 6 + 40 > 50
  TSplitFields tooWide = fields(40, 40, 0);
  tooWide.fLeftRightAllowance = 6;
  // Width 50 with overlap 0.02 gives an allowance of (50 - 50 - 0.04) / 2 = -0.02, which is
  // refused, while the same width without overlap gives exactly 0 and passes.
  const std::pair<TSplitFields, int> cases[] = {
      {fields(50, 45, 0), 0},  // as wide as the field, no overlap: allowed
      {fields(45, 45, 0.02), 0},
      {fields(50, 45, 0.02), SPLIT_MSG_NEGATIVE_ALLOWANCE},
      {fields(0, 45, 0), SPLIT_MSG_BAD_PARAMETERS},
      {fields(45, 45, -0.5), SPLIT_MSG_BAD_PARAMETERS},
      {tooHigh, SPLIT_MSG_TOO_HIGH_ALLOWANCE},
      {tooWide, SPLIT_MSG_TOO_WIDE_ALLOWANCE},
  };
  for (const auto& [f, expected] : cases) {
    EXPECT_EQ(CheckSplitFields(f, limits), expected) << f.fBlockWidth << " x " << f.fBlockHeight << " overlap " << f.fOverlap;
  }
  TSplitFields big = fields(60, 45, 0);
  // The computed value would be (50 - 60) / 2 = -5; setting 0 leaves the size itself as the reason
  // for the refusal.
  big.fLeftRightAllowance = 0;  // as typed, not computed
  EXPECT_EQ(CheckSplitFields(big, limits), SPLIT_MSG_SIZE_TOO_BIG);
}

TEST(SplitBlockRules, TheSizeMessageNamesTheMaxima) {
  {
    const tools_test::TInterfaceLanguageScope english(3);
    TBlockLimits limits;
    // Unequal maxima show that the width is printed before the height.
    limits.fMaxWidth = 60;
    EXPECT_EQ(SplitMessageText(SPLIT_MSG_SIZE_TOO_BIG, limits),
              "Data of block parameters too big. The size of block should be small than or equal to 60.000000 mm * "
              "50.000000 mm!");
  }
  const tools_test::TInterfaceLanguageScope simplified(1);
  EXPECT_EQ(SplitMessageText(SPLIT_MSG_RELOAD_MISSING), "文件不完整，分块撤销不成功");
}

}  // namespace

#include "app/editing/split_into_blocks.h"

namespace {

TEST(CustomSplitLines, APanel95mmWideGetsFourVerticalLines) {
  std::vector<double> xs, ys;
  PreSplitLines(10, 0, 105, 40, 45, 45, xs, ys);
  // The first line lies 0.5 before the left edge at 10 and the next ones follow at 45. A width of
  // 95 needs three blocks, so the last line is at 10 + 135 + 0.5.
  EXPECT_EQ(xs, (std::vector<double>{9.5, 54.5, 99.5, 145.5}));
  EXPECT_EQ(ys, (std::vector<double>{-0.5, 45.5})) << "one row: the last line 0.5 beyond it";
  // The same vectors are passed again, so the count of 3 also shows that the earlier lines are not
  // kept.
  PreSplitLines(0, 0, 90, 45, 45, 45, xs, ys);
  EXPECT_EQ(xs.size(), 3u) << "exactly two blocks wide";
}

}  // namespace
