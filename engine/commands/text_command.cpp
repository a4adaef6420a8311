/*
 * Places one text, built on a hidden entity that exists from Start until Finish. Start restores
 * the values of the run before and lets the installed dialog edit the entity; DialogRound then
 * works out which of insertion point, height and rotation are still to be picked in the view.
 * Clicks, typed input and mouse moves change that same entity, and step together with the three
 * pending flags decides what the next input means. Complete marks the text as wanted before it
 * exits, and Finish commits or removes the entity by that mark.
 */
#include "engine/commands/text_command.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/text/text.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

GxAddTextDialog& InstalledTextDialog() {
  static GxAddTextDialog dialog;
  return dialog;
}

// True for an empty string too. Only the plain space counts, so a tab is taken as text.
bool OnlySpaces(const std::u16string& t) { return t.find_first_not_of(u' ') == std::u16string::npos; }

}  // namespace

GxOnScreenSwitches& TextOnScreenSwitches() {
  // One set shared by all windows: OnRButtonDown writes it before the dialog opens, and
  // DialogRound reads it after the dialog has run.
  static GxOnScreenSwitches switches;
  return switches;
}

void SetAddTextDialog(GxAddTextDialog dialog) { InstalledTextDialog() = std::move(dialog); }

CCmd_TEXT::CCmd_TEXT(GxWindow* window) : CBaseCmd(kId, u"TEXT", u"CMD_TEXT", window) {}

bool CCmd_TEXT::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  complete_ = false;
  w->SetMenuOpen(false);
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return false;
  // A text still waiting from an earlier Start is used again, so no second hidden entity is added.
  if (!entity_) {
    entity_ = BlockNewText(block);
    if (!entity_) return false;
    // RemoveTemporary acts only on entities with this flag; without it an abandoned text would
    // stay in the block.
    entity_->flags |= gx::kEntHidden;
  }
  // Stays set while the dialog and the mouse change the entity; Finish clears it. The failing
  // returns above come before it, so they leave nothing to reset.
  block->reportsSuspended = 1;
  if (haveSaved_) {
    entity_->SetText(savedText_);
    entity_->SetHeight(savedHeight_);
    entity_->SetRotation(FullTurn(savedRotation_));
    entity_->SetAlign(savedAlign_);
    entity_->SetWidthFactor(savedWidth_);
    entity_->SetOblique(savedOblique_);
    entity_->SetUpsideDown(savedUpsideDown_);
    entity_->SetBackward(savedBackward_);
    TextOnScreenSwitches() = savedSwitches_;
  }
  w->SetCmdPrompt(GetLangStr(u"CMD_TEXT"));
  return DialogRound();
}

bool CCmd_TEXT::DialogRound() {
  GxWindow* w = Owner();
  GxDrawing* d = w->GetDrawing();
  const GxAddTextDialog& dialog = InstalledTextDialog();
  for (;;) {
    if (!dialog || !d || !dialog(*w, *entity_, *d)) {
      // complete_ is still false here, so Finish removes the entity instead of committing it.
      Exit();
      w->SetMenuOpen(false);
      return false;
    }
    if (!OnlySpaces(entity_->Text())) break;  // a text of spaces asks again
  }
  const GxDbTextStyle* style = entity_->Style();
  const GxTextLine& line = entity_->line;
  haveSaved_ = true;
  savedText_ = entity_->Text();
  // A zero in the line falls back to the style, so the value in effect is saved: line height 0
  // with a style height of 2.5 saves 2.5. Width factor and oblique work the same way, with 1 and 0
  // as the values when there is no style.
  savedHeight_ = line.height != 0 ? line.height : (style ? style->height : 0.0);
  savedRotation_ = line.rotation;
  savedAlign_ = line.align;
  savedWidth_ = line.widthFactor != 0 ? line.widthFactor : (style ? style->widthFactor : 1.0);
  savedOblique_ = line.oblique != 0 ? line.oblique : (style ? style->oblique : 0.0);
  savedUpsideDown_ = line.UpsideDown();
  savedBackward_ = line.Backward();
  // Kept with the values, also when nothing is left to pick, so the next run
  // shows the choices the user left.
  savedSwitches_ = TextOnScreenSwitches();
  const GxOnScreenSwitches& s = TextOnScreenSwitches();
  if (line.TwoPoint()) {
    insertionPending_ = s.point;
    heightPending_ = s.height && line.align == 12;
    rotationPending_ = false;
    if (insertionPending_) {
      step = kStepFirstPoint;
    } else {
      step = kStepSecondPoint;
      // The insertion point was not left for picking, so it becomes the base for a typed relative
      // second point.
      w->SetLastPoint(&entity_->line.insertion);
    }
  } else {
    // Nothing is left to pick, so the text is finished at once. The false result tells Start's
    // caller that the command is not waiting for input.
    if (!s.point && !s.height && !s.rotation) {
      Complete();
      return false;
    }
    insertionPending_ = s.point;
    heightPending_ = s.height;
    rotationPending_ = s.rotation;
    step = 1;
    if (!insertionPending_) w->SetLastPoint(&entity_->line.insertion);
  }
  w->Redraw();
  w->TakeFocus();
  return true;
}

