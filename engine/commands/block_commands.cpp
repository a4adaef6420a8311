/*
 * Runs the block manager, places a block reference, and sets the base point of the block shown.
 * For an insertion, Start appends a temporary reference to the current block with reports paused,
 * lets the insert dialog fill it, and then either accepts it or waits for clicks. The step walks
 * through point (1), scale (2) and rotation (3), leaving out those not chosen for the screen.
 * Finish settles the reference: outcome_ decides whether it is committed or removed, so each way
 * out must set or keep it correctly.
 */
#include "engine/commands/block_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/api/library_settings.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/record_undo.h"
#include "engine/raster/block_ref.h"
#include "engine/view/message_box.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"

namespace {
// Without the engine dialogs every dialog is cancelled.
class CancelledBlockDialogs : public GxBlockDialogs {
 public:
  // The 2 is neither kInsert nor kEdit, so the BLOCKS command treats it as a plain close of the
  // dialog.
  int Blocks(GxWindow&, GxDrawing&, GxDbBlock*& chosen) override {
    chosen = nullptr;
    return 2;
  }
  bool InsertBlock(GxWindow&, GxDbBlockRef&, GxInsertOptions&) override { return false; }
};

GxBlockDialogs*& InstalledBlockDialogs() {
  static GxBlockDialogs* dialogs = nullptr;
  return dialogs;
}

bool ShowsNamedBlock(const GxWindow& w) {
  const GxDbBlock* b = w.CurrentBlock();
  return b && b->BlockKind() == gx::kBlockNamed;
}
}  // namespace

GxInsertOptions& InsertOptions() {
  static GxInsertOptions options;
  return options;
}

// Overlays the library's three switches on the stored options, so a switch changed by the host
// counts at the next call.
GxInsertOptions CurrentInsertOptions() {
  GxInsertOptions o = InsertOptions();
  const auto& onScreen = gx::Library().insertOptions;
  o.pointOnScreen = onScreen[0];
  o.scaleOnScreen = onScreen[1];
  o.rotationOnScreen = onScreen[2];
  return o;
}

// Writes the three switches to both places; otherwise CurrentInsertOptions would overlay the new
// choice with the library's old one.
void StoreInsertOptions(const GxInsertOptions& o) {
  InsertOptions() = o;
  gx::Library().insertOptions = {o.pointOnScreen, o.scaleOnScreen, o.rotationOnScreen};
}

GxBlockDialogs& BlockDialogs() {
  static CancelledBlockDialogs cancelled;
  GxBlockDialogs* d = InstalledBlockDialogs();
  return d ? *d : cancelled;
}

void SetBlockDialogs(GxBlockDialogs* dialogs) { InstalledBlockDialogs() = dialogs; }

// ---- BLOCKS ------------------------------------------------------------------------------------------

CCmd_BLOCKS::CCmd_BLOCKS(GxWindow* window) : CBaseCmd(kId, u"BLOCKS", u"CMD_BLOCKS", window) {}

