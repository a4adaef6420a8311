/*
 * Draws arcs interactively in six input modes, driven by a step number. Start sets the first step
 * for the mode, clicks store points and move the step on, and ArcForStep turns the stored points
 * plus the newest one into an arc. Mouse moves and the finishing click both use ArcForStep, so the
 * preview matches what gets added. AddCurrent commits the arc and begins the next round, and typed
 * text either gives a value for the current step or is passed on as a click.
 */
#include "engine/commands/arc_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/arc.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// Mode m has the menu id 101 + m, so the modes take 101 to 106 and stay clear of the exit id.
constexpr int kArcMenuFirst = 101;
constexpr int kArcMenuExit = 1;
constexpr double kMinBulge = 1e-4;

// Indexed by mode_, so the order must follow the Mode enum.
constexpr const char16_t* kArcModeKeys[] = {u"ARC_MENU_SIE", u"ARC_MENU_SEI", u"ARC_MENU_SEC",
                                            u"ARC_MENU_SED", u"ARC_MENU_CSE", u"ARC_MENU_CONT"};

void PutArc(GxDbArc* target, const CGeArc& a) {
  target->SetCenter(a.Centre());
  target->SetRadius(a.radius);
  target->SetStartAngle(a.start);
  target->SetSweep(a.sweep);
}

}  // namespace

CCmd_ARC::CCmd_ARC(GxWindow* window) : GxEntityDrawingCommand(kId, u"ARC", u"CMD_ARC", window) {}

GxDbArc* CCmd_ARC::TemporaryArc() const { return static_cast<GxDbArc*>(temp_); }

// Modes 1 to 6 select mode_ 0 to 5. Another value, such as the 0 used for restarts, keeps the mode
// that is set.
bool CCmd_ARC::Start(int mode) {
  GxWindow* w = Owner();
  if (mode >= 1 && mode <= 6) mode_ = mode - 1;
  w->SetMenuOpen(false);
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbArc::New(block))) return false;
  w->SetCmdPrompt(GetLangStr(u"CMD_ARC") + u" (" + GetLangStr(kArcModeKeys[mode_]) + u")");
  // The start-first modes begin at step 1 and the centre mode at 21. The continuing mode begins at
  // 30, which is already its finishing step, since its start point and direction come from the
  // window.
  step = mode_ <= kStartEndDirection ? 1 : (mode_ == kCentreStartEnd ? 21 : 30);
  return true;
}

// Changes no state, so it can run on each mouse move. Steps that still collect points give false.
bool CCmd_ARC::ArcForStep(const CGePoint& p, bool shift, bool ctrl, CGeArc& a) const {
  const double e = 2 * Owner()->Scale();
  switch (step) {
    case 3:
      // An end point within twice the window scale of the start, on both axes, is refused as too
      // close.
      if (std::fabs(p.x - first_.x) <= e && std::fabs(p.y - first_.y) <= e) return false;
      return a.SetBy3Points(first_, second_, p);
    // The end was clicked before the middle in this mode, so the newest point goes in as the
    // second of the three.
    case 13: return a.SetBy3Points(first_, p, third_);
    case 14: return a.SetByChordOffset(first_, third_, p, shift);
    case 15: return a.SetByStartDirection(first_, std::atan2(p.y - first_.y, p.x - first_.x), third_);
    case 23: return a.SetByCenter(first_, second_, p, shift);
    case 30: {
      GxWindow* w = Owner();
      double dir = w->lastDirection;
      // The modifiers turn the stored direction: from 0, Ctrl gives pi/2, Shift gives pi, and both
      // together give -pi/2. The combined case must be tested first, or Ctrl alone would catch it.
      if (ctrl && shift) dir -= M_PI / 2;
      else if (ctrl) dir += M_PI / 2;
      else if (shift) dir += M_PI;
      return a.SetByStartDirection(w->lastDrawnPoint, NormalizeAngle(dir), p);
    }
    default: return false;
  }
}

// The end tangent and end point are left in the window, where step 30 picks them up to continue
// from this arc. The new arc handed to CommitCurrent is meant for the next round, which starts
// only when that call returns true.
void CCmd_ARC::AddCurrent(const CGeArc& a, const CGePoint& mark) {
  GxWindow* w = Owner();
  GxDbArc* arc = TemporaryArc();
  PutArc(arc, a);
  w->lastDirection = a.GetEndTangent();
  w->lastDrawnPoint = a.EndPoint();
  GxDbBlock* block = arc->Block();
  const bool goesOn = CommitCurrent(GxDbArc::New(block));
  w->SetLastPoint(&mark);
  if (goesOn) {
    Start(0);
    // Set again after the restart, so that the next round begins with this mark as the last point.
    w->SetLastPoint(&mark);
  }
}

