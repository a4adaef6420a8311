// ECW and JPEG 2000 pictures onto the view's paint device: only the cells under
// the window are read, at no more pixels than the screen shows; the device
// stretches them onto their screen rectangle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/raster/ecw_image.h"
#include "engine/raster/ecw_view.h"
#include "engine/view/big_raster_draw.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"

namespace {

// Reads cells c0..c1, r0..r1 at the destination's size and stretches them onto it.
bool EcwStretchCells(EcwFileView* view, GxPaintDevice& dc, int c0, int r0, int c1, int r1, const GxPixelRect& dest) {
  const int dw = dest.right - dest.left + 1, dh = dest.bottom - dest.top + 1;
  if (dw < 1 || dh < 1) return false;
  // The buffer is sized by what the decoder can give, never by a huge zoomed rectangle.
  const int w = std::min(c1 - c0 + 1, dw), h = std::min(r1 - r0 + 1, dh);
  const int rowLength = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> buf(std::size_t(rowLength) * std::size_t(h));
  int ow = 0, oh = 0;
  if (!EcwReadView(view, c0, r0, c1, r1, dw, dh, rowLength, buf.data(), ow, oh)) return false;
  std::vector<std::uint32_t> argb(std::size_t(ow) * std::size_t(oh));
  for (int y = 0; y < oh; ++y) {
    const std::uint8_t* src = buf.data() + std::size_t(oh - 1 - y) * std::size_t(rowLength);
    for (int x = 0; x < ow; ++x, src += 3)
      argb[std::size_t(y) * std::size_t(ow) + std::size_t(x)] =
          0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
  }
  dc.DrawImage(GxImageView{argb.data(), ow, oh, ow}, {dest.left, dest.top, dest.right + 1, dest.bottom + 1});
  return true;
}

}  // namespace

bool EcwDrawView(EcwFileView* view, GxPaintDevice& dc, const GxPixelRect& clip, int left, int bottom, int width,
                 int height, int columns, int rows) {
  if (height <= 1 || width < 1 || columns < 1 || rows < 1 || !view) return false;
  GxPixelRect d{left, bottom - height + 1, left + width - 1, bottom};
  const double e = double(width) / columns, f = double(height) / rows;
  if (d.left >= clip.left && d.right <= clip.right && d.top >= clip.top && d.bottom <= clip.bottom)
    return EcwStretchCells(view, dc, 0, 0, columns - 1, rows - 1, d);
  if (d.right < clip.left || d.left > clip.right || d.bottom < clip.top || d.top > clip.bottom) return false;
  int c0 = 0, c1 = columns - 1, r0 = 0, r1 = rows - 1;
  const int top = d.top;
  if (d.left < clip.left) {
    c0 = int((clip.left - left) / e);
    d.left = left + int(c0 * e);
  }
  if (d.right > clip.right) {
    c1 = std::min(columns - 1, int((clip.right - left) / e));
    d.right = left + int((c1 + 1) * e) - 1;
  }
  if (d.top < clip.top) {
    r0 = int((clip.top - top) / f);
    d.top = top + int(r0 * f);
  }
  if (d.bottom > clip.bottom) {
    r1 = std::min(rows - 1, int((clip.bottom - top) / f));
    d.bottom = top + int((r1 + 1) * f) - 1;
  }
  return EcwStretchCells(view, dc, c0, r0, c1, r1, d);
}

bool DrawEcwEntity(GxWindow& w, GxPaintDevice& dc, const GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  const auto* ecw = dynamic_cast<const GxDbECW*>(e);
  if (!ecw) return false;
  CGePoint c[4] = {{ecw->leftX, ecw->bottomY},
                   {ecw->leftX, ecw->bottomY + ecw->height},
                   {ecw->leftX + ecw->width, ecw->bottomY + ecw->height},
                   {ecw->leftX + ecw->width, ecw->bottomY}};
  if (chain)
    for (CGePoint& p : c) p.TransformByInserts(chain);
  // Pictures are drawn upright only: a frame that a reference turns is left out.
  if (std::fabs(c[1].x - c[0].x) > 1e-9 || std::fabs(c[3].y - c[0].y) > 1e-9) return true;
  GxPixel px[5];
  for (int i = 0; i < 4; ++i) px[i] = w.WorldToPixel(c[i]);
  px[4] = px[0];
  const bool open = ecw->IsOpen();
  // While dragged with image frames on (window property 402) the frame and a
  // lattice stand for the picture.
  const bool framesOnly = w.panning && SharedDragOptions().imageFrames;
  if (open && !preview && !framesOnly) {
    const int left = std::min(px[0].x, px[2].x), right = std::max(px[0].x, px[2].x);
    const int top = std::min(px[0].y, px[2].y), bottom = std::max(px[0].y, px[2].y);
    const GxPixelRect clip{0, 0, int(w.PixelWidth()) - 1, int(w.PixelHeight()) - 1};
    EcwDrawView(ecw->View(), dc, clip, left, bottom, right - left + 1, bottom - top + 1, int(ecw->Info().columns),
                int(ecw->Info().rows));
  }
  const bool selected = (e->flags & gx::kEntSelected) != 0;
  if (open && !selected && !ecw->border && !preview && !framesOnly) return true;
  dc.Polyline(px, 5);
  if (!open) {
    const GxPixel d1[2] = {px[0], px[2]}, d2[2] = {px[1], px[3]};
    dc.Polyline(d1, 2);
    dc.Polyline(d2, 2);
  } else if (selected || framesOnly) {
    const double width = std::fabs(c[2].x - c[0].x), height = std::fabs(c[2].y - c[0].y);
    w.DrawRectLattice(dc, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2}, width, height, 0.0);
  }
  return true;
}
