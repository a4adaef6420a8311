/*
 * Places ellipses and rectangles interactively, with clicks, typed text and cursor moves driving a
 * state machine per command over one temporary entity that the base class holds. Start picks the
 * construction mode and its first step; the click and text handlers store points and sizes and
 * advance the step. The mouse-move handlers write trial values into the same temporary entity, so
 * the final step has to set the geometry again before it commits. After a commit the command
 * begins again in the same mode, unless the base class reports that a single-entity run has ended.
 */
#include "engine/commands/ellipse_rect_commands.h"

#include <algorithm>
#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/rect.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {

// Menu ids are the first id plus the zero-based mode: 101 to 103 for the ellipse, 4 to 6 for the
// rectangle. The handlers subtract the first id to get the mode back, so the order of the items
// must match the Mode enums, and the exit id must stay outside both ranges.
constexpr int kShapeMenuExit = 1;
constexpr int kEllMenuFirst = 101;
constexpr int kRectMenuFirst = 4;

// The axis mode shares the default branch, so the prompt gets a key for whatever value comes in.
const char16_t* EllipseModeKey(int mode) {
  switch (mode) {
    case CCmd_ELLIPSE::kCentre: return u"ELL_MENU_CEN";
    case CCmd_ELLIPSE::kBox: return u"ELL_MENU_RECT";
    default: return u"ELL_MENU_AX";
  }
}

const char16_t* RectModeKey(int mode) {
  switch (mode) {
    case CCmd_RECT::kThreePoints: return u"RECT_MODE_3P";
    case CCmd_RECT::kCentreSize: return u"RECT_MODE_CSA";
    default: return u"RECT_MODE_2P";
  }
}

// The leading number of a typed text; false when it starts with none.
bool LeadingValue(std::u16string_view text, double& out) {
  // Characters outside ASCII become spaces, which ends a number there. A text such as "4,-2" gives
  // 4, because reading stops at the comma; infinite and NaN results are refused along with texts
  // that start with no number.
  std::string ascii;
  for (char16_t c : text) ascii.push_back(c < 128 ? static_cast<char>(c) : ' ');
  char* end = nullptr;
  out = platform::StrtodC(ascii.c_str(), &end);
  return end != ascii.c_str() && std::isfinite(out);
}

// Radians from -pi to pi, counter-clockwise from the x axis; two equal points give 0.
double AngleOf(const CGePoint& from, const CGePoint& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// The inverse of AngleOf plus a distance: from (20,20) at pi/2 and distance 2 it gives (20,22).
CGePoint Polar(const CGePoint& from, double angle, double distance) {
  return {from.x + distance * std::cos(angle), from.y + distance * std::sin(angle)};
}

// With a drawing its own angle format applies; without one the radians are shown as degrees, so
// pi/6 reads as 30.
std::u16string AngleText(const GxDrawing* d, double angle) {
  return d ? d->FormatAngle(angle) : TrimmedDecimals(angle * 180 / M_PI, 4);
}

}  // namespace

// ---- ELL ------------------------------------------------------------------------------------

CCmd_ELLIPSE::CCmd_ELLIPSE(GxWindow* window) : GxEntityDrawingCommand(kId, u"ELL", u"CMD_ELLIPSE", window) {}

// The cast holds because Start and AddEllipse hand the base class nothing but ellipses. The result
// is null while no temporary entity is held.
GxDbEllipse* CCmd_ELLIPSE::Ellipse() const { return static_cast<GxDbEllipse*>(temp_); }

// Serves the first start and the restarts. EnsureTemporary keeps a temporary entity that is
// already held and drops the newly made one, so a restart doesn't leave a second preview in the
// block.
bool CCmd_ELLIPSE::Start(int mode) {
  if (!CheckActiveLayer()) return false;
  // Callers pass modes from 1 while mode_ counts from 0: 2 selects kCentre. Any other value, such
  // as the 0 used for restarts, keeps the current mode.
  if (mode >= 1 && mode <= 3) mode_ = mode - 1;
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbEllipse::New(block))) return false;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_ELLIPSE") + u" (" + GetLangStr(EllipseModeKey(mode_)) + u")");
  // Each mode has its own block of step numbers: 1 to 3 for the axis, 11 to 14 for the centre, 21
  // and 22 for the box. The handlers can therefore switch on the step alone.
  step = mode_ == kAxisEnd ? 1 : mode_ == kCentre ? 11 : 21;
  return true;
}

