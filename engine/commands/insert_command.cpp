/*
 * Places one reference of a named block. Start builds a temporary reference in the shown block,
 * fills it from the dialog or the library, and either finishes at once or sets step to the first
 * value to pick: 1 point, 2 scale, 3 rotation. Clicks write each value into that reference and
 * move on; mouse moves write the same values for the preview. A run that built a reference must
 * end in Finish, which lifts the report pause and then, by state_, lets Complete keep the
 * reference or removes it.
 */
#include "engine/commands/insert_command.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/api/handle_check.h"
#include "engine/api/library_settings.h"
#include "engine/commands/block_commands.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/temp_entity.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/raster/block_ref.h"
#include "engine/view/message_box.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"

namespace {

// The table is walked so that only a record found in this drawing's block table is cast to a
// block; a deleted one or one of another kind is refused.
bool LiveNamedBlock(const GxDrawing& d, const GxDbTableRecord* r) {
  if (!r || (r->flags & gx::kRecDeleted)) return false;
  for (GxDbTableRecord* b = d.Blocks().First(); b; b = GxDbSymbolTable::NextOf(b))
    if (b == r) return static_cast<const GxDbBlock*>(r)->BlockKind() == gx::kBlockNamed;
  return false;
}

// The library's block for the repeat mode, when it is a live block of this drawing
// (a block of another drawing cannot be placed here).
GxDbBlock* RepeatBlockOf(const GxDrawing& d) {
  GxDbBlock* b = gx::CheckBlock(gx::Library().insertBlock, gx::Report::kNo);
  return b && b->Drawing() == &d && LiveNamedBlock(d, b) ? b : nullptr;
}

}  // namespace

CCmd_INSERT::CCmd_INSERT(GxWindow* window) : CBaseCmd(kId, u"INSERT", u"CMD_INSERT", window) {}

