/*
 * Draws spirals by shaping a temporary entity that waits in the block while the command runs.
 * Start creates it from the drawing's settings, a click fixes the centre, and a second click gives
 * the radius when the drawing wants it picked on screen. AddSpiral then commits it and puts a new
 * one in its place, so one run can add several. Mouse moves change the same entity that a click
 * commits, so a click sets the radius and ratio again instead of relying on the preview.
 */
#include "engine/commands/spiral_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/spiral.h"
#include "engine/view/window.h"

namespace {

// The static inside the function is built at first use, so installing a dialog does not depend on
// the order in which globals are initialised.
GxSpiralParamsDialog& InstalledSpiralDialog() {
  static GxSpiralParamsDialog dialog;
  return dialog;
}

constexpr int kSpiralExit = 1;
constexpr int kSpiralResume = 2;

}  // namespace

void SetSpiralParamsDialog(GxSpiralParamsDialog dialog) { InstalledSpiralDialog() = std::move(dialog); }

CCmd_SPIRAL::CCmd_SPIRAL(GxWindow* window) : GxEntityDrawingCommand(kId, u"SPIRAL", u"CMD_SPIRAL", window) {}

// The cast is unchecked and relies on Start and AddSpiral supplying only spirals as the temporary.
GxDbSpiral* CCmd_SPIRAL::Spiral() const { return static_cast<GxDbSpiral*>(temp_); }

void CCmd_SPIRAL::TakeSettings(bool radius) {
  GxDbSpiral* s = Spiral();
  const GxDrawing* d = Owner()->GetDrawing();
  if (!s || !d) return;
  if (radius) s->SetRadius(d->spiralRadius);
  s->SetTurns(d->spiralTurns);
  s->SetDirection(d->spiralClockwise);
  s->SetClosed(d->spiralOuterCircle);
}

bool CCmd_SPIRAL::Start(int) {
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block) return false;
  // Noted before EnsureTemporary runs: a spiral that was already waiting keeps its values, and
  // only a new one takes the settings.
  const bool fresh = temp_ == nullptr;
  if (!EnsureTemporary(GxDbSpiral::New(block))) return false;
  if (fresh) TakeSettings(true);
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_SPIRAL"));
  step = 1;
  return true;
}

void CCmd_SPIRAL::AddSpiral() {
  GxWindow* w = Owner();
  GxDbSpiral* s = Spiral();
  s->UpdateExtents();
  // The next spiral is handed over with the commit. From here on s is the committed one, and
  // TakeSettings reaches its successor through Spiral().
  const bool goesOn = CommitCurrent(GxDbSpiral::New(s->Block()));
  step = 1;
  if (goesOn) TakeSettings(true);
  w->Redraw();
}

void CCmd_SPIRAL::OnLButtonDown(const CGePoint& q, GxPixel, bool shift, bool ctrl) {
  GxWindow* w = Owner();
  GxDbSpiral* s = Spiral();
  const GxDrawing* d = w->GetDrawing();
  if (!s || !d) return;
  if (step == 1) {
    centre_ = q;
    w->SetLastPoint(&q);
    s->SetCenter(q);
    if (d->spiralRadiusOnScreen) {
      step = 2;
      w->Redraw();
      return;
    }
    s->SetRadius(d->spiralRadius);
    s->SetRatio(1);
    AddSpiral();
    return;
  }
  if (shift || ctrl) {
    const double rx = std::fabs(q.x - centre_.x), ry = std::fabs(q.y - centre_.y);
    if (!(rx > 0 && ry > 0)) return;  // a click on the centre's axes: the step stays
    // The second radius ends up as a ratio of the first, so the first is set before it. Centre
    // (200,100) and a click at (206,103) give radii 6 and 3, held as radius 6 and ratio 0.5.
    s->SetRadius(rx);
    s->SetRadius2(ry);
  } else {
    const double r = centre_.DistanceTo(q);
    // The negated test refuses NaN as well as zero, and step stays at 2 for another click.
    if (!(r > 0)) return;
    s->SetRadius(r);
    // Undoes a ratio that an earlier move with Shift or Ctrl may have left on this entity.
    s->SetRatio(1);
  }
  AddSpiral();
}

void CCmd_SPIRAL::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_SPIRAL::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxPixel at;
  CGePoint world;
  // Read before the menu opens, because choosing an item moves the cursor; the dialog gets this
  // position.
  w->GetCursorPos(at, world);
  const int chosen = ShowCommandMenu(*w, {{kSpiralResume, GetLangStr(u"CMD_MENU_RESUME"), false},
                                          {kSpiralExit, GetLangStr(u"CMD_MENU_EXIT"), false},
                                          {0, {}, false},
                                          {kMenuParams, GetLangStr(u"SPIR_PARAMS"), false}});
  // The spiral's own menu: the next click in the view is a pick again.
  w->SetMenuOpen(false);
  if (chosen == kSpiralExit) {
    Exit();
    return;
  }
  if (chosen != kMenuParams) return;
  GxDrawing* d = w->GetDrawing();
  const GxSpiralParamsDialog& dialog = InstalledSpiralDialog();
  // The setting is read after the dialog has run, as the dialog may change it. The drawing's
  // radius is applied only when it is not to be picked in the view.
  if (d && dialog && dialog(*w, *d, at)) TakeSettings(!d->spiralRadiusOnScreen);
  w->Redraw();
  w->TakeFocus();
}

void CCmd_SPIRAL::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool shift, bool ctrl, GxRgb color) {
  GxWindow* w = Owner();
  GxDbSpiral* s = Spiral();
  const GxDrawing* d = w->GetDrawing();
  if (!s || !d) return;
  if (step == 1) {
    if (!d->spiralRadiusOnScreen) w->DrawCircle(dc, c, d->spiralRadius > 0 ? d->spiralRadius : 1.0, 32);
    w->SetCursorText(PointLabel(d, c));
    return;
  }
  if (shift || ctrl) {
    const double rx = std::fabs(c.x - centre_.x), ry = std::fabs(c.y - centre_.y);
    // No preview on the centre's axes, where OnLButtonDown would refuse the click too.
    if (rx == 0 || ry == 0) return;
    s->SetRadius(rx);
    s->SetRadius2(ry);
    w->DrawDottedRect(dc, centre_.x - rx, centre_.y - ry, centre_.x + rx, centre_.y + ry, color);
    w->SetCursorText(u"R1=" + LengthText(d, rx) + u"  R2=" + LengthText(d, ry) + u" ");
  } else {
    const double r = centre_.DistanceTo(c);
    if (r == 0) return;
    s->SetRadius(r);
    s->SetRatio(1);
    w->SetCursorText(u"R = " + LengthText(d, r));
  }
  w->DrawDottedLine(dc, centre_, c, color);
  s->UpdateExtents();
  DrawEntity(dc, s);
}
