#include "engine/commands/temp_entity.h"

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/notify.h"
#include "engine/entities/polyline.h"
#include "engine/view/window.h"

GxDbEntity* AppendTemporary(GxDbBlock* block, std::unique_ptr<GxDbEntity> entity) {
  if (!block || !entity) return nullptr;
  GxDbEntity* e = block->AppendEntity(std::move(entity));
  if (e) e->flags |= gx::kEntHidden;
  // A polyline drawn vertex by vertex is under construction until committed: its
  // vertices are no undo steps of their own, even inside a host's undo group.
  if (auto* p = dynamic_cast<GxDbPolyline*>(e)) p->building = 1;
  return e;
}

bool IsTemporary(const GxDbEntity* entity) { return entity && (entity->flags & gx::kEntHidden); }

void CommitTemporary(GxWindow& window, GxDbEntity* entity) {
  entity->flags &= ~static_cast<std::uint32_t>(gx::kEntHidden);
  if (auto* p = dynamic_cast<GxDbPolyline*>(entity)) p->building = 0;
  entity->UpdateExtents();
  GxDbBlock* block = entity->Block();
  if (block) block->UpdateExtents(entity);
  NotifyEntAdded(block ? block->Drawing() : nullptr, entity, true);
  window.Redraw();
  window.UpdateFromBlock();
}

void RemoveTemporary(GxDbEntity* entity) {
  if (!IsTemporary(entity)) return;
  GxDbBlock* block = entity->Block();
  if (!block) return;
  // Drawing the entity may have added a table record meanwhile (a linetype the
  // pen needs): its id is then the last one, and giving "ours" back would let the
  // next entity share that record's id.
  const GxDrawing* d = block->Drawing();
  if (block->LastEntity() == entity && d && entity->key == d->NextId()) {
    block->DeleteLastEntity();
  } else {
    if (entity->flags & gx::kEntSelected) block->Selection().Remove(entity);
    block->Entities().Delete(entity);
  }
}
