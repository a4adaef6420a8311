/*
 * Copies the current selection by moving, rotating, scaling or mirroring it, or as a rectangular
 * or circular array. `mode_` selects the kind of copy and `step` says which input comes next;
 * clicks and typed text both advance it. The first four modes end in CopyOnce, which leaves `step`
 * alone, so further input makes more copies. The array modes go round a loop: Start opens the
 * dialog, a pick request sets a step, and the click stores its value and reopens the dialog.
 * OnMouseMove previews each step from the same geometry, working on a copy of `array_` so that
 * only clicks and the dialog change it.
 */
#include "engine/commands/copy_command.h"

#include <cmath>

#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_arc.h"
#include "shared/util/qv_str.h"

namespace {

constexpr double kFullCircle = 2 * M_PI;
// Angles within 0.01 radian of a full turn count as full, so a rounded value is not mistaken for
// an open arc whose last item nearly covers the first.
constexpr double kFullCircleLimit = 2 * M_PI - 0.01;
constexpr double kMinSweep = 1e-4;
constexpr int kCopyMenuExit = 11;

// Indexed by `mode_`, so the order must match the mode values 0 to 5. The menu and Start use the
// same order counted from 1.
constexpr const char16_t* kCopyModeKeys[] = {u"COPY_MOVE",  u"COPY_ROTATE",  u"COPY_SCALE",
                                             u"COPY_MIRROR", u"COPY_ARRRECT", u"COPY_ARRCIRC"};

}  // namespace

// Makes item count, fill angle and step angle agree by deriving one from the other two, in
// radians. Method 0 derives the step, 1 the fill and 2 the count. The preview and the final array
// both pass through here.
void NormalizePolarArray(GxArrayParams& v) {
  const double n = v.items;
  switch (v.method) {
    case 0:
      // With fewer than two items there is no gap to divide, and n - 1 would be zero or less.
      if (v.items < 2) return;
      // An open arc has one gap fewer than items: 3 items over pi are pi/2 apart. A full turn has
      // as many gaps as items, because the last one leads back to the first: 4 items are also pi/2
      // apart.
      v.itemAngle = v.fillAngle > kFullCircleLimit ? kFullCircle / n : v.fillAngle / (n - 1);
      break;
    case 1:
      // Items whose steps add up to a full turn or more are spread evenly over one turn. Below
      // that, the fill is the angle from first to last: 3 items at pi/2 fill pi.
      if (n * v.itemAngle > kFullCircleLimit) {
        v.fillAngle = kFullCircle;
        v.itemAngle = v.items > 0 ? kFullCircle / n : v.itemAngle;
      } else {
        v.fillAngle = (n - 1) * v.itemAngle;
      }
      break;
    case 2:
      // A zero, negative or non-finite step would make the divisions below meaningless, so the
      // values stay as they are.
      if (!(v.itemAngle > 0) || !std::isfinite(v.itemAngle)) return;
      if (v.fillAngle > kFullCircleLimit) {
        v.fillAngle = kFullCircle;
        const double fit = std::trunc(kFullCircle / v.itemAngle);
        // A full turn takes as many whole steps as fit: a step of 1 radian gives 6 items. A step
        // of 4 fits just once, so it falls back to two items opposite each other.
        if (v.itemAngle <= kFullCircleLimit && fit > 1) {
          v.items = static_cast<int>(std::min(fit, static_cast<double>(CCmd_COPY::kMaxArrayItems)));
        } else {
          v.items = 2;
          v.itemAngle = M_PI;
        }
      } else {
        // The small addition absorbs rounding, so a quotient of 3.9999999 counts as 4 gaps.
        // Example: a fill of pi with a step of pi/4 gives 4 gaps and 5 items.
        const double fit = std::trunc(v.fillAngle / v.itemAngle + 0.001) + 1;
        v.items = static_cast<int>(std::min(std::max(fit, 1.0), static_cast<double>(CCmd_COPY::kMaxArrayItems)));
      }
      break;
    default: break;
  }
}