bool CCmd_ELLIPSE::SetEllipse(const CGePoint& centre, double r1, double r2, double rotation) {
  GxDbEllipse* e = Ellipse();
  // Written as a negated comparison so that NaN is refused as well as zero and negative half axes.
  // The callers commit only on true, which keeps a degenerate ellipse out of the drawing and
  // leaves the step as it was.
  if (!e || !(r1 > 0) || !(r2 > 0)) return false;
  return e->Set(centre, r1, r2, rotation, 0, 0);
}

// Needs a held temporary entity whose geometry is already set. The block is fetched first because
// the replacement ellipse is built as an argument, before CommitCurrent runs. Start(0) then
// returns to the mode's first step; it is skipped when the single-entity setting has ended the
// command.
void CCmd_ELLIPSE::AddEllipse(const CGePoint& centre) {
  GxDbBlock* block = temp_->Block();
  temp_->UpdateExtents();
  if (CommitCurrent(GxDbEllipse::New(block))) Start(0);
  Owner()->SetLastPoint(&centre);
}

void CCmd_ELLIPSE::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (!Ellipse()) return;
  switch (step) {
    case 1:
      first_ = q;
      w->SetLastPoint(&q);
      step = 2;
      break;
    // second_ has to be stored before Middle is called, since Middle reads it. Ends (0,0) and
    // (10,0) give the centre (5,0), a half axis of 5 and rotation 0.
    case 2: {
      second_ = q;
      const CGePoint m = Middle();
      rotation_ = AngleOf(first_, q);
      r1_ = m.DistanceTo(q);
      w->SetLastPoint(&m);
      step = 3;
      break;
    }
    case 3: {
      const CGePoint m = Middle();
      // The plain distance from the centre counts, not the part at right angles to the axis. With
      // the centre (5,0) a click on (5,3) gives 3; a click on the centre gives 0, which SetEllipse
      // refuses.
      r2_ = m.DistanceTo(q);
      if (SetEllipse(m, r1_, r2_, rotation_)) AddEllipse(m);
      break;
    }
    case 11:
      first_ = q;
      w->SetLastPoint(&q);
      step = 12;
      break;
    case 12:
      r1_ = first_.DistanceTo(q);
      // The click's direction is ignored here. The axis end is laid along angle 0 because the
      // rotation comes two steps later, and the preview of the next step draws its line to this
      // point.
      second_ = Polar(first_, 0, r1_);
      step = 13;
      break;
    case 13:
      r2_ = first_.DistanceTo(q);
      third_ = Polar(first_, M_PI / 2, r2_);
      step = 14;
      break;
    case 14:
      rotation_ = AngleOf(first_, q);
      if (SetEllipse(first_, r1_, r2_, rotation_)) AddEllipse(first_);
      break;
    case 21:
      first_ = q;
      w->SetLastPoint(&q);
      step = 22;
      break;
    // Absolute spans make the order of the corners irrelevant: (0,0) and (8,-4) give the centre
    // (4,-2) with half axes 4 and 2. A flat box has a zero half axis and is refused.
    case 22: {
      const CGePoint c{(first_.x + q.x) / 2, (first_.y + q.y) / 2};
      r1_ = std::fabs(q.x - first_.x) / 2;
      r2_ = std::fabs(q.y - first_.y) / 2;
      rotation_ = 0;
      if (SetEllipse(c, r1_, r2_, 0)) AddEllipse(c);
      break;
    }
    default: break;
  }
}

void CCmd_ELLIPSE::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  CGePoint p;
  double v = 0;
  switch (step) {
    case 3:
      // A point is tried first, so "5,3" counts as a click while a lone "3" falls through and
      // becomes the half axis.
      if (w->ParsePointInput(text, p, true, false)) {
        ClickAt(p);
      } else if (LeadingValue(text, v) && v > 0) {
        r2_ = v;
        const CGePoint m = Middle();
        if (SetEllipse(m, r1_, r2_, rotation_)) AddEllipse(m);
      }
      return;
    case 12:
      // No point is tried in this step or the next, so a typed pair is read as its leading number.
      if (LeadingValue(text, v) && v > 0) {
        r1_ = v;
        second_ = Polar(first_, 0, v);
        step = 13;
      }
      return;
    case 13:
      if (LeadingValue(text, v) && v > 0) {
        r2_ = v;
        third_ = Polar(first_, M_PI / 2, v);
        step = 14;
      }
      return;
    case 14: {
      const GxDrawing* d = w->GetDrawing();
      double direction = 0;
      // ParseAngle applies the drawing's base angle and sense. With a base of 90 degrees and
      // clockwise angles, a typed 30 becomes a rotation of 60 degrees. Text that is no angle
      // leaves the step waiting.
      if (!d || text.empty() || !d->ParseAngle(text, direction)) return;
      rotation_ = direction;
      if (SetEllipse(first_, r1_, r2_, rotation_)) AddEllipse(first_);
      return;
    }
    default:
      if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
      return;
  }
}

