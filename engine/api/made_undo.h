#pragma once
// Undo steps of the interface's edits that record none of their own, so that undo
// gives back exactly the drawing before and redo exactly the drawing after.
//
// MadeEntitiesStep: an export that builds entities out of others (explode, split,
// copies, replacements): the entities it appends and the ones it erases in their
// place, recorded once. While it runs, nothing the export does records steps of its
// own (a polyline built vertex by vertex would otherwise be undone vertex by vertex
// into another polyline). OrderStep and MoveStep: changes of the draw order.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/database/entity_support.h"
#include "shared/geometry/ge_extents.h"

class GxDbBlock;
class GxDbEntity;
class GxDbSymbolTable;
class GxDbTableRecord;
class GxDrawing;

namespace gx {

/// The export may append and erase entities while the step lives, but must not
/// delete any from the block.
class MadeEntitiesStep {
 public:
  /// `suspend` false: the caller suspends recording itself while the export runs
  /// (and records what comes before this step once it resumes).
  explicit MadeEntitiesStep(GxDbBlock& block, bool suspend = true);
  MadeEntitiesStep(const MadeEntitiesStep&) = delete;
  MadeEntitiesStep& operator=(const MadeEntitiesStep&) = delete;
  /// Records the step: the entities appended to the block since construction that
  /// are not erased, and those of `replaced` that are erased now. Nothing when undo
  /// was not recording, or when nothing was made or erased.
  void Record(const std::vector<GxDbEntity*>& replaced = {});
  /// The same with the made entities given (when the export moved them elsewhere
  /// in the block).
  void Record(const std::vector<GxDbEntity*>& replaced, const std::vector<GxDbEntity*>& made);
  /// The entities appended to the block since construction.
  std::vector<GxDbEntity*> Made() const;

 private:
  GxDbBlock& block_;
  GxDbEntity* tail_;
  bool recording_;
  std::optional<UndoSuspend> quiet_;
};

/// The draw order of the block before an export reorders it; Record keeps the old
/// and the new order as one step when they differ: undo puts the old order back,
/// redo the new one.
class OrderStep {
 public:
  explicit OrderStep(GxDbBlock& block);
  void Record();

 private:
  GxDbBlock& block_;
  bool recording_;
  std::vector<std::int64_t> before_;
};

/// One entity moved elsewhere in its block's order: the same, by its neighbour.
class MoveStep {
 public:
  explicit MoveStep(GxDbEntity& entity);
  void Record();

 private:
  GxDbEntity& entity_;
  bool recording_;
  std::int64_t before_ = 0;  // the entity it followed, 0 at the head
};

/// An entity's stored state, and what its file record leaves out that a host
/// sees: for a block reference the extents it answered with (they come from its
/// block, which may have changed since they were made, so undo and redo give them
/// back as they were rather than make them anew), for a hatch its empty loops.
struct EntityState {
  std::vector<std::uint8_t> bytes;
  bool keepsExtents = false;
  GxExtents extents, instanceExtents;
  double extSize = 0.0;
  /// A hatch's loop sizes with its empty loops, which its file record drops.
  std::vector<std::uint32_t> loops;
  /// Whether the entity was erased: a curve loaded with too few vertices to be
  /// drawn erases itself, as a file's must, where one being built is not.
  bool erased = false;
  /// The records the state names (layer, line type, filling, style, block, picture):
  /// loaded back, it binds them by id, so they must stay while a step holds it.
  std::vector<std::int64_t> records;
  bool empty() const { return bytes.empty(); }
  bool operator==(const EntityState& other) const {
    return bytes == other.bytes && loops == other.loops && erased == other.erased &&
           keepsExtents == other.keepsExtents &&
           (!keepsExtents || (extents == other.extents && instanceExtents == other.instanceExtents &&
                              extSize == other.extSize));
  }
};

/// One entity edited by an export that records nothing of its own: its stored state
/// before, and on Record its state after, as one step when they differ. Undo and
/// redo load the state back into the same entity, so handles to it stay good.
/// Nothing the export does records steps of its own while the step lives.
class EntityStateStep {
 public:
  explicit EntityStateStep(GxDbEntity& entity);
  EntityStateStep(const EntityStateStep&) = delete;
  EntityStateStep& operator=(const EntityStateStep&) = delete;
  void Record();
  /// For an edit spread over several calls: the stored state now (empty when undo
  /// is not recording), and the step from that state to the entity's state now.
  /// With `beforeAnyGroup` the state is taken while no group is open yet, for an
  /// edit (a dialog) whose group opens once it is known to have changed something.
  static EntityState Begin(const GxDbEntity& entity, bool beforeAnyGroup = false);
  static void End(GxDbEntity& entity, EntityState before);
  /// The same for a hatch whose new pattern families take effect only at its next
  /// update: the step's after-state is the hatch as that update makes it (so that
  /// redo gives what the host sees once it has updated), the hatch itself is left
  /// as it is.
  static void EndUpdated(GxDbEntity& entity, EntityState before);

