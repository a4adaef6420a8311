// The paint interface: a host draws its own graphics into a window from its
// handler of the paint event, with the window's mapping from drawing units to
// pixels and with pens and brushes of its own that live for one paint. Outside a
// paint every drawing export answers 0. None of them sets the error code.

#include <algorithm>
#include <cmath>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/grid_quad_exports.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/paint_exports.h"
#include "engine/api/window/window_api.h"
#include "engine/database/event.h"
#include "engine/geometry/grid.h"
#include "engine/tin/tin_model.h"
#include "engine/view/tin_draw.h"
#include "engine/view/window.h"

namespace gx {

GxWindow* PaintingWindow(void* handle, GxPaintDevice*& dc) {
  GxWindow* w = CheckViewWindow(handle, Report::kNo);
  dc = w ? w->PaintingDevice() : nullptr;
  return dc ? w : nullptr;
}

int PenPixels(const GxWindow& w, double width) {
  if (w.panning && SharedDragOptions().onePixelPens) return 1;
  if (width == 0) return 1;
  if (width < 0) {
    const double n = -width;
    return n >= 1 && n <= 10 ? static_cast<int>(n) : 1;
  }
  double px = 1;
  if (w.printing) {
    if (w.lineweightMode != 0) px = std::round(width / w.Scale() * w.printScale);
  } else if (w.lineweightMode == 1) {
    px = std::trunc(width / w.Scale() + 0.5);
  } else if (w.lineweightMode == 2) {
    px = std::trunc(width / w.lineweightPixel + 0.49);
  }
  // A pen wider than the device is no wider on the page.
  return static_cast<int>(std::clamp(px, 1.0, 100000.0));
}

GxPen MakePaintPen(const GxWindow& w, GxRgb color, double width, int style) {
  GxPen pen;
  pen.style = GxPenStyle::kSolid;
  if (width == 0) {
    switch (style) {
      case 1: pen.style = GxPenStyle::kDash; break;
      case 2: pen.style = GxPenStyle::kDot; break;
      case 3: pen.style = GxPenStyle::kDashDot; break;
      case 4: pen.style = GxPenStyle::kDashDotDot; break;
      default: break;
    }
  }
  pen.width = PenPixels(w, width);
  color &= 0xFFFFFF;
  // Near-white ink disappears on paper.
  if (w.printing && RgbRed(color) >= 250 && RgbGreen(color) >= 250 && RgbBlue(color) >= 250) color = 0;
  pen.color = color;
  return pen;
}

GxBrush MakePaintBrush(const GxWindow& w, GxRgb color, int hatch, int alpha) {
  // The host's hatch types in the order of the system's hatch styles.
  static constexpr int kHatchOf[7] = {0, 4, 5, 6, 3, 1, 2};
  GxBrush brush;
  color &= 0xFFFFFF;
  if (w.printing && color == 0xFFFFFF) color = 0;
  brush.color = color;
  if (hatch >= 1 && hatch <= 6) {
    brush.hatch = kHatchOf[hatch];
    brush.alpha = 255;
  } else {
    brush.hatch = 0;
    brush.alpha = static_cast<std::uint8_t>(alpha >= 1 && alpha <= 254 ? alpha : 255);
  }
  return brush;
}

}  // namespace gx

namespace {

using gx::PaintingWindow;

// A pen or brush of this paint: the pointer is compared, never read, as a handle
// kept from an earlier paint points at freed memory.
CQvObject* InList(const CQvList& list, const void* handle) {
  for (CQvObject* o = list.Head(); o; o = o->Next())
    if (o == handle) return o;
  return nullptr;
}

}  // namespace

// ---- Pens and brushes ----------------------------------------------------------------------

GX_API GXHANDLE gxPaint_PenCreate(GXHANDLE window, int penId, int color, double width, int style) try {
  GX_ENTRY_GUARD();
  GX_FINITE(width);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return nullptr;
  const GxPen pen = gx::MakePaintPen(*w, static_cast<GxRgb>(color), width, style);
  return w->hostPaint.pens.Append(std::make_unique<CPaintPen>(penId, pen));
} GX_EXPORT_CATCH()