bool CCmd_INSERT::Start(int mode) {
  GxWindow* w = Owner();
  // Cleared before the first return, so that Finish cannot act on a reference of an earlier run.
  reference_ = nullptr;
  state_ = kNothing;
  step = 0;
  if (!CheckActiveLayer()) return false;
  if (mode == kLeaveRepeat) {
    repeat_ = false;
    return false;
  }
  // Mode 0 and other values fall through with repeat_ as it was, so one start in mode 2 lasts over
  // later starts in mode 0.
  if (mode == kDialogMode || mode == kRepeatMode) repeat_ = mode == kRepeatMode;
  GxDbBlock* shown = w->CurrentBlock();
  GxDrawing* d = w->GetDrawing();
  if (!shown || !d) return false;
  if (shown->BlockKind() == gx::kBlockNamed) {
    w->MsgBox(GetLangStr(u"EDITBLOCK_NOCMD"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  gx::LibrarySettings& lib = gx::Library();
  if (repeat_) {
    if (GxDbBlock* again = RepeatBlockOf(*d)) d->Blocks().SetCurrent(again);
    insertion_ = {lib.insertX, lib.insertY};
    xScale_ = lib.insertScaleX;
    yScale_ = lib.insertScaleY;
    rotation_ = lib.insertAngle;
  }
  auto* block = static_cast<GxDbBlock*>(d->Blocks().Current());
  // The current record may be missing, deleted or not a named block; the first live named block
  // then takes its place and becomes current.
  if (!LiveNamedBlock(*d, block)) {
    block = nullptr;
    for (GxDbTableRecord* r = d->Blocks().First(); r && !block; r = GxDbSymbolTable::NextOf(r))
      if (LiveNamedBlock(*d, r)) block = static_cast<GxDbBlock*>(r);
    if (block) d->Blocks().SetCurrent(block);
  }
  if (!block) {
    w->MsgBox(GetLangStr(u"BLK_NOBLOCKS"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  // The reference is built quietly; only the placed one is reported, once.
  pausedBlock_ = shown;
  // The former value is kept rather than assumed 0, so a pause that was already set outlives this
  // command.
  savedReportPause_ = shown->reportsSuspended;
  shown->reportsSuspended = 1;
  reference_ = static_cast<GxDbBlockRef*>(AppendTemporary(shown, std::make_unique<GxDbBlockRef>(shown)));
  if (!reference_) return false;
  // From here a return of false without kPlaced makes Finish drop the reference.
  state_ = kPrepared;
  if (!reference_->SetBlock(block)) return false;
  reference_->SetInsertPoint(insertion_, true);
  reference_->SetScale(xScale_, yScale_);
  reference_->SetRotation(rotation_);
  GxInsertOptions options = CurrentInsertOptions();
  if (repeat_) {
    // With no usable library block the one found above is stored, so the next repeat run starts
    // from it.
    if (!RepeatBlockOf(*d)) lib.insertBlock = gx::HandleOf(static_cast<CQvObject*>(block));
  } else {
    if (!BlockDialogs().InsertBlock(*w, *reference_, options)) return false;
    // Stored only once confirmed; the click handlers read the switches back through
    // CurrentInsertOptions().
    StoreInsertOptions(options);
  }
  // The dialog may have chosen another block: it is the table's current one.
  if (auto* chosen = static_cast<GxDbBlock*>(d->Blocks().Current()); LiveNamedBlock(*d, chosen))
    reference_->SetBlock(chosen);
  reference_->UpdateExtents();
  if (!(options.pointOnScreen || options.scaleOnScreen || options.rotationOnScreen)) {
    // Nothing to pick: false ends the run, and kPlaced tells Finish to keep the reference.
    state_ = kPlaced;
    return false;
  }
  w->Redraw();
  w->TakeFocus();
  refSize_ = ComputeRefSize();
  step = options.pointOnScreen ? 1 : options.scaleOnScreen ? 2 : 3;
  return true;
}

double CCmd_INSERT::ComputeRefSize() {
  GxDbBlock* b = reference_ ? reference_->RefBlock() : nullptr;
  if (b) b->UpdateChangedEntities();
  const GxExtents box = b ? b->extents : GxExtents{};
  refSize_ = box.IsEmpty() ? kEmptyBlockSize : std::max(box.Width(), box.Height());
  // Written as a negated comparison so that NaN fails too; a block that is a single point has size
  // 0 and also gets 100, which keeps the later division defined.
  if (!(refSize_ > 0.0) || !std::isfinite(refSize_)) refSize_ = kEmptyBlockSize;
  return refSize_;
}

// Tests a square, not a circle, and its edge counts as near: with tolerance 1, a pick off by (1,
// 1) is still near.
bool CCmd_INSERT::NearInsertion(const CGePoint& p, double tolerance) const {
  return std::fabs(p.x - reference_->insertion.x) <= tolerance && std::fabs(p.y - reference_->insertion.y) <= tolerance;
}

void CCmd_INSERT::Done() {
  // Set before Exit(), because Finish decides by it.
  state_ = kPlaced;
  Exit();
  Owner()->SetMenuOpen(false);
}

void CCmd_INSERT::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  if (!reference_) return;
  GxWindow* w = Owner();
  const GxInsertOptions options = CurrentInsertOptions();
  const double pixel = w->Scale();
  if (step == 1) {
    reference_->SetInsertPoint(q, true);
    reference_->UpdateExtents();
    // References of such a block offer only their insertion grip: nothing else to pick.
    const GxDbBlock* b = reference_->RefBlock();
    if (b && b->insertOnlyGrip) return Done();
    if (options.scaleOnScreen) {
      step = 2;
      w->BlitBackBuffer();
    } else if (options.rotationOnScreen) {
      step = 3;
      w->BlitBackBuffer();
    } else {
      Done();
    }
  } else if (step == 2) {
    // A pick this close would give a scale near zero; the step stays and waits for another.
    if (NearInsertion(q, pixel)) return;
    // A 20 x 5 block has size 20, so a pick 40 away gives scale 2.
    reference_->SetUniformScale(reference_->insertion.DistanceTo(q) / refSize_);
    reference_->UpdateExtents();
    if (options.rotationOnScreen) {
      step = 3;
      w->BlitBackBuffer();
    } else {
      Done();
    }
  } else if (step == 3) {
    if (NearInsertion(q, pixel)) return;
    reference_->SetRotation(reference_->insertion.AngleTo(q));
    reference_->UpdateExtents();
    Done();
  }
}

void CCmd_INSERT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  // state_ is still kPrepared, so Finish removes the reference.
  Exit();
  Owner()->SetMenuOpen(false);
}

// The preview changes the temporary reference itself; the click that follows sets the value again
// from its own point.
void CCmd_INSERT::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb color) {
  if (!reference_ || step < 1) return;
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  const CGePoint at = reference_->insertion;
  auto lineAndCross = [&] {
    dc.SetPen({color, 1, GxPenStyle::kSolid});
    w->DrawLine(dc, at, c);
    const GxPixel p = w->WorldToPixel(at);
    const GxPixel h[2] = {{p.x - 2, p.y}, {p.x + 3, p.y}};
    const GxPixel v[2] = {{p.x, p.y - 2}, {p.x, p.y + 3}};
    dc.Polyline(h, 2);
    dc.Polyline(v, 2);
  };
  if (step == 1) {
    reference_->SetInsertPoint(c, false);
    w->SetCursorText(PointLabel(d, c));
  } else if (step == 2) {
    if (!NearInsertion(c, w->Scale())) {
      reference_->SetUniformScale(at.DistanceTo(c) / refSize_);
      lineAndCross();
      w->SetCursorText(u"S=" + LengthText(d, reference_->xScale));
    }
  } else if (step == 3) {
    if (!NearInsertion(c, GePointTolerance())) {
      reference_->SetRotation(at.AngleTo(c));
      lineAndCross();
      w->SetCursorText(u"A=" + (d ? d->FormatAngle(reference_->rotation) : std::u16string()));
    }
  }
  reference_->UpdateExtents();
  DrawEntity(dc, reference_);
}

void CCmd_INSERT::Complete() {
  GxWindow* w = Owner();
  gx::LibrarySettings& lib = gx::Library();
  // Kept in the members as the starting values of the next dialog run, and in the library for the
  // repeat mode.
  insertion_ = reference_->insertion;
  xScale_ = reference_->xScale;
  yScale_ = reference_->yScale;
  rotation_ = reference_->rotation;
  lib.insertX = insertion_.x;
  lib.insertY = insertion_.y;
  lib.insertScaleX = xScale_;
  lib.insertScaleY = yScale_;
  lib.insertAngle = rotation_;
  // The placed reference is the last inserted one, also when it is exploded below.
  lib.lastInsert = gx::HandleOf(static_cast<CQvObject*>(reference_));
  if (!CurrentInsertOptions().explode) {
    CommitTemporary(*w, reference_);
    return;
  }
  // Exploded: the block's entities stand in the reference's place, each its own
  // undo step; the reference stays behind erased, never announced.
  GxDbBlock* target = reference_->Block();
  GxDrawing* d = target ? target->Drawing() : nullptr;
  // Taken before exploding: what follows this entity afterwards is what Explode appended.
  GxDbEntity* before = target ? target->LastEntity() : nullptr;
  reference_->UpdateExtents();
  const int made = target ? reference_->Explode(target) : 0;
  reference_->flags = (reference_->flags & ~static_cast<std::uint32_t>(gx::kEntHidden)) | gx::kEntErased;
  if (made > 0 && before) {
    for (GxDbEntity* e = GxDbBlock::NextOf(before); e; e = GxDbBlock::NextOf(e)) {
      e->UpdateExtents();
      target->UpdateExtents(e);
      NotifyEntAdded(d, e, true);
    }
  }
  w->Redraw();
  w->UpdateFromBlock();
}

void CCmd_INSERT::Finish(int, int) {
  GxWindow* w = Owner();
  // The pause is lifted before Complete, so that the placed reference or its pieces are reported.
  if (pausedBlock_) {
    pausedBlock_->reportsSuspended = savedReportPause_;
    pausedBlock_ = nullptr;
  }
  if (reference_) {
    // With finishing set, even a placed reference is removed.
    if (state_ == kPlaced && !finishing) {
      Complete();
    } else {
      // A run given up leaves no last insertion, not the one before it.
      if (state_ == kPrepared) gx::Library().lastInsert = nullptr;
      RemoveTemporary(reference_);
    }
  }
  reference_ = nullptr;
  state_ = kNothing;
  step = 0;
  w->Redraw();
  w->TakeFocus();
}
