#include "engine/commands/drawing_command.h"

#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/entity.h"
#include "engine/view/window.h"

bool GxEntityDrawingCommand::EnsureTemporary(std::unique_ptr<GxDbEntity> entity) {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block) return false;
  if (!temp_) temp_ = AppendTemporary(block, std::move(entity));
  if (!temp_) return false;
  // From here the temporary entity's setters report nothing; only the commit does.
  temp_->Block()->reportsSuspended = 1;
  return true;
}

bool GxEntityDrawingCommand::CommitCurrent(std::unique_ptr<GxDbEntity> next) {
  GxWindow* w = Owner();
  GxDbBlock* block = temp_->Block();
  CommitTemporary(*w, temp_);
  if (w->SingleEntityDrawing()) {
    // The added entity stays the command's pointer; Finish keeps it.
    Exit();
    return false;
  }
  temp_ = AppendTemporary(block, std::move(next));
  return temp_ != nullptr;
}

void GxEntityDrawingCommand::Finish(int, int) {
  GxDbBlock* block = temp_ ? temp_->Block() : Owner()->CurrentBlock();
  RemoveTemporary(temp_);
  temp_ = nullptr;
  if (block) block->reportsSuspended = 0;
}