void CCmd_TEXT::Complete() {
  // Must be set before Exit, because Finish reads it to choose between commit and removal.
  complete_ = true;
  Exit();
  Owner()->SetMenuOpen(false);
}

// Called after a pick at step 1: the command goes on while a flag is pending and completes
// otherwise. With remember false, as after a typed height, the last point stays where it was.
void CCmd_TEXT::AfterStep(const CGePoint& click, bool remember) {
  GxWindow* w = Owner();
  if (insertionPending_ || heightPending_ || rotationPending_) {
    if (remember) w->SetLastPoint(&click);
    w->BlitBackBuffer();
    return;
  }
  Complete();
}

void CCmd_TEXT::TakeHeight(double height) {
  heightPending_ = false;
  entity_->SetHeight(height);
}

void CCmd_TEXT::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (!entity_) return;
  switch (step) {
    case kStepFirstPoint:
      insertionPending_ = false;
      entity_->SetPosition(p);
      w->SetLastPoint(&p);
      // Height is asked for between the two points, and only when it is pending.
      step = heightPending_ ? kStepHeight : kStepSecondPoint;
      w->BlitBackBuffer();
      return;
    case kStepHeight:
      TakeHeight(entity_->line.insertion.DistanceTo(p));
      step = kStepSecondPoint;
      return;
    case kStepSecondPoint:
      entity_->SetAlignPoint(p);
      Complete();
      return;
    case 1:
      // One pending part per click, in a fixed order. The insertion point comes first because
      // height and rotation are measured from it: with insertion (0,0), a click at (3,4) gives
      // height 5.
      if (insertionPending_) {
        insertionPending_ = false;
        entity_->SetPosition(p);
      } else if (heightPending_) {
        TakeHeight(entity_->line.insertion.DistanceTo(p));
      } else if (rotationPending_) {
        rotationPending_ = false;
        entity_->SetRotation(FullTurn(entity_->line.insertion.AngleTo(p)));
      }
      AfterStep(p, true);
      return;
    default: return;
  }
}

void CCmd_TEXT::OnText(std::u16string_view text) {
  GxWindow* w = Owner();
  if (!entity_) return;
  // At step 1 the insertion point has priority, so typed text is read as a point even when height
  // and rotation are pending as well.
  const bool pointStep = step == kStepFirstPoint || step == kStepSecondPoint || (step == 1 && insertionPending_);
  if (pointStep) {
    CGePoint p;
    if (w->ParsePointInput(text, p, true, false)) ClickAt(p);
    return;
  }
  if (step == kStepHeight || (step == 1 && heightPending_)) {
    double h = 0;
    if (!LeadingNumber(text, h) || !(h > 0)) return;  // the step stays
    TakeHeight(h);
    if (step == kStepHeight) {
      step = kStepSecondPoint;
    } else {
      AfterStep(entity_->line.insertion, false);
    }
    return;
  }
  if (step == 1 && rotationPending_) {
    const GxDrawing* d = w->GetDrawing();
    double a = 0, first = 0;
    // LeadingNumber only checks that the text begins with a number, and first is not used further.
    // The angle comes from ParseAngle on the drawing.
    if (!d || !LeadingNumber(text, first) || !d->ParseAngle(text, a)) return;
    rotationPending_ = false;
    entity_->SetRotation(FullTurn(a));
    // Rotation is the last of the three parts, so nothing can be pending here and AfterStep is not
    // needed.
    Complete();
  }
}

