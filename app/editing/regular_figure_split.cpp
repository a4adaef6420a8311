/*
 * Derives the block size and margins of a split from one measured figure and a group of figures.
 * The group decides which of three cases applies, and the case sets the size and margins. These
 * are then aligned to the area's corner, rounded, and used for the allowances, in that order,
 * since each step reads the result of the one before. When no case applies, the later steps still
 * run on the fields as they came in.
 */
#include "app/editing/regular_figure_split.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr double kLimitSlack = 1e-6;
constexpr double kCornerSlack = 1e-4;

// Whole figures in a span; 0 when the figure has no size to divide by.
int FiguresIn(double span, double figure) {
  if (!(figure > 0)) return 0;
  return static_cast<int>(span / figure);
}

// The largest multiple of the pitch within the maximum, when one fits.
double FillField(double size, double pitch, double maximum) {
  if (!(pitch > 0)) return size;
  // A pitch of 15 in a field of 50 fits 3 times and gives 45; a pitch above the maximum leaves the
  // size alone.
  const int k = static_cast<int>(maximum / pitch);
  return k >= 1 ? k * pitch : size;
}

// The margin that puts a block border at the figure's edge, u beyond the area's edge.
void AlignMargin(double u, double size, double& margin) {
  if (!(size > 0)) return;
  // With u = 7, size 45 and margin 2.5, the margin becomes 2.5 + 45 - 7 = 40.5. A margin beyond
  // one block is cut by one block. A negative u or an exact multiple of the size changes nothing.
  const double whole = std::trunc(u / size);
  if (u > whole * size) {
    margin += (whole + 1) * size - u;
    if (margin > size) margin -= size;
  }
}

// Rounded as the dialog shows and reads back its fields.
double Round7(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7f", value);
  return std::strtod(text, nullptr);
}

}  // namespace

void ComputeAllowances(TSplitFields& f, const TBlockLimits& limits) {
  f.fLeftRightAllowance = (limits.fMaxWidth - f.fBlockWidth - 2 * f.fOverlap) * 0.5;
  f.fTopBottomAllowance = (limits.fMaxHeight - f.fBlockHeight - 2 * f.fOverlap) * 0.5;
}

bool CalcSplitParamsFromFigures(TSplitFields& f, const TRegularFigures& g, const TBlockLimits& limits) {
  const double w1 = g.fBaseWidth;
  const double h1 = g.fBaseHeight;
  const double w2 = g.fGroupWidth;
  const double h2 = g.fGroupHeight;
  const int nx = FiguresIn(w2, w1);
  const int ny = FiguresIn(h2, h1);
  // For two figures of 10 with a gap of 5, the group is 25: the pitch is 15 and half the gap is
  // 2.5, which puts the border mid-gap.
  const double pitchX = w2 - w1;
  const double pitchY = h2 - h1;
  const double halfGapX = (w2 - 2 * w1) * 0.5;
  const double halfGapY = (h2 - 2 * h1) * 0.5;
  if (nx >= 2 && ny >= 2) {
    f.fBlockWidth = pitchX;
    f.fBlockHeight = pitchY;
    f.fTopMargin = 0;
    f.fRightMargin = 0;
    f.fLeftMargin = halfGapX;
    f.fBottomMargin = halfGapY;
    if (g.bOptimizeSize) {
      f.fBlockHeight = FillField(f.fBlockHeight, pitchY, limits.fMaxHeight);
      f.fBlockWidth = FillField(f.fBlockWidth, pitchX, limits.fMaxWidth);
    }
  } else if (nx >= 1 && ny >= 2) {
    f.fBlockWidth = w1;
    f.fBlockHeight = pitchY;
    f.fTopMargin = f.fLeftMargin = f.fRightMargin = 0;
    f.fBottomMargin = halfGapY;
    if (g.bOptimizeSize) f.fBlockHeight = FillField(f.fBlockHeight, pitchY, limits.fMaxHeight);
  } else if (nx >= 2 && ny >= 1) {
    f.fBlockWidth = pitchX;
    f.fBlockHeight = h1;
    f.fTopMargin = f.fBottomMargin = f.fRightMargin = 0;
    f.fLeftMargin = halfGapX;
    if (g.bOptimizeSize) f.fBlockWidth = FillField(f.fBlockWidth, pitchX, limits.fMaxWidth);
  }
  if (std::fabs(g.fRegionBottom - g.fBaseBottom) > kCornerSlack ||
      std::fabs(g.fRegionLeft - g.fBaseLeft) > kCornerSlack) {
    AlignMargin(g.fBaseBottom - g.fRegionBottom, f.fBlockHeight, f.fBottomMargin);
    AlignMargin(g.fBaseLeft - g.fRegionLeft, f.fBlockWidth, f.fLeftMargin);
  }
  f.bCenterData = 0;
  // Rounding comes before the allowances so that they match the stored size.
  for (double* v : {&f.fBlockWidth, &f.fBlockHeight, &f.fTopMargin, &f.fBottomMargin, &f.fLeftMargin, &f.fRightMargin}) {
    *v = Round7(*v);
  }
  ComputeAllowances(f, limits);
  // An oversized result is still left in the fields; just the return value tells.
  return !(f.fBlockWidth > limits.fMaxWidth + kLimitSlack || f.fBlockHeight > limits.fMaxHeight + kLimitSlack);
}
