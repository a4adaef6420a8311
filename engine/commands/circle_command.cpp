/*
 * Draws circles interactively by moving one temporary circle through numbered steps and committing
 * it when the last pick is valid. Centre and radius uses steps 1 and 2, two points use 3 and 4,
 * and three points use 3 to 5. Start sets the first step, clicks and typed text advance it, and
 * mouse moves only reshape the temporary circle for preview. After a commit the steps begin again,
 * while mode and centre stay in the object and serve the next run.
 */
#include "engine/commands/circle_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/circle.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_arc.h"
#include "shared/util/qv_str.h"

namespace {

// These three ids must stay consecutive and in the order of Mode, because the menu handler
// subtracts the first to get the mode: 5 - 4 = 1, two points. The exit id has to stay outside that
// range.
constexpr int kCircleMenuCentre = 4;
constexpr int kCircleMenuTwo = 5;
constexpr int kCircleMenuThree = 6;
constexpr int kCircleMenuExit = 1;

const char16_t* CircleModeKey(int mode) {
  switch (mode) {
    case CCmd_CIRCLE::kTwoPoints: return u"CIRCLE_MENU_2P";
    case CCmd_CIRCLE::kThreePoints: return u"CIRCLE_MENU_3P";
    default: return u"CIRCLE_MENU_CR";
  }
}

// Fills only the first %s. A text without one comes back unchanged and the argument is dropped.
std::u16string WithArgument(std::u16string text, std::u16string_view argument) {
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace

CCmd_CIRCLE::CCmd_CIRCLE(GxWindow* window) : GxEntityDrawingCommand(kId, u"CIRC", u"CMD_CIRCLE", window) {}

// The cast is unchecked and relies on this class handing nothing but circles to the base class. A
// null temporary stays null, which the input handlers test for.
GxDbCircle* CCmd_CIRCLE::TemporaryCircle() const { return static_cast<GxDbCircle*>(temp_); }

bool CCmd_CIRCLE::Start(int mode) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  // Callers count modes from one, so 2 becomes kTwoPoints (1). Any other value, 0 included, keeps
  // the mode of the last run.
  if (mode >= 1 && mode <= 3) mode_ = mode - 1;
  w->SetMenuOpen(false);
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbCircle::New(block))) return false;
  const std::u16string modeText = GetLangStr(CircleModeKey(mode_));
  w->SetCmdPrompt(GetLangStr(u"CMD_CIRCLE") + u" (" + modeText + u")");
  w->CmdwinPrint(GetLangStr(u"CIRCLE_MODE") + u"  " + modeText);
  step = FirstStep();
  if (mode_ == kCentreRadius) {
    // centre_ survives from the previous circle and is offered here as the default.
    const std::u16string at = TrimmedDecimals(centre_.x, 4) + u"," + TrimmedDecimals(centre_.y, 4);
    w->CmdwinPrint(WithArgument(GetLangStr(u"CIRCLE_CENTER"), at));
  } else {
    w->CmdwinPrint(GetLangStr(u"CIRCLE_1P"));
  }
  return true;
}

// The tolerance is a square and not a disc: at a scale of 0.5 it is 1 unit, so a point off by 1 in
// both x and y still counts as near.
bool CCmd_CIRCLE::NearPick(const CGePoint& a, const CGePoint& b) const {
  const double e = 2 * Owner()->Scale();
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e;
}

void CCmd_CIRCLE::AddCurrent() {
  // The block is read before the commit takes over the temporary, so that the replacement circle
  // is created in the same block. Callers must have checked that the temporary exists.
  GxDbBlock* block = temp_->Block();
  if (CommitCurrent(GxDbCircle::New(block))) step = FirstStep();
}

void CCmd_CIRCLE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbCircle* c = TemporaryCircle();
  if (!c) return;
  switch (step) {
    case 1:
      centre_ = p;
      w->SetLastPoint(&p);
      c->SetCenter(p);
      step = 2;
      break;
    case 2: {
      const double r = centre_.DistanceTo(p);
      // A click exactly on the centre is ignored, and the command goes on waiting at step 2.
      if (r > 0) {
        c->SetRadius(r);  // false also when the rubber band set the same radius
        AddCurrent();
      }
      break;
    }
    case 3:
      first_ = p;
      w->SetLastPoint(&p);
      step = 4;
      w->Redraw();
      break;
    case 4:
      second_ = p;
      w->SetLastPoint(&p);
      if (mode_ == kTwoPoints) {
        const double r = first_.DistanceTo(second_) / 2;
        // Picks that nearly coincide make no circle. The step stays 4, so the next click simply
        // replaces second_.
        if (r > GxDbCircle::kMinRadius) {
          c->SetCenter({(first_.x + second_.x) / 2, (first_.y + second_.y) / 2});
          c->SetRadius(r);
          AddCurrent();
        }
      } else {
        step = 5;
        w->Redraw();
      }
      break;
    case 5: {
      // Tested before third_ is stored, so a repeated click on an earlier point changes nothing.
      if (NearPick(p, first_) || NearPick(p, second_)) break;
      third_ = p;
      w->SetLastPoint(&p);
      CGeArc through;
      if (!through.SetBy3Points(first_, second_, third_)) break;  // collinear: wait
      c->SetCenter(through.Centre());
      c->SetRadius(through.radius);
      AddCurrent();
      break;
    }
    default: break;
  }
}

