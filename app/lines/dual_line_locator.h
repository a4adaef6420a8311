#pragma once
// The dual-platform line's camera-axis locating over the program's mark locator. The
// locator's repeat worker locates the block under the camera (it re-centres the
// platform origin on the located board); with array locating each block's result -
// its platform transform and one transform per locate module - is kept and handed
// back when the array pass cuts that block.

#include "app/lines/dual_line.h"

class CMarkLocator;

/// The line's locate hooks over the locator. Starting a locate points the camera axis
/// at the platform, so one platform is located while the laser cuts the other.
TDualLocator MakeDualLineLocator(CMarkLocator& locator, DVCutter& cutter);
