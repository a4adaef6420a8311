/*
 * Places rays and construction lines interactively as a state machine on `step`: 1 and 2 take a
 * shared base point and then directions, 11 places lines at a fixed angle, 21 and 22 take a base
 * point and a direction per line. Start picks the first step from mode_ and sets up a temporary
 * line, which mouse and typed input then shape. AddCurrent commits that line and offers a fresh
 * one in its place, so whatever must carry over lives in base_, angle_ and ray_ and is copied on
 * again. The right-button menu changes these settings and re-enters through Start(0).
 */
#include "engine/commands/xline_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/xline.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// OnRButtonDown compares the menu's answer with these ids. They must stay above 0: separators
// carry 0, and a negative answer means nothing was chosen.
constexpr int kXlineMenuBase = 4;
constexpr int kXlineMenuAngle = 6;
constexpr int kXlineMenuSeparate = 7;
constexpr int kXlineMenuRay = 8;
constexpr int kXlineMenuExit = 1;

const char16_t* AngleUnitKey(int kind) {
  switch (kind) {
    case 0: return u"AUNIT_DEGREE";
    case 1: return u"AUNIT_DMS";
    case 2: return u"AUNIT_GRAD";
    case 3: return u"AUNIT_RADIAN";
    case 4: return u"AUNIT_SURVEY";
    default: return nullptr;
  }
}

std::unique_ptr<GxDbEntity> NewLine(GxDbBlock* block, bool ray) {
  auto line = GxDbXline::New(block);
  line->ray = ray ? 1 : 0;
  return line;
}

}  // namespace

CCmd_XLINE::CCmd_XLINE(GxWindow* window) : GxEntityDrawingCommand(kId, u"XLINE", u"CMD_XLINE", window) {}

// The cast is unchecked, so temp_ may only ever hold what NewLine made. It gives null while there
// is no temporary.
GxDbXline* CCmd_XLINE::Line() const { return static_cast<GxDbXline*>(temp_); }

// Modes 1 to 3 select the Mode value one below them, 4 and 5 only switch rays on or off and start
// nothing, 1000 and above start with the ray flag forced. 0 keeps all settings, which the menu
// relies on.
bool CCmd_XLINE::Start(int mode) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  if (mode >= 1 && mode <= 3) mode_ = mode - 1;
  if (mode == 4 || mode == 5) {
    ray_ = mode == 4;
    return false;
  }
  if (mode == 1000) ray_ = false;
  if (mode > 1000) ray_ = true;
  w->SetMenuOpen(false);
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !EnsureTemporary(NewLine(block, ray_))) return false;
  // Applied to whichever line is the temporary by now, so it agrees with ray_ even if that is not
  // the one just made.
  Line()->SetRay(ray_);
  std::u16string modeText;
  switch (mode_) {
    case kBasepoint:
      step = 1;
      modeText = GetLangStr(u"XLINE_MENU_BASE");
      ShowCrosshair();
      break;
    case kAngle:
      step = 11;
      modeText = GetLangStr(u"XLINE_MENU_ANG");
      break;
    default:
      step = 21;
      modeText = GetLangStr(u"XLINE_MENU_SEP");
      break;
  }
  const std::u16string title = GetLangStr(ray_ ? u"CMD_RAY" : u"CMD_XLINE");
  if (mode_ == kAngle) {
    // Needed up front: in step 11 mouse moves shift only the base point, so the preview would
    // otherwise lack the fixed angle.
    Line()->SetAngle(angle_);
    const GxDrawing* d = w->GetDrawing();
    w->SetCmdPrompt(title + u" (" + modeText + u" " + (d ? d->FormatAngle(angle_) : std::u16string()) + u")");
    HideCrosshair();
  } else {
    w->SetCmdPrompt(title + u" (" + modeText + u")");
  }
  first_ = true;
  return true;
}

void CCmd_XLINE::Finish(int code, int mode) {
  ShowCrosshair();
  GxEntityDrawingCommand::Finish(code, mode);
}

