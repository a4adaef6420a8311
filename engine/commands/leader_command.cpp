/*
 * Places a leader from two picks and a text. Start takes a new leader into entity_ and sets step
 * to 1; the first click stores one point and moves to step 2, the second stores the other, opens
 * the text editor and commits once a non-empty text comes back. textFirst_ decides which click
 * gives the arrow point and which the text position, and the prompt, menu, cursor labels and
 * preview follow it. It stays in the command for the next run, as does the last text.
 */
#include "engine/commands/leader_command.h"

#include <cmath>
#include <numbers>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/text/leader.h"
#include "engine/view/window.h"

namespace {

// These ids share one number space with kMenuTextFirst and kMenuArrowFirst, since TrackMenu
// returns a single id for the item picked.
constexpr int kLeaderMenuExit = 1;
constexpr int kLeaderMenuResume = 2;
// Half the arrowhead's width, as a share of its length.
constexpr double kArrowHalfWidth = 0.1667;

std::u16string LeaderLabel(const char16_t* prefix, const GxDrawing* d, const CGePoint& p) {
  return prefix + LengthText(d, p.x) + u", " + LengthText(d, p.y);
}

}  // namespace

CCmd_LEADER::CCmd_LEADER(GxWindow* window) : GxTempDimCommand(kId, u"LEADER", u"CMD_LEADER", window) {}

GxDbLeader* CCmd_LEADER::Leader() const { return static_cast<GxDbLeader*>(entity_); }

bool CCmd_LEADER::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  // A restart from the menu keeps the leader it has.
  if (!entity_) {
    if (!Adopt(BlockNewLeader(block))) return false;
    const GxDbDimStyle* style = Leader()->DimStyle();
    Leader()->SetLandingDist(style ? style->textHeight : 0.0);
  }
  step = 1;
  w->SetCmdPrompt(GetLangStr(u"CMD_LEADER") + u" (" +
                  GetLangStr(textFirst_ ? u"LDR_MENU_FTEXT" : u"LDR_MENU_FPT0") + u")");
  block->reportsSuspended = 1;
  return true;
}

void CCmd_LEADER::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbLeader* leader = Leader();
  if (!leader) return;
  if (step == 1) {
    first_ = p;
    step = 2;
    if (textFirst_) leader->SetTextPos(p);
    else leader->SetFirstPoint(p);
  } else if (step == 2 && !Near(p, first_)) {
    second_ = p;
    if (textFirst_) leader->SetFirstPoint(p);
    else leader->SetTextPos(p);
    // Editing a copy keeps text_, which the next editor call offers, unchanged when the editor is
    // cancelled or confirmed empty.
    std::u16string answer = text_;
    // Without a text the leader waits in step 2 for another second point.
    if (EditMText(*w, GetLangStr(u"MTEXT_INPUT"), answer, kTextCapacity) && !answer.empty()) {
      text_ = answer;
      leader->SetText(text_);
      Commit();
    }
  }
  w->Redraw();
}

void CCmd_LEADER::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  std::vector<GxMenuItem> items = {{kLeaderMenuResume, GetLangStr(u"CMD_MENU_RESUME"), false},
                                   {kLeaderMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false},
                                   {0, {}, false}};
  // After the first pick the order is fixed, because that point is already stored as arrow or
  // text.
  if (step == 1) {
    items.push_back({kMenuArrowFirst, GetLangStr(u"LDR_MENU_FPT0"), !textFirst_});
    items.push_back({kMenuTextFirst, GetLangStr(u"LDR_MENU_FTEXT"), textFirst_});
  }
  const int chosen = TrackMenu(items);
  if (chosen == kLeaderMenuExit) {
    Exit();
  } else if (step == 1 && (chosen == kMenuTextFirst || chosen == kMenuArrowFirst)) {
    textFirst_ = chosen == kMenuTextFirst;
    // Running Start again renews the prompt; entity_ is already set, so no second leader is made.
    Start(0);
  }
}

// The head reaches s from the arrow point toward the text. With arrow (0, 0), text (10, 0) and s
// 2.5, base is (2.5, 0) and the corners are (2.5, 0.41675) and (2.5, -0.41675). A distance equal
// to s still gets a head; below s neither head nor base is written.
bool CCmd_LEADER::ArrowPreview(const CGePoint& arrow, const CGePoint& text, double s, CGePoint head[3],
                               CGePoint& base) {
  if (arrow.DistanceTo(text) < s) return false;
  const double a = arrow.AngleTo(text);
  arrow.GetPolarPoint(base, a, s);
  head[0] = arrow;
  base.GetPolarPoint(head[1], a + std::numbers::pi / 2, kArrowHalfWidth * s);
  base.GetPolarPoint(head[2], a - std::numbers::pi / 2, kArrowHalfWidth * s);
  return true;
}

void CCmd_LEADER::DrawArrowPreview(GxPaintDevice& dc, const CGePoint& arrow, const CGePoint& text) {
  GxWindow* w = Owner();
  if (!(arrow.DistanceTo(text) > 0)) return;
  const GxDbDimStyle* style = Leader()->DimStyle();
  // Without a style s is 0, so the head shrinks to the arrow point and the line runs its full
  // length.
  const double s = style ? style->overallScale * style->arrowSize : 0.0;
  CGePoint head[3], base;
  if (!ArrowPreview(arrow, text, s, head, base)) {
    w->DrawLine(dc, arrow, text);
    return;
  }
  w->DrawLine(dc, base, text);
  w->DrawPolylinePts(dc, head, 3, true);
}

void CCmd_LEADER::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (!Leader()) return;
  if (step == 1) {
    w->SetCursorText(LeaderLabel(textFirst_ ? u"T: " : u"A: ", d, p));
  } else if (step == 2) {
    if (textFirst_) DrawArrowPreview(dc, p, first_);
    else DrawArrowPreview(dc, first_, p);
    w->SetCursorText(LeaderLabel(textFirst_ ? u"A: " : u"T: ", d, p));
  }
}
