// Raster pictures onto the view's paint device: a CQvDib into a device rectangle
// (only the part inside the clip is converted), and a big raster image tile by
// tile at the pyramid level that suits the view.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/raster/big_raster.h"
#include "engine/raster/bri_image.h"
#include "engine/raster/dib.h"
#include "engine/view/big_raster_draw.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/geometry/insert_xform.h"

namespace {

// The device rectangle a picture covers, inclusive edges, and its pixel scale.
struct DibTarget {
  int left = 0, top = 0, right = 0, bottom = 0;
  double sx = 1, sy = 1;
};

bool DibTargetOf(const CQvDib& dib, const CQvDibDrawArgs& a, DibTarget& t) {
  const int w = dib.Width();
  const int h = int(dib.RowCount());
  if (a.width != 0 && a.height != 0) {
    if (a.width < 2 || a.height < 2) return false;
    t = {a.x, a.y - int(a.height) + 1, a.x + int(a.width) - 1, a.y, double(a.width) / w, double(a.height) / h};
  } else if (a.anchor != 0) {
    t = {a.x, a.y - h + 1, a.x + w - 1, a.y, 1, 1};
  } else {
    const int left = a.x - w / 2;
    const int bottom = a.y + h / 2;
    t = {left, bottom - h + 1, left + w - 1, bottom, 1, 1};
  }
  return true;
}

bool DrawDibPart(const CQvDib& dib, GxPaintDevice& dc, int col0, int col1, int top0, int top1,
                 const GxPixelRect& dest) {
  std::vector<std::uint32_t> argb;
  if (dest.right <= dest.left || dest.bottom <= dest.top || !dib.ToArgb(col0, col1, top0, top1, argb)) return false;
  const int w = col1 - col0 + 1;
  dc.DrawImage(GxImageView{argb.data(), w, top1 - top0 + 1, w}, dest);
  return true;
}

}  // namespace

bool CQvDib::DrawTo(const CQvDibDrawArgs& a) const {
  DibTarget t;
  if (!a.dc || !IsValid() || !DibTargetOf(*this, a, t)) return false;
  const int cl = a.clip ? a.clipLeft : t.left, cr = a.clip ? a.clipRight : t.right;
  const int ct = a.clip ? a.clipTop : t.top, cb = a.clip ? a.clipBottom : t.bottom;
  const int w = Width();
  const int h = int(RowCount());
  if (t.left >= cl && t.right <= cr && t.top >= ct && t.bottom <= cb)
    return DrawDibPart(*this, *a.dc, 0, w - 1, 0, h - 1, {t.left, t.top, t.right + 1, t.bottom + 1});
  if (t.right < cl || t.left > cr || t.bottom < ct || t.top > cb) return false;
  // Only the columns and rows that reach into the clip are converted: a zoomed-in
  // view of a large picture costs what it shows.
  int c0 = 0, c1 = w - 1, r0 = 0, r1 = h - 1;
  GxPixelRect dest{t.left, t.top, t.right + 1, t.bottom + 1};
  if (t.left < cl) {
    c0 = std::min(w - 1, int((cl - t.left) / t.sx));
    dest.left = t.left + int(c0 * t.sx);
  }
  if (cr < t.right) {
    c1 = std::min(w - 1, int((cr - t.left) / t.sx));
    dest.right = t.left + int((c1 + 1) * t.sx);
  }
  if (t.top < ct) {
    r0 = std::min(h - 1, int((ct - t.top) / t.sy));
    dest.top = t.top + int(r0 * t.sy);
  }
  if (cb < t.bottom) {
    r1 = std::min(h - 1, int((cb - t.top) / t.sy));
    dest.bottom = t.top + int((r1 + 1) * t.sy);
  }
  if (c1 < c0 || r1 < r0) return false;
  return DrawDibPart(*this, *a.dc, c0, c1, r0, r1, dest);
}

bool CQvDib::Draw(GxPaintDevice& dc, int width, int height) const {
  if (!IsValid() || width <= 0 || height <= 0) return false;
  // The source rectangle starts at the picture's lower-left corner, as a DIB counts it.
  const int cw = std::min(width, Width());
  const int ch = std::min(height, int(RowCount()));
  return DrawDibPart(*this, dc, 0, cw - 1, int(RowCount()) - ch, int(RowCount()) - 1, {0, 0, width, height});
}