GX_API int gxPaint_PenSelect(GXHANDLE window, GXHANDLE pen) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  CQvObject* listed = w ? InList(w->hostPaint.pens, pen) : nullptr;
  if (!listed) return 0;
  dc->SetPen(static_cast<CPaintPen*>(listed)->pen);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PenSelectID(GXHANDLE window, int penId) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  for (CQvObject* o = w->hostPaint.pens.Head(); o; o = o->Next()) {
    if (o->key != penId) continue;
    dc->SetPen(static_cast<CPaintPen*>(o)->pen);
    return 1;
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_BrushCreate(GXHANDLE window, int brushId, int color, int hatch, int alpha) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return nullptr;
  const GxBrush brush = gx::MakePaintBrush(*w, static_cast<GxRgb>(color), hatch, alpha);
  return w->hostPaint.brushes.Append(std::make_unique<CPaintBrush>(brushId, brush));
} GX_EXPORT_CATCH()

namespace {

void SelectBrush(GxWindow& w, GxPaintDevice& dc, const CPaintBrush& b) {
  dc.SetBrush(b.brush);
  w.hostPaint.fill = b.brush;
}

}  // namespace

GX_API int gxPaint_BrushSelect(GXHANDLE window, GXHANDLE brush) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  CQvObject* listed = w ? InList(w->hostPaint.brushes, brush) : nullptr;
  if (!listed) return 0;
  SelectBrush(*w, *dc, *static_cast<CPaintBrush*>(listed));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_BrushSelectID(GXHANDLE window, int brushId) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  for (CQvObject* o = w->hostPaint.brushes.Head(); o; o = o->Next()) {
    if (o->key != brushId) continue;
    SelectBrush(*w, *dc, *static_cast<CPaintBrush*>(o));
    return 1;
  }
  return 0;
} GX_EXPORT_CATCH()

// ---- Shapes --------------------------------------------------------------------------------

GX_API int gxPaint_DrawLine(GXHANDLE window, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  w->DrawLineXY(*dc, x1, y1, x2, y2);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawRect2(GXHANDLE window, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  w->DrawRect(*dc, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawRect(GXHANDLE window, double cx, double cy, double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, width, height);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  double hw = width / 2;
  double hh = height / 2;
  if (!(width > 0) || !(height > 0)) hw = hh = w->PickBoxSize();
  w->DrawRect(*dc, cx - hw, cy - hh, cx + hw, cy + hh);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawXline(GXHANDLE window, double x, double y, double angle, int ray) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  return w->DrawXline(*dc, {x, y}, angle, ray != 0) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawPoint(GXHANDLE window, double x, double y, int mode, double size) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, size);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  const GxExtents& v = w->VisibleRect();
  if (x > v.xMin && x < v.xMax && y > v.yMin && y < v.yMax) w->DrawPoint(*dc, {x, y}, mode, size);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawPickBox(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w) return 0;
  w->DrawPickBox(*dc);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawCPrompt(GXHANDLE window, int x, int y, int below, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w || !text) return 0;
  // The pixel is the box's bottom-left corner, or its top-left one when below.
  w->DrawPromptBox(*dc, x, y, below != 0, text);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawGrid(GXHANDLE window, GXHANDLE grid, int flag, int color1, int color2) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  const GxGrid* g = gx::CheckGrid(grid);
  if (!w || !g) return 0;
  w->DrawGridObject(*dc, *g, flag != 0, static_cast<GxRgb>(color1) & 0xFFFFFF, static_cast<GxRgb>(color2) & 0xFFFFFF);
  return 1;
} GX_EXPORT_CATCH()

// The engine has one surface. No export hands its handle out, so a null handle
// names it, as in the property exports; any other handle must be that model.
GX_API int gxPaint_DrawTIN(GXHANDLE window, GXHANDLE tin) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  gx::tin::CTinModel& model = gx::tin::TheTinModel();
  if (!w || (tin != nullptr && tin != static_cast<void*>(&model))) return 0;
  // The host paints the surface itself: without the window's fill image.
  DrawTin(*w, *dc, model, nullptr);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_SetPixel(GXHANDLE dc, int x, int y, int color) try {
  GX_ENTRY_GUARD();
  // The device must be the one the paint event handed to the host, and that paint
  // must still be going on: nothing is drawn through a stale or foreign pointer.
  GxEvent* ev = GetEventRec(102);
  GxWindow* w = ev ? gx::WindowOfHandle(gx::HandleOf(ev->window)) : nullptr;
  if (!w || dc == nullptr || w->PaintingDevice() != dc) return 0;
  w->PaintingDevice()->SetPixel(x, y, static_cast<GxRgb>(color) & 0xFFFFFF);
  return color;
} GX_EXPORT_CATCH()