void CCmd_ARC::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool ctrl) {
  GxWindow* w = Owner();
  if (!TemporaryArc()) return;
  CGeArc a;
  switch (step) {
    case 1:
      first_ = p;
      w->SetLastPoint(&p);
      step = mode_ == kStartMiddleEnd ? 2 : 12;
      w->Redraw();
      return;
    case 2:
      second_ = p;
      w->SetLastPoint(&p);
      step = 3;
      w->Redraw();
      return;
    case 12:
      third_ = p;
      // Start-end-middle (1) goes to 13, start-end-centre (2) to 14 and start-end-direction (3) to
      // 15.
      step = 12 + mode_;  // 13, 14 or 15
      w->Redraw();
      return;
    case 21:
      first_ = p;
      step = 22;
      return;
    case 22:
      second_ = p;
      step = 23;
      return;
    default: break;
  }
  // Points that define no arc leave the step and the stored points as they are, so the user can
  // simply click again.
  if (!ArcForStep(p, shift, ctrl, a)) return;
  if (step == 3) third_ = p;
  // The mark is the clicked point in steps 3 and 30 and the stored end in 13 to 15. In step 23 it
  // is the computed end of the arc, since the click need not lie on it.
  const CGePoint mark = step == 3 ? p : (step == 23 ? a.EndPoint() : (step == 30 ? p : third_));
  if (step == 3) w->SetLastPoint(&p);
  AddCurrent(a, mark);
}

double CCmd_ARC::TypedDirection(std::u16string_view text, bool& ok) const {
  const GxDrawing* d = Owner()->GetDrawing();
  double v = 0.0;
  // The parser already turns the typed value into a direction with the drawing's
  // base angle and sense.
  ok = d && d->ParseAngle(text, v) && std::isfinite(v);
  return ok ? v : 0.0;
}

