/*
 * Offsets one curve at a time towards a clicked point. Step 1 picks the curve, step 2 takes a side
 * at the stored distance_, and step 3 takes a point that sets both side and distance.
 * OffsetSideDistance supplies a signed distance whose sign sets negativeSide_, and DoOffset then
 * makes the new curve as one undo step. In multiple mode the curve stays picked, and counters for
 * each side space the further copies. Start switches the drawing's grips off and Finish restores
 * them, so the two belong together.
 */
#include "engine/commands/offset_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/coord_input_hook.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/entities/xline.h"
#include "engine/view/prompt_services.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// The ids start above 0 because the menu uses 0 for separators and for a dismissed menu.
constexpr int kOffsetMenuPoint = 1;
constexpr int kOffsetMenuDistance = 2;
constexpr int kOffsetMenuInput = 3;
constexpr int kOffsetMenuAskDistance = 4;
constexpr int kOffsetMenuMultiple = 5;
constexpr int kOffsetMenuExit = 7;

// Keep these types equal to the cases in OffsetSideDistance: a type listed here alone could be
// picked, but clicks for its side would be ignored.
bool IsOffsettable(std::int16_t type) {
  switch (type) {
    case 101: case 102: case 103: case 104: case 108: case 109: case 118: return true;
    default: return false;
  }
}

// Right of the polyline's direction at its nearest point is the positive side,
// as for a line.
bool PolylineSideDistance(const GxDbPolyline& pl, const CGePoint& p, double& distance) {
  CGePoint nearest;
  double along = 0.0;
  const double d = pl.GetClosestPoint(p, &nearest, &along);
  double direction = 0.0;
  CGePoint at;
  // Written as a negation so that NaN is refused along with 0; a point on the curve has no side.
  if (!(d > 0) || !pl.GetPointAtDistance(along, at, &direction)) return false;
  // The cross product of the direction with the vector to the point is positive on the left. For a
  // segment running along +x, a point 3 above gives cross = 3 and distance -3, and a point 3 below
  // gives +3.
  const double cross = std::cos(direction) * (p.y - nearest.y) - std::sin(direction) * (p.x - nearest.x);
  distance = cross > 0 ? -d : d;
  return true;
}

// Outside the outline is the positive side (the rectangle's offset grows it).
bool RectSideDistance(const GxDbRect& r, const CGePoint& p, double& distance) {
  // Turning the point by -angle about the centre lets the rest treat the rectangle as
  // axis-aligned.
  const double c = std::cos(-r.angle), s = std::sin(-r.angle);
  const double lx = (p.x - r.cx) * c - (p.y - r.cy) * s;
  const double ly = (p.x - r.cx) * s + (p.y - r.cy) * c;
  const double dx = std::fabs(lx) - r.width / 2, dy = std::fabs(ly) - r.height / 2;
  // Outside, this is the distance to the nearest edge or corner; inside, minus the distance to the
  // nearest edge. With width 10 and height 4 about the origin, (8,6) gives dx 3, dy 4 and distance
  // 5, while (4,0) gives dx -1, dy -2 and distance -1.
  distance = (dx > 0 || dy > 0) ? std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) : std::max(dx, dy);
  return distance != 0.0;
}

}  // namespace

// Gives the signed distance from the curve to p, or false when there is no usable side. The casts
// rely on the type code matching the entity's class.
bool OffsetSideDistance(const GxDbEntity& e, const CGePoint& p, double& distance) {
  switch (e.TypeCode()) {
    case 101: return static_cast<const GxDbLine&>(e).GetSideDistance(p, distance);
    case 102: return PolylineSideDistance(static_cast<const GxDbPolyline&>(e), p, distance);
    case 103: return static_cast<const GxDbCircle&>(e).GetSideDistance(p, distance);
    case 104: return static_cast<const GxDbArc&>(e).GetSideDistance(p, distance);
    case 108: return static_cast<const GxDbXline&>(e).GetSideDistance(p, distance);
    case 109: return static_cast<const GxDbEllipse&>(e).GetSideDistance(p, distance);
    case 118: return RectSideDistance(static_cast<const GxDbRect&>(e), p, distance);
    default: return false;
  }
}

CCmd_OFFSET::CCmd_OFFSET(GxWindow* window) : CBaseCmd(kId, u"OFFSET", u"CMD_OFFSET", window) {}

void CCmd_OFFSET::SetStep(int next) { step = next; }

std::u16string CCmd_OFFSET::DistanceText() const { return TrimmedDecimals(distance_, 5); }

