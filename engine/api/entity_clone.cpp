/*
 * Copies an entity into a block and, when that block belongs to another drawing, swaps the copy's
 * table records and references for that drawing's own.
 */
#include "engine/api/entity_clone.h"

#include "engine/database/block.h"
#include "engine/database/drawing.h"

namespace gx {

GxDbEntity* CloneInto(const GxDbEntity& source, GxDbBlock* block) {
  if (!block) return nullptr;
  GxDbEntity* copy = source.CopyTo(block);
  if (!copy) return nullptr;
  GxDrawing* to = block->Drawing();
  GxDrawing* from = source.Drawing();
  if (to && from != to) {
    copy->layer = source.layer ? static_cast<GxDbLayer*>(to->Layers().FindOrCopy(*source.layer)) : nullptr;
    // Covers a source without a layer as well as a lookup that gave none; linetype and filling may
    // stay null.
    if (!copy->layer) copy->layer = static_cast<GxDbLayer*>(to->Layers().First());
    copy->linetype =
        source.linetype ? static_cast<GxDbLinetype*>(to->Linetypes().FindOrCopy(*source.linetype)) : nullptr;
    copy->filling = source.filling ? static_cast<GxDbFilling*>(to->Fillings().FindOrCopy(*source.filling)) : nullptr;
    copy->BindRefs(from);
  }
  copy->UpdateExtents();
  return copy;
}

}  // namespace gx
