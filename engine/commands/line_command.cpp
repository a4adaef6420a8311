/*
 * Draws straight lines with one temporary line that follows the cursor. The first click fixes
 * start_; each later one commits the line through AddCurrent, after which a new temporary line
 * starts at the old end in serial mode or waits for a new first point in separate mode. Typed
 * input is turned into a point and goes through ClickAt. The click and the preview share EndPoint,
 * so a line lands where it was shown. The block's reports stay suspended from Start until Finish.
 */
#include "engine/commands/line_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/line.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

constexpr int kLineMenuSerial = 4;
constexpr int kLineMenuSeparate = 5;
constexpr int kLineMenuExit = 1;
constexpr double kEighth = M_PI / 4.0;

}  // namespace

CCmd_LINE::CCmd_LINE(GxWindow* window) : CBaseCmd(kId, u"LINE", u"CMD_LINE", window) {}

bool CCmd_LINE::Start(int mode) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  // Callers pass 1 to 3 for the modes 0 to 2, so 3 selects kContinue. Other values keep the
  // current mode, which the menu relies on when it calls Start(0).
  if (mode >= 1 && mode <= 3) mode_ = mode - 1;
  w->SetMenuOpen(false);
  if (!temp_ && !NewTemporaryLine()) return false;
  // From here the temporary line's setters report nothing; only the commit does.
  temp_->Block()->reportsSuspended = 1;
  step = 1;
  ShowPrompt();
  if (mode_ == kContinue) {
    // The start is already known here, so the first click is skipped and the next one sets the
    // end.
    start_ = w->lastDrawnPoint;
    temp_->SetStart(start_);
    w->SetLastPoint(&start_);
    step = 2;
  }
  return true;
}

void CCmd_LINE::ShowPrompt() {
  const std::u16string menu = GetLangStr(mode_ == kSerial ? u"LINE_MENU_SERIAL" : u"LINE_MENU_SEPARATE");
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_LINE") + u" (" + menu + u")");
}

bool CCmd_LINE::NewTemporaryLine() {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block) return false;
  temp_ = static_cast<GxDbLine*>(AppendTemporary(block, GxDbLine::New(block)));
  return temp_ != nullptr;
}

void CCmd_LINE::Finish(int, int) {
  // Fetched before the temporary line is removed, because the reports still have to be switched on
  // again afterwards.
  GxDbBlock* block = temp_ ? temp_->Block() : Owner()->CurrentBlock();
  // A committed line stays whatever ended the command; only a line still under
  // the cursor goes.
  RemoveTemporary(temp_);
  temp_ = nullptr;
  if (!finishing && mode_ == kContinue) mode_ = kSerial;
  if (block) block->reportsSuspended = 0;
}

CGePoint CCmd_LINE::EndPoint(const CGePoint& p, bool ctrl) const {
  const CGePoint& s = start_;
  if (ctrl) {
    const double dx = p.x - s.x;
    const double dy = p.y - s.y;
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * M_PI;
    // Rounds to the nearest eighth of a turn. The remainder folds 8 onto 0: 350 degrees gives
    // 7.78, rounds to 8 and becomes sector 0, horizontal. The angle was made non-negative above,
    // so the sector is too.
    const int sector = static_cast<int>(std::lround(a / kEighth)) % 8;
    const bool wide = std::fabs(dx) >= std::fabs(dy);
    switch (sector) {
      case 0: case 4: return {p.x, s.y};
      case 2: case 6: return {s.x, p.y};
      // Diagonals take the smaller offset for both axes. From (100, 100) to (187, 150) the offsets
      // are 87 and 50, so the end is (150, 150).
      case 1: case 5: return wide ? CGePoint{s.x + dy, p.y} : CGePoint{p.x, s.y + dx};
      // Sectors 3 and 7, where x and y run in opposite directions, hence the minus signs: a cursor
      // at (40, 170) gives (40, 160).
      default: return wide ? CGePoint{s.x - dy, p.y} : CGePoint{p.x, s.y - dx};
    }
  }
  if (mode_ == kContinue) {
    // The click supplies just the distance. From (130, 140) along direction (3, 4), a click at
    // (230, 140) is 100 away and ends the line at (190, 220).
    const double d = s.DistanceTo(p);
    const double dir = Owner()->lastDirection;
    return {s.x + d * std::cos(dir), s.y + d * std::sin(dir)};
  }
  return p;
}