void CBriImage::Draw(GxPaintDevice& dc, const GxExtents& view, bool frame, GxWindow& window,
                     const GxInsertXform* chain) const {
  if (!(pixelSize > 0)) return;
  const auto through = [chain](double x, double y) {
    CGePoint p{x, y};
    if (chain) p.TransformByInserts(chain);
    return p;
  };
  double area = view.Width() * view.Height();
  if (chain) {
    // The level suits the part of the image on screen, in the image's own units: a
    // unit square of the image covers |det| units of the view.
    const CGePoint o = through(0, 0), ux = through(1, 0), uy = through(0, 1);
    const double det = std::fabs((ux.x - o.x) * (uy.y - o.y) - (ux.y - o.y) * (uy.x - o.x));
    const GxExtents& shown = window.VisibleRect();
    if (det > 0) area = std::min(area, shown.Width() * shown.Height() / det);
  }
  const int level = LevelForArea(area);
  const Level& l = levels[level];
  const double side = kTilePixels * pixelSize * (level == 0 ? 1 : level == 1 ? 3 : 9);
  const int clipRight = int(window.PixelWidth()) - 1;
  const int clipBottom = int(window.PixelHeight()) - 1;
  for (std::uint64_t r = 0; r < l.rows; ++r) {
    for (std::uint64_t c = 0; c < l.cols; ++c) {
      const GxExtents rect{originX + double(c) * side, originY + double(r) * side, originX + double(c + 1) * side,
                           originY + double(r + 1) * side};
      if (rect.xMin > view.xMax || rect.xMax < view.xMin || rect.yMin > view.yMax || rect.yMax < view.yMin) continue;
      // Lower left, lower right, upper right, upper left, in the view's units.
      const CGePoint q[4] = {through(rect.xMin, rect.yMin), through(rect.xMax, rect.yMin),
                             through(rect.xMax, rect.yMax), through(rect.xMin, rect.yMax)};
      if (chain) {
        int left = clipRight + 1, right = -1, top = clipBottom + 1, bottom = -1;
        for (const CGePoint& p : q) {
          const GxPixel px = window.WorldToPixel(p);
          left = std::min(left, px.x);
          right = std::max(right, px.x);
          top = std::min(top, px.y);
          bottom = std::max(bottom, px.y);
        }
        if (right < 0 || left > clipRight || bottom < 0 || top > clipBottom) continue;
      }
      const bool upright = q[1].y == q[0].y && q[3].x == q[0].x && q[1].x > q[0].x && q[3].y > q[0].y;
      const std::size_t index = std::size_t(r * l.cols + c);
      const CQvDib* tile = index < l.tiles.size() ? l.tiles[index].get() : nullptr;
      const bool hasPixels = tile && tile->IsValid();
      if (hasPixels && upright) {
        const GxPixel tl = window.WorldToPixel(q[3]);
        const GxPixel br = window.WorldToPixel(q[1]);
        CQvDibDrawArgs a;
        a.dc = &dc;
        a.x = tl.x;
        a.y = br.y - 1;
        a.width = std::uint32_t(std::max(0, br.x - tl.x));
        a.height = std::uint32_t(std::max(0, br.y - tl.y));
        a.clip = 1;
        a.clipLeft = 0;
        a.clipTop = 0;
        a.clipRight = clipRight;
        a.clipBottom = clipBottom;
        tile->DrawTo(a);
      } else if (hasPixels) {
        // Turned or mirrored by an enclosing reference.
        std::vector<std::uint32_t> argb;
        const int w = tile->Width(), h = int(tile->RowCount());
        if (tile->ToArgb(0, w - 1, 0, h - 1, argb)) window.DrawTurnedImage(dc, {argb.data(), w, h, w}, q);
      }
      if (!frame) continue;
      if (chain) {
        window.DrawPtbuf(dc, q, 4, true);
        if (!hasPixels) {
          window.DrawLine(dc, q[0], q[2]);
          window.DrawLine(dc, q[1], q[3]);
        }
        continue;
      }
      // Outlines sit half a pixel outside the tile so they cover the seam; a tile
      // without pixels gets its diagonals from the window's tile drawing.
      if (!hasPixels) {
        window.DrawTile(dc, nullptr, rect, true, pixelSize);
      } else {
        const double half = pixelSize / 2;
        window.DrawRect(dc, rect.xMin - half, rect.yMin - half, rect.xMax + half, rect.yMax + half);
      }
    }
  }
}

// A preview shows the tiles as well: the preview flag changes nothing here.
bool DrawBigRasterEntity(GxWindow& w, GxPaintDevice& dc, const GxDbEntity* e, bool /*preview*/,
                         const GxInsertXform* chain, bool selected) {
  const auto* bri = dynamic_cast<const GxDbBRI*>(e);
  if (!bri) return false;
  const GxExtents& b = bri->box;
  const bool loaded = bri->Image().loaded;
  // While dragged with image frames on (window property 402) the frame and a
  // lattice stand for the picture.
  const bool framesOnly = w.panning && SharedDragOptions().imageFrames;
  if (loaded && !framesOnly) {
    if (chain) {
      // Tiles are culled on screen once mapped through the references.
      bri->Image().Draw(dc, b, false, w, chain);
    } else {
      const GxExtents& view = w.VisibleRect();
      const GxExtents visible{std::max(view.xMin, b.xMin), std::max(view.yMin, b.yMin),
                              std::min(view.xMax, b.xMax), std::min(view.yMax, b.yMax)};
      if (visible.xMin < visible.xMax && visible.yMin < visible.yMax) bri->Image().Draw(dc, visible, false, w);
    }
  }
  if (loaded && !selected && !bri->border && !framesOnly) return true;
  CGePoint c[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
  if (chain)
    for (CGePoint& p : c) p.TransformByInserts(chain);
  GxPixel px[5];
  for (int i = 0; i < 4; ++i) px[i] = w.WorldToPixel(c[i]);
  px[4] = px[0];
  dc.Polyline(px, 5);
  if (!loaded) {
    const GxPixel d1[2] = {px[0], px[2]}, d2[2] = {px[1], px[3]};
    dc.Polyline(d1, 2);
    dc.Polyline(d2, 2);
  } else if (selected || framesOnly) {
    const CGePoint centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    w.DrawRectLattice(dc, centre, c[0].DistanceTo(c[1]), c[0].DistanceTo(c[3]),
                      std::atan2(c[1].y - c[0].y, c[1].x - c[0].x));
  }
  return true;
}
