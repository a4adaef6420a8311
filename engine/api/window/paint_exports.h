#pragma once
// The pieces of the paint interface that its exports share: the painting window
// of a handle and how the host's pens and brushes become the device's.

#include "engine/view/paint_device.h"

class GxWindow;

namespace gx {

/// The window of a handle while it paints, with the device it paints on; null
/// (and no device) for a bad handle or a window that is not painting.
GxWindow* PaintingWindow(void* handle, GxPaintDevice*& dc);

/// Pixel width of a host pen: 1 while the view is dragged with one-pixel pens on,
/// for width 0, and for a negative width outside -10..-1 (-n gives n); when
/// printing 1, or the width scaled to the page when lineweights are shown;
/// otherwise by the window's line width display mode.
int PenPixels(const GxWindow& w, double width);
/// A host pen: dashed styles (1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot) only for
/// width 0; near-white ink turns black when printing.
GxPen MakePaintPen(const GxWindow& w, GxRgb color, double width, int style);
/// A host brush: hatch types 1 backward diagonal, 2 cross, 3 diagonal cross,
/// 4 forward diagonal, 5 horizontal, 6 vertical; any other type is solid and
/// keeps an alpha of 1..254; white turns black when printing.
GxBrush MakePaintBrush(const GxWindow& w, GxRgb color, int hatch, int alpha);

}  // namespace gx