void CCmd_LINE::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool ctrl) {
  GxWindow* w = Owner();
  if (!temp_) return;
  if (step == 1) {
    temp_->SetStart(point);
    start_ = point;
    w->SetLastPoint(&point);
    step = 2;
    return;
  }
  if (step != 2) return;
  const CGePoint end = EndPoint(point, ctrl);
  temp_->SetEndPoint(end);
  AddCurrent();
  // Once an exit is requested temp_ points at the committed line, and setting its start would move
  // finished work.
  if (!ExitRequested()) {
    if (mode_ == kSeparate) {
      step = 1;
    } else {
      temp_->SetStart(end);
      start_ = end;
      w->SetLastPoint(&end);
    }
  }
  w->Redraw();
}

void CCmd_LINE::AddCurrent() {
  GxWindow* w = Owner();
  const CGePoint a{temp_->x1, temp_->y1};
  const CGePoint b{temp_->x2, temp_->y2};
  // Kept in the window rather than in the command, where continue mode reads them back in a later
  // run.
  w->lastDirection = std::atan2(b.y - a.y, b.x - a.x);
  w->lastDrawnPoint = b;
  CommitTemporary(*w, temp_);
  if (mode_ != kContinue && !w->SingleEntityDrawing()) {
    NewTemporaryLine();
  } else {
    // The added line stays the command's pointer; Finish keeps it.
    Exit();
  }
}

void CCmd_LINE::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  // After the first point a bare number is a length, so a point must show itself by a comma, an
  // angle sign or @.
  const bool pointSyntax = text.find_first_of(u",<@") != std::u16string_view::npos;
  if (step == 1 || pointSyntax) {
    CGePoint p;
    if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
    return;
  }
  if (step != 2) return;
  const double d = CQvStr::ToDouble(text);
  // Written as a negated test so that NaN is refused along with zero and negative lengths.
  if (!(d > 0)) return;
  GxPixel px;
  CGePoint cursor;
  w->GetCursorPos(px, cursor);
  // The length runs toward the cursor: from (40, 20) with the cursor at (40, 200), 50 gives (40,
  // 70).
  const double dir = std::atan2(cursor.y - start_.y, cursor.x - start_.x);
  ClickAt({start_.x + d * std::cos(dir), start_.y + d * std::sin(dir)});
}

void CCmd_LINE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (w->SingleEntityDrawing()) {
    Exit();
    return;
  }
  const int chosen = ShowCommandMenu(*w, {{kLineMenuSerial, GetLangStr(u"LINE_MENU_SERIAL"), mode_ == kSerial},
                                          {kLineMenuSeparate, GetLangStr(u"LINE_MENU_SEPARATE"), mode_ == kSeparate},
                                          {0, {}, false},
                                          {kLineMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}});
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kLineMenuExit) {
    Exit();
  } else if (chosen == kLineMenuSerial && mode_ != kSerial) {
    // The chain goes on from the current start point.
    mode_ = kSerial;
    w->SetMenuOpen(false);
    ShowPrompt();
  } else if (chosen == kLineMenuSeparate && mode_ != kSeparate) {
    mode_ = kSeparate;
    w->SetMenuOpen(false);
    // Mode 0 keeps kSeparate, and the present temporary line is reused; its old start is dropped
    // by going back to step 1.
    Start(0);
  }
}

void CCmd_LINE::OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel, bool, bool ctrl, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (step == 1) {
    w->SetCursorText(PointLabel(d, point));
    return;
  }
  if (step != 2 || !temp_) return;
  const CGePoint end = EndPoint(point, ctrl);
  temp_->SetEndPoint(end);
  w->DrawPointGlyph(dc, start_, 2);
  w->SetCursorText(SegmentLabel(d, start_, end));
  DrawEntity(dc, temp_);
}
