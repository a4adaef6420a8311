// Drawing a host's point buffers, multipolygons and hatch lines into a window
// while it paints, and the clip outline of a turned paint image. Objects whose
// extents miss the visible part of the view are skipped and still count as drawn.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/paint_exports.h"
#include "engine/api/window/paint_image.h"
#include "engine/core/object_registry.h"
#include "engine/view/window.h"
#include "engine/view/window_options.h"

GX_API int gxPaint_DrawPtbuf(GXHANDLE window, GXHANDLE buffer, int closed) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = gx::PaintingWindow(window, dc);
  CPtsBuffer* b = gx::CheckPointBuffer(buffer);
  if (!w || !b) return 0;
  const CGePolyline& list = b->points;
  if (list.Count() > 0) {
    GxExtents box = list.GetExtents();
    box.Normalize();
    if (box.Overlaps(w->VisibleRect())) {
      std::vector<CGePoint> pts(list.Count());
      const std::size_t n = list.GetPoints(pts.data(), pts.size());
      w->DrawPtbuf(*dc, pts.data(), static_cast<int>(n), closed != 0 || list.IsClosed());
    }
  }
  if (gx::Library().clearPtbufAfterUse) b->Clear();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawMpgon(GXHANDLE window, GXHANDLE mpgon, int fill, int stroke) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = gx::PaintingWindow(window, dc);
  CMpgon* m = gx::CheckMultipolygon(mpgon);
  if (!w || !m) return 0;
  GxExtents box = m->Extents();
  box.Normalize();
  if (!m->Polylines().IsEmpty() && box.Overlaps(w->VisibleRect())) {
    // The view trades fills for outlines while it is dragged; with that option
    // off (window property 403) the fill is kept during the drag too.
    const bool keepFill = fill != 0 && w->panning && !SharedDragOptions().outlines;
    const bool wasPanning = w->panning;
    if (keepFill) w->panning = false;
    w->DrawMpgon(*dc, std::as_const(*m).Polylines(), fill != 0, stroke != 0);
    w->panning = wasPanning;
  }
  if (gx::Library().clearMpgonAfterDraw) m->Polylines().DeleteAll();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawHatch(GXHANDLE window, GXHANDLE mpgon) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = gx::PaintingWindow(window, dc);
  CMpgon* m = gx::CheckMultipolygon(mpgon);
  if (!w || !m) return 0;
  GxExtents box = m->Extents();
  box.Normalize();
  if (!m->Polylines().IsEmpty() && box.Overlaps(w->VisibleRect()))
    w->DrawMpgonLines(*dc, std::as_const(*m).Polylines());
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_ImageGetPtbuf(GXHANDLE image, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle);
  const CPaintImage* img = FindPaintImage(image);
  if (!img || angle == 0) return nullptr;
  const double hw = img->Width() / 2.0, hh = img->Height() / 2.0;
  const double c = std::cos(angle), s = std::sin(angle);
  CGePoint corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
  for (CGePoint& p : corners) p = {p.x * c - p.y * s, p.x * s + p.y * c};
  GxExtents box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const CGePoint& p : corners) box.Grow(p);
  // Each corner as a share of the turned picture's bounding box.
  auto share = [](double v, double lo, double hi) { return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.0; };
  auto buffer = std::make_unique<CPtsBuffer>();
  for (const CGePoint& p : corners)
    buffer->points.AppendVertexCopy(CGeVertex(share(p.x, box.xMin, box.xMax), share(p.y, box.yMin, box.yMax), 0.0));
  return gx::HandleOf(gx::LoosePointBuffers().Append(std::move(buffer)));
} GX_EXPORT_CATCH()
