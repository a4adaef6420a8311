#pragma once
// Expand and shrink of the selected contours: by a width change in X and a height change
// in Y, or on all sides by one amount.

#include "app/editing/job_tools.h"

/// The dialog's buttons.
enum : int {
  RE_BUTTON_X = 1052,
  RE_BUTTON_Y = 1054,
  RE_BUTTON_XY = 1376,
  RE_BUTTON_REDUCE = 1053,
  RE_BUTTON_EXPAND = 1055,
};

/// The dialog's amounts (mm).
struct TReduceExpandFields {
  double x = 0;
  double y = 0;
  double reduce = 0;
  double expand = 0;
};

/// One run: the width and height changes, whether it goes by direction, and whether
/// contours with arcs are offset (else pushed).
struct TReduceExpandRun {
  double dx = 0;
  double dy = 0;
  bool byDirection = true;
  bool arcOffset = false;
};

/// The run of a button.
TReduceExpandRun RunOfButton(int button, const TReduceExpandFields& fields);

inline constexpr const char* kScaleRefusedText = "不支持涨缩的数据";

/// Grows or shrinks the selected usable contours (not on the mark or border layer); one
/// undo step, also for zero amounts. False when a contour could not be scaled (the run
/// stopped there, with the message).
bool ExpandShrink(const TJobTools& tools, const TReduceExpandRun& run);
