#pragma once
// What the commands that place one entity at a time share: the temporary entity
// under the cursor, its commit with one report and one undo step, and its
// removal when the command ends without committing it.

#include <memory>

#include "engine/view/view_command.h"

class GxDbEntity;

class GxEntityDrawingCommand : public CBaseCmd {
 public:
  using CBaseCmd::CBaseCmd;

  /// Removes an uncommitted temporary entity and lets the block report again.
  void Finish(int code, int mode) override;
  /// The entity being placed (after the last commit of a single-entity run: that
  /// entity).
  GxDbEntity* Temporary() const { return temp_; }

 protected:
  /// Appends the entity as the temporary one when none is held and silences the
  /// block's setters; false without a block shown.
  bool EnsureTemporary(std::unique_ptr<GxDbEntity> entity);
  /// Commits the temporary entity; true when the command goes on with a new one,
  /// false when the single-entity setting ended it.
  bool CommitCurrent(std::unique_ptr<GxDbEntity> next);
  /// Steps that need the entity check this first.
  bool HasTemporary() const { return temp_ != nullptr; }

  GxDbEntity* temp_ = nullptr;
};
