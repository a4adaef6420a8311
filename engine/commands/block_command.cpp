/*
 * Turns the selected entities into a named block through an installed dialog. Start proposes the
 * centre of the selection's box as the base point and runs the dialog. If the answer is to pick a
 * point, the command waits at step 1 and a left click runs the dialog again with that point. The
 * same record is passed each time, so entries made in one round are still there in the next; any
 * other answer ends the command.
 */
#include "engine/commands/block_command.h"

#include "engine/commands/command_labels.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace {
GxBlockDefDialog& InstalledBlockDefDialog() {
  static GxBlockDefDialog dialog;
  return dialog;
}
}  // namespace

void SetBlockDefDialog(GxBlockDefDialog dialog) { InstalledBlockDefDialog() = std::move(dialog); }

CCmd_BLOCK::CCmd_BLOCK(GxWindow* window) : CBaseCmd(kId, u"", u"CMD_BLOCK", window) { notRecorded = true; }

bool CCmd_BLOCK::Start(int) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block || block->Selection().count == 0) {
    MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxExtents box;
  if (block->GetSelectionBox(box)) record_.basePoint = box.Centre();
  step = 0;
  return RunDialog();
}

bool CCmd_BLOCK::RunDialog() {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  const GxBlockDefDialog& dialog = InstalledBlockDefDialog();
  // Without a block, a drawing or an installed dialog the answer is Cancel, so nothing is built.
  const int answer = block && d && dialog ? dialog(*w, record_, block->Selection().count) : kBlockDefCancel;
  bool waiting = false;
  if (answer == kBlockDefOk) {
    // One undo step for the new block, its reference and the erased originals.
    d->Undo().BeginGroup();
    block->SelToBlock(record_, nullptr, true);
    d->Undo().EndGroup();
  } else if (answer == kBlockDefPickPoint) {
    step = 1;
    waiting = true;
  }
  w->Redraw();
  w->TakeFocus();
  if (!waiting) {
    Exit();
    w->SetMenuOpen(false);
  }
  return waiting;
}

void CCmd_BLOCK::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  if (step != 1) return;
  record_.basePoint = p;
  RunDialog();
}

// Reopens the dialog with the base point unchanged.
void CCmd_BLOCK::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { RunDialog(); }

void CCmd_BLOCK::OnMouseMove(GxPaintDevice&, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  if (step == 1) Owner()->SetCursorText(PointLabel(Owner()->GetDrawing(), p));
}

// Clears the selection whatever the end code, so a cancelled run drops it too.
void CCmd_BLOCK::Finish(int, int) {
  if (GxDbBlock* block = Owner()->CurrentBlock()) block->UnselectAll();
}
