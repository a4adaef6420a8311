// Rectangle grid points and camera views.

#include "engine/database/db_constants.h"
#include "engine/database/entity.h"
#include "engine/database/paint_buf.h"
#include "engine/view/entity_sources.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/geometry/item_pline_list.h"

void GxWindow::DrawRectGrid(GxPaintDevice& dc, GxDbEntity* e) {
  const auto* src = dynamic_cast<const GxRectGridSource*>(e);
  if (!src || !src->HasGrid()) return;
  const GxExtents& v = VisibleRect();
  // Grid marks are a fixed 3 pixels whatever the drawing's point size rule.
  const bool keep = settings.pointSizeInPixels;
  // The setting belongs to the window, so it is put back after the loop; otherwise later points
  // would be drawn under the wrong rule.
  settings.pointSizeInPixels = true;
  // Points on the edge are left out too: in a view from 0 to 100, x = 100 is not drawn.
  for (const CGePoint& p : src->GridPoints())
    if (p.x > v.xMin && p.x < v.xMax && p.y > v.yMin && p.y < v.yMax) DrawPoint(dc, p, 32, 3);
  settings.pointSizeInPixels = keep;
}

// The camera's picture goes down first and the entity's own outline is drawn over it. A preview,
// or a window without a camera device, gets the outline alone.
void GxWindow::DrawCamera(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  GxCameraDevice* camera = CameraDevice();
  if (camera && !preview) {
    const GxRasterInfo pic = camera->CurrentPicture();
    const GxImageView view{pic.pixels, pic.pixelWidth, pic.pixelHeight, pic.pixelWidth};
    const GxExtents& x = e->extents;
    DrawImageRect(dc, &view, {x.xMin, x.yMin}, x.Width(), x.Height(), (e->flags & gx::kEntSelected) != 0);
    // Only a live camera with a positive interval needs repeated paints.
    if (camera->IsLive() && camera->RefreshIntervalMs() > 0) StartCameraTimer(camera->RefreshIntervalMs());
  }
  GxPaintBuf& buf = *buf_;
  // The window's buffer is reused, so it is emptied before this entity tessellates into it.
  buf.Reset();
  buf.pixelSize = Scale();
  buf.inserts = chain;
  buf.preview = preview ? 1 : 0;
  e->Tessellate(buf);
  CItemPlineList list;
  buf.ToViewPlineList(list);
  DrawPlineList(dc, list, preview, (e->flags & gx::kEntSelected) != 0);
}