// The angle, base point and block are read before CommitCurrent takes the line. Callers must fetch
// Line() again afterwards, and only when this returns true.
bool CCmd_XLINE::AddCurrent() {
  GxWindow* w = Owner();
  GxDbXline* line = Line();
  w->lastDirection = line->angle;
  w->lastDrawnPoint = {line->bx, line->by};
  first_ = true;
  return CommitCurrent(NewLine(line->Block(), ray_));
}

void CCmd_XLINE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbXline* line = Line();
  if (!line) return;
  switch (step) {
    case 1: case 21:
      line->SetBasePoint(p);
      base_ = p;
      w->SetLastPoint(&p);
      step = step == 1 ? 2 : 22;
      HideCrosshair();
      break;
    case 2:
      angle_ = base_.AngleTo(p);
      line->SetAngle(angle_);
      // The replacement line knows nothing of the shared point; with it set, the next pick gives
      // another line through base_.
      if (AddCurrent()) Line()->SetBasePoint(base_);
      break;
    case 11:
      base_ = p;
      line->SetBasePoint(p);
      line->SetAngle(angle_);
      if (AddCurrent()) {
        // Clearing first_ after the commit, which sets it, makes the next typed number an offset
        // from base_.
        Line()->SetAngle(angle_);
        first_ = false;
      }
      break;
    case 22:
      angle_ = base_.AngleTo(p);
      line->SetAngle(angle_);
      // Nothing is copied to the next line, since steps 21 and 22 set both its base point and its
      // angle.
      AddCurrent();
      step = 21;
      ShowCrosshair();
      break;
    default: break;
  }
}

// On failure `direction` keeps its old value, so callers can pass a variable they still need.
bool CCmd_XLINE::TypedDirection(std::u16string_view text, double& direction) const {
  const GxDrawing* d = Owner()->GetDrawing();
  // The parser already applies the drawing's base angle and sense.
  double v = 0.0;
  if (!d || !d->ParseAngle(text, v) || !std::isfinite(v)) return false;
  direction = v;
  return true;
}

void CCmd_XLINE::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  GxDbXline* line = Line();
  if (!line) return;
  CGePoint p;
  // Step 11 wants a point only until the first line is placed; after that the same text is read as
  // a distance.
  if (step == 1 || step == 21 || (step == 11 && first_)) {
    if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
    return;
  }
  if (step == 2 || step == 22) {
    // Step 2 tries the text as a point before trying it as an angle; step 22 takes an angle only.
    if (step == 2 && w->ParsePointInput(text, p, true, false)) {
      ClickAt(p);
      return;
    }
    double direction = 0.0;
    if (!TypedDirection(text, direction)) return;
    angle_ = direction;
    line->SetAngle(angle_);
    const bool goesOn = AddCurrent();
    if (step == 2) {
      if (goesOn) Line()->SetBasePoint(base_);
    } else {
      step = 21;
      ShowCrosshair();
    }
    return;
  }
  if (step == 11) {
    // An offset from the line placed last: positive to the right of its direction.
    const double d = CQvStr::ToDouble(text);
    // An offset of zero would lay the new line exactly over the last one.
    if (d == 0 || !std::isfinite(d)) return;
    const double side = angle_ - M_PI / 2;
    // At angle 0, `side` is -pi/2, so an offset of 5 moves the base from (0,0) to (0,-5). base_
    // itself moves, so a second 5 leads to (0,-10).
    base_ = {base_.x + d * std::cos(side), base_.y + d * std::sin(side)};
    line->SetBasePoint(base_);
    line->SetAngle(angle_);
    if (AddCurrent()) {
      Line()->SetAngle(angle_);
      first_ = false;
    }
  }
}

