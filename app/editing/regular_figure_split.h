#pragma once
// Block parameters of the automatic split from a regular panel: a figure at the
// lower-left corner of the area, a group of 2 x 2, 1 x 2 or 2 x 1 figures, and the
// whole area give a block size and margins whose borders run through the gaps
// between the figures.

/// The fields of the automatic split the calculation reads and writes (mm).
struct TSplitFields {
  double fBlockWidth = 45;
  double fBlockHeight = 45;
  double fOverlap = 0.02;
  double fTopMargin = 0;
  double fBottomMargin = 0;
  double fLeftMargin = 0;
  double fRightMargin = 0;
  int bCenterData = 0;
  double fLeftRightAllowance = 0;
  double fTopBottomAllowance = 0;
};

/// The figures measured by the operator's selections.
struct TRegularFigures {
  double fBaseWidth = 0;
  double fBaseHeight = 0;
  double fBaseBottom = 0;
  double fBaseLeft = 0;
  double fGroupWidth = 0;
  double fGroupHeight = 0;
  double fRegionBottom = 0;
  double fRegionLeft = 0;
  int bOptimizeSize = 0;
};

/// The scanner-field limits (PrefDev [SPLITBLOCK]).
struct TBlockLimits {
  double fMaxWidth = 50;
  double fMaxHeight = 50;
  double fMinWidth = 10;
  double fMinHeight = 10;
};

/// The allowances a block of the fields' size leaves in the maximum field.
void ComputeAllowances(TSplitFields& fields, const TBlockLimits& limits);

/// Block size and margins from the figures, aligned to the area's corner, rounded to
/// 7 decimals, allowances recomputed and centring cleared. A base figure of size 0
/// makes no case apply. True when the result fits the maximum field.
bool CalcSplitParamsFromFigures(TSplitFields& fields, const TRegularFigures& figures, const TBlockLimits& limits);
