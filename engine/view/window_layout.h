#pragma once
// Where a view window puts its view, frame strips and layout tab strip inside
// the rectangle its host gives it.

#include "engine/view/pixel_types.h"

struct GxWindowLayout {
  GxPixelRect view;
  GxPixelRect left;  // frame strips, when present
  GxPixelRect top;
  GxPixelRect right;
  GxPixelRect tabs;  // layout tab strip, when present
  bool hasLeft = false;
  bool hasTop = false;
  bool hasRight = false;
  bool hasTabs = false;
};

/// Default height of the layout tab strip: top margin 5, tab 17, active extra 3, bottom margin 3.
inline constexpr int kTabStripHeight = 28;

/// Lays out the rectangle (x, y, width, height); rulers take 19 pixels at the
/// left and top, a tab strip adds 5-pixel frames and takes `tabHeight` at the bottom.
GxWindowLayout ComputeWindowLayout(int x, int y, int width, int height, bool tabs, bool rulers,
                                   int tabHeight = kTabStripHeight);