void CCmd_TEXT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  if (!entity_) return;
  // Hands the open picks back to the dialog. With the insertion point placed and the other two
  // open, the switches become false, true, true, so the point is not asked for again unless the
  // dialog turns it back on.
  TextOnScreenSwitches() = {insertionPending_, heightPending_, rotationPending_};
  DialogRound();
}

void CCmd_TEXT::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (!entity_) return;
  const GxDrawing* d = w->GetDrawing();
  const CGePoint at = entity_->line.insertion;
  const GxDbTextStyle* style = entity_->Style();
  switch (step) {
    case 1:
      if (insertionPending_) {
        entity_->SetPosition(p);
        w->SetCursorText(PointLabel(d, p));
      } else if (heightPending_) {
        // The preview writes to the entity itself. The pending flag stays set, so the click or
        // typed value that follows still decides the height.
        entity_->SetHeight(at.DistanceTo(p));
        w->DrawLine(dc, at, p);
        w->DrawPointGlyph(dc, at, 2);
        w->SetCursorText(u"H=" + LengthText(d, at.DistanceTo(p)));
      } else if (rotationPending_) {
        const double a = FullTurn(at.AngleTo(p));
        entity_->SetRotation(a);
        w->DrawLine(dc, at, p);
        w->DrawPointGlyph(dc, at, 2);
        w->SetCursorText(u"A=" + (d ? d->FormatAngle(a) : std::u16string()));
      }
      entity_->UpdateExtents();
      DrawEntity(dc, entity_);
      return;
    case kStepFirstPoint: w->SetCursorText(u"1: " + PointLabel(d, p)); return;
    case kStepHeight:
      entity_->SetHeight(at.DistanceTo(p));
      w->DrawLine(dc, at, p);
      w->DrawPointGlyph(dc, at, 2);
      w->SetCursorText(u"H=" + LengthText(d, at.DistanceTo(p)));
      return;
    case kStepSecondPoint: {
      w->DrawLine(dc, at, p);
      entity_->SetAlignPoint(p);
      entity_->UpdateExtents();
      DrawEntity(dc, entity_);
      const GxTextLine& line = entity_->line;
      std::u16string label = u"2: " + PointLabel(d, p) + u" [ A=" + (d ? d->FormatAngle(line.rotation) : u"");
      if (line.align == 11) {
        label += u"  H=" + LengthText(d, line.height != 0 ? line.height : (style ? style->height : 0.0));
      } else {
        label += u"  W=" + LengthText(d, line.widthFactor != 0 ? line.widthFactor : (style ? style->widthFactor : 1.0));
      }
      w->SetCursorText(label + u" ]");
      return;
    }
    default: return;
  }
}

void CCmd_TEXT::Finish(int, int) {
  GxWindow* w = Owner();
  // Taken from the entity while there is one, as the window may show another block by now, and
  // read before entity_ is cleared below.
  GxDbBlock* block = entity_ ? entity_->Block() : w->CurrentBlock();
  // A text of spaces is removed even when complete.
  if (entity_ && !finishing && complete_ && !OnlySpaces(entity_->Text())) {
    CommitTemporary(*w, entity_);
    w->TakeFocus();
  } else if (entity_) {
    RemoveTemporary(entity_);
    w->Redraw();
    w->TakeFocus();
  }
  // A committed text stays in the block; dropping the pointer makes the next Start create a new
  // entity.
  entity_ = nullptr;
  complete_ = false;
  // Comes last, after the commit or removal, and also runs when there was no entity.
  if (block) block->reportsSuspended = 0;
}