void CCmd_ELLIPSE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  // A click that dismisses this menu still counts as a click.
  w->SetMenuOpen(false);
  const int chosen = ShowCommandMenu(*w, {{kEllMenuFirst, GetLangStr(u"ELL_MENU_AX"), mode_ == kAxisEnd},
                                          {kEllMenuFirst + 1, GetLangStr(u"ELL_MENU_CEN"), mode_ == kCentre},
                                          {kEllMenuFirst + 2, GetLangStr(u"ELL_MENU_RECT"), mode_ == kBox},
                                          {0, {}, false},
                                          {kShapeMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}});
  w->SetMenuOpen(false);
  // Picking the current mode or dismissing the menu changes nothing, so points already given
  // survive. A different mode is stored first, because Start(0) reads it to choose the prompt and
  // the step.
  if (chosen == kShapeMenuExit) {
    Exit();
  } else if (chosen >= kEllMenuFirst && chosen <= kEllMenuFirst + 2 && chosen - kEllMenuFirst != mode_) {
    mode_ = chosen - kEllMenuFirst;
    Start(0);
  }
}

// Previews with local values and leaves r1_, r2_ and rotation_ alone, so moving the cursor can't
// alter what earlier steps fixed.
void CCmd_ELLIPSE::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbEllipse* e = Ellipse();
  if (!e) return;
  switch (step) {
    case 1: w->SetCursorText(u"S: " + PointLabel(d, c)); break;
    case 2:
      w->DrawLine(dc, first_, c);
      w->SetCursorText(u"E: " + PointLabel(d, c) + u" [ A=" + AngleText(d, AngleOf(first_, c)) + u" L=" +
                       LengthText(d, first_.DistanceTo(c)) + u" ]");
      break;
    case 3: {
      const CGePoint m = Middle();
      const double a = first_.DistanceTo(second_) / 2, b = m.DistanceTo(c);
      // A refused shape leaves before the ratio is formed, so b / a has no zero divisor. With half
      // axes 5 and 3 the label shows a ratio of 0.6.
      if (!SetEllipse(m, a, b, rotation_)) break;
      w->DrawLine(dc, first_, second_);
      w->DrawLine(dc, m, c);
      w->SetCursorText(u"L1=" + LengthText(d, a) + u"  L2=" + LengthText(d, b) + u"  Ra=" + LengthText(d, b / a));
      DrawEntity(dc, e);
      break;
    }
    case 11: w->SetCursorText(u"C: " + PointLabel(d, c)); break;
    case 12:
      w->DrawLine(dc, first_, c);
      w->DrawPointGlyph(dc, first_, 2);
      w->SetCursorText(u"L1=" + LengthText(d, first_.DistanceTo(c)));
      break;
    case 13: {
      const double b = first_.DistanceTo(c);
      if (!SetEllipse(first_, r1_, b, 0)) break;
      w->DrawLine(dc, first_, second_);
      w->DrawPointGlyph(dc, first_, 2);
      w->DrawLine(dc, first_, c);
      w->SetCursorText(u"L2=" + LengthText(d, b) + u"  Ra=" + LengthText(d, b / r1_));
      DrawEntity(dc, e);
      break;
    }
    case 14:
      if (!SetEllipse(first_, r1_, r2_, AngleOf(first_, c))) break;
      w->DrawLine(dc, first_, c);
      w->DrawPointGlyph(dc, first_, 2);
      w->SetCursorText(u"A=" + AngleText(d, AngleOf(first_, c)));
      DrawEntity(dc, e);
      break;
    case 21: w->SetCursorText(u"P1: " + PointLabel(d, c)); break;
    case 22: {
      const double a = std::fabs(c.x - first_.x) / 2, b = std::fabs(c.y - first_.y) / 2;
      const CGePoint m{(first_.x + c.x) / 2, (first_.y + c.y) / 2};
      if (!SetEllipse(m, a, b, 0)) break;
      w->DrawRect(dc, first_.x, first_.y, c.x, c.y);
      w->DrawPointGlyph(dc, m, 2);
      w->SetCursorText(u"L1=" + LengthText(d, a) + u"  L2=" + LengthText(d, b) + u"  Ra=" + LengthText(d, b / a));
      DrawEntity(dc, e);
      break;
    }
    default: break;
  }
}

