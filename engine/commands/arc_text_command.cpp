/*
 * Places text along an arc, taking its values from an installed dialog and, for those switched on
 * there, from the screen. Start prepares a hidden entity, DialogRound runs the dialog and notes in
 * pending_ what is left to ask, and clicks or typed text clear those flags in the order centre,
 * radius and angle, height. When none is left, Complete marks the entity as finished and leaves
 * the command. Finish then either commits the entity or removes it.
 */
#include "engine/commands/arc_text_command.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/text/arc_text.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// A local static, so a dialog can be installed at any time, even from another file's static
// initialisation.
GxAddArcTextDialog& InstalledArcTextDialog() {
  static GxAddArcTextDialog dialog;
  return dialog;
}

bool AnyOf(const GxArcTextOnScreen& s) { return s.centre || s.radius || s.angle || s.height; }

}  // namespace

// One set of switches for the whole process, so windows running this command share it.
GxArcTextOnScreen& ArcTextOnScreenSwitches() {
  static GxArcTextOnScreen switches;
  return switches;
}

void SetAddArcTextDialog(GxAddArcTextDialog dialog) { InstalledArcTextDialog() = std::move(dialog); }

CCmd_ATEXT::CCmd_ATEXT(GxWindow* window) : CBaseCmd(kId, u"ATEXT", u"CMD_ATEXT", window) {}

bool CCmd_ATEXT::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  complete_ = false;
  w->SetMenuOpen(false);
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return false;
  // An entity left from an earlier Start is used again instead of adding a second one to the
  // block.
  if (!entity_) {
    entity_ = BlockNewArcText(block);
    if (!entity_) return false;
    entity_->flags |= gx::kEntHidden;
  }
  // Stays set while the command works on its entity; Finish puts it back to 0.
  block->reportsSuspended = 1;
  // Brings back the values of the last accepted dialog. The centre is not among them.
  if (haveSaved_) {
    entity_->SetText(savedText_);
    entity_->SetRadius(savedRadius_);
    entity_->SetAngle(savedAngle_);
    entity_->SetHeight(savedHeight_);
    entity_->SetAlign(savedAlign_);
    entity_->SetWidthFactor(savedWidth_);
    entity_->SetClockwise(savedClockwise_);
    ArcTextOnScreenSwitches() = savedSwitches_;
  }
  w->SetCmdPrompt(GetLangStr(u"CMD_ATEXT"));
  return DialogRound();
}

// Returns true only when values are still to be picked on screen. It gives false both when the
// dialog is refused and when the text is already complete.
bool CCmd_ATEXT::DialogRound() {
  GxWindow* w = Owner();
  GxDrawing* d = w->GetDrawing();
  const GxAddArcTextDialog& dialog = InstalledArcTextDialog();
  // The dialog is tested last, so it runs only if one is installed and there is a drawing. Leaving
  // here does not set complete_, so the entity is not committed.
  if (!dialog || !d || !dialog(*w, *entity_, *d)) {
    Exit();
    w->SetMenuOpen(false);
    return false;
  }
  haveSaved_ = true;
  savedText_ = entity_->Text();
  savedRadius_ = entity_->radius;
  savedAngle_ = entity_->angle;
  savedHeight_ = entity_->GetHeight(false);
  savedAlign_ = entity_->align;
  savedWidth_ = entity_->GetWidthFactor(false);
  savedClockwise_ = entity_->clockwise;
  savedSwitches_ = ArcTextOnScreenSwitches();
  const GxArcTextOnScreen& s = ArcTextOnScreenSwitches();
  if (!AnyOf(s)) {
    Complete();
    return false;
  }
  // A copy, so that answering a value clears its flag here and leaves the shared switches as the
  // dialog set them.
  pending_ = s;
  step = 1;
  // With the centre already known from the dialog, it serves as the last point for the radius and
  // angle input.
  if (!pending_.centre) w->SetLastPoint(&entity_->center);
  w->Redraw();
  w->TakeFocus();
  return true;
}

void CCmd_ATEXT::Complete() {
  // Must come before Exit, because Finish commits only when the flag is set.
  complete_ = true;
  Exit();
  Owner()->SetMenuOpen(false);
}

// The point on the arc at the text's angle, from which heights are measured. With centre (0, 0),
// radius 2 and angle pi/2 it is (0, 2).
CGePoint CCmd_ATEXT::ArcPoint() const {
  const CGePoint c = entity_->center;
  return {c.x + entity_->radius * std::cos(entity_->angle), c.y + entity_->radius * std::sin(entity_->angle)};
}

// Moves on to the next open value or completes the text. The caller clears its own flag first, or
// the same value would be asked again. The click is null after typed input, and then the last
// point stays where it was.
void CCmd_ATEXT::AfterValue(const CGePoint* click) {
  GxWindow* w = Owner();
  if (pending_.height) {
    const CGePoint at = ArcPoint();
    w->SetLastPoint(&at);
    w->BlitBackBuffer();
    return;
  }
  if (pending_.radius || pending_.angle) {
    if (click) w->SetLastPoint(click);
    w->BlitBackBuffer();
    return;
  }
  Complete();
}