void CCmd_OFFSET::ShowPrompt() {
  const std::u16string mode = mode_ == kThroughPoint ? GetLangStr(u"OFFSET_MODE_POINT")
                                                     : GetLangStr(u"OFFSET_MODE_DIST") + u" <" + DistanceText() + u">";
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_OFFSET") + u" (" + mode + u")");
}

bool CCmd_OFFSET::Start(int mode) {
  GxWindow* w = Owner();
  block_ = w->CurrentBlock();
  if (!block_) return false;
  // The gripsSaved_ guard keeps a second Start before Finish from saving the 0 set here over the
  // user's setting.
  if (GxDrawing* d = w->GetDrawing(); d && !gripsSaved_) {
    savedGrips_ = d->gripsEnabled;
    gripsSaved_ = true;
    d->gripsEnabled = 0;
  }
  // Modes 1 and 2 become 0 and 1; another value keeps the mode_ already set.
  if (mode == 1 || mode == 2) mode_ = mode - 1;
  ShowPrompt();
  ResetCounts();
  entity_ = nullptr;
  const std::vector<GxDbEntity*> selected = block_->Selection().Entities();
  // A single suitable curve selected beforehand skips the pick; any other selection is cleared and
  // step 1 asks for a curve.
  if (selected.size() == 1 && IsOffsettable(selected[0]->TypeCode())) {
    entity_ = selected[0];
    SetStep(mode_ == kDistance ? 2 : 3);
    return true;
  }
  if (!selected.empty()) {
    block_->UnselectAll();
    w->Redraw();
  }
  SetStep(1);
  HideCrosshair();
  return true;
}

void CCmd_OFFSET::Finish(int, int) {
  GxWindow* w = Owner();
  if (gripsSaved_) {
    if (GxDrawing* d = w->GetDrawing()) d->gripsEnabled = savedGrips_;
    gripsSaved_ = false;
  }
  // Needs block_, so the pointers are cleared after it.
  if (block_) block_->UnselectAll();
  entity_ = nullptr;
  block_ = nullptr;
  ShowCrosshair();
}

// Lets go of the current curve and returns to picking, as after a single offset or when multiple
// mode is switched off.
void CCmd_OFFSET::DropEntity() {
  if (entity_ && block_) block_->SelectEntity(entity_, false);
  entity_ = nullptr;
  SetStep(1);
  HideCrosshair();
}

void CCmd_OFFSET::DoOffset() {
  GxWindow* w = Owner();
  GxDrawing* d = w->GetDrawing();
  if (!entity_ || !d) return;
  // The side's counter multiplies the distance: with distance 5, a count of 2 on the negative side
  // gives -10.
  const double offset = negativeSide_ ? -(negativeCount_ * distance_) : positiveCount_ * distance_;
  // Distance 0 is taken as asked: the copy lies on the curve itself.
  if (!std::isfinite(offset)) return;
  d->Undo().BeginGroup();
  const int made = entity_->Offset(offset, nullptr);
  block_->UpdateExtents();
  d->Undo().EndGroup();
  // When nothing was made, the curve, step and counters stay as they were, so another click can
  // follow.
  if (made <= 0) return;
  if (multiple_) {
    // The counter grows in distance mode alone, so the next copy on that side lies one distance
    // further out. Through a point, each click measures its own distance, and a larger multiplier
    // would miss the point.
    if (mode_ == kDistance) ++(negativeSide_ ? negativeCount_ : positiveCount_);
  } else {
    DropEntity();
  }
  w->UpdateFromBlock();
  w->Redraw();
}

void CCmd_OFFSET::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (!block_) return;
  if (step == 1) {
    GxDbEntity* e = block_->GetEntAtPoint(w->PickBox(p), w->PickBoxSize());
    // RefusedPick is a marker result, so it is ruled out before the entity's type is read.
    if (!e || e == GxDbBlock::RefusedPick()) return;
    ShowCrosshair();
    if (!IsOffsettable(e->TypeCode())) return;
    entity_ = e;
    block_->SelectEntity(e, true);
    w->Redraw();
    SetStep(mode_ == kDistance ? 2 : 3);
    return;
  }
  if ((step != 2 && step != 3) || !entity_) return;
  double d = 0.0;
  // Without a side, as for a point on a polyline, the click is ignored and the step stays.
  if (!OffsetSideDistance(*entity_, p, d)) return;
  negativeSide_ = d < 0;
  // The measured distance overwrites the stored one, so it also becomes the value offered in
  // distance mode.
  if (step == 3) distance_ = std::fabs(d);
  DoOffset();
}

