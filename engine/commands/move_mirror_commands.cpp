/*
 * Runs MOVE and MIRROR as a two-step exchange: step 1 waits for the first point, step 2 for the
 * second, and first_ carries the first across. Clicks and typed points lead to Edit, where the
 * selection is changed; mouse moves just draw a preview from first_ to the cursor. The selection
 * is checked in Start and not again at the second point.
 */
#include "engine/commands/move_mirror_commands.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

GxTwoPointEditCommand::GxTwoPointEditCommand(int id, std::u16string keyword, std::u16string titleKey,
                                             GxWindow* window, bool mirror)
    : CBaseCmd(id, std::move(keyword), std::move(titleKey), window), mirror_(mirror) {}

bool GxTwoPointEditCommand::Start(int) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block || block->Selection().count == 0) {
    MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  step = 1;
  w->SetCmdPrompt(GetTitle(false));
  if (!mirror_) w->SetMenuOpen(false);
  return true;
}

void GxTwoPointEditCommand::Edit(const CGePoint& second, bool copy) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (!block || !d) return;
  // One group around the edit and the grip rebuild makes each second point a single undo step.
  d->Undo().BeginGroup();
  if (mirror_) {
    block->SelMirror(first_, second, copy, false);
  } else {
    // From (100,100) to (110,100) the selection moves by (10,0).
    block->SelMove({second.x - first_.x, second.y - first_.y}, copy, false);
  }
  block->Selection().BuildGrips(true);
  d->Undo().EndGroup();
  if (!mirror_) w->UpdateFromBlock();
  // A copy leaves step and first_ alone, so further points are measured from the same base: points
  // 20 and 40 above it give copies 20 and 40 from the original.
  if (copy) {
    w->Redraw();
    return;
  }
  Exit();
  w->SetMenuOpen(false);
}

void GxTwoPointEditCommand::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool ctrl) {
  GxWindow* w = Owner();
  if (step == 1) {
    first_ = p;
    w->SetLastPoint(&p);
    if (mirror_) w->BlitBackBuffer();
    step = 2;
  } else if (step == 2) {
    Edit(p, shift || ctrl);
  }
}

void GxTwoPointEditCommand::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  Exit();
  Owner()->SetMenuOpen(false);
}

void GxTwoPointEditCommand::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  CGePoint p;
  if (!mirror_ && step == 1 && !text.empty() && text.front() == u'@') {
    // A relative point is the whole move, a vector from the origin.
    if (!w->ParsePointInput(text.substr(1), p, true, false)) return;
    // With the origin as first point, Edit's subtraction yields the typed vector itself: @0,5
    // moves by (0,5).
    first_ = {0, 0};
    Edit(p, false);
    return;
  }
  // Text that is no point changes neither step nor first_, so the user can type again.
  if (!w->ParsePointInput(text, p, true, false)) return;
  if (mirror_) {
    ClickAt(p);
  } else if (step == 1) {
    first_ = p;
    w->SetLastPoint(&p);
    step = 2;
  } else if (step == 2) {
    Edit(p, false);
  }
}

void GxTwoPointEditCommand::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (step == 1) {
    w->SetCursorText((mirror_ ? u"1: " : u"") + PointLabel(d, p));
    return;
  }
  if (step != 2) return;
  if (mirror_) {
    DrawSelTransformed(dc, SelTransform::kMirror, first_, p, 0);
    w->DrawPointGlyph(dc, first_, 2);
    // Equal points define no mirror line, so none is drawn.
    if (!(p == first_)) w->DrawXline(dc, first_, std::atan2(p.y - first_.y, p.x - first_.x), false);
    w->SetCursorText(u"2: " + PointLabel(d, p));
    return;
  }
  w->DrawLine(dc, first_, p);
  w->DrawPointGlyph(dc, first_, 2);
  DrawSelTransformed(dc, SelTransform::kMove, first_, p, 0);
  const CGePoint delta{p.x - first_.x, p.y - first_.y};
  w->SetCursorText(u"@ " + SegmentLabel(d, {0, 0}, delta));
}
