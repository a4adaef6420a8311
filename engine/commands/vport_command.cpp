/*
 * Turns pairs of corners on a paper layout into viewports scaled to show the model. Clicks and
 * typed points share one path: step 1 stores the first corner, and step 2 passes both to
 * AddViewport, which goes back to step 1 for the next box. The command therefore runs until a
 * right click or a cancel, unless the window asks for a single entity. The layout's reports stay
 * suspended from Start to Finish, except while a viewport is being added.
 */
#include "engine/commands/vport_command.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/raster/viewport.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

CCmd_VPORT::CCmd_VPORT(GxWindow* window) : CBaseCmd(kId, u"VPORT", u"CMD_VPORT", window) {}

bool CCmd_VPORT::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!block || block->BlockKind() != gx::kBlockLayout) {
    w->MsgBox(GetLangStr(u"VPORT_NOPAPER"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  w->SetCmdPrompt(GetLangStr(u"CMD_VPORT"));
  step = 1;
  block->reportsSuspended = 1;
  return true;
}

void CCmd_VPORT::Finish(int, int) {
  if (GxDbBlock* block = Owner()->CurrentBlock()) block->reportsSuspended = 0;
}

// A bare distance is refused here, as just points are asked for. At step 2 a relative text counts
// from the first corner: after (100,100), @50,20 gives (150,120).
void CCmd_VPORT::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_VPORT::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (step == 1) {
    first_ = q;
    w->SetLastPoint(&q);
    w->BlitBackBuffer();
    step = 2;
    return;
  }
  if (step == 2) AddViewport(first_, q);
}

// When the box or the scale is refused, the method returns before step is reset, so the first
// corner stays and the next click is tried as another opposite corner.
void CCmd_VPORT::AddViewport(const CGePoint& a, const CGePoint& b) {
  GxWindow* w = Owner();
  GxDbBlock* layout = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (!layout || !d) return;
  const double left = std::min(a.x, b.x), bottom = std::min(a.y, b.y);
  const double width = std::fabs(b.x - a.x), height = std::fabs(b.y - a.y);
  // A box without width or height has no scale that fits the model into it.
  if (!(width > 0) || !(height > 0)) return;
  GxDbBlock* model = d->ModelSpace();
  // Brought up to date before the extents are read, or the scale could be taken from old ones.
  if (model) model->UpdateChangedEntities();
  const GxExtents m = model && !model->extents.IsEmpty() ? model->extents : GxExtents{0, 0, 100, 100};
  // The larger ratio makes both directions fit. A 100 x 100 model in a 50 x 20 box gives max(2, 5)
  // * 1.02 = 5.1.
  const double scale = std::max(m.Width() / width, m.Height() / height) * 1.02;
  if (!(scale > 0) || !std::isfinite(scale)) return;
  const CGePoint centre = m.Centre();
  layout->reportsSuspended = 0;
  layout->skipAddReport = 1;  // announced below as its own undo step
  // The leading :: reaches the free function; without it the name would find this class's own
  // two-argument method.
  GxDbViewport* vp = ::AddViewport(layout, left, bottom, width, height, centre, scale, 0.0);
  layout->skipAddReport = 0;
  if (vp) {
    vp->UpdateExtents();
    layout->UpdateExtents(vp);
    NotifyEntAdded(d, vp, true);
    w->Redraw();
    w->UpdateFromBlock();
  }
  // Suspended again for the next box. This must come before Exit, because Finish clears it.
  layout->reportsSuspended = 1;
  if (w->SingleEntityDrawing()) {
    Exit();
    w->SetMenuOpen(false);
  }
  step = 1;
}

void CCmd_VPORT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  Exit();
  Owner()->SetMenuOpen(false);
}

void CCmd_VPORT::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (step == 1) {
    w->SetCursorText(PointLabel(d, c));
    return;
  }
  w->DrawRect(dc, first_.x, first_.y, c.x, c.y);
  // The differences keep their signs, so a box drawn to the left shows a negative width.
  w->SetCursorText(u"@ " + LengthText(d, c.x - first_.x) + u", " + LengthText(d, c.y - first_.y));
}
