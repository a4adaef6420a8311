/*
 * Draws dimensions interactively. Start puts a hidden temporary dimension into the current block,
 * clicks or typed points fix its points step by step, and mouse moves show a preview with a label
 * at the cursor. The last point leads to Commit, which keeps the entity; leaving earlier leads to
 * Finish, which removes it. The member entity_ decides between the two: while it is set, the
 * dimension is still temporary. Start also suspends the block's reports and Finish resumes them.
 */
#include "engine/commands/dimension_commands.h"

#include <cmath>
#include <numbers>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/db_helpers.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/text/dim_angular.h"
#include "engine/text/dim_linear.h"
#include "engine/text/dim_ordinate.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// Menu ids start at 1 because 0 is used for the entries without text that divide the menu.
constexpr int kDimMenuExit = 1;
constexpr int kDimMenuResume = 2;
// Half size in pixels of the plus mark at a picked point.
constexpr int kDimGlyph = 2;
// The pick tolerance of the dimension commands, in pixels.
constexpr double kDimPickPixels = 10.0;

// Puts a in the first %s and b in the next, so "C: %s, %s" with 1 and 2 becomes "C: 1, 2". Each
// search starts at the front again, so a must not contain %s itself. A text with fewer marks drops
// the remaining arguments.
std::u16string FillTwo(std::u16string text, const std::u16string& a, const std::u16string& b) {
  for (const std::u16string* arg : {&a, &b}) {
    const std::size_t at = text.find(u"%s");
    if (at == std::u16string::npos) break;
    text.replace(at, 2, *arg);
  }
  return text;
}

}  // namespace

// ---- The temporary-entity pattern ------------------------------------------------------------

bool GxTempDimCommand::Adopt(GxDbEntity* entity) {
  entity_ = entity;
  // A block that makes no entity leads to false here, which the Start methods pass on before they
  // touch the dimension.
  if (!entity_) return false;
  entity_->flags |= gx::kEntHidden;
  return true;
}

void GxTempDimCommand::Commit() {
  if (!entity_) return;
  CommitTemporary(*Owner(), entity_);
  // Finish removes whatever entity_ points to, so the pointer is cleared before Exit; otherwise
  // the dimension just committed would be taken out again.
  entity_ = nullptr;
  Exit();
  Owner()->SetMenuOpen(false);
}

void GxTempDimCommand::Finish(int, int) {
  GxWindow* w = Owner();
  // The block is read while the entity still exists, and it is the one whose reports were
  // suspended. After a commit entity_ is null and the current block stands in.
  GxDbBlock* block = entity_ ? entity_->Block() : w->CurrentBlock();
  RemoveTemporary(entity_);
  entity_ = nullptr;
  w->Redraw();
  w->TakeFocus();
  if (block) block->reportsSuspended = 0;
}

// A typed point takes the same path as a click, so the step logic and the distance checks apply to
// both; text that is no point is ignored.
void GxTempDimCommand::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

// The tolerance is a square, not a circle, and is scaled from pixels to drawing units. At a scale
// of 0.5 it is 5 units, so points 5 apart in both x and y still count as near.
bool GxTempDimCommand::Near(const CGePoint& a, const CGePoint& b) const {
  const double e = kDimPickPixels * Owner()->Scale();
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e;
}

int GxTempDimCommand::TrackMenu(const std::vector<GxMenuItem>& items) {
  GxWindow* w = Owner();
  GxPixel at;
  CGePoint world;
  w->GetCursorPos(at, world);
  int chosen = CommandMenuService().Show(*w, items, at);
  // A negative result means nothing was chosen, which is treated as resuming, so closing the menu
  // never ends a command.
  if (chosen < 0) chosen = kDimMenuResume;
  w->Redraw();
  return chosen;
}

void GxTempDimCommand::ResumeExitMenu() {
  const int chosen = TrackMenu({{kDimMenuResume, GetLangStr(u"CMD_MENU_RESUME"), false},
                                {kDimMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}});
  if (chosen == kDimMenuExit) Exit();
}

// ---- DIMLIN and DIMALI ------------------------------------------------------------------------

GxLinearDimCommand::GxLinearDimCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner,
                                       bool aligned)
    : GxTempDimCommand(id, std::move(keyword), std::move(titleKey), owner), aligned_(aligned) {}