// ---- RECT -----------------------------------------------------------------------------------

CCmd_RECT::CCmd_RECT(GxWindow* window) : GxEntityDrawingCommand(kId, u"RECT", u"CMD_RECT", window) {}

GxDbRect* CCmd_RECT::Rect() const { return static_cast<GxDbRect*>(temp_); }

// The mode is mapped as in the ellipse command, but the three modes share step 1. The first click
// chooses the branch.
bool CCmd_RECT::Start(int mode) {
  if (!CheckActiveLayer()) return false;
  if (mode >= 1 && mode <= 3) mode_ = mode - 1;
  Owner()->SetMenuOpen(false);
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbRect::New(block))) return false;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_RECT") + u" (" + GetLangStr(RectModeKey(mode_)) + u")");
  step = 1;
  return true;
}

void CCmd_RECT::SetRect(const CGePoint& centre, double w, double h, double rotation) {
  if (GxDbRect* r = Rect()) r->SetParams(centre, w, h, 0, rotation, 0, true);
}

// Needs a held temporary entity. Mode and prompt stay as they are, so setting the step is enough
// to begin the next rectangle.
void CCmd_RECT::AddRect() {
  GxDbBlock* block = temp_->Block();
  temp_->UpdateExtents();
  if (CommitCurrent(GxDbRect::New(block))) step = 1;
}

void CCmd_RECT::SetByCorners(const CGePoint& q, bool square) {
  if (!square) {
    SetRect({(first_.x + q.x) / 2, (first_.y + q.y) / 2}, std::fabs(q.x - first_.x), std::fabs(q.y - first_.y), 0);
    return;
  }
  // The shorter span becomes the side and the signs keep the square in the clicked quadrant. From
  // (100,100) to (103,93) the side is 3 and the centre (101.5,98.5).
  const double s = std::min(std::fabs(q.x - first_.x), std::fabs(q.y - first_.y));
  const double sx = q.x - first_.x > 0 ? 1 : -1, sy = q.y - first_.y > 0 ? 1 : -1;
  SetRect({first_.x + sx * s / 2, first_.y + sy * s / 2}, s, s, 0);
}

// Relies on first_ and second_ being the ends of the base, as step 3 leaves them. The corner
// opposite first_ is found at right angles to the base end, and its midpoint with first_ is the
// centre. For the base (100,100) to (110,100) and a distance of 2, the corner is (110,98) and the
// centre (105,99); -2 gives (105,101).
bool CCmd_RECT::SetBySide(double d) {
  if (d == 0) return false;
  const double a = AngleOf(baseStart_, baseEnd_);
  const double length = baseStart_.DistanceTo(baseEnd_);
  const CGePoint p = Polar(second_, d < 0 ? a + M_PI / 2 : a - M_PI / 2, std::fabs(d));
  SetRect({(p.x + first_.x) / 2, (p.y + first_.y) / 2}, length, std::fabs(d), a);
  return true;
}

