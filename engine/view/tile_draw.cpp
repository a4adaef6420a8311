// Tiles of big raster images: the raster image's drawer picks the tiles of the
// pyramid level that suits the view and hands each one here.

#include "engine/view/window.h"

void GxWindow::DrawTile(GxPaintDevice& dc, const GxImageView* tile, const GxExtents& rect, bool frame,
                        double border) {
  const bool hasPixels = tile && tile->pixels && tile->width > 0 && tile->height > 0;
  if (hasPixels) {
    const GxPixel tl = WorldToPixel(rect.xMin, rect.yMax);
    const GxPixel br = WorldToPixel(rect.xMax, rect.yMin);
    dc.DrawImage(*tile, {tl.x, tl.y, br.x, br.y});
  }
  if (!frame) return;
  // Neighbouring tiles overlap by the border: the outline covers the seam.
  const double h = border / 2;
  const GxExtents r{rect.xMin - h, rect.yMin - h, rect.xMax + h, rect.yMax + h};
  DrawRect(dc, r.xMin, r.yMin, r.xMax, r.yMax);
  if (!hasPixels) {
    DrawLine(dc, {r.xMin, r.yMin}, {r.xMax, r.yMax});
    DrawLine(dc, {r.xMax, r.yMin}, {r.xMin, r.yMax});
  }
}