void CCmd_ATEXT::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (!entity_ || step != 1) return;
  const CGePoint c = entity_->center;
  if (pending_.centre) {
    pending_.centre = false;
    entity_->SetCenter(p);
    if (AnyOf(pending_)) {
      w->SetLastPoint(&p);
      w->BlitBackBuffer();
    } else {
      Complete();
    }
    return;
  }
  // One click can answer both: from centre (0, 0), a click at (3, 4) sets radius 5 and an angle of
  // about 0.927.
  if (pending_.radius || pending_.angle) {
    if (pending_.radius) entity_->SetRadius(c.DistanceTo(p));
    if (pending_.angle) entity_->SetAngle(FullTurn(c.AngleTo(p)));
    pending_.radius = pending_.angle = false;
    AfterValue(&p);
    return;
  }
  if (pending_.height) {
    pending_.height = false;
    // Uses the radius and angle as they now stand, since both are settled before the height is
    // asked.
    entity_->SetHeight(ArcPoint().DistanceTo(p));
    Complete();
  }
}

void CCmd_ATEXT::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  if (!entity_ || step != 1) return;
  // A single number cannot give a centre or a radius and angle together, so the text is read as a
  // point here.
  if (pending_.centre || (pending_.radius && pending_.angle)) {
    CGePoint p;
    if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
    return;
  }
  double v = 0;
  if (!LeadingNumber(text, v)) return;  // the step stays
  if (pending_.radius) {
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(v > 0)) return;
    pending_.radius = false;
    entity_->SetRadius(v);
    AfterValue(nullptr);
  } else if (pending_.angle) {
    const GxDrawing* d = w->GetDrawing();
    double a = 0;
    // The number read above only showed that the text starts with one; the angle itself comes from
    // the drawing's own parser.
    if (!d || !d->ParseAngle(text, a)) return;
    pending_.angle = false;
    entity_->SetAngle(FullTurn(a));
    AfterValue(nullptr);
  } else if (pending_.height) {
    if (v == 0) return;
    // A negative height runs the text the other way round.
    if (v < 0) entity_->SetClockwise(false);
    pending_.height = false;
    entity_->SetHeight(std::fabs(v));
    Complete();
  }
}

// Reopens the dialog with only the unanswered values still switched on. Those already picked are
// kept in the entity.
void CCmd_ATEXT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  if (!entity_) return;
  ArcTextOnScreenSwitches() = pending_;
  DialogRound();
}

// The preview writes the trial values into the entity itself, and the click later sets the final
// ones.
void CCmd_ATEXT::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  if (!entity_ || step != 1) return;
  const GxDrawing* d = w->GetDrawing();
  const CGePoint c = entity_->center;
  if (pending_.centre) {
    entity_->SetCenter(p);
    w->SetCursorText(u"C: " + PointLabel(d, p));
  } else if (pending_.radius || pending_.angle) {
    const double r = c.DistanceTo(p), a = FullTurn(c.AngleTo(p));
    // A cursor right on the centre would give radius 0, so the last usable radius stays. The
    // height below is treated the same way.
    if (pending_.radius && r > 0) entity_->SetRadius(r);
    if (pending_.angle) entity_->SetAngle(a);
    const std::u16string angle = d ? d->FormatAngle(a) : std::u16string();
    if (pending_.radius && pending_.angle) {
      w->SetCursorText(u"R=" + LengthText(d, r) + u"  A=" + angle);
    } else if (pending_.radius) {
      w->SetCursorText(u"R=" + LengthText(d, r));
    } else {
      w->SetCursorText(u"A=" + angle);
    }
    w->DrawLine(dc, c, p);
  } else if (pending_.height) {
    const CGePoint at = ArcPoint();
    const double h = at.DistanceTo(p);
    if (h > 0) entity_->SetHeight(h);
    w->SetCursorText(u"H=" + LengthText(d, h));
    w->DrawLine(dc, at, p);
  }
  // The values have just changed, so the extents are brought up to date before drawing.
  entity_->UpdateExtents();
  DrawEntity(dc, entity_);
  // Read again rather than taken from c, which still holds the old position while the centre is
  // being moved.
  const CGePoint centre = entity_->center;
  const double cross = 5 * w->Scale();
  w->DrawLine(dc, {centre.x - cross, centre.y}, {centre.x + cross, centre.y});
  w->DrawLine(dc, {centre.x, centre.y - cross}, {centre.x, centre.y + cross});
  // The dotted pen is only for the guide circle; the device gets its former pen back afterwards.
  const GxPen keep = dc.Pen();
  dc.SetPen({color, 1, GxPenStyle::kDot});
  w->DrawCircle(dc, centre, entity_->radius, 32);
  dc.SetPen(keep);
}

// Commits only a completed entity that is not blank, and only while finishing is not set. In the
// remaining cases the entity is removed.
void CCmd_ATEXT::Finish(int, int) {
  GxWindow* w = Owner();
  // Fetched first, since entity_ is cleared before the block's reports are switched on again.
  GxDbBlock* block = entity_ ? entity_->Block() : w->CurrentBlock();
  if (entity_ && !finishing && complete_ && !entity_->IsBlank()) {
    CommitTemporary(*w, entity_);
    w->TakeFocus();
  } else if (entity_) {
    RemoveTemporary(entity_);
    w->Redraw();
    w->TakeFocus();
  }
  entity_ = nullptr;
  complete_ = false;
  if (block) block->reportsSuspended = 0;
}
