/*
 * Reorders entities in a block's list, from the selection or by picks, and fills selected curves
 * with a hatch. For ordering, step says what a click does: it moves the picked entity directly, or
 * keeps it in first_ until a second pick names its partner. The right-click menu sets another mode
 * and runs Start again. Each change of the list lies inside an undo group. Hatching does all its
 * work in Start and never waits for clicks.
 */
#include "engine/commands/order_hatch_commands.h"

#include <cmath>

#include "engine/api/made_undo.h"
#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/database/entity.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace {

// Mode ids run on from here, so mode m has id 11 + m - 1 and kBack (2) gets 12; OnRButtonDown
// turns the choice back into a mode.
constexpr int kOrderMenuFirst = 11;
constexpr int kOrderMenuExit = 1;

constexpr const char16_t* kOrderModeKeys[] = {u"ORDER_FRONT", u"ORDER_BACK", u"ORDER_ABOVE", u"ORDER_UNDER",
                                              u"ORDER_SWAP"};

}  // namespace

CCmd_ORDER::CCmd_ORDER(GxWindow* window) : CBaseCmd(kId, u"ORDER", u"CMD_ORDER", window) {}

bool CCmd_ORDER::Start(int mode) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return false;
  // A mode outside 1 to 5 keeps the current one, which OnRButtonDown relies on when it calls
  // Start(0).
  if (mode >= kFront && mode <= kSwap) mode_ = mode;
  w->SetMenuOpen(false);
  first_ = nullptr;
  step = 1;
  if ((mode_ == kFront || mode_ == kBack) && block->Selection().count > 0) {
    GxDrawing* d = block->Drawing();
    if (d) d->Undo().BeginGroup();
    gx::OrderStep order(*block);
    if (mode_ == kFront) block->SelToFront();
    else block->SelToBack();
    order.Record();
    if (d) d->Undo().EndGroup();
    w->Redraw();
    return false;
  }
  w->SetCmdPrompt(GetLangStr(u"CMD_ORDER") + u" (" + GetLangStr(kOrderModeKeys[mode_ - 1]) + u")");
  // The tens digit is the mode and the units digit the pick awaited: kAbove gives 31, then 32 once
  // first_ is set.
  step = mode_ * 10 + 1;
  HideCrosshair();
  w->Redraw();
  return true;
}

void CCmd_ORDER::Finish(int, int) {
  first_ = nullptr;
  ShowCrosshair();
}

void CCmd_ORDER::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return;
  GxDbEntity* e = block->GetEntAtPoint(w->PickBox(p), w->PickBoxSize());
  if (!e || e == GxDbBlock::RefusedPick()) return;
  // Each change of the order is one undo step.
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  gx::OrderStep order(*block);
  switch (step) {
    case 11: block->EntToTop(e); break;
    case 21: block->EntToBottom(e); break;
    case 31: case 41: case 51:
      first_ = e;
      ++step;
      break;
    case 32: case 42: case 52: {
      // Picking the same entity again leaves the step alone, so the command goes on waiting for a
      // different one.
      if (e == first_ || !first_) break;
      CQvList& list = block->Entities();
      // A later place in the list is drawn on top, so above means moving first_ to just after e.
      if (step == 32) list.MoveAfter(first_, e);
      else if (step == 42) list.MoveBefore(first_, e);
      else list.Swap(first_, e);
      first_ = nullptr;
      --step;
      break;
    }
    default: break;
  }
  order.Record();
  if (d) d->Undo().EndGroup();
  w->Redraw();
}

void CCmd_ORDER::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  for (int m = kFront; m <= kSwap; ++m)
    items.push_back({kOrderMenuFirst + m - 1, GetLangStr(kOrderModeKeys[m - 1]), m == mode_});
  items.push_back({0, {}, false});
  items.push_back({kOrderMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kOrderMenuExit) {
    Exit();
    w->SetMenuOpen(false);
    return;
  }
  const int mode = chosen - kOrderMenuFirst + 1;
  if (mode >= kFront && mode <= kSwap && mode != mode_) {
    mode_ = mode;
    // Start returns false when it has applied front or back to a selection at once, or has no
    // block; either way no pick is awaited.
    if (!Start(0)) {
      Exit();
      w->SetMenuOpen(false);
    }
  }
}

void CCmd_ORDER::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  w->DrawPickBoxAt(dc, p, 0);
  switch (step) {
    case 11: case 21: case 31: case 41: w->SetCursorText(GetLangStr(u"ORDER_OBJECT")); break;
    case 32: case 42: w->SetCursorText(GetLangStr(u"ORDER_REFOBJECT")); break;
    case 51: w->SetCursorText(GetLangStr(u"ORDER_OBJ1")); break;
    case 52: w->SetCursorText(GetLangStr(u"ORDER_OBJ2")); break;
    default: break;
  }
}

bool CCmd_HATCH::Start(int) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !CheckActiveLayer()) return false;
  if (block->Selection().count == 0) {
    MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxExtents box{0, 0, 0, 0};
  block->GetHatchBoundsBox(box);
  // An all-zero box is taken to mean that the selection holds no usable boundary.
  if (box.xMin == 0 && box.yMin == 0 && box.xMax == 0 && box.yMax == 0) {
    MsgBox(u"HATCH_NOENTS", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  if (CommandDialogs().Hatch(*w, params_) != gx::kIdOk) return false;
  GxHatchParams p = params_;
  // Written as a negated test so that NaN becomes 1 as well.
  if (!(p.scale > 0)) p.scale = 1.0;
  // fmod keeps the sign, so a negative angle needs a full turn added: -π/2 becomes 3π/2.
  p.angle = std::fmod(p.angle, 2 * M_PI);
  if (p.angle < 0) p.angle += 2 * M_PI;
  if (GxDbHatch* hatch = BlockAddHatchFromParams(block, p)) hatch->UpdateExtents();
  return false;
}
