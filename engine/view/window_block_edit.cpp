// Entering and leaving the edit of a named block or of a shape's geometry.

#include <cstdint>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"
#include "engine/view/block_ref_ops.h"
#include "engine/view/entity_sources.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace {

constexpr char16_t kShapeBlockName[] = u"_Shape_tmp_block_";

GxBlockRefOps& Ops() {
  static GxBlockRefOps ops;
  return ops;
}

}  // namespace

void SetBlockRefOps(const GxBlockRefOps& ops) { Ops() = ops; }

const GxBlockRefOps& BlockRefOps() { return Ops(); }

bool GxWindow::EnterBlockEdit(GxDbBlock* block) {
  if (!block) return false;
  // Nested edits return to the first block shown.
  if (!blockBefore_) blockBefore_ = block_;
  editBase_ = block->basePoint;
  SetBlock(block, true);
  ZoomExtents();
  ClearZoomHistory();
  return true;
}

bool GxWindow::EnterShapeEdit(GxDbEntity* shape) {
  auto* source = dynamic_cast<GxShapeEditSource*>(shape);
  GxDrawing* d = shape && shape->Block() ? shape->Block()->Drawing() : nullptr;
  if (!source || !d) return false;
  if (d->Blocks().FindBlock(kShapeBlockName)) return false;
  GxDbBlock* temp = nullptr;
  {
    // The temporary block is no edit of the drawing: no step may give it back or
    // take it out, whatever undo group a host holds open.
    UndoSuspend quiet(d);
    temp = d->Blocks().AddNamed(kShapeBlockName);
    if (!temp) return false;
    source->FillBlock(*temp);
  }
  temp->shape = shape;
  temp->UpdateExtents();
  return EnterBlockEdit(temp);
}

bool GxWindow::LeaveBlockEdit() {
  if (!IsEditingBlock()) return false;
  GxDrawing* d = GetDrawing();
  GxDbBlock* edited = block_;
  if (!blockBefore_) {
    SetBlock(d ? d->ModelSpace() : nullptr, true);
    ClearZoomHistory();
    return true;
  }
  const bool isShapeBlock = edited->shape != nullptr;
  bool keepReferences = false;
  CGePoint offset;
  if (!isShapeBlock && (edited->basePoint.x != editBase_.x || edited->basePoint.y != editBase_.y)) {
    const int answer = MsgBox(GetLangStr(u"BASEPOINT_CHANGED"), gx::kMbYesNo | gx::kMbIconQuestion);
    TakeFocus();
    if (answer == gx::kIdNo) {
      keepReferences = true;
      offset = {edited->basePoint.x - editBase_.x, edited->basePoint.y - editBase_.y};
    }
  }
  GxDbBlock* back = blockBefore_;
  SetBlock(back, true);
  blockBefore_ = nullptr;
  const GxBlockRefOps& ops = BlockRefOps();
  if (isShapeBlock) {
    auto* shape = static_cast<GxDbEntity*>(edited->shape);
    // The temporary block goes with the edit, and so do the steps made on it and its
    // entities (their order too): the shape's change becomes one step of its own, on
    // the shape.
    std::vector<std::int64_t> parts;
    for (const GxDbEntity* e = edited->FirstEntity(); e; e = GxDbBlock::NextOf(e)) parts.push_back(e->Id());
    const bool recorded = d && d->Undo().DropRecordsNaming(parts, {edited->Id()}) > 0;
    if (auto* source = dynamic_cast<GxShapeEditSource*>(shape)) {
      if (recorded && ops.shapeFromBlock) ops.shapeFromBlock(d, shape, *edited);
      else source->SetFromBlock(*edited);
    }
    if (d) {
      // Freed for good, unrecorded: an open host group holds the shape's step only.
      UndoSuspend quiet(d);
      d->Blocks().Delete(edited);
    }
  } else {
    if (keepReferences && ops.shift) {
      // The references keep their place on the drawing as one undo step of its own.
      if (d) d->Undo().BeginGroup();
      ops.shift(d, edited, offset.x, offset.y);
      if (d) d->Undo().EndGroup();
    }
    if (ops.update) ops.update(d, edited);
  }
  if (block_) {
    block_->UpdateExtents();
    UpdateFromBlock();
  }
  StopInteraction(false, true);
  ClearZoomHistory();
  return true;
}