CCmd_COPY::CCmd_COPY(GxWindow* window) : CBaseCmd(kId, u"COPY", u"CMD_MOVE", window) {
  // The defaults already agree with each other: four items a quarter turn apart fill the circle.
  array_.columns = 2;
  array_.rows = 2;
  array_.columnDistance = 1.0;
  array_.rowDistance = 1.0;
  array_.items = 4;
  array_.fillAngle = kFullCircle;
  array_.itemAngle = M_PI / 2;
}

void CCmd_COPY::ShowPrompt() {
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_COPY") + u" (" + GetLangStr(kCopyModeKeys[mode_]) + u")");
}

// Begins the command, or with kBackToDialog returns to the array dialog after a pick. Modes 1 to 6
// choose the kind of copy; 0, passed by the context menu, keeps the mode already set. False means
// that there is nothing left to wait for.
bool CCmd_COPY::Start(int mode) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return false;
  // Returning from a pick skips this block; otherwise the object point just picked would be reset
  // to the centre of the selection.
  if (mode != kBackToDialog) {
    if (block->Selection().count == 0) {
      MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
      return false;
    }
    if (mode >= 1 && mode <= 6) mode_ = mode - 1;
    w->SetMenuOpen(false);
    step = 1;
    ShowPrompt();
    GxExtents e{0, 0, 0, 0};
    block->GetSelectionBox(e);
    // The four corners run round the box so that the previews can draw them as a closed outline;
    // the fifth point is the centre, used for turning items and as the default object point.
    box_ = {CGePoint{e.xMin, e.yMin}, CGePoint{e.xMin, e.yMax}, CGePoint{e.xMax, e.yMax}, CGePoint{e.xMax, e.yMin},
            CGePoint{(e.xMin + e.xMax) / 2, (e.yMin + e.yMax) / 2}};
    array_.objectPoint = box_[4];
  }
  switch (mode_) {
    case kMove: step = 1; return true;
    case kRotate: step = 11; return true;
    case kScale: step = 21; return true;
    case kMirror: step = 31; return true;
    default: break;
  }
  const int result = RunArrayDialog();
  static constexpr int kSteps[] = {111, 121, 201, 202, 203, 204};
  // Results 101 to 106 ask for a point on screen, and the table turns them into picking steps: 103
  // becomes step 201. After other results RunArrayDialog has already ended the command.
  if (result >= 101 && result <= 106) {
    step = kSteps[result - 101];
    return true;
  }
  return false;
}

void CCmd_COPY::Finish(int, int) {
  // Arrays are never the mode a later start keeps.
  if (mode_ == kArrayRect || mode_ == kArrayPolar) mode_ = kMove;
}

// Shows the dialog, which edits `array_` directly, and builds the array on OK. Returns the
// dialog's result so that Start can tell a pick request from the end of the command.
int CCmd_COPY::RunArrayDialog() {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  const bool rect = mode_ == kArrayRect;
  const int result = rect ? CommandDialogs().ArrayRect(*w, array_) : CommandDialogs().ArrayPolar(*w, array_);
  if (result == gx::kIdOk && block && d) {
    if (!rect) NormalizePolarArray(array_);
    // Counts typed in the dialog may ask for more copies than a drawing can hold;
    // a zero step between circular items would stack every copy on the first.
    const double rectItems = static_cast<double>(array_.columns) * array_.rows;
    const bool sane = rect ? (array_.columns >= 1 && array_.rows >= 1 && rectItems <= kMaxArrayItems &&
                              std::isfinite(array_.columnDistance) && std::isfinite(array_.rowDistance))
                           : (array_.items >= 2 && array_.items <= kMaxArrayItems && array_.itemAngle != 0 &&
                              std::isfinite(array_.itemAngle));
    // If the check fails, no copy is made and the command still ends below.
    if (sane) {
      d->Undo().BeginGroup();
      if (rect) {
        block->ArrayRect(array_);
      } else {
        // Once consistent, items and step say it all; the block's fill-and-step
        // count would put one more item on the original when the fill is a full turn.
        GxArrayParams polar = array_;
        polar.method = 1;
        block->ArrayPolar(polar);
      }
      block->Selection().BuildGrips(true);
      d->Undo().EndGroup();
      w->UpdateFromBlock();
    }
  }
  // Just the pick requests keep the command alive.
  if (result == gx::kIdOk || result == gx::kIdCancel || result < 101 || result > 106) {
    Exit();
    w->SetMenuOpen(false);
  }
  w->Redraw();
  w->TakeFocus();
  return result;
}

