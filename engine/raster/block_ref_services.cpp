// What the rest of the engine reaches block references through: the entity
// factory, the reference maker of the block edits, the usage count of block records
// and the recompute after a block's content or base point changed.
#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/raster/block_ref.h"

namespace {
// The block takes ownership through the unique_ptr, so the pointer handed back must not be deleted
// by the caller.
GxDbEntity* CreateBlockRef(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbBlockRef>(b)); }

GxDbEntity* MakeBlockRefEntity(GxDbBlock* into, GxDbBlock* referenced, const CGePoint& insertion, double sx,
                               double sy, double angle) {
  return MakeBlockRef(into, referenced, insertion, sx, sy, angle);
}

// Adds one entry for each reference, so a block inserted twice is listed twice. References without
// a block add nothing.
void BlockRefUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  const auto* r = dynamic_cast<const GxDbBlockRef*>(&e);
  if (r && r->RefBlock()) used.push_back(r->block);
}

// Walks the entities of each block record, so nested references are found as well. A null target
// selects references to any block. The next entity is read after the visit, so visit must not
// delete the one it is given.
template <class F>
void ForEachRefTo(GxDrawing* d, const GxDbBlock* target, F visit) {
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased() || e->TypeCode() != gx::kTypeBlockRef) continue;
      auto* ref = dynamic_cast<GxDbBlockRef*>(e);
      if (ref && ref->RefBlock() && (!target || ref->block == target)) visit(*ref);
    }
  }
}
}  // namespace

GxDbBlockRef* MakeBlockRef(GxDbBlock* into, GxDbBlock* referenced, const CGePoint& insertion, double sx, double sy,
                           double angle) {
  if (!into || !referenced || referenced->Drawing() != into->Drawing()) return nullptr;
  // A reference that would draw its own block is refused before anything is added.
  if (GxDbBlockRef::Reaches(referenced, into)) return nullptr;
  auto* ref = static_cast<GxDbBlockRef*>(into->AppendEntity(std::make_unique<GxDbBlockRef>(into)));
  if (!ref) return nullptr;
  ref->SetBlock(referenced);
  ref->SetInsertPoint(insertion, false);
  ref->SetScale(sx, sy);
  ref->SetRotation(angle);
  ref->UpdateExtents();
  return ref;
}

// Stores only the block id and leaves the block pointer to be bound later, as the drawing's
// AfterLoad does.
GxDbBlockRef* AddBlockRefById(GxDbBlock* into, std::int64_t blockId, const CGePoint& insertion, double scale,
                              double angle) {
  if (!into || blockId == 0) return nullptr;
  GxDbBlockRef* ref = nullptr;
  {
    // Undo and events stay off while the setters run. The scope ends before AnnounceAdded, so the
    // finished reference is announced once instead of in steps.
    UndoSuspend quiet(into->Drawing());
    EventsOff off;
    ref = static_cast<GxDbBlockRef*>(into->AppendEntity(std::make_unique<GxDbBlockRef>(into)));
    if (!ref) return nullptr;
    ref->blockId = blockId;
    ref->SetInsertPoint(insertion, false);
    ref->SetScale(scale, scale);
    ref->SetRotation(angle);
  }
  into->AnnounceAdded(ref);
  return ref;
}

// A null block means the references to blocks flagged as changed. A given block must be a named
// one.
void UpdateBlockRefs(GxDrawing* d, GxDbBlock* block) {
  if (!d) return;
  if (block) {
    if (block->BlockKind() != gx::kBlockNamed) return;
    block->UpdateChangedEntities();
  }
  const bool withAttribs = block && GxDbBlockRef::HasAttdefs(block);
  ForEachRefTo(d, block, [&](GxDbBlockRef& ref) {
    if (!block && !(ref.block->flags & gx::kBlockChanged)) return;
    if (withAttribs || (!block && GxDbBlockRef::HasAttdefs(ref.block))) ref.SyncAttribs(false);
    ref.block->UpdateChangedEntities();
    ref.UpdateExtents();
  });
  // Runs after the references are measured, because a block's box depends on the references inside
  // it.
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbBlock*>(r)->UpdateExtents(nullptr);
}

void ShiftBlockRefs(GxDrawing* d, GxDbBlock* block, double dx, double dy) {
  // The null test matters: ForEachRefTo takes a null target as every block and would move all
  // references.
  if (!d || !block) return;
  ForEachRefTo(d, block, [&](GxDbBlockRef& ref) {
    ref.Move({dx, dy});
    ref.UpdateExtents();
  });
}

void RegisterBlockRefEntity() {
  RegisterEntityType(gx::kTypeBlockRef, &CreateBlockRef);
  RegisterBlockRefMaker(&MakeBlockRefEntity);
  // Without this callback a block held only by references would count as unused.
  RegisterRecordUses(gx::kTypeBlockRef, &BlockRefUses);
}
