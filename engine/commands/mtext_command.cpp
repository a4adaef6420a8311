/*
 * Builds a multi-line text through a hidden temporary entity: Start creates it, the second corner
 * fills it from the editor, and Finish commits it. The flag complete_ links the last two: it
 * becomes true after a confirmed, non-blank text, and without it Finish skips the commit. Typed
 * corners are passed to ClickAt, so they are handled as clicks.
 */
#include "engine/commands/mtext_command.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/text/mtext.h"
#include "engine/view/window.h"

CCmd_MTEXT::CCmd_MTEXT(GxWindow* window) : GxEntityDrawingCommand(kId, u"MTEXT", u"CMD_MTEXT", window) {}

bool CCmd_MTEXT::Start(int) {
  if (!CheckActiveLayer()) return false;
  complete_ = false;
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block) return false;
  // A temporary still held from before is reused, so no second one is made.
  if (!temp_) {
    temp_ = BlockNewMText(block);
    if (!temp_) return false;
    temp_->flags |= gx::kEntHidden;  // temporary until the text is confirmed
  }
  block->reportsSuspended = 1;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_MTEXT"));
  return true;
}

void CCmd_MTEXT::Finish(int code, int mode) {
  if (CrosshairHidden()) ShowCrosshair();
  if (temp_ && complete_ && !finishing && IsTemporary(temp_)) {
    // Reporting resumes before the commit, so that the finished text is announced as added.
    temp_->Block()->reportsSuspended = 0;
    CommitTemporary(*Owner(), temp_);
  }
  GxEntityDrawingCommand::Finish(code, mode);
  complete_ = false;
  Owner()->TakeFocus();
}

void CCmd_MTEXT::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_MTEXT::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  auto* mt = static_cast<GxDbMText*>(temp_);
  if (!mt) return;
  if (step == 1) {
    first_ = p;
    step = 2;
    if (!CrosshairHidden()) HideCrosshair();
    w->SetLastPoint(&p);
    return;
  }
  second_ = p;
  if (CrosshairHidden()) ShowCrosshair();
  // The editor works on a copy, so a cancelled edit keeps buffer_, the last confirmed text, for
  // the next offer.
  std::u16string text = buffer_;
  // The capacity counts a terminator, hence 8001 for 8000 characters.
  const bool confirmed = EditMText(*w, GetLangStr(u"MTEXT_INPUT"), text, static_cast<int>(kMaxText) + 1);
  if (confirmed && text.size() > kMaxText) text.resize(kMaxText);
  if (confirmed && !text.empty()) {
    buffer_ = text;
    mt->SetText(text);
    // The corners may come in either order: (100,200) and (300,120) give position (100,120) and
    // width 200.
    mt->SetPosition({std::min(first_.x, second_.x), std::min(first_.y, second_.y)});
    mt->SetWrapWidth(std::fabs(second_.x - first_.x));
    mt->flags |= gx::kEntChanged;
    // Only a text with something besides spaces is added.
    complete_ = text.find_first_not_of(u' ') != std::u16string::npos;
  }
  w->SetMenuOpen(false);
  Exit();
}

void CCmd_MTEXT::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (step == 1) {
    w->SetCursorText(PointLabel(d, c));
    return;
  }
  w->DrawRect(dc, first_.x, first_.y, c.x, c.y);
  w->SetCursorText(u"@ " + LengthText(d, c.x - first_.x) + u", " + LengthText(d, c.y - first_.y));
}