CCmd_DIMLIN::CCmd_DIMLIN(GxWindow* window) : GxLinearDimCommand(kId, u"DIMLIN", u"CMD_DIMLIN", window, false) {}
CCmd_DIMALI::CCmd_DIMALI(GxWindow* window) : GxLinearDimCommand(kId, u"DIMALI", u"CMD_DIMALI", window, true) {}

// The cast relies on Start adopting nothing but linear dimensions for this command.
GxDbDimLinear* GxLinearDimCommand::Dimension() const { return static_cast<GxDbDimLinear*>(entity_); }

bool GxLinearDimCommand::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!Adopt(BlockNewDimLinear(block, aligned_))) return false;
  // The angle is not reset here, so a new run of the same command object begins with the direction
  // chosen last. Aligned dimensions take no angle from it.
  if (!aligned_) Dimension()->SetAngle(angle_);
  step = 1;
  w->SetCmdPrompt(TitleKey());
  block->reportsSuspended = 1;
  return true;
}

// Step 1 takes the first point, step 2 the second and step 3 the text position, which commits.
void GxLinearDimCommand::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbDimLinear* dim = Dimension();
  if (!dim) return;
  switch (step) {
    case 1:
      first_ = p;
      dim->SetPoint1(p);
      step = 2;
      w->Redraw();
      break;
    case 2:
      // A second point on top of the first would leave nothing to measure, so the click is dropped
      // and the step stays.
      if (Near(p, first_)) return;
      second_ = p;
      dim->SetPoint2(p);
      step = 3;
      w->Redraw();
      break;
    case 3:
      if (Near(p, first_) || Near(p, second_)) {
        w->Redraw();
        return;
      }
      text_ = p;
      dim->SetTextPoint(p, -1.0, false);
      // A click does not choose between horizontal and vertical itself; it uses the angle left by
      // the last mouse move.
      if (!aligned_) dim->SetAngle(angle_);
      Commit();
      w->Redraw();
      break;
    default: break;
  }
}

void GxLinearDimCommand::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { ResumeExitMenu(); }

// The cursor picks the direction by the side it is on. With points (0, 0) and (100, 50), a cursor
// at (50, 80) is within the x range only and gives a horizontal dimension, while (130, 20) is
// within the y range only and gives a vertical one. Within both or neither the current angle
// stays, which avoids flicker at the corners.
void GxLinearDimCommand::ChooseAngle(const CGePoint& c) {
  const double vertical = std::numbers::pi / 2;
  double result = angle_;
  // Points exactly above each other have no horizontal distance, so only a vertical dimension
  // makes sense, wherever the cursor is; the next case is the reverse.
  if (first_.x == second_.x) {
    result = vertical;
  } else if (first_.y == second_.y) {
    result = 0.0;
  } else {
    const bool inX = c.x >= std::min(first_.x, second_.x) && c.x <= std::max(first_.x, second_.x);
    const bool inY = c.y >= std::min(first_.y, second_.y) && c.y <= std::max(first_.y, second_.y);
    if (inX && !inY) result = 0.0;
    if (inY && !inX) result = vertical;
  }
  // The results are the same constants each time, so comparing them exactly works, and the view is
  // redrawn only when the direction changes.
  if (result == angle_) return;
  angle_ = result;
  Dimension()->SetAngle(angle_);
  Owner()->Redraw();
}

void GxLinearDimCommand::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbDimLinear* dim = Dimension();
  if (!dim) return;
  switch (step) {
    case 1: w->SetCursorText(PointLabel(d, p)); break;
    case 2:
      w->DrawLine(dc, first_, p);
      w->DrawPointGlyph(dc, first_, kDimGlyph);
      // An aligned dimension measures along the segment, so its label describes the segment; the
      // other kind measures along an axis and shows the x and y offsets.
      if (aligned_) {
        w->SetCursorText(SegmentLabel(d, first_, p));
      } else {
        w->SetCursorText(PointLabel(d, p) + u" [ @ " + LengthText(d, p.x - first_.x) + u", " +
                         LengthText(d, p.y - first_.y) + u" ]");
      }
      break;
    case 3:
      dim->SetTextPoint(p, -1.0, true);
      if (!aligned_) ChooseAngle(p);
      // The text point and the angle both change the shape, so the extents are computed after them
      // and before drawing.
      dim->UpdateExtents();
      w->SetCursorText(PointLabel(d, p));
      DrawEntity(dc, dim);
      break;
    default: break;
  }
}