// Step 14 takes a letter, an equals sign and a value, and step 15 takes a direction. Both return
// without trying the text as a point; the other steps read it as one.
void CCmd_ARC::OnText(std::u16string_view text) {
  CGeArc a;
  if (step == 14) {
    if (text.size() < 3 || text[1] != u'=') return;
    // Lower-case letters are raised by the fixed distance of 32, so "r=5" and "R=5" do the same.
    const char16_t letter = text[0] >= u'a' ? static_cast<char16_t>(text[0] - 32) : text[0];
    const std::u16string_view value = text.substr(2);
    const double v = CQvStr::ToDouble(value);
    if (!std::isfinite(v)) return;
    bool made = false;
    switch (letter) {
      // The sign of a typed radius is passed on as a flag: "R=-5" gives radius 5 with the flag
      // true.
      case u'R': made = a.SetByEndsAndRadius(first_, third_, std::fabs(v), v < 0, false); break;
      case u'A': {
        bool ok = false;
        const double angle = TypedDirection(value, ok);
        CGePoint centre;
        made = ok && angle != 0 && a.SetByEndsAndAngle(first_, third_, angle, centre);
        break;
      }
      case u'H': made = a.SetByHeight(first_, third_, v); break;
      // A bulge close to zero would be a straight line, so it is refused.
      case u'B': made = std::fabs(v) > kMinBulge && a.SetByBulge(first_, v, third_); break;
      default: break;
    }
    if (made) AddCurrent(a, third_);
    return;
  }
  if (step == 15) {
    bool ok = false;
    const double dir = TypedDirection(text, ok);
    if (ok && a.SetByStartDirection(first_, dir, third_)) AddCurrent(a, third_);
    return;
  }
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_ARC::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  for (int m = 0; m < 6; ++m) items.push_back({kArcMenuFirst + m, GetLangStr(kArcModeKeys[m]), m == mode_});
  items.push_back({0, {}, false});
  items.push_back({kArcMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kArcMenuExit) {
    Exit();
    return;
  }
  // Picking the mode already in use changes nothing and keeps the points entered so far.
  if (chosen >= kArcMenuFirst && chosen < kArcMenuFirst + 6 && chosen - kArcMenuFirst != mode_) {
    mode_ = chosen - kArcMenuFirst;
    // 0 keeps the mode just assigned; the restart resets the step, and the points of the old mode
    // are overwritten as new ones come in.
    Start(0);
  }
}

// The point-collecting steps only label the cursor and draw guide lines, then return. The
// finishing steps put the trial arc on the temporary entity and draw that.
void CCmd_ARC::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool shift, bool ctrl, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbArc* arc = TemporaryArc();
  if (!arc || !d) return;
  auto length = [d](double v) { return LengthText(d, v); };
  auto sweep = [d](double v) { return d->FormatAngle(v, -1, false); };
  switch (step) {
    case 1: w->SetCursorText(u"S: " + PointLabel(d, p)); return;
    case 2:
      w->DrawPointGlyph(dc, first_, 2);
      w->DrawLine(dc, first_, p);
      w->SetCursorText(u"I: " + PointLabel(d, p));
      return;
    case 12:
      w->DrawLine(dc, first_, p);
      w->SetCursorText(u"E: " + PointLabel(d, p) + u" [ L=" + length(first_.DistanceTo(p)) + u" ]");
      return;
    case 21: w->SetCursorText(u"C: " + PointLabel(d, p)); return;
    case 22:
      w->DrawLine(dc, first_, p);
      w->DrawPointGlyph(dc, first_, 2);
      w->SetCursorText(u"S: " + PointLabel(d, p) + u" [ R=" + length(first_.DistanceTo(p)) + u" ]");
      return;
    default: break;
  }
  // Drawn before the arc is computed, so the chord stays visible even where the cursor gives no
  // arc.
  if (step == 13 || step == 14 || step == 15) w->DrawLine(dc, first_, third_);
  if (step == 23) {
    w->DrawLine(dc, first_, second_);
    w->DrawPointGlyph(dc, first_, 2);
  }
  CGeArc a;
  if (!ArcForStep(p, shift, ctrl, a)) return;
  PutArc(arc, a);
  switch (step) {
    case 3:
      w->DrawLine(dc, first_, second_);
      w->DrawLine(dc, second_, p);
      w->SetCursorText(u"E: " + PointLabel(d, p) + u" [ R=" + length(a.radius) + u"  A=" + sweep(a.sweep) + u" ]");
      break;
    case 13:
      w->DrawLine(dc, first_, p);
      w->DrawLine(dc, p, third_);
      w->SetCursorText(u"R=" + length(a.radius) + u"  A=" + sweep(a.sweep));
      break;
    case 14: {
      // The top is the arc's point at half the sweep, and H is its distance from the middle of the
      // chord. With radius 5 and a sweep of pi, H is 5. A negative sweep shows R and H as
      // negative.
      const double mid = a.start + a.sweep / 2;
      const CGePoint top{a.cx + a.radius * std::cos(mid), a.cy + a.radius * std::sin(mid)};
      const CGePoint chordMid{(first_.x + third_.x) / 2, (first_.y + third_.y) / 2};
      const double sign = a.sweep < 0 ? -1.0 : 1.0;
      w->DrawLine(dc, top, a.Centre());
      w->SetCursorText(u"R=" + length(sign * a.radius) + u"  A=" + sweep(a.sweep) + u"  H=" +
                       length(sign * chordMid.DistanceTo(top)));
      break;
    }
    case 15: {
      w->DrawLine(dc, first_, p);
      // The angle between the chord and the direction, folded into [0, pi].
      double chordAngle = AngleAtVertex(third_, first_, p);
      // For example, 3pi/2 is shown as pi/2.
      if (chordAngle > M_PI) chordAngle = 2 * M_PI - chordAngle;
      w->SetCursorText(u"D=" + d->FormatAngle(first_.AngleTo(p), -1, true) + u" (" + sweep(chordAngle) + u")  R=" +
                       length(a.radius) + u"  A=" + sweep(a.sweep) + u"  L=" +
                       length(std::fabs(a.sweep) * a.radius));
      break;
    }
    // Steps 23 and 30 end up here.
    default:
      if (step == 30) w->DrawLine(dc, w->lastDrawnPoint, p);
      else w->DrawLine(dc, first_, p);
      w->SetCursorText(u"A=" + sweep(a.sweep) + u"  L=" + length(std::fabs(a.sweep) * a.radius));
      break;
  }
  // In step 23 the centre is first_, which already has its glyph.
  if (step != 23) w->DrawPointGlyph(dc, a.Centre(), 2);
  DrawEntity(dc, arc);
}