// Makes one copy inside its own undo group and refreshes the view. Move uses the vector from a to
// b, and mirror uses the line through them; rotate and scale use a as the fixed point and `value`
// as angle or factor.
void CCmd_COPY::CopyOnce(SelTransform kind, const CGePoint& a, const CGePoint& b, double value) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (!block || !d) return;
  d->Undo().BeginGroup();
  switch (kind) {
    case SelTransform::kMove: block->SelMove({b.x - a.x, b.y - a.y}, true, false); break;
    case SelTransform::kRotate: block->SelRotate(a, value, true, false); break;
    case SelTransform::kScale: block->SelScale(a, value, true, false); break;
    case SelTransform::kMirror: block->SelMirror(a, b, true, false); break;
  }
  block->UpdateExtents();
  block->Selection().BuildGrips(true);
  d->Undo().EndGroup();
  w->UpdateFromBlock();
  w->Redraw();
}

// Projects the offset from the object point onto the array's own axes. Example: with the array
// turned by pi/2, a point 5 units straight above gives a column distance of 5 and a row distance
// of 0. Picks on the opposite side give negative distances.
void CCmd_COPY::PickRectSpacing(const CGePoint& p, double& columns, double& rows) const {
  const double a = array_.angle;
  const double dx = p.x - array_.objectPoint.x, dy = p.y - array_.objectPoint.y;
  columns = dx * std::cos(a) + dy * std::sin(a);
  rows = -dx * std::sin(a) + dy * std::cos(a);
}

// Sweep of the arc from the object point to the pick, round the centre. Where no usable arc exists
// it returns 1 radian, so the stored angle does not become zero.
double CCmd_COPY::PickedSweep(const CGePoint& p) const {
  CGeArc arc;
  if (array_.centre.DistanceTo(array_.objectPoint) == 0 ||
      !arc.SetByCenter(array_.centre, array_.objectPoint, p, array_.clockwise) || std::fabs(arc.sweep) <= kMinSweep)
    return 1.0;
  return arc.sweep;
}

// Steps are grouped by mode: 1 and 2 move, 11 to 13 rotate, 21 to 23 scale, 31 and 32 mirror, 111
// and 121 rectangular array, 201 to 204 circular array. The picking steps break out of the switch
// to reopen the dialog; the others return.
void CCmd_COPY::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  switch (step) {
    case 1:
      base_ = p;
      w->SetLastPoint(&p);
      step = 2;
      return;
    // The step stays at 2, so each further click places another copy measured from the same base
    // point.
    case 2: CopyOnce(SelTransform::kMove, base_, p, 0); return;
    case 11: case 21: case 31:
      base_ = p;
      w->SetLastPoint(&p);
      w->BlitBackBuffer();
      step += 1;
      return;
    case 12:
      reference_ = p;
      w->BlitBackBuffer();
      step = 13;
      return;
    case 13: CopyOnce(SelTransform::kRotate, base_, p, AngleAtVertex(reference_, base_, p)); return;
    case 22:
      reference_ = p;
      referenceDistance_ = base_.DistanceTo(p);
      step = 23;
      return;
    case 23: {
      // A reference on the base point gives no factor at all.
      if (!(referenceDistance_ > 0)) return;
      // Example: a reference 4 units from the base and a click 10 units away scale by 2.5. A click
      // on the base itself gives 0 and is ignored.
      const double factor = base_.DistanceTo(p) / referenceDistance_;
      if (factor > 0) CopyOnce(SelTransform::kScale, base_, p, factor);
      return;
    }
    case 32: CopyOnce(SelTransform::kMirror, base_, p, 0); return;
    case 111: PickRectSpacing(p, array_.columnDistance, array_.rowDistance); break;
    case 121: array_.angle = array_.objectPoint.AngleTo(p); break;
    case 201: array_.objectPoint = p; break;
    case 202: array_.centre = p; break;
    case 203: array_.fillAngle = PickedSweep(p); break;
    case 204: array_.itemAngle = PickedSweep(p); break;
    default: return;
  }
  // Back to the array dialog with the picked value.
  if (!Start(kBackToDialog)) {
    Exit();
    w->SetMenuOpen(false);
  }
}