// ---- DIMORD -----------------------------------------------------------------------------------

CCmd_DIMORD::CCmd_DIMORD(GxWindow* window) : GxTempDimCommand(kId, u"DIMORD", u"CMD_DIMORD", window) {}

GxDbDimOrd* CCmd_DIMORD::Dimension() const { return static_cast<GxDbDimOrd*>(entity_); }

bool CCmd_DIMORD::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!Adopt(BlockNewDimOrd(block))) return false;
  // Which ordinate is measured carries over from the previous run until a mouse move changes it.
  Dimension()->SetUseXAxis(xOrdinate_);
  step = 1;
  w->SetCmdPrompt(u"CMD_DIMORD");
  block->reportsSuspended = 1;
  return true;
}

void CCmd_DIMORD::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbDimOrd* dim = Dimension();
  if (!dim) return;
  if (step == 1) {
    feature_ = p;
    dim->SetDefPoint(p);
    step = 2;
    w->Redraw();
  } else if (step == 2) {
    // Text on the feature point would leave no leader direction, so the click is ignored and step
    // 2 goes on.
    if (Near(p, feature_)) {
      w->Redraw();
      return;
    }
    dim->SetTextPoint(p, -1.0);
    Commit();
    w->Redraw();
  }
}

void CCmd_DIMORD::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { ResumeExitMenu(); }

void CCmd_DIMORD::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbDimOrd* dim = Dimension();
  if (!dim) return;
  if (step == 1) {
    w->SetCursorText(PointLabel(w->GetDrawing(), p));
    return;
  }
  if (step != 2) return;
  dim->SetTextPoint(p, -1.0);
  // Straight up or down from the feature point: x ordinate; straight sideways: y.
  const double e = 10.0 * w->Scale();
  // At a scale of 1 with the feature at (100, 100), a cursor at (105, 180) switches to x and one
  // at (180, 105) to y, while (180, 180) keeps the current choice. Close to the point in both
  // directions, x wins. The flag is part of each test so that the redraw happens only on a change.
  if (std::fabs(p.x - feature_.x) <= e && !xOrdinate_) {
    xOrdinate_ = true;
    dim->SetUseXAxis(true);
    w->Redraw();
  } else if (std::fabs(p.x - feature_.x) > e && std::fabs(p.y - feature_.y) <= e && xOrdinate_) {
    xOrdinate_ = false;
    dim->SetUseXAxis(false);
    w->Redraw();
  }
  dim->UpdateExtents();
  w->SetCursorText(u"DIM_TEXTPOS");
  DrawEntity(dc, dim);
}

// ---- DIMANG -----------------------------------------------------------------------------------

CCmd_DIMANG::CCmd_DIMANG(GxWindow* window) : GxTempDimCommand(kId, u"DIMANG", u"CMD_DIMANG", window) {}

GxDbDimAng* CCmd_DIMANG::Dimension() const { return static_cast<GxDbDimAng*>(entity_); }

bool CCmd_DIMANG::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  // A restart from the mode menu keeps the entity it has.
  if (!entity_ && !Adopt(BlockNewDimAng(block, !centreMode_))) return false;
  // An entity kept over a restart was made for the other mode, so its kind is set on every start.
  Dimension()->SetFourPoint(!centreMode_);
  step = centreMode_ ? 1 : 2;
  w->SetCmdPrompt(GetLangStr(u"CMD_DIMANG") + u" (" +
                  GetLangStr(centreMode_ ? u"DIMANG_MENU_CENTER" : u"DIMANG_MENU_4PT") + u")");
  block->reportsSuspended = 1;
  return true;
}

void CCmd_DIMANG::Finish(int code, int mode) {
  // The cross-hair is given back on every way out, including a cancel while it is hidden.
  if (CrosshairHidden()) ShowCrosshair();
  GxTempDimCommand::Finish(code, mode);
}