void CCmd_OFFSET::OnText(std::u16string_view text) {
  // Typed points count at step 3 alone; picking and choosing a side need a click.
  if (step != 3) return;
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

bool CCmd_OFFSET::InputDistance() {
  GxWindow* w = Owner();
  GxValueRequest r;
  r.title = u"OFFSET";
  r.prompt = GetLangStr(u"OFFSET_DIST_PROMPT");
  r.text = DistanceText();
  w->PlacePromptAtCursor(r);
  const bool confirmed = ValueInputService().Ask(r);
  if (confirmed) {
    const double v = CQvStr::ToDouble(r.text);
    // An answer that is not finite keeps the previous distance, though the call still returns
    // true.
    if (std::isfinite(v)) distance_ = v;
  }
  w->Redraw();
  w->TakeFocus();
  return confirmed;
}

void CCmd_OFFSET::OnRButtonDown(const CGePoint& point, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  // The input entry depends on the mode: a point to type in through-point mode, a distance
  // otherwise.
  std::vector<GxMenuItem> items = {
      {kOffsetMenuPoint, GetLangStr(u"OFFSET_MODE_POINT"), mode_ == kThroughPoint},
      {kOffsetMenuDistance, GetLangStr(u"OFFSET_MODE_DIST") + u" <" + DistanceText() + u">", mode_ == kDistance},
      {0, {}, false},
      {kOffsetMenuMultiple, GetLangStr(u"OFFSET_MENU_MULTI"), multiple_},
      {0, {}, false},
      mode_ == kThroughPoint ? GxMenuItem{kOffsetMenuInput, GetLangStr(u"OFFSET_MENU_INPUT"), false}
                             : GxMenuItem{kOffsetMenuAskDistance, GetLangStr(u"OFFSET_MENU_DIST"), false},
      {0, {}, false},
      {kOffsetMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}};
  const int chosen = ShowCommandMenu(*w, items);
  // A dismissed menu keeps the flag, so the click that closed it is swallowed.
  if (chosen != 0) w->SetMenuOpen(false);
  switch (chosen) {
    case kOffsetMenuPoint:
      if (mode_ == kThroughPoint) return;
      mode_ = kThroughPoint;
      // A curve already picked is kept and moves to the new mode's step; at step 1 there is still
      // none to carry over.
      if (step != 1) SetStep(3);
      ResetCounts();
      ShowPrompt();
      w->TakeFocus();
      return;
    case kOffsetMenuDistance:
      if (mode_ == kDistance) return;
      mode_ = kDistance;
      // The mode has changed by now, so cancelling this prompt leaves distance mode on with the
      // old distance.
      InputDistance();
      if (step != 1) SetStep(2);
      ResetCounts();
      ShowPrompt();
      w->TakeFocus();
      return;
    case kOffsetMenuInput: {
      // The coordinate dialog from the window's last point (the origin without
      // one); a confirmed point counts as a click there.
      if (const GxCoordInputDialog dialog = CoordInputDialogHook()) {
        CGePoint base(0, 0);
        w->GetLastPoint(base);
        CGePoint p = point;
        if (dialog(*w, base, p)) ClickAt(p);
        w->Redraw();
        w->TakeFocus();
        return;
      }
      // Without it the typed point through the value dialog serves, as a click there.
      GxValueRequest r;
      r.title = GetLangStr(u"OFFSET_MENU_INPUT");
      r.prompt = GetLangStr(u"OFFSET_POINT");
      r.owner = w->View();
      CGePoint p = point;
      if (ValueInputService().Ask(r) && w->ParsePointInput(r.text, p, true, false)) ClickAt(p);
      w->Redraw();
      w->TakeFocus();
      return;
    }
    case kOffsetMenuAskDistance:
      InputDistance();
      // The counters hold multiples of the distance, so they restart whenever it is asked for
      // anew.
      ResetCounts();
      ShowPrompt();
      return;
    case kOffsetMenuMultiple:
      multiple_ = !multiple_;
      ResetCounts();
      // Switching multiple mode off also releases the curve it was holding, so the next click
      // picks again.
      if (!multiple_ && entity_) {
        DropEntity();
        w->Redraw();
      }
      return;
    case kOffsetMenuExit:
      Exit();
      w->SetMenuOpen(false);
      return;
    default: return;
  }
}

void CCmd_OFFSET::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  switch (step) {
    case 1:
      w->SetCursorText(GetLangStr(u"OFFSET_SELOBJ"));
      w->DrawPickBoxAt(dc, p, 0);
      break;
    case 2: w->SetCursorText(GetLangStr(u"OFFSET_SIDE")); break;
    case 3: w->SetCursorText(GetLangStr(u"OFFSET_POINT")); break;
    default: break;
  }
}