void CCmd_CIRCLE::OnText(std::u16string_view text) {
  if (step == 2) {
    // A comma, < or @ marks point input, which is no radius, so 3,3 is refused whole and not
    // converted.
    if (text.find_first_of(u",<@") != std::u16string_view::npos) return;
    const double r = CQvStr::ToDouble(text);
    // Written as a negation so that NaN fails too; infinity passes r > 0 and needs the second
    // test.
    if (!(r > 0) || !std::isfinite(r)) return;
    if (GxDbCircle* c = TemporaryCircle()) {
      c->SetRadius(r);
      AddCurrent();
    }
    return;
  }
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_CIRCLE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{kCircleMenuCentre, GetLangStr(u"CIRCLE_MENU_CR"), mode_ == kCentreRadius},
                                          {kCircleMenuTwo, GetLangStr(u"CIRCLE_MENU_2P"), mode_ == kTwoPoints},
                                          {kCircleMenuThree, GetLangStr(u"CIRCLE_MENU_3P"), mode_ == kThreePoints},
                                          {0, {}, false},
                                          {kCircleMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}});
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kCircleMenuExit) {
    Exit();
    return;
  }
  // Choosing the current mode again does nothing, which keeps the picks made so far.
  if (chosen >= kCircleMenuCentre && chosen <= kCircleMenuThree && chosen - kCircleMenuCentre != mode_) {
    mode_ = chosen - kCircleMenuCentre;
    // Mode 0 makes Start keep the mode_ set above. Passing mode_ itself would be off by one, as
    // Start counts from one.
    Start(0);
  }
}

void CCmd_CIRCLE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbCircle* c = TemporaryCircle();
  if (!c) return;
  switch (step) {
    case 1: w->SetCursorText(u"C: " + PointLabel(d, p)); break;
    case 2: {
      double r = centre_.DistanceTo(p);
      // Keeps the preview's radius positive while the cursor is still on the centre.
      if (r == 0) r = 1;
      c->SetRadius(r);
      w->DrawLine(dc, centre_, p);
      w->DrawPointGlyph(dc, centre_, 2);
      w->SetCursorText(u"R=" + LengthText(d, r));
      DrawEntity(dc, c);
      break;
    }
    case 3: w->SetCursorText(u"P1: " + PointLabel(d, p)); break;
    case 4:
      w->DrawLine(dc, first_, p);
      w->DrawPointGlyph(dc, first_, 2);
      if (mode_ == kTwoPoints) {
        const double r = first_.DistanceTo(p) / 2;
        if (r > GxDbCircle::kMinRadius) {
          c->SetCenter({(first_.x + p.x) / 2, (first_.y + p.y) / 2});
          c->SetRadius(r);
          DrawEntity(dc, c);
        }
        // Reads the radius from the circle, so when the cursor is too close to the first point the
        // label shows the last radius that was accepted.
        w->SetCursorText(u"P2: " + PointLabel(d, p) + u" [ R=" + LengthText(d, c->radius) + u" ]");
      } else {
        w->SetCursorText(u"P2: " + PointLabel(d, p));
      }
      break;
    case 5: {
      CGeArc through;
      // While the cursor is in line with the first two points there is no circle, so nothing is
      // drawn and the cursor text is not updated.
      if (!through.SetBy3Points(first_, second_, p)) break;
      c->SetCenter(through.Centre());
      c->SetRadius(through.radius);
      w->DrawLine(dc, first_, second_);
      w->DrawLine(dc, second_, p);
      w->DrawLine(dc, p, first_);
      w->DrawPointGlyph(dc, first_, 2);
      w->DrawPointGlyph(dc, second_, 2);
      w->SetCursorText(u"P3: " + PointLabel(d, p) + u" [ R=" + LengthText(d, through.radius) + u" ]");
      DrawEntity(dc, c);
      break;
    }
    default: break;
  }
}