// The step numbers are not in running order: with a centre the path is 1, 4, 5, 6, and with two
// lines it is 2, 4, 3, 5, 6. Step 4 is shared, so the mode decides what its point is compared with
// and where it leads.
void CCmd_DIMANG::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbDimAng* dim = Dimension();
  if (!dim) return;
  switch (step) {
    case 1:
      centre_ = p;
      dim->SetCenter(p);
      step = 4;
      break;
    case 2:
      line1End_ = p;
      dim->SetLine1End(p);
      step = 4;
      break;
    case 4:
      // Each point is checked against the one picked just before it, so neither a leg nor a line
      // can have almost no length.
      if (Near(p, centreMode_ ? centre_ : line1End_)) break;
      point1_ = p;
      dim->SetPoint1(p);
      step = centreMode_ ? 5 : 3;
      break;
    case 3:
      if (Near(p, point1_)) break;
      line2End_ = p;
      dim->SetLine2End(p);
      step = 5;
      break;
    case 5:
      if (Near(p, centreMode_ ? point1_ : line2End_)) break;
      point2_ = p;
      dim->SetPoint2(p);
      step = 6;
      break;
    case 6:
      // The arc point has to be clear of the last point too; until it is, the dimension stays
      // temporary.
      if (Near(p, point2_)) break;
      dim->SetArcPoint(p);
      dim->UpdateExtents();
      Commit();
      break;
    default: break;
  }
  w->Redraw();
}

void CCmd_DIMANG::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  std::vector<GxMenuItem> items = {{kDimMenuResume, GetLangStr(u"CMD_MENU_RESUME"), false},
                                   {kDimMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false},
                                   {0, {}, false}};
  // The mode can change only before the first point.
  if (step == 1 || step == 2) {
    items.push_back({kMenuCentre, GetLangStr(u"DIMANG_MENU_CENTER"), centreMode_});
    items.push_back({kMenuTwoLines, GetLangStr(u"DIMANG_MENU_4PT"), !centreMode_});
    items.push_back({0, {}, false});
  }
  const int chosen = TrackMenu(items);
  if (chosen == kDimMenuExit) {
    // Choosing the mode already in use falls through and changes nothing, so the current input
    // goes on.
    Exit();
  } else if (chosen == kMenuCentre && !centreMode_ && (step == 1 || step == 2)) {
    // The flag is switched before Start, which reads it for the entity's kind, the first step and
    // the prompt. There is no Finish in between, so the temporary entity is reused.
    centreMode_ = true;
    Start(0);
  } else if (chosen == kMenuTwoLines && centreMode_ && (step == 1 || step == 2)) {
    centreMode_ = false;
    Start(0);
  }
}

void CCmd_DIMANG::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbDimAng* dim = Dimension();
  if (!dim) return;
  const std::u16string x = LengthText(d, p.x), y = LengthText(d, p.y);
  switch (step) {
    case 1: w->SetCursorText(FillTwo(u"C: %s, %s", x, y)); break;
    case 2: w->SetCursorText(FillTwo(u"1 line 1pt: %s, %s", x, y)); break;
    case 4:
      if (centreMode_) {
        w->DrawLine(dc, centre_, p);
        w->DrawPointGlyph(dc, centre_, kDimGlyph);
        w->SetCursorText(FillTwo(u"1: %s, %s", x, y));
      } else {
        w->DrawLine(dc, line1End_, p);
        w->SetCursorText(FillTwo(u"1 line 2pt: %s, %s", x, y));
      }
      break;
    case 3:
      // Two-line mode only: the first line is complete, so it stays fixed while the cursor looks
      // for the start of the second.
      w->DrawLine(dc, line1End_, point1_);
      w->SetCursorText(FillTwo(u"2 line 1pt: %s, %s", x, y));
      break;
    case 5:
      if (centreMode_) {
        w->DrawLine(dc, centre_, point1_);
        w->DrawLine(dc, centre_, p);
        w->DrawPointGlyph(dc, centre_, kDimGlyph);
        w->SetCursorText(FillTwo(u"2: %s, %s", x, y));
      } else {
        w->DrawLine(dc, line1End_, point1_);
        w->DrawLine(dc, line2End_, p);
        w->SetCursorText(FillTwo(u"2 line 2pt: %s, %s", x, y));
      }
      break;
    case 6:
      // Uses the same limit as the click at this step, so a position that a click would refuse is
      // not previewed either.
      if (!Near(p, point2_)) {
        dim->SetArcPoint(p);
        dim->UpdateExtents();
        DrawEntity(dc, dim);
      }
      w->SetCursorText(u"DIM_ARCPOS");
      break;
    default: break;
  }
}
