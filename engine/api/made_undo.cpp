#include "engine/api/made_undo.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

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

namespace {

std::vector<std::int64_t> OrderOf(const GxDbBlock& block) {
  std::vector<std::int64_t> ids;
  for (const GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) ids.push_back(e->Id());
  return ids;
}

std::int64_t PrevId(const GxDbEntity& e) {
  const GxDbEntity* p = GxDbBlock::PrevOf(&e);
  return p ? p->Id() : 0;
}

// Puts the entity right after `after` (at the head for null).
void PlaceAfter(GxDbBlock& block, GxDbEntity& e, GxDbEntity* after) {
  CQvList& list = block.Entities();
  if (after) {
    if (GxDbBlock::PrevOf(&e) != after) list.MoveAfter(&e, after);
  } else if (list.Head() != &e) {
    list.MoveBefore(&e, list.Head());
  }
}

class CUndoOrder final : public CUndoRecord {
 public:
  CUndoOrder(std::int64_t block, std::vector<std::int64_t> before, std::vector<std::int64_t> after)
      : CUndoRecord(kUndoOrder), blockId_(block), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }

 private:
  void Apply(GxDrawing& d, const std::vector<std::int64_t>& order) const {
    auto* block = dynamic_cast<GxDbBlock*>(d.FindRecord(blockId_));
    if (!block) return;
    std::unordered_map<std::int64_t, GxDbEntity*> byId;
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) byId.emplace(e->Id(), e);
    GxDbEntity* prev = nullptr;
    for (std::int64_t id : order) {
      auto it = byId.find(id);
      if (it == byId.end()) continue;
      PlaceAfter(*block, *it->second, prev);
      prev = it->second;
    }
  }
  std::int64_t blockId_;
  std::vector<std::int64_t> before_, after_;
};

class CUndoMove final : public CUndoRecord {
 public:
  CUndoMove(std::int64_t entity, std::int64_t before, std::int64_t after)
      : CUndoRecord(kUndoOrder), entityId_(entity), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }

 private:
  void Apply(GxDrawing& d, std::int64_t prevId) const {
    GxDbEntity* e = d.FindEntity(entityId_);
    GxDbBlock* block = e ? e->Block() : nullptr;
    if (!block) return;
    GxDbEntity* prev = prevId ? block->FindEntity(prevId) : nullptr;
    if (prevId && !prev) return;
    PlaceAfter(*block, *e, prev);
  }
  std::int64_t entityId_, before_, after_;
};

}  // namespace

OrderStep::OrderStep(GxDbBlock& block)
    : block_(block), recording_(block.Drawing() && block.Drawing()->Undo().CanRecord()) {
  if (recording_) before_ = OrderOf(block);
}

void OrderStep::Record() {
  if (!recording_) return;
  std::vector<std::int64_t> after = OrderOf(block_);
  if (after == before_) return;
  block_.Drawing()->Undo().Add(std::make_unique<CUndoOrder>(block_.Id(), std::move(before_), std::move(after)));
}

MoveStep::MoveStep(GxDbEntity& entity)
    : entity_(entity), recording_(entity.Drawing() && entity.Drawing()->Undo().CanRecord()) {
  if (recording_) before_ = PrevId(entity);
}

void MoveStep::Record() {
  if (!recording_) return;
  const std::int64_t after = PrevId(entity_);
  if (after == before_) return;
  entity_.Drawing()->Undo().Add(std::make_unique<CUndoMove>(entity_.Id(), before_, after));
}

}  // namespace gx
