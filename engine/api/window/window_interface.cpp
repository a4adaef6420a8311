// Start-up of the window side of the interface, and the small window exports of
// host grips and grid display.

#include <set>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/grid_quad_exports.h"
#include "engine/api/palette_exports.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/cmd_window.h"
#include "engine/api/window/paint_image.h"
#include "engine/api/window/status_bar.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/database/drawing.h"
#include "engine/geometry/grid.h"
#include "engine/view/window.h"

namespace gx {
namespace {

// Windows that were given a grid to show; a grid being freed is taken from them.
std::set<void*>& GridViews() {
  // Created on the first call and shared by gxGridSetView, which adds handles, ForgetGridView,
  // which erases them, and ReleaseGrid, which walks them. Being a set, it holds a window once
  // however often that window is given a grid.
  static std::set<void*> views;
  return views;
}

// Compares by pointer, so a window that has since been given another grid, or none, is left alone.
// The handle stays listed after its grid is taken away; a later release simply finds no match for
// it.
void ReleaseGrid(const GxGrid* grid) {
  for (void* handle : GridViews()) {
    GxWindow* w = WindowOfHandle(handle);
    if (w && w->gridObject_ == grid) {
      // Detaching comes before Redraw so that the repaint no longer finds the grid being freed.
      w->SetGridObject(nullptr, 0, 0, 0);
      w->Redraw();
    }
  }
}

}  // namespace

// Erasing a handle that was never listed does nothing, so a window that never showed a grid may be
// passed.
void ForgetGridView(void* window) { GridViews().erase(window); }

// Window commands 1, 2, 5, 6, 7 and 8 do the work of the drawing exports.
WindowFileOps DrawingFileOps() {
  WindowFileOps ops;
  ops.save = [](GxDrawing* d, const char16_t* name, int backup, void* window) {
    return gxDrwSave(HandleOf(static_cast<GxDrawingHead*>(d)), name, backup, window);
  };
  // The third argument, used by save and insert, is dropped here because gxDrwLoad is called
  // without it.
  ops.load = [](GxDrawing* d, const char16_t* name, int, void* window) {
    return gxDrwLoad(HandleOf(static_cast<GxDrawingHead*>(d)), name, window);
  };
  ops.insert = [](GxDrawing* d, const char16_t* name, int reloadMode, void* window) {
    return gxDrwInsert(HandleOf(static_cast<GxDrawingHead*>(d)), name, reloadMode, window);
  };
  ops.clear = [](GxDrawing* d) { return gxDrwNew(HandleOf(static_cast<GxDrawingHead*>(d)), nullptr, nullptr); };
  return ops;
}

void InstallWindowInterface() {
  RegisterWindowFileOps(DrawingFileOps());
  SetGridReleaseHook(ReleaseGrid);
  SetWindowAliveCheck(&GxWindow::IsLiveWindow);
  SetPropHandlers(PropOwner::kWindow, GetWindowProp, PutWindowProp);
  // Grids and paint images are registered with a get handler only; their put handler is null.
  SetPropHandlers(PropOwner::kGrid, GetGridProp, nullptr);
  SetPropHandlers(PropOwner::kPaintImage, GetPaintImageProp, nullptr);
  SetPropHandlers(PropOwner::kStatusBar, GetStatusBarProp, PutStatusBarProp);
  SetPropHandlers(PropOwner::kPanes, GetPaneProp, PutPaneProp);
  SetPaletteFileDialog(&AskPaletteFile);
}

}  // namespace gx

namespace {

// The angle of a grip's second point towards its point, in [0, 2 pi).
double GripAngle(double x2, double y2, double x, double y) {
  // A second point (0, 0) and a point (0, 5) give pi/2; swapping the two points turns the result
  // by pi.
  return CGePoint{x2, y2}.AngleTo({x, y});
}

bool TwoPointKind(int kind) { return kind == 2 || kind == 6; }

}  // namespace

// For kinds 2 and 6 the angle argument is ignored and worked out from the two points; for the
// other kinds x2 and y2 are ignored and the base point starts at the point itself. A kind outside
// 0 to 6 answers 0 before anything is added.
GX_API int gxGripAdd(GXHANDLE window, void* owner, int key, int kind, double x, double y, double angle, double x2,
                     double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle, x2, y2);
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w || kind < 0 || kind > 6) return 0;
  GxHostGrip g;
  g.owner = reinterpret_cast<std::intptr_t>(owner);
  g.key = key;
  g.kind = kind;
  g.point = {x, y};
  if (TwoPointKind(kind)) {
    g.basePoint = {x2, y2};
    g.angle = GripAngle(x2, y2, x, y);
  } else {
    g.basePoint = {x, y};
    g.angle = angle;
  }
  return w->AddHostGrip(g) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGripSet(GXHANDLE window, void* owner, int key, double x, double y, double angle, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle, x2, y2);
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  const auto ownerKey = reinterpret_cast<std::intptr_t>(owner);
  for (const GxHostGrip& grip : w->HostGrips()) {
    // The first grip with this owner and key is the one changed, and the search ends there; with
    // no match the answer is 0.
    if (grip.owner != ownerKey || grip.key != key) continue;
    // The stored grip is edited in place, so it keeps its kind, owner, key and position in the
    // list.
    auto& g = const_cast<GxHostGrip&>(grip);
    g.point = {x, y};
    // Only kind 1 drags its base point along. A kind 0 grip added at (5, 5) and moved to (8, 5)
    // keeps (5, 5) as its base.
    if (g.kind == 1) g.basePoint = {x, y};
    if (TwoPointKind(g.kind)) {
      g.basePoint = {x2, y2};
      g.angle = GripAngle(x2, y2, x, y);
    } else {
      g.angle = angle;
    }
    w->Redraw();
    return 1;
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxGripClear(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  w->ClearHostGrips();
  w->Redraw();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxGridSetView(GXHANDLE grid, int mode, GXHANDLE window, int color1, int color2) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  // The old grid goes first, whatever follows. A null grid is thus a plain "show none" and answers
  // 1, while a refused grid handle or a mode of 0 or less answers 0 and also leaves the window
  // without a grid.
  w->SetGridObject(nullptr, 0, 0, 0);
  w->Redraw();
  if (grid == nullptr) return 1;
  const GxGrid* g = gx::CheckGrid(grid);
  if (!g || mode <= 0) return 0;
  // Mode 2 shows the destination nodes, other positive modes the regular ones.
  gx::GridViews().insert(window);
  // Only the low 24 bits of a colour are kept: 0xFF112233 becomes 0x112233.
  w->SetGridObject(g, mode == 2 ? 1 : 0, static_cast<GxRgb>(color1) & 0xFFFFFF, static_cast<GxRgb>(color2) & 0xFFFFFF);
  return 1;
} GX_EXPORT_CATCH()