// Reads an angle typed as text. `ok` is false without a drawing, for text that does not parse and
// for a non-finite result; the returned 0 must not be used then.
double CCmd_COPY::TypedDirection(std::u16string_view text, bool& ok) const {
  const GxDrawing* d = Owner()->GetDrawing();
  double v = 0.0;
  // The parser already applies the drawing's base angle and sense.
  ok = d && d->ParseAngle(text, v) && std::isfinite(v);
  return ok ? v : 0.0;
}

void CCmd_COPY::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  CGePoint p;
  switch (step) {
    case 1:
      // "@5,3" at once makes a copy shifted by that vector and waits at step 1 again, while "5,3"
      // without the sign is treated as a click on the base point.
      if (!text.empty() && text.front() == u'@') {
        // A relative point is one whole move, a vector from the origin.
        if (w->ParsePointInput(text.substr(1), p, true, false)) CopyOnce(SelTransform::kMove, {0, 0}, p, 0);
        return;
      }
      if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
      return;
    // A typed angle replaces both the reference and the second pick, so the copy is made directly
    // and the step stays here for another one. Step 22 treats a typed factor the same way.
    case 12: {
      bool ok = false;
      const double angle = TypedDirection(text, ok);
      if (ok) CopyOnce(SelTransform::kRotate, base_, base_, angle);
      return;
    }
    case 22: {
      const double factor = CQvStr::ToDouble(text);
      if (factor > 0 && std::isfinite(factor)) CopyOnce(SelTransform::kScale, base_, base_, factor);
      return;
    }
    case 32: {
      // A point is tried first; only text that is not a point is read as an angle.
      if (w->ParsePointInput(text, p, true, false)) {
        ClickAt(p);
        return;
      }
      bool ok = false;
      const double angle = TypedDirection(text, ok);
      // The mirror line needs a second point, and just its direction matters. An angle of pi/2
      // gives the point 100 units straight above the base.
      if (ok) ClickAt({base_.x + 100 * std::cos(angle), base_.y + 100 * std::sin(angle)});
      return;
    }
    default:
      if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
      return;
  }
}

void CCmd_COPY::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  for (int m = 0; m < 6; ++m) {
    // Separates the two array modes from the plain ones. Separators carry id 0, which is why the
    // mode entries are numbered from 1.
    if (m == 4) items.push_back({0, {}, false});
    items.push_back({m + 1, GetLangStr(kCopyModeKeys[m]), m == mode_});
  }
  items.push_back({0, {}, false});
  items.push_back({kCopyMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kCopyMenuExit) {
    Exit();
    w->SetMenuOpen(false);
    return;
  }
  // Choosing the current mode changes nothing, so points already picked are kept. Another mode
  // goes back to its first step or, for arrays, opens the dialog.
  if (chosen >= 1 && chosen <= 6 && chosen - 1 != mode_) {
    mode_ = chosen - 1;
    if (!Start(0)) {
      Exit();
      w->SetMenuOpen(false);
    }
  }
}

