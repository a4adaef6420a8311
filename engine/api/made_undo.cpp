#include "engine/api/made_undo.h"

#include <cstdint>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"

namespace gx {

MadeEntitiesStep::MadeEntitiesStep(GxDbBlock& block)
    : block_(block), tail_(block.LastEntity()), recording_(block.Drawing() && block.Drawing()->Undo().CanRecord()) {
  quiet_.emplace(block.Drawing());
}

std::vector<GxDbEntity*> MadeEntitiesStep::Made() const {
  std::vector<GxDbEntity*> out;
  for (GxDbEntity* e = tail_ ? GxDbBlock::NextOf(tail_) : block_.FirstEntity(); e; e = GxDbBlock::NextOf(e))
    out.push_back(e);
  return out;
}

void MadeEntitiesStep::Record(const std::vector<GxDbEntity*>& replaced) { Record(replaced, Made()); }

void MadeEntitiesStep::Record(const std::vector<GxDbEntity*>& replaced, const std::vector<GxDbEntity*>& made) {
  quiet_.reset();
  GxDrawing* d = block_.Drawing();
  if (!recording_ || !d) return;
  std::vector<std::int64_t> oldIds, newIds;
  for (const GxDbEntity* e : replaced)
    if (e && e->IsErased()) oldIds.push_back(e->Id());
  for (const GxDbEntity* e : made)
    if (!e->IsErased()) newIds.push_back(e->Id());
  if (oldIds.empty() && newIds.empty()) return;
  if (oldIds.empty()) {
    d->Undo().AddSelCopy(std::move(newIds));
  } else {
    d->Undo().AddExplode(std::move(oldIds), std::move(newIds));
  }
}

}  // namespace gx