 private:
  GxDbEntity& entity_;
  bool recording_;
  EntityState before_;
  std::optional<UndoSuspend> quiet_;
};

/// The same over several entities (the edit may change any of them): on Record one
/// step for each that changed.
class EntitiesStateStep {
 public:
  explicit EntitiesStateStep(std::vector<GxDbEntity*> entities);
  EntitiesStateStep(const EntitiesStateStep&) = delete;
  EntitiesStateStep& operator=(const EntitiesStateStep&) = delete;
  void Record();

 private:
  std::vector<GxDbEntity*> entities_;
  std::vector<EntityState> before_;
  std::optional<UndoSuspend> quiet_;
};

/// The table records an export appends to a drawing's tables while its recording
/// is suspended (records an entity of another drawing brings along by name): on
/// Record, with recording resumed, each becomes an add step of its own, so that undo
/// takes them out after the entities that name them and redo puts them back first.
/// Record before the step of the entities that name them.
class TableAddsStep {
 public:
  explicit TableAddsStep(GxDrawing* drawing);
  void Record();

 private:
  GxDrawing* drawing_;
  bool recording_;
  std::size_t at_ = 0;  // the open group's size when the step began
  std::vector<std::pair<GxDbSymbolTable*, GxDbTableRecord*>> tails_;
};

/// Blocks an import refills (reload mode 1, or 2 answered yes) while the step
/// lives: their old entities are erased rather than deleted, and Record makes each
/// refill one step (undo gives the old entities back, redo the new ones). Record
/// after the TableAddsStep of the records the new entities name.
class RefillsStep {
 public:
  explicit RefillsStep(GxDrawing* drawing);
  ~RefillsStep();
  RefillsStep(const RefillsStep&) = delete;
  RefillsStep& operator=(const RefillsStep&) = delete;
  void Record();

  /// What a refill takes over from its source besides the entities.
  struct BlockData {
    std::uint32_t flags = 0;
    std::u16string description;
    CGePoint basePoint;
    std::int32_t insUnits = 0;
    std::uint8_t insertOnlyGrip = 0;
    std::int32_t order = 0;
    std::optional<GxXData> xdata;
    static BlockData Of(const GxDbBlock& block);
    void ApplyTo(GxDbBlock& block) const;
  };

 private:
  struct Refill {
    GxDbBlock* block;
    GxDbEntity* tail;
    std::vector<GxDbEntity*> old;
    BlockData before;
  };
  GxDrawing* drawing_;
  bool watching_ = false;
  std::vector<Refill> refills_;
};

/// Leaving a shape edit: the shape takes the edit block's geometry as one step.
void ShapeFromEditBlock(GxDrawing* drawing, GxDbEntity* shape, const GxDbBlock& block);

/// Runs the edit of `entity` under an EntityStateStep; the edit's result.
template <class Edit>
auto EditState(GxDbEntity& entity, Edit edit) {
  EntityStateStep step(entity);
  auto result = edit();
  step.Record();
  return result;
}

}  // namespace gx
