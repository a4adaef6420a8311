/*
 * Adds one line of TrueType text whose values come from a dialog and, if wanted, from clicks.
 * Start puts a hidden temporary entity into the current block, and DialogLoop has the dialog edit
 * it. If any on-screen switch is on, step 1 follows, where clicks settle point, height and
 * rotation in that order; otherwise the text is added at once. Finish either commits the temporary
 * entity or removes it, and lets the block report again. The last confirmed values are kept and
 * offered on the next run.
 */
#include "engine/commands/wintext_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_point.h"

namespace {

GxAddWinTextDialog& InstalledWinTextDialog() {
  static GxAddWinTextDialog dialog;
  return dialog;
}

// An empty text counts as blank too; a tab does not, since just spaces are skipped.
bool BlankText(const std::u16string& t) { return t.find_first_not_of(u' ') == std::u16string::npos; }

}  // namespace

GxOnScreenSwitches& WinTextOnScreenSwitches() {
  static GxOnScreenSwitches switches;
  return switches;
}

void SetAddWinTextDialog(GxAddWinTextDialog dialog) { InstalledWinTextDialog() = std::move(dialog); }

CCmd_TEXTW::CCmd_TEXTW(GxWindow* window) : CBaseCmd(kId, u"WTEXT", u"CMD_TEXTW", window) {}

bool CCmd_TEXTW::Start(int) {
  GxWindow* w = Owner();
  commit_ = false;
  if (!CheckActiveLayer()) return false;
  w->SetMenuOpen(false);
  GxDrawing* d = w->GetDrawing();
  const GxDbTextStyle* style = d ? CurrentTextStyle(d) : nullptr;
  if (!style || !style->trueType) {
    w->MsgBox(GetLangStr(u"TEXT_NOTTFONT"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxDbBlock* block = w->CurrentBlock();
  if (!entity_) {
    entity_ = BlockNewTextWin(block);
    if (!entity_) return false;
    // Hidden while unfinished; OnMouseMove draws it at the cursor itself.
    entity_->flags |= gx::kEntHidden;
  }
  block->reportsSuspended = 1;
  if (haveLast_) {
    entity_->SetText(lastText_);
    entity_->SetHeight(lastHeight_);
    entity_->SetRotation(FullTurn(lastRotation_));
    entity_->SetAlign(lastAlign_);
    // A factor of 0 is allowed besides the range 0.05 to 20; other values are not restored.
    if (lastWidthFactor_ == 0 || (lastWidthFactor_ >= 0.05 && lastWidthFactor_ <= 20))
      entity_->SetWidthFactor(lastWidthFactor_);
    // A right click narrows the shared switches to the picks still pending, so the command's own
    // copy is put back.
    WinTextOnScreenSwitches() = savedSwitches_;
  }
  w->SetCmdPrompt(u"CMD_TEXTW");
  if (!DialogLoop()) return false;
  savedSwitches_ = WinTextOnScreenSwitches();
  return true;
}

// Returns true only when something is left to pick on screen. On false, Exit has already been
// called, and commit_ tells a finished text from a cancelled one.
bool CCmd_TEXTW::DialogLoop() {
  GxWindow* w = Owner();
  GxDrawing* d = w->GetDrawing();
  const GxAddWinTextDialog& dialog = InstalledWinTextDialog();
  for (;;) {
    // With no dialog installed, the run counts as cancelled.
    if (!dialog || !d || !dialog(*w, *entity_, *d)) {
      Exit();
      return false;
    }
    if (!BlankText(entity_->Text())) break;  // a blank text asks again
  }
  const GxDbTextStyle* style = entity_->Style();
  haveLast_ = true;
  lastText_ = entity_->Text();
  // A height of 0 means the text has none of its own, so the style's height is remembered. The
  // width factor below works the same way.
  lastHeight_ = entity_->height != 0 ? entity_->height : (style ? style->height : 0.0);
  lastRotation_ = entity_->rotation;
  lastAlign_ = entity_->align;
  lastWidthFactor_ = entity_->widthFactor != 0 ? entity_->widthFactor : (style ? style->widthFactor : 0.0);
  const GxOnScreenSwitches& s = WinTextOnScreenSwitches();
  if (s.point || s.height || s.rotation) {
    pointOnScreen_ = s.point;
    heightOnScreen_ = s.height;
    rotationOnScreen_ = s.rotation;
    step = 1;
    // With the point taken from the dialog, the insertion point becomes the base for the next
    // pick.
    if (!pointOnScreen_) w->SetLastPoint(&entity_->insertion);
    w->Redraw();
    w->TakeFocus();
    return true;
  }
  commit_ = true;
  Exit();
  return false;
}

// Just the first pending value follows the cursor; the later ones wait for their own click.
void CCmd_TEXTW::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (step != 1 || !entity_) return;
  const CGePoint at = entity_->insertion;
  if (pointOnScreen_) {
    entity_->SetPosition(p);
  } else if (heightOnScreen_) {
    entity_->SetHeight(at.DistanceTo(p));
    w->DrawLine(dc, at, p);
  } else if (rotationOnScreen_) {
    entity_->SetRotation(FullTurn(at.AngleTo(p)));
    w->DrawLine(dc, at, p);
  }
  entity_->UpdateExtents();
  DrawEntity(dc, entity_);
}

// One click settles one value. With three pending, (100,100) sets the point, (100,120) the height
// 20 and (100,150) the rotation 90 degrees, both measured from the insertion point.
void CCmd_TEXTW::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (step != 1 || !entity_) return;
  if (pointOnScreen_) {
    pointOnScreen_ = false;
    entity_->SetPosition(p);
    if (heightOnScreen_ || rotationOnScreen_) {
      w->SetLastPoint(&p);
      w->BlitBackBuffer();
      return;
    }
  } else if (heightOnScreen_) {
    heightOnScreen_ = false;
    entity_->SetHeight(entity_->insertion.DistanceTo(p));
    if (rotationOnScreen_) {
      w->BlitBackBuffer();
      return;
    }
  } else {
    rotationOnScreen_ = false;
    entity_->SetRotation(FullTurn(entity_->insertion.AngleTo(p)));
  }
  Exit();
  commit_ = true;
}

void CCmd_TEXTW::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  if (!entity_) return;
  // After the point is placed, the dialog opens with that switch off. Its answer replaces the
  // pending picks, so a settled value can be asked for again.
  WinTextOnScreenSwitches() = {pointOnScreen_, heightOnScreen_, rotationOnScreen_};
  DialogLoop();
}

void CCmd_TEXTW::Finish(int, int) {
  GxWindow* w = Owner();
  // Taken before the entity is committed or removed, because the block is still needed at the end.
  GxDbBlock* block = entity_ ? entity_->Block() : w->CurrentBlock();
  if (entity_ && !finishing && commit_ && !BlankText(entity_->Text())) {
    CommitTemporary(*w, entity_);
    w->TakeFocus();
    entity_ = nullptr;
  } else if (entity_) {
    RemoveTemporary(entity_);
    w->Redraw();
    w->TakeFocus();
    // Cleared so that the next Start makes a new entity.
    entity_ = nullptr;
  }
  commit_ = false;
  if (block) block->reportsSuspended = 0;
}
