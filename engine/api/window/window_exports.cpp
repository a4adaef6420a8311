// The view window exports: a host embeds an engine window in one of its widgets,
// shows a block in it, drives its view and converts between pixels and drawing
// units. Every export but create and delete starts with the window check and
// leaves error code 0 or 1.

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/cmd_window.h"
#include "engine/api/window/prop_window.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/view/message_box.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/tin_draw.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx {

GxWindow* CheckViewWindow(void* handle, Report report) {
  void* window = CheckWindow(handle, report);
  return window ? static_cast<GxWindow*>(static_cast<GxWindowHead*>(window)) : nullptr;
}

GxWindow* WindowOfHandle(void* handle) {
  void* window = ResolveHandle(ObjectKind::kWindow, handle);
  return window ? static_cast<GxWindow*>(static_cast<GxWindowHead*>(window)) : nullptr;
}

void* HandleOfWindow(GxWindow* window) { return window ? HandleOf(static_cast<GxWindowHead*>(window)) : nullptr; }

bool IsHostWidget(const void* widget) {
  if (widget == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QWidgetList all = QApplication::allWidgets();
  return std::any_of(all.begin(), all.end(), [widget](const QWidget* w) { return w == widget; });
}

void SyncLibraryOptions(GxWindow& w) {
  const LibrarySettings& lib = Library();
  w.settings.pointSizeInPixels = lib.pointMarksInPixels;
  w.settings.fillsInImages = lib.rasterFillings;
  w.settings.keepColorsInImages = lib.rasterColors;
  w.settings.skipNoPrintInImages = lib.rasterNoPrintLayers;
  w.settings.extentsBoxes = lib.showExtents;
  w.settings.coarseInFastMode = lib.selectionDrawOption;  // library setting 42
  w.keepLineweightsPanning = !SharedDragOptions().onePixelPens;
  w.SetPanThreshold(SharedDragOptions().panStep);
  // The library's pair as a whole: with an odd maximum the minimum alone may not
  // pass its own test although the pair was reached through the two puts.
  if (!w.SetLtypeViewRange(lib.linetypeViewMin, lib.linetypeViewMax)) {
    w.SetLtypeViewMax(lib.linetypeViewMax);
    w.SetLtypeViewMin(lib.linetypeViewMin);
    w.SetLtypeViewMax(lib.linetypeViewMax);
  }
}

}  // namespace gx