// Returns true only when clicks are still needed. After false the temporary reference may still
// exist, and Finish commits or removes it according to outcome_.
bool CCmd_BLOCKS::Start(int) {
  GxWindow* w = Owner();
  outcome_ = kNothing;
  reference_ = nullptr;
  step = 0;
  if (ShowsNamedBlock(*w)) {
    MsgBox(u"EDITBLOCK_NOCMD", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxDrawing* d = w->GetDrawing();
  GxDbBlock* shown = w->CurrentBlock();
  if (!d || !shown) return false;
  GxDbBlock* chosen = nullptr;
  const int answer = BlockDialogs().Blocks(*w, *d, chosen);
  // If the dialog answers Insert without naming a block, the block table's current one is used.
  if (!chosen && answer == GxBlockDialogs::kInsert) chosen = static_cast<GxDbBlock*>(d->Blocks().Current());
  if (answer == GxBlockDialogs::kInsert && chosen) {
    // Set before the reference exists, so that each early return below, such as a refused SetBlock
    // or a cancelled dialog, makes Finish remove it.
    outcome_ = kRemoveIt;
    // The reference is built quietly: only the accepted one is reported, once.
    pausedBlock_ = shown;
    savedReportPause_ = shown->reportsSuspended;
    shown->reportsSuspended = 1;
    reference_ = static_cast<GxDbBlockRef*>(AppendTemporary(shown, std::make_unique<GxDbBlockRef>(shown)));
    if (!reference_ || !reference_->SetBlock(chosen)) return false;
    // The starting values are those of the last accepted insertion, which Finish keeps in the
    // members.
    reference_->SetInsertPoint(insertion_, true);
    reference_->SetScale(xScale_, yScale_);
    reference_->SetRotation(rotation_);
    GxInsertOptions options = CurrentInsertOptions();
    if (!BlockDialogs().InsertBlock(*w, *reference_, options)) return false;
    StoreInsertOptions(options);
    if (reference_->block) {
      GxDbBlock* again = reference_->block;
      reference_->block = nullptr;
      if (!reference_->SetBlock(again)) return false;
    }
    reference_->UpdateExtents();
    // With nothing to pick on screen the dialog's values are final: the outcome is switched to
    // insert and false ends the command at once.
    if (!(options.pointOnScreen || options.scaleOnScreen || options.rotationOnScreen)) {
      outcome_ = kInsertIt;
      return false;
    }
    w->Redraw();
    w->TakeFocus();
    GxDbBlock* b = reference_->block;
    // The extents are read next, so entities changed since the last update must be counted in
    // first.
    if (b) b->UpdateChangedEntities();
    const GxExtents box = b ? b->extents : GxExtents{};
    // The larger side of the block stands for scale 1, so a 10 by 5 block gives 10. A block whose
    // extents have no size, such as a single point, gets the fallback below, because ApplyPick
    // divides by this value.
    refSize_ = box.IsEmpty() ? kEmptyBlockSize : std::max(box.Width(), box.Height());
    if (!(refSize_ > 0.0)) refSize_ = kEmptyBlockSize;
    step = options.pointOnScreen ? 1 : options.scaleOnScreen ? 2 : 3;
    return true;
  }
  if (answer == GxBlockDialogs::kEdit && chosen) {
    w->EnterBlockEdit(chosen);
    return false;
  }
  // A named block was refused at the top, so this holds only if the view moved to one while the
  // dialog was open. Its references are updated before the view goes back to model space.
  if (ShowsNamedBlock(*w)) {
    UpdateBlockRefs(d, w->CurrentBlock());
    w->SetBlock(d->ModelSpace(), true);
    w->ZoomExtents();
    w->ClearZoomHistory();
  }
  return false;
}

// The report pause is lifted before the commit, so that the accepted reference is reported while
// the building of it was not. The old value is put back rather than zero, which keeps a pause that
// was already there. The placement is remembered only for an accepted insertion.
void CCmd_BLOCKS::Finish(int, int) {
  GxWindow* w = Owner();
  if (pausedBlock_) {
    pausedBlock_->reportsSuspended = savedReportPause_;
    pausedBlock_ = nullptr;
  }
  if (reference_) {
    if (outcome_ == kInsertIt) {
      insertion_ = reference_->insertion;
      xScale_ = reference_->xScale;
      yScale_ = reference_->yScale;
      rotation_ = reference_->rotation;
      CommitTemporary(*w, reference_);
    } else {
      RemoveTemporary(reference_);
    }
  }
  reference_ = nullptr;
  outcome_ = kNothing;
  step = 0;
  w->Redraw();
  w->TakeFocus();
}

// Tests x and y separately, so the region is a square around the insertion point, not a circle.
bool CCmd_BLOCKS::NearInsertion(const CGePoint& p, double tolerance) const {
  return std::fabs(p.x - reference_->insertion.x) <= tolerance && std::fabs(p.y - reference_->insertion.y) <= tolerance;
}

void CCmd_BLOCKS::Accept() {
  outcome_ = kInsertIt;
  Exit();
}

// Applies a cursor position to the value of the current step, for the preview and the final click
// alike. With a size of 10 and the insertion at {100, 100}, a cursor at {130, 100} gives 30 / 10 =
// scale 3. Positions too near the insertion are skipped, since they would give a scale close to
// zero or an undefined direction.
void CCmd_BLOCKS::ApplyPick(const CGePoint& p, bool click) {
  const double b = Owner()->Scale();
  switch (step) {
    case 1: reference_->SetInsertPoint(p, false); break;
    case 2:
      if (!NearInsertion(p, b)) reference_->SetUniformScale(reference_->insertion.DistanceTo(p) / refSize_);
      break;
    case 3: {
      // A click must be at least one view unit away, while the preview turns as soon as the points
      // differ at all.
      const double tolerance = click ? b : GePointTolerance();
      if (!NearInsertion(p, tolerance))
        reference_->SetRotation(std::atan2(p.y - reference_->insertion.y, p.x - reference_->insertion.x));
      break;
    }
    default: break;
  }
  reference_->UpdateExtents();
}

void CCmd_BLOCKS::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) {
  if (!reference_) return;
  const GxInsertOptions options = CurrentInsertOptions();
  const double b = Owner()->Scale();
  if (step == 1) {
    ApplyPick(point, true);
    if (options.scaleOnScreen) step = 2;
    else if (options.rotationOnScreen) step = 3;
    else Accept();
  } else if (step == 2) {
    // A click this close defines no scale, so it is ignored and the step stays as it is.
    if (NearInsertion(point, b)) return;
    ApplyPick(point, true);
    if (options.rotationOnScreen) {
      step = 3;
      Owner()->Redraw();
    } else {
      Accept();
    }
  } else if (step == 3) {
    if (NearInsertion(point, b)) return;
    ApplyPick(point, true);
    Accept();
  }
}

// The outcome is still kRemoveIt while picking, so leaving here makes Finish remove the reference.
void CCmd_BLOCKS::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Exit(); }