// Repeats until a valid angle is entered or the prompt is cancelled; cancelling returns false with
// angle_ unchanged.
bool CCmd_XLINE::InputAngle() {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  bool accepted = false;
  for (;;) {
    // Built anew on each pass, so after a refused entry the prompt offers the stored angle again.
    GxValueRequest r;
    r.title = GetLangStr(u"CMD_XLINE");
    const char16_t* unit = d ? AngleUnitKey(d->angleUnit) : nullptr;
    r.prompt = GetLangStr(u"XLINE_ANG_PROMPT") + u" (" + (unit ? GetLangStr(unit) : std::u16string()) + u")";
    r.text = d ? d->FormatAngle(angle_) : std::u16string();
    w->PlacePromptAtCursor(r);
    if (!ValueInputService().Ask(r)) break;
    double direction = 0.0;
    // Both limits are exclusive: a direction of exactly 2 pi is refused.
    if (TypedDirection(std::u16string_view(r.text).substr(0, 62), direction) && direction > -2 * M_PI &&
        direction < 2 * M_PI) {
      angle_ = direction;
      accepted = true;
      break;
    }
    w->MsgBox(GetLangStr(u"INVALID_VALUE"), gx::kMbOk | gx::kMbIconWarning);
  }
  w->Redraw();
  w->TakeFocus();
  return accepted;
}

void CCmd_XLINE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items = {{kXlineMenuBase, GetLangStr(u"XLINE_MENU_BASE"), mode_ == kBasepoint},
                                   {kXlineMenuAngle, GetLangStr(u"XLINE_MENU_ANG"), mode_ == kAngle}};
  // With one line per run, Separate would give the same result as Basepoint.
  if (!w->SingleEntityDrawing())
    items.push_back({kXlineMenuSeparate, GetLangStr(u"XLINE_MENU_SEP"), mode_ == kSeparate});
  items.push_back({0, {}, false});
  items.push_back({kXlineMenuRay, GetLangStr(u"XLINE_MENU_RAY"), ray_});
  items.push_back({0, {}, false});
  items.push_back({kXlineMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen < 0) w->SetMenuOpen(false);
  switch (chosen) {
    case kXlineMenuExit: Exit(); return;
    case kXlineMenuBase:
      mode_ = kBasepoint;
      Start(0);
      return;
    case kXlineMenuAngle:
      // The mode changes only once an angle is accepted, so cancelling leaves the current run at
      // its step.
      if (InputAngle()) {
        mode_ = kAngle;
        Start(0);
      }
      return;
    case kXlineMenuSeparate:
      mode_ = kSeparate;
      Start(0);
      return;
    case kXlineMenuRay:
      ray_ = !ray_;
      if (GxDbXline* line = Line()) line->SetRay(ray_);
      // Restarting refreshes the prompt title, but also returns to the mode's first step, so a
      // base point already picked must be given again.
      Start(0);
      return;
    default: return;
  }
}

void CCmd_XLINE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbXline* line = Line();
  if (!line || !d) return;
  switch (step) {
    case 1: case 21: w->SetCursorText(PointLabel(d, p)); return;
    case 2: case 22:
      // The preview overwrites angle_ itself, so a later run in mode Angle starts from the last
      // direction shown here.
      angle_ = base_.AngleTo(p);
      line->SetAngle(angle_);
      w->DrawPointGlyph(dc, base_, 2);
      w->SetCursorText(u"A=" + d->FormatAngle(angle_));
      break;
    case 11:
      // Only the previewed line follows the cursor; base_ stays at the last placed line, from
      // which the distance below is measured.
      line->SetBasePoint(p);
      if (first_) {
        w->SetCursorText(PointLabel(d, p));
      } else {
        w->DrawPointGlyph(dc, base_, 2);
        w->DrawLine(dc, base_, p);
        // Positive to the right of the direction, as the typed offset.
        const double dist = (p.x - base_.x) * std::sin(angle_) - (p.y - base_.y) * std::cos(angle_);
        w->SetCursorText(PointLabel(d, p) + u"  D=" + LengthText(d, dist));
      }
      break;
    default: return;
  }
  DrawEntity(dc, line);
  if (CrosshairHidden()) w->DrawPointGlyph(dc, p, static_cast<int>(2 * w->PickBoxSize() / w->Scale()));
}