namespace {
// Distance of the point from the directed line, negative on its left.
double SignedDistance(const CGePoint& a, const CGePoint& b, const CGePoint& q) {
  const double length = a.DistanceTo(b);
  // A base without length has no sides; 0 avoids the division and makes SetBySide refuse.
  if (length == 0) return 0;
  // The negated cross product over the base length. For the base (100,100) to (110,100) and the
  // point (104,98) it is 20 / 10 = 2, positive on the right.
  return -((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / length;
}
}  // namespace

void CCmd_RECT::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool ctrl) {
  GxWindow* w = Owner();
  if (!Rect()) return;
  switch (step) {
    case 1:
      first_ = q;
      w->SetLastPoint(&q);
      step = mode_ == kTwoPoints ? 2 : mode_ == kThreePoints ? 3 : 5;
      break;
    case 2:
      SetByCorners(q, ctrl);
      AddRect();
      break;
    case 3:
      second_ = q;
      baseStart_ = first_;
      baseEnd_ = q;
      w->SetLastPoint(&q);
      step = 4;
      break;
    case 4:
      if (SetBySide(SignedDistance(baseStart_, baseEnd_, q))) AddRect();
      break;
    case 5:
      // The click is a corner seen from the centre, so the spans are doubled: centre (50,50) and
      // corner (53,52) give 6 by 4.
      width_ = 2 * std::fabs(first_.x - q.x);
      height_ = 2 * std::fabs(first_.y - q.y);
      second_ = q;
      step = 6;
      w->Redraw();
      break;
    case 6:
      SetRect(first_, width_, height_, AngleOf(first_, q));
      AddRect();
      break;
    default: break;
  }
}

void CCmd_RECT::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  if (step == 4) {
    double v = 0;
    // The sign of the typed number chooses the side of the base, as the signed distance does for a
    // click.
    if (LeadingValue(text, v) && v != 0 && SetBySide(v)) AddRect();
    return;
  }
  if (step == 6) {
    const GxDrawing* d = w->GetDrawing();
    double direction = 0;
    if (!d || text.empty() || !d->ParseAngle(text, direction)) return;
    SetRect(first_, width_, height_, direction);
    AddRect();
    return;
  }
  CGePoint p;
  if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_RECT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  if (step == 4 || step == 6) {
    // Offered as the command always offered them; no step acts on them.
    items = {{0, {}, false},
             {step == 4 ? 10 : 9, GetLangStr(step == 4 ? u"RECT_MENU_HEIGHT" : u"RECT_MENU_DIMS"), false},
             {0, {}, false},
             {7, GetLangStr(u"RECT_MENU_FILLET"), false},
             {8, GetLangStr(u"RECT_MENU_CHAMFER"), false},
             {0, {}, false},
             {kShapeMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}};
  } else {
    items = {{kRectMenuFirst, GetLangStr(u"RECT_MODE_2P"), mode_ == kTwoPoints},
             {kRectMenuFirst + 1, GetLangStr(u"RECT_MODE_3P"), mode_ == kThreePoints},
             {kRectMenuFirst + 2, GetLangStr(u"RECT_MODE_CSA"), mode_ == kCentreSize},
             {0, {}, false},
             {kShapeMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}};
  }
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen == kShapeMenuExit) {
    w->SetMenuOpen(false);
    // Exit is tested before the mode items and is the one entry that acts in steps 4 and 6.
    Exit();
  } else if (chosen >= kRectMenuFirst && chosen <= kRectMenuFirst + 2 && chosen - kRectMenuFirst != mode_ &&
             step != 4 && step != 6) {
    mode_ = chosen - kRectMenuFirst;
    Start(0);
  }
}

void CCmd_RECT::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool ctrl, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  GxDbRect* r = Rect();
  if (!r) return;
  switch (step) {
    case 1: w->SetCursorText(PointLabel(d, c)); break;
    case 2: {
      SetByCorners(c, ctrl);
      double dx = c.x - first_.x, dy = c.y - first_.y;
      if (ctrl) {
        // Repeats the shortening done in SetByCorners so that the label shows the square's signed
        // sides and not the cursor's raw offsets.
        const double s = std::min(std::fabs(dx), std::fabs(dy));
        dx = dx > 0 ? s : -s;
        dy = dy > 0 ? s : -s;
      }
      w->SetCursorText(u"@ " + LengthText(d, dx) + u", " + LengthText(d, dy));
      DrawEntity(dc, r);
      break;
    }
    case 3:
      w->DrawLine(dc, first_, c);
      w->SetCursorText(u"L=" + LengthText(d, first_.DistanceTo(c)) + u"  A=" + AngleText(d, AngleOf(first_, c)));
      break;
    case 4: {
      const double dist = SignedDistance(baseStart_, baseEnd_, c);
      if (SetBySide(dist)) DrawEntity(dc, r);
      w->SetCursorText(u"L=" + LengthText(d, std::fabs(dist)));
      break;
    }
    case 5: {
      // Flat sizes are not previewed, so the last usable preview values stay. The click of step 5
      // computes both sizes again from its own point.
      const double wd = 2 * std::fabs(c.x - first_.x), ht = 2 * std::fabs(c.y - first_.y);
      if (wd > 0 && ht > 0) {
        width_ = wd;
        height_ = ht;
        SetRect(first_, wd, ht, 0);
        w->DrawLine(dc, first_, c);
        w->SetCursorText(u"@ " + LengthText(d, wd) + u", " + LengthText(d, ht));
        DrawEntity(dc, r);
      }
      break;
    }
    case 6:
      w->DrawLine(dc, first_, c);
      SetRect(first_, width_, height_, AngleOf(first_, c));
      w->SetCursorText(u"A = " + AngleText(d, AngleOf(first_, c)));
      DrawEntity(dc, r);
      break;
    default: break;
  }
}