void CCmd_COPY::DrawRectItems(GxPaintDevice& dc, const GxArrayParams& v) {
  GxWindow* w = Owner();
  const double c = std::cos(v.angle), s = std::sin(v.angle);
  // The preview outlines every item's box; a huge array would stall the view.
  const int columns = std::min(v.columns, 100), rows = std::min(v.rows, 100);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Row 0, column 0 is the original selection.
      if (i == 0 && j == 0) continue;
      // Column and row distances are turned into the array's direction, the reverse of
      // PickRectSpacing. For column 2, row 1 and distances 3 and 4, the offset is (6, 4) at angle
      // 0 and (-4, 6) at pi/2.
      const double ox = j * v.columnDistance * c - i * v.rowDistance * s;
      const double oy = j * v.columnDistance * s + i * v.rowDistance * c;
      CGePoint pts[4];
      for (int k = 0; k < 4; ++k) pts[k] = {box_[k].x + ox, box_[k].y + oy};
      // Each box turns round its own centre, so its place in the grid does not change.
      if (v.rotateRectItems) RotatePointArray(pts, 4, {box_[4].x + ox, box_[4].y + oy}, v.angle);
      w->DrawPolylinePts(dc, pts, 4, true);
    }
  }
}

// Moves the object point round the centre and shifts the selection box along with it. Item 0 is
// the original, so drawing begins at 1, and the preview stops at 1000 items.
void CCmd_COPY::DrawPolarItems(GxPaintDevice& dc, const GxArrayParams& v) {
  GxWindow* w = Owner();
  const CGePoint& c = v.centre;
  const double r = c.DistanceTo(v.objectPoint);
  const double a0 = c.AngleTo(v.objectPoint);
  const double step = v.clockwise ? -v.itemAngle : v.itemAngle;
  const int items = std::min(v.items, 1000);
  for (int k = 1; k < items; ++k) {
    const CGePoint p{c.x + r * std::cos(a0 + k * step), c.y + r * std::sin(a0 + k * step)};
    CGePoint pts[4];
    for (int i = 0; i < 4; ++i) pts[i] = {box_[i].x + p.x - v.objectPoint.x, box_[i].y + p.y - v.objectPoint.y};
    // The box was shifted first, so it turns round the object point's new place by the same angle
    // that the item has travelled.
    if (v.rotatePolarItems) RotatePointArray(pts, 4, p, k * step);
    w->DrawPolylinePts(dc, pts, 4, true);
    w->DrawLine(dc, c, p);
    w->DrawPointGlyph(dc, p, 2);
  }
}

