// The view's timers that watch things outside the drawing: changed external
// drawings (18224) and the camera's live picture (18223).

#include <QTimer>
#include <chrono>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/view/entity_sources.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// The reloader, the camera and the time of the last frame are shared by all windows of the
// process, and the raw pointers are not owned here.
GxWindow::XrefReloader g_xrefReloader = nullptr;
GxCameraDevice* g_camera = nullptr;
std::chrono::steady_clock::time_point g_lastFrame{};

}  // namespace

GxWindow::XrefWatch& GxWindow::XrefWatchSettings() {
  static XrefWatch settings;
  return settings;
}

void GxWindow::SetXrefReloader(XrefReloader reload) { g_xrefReloader = reload; }

// Settings are read only when this runs, so changing XrefWatchSettings() does not by itself start
// or stop a timer.
void GxWindow::UpdateXrefWatch() {
  if (!widget_) return;
  const XrefWatch& w = XrefWatchSettings();
  if (block_ && w.on && w.intervalMs > 0) {
    widget_->XrefTimer().start(w.intervalMs);
  } else {
    widget_->XrefTimer().stop();
  }
}

bool GxWindow::XrefWatchRunning() const { return widget_ && widget_->XrefTimer().isActive(); }

void GxWindow::OnXrefWatchTimer() {
  GxDrawing* d = GetDrawing();
  // The reloader's answer decides: zero or less ends the tick with no extents updated and no
  // redraw.
  if (!d || !g_xrefReloader || g_xrefReloader(d) <= 0) return;
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    // Every block is walked, not just the shown one, since an external drawing can be inserted
    // inside another block.
    auto* b = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->TypeCode() == gx::kTypeXref) e->UpdateExtents();
  }
  Redraw();
}

void GxWindow::SetCameraDevice(GxCameraDevice* camera) { g_camera = camera; }

GxCameraDevice* GxWindow::CameraDevice() { return g_camera; }

void GxWindow::StartCameraTimer(int intervalMs) {
  if (!widget_) return;
  if (intervalMs > 0) {
    widget_->CameraTimer().start(intervalMs);
  } else {
    widget_->CameraTimer().stop();
  }
}

bool GxWindow::CameraTimerRunning() const { return widget_ && widget_->CameraTimer().isActive(); }

void GxWindow::OnCameraTimer() {
  if (!g_camera) return;
  const auto now = std::chrono::steady_clock::now();
  // The comparison is strict: with a 40 ms interval a tick at exactly 40 ms is skipped. The timer
  // keeps running then, so a later tick can try again.
  if (now - g_lastFrame <= std::chrono::milliseconds(g_camera->FrameIntervalMs())) return;
  g_camera->Snap();
  g_lastFrame = now;
  // Stopped only after a frame was taken; StartCameraTimer must be called again for the next one.
  StartCameraTimer(0);
  Redraw();
}
