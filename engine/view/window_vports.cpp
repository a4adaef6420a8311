// Activating paper viewports, zooming between a layout and model space through
// them, and the preview of a dragged active-viewport frame.

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/view/active_vport.h"
#include "engine/view/window.h"

namespace {

// Strict on all sides: a point exactly on the frame is outside.
bool InsideViewportFrame(const GxExtents& r, const CGePoint& p) {
  return p.x > r.xMin && p.x < r.xMax && p.y > r.yMin && p.y < r.yMax;
}

// Where viewports overlap, the first one in entity order wins. Erased ones are passed over, and a
// hit is certain to be a GxViewportSource, which callers rely on when they cast.
GxDbEntity* ViewportAt(GxDbBlock* layout, const CGePoint& p) {
  for (GxDbEntity* e = layout->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->TypeCode() != gx::kTypeViewport || (e->flags & gx::kEntErased)) continue;
    if (dynamic_cast<GxViewportSource*>(e) && InsideViewportFrame(e->extents, p)) return e;
  }
  return nullptr;
}

GxActVport* RecordOf(GxDbBlock* ms, const GxDbEntity* viewport) {
  for (CQvObject* o = ms->activeViewports.Head(); o; o = o->Next())
    if (auto* r = dynamic_cast<GxActVport*>(o); r && r->viewport == viewport) return r;
  return nullptr;
}

// The record of a viewport in model space, made (and the viewport marked
// active) when it has none yet.
GxActVport* EnsureRecord(GxDbBlock* ms, GxDbEntity* viewport) {
  // Reusing the record keeps it to one per viewport, however often the viewport is entered.
  if (GxActVport* r = RecordOf(ms, viewport)) return r;
  // The list takes ownership; the returned pointer is valid until the record is deleted from it.
  auto* r = ms->activeViewports.Append(std::make_unique<GxActVport>(viewport));
  dynamic_cast<GxViewportSource*>(viewport)->SetViewportActive(true);
  r->Compute();
  return r;
}

}  // namespace

// Acts on the viewport under cursorWorld, and only in a layout. A call that asks for the state the
// viewport already has changes nothing.
void GxWindow::ToggleVport(bool activate) {
  if (!block_ || block_->BlockKind() != gx::kBlockLayout) return;
  GxDrawing* d = GetDrawing();
  GxDbBlock* ms = d ? d->ModelSpace() : nullptr;
  GxDbEntity* vp = ViewportAt(block_, cursorWorld);
  if (!vp || !ms) return;
  auto* src = dynamic_cast<GxViewportSource*>(vp);
  const bool active = src->GetViewportInfo().active;
  if (active && !activate) {
    if (GxActVport* r = RecordOf(ms, vp)) {
      // The drag pointer is not owning, so it is dropped before its record is deleted.
      if (dragVport_ == r) dragVport_ = nullptr;
      ms->activeViewports.Delete(r);
    }
    src->SetViewportActive(false);
    Redraw();
  } else if (!active && activate) {
    ShowModelSpace();
    ms->UnselectAll();
    EnsureRecord(ms, vp);
    // Paper of 100 by 50 at zoom 2 about (500, 500) shows 400, 450 to 600, 550; scaled by 1.5 the
    // view becomes 350, 425 to 650, 575.
    GxExtents box = ViewportViewExtents(src->GetViewportInfo());
    box.ScaleAboutCenter(1.5);
    ZoomBox(box);
  }
}

// Goes either way: from a layout into model space, or from inside an active viewport's frame back
// to its paper. From any other block it does nothing.
void GxWindow::ZoomToVport() {
  if (!block_) return;
  GxDrawing* d = GetDrawing();
  GxDbBlock* ms = d ? d->ModelSpace() : nullptr;
  if (!ms) return;
  GxExtents box;
  if (block_->BlockKind() == gx::kBlockLayout) {
    GxDbEntity* vp = ViewportAt(block_, cursorWorld);
    if (!vp) return;
    ShowModelSpace();
    ms->UnselectAll();
    EnsureRecord(ms, vp);
    box = ViewportViewExtents(dynamic_cast<GxViewportSource*>(vp)->GetViewportInfo());
  } else {
    if (block_ != ms) return;
    GxActVport* hit = nullptr;
    for (CQvObject* o = ms->activeViewports.Head(); o && !hit; o = o->Next())
      if (auto* r = dynamic_cast<GxActVport*>(o); r && r->Contains(cursorWorld)) hit = r;
    if (!hit || !hit->viewport || !hit->viewport->Block()) return;
    SetBlock(hit->viewport->Block(), true);
    box = dynamic_cast<GxViewportSource*>(hit->viewport)->GetViewportInfo().paperRect;
  }
  box.ScaleAboutCenter(1.5);
  // The block has been switched by now, so a locked view still changes space and merely skips the
  // zoom.
  if (ViewLocked()) return;
  SetView(box.IsEmpty() ? WorldExtents() : box, false);
  UpdateView();
}

// A null record ends the drag; the handle is then ignored.
void GxWindow::SetDraggedVport(GxActVport* record, int handle) {
  dragVport_ = record;
  if (record) record->dragHandle = handle;
}

void GxWindow::DrawVportDragFrame(GxPaintDevice& dc, GxPixel cursor) {
  GxActVport* r = dragVport_;
  if (!r || r->dragHandle < 0) return;
  const CGePoint p = PixelToWorld(cursor.x, cursor.y);
  CGePoint c[4];
  CGePoint handle;
  // Handle 0 moves and 1 rotates, both drawn from the centre; 2 to 5 are corners 0 to 3, so handle
  // 4 scales by corner 2. Higher numbers are held at corner 3.
  if (r->dragHandle == 0) {
    r->PreviewMove(p, c);
    handle = r->centre;
  } else if (r->dragHandle == 1) {
    r->PreviewRotate(p, c);
    handle = r->centre;
  } else {
    const int corner = std::min(r->dragHandle - 2, 3);
    r->PreviewScale(corner, p, c);
    handle = r->corners[corner];
  }
  const GxPixel line[2] = {cursor, WorldToPixel(handle)};
  dc.Polyline(line, 2);
  GxPixel frame[5];
  for (int i = 0; i < 4; ++i) frame[i] = WorldToPixel(c[i]);
  // Repeating the first corner closes the frame.
  frame[4] = frame[0];
  dc.Polyline(frame, 5);
}