// Draws the preview and cursor text for the current step. No step is advanced here, so the pointer
// can move freely between clicks.
void CCmd_COPY::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (!d) return;
  const std::u16string at = PointLabel(d, p);
  switch (step) {
    case 1: w->SetCursorText(at); return;
    case 11: w->SetCursorText(u"C: " + at); return;
    case 21: w->SetCursorText(u"B: " + at); return;
    case 31: w->SetCursorText(u"1: " + at); return;
    case 2:
      w->DrawLine(dc, base_, p);
      w->DrawPointGlyph(dc, base_, 2);
      DrawSelTransformed(dc, SelTransform::kMove, base_, p, 0);
      w->SetCursorText(u"@ " + SegmentLabel(d, {0, 0}, {p.x - base_.x, p.y - base_.y}));
      return;
    case 12: case 22:
      w->DrawLine(dc, base_, p);
      w->DrawPointGlyph(dc, base_, 2);
      w->SetCursorText(u"1: " + at);
      return;
    case 13: {
      const double angle = AngleAtVertex(reference_, base_, p);
      if (angle == 0) return;
      w->DrawLine(dc, base_, reference_);
      w->DrawLine(dc, base_, p);
      w->DrawPointGlyph(dc, base_, 2);
      DrawSelTransformed(dc, SelTransform::kRotate, base_, p, angle);
      // Only the label uses the shorter way round: 3*pi/2 is shown as -pi/2, while the preview
      // turns by the full angle.
      const double shown = angle > M_PI ? angle - kFullCircle : angle;
      w->SetCursorText(u"2: " + at + u" [ A=" +
                       d->FormatAngle(d->clockwise ? d->baseAngle - shown : shown - d->baseAngle, -1, false) + u" ]");
      return;
    }
    case 23: {
      const double dist = base_.DistanceTo(p);
      // A zero distance on either side gives no usable factor, matching the checks made on the
      // click.
      if (dist == 0 || !(referenceDistance_ > 0)) return;
      const double factor = dist / referenceDistance_;
      w->DrawLine(dc, base_, reference_);
      w->DrawPointGlyph(dc, base_, 2);
      w->DrawPointGlyph(dc, reference_, 2);
      DrawSelTransformed(dc, SelTransform::kScale, base_, p, factor);
      w->DrawLine(dc, base_, p);
      w->SetCursorText(u"2: " + at + u" [ S=" + LengthText(d, factor) + u" ]");
      return;
    }
    case 32:
      DrawSelTransformed(dc, SelTransform::kMirror, base_, p, 0);
      w->DrawPointGlyph(dc, base_, 2);
      // With the pointer on the base point there is no direction for the mirror line.
      if (!(p == base_)) w->DrawXline(dc, base_, base_.AngleTo(p), false);
      w->SetCursorText(u"2: " + at);
      return;
    case 111: {
      GxArrayParams v = array_;
      PickRectSpacing(p, v.columnDistance, v.rowDistance);
      DrawRectItems(dc, v);
      const CGePoint& o = v.objectPoint;
      const double a = v.angle;
      // Outlines one cell of the grid. The corner c3 adds both projected distances back to the
      // object point and so lands under the pointer.
      const CGePoint c2{o.x - v.rowDistance * std::sin(a), o.y + v.rowDistance * std::cos(a)};
      const CGePoint c3{c2.x + v.columnDistance * std::cos(a), c2.y + v.columnDistance * std::sin(a)};
      const CGePoint c4{o.x + v.columnDistance * std::cos(a), o.y + v.columnDistance * std::sin(a)};
      w->DrawDottedLine(dc, o, c2, color);
      w->DrawDottedLine(dc, c2, c3, color);
      w->DrawDottedLine(dc, c3, c4, color);
      w->DrawDottedLine(dc, c4, o, color);
      w->DrawPointGlyph(dc, o, 2);
      w->SetCursorText(u"@ " + LengthText(d, v.columnDistance) + u", " + LengthText(d, v.rowDistance));
      return;
    }
    case 121: {
      GxArrayParams v = array_;
      v.angle = v.objectPoint.AngleTo(p);
      DrawRectItems(dc, v);
      w->DrawDottedLine(dc, v.objectPoint, p, color);
      w->DrawPointGlyph(dc, v.objectPoint, 2);
      w->SetCursorText(u"A=" + d->FormatAngle(v.angle, -1, false));
      return;
    }
    case 201: case 202: {
      GxArrayParams v = array_;
      (step == 201 ? v.objectPoint : v.centre) = p;
      DrawPolarItems(dc, v);
      // The line joins the point being picked to the one already fixed.
      const CGePoint& other = step == 201 ? v.centre : v.objectPoint;
      w->DrawLine(dc, other, p);
      w->DrawPointGlyph(dc, other, 2);
      w->SetCursorText((step == 201 ? u"B: " : u"C: ") + at);
      return;
    }
    case 203: case 204: {
      w->DrawLine(dc, array_.centre, array_.objectPoint);
      w->DrawLine(dc, array_.centre, p);
      w->DrawPointGlyph(dc, array_.centre, 2);
      CGeArc arc;
      // The same conditions as in PickedSweep, but the preview stops here instead of using the 1
      // radian substitute.
      if (array_.centre.DistanceTo(array_.objectPoint) == 0 ||
          !arc.SetByCenter(array_.centre, array_.objectPoint, p, array_.clockwise) || std::fabs(arc.sweep) <= kMinSweep)
        return;
      w->DrawArc(dc, arc.Centre(), arc.radius, arc.start, arc.sweep);
      GxArrayParams v = array_;
      (step == 203 ? v.fillAngle : v.itemAngle) = arc.sweep;
      // Goes through the same normalising as an OK in the dialog, so the count and step drawn
      // agree with the picked angle under the chosen method.
      NormalizePolarArray(v);
      DrawPolarItems(dc, v);
      w->SetCursorText((step == 203 ? u"AF=" : u"AS=") + d->FormatAngle(arc.sweep, -1, false));
      return;
    }
    default: return;
  }
}
