/*
 * Trims or extends curves against picked edges, and splits the selected curves into equal parts.
 * Trimming and extending share one command with two steps: left clicks select edges, a right click
 * moves on once there is at least one, and further left clicks change the curve under them until a
 * right click ends it. The edges are kept only as the block's selection, so it is emptied at the
 * start and the end. Splitting asks for its number and finishes inside Start.
 */
#include "engine/commands/trim_commands.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/modify/trim_extend.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/window.h"

namespace {

// Limits what step 1 accepts as an edge; the curve picked in step 2 is not checked against this
// list.
bool IsEdgeType(std::int16_t type) {
  switch (type) {
    case 101: case 102: case 103: case 104: case 108: case 109: case 118: return true;
    default: return false;
  }
}

// The whole number the text starts with, as the C library reads one: blanks, a
// sign, then digits up to the first other character ("5.5" and "5 parts" are 5).
// No digits read as 0; a number too long for an int saturates.
int LeadingWholeNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  // Clamping after every digit keeps the next value * 10 within long long: "99999999999" ends at
  // the largest int, which SPLIT then rejects as above kMaxParts.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - u'0'), std::numeric_limits<int>::max());
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

GxCutCommand::GxCutCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window, bool extends)
    : CBaseCmd(id, std::move(keyword), std::move(titleKey), window), extends_(extends) {}

bool GxCutCommand::Start(int) {
  GxWindow* w = Owner();
  step = 1;
  w->SetCmdPrompt(GetLangStr(extends_ ? u"CMD_EXTEND2" : u"CMD_TRIM2"));
  HideCrosshair();
  block_ = w->CurrentBlock();
  // Anything left selected would otherwise count as an edge.
  if (block_) block_->UnselectAll();
  if (GxDrawing* d = w->GetDrawing()) {
    savedGrips_ = d->gripsEnabled;
    gripsSaved_ = true;
    // The edges are shown selected, without grips to drag.
    d->gripsEnabled = 0;
  }
  w->Redraw();
  return true;
}

void GxCutCommand::Finish(int, int) {
  GxWindow* w = Owner();
  // The grip setting is written back only if Start saved it, and only once.
  if (gripsSaved_) {
    if (GxDrawing* d = w->GetDrawing()) d->gripsEnabled = savedGrips_;
    gripsSaved_ = false;
  }
  if (block_) block_->UnselectAll();
  block_ = nullptr;
  ShowCrosshair();
  w->Redraw();
}

void GxCutCommand::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool) {
  GxWindow* w = Owner();
  if (!block_) return;
  const double tolerance = w->PickBoxSize();
  GxDbEntity* e = block_->GetEntAtPoint(w->PickBox(p), tolerance);
  if (!e || e == GxDbBlock::RefusedPick()) return;
  if (step == 1) {
    if (!IsEdgeType(e->TypeCode())) return;
    block_->SelectEntity(e, true);
    w->Redraw();
    return;
  }
  // Selected entities are the edges themselves, so a click on one changes nothing.
  if (step != 2 || (e->flags & gx::kEntSelected)) return;
  // Shift inverts the command: TRIM with Shift extends, EXTEND with Shift trims.
  const bool extend = extends_ != shift;
  const bool changed =
      extend ? BlockExtendEntity(*block_, *e, p, tolerance) : BlockTrimEntity(*block_, *e, p);
  if (changed) {
    w->UpdateFromBlock();
    w->Redraw();
  }
}

void GxCutCommand::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (step == 1 && block_ && block_->Selection().count > 0) {
    step = 2;
    w->Redraw();
    return;
  }
  Exit();
  w->SetMenuOpen(false);
}

void GxCutCommand::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (step == 1) {
    w->SetCursorText(GetLangStr(extends_ ? u"EXTEND_SEL_EDGES" : u"TRIM_SEL_EDGES"));
    w->DrawPickBoxAt(dc, p, 0);
  } else if (step == 2) {
    w->SetCursorText(GetLangStr(extends_ ? u"EXTEND_SEL_ENT" : u"TRIM_SEL_ENT"));
    w->DrawPickBoxAt(dc, p, 1);
  }
}

bool CCmd_SPLIT::Start(int) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (!block || !d) return false;
  if (block->Selection().count == 0) {
    MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxValueRequest r;
  r.title = GetLangStr(u"CMD_SPLIT");
  r.prompt = GetLangStr(u"SPLIT_INPUT_NUM");
  const std::string initial = std::to_string(parts_);
  r.text.assign(initial.begin(), initial.end());
  r.owner = w->View();
  const bool confirmed = ValueInputService().Ask(r);
  w->Redraw();
  w->TakeFocus();
  // Cancelling gives 0, as does text without a number, so both fail the range check below and
  // leave parts_ as it was.
  const int parts = confirmed ? LeadingWholeNumber(r.text) : 0;
  if (parts < kMinParts || parts > kMaxParts) return false;
  parts_ = parts;
  // One group around the whole selection makes the split a single undo step.
  d->Undo().BeginGroup();
  block->SelSplit(parts);
  d->Undo().EndGroup();
  w->UpdateFromBlock();
  return false;
}