namespace {

using gx::Report;

GxWindow* Check(GXHANDLE handle) { return gx::CheckViewWindow(handle, Report::kYes); }

// The block a window shows for a drawing: its active layout, else model space.
GxDbBlock* ShownBlockOf(GxDrawing* drawing) {
  if (GxDbBlock* layout = drawing->ActiveLayout()) return layout;
  return drawing->ModelSpace();
}

// A pixel coordinate cut toward zero, as the conversion rounds, and held inside
// the int range so that points far outside the view cannot overflow.
int ToPixel(double v) {
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
  if (!(v > -kLimit)) return -std::numeric_limits<int>::max();
  if (!(v < kLimit)) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

int CoordToDrawing(GXHANDLE window, int px, int py, double* x, double* y) {
  GxWindow* w = Check(window);
  if (!w) return 0;
  const CGePoint p = w->PixelToWorld(px, py);
  if (x) *x = p.x;
  if (y) *y = p.y;
  return 1;
}

int CoordFromDrawing(GXHANDLE window, double x, double y, int* px, int* py) {
  GxWindow* w = Check(window);
  if (!w) return 0;
  const GxPixelRect r = w->GetPixelRect();
  if (px) *px = ToPixel((x - w->OriginX()) / w->Scale() + 0.5) + r.left;
  if (py) *py = ToPixel((w->OriginY() - y) / w->VScale() + 0.5) + r.top;
  return 1;
}

std::u16string Text(const char16_t* text, std::size_t limit) {
  if (!text) return {};
  std::u16string s(text);
  if (s.size() > limit) s.resize(limit);
  return s;
}

}  // namespace

// ---- Creation and the main road --------------------------------------------------------

GX_API GXHANDLE gxCreateWindow(GXHANDLE parent, int flags) try {
  GX_ENTRY_GUARD();
  gx::ClearErrorMessage();
  gx::SetErrorCode(gx::kErrNone);
  if (!gx::WidgetsAvailableFor("gxCreateWindow")) {
    gx::SetErrorCode(gx::kErrWrongObject);
    gx::SetErrorMessage(u"No application object: create the QApplication before the window.");
    return nullptr;
  }
  GxWindow* w = nullptr;
  if (gx::IsHostWidget(parent)) {
    w = new GxWindow(parent, 5, 5, 320, 240, static_cast<unsigned>(flags));
  } else {
    // Without a widget of the host's application to live in no view can exist:
    // the window is made without one, and every export then refuses it as a
    // window whose view is gone.
    w = new GxWindow();
  }
  gx::SyncLibraryOptions(*w);
  w->ZoomExtents();
  if (w->HasView()) w->TakeFocus();
  return gx::HandleOfWindow(w);
} GX_EXPORT_CATCH()

GX_API int gxDeleteWindow(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::WindowOfHandle(window);
  if (!w) return 0;
  gx::ForgetGridView(window);
  delete w;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndResize(GXHANDLE window, int x, int y, int width, int height) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  gx::SyncLibraryOptions(*w);
  w->UpdateFromBlock();
  w->options.lastX = x;
  w->options.lastY = y;
  w->options.lastWidth = width;
  w->options.lastHeight = height;
  w->Resize(x, y, width, height);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndRedraw(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  gx::SyncLibraryOptions(*w);
  w->UpdateFromBlock();
  // From a worker thread the repaint is queued to the view's thread.
  w->Redraw();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndSetFocus(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->TakeFocus();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndSetBlock(GXHANDLE window, GXHANDLE blockOrDrawing) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) {
    MessageBoxService().Show(nullptr, u"hGxWnd invalid", u"ERROR", gx::kMbOk);
    return 0;
  }
  GxDbBlock* block = gx::CheckBlock(blockOrDrawing, Report::kNo);
  if (!block) {
    if (GxDrawing* drawing = gx::CheckDrawing(blockOrDrawing, Report::kNo)) block = ShownBlockOf(drawing);
  }
  // Anything else leaves the window empty; the call itself still succeeds.
  if (!block) gx::SetErrorCode(gx::kErrWrongObject);
  w->SetBlock(block, true);
  return 1;
} GX_EXPORT_CATCH()

// ---- View ------------------------------------------------------------------------------

GX_API int gxWndSetExtents(GXHANDLE window, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxWindow* w = Check(window);
  if (!w) return 0;
  // A shown TIN surface widens the box.
  w->SetExtents(WidenByShownTin(*w, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndZoomRect(GXHANDLE window, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->UpdateFromBlock();
  w->ZoomRect(x1, y1, x2, y2);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndZoomScale(GXHANDLE window, double factor) try {
  GX_ENTRY_GUARD();
  GX_FINITE(factor);
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->UpdateFromBlock();
  w->ZoomBy(factor);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndZoomMove(GXHANDLE window, double dx, double dy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->UpdateFromBlock();
  w->Pan(dx, dy);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndZoomPos(GXHANDLE window, double x, double y, double scale) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale);
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->UpdateFromBlock();
  w->ZoomAt(x, y, scale);
  return 1;
} GX_EXPORT_CATCH()

// ---- Coordinates --------------------------------------------------------------------------

GX_API int gxCoordWndToDrw(GXHANDLE window, int px, int py, double* x, double* y) try {
  GX_ENTRY_GUARD();
  return CoordToDrawing(window, px, py, x, y);
} GX_EXPORT_CATCH()

GX_API int gxWndCoordToDrw(GXHANDLE window, int px, int py, double* x, double* y) try {
  GX_ENTRY_GUARD();
  return CoordToDrawing(window, px, py, x, y);
} GX_EXPORT_CATCH()

GX_API int gxCoordDrwToWnd(GXHANDLE window, double x, double y, int* px, int* py) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  return CoordFromDrawing(window, x, y, px, py);
} GX_EXPORT_CATCH()

GX_API int gxWndCoordFromDrw(GXHANDLE window, double x, double y, int* px, int* py) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  return CoordFromDrawing(window, x, y, px, py);
} GX_EXPORT_CATCH()

GX_API int gxWndGetCursorCoord(GXHANDLE window, int* px, int* py, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  GxPixel pixel;
  CGePoint world;
  w->GetCursorPos(pixel, world);
  if (px) *px = pixel.x;
  if (py) *py = pixel.y;
  if (x) *x = world.x;
  if (y) *y = world.y;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndSetBasePoint(GXHANDLE window, int on, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxWindow* w = Check(window);
  if (!w) return 0;
  GxWindowOptions& o = w->options;
  if (on) {
    if (o.basePointSet) {
      o.previousBaseSet = true;
      o.previousBase = o.basePoint;
    }
    o.basePoint = {x, y};
    o.basePointSet = true;
  } else {
    o.basePointSet = false;
    o.previousBaseSet = false;
  }
  return 1;
} GX_EXPORT_CATCH()

// ---- Panes ---------------------------------------------------------------------------------

GX_API int gxWndSetProps(GXHANDLE window, GXHANDLE pane) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  if (pane == nullptr) {
    // Detaching leaves the property window as it is.
    w->options.propPane = nullptr;
    if (GxPropSheet* sheet = w->PropSheet()) sheet->DetachOwner(w);
    w->AttachPropSheet(nullptr);
    return 1;
  }
  CPropWnd* props = gx::PropWndOfHandle(pane);
  if (!props) return 0;
  if (w->options.propPane && w->options.propPane != pane) {
    if (GxPropSheet* old = w->PropSheet()) old->DetachOwner(w);
  }
  // A property window follows one view window at a time.
  if (GxWindow* before = props->sheet->Owner(); before && before != w) before->options.propPane = nullptr;
  w->options.propPane = pane;
  props->sheet->SetOwner(w);  // links back and refreshes it
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndSetCmdwin(GXHANDLE window, GXHANDLE pane) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  if (pane == nullptr) {
    w->options.cmdPane = nullptr;
    w->AttachCommandPane(nullptr);
    return 1;
  }
  GxCmdWindow* cmdwin = gx::CmdWindowOfHandle(pane);
  if (!cmdwin) return 0;
  w->options.cmdPane = pane;
  w->AttachCommandPane(cmdwin->pane.get());  // the window fills it
  return 1;
} GX_EXPORT_CATCH()

// ---- Tabs ------------------------------------------------------------------------------------

GX_API int gxWndTabClear(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->ClearTabs();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndTabAdd(GXHANDLE window, int key, const char16_t* caption, const char16_t* secondText,
                       GXHANDLE user) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  return w->AddTab(key, Text(caption, 64), Text(secondText, 64), user) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxWndTabSelect(GXHANDLE window, int key) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  return w->SelectTabByKey(key) ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- Paper sheet ---------------------------------------------------------------------------

GX_API int gxWndPaperEnable(GXHANDLE window, int on) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->EnablePaper(on != 0);
  w->Redraw();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndPaperSetSize(GXHANDLE window, int paperId, int landscape) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  return w->SetPaperById(paperId, landscape != 0) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxWndPaperSetSize2(GXHANDLE window, double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(width, height);
  GxWindow* w = Check(window);
  if (!w) return 0;
  return w->SetPaperSize(width, height) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxWndPaperSetPos(GXHANDLE window, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxWindow* w = Check(window);
  if (!w) return 0;
  w->SetPaperPos({x, y});
  return 1;
} GX_EXPORT_CATCH()

// ---- Magnifier, hover text and messages -------------------------------------------------

GX_API int gxWndMagnifier(GXHANDLE window, int on, int width, int height, int zoomStep, int fourth) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  // Sizes only within 50..500 (both), the step within 0..5, the fourth value when
  // not negative; a new size gives a new lens picture on the next paint.
  w->SetMagnifier(on != 0, width, height, zoomStep, fourth);
  w->Redraw();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndHoverText(GXHANDLE window, const char16_t* text, int x, int y, int alignment) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  // Empty clears a shown text (and redraws); the text is cut to 63 characters.
  w->SetHoverText(text ? std::u16string_view(text) : std::u16string_view(), x, y, alignment);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxWndMessage(GXHANDLE window, const char16_t* text, int type) try {
  GX_ENTRY_GUARD();
  GxWindow* w = Check(window);
  if (!w) return 0;
  return w->MsgBox(text ? std::u16string_view(text) : std::u16string_view(), static_cast<unsigned>(type));
} GX_EXPORT_CATCH()

// Interfaces of other products that the engine still exports; they do nothing.
GX_API int gxWndEmulator() try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()
GX_API int gxGbrLoad() try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()
GX_API int gxGbrClose() try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()
