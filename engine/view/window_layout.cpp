/*
 * Splits the window's rectangle into view, frame or ruler strips and tab strip, which together
 * fill it without overlapping.
 */
#include "engine/view/window_layout.h"

namespace {

GxPixelRect Rect(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace

GxWindowLayout ComputeWindowLayout(int x, int y, int width, int height, bool tabs, bool rulers, int tabHeight) {
  GxWindowLayout l;
  if (tabs) {
    l.hasTabs = l.hasLeft = l.hasTop = l.hasRight = true;
    l.tabs = Rect(x, y + height - tabHeight, width, tabHeight);
    height -= tabHeight;
    const int e = rulers ? 19 : 5;
    // For 400 by 300 with rulers and a 28-pixel tab strip, height becomes 272 and e is 19, so the
    // view is 376 by 253.
    l.view = Rect(x + e, y + e, width - e - 5, height - e);
    l.left = Rect(x, y, e, height);
    l.top = Rect(x + e, y, width - e, e);
    l.right = Rect(x + width - 5, y + e, 5, height - e);
    return l;
  }
  const int s = rulers ? 19 : 0;
  l.view = Rect(x + s, y + s, width - s, height - s);
  if (rulers) {
    l.hasLeft = l.hasTop = true;
    l.left = Rect(x, y, s, height);
    l.top = Rect(x + s, y, width - s, s);
  }
  return l;
}