// Moves the real temporary reference, then draws it. From the scale step on, a line to the cursor
// and a small cross mark the insertion point.
void CCmd_BLOCKS::OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel, bool, bool, GxRgb color) {
  if (!reference_ || step < 1) return;
  GxWindow* w = Owner();
  ApplyPick(point, false);
  if (step >= 2) {
    const GxPixel from = w->WorldToPixel(reference_->insertion);
    const GxPixel to = w->WorldToPixel(point);
    dc.SetPen({color, 1, GxPenStyle::kSolid});
    const GxPixel line[2] = {from, to};
    dc.Polyline(line, 2);
    const GxPixel h[2] = {{from.x - 2, from.y}, {from.x + 3, from.y}};
    const GxPixel v[2] = {{from.x, from.y - 2}, {from.x, from.y + 3}};
    dc.Polyline(h, 2);
    dc.Polyline(v, 2);
  }
  DrawEntity(dc, reference_);
}

// ---- BASEPT --------------------------------------------------------------------------------------------

CCmd_BASEPOINT::CCmd_BASEPOINT(GxWindow* window) : CBaseCmd(kId, u"BASEPT", u"CMD_BASEPOINT", window) {
  recordable = false;
}

bool CCmd_BASEPOINT::Start(int) {
  Owner()->SetCmdPrompt(u"CMD_BASEPOINT");
  step = 1;
  return true;
}

// A typed point goes the way of a click; text that does not parse leaves the command waiting.
void CCmd_BASEPOINT::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_BASEPOINT::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBlock* b = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (b && d) {
    // One undo step, as a put of the block's base point through its property is.
    d->Undo().BeginGroup();
    // The step object is made before the base point changes and recorded after it, all inside one
    // undo group; this order has to stay.
    gx::RecordStateStep state(*b, 4801);
    b->basePoint = point;
    state.Record();
    d->Undo().EndGroup();
  }
  w->Redraw();
  Exit();
}

void CCmd_BASEPOINT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Exit(); }

void CCmd_BASEPOINT::OnMouseMove(GxPaintDevice&, const CGePoint& point, GxPixel, bool, bool, GxRgb) {
  if (step == 1) Owner()->SetCursorText(PointLabel(Owner()->GetDrawing(), point));
}
