/*
 * Turns edits to a drawing into undo records by comparing the state before and after. A step
 * object is built before the edit and keeps what it will need: the last entity, the order, the
 * saved bytes or the table ends. After the edit its Record works out the difference and hands a
 * record to the drawing's undo, which later calls Undo or Redo on it. The records defined here
 * keep ids instead of pointers and look the objects up again when applied. A step built while undo
 * cannot record stays idle.
 */
#include "engine/api/made_undo.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/entity_sources.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/record_undo.h"
#include "engine/database/table_record.h"
#include "engine/database/undo.h"
#include "engine/entities/hatch.h"
#include "engine/entities/mline.h"
#include "engine/entities/rplan.h"
#include "engine/raster/block_ref.h"
#include "engine/text/attdef.h"
#include "shared/util/qv_stream.h"

namespace gx {

// The last entity is remembered as the border between old and new, so the edit must append what it
// makes and leave that entity in the list. A null tail means that the block was empty.
MadeEntitiesStep::MadeEntitiesStep(GxDbBlock& block, bool suspend)
    : block_(block), tail_(block.LastEntity()), recording_(block.Drawing() && block.Drawing()->Undo().CanRecord()) {
  // Only a recorded edit is one step: without undo the host hears of every change.
  if (recording_ && suspend) quiet_.emplace(block.Drawing());
}

// Everything behind the remembered tail is new: with A, B before and A, B, C, D now, the result is
// C, D. Entities that were erased again are included; Record leaves them out.
std::vector<GxDbEntity*> MadeEntitiesStep::Made() const {
  std::vector<GxDbEntity*> out;
  for (GxDbEntity* e = tail_ ? GxDbBlock::NextOf(tail_) : block_.FirstEntity(); e; e = GxDbBlock::NextOf(e))
    out.push_back(e);
  return out;
}

void MadeEntitiesStep::Record(const std::vector<GxDbEntity*>& replaced) { Record(replaced, Made()); }

void MadeEntitiesStep::Record(const std::vector<GxDbEntity*>& replaced, const std::vector<GxDbEntity*>& made) {
  // Host events come back first, so they are on again whichever way this method returns.
  quiet_.reset();
  GxDrawing* d = block_.Drawing();
  if (!recording_ || !d || !d->Undo().CanRecord()) return;
  // An entity named as replaced counts only if the edit really erased it, and a made one only if
  // it is still there. With 5 erased and 8 and 9 made, the record swaps 5 for 8 and 9. With
  // nothing erased, the new entities are recorded as plain additions.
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

// Erased entities are listed too, since they keep their place in the block and may be given back
// later.
std::vector<std::int64_t> OrderOf(const GxDbBlock& block) {
  std::vector<std::int64_t> ids;
  for (const GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) ids.push_back(e->Id());
  return ids;
}

// 0 stands for an entity at the head of the list; CUndoMove reads it back in the same sense.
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

// Holds the complete order of a block's entities before and after an edit, for changes that move
// several at once. CUndoMove is the small form for a single entity.
class CUndoOrder final : public CUndoRecord {
 public:
  CUndoOrder(std::int64_t block, std::vector<std::int64_t> before, std::vector<std::int64_t> after)
      : CUndoRecord(kUndoOrder), blockId_(block), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  // Freed, the block's order could not be given back.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override { out.push_back(blockId_); }
  // With none of its entities left, or only those it did not move, the order has
  // nothing to place: undo would do nothing and still answer success.
  bool OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool) override {
    // Ids of purged entities leave both lists. From 1, 2, 3 and 1, 3, 2 with 2 gone, both become
    // 1, 3: they are equal, and the record is given up.
    const auto isGone = [&](std::int64_t id) { return gone.count(id) != 0; };
    std::erase_if(before_, isGone);
    std::erase_if(after_, isGone);
    return before_ != after_;
  }

 private:
  void Apply(GxDrawing& d, const std::vector<std::int64_t>& order) const {
    auto* block = dynamic_cast<GxDbBlock*>(d.FindRecord(blockId_));
    if (!block) return d.Undo().NoteStepFailed();
    std::unordered_map<std::int64_t, GxDbEntity*> byId;
    // The map is built once, so that placing the entities needs no search through the block for
    // each id.
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) byId.emplace(e->Id(), e);
    GxDbEntity* prev = nullptr;
    // Each entity found goes right behind the one placed before it. For the list 1, 3, 2 and the
    // order 1, 2, 3: 1 is already the head, 2 moves behind 1, and 3 then stands right. Entities
    // the order does not name end up behind the placed ones.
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

// Remembers just the id of the entity in front, before and after the move. That is enough as long
// as this neighbour can still be found in the block when the record is applied.
class CUndoMove final : public CUndoRecord {
 public:
  CUndoMove(std::int64_t entity, std::int64_t before, std::int64_t after)
      : CUndoRecord(kUndoOrder), entityId_(entity), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId_); }

 private:
  void Apply(GxDrawing& d, std::int64_t prevId) const {
    GxDbEntity* e = d.FindEntity(entityId_);
    GxDbBlock* block = e ? e->Block() : nullptr;
    if (!block) return;
    // The id 0 gives a null neighbour, which PlaceAfter takes as the head of the list.
    GxDbEntity* prev = prevId ? block->FindEntity(prevId) : nullptr;
    // The entity it stood after went for good (a purge): its place is unknown.
    if (prevId && !prev) return d.Undo().NoteStepFailed();
    PlaceAfter(*block, *e, prev);
  }
  std::int64_t entityId_, before_, after_;
};

// The snapshot is what the entity would save to a file, plus what is kept beside those bytes. An
// empty state means that saving failed, and the callers then record nothing.
EntityState StoredState(const GxDbEntity& e) {
  CQvStream s;
  if (!s.OpenMemoryWrite() || !e.SaveData(s)) return {};
  s.Close();
  // Errors are looked at after the close, so that one arising there spoils the snapshot too.
  if (s.HasError() || !s.MemoryData()) return {};
  EntityState state;
  state.bytes.assign(s.MemoryData(), s.MemoryData() + s.MemorySize());
  // The erased flag is kept apart from the bytes, and Apply sets it from here whatever the load
  // brings.
  state.erased = e.IsErased();
  // These ids are what CUndoEntState reports as held: the bytes refer to the records, which must
  // still exist when they are loaded back.
  for (const GxDbTableRecord* r : {static_cast<const GxDbTableRecord*>(e.layer),
                                   static_cast<const GxDbTableRecord*>(e.linetype),
                                   static_cast<const GxDbTableRecord*>(e.filling)})
    if (r) state.records.push_back(r->Id());
  std::vector<GxDbTableRecord*> used;
  AddRecordUses(e, used);
  for (const GxDbTableRecord* r : used)
    if (r) state.records.push_back(r->Id());
  // Loop sizes are kept only for a hatch that is not associative; otherwise the list stays empty
  // and Apply leaves the loops as loaded.
  if (const auto* h = dynamic_cast<const GxDbHatch*>(&e); h && !h->IsAssociative()) state.loops = h->LoopSizes();
  // Stale extents are made anew whenever they are read: only current ones are kept.
  if (e.TypeCode() == gx::kTypeBlockRef && !(e.flags & gx::kEntChanged)) {
    state.keepsExtents = true;
    state.extents = e.extents;
    state.extSize = e.extSize;
    state.instanceExtents = static_cast<const GxDbBlockRef&>(e).instanceExtents;
  }
  return state;
}

// The attributes loaded back take their definitions in the reference's block by tag;
// one the block does not define stays as it was made, without one.
void LinkDefinitions(GxDbBlockRef& ref) {
  if (!ref.block) return;
  for (GxDbEntity* e = ref.block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased() || e->TypeCode() != gx::kTypeAttdef) continue;
    auto* def = dynamic_cast<GxDbAttdef*>(e);
    if (GxAttrib* a = def ? ref.FindAttrib(def->Tag()) : nullptr) a->definition = def;
  }
}

// Replaces an entity's content by loading one of two snapshots into the existing object. The
// entity keeps its address and its place in the block, so pointers to it stay good through undo
// and redo.
class CUndoEntState final : public CUndoRecord {
 public:
  CUndoEntState(std::int64_t entity, EntityState before, EntityState after)
      : CUndoRecord(kUndoEntState), entityId_(entity), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  void HeldRecordIds(std::vector<std::int64_t>& out) const override {
    // Records of both states are held, because the one not in use now is needed by the next undo
    // or redo.
    out.insert(out.end(), before_.records.begin(), before_.records.end());
    out.insert(out.end(), after_.records.begin(), after_.records.end());
  }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId_); }

 private:
  void Apply(GxDrawing& d, const EntityState& state) const {
    GxDbEntity* e = d.FindEntity(entityId_);
    if (!e || state.empty()) return;
    // Loading appends the vertices of these classes to the ones there.
    if (auto* m = dynamic_cast<GxDbMline*>(e)) m->DeleteAllVertices();
    if (auto* r = dynamic_cast<GxDbRPlan*>(e)) r->DeleteAllVertices();
    // Selection and mark belong to the present moment and not to the edit, so they are carried
    // over the load.
    const std::uint32_t kept = e->flags & (gx::kEntSelected | gx::kEntMarked);
    // A reference keeps its block (the same record by the stored id); binding it as
    // after a load would drop attributes its block does not define.
    auto* ref = dynamic_cast<GxDbBlockRef*>(e);
    GxDbBlock* refBlock = ref ? ref->block : nullptr;
    CQvStream s;
    if (!s.OpenMemoryRead(state.bytes.data(), state.bytes.size())) return;
    // StoredState wrote these bytes in the running program, so they are read as the current
    // version.
    s.SetVersion(CQvStream::kCurrentVersion);
    e->LoadData(s);
    if (ref) {
      // The load may have changed the block pointer, so it is put back before the attributes look
      // for their definitions in that block.
      ref->block = refBlock;
      LinkDefinitions(*ref);
    } else {
      e->BindRefs(nullptr);
    }
    if (auto* h = dynamic_cast<GxDbHatch*>(e); h && !state.loops.empty()) h->SetLoopSizes(state.loops);
    // The loaded selected, marked and erased bits are dropped; the first two come from before the
    // load and the third from the snapshot. An entity selected now but not when the snapshot was
    // taken thus stays selected.
    e->flags = (e->flags & ~(gx::kEntSelected | gx::kEntMarked | gx::kEntErased)) | kept |
               (state.erased ? gx::kEntErased : 0u);
    // What is drawn and measured is made anew from the loaded state.
    e->MarkChanged();
    if (state.keepsExtents) {
      // The extents are computed first so that they no longer count as stale, and then replaced by
      // the stored ones. Without this call the next reader would compute them anew and lose the
      // stored values. The cast below holds because StoredState sets keepsExtents for block
      // references alone.
      e->UpdateExtents();
      e->extents = state.extents;
      e->extSize = state.extSize;
      static_cast<GxDbBlockRef*>(e)->instanceExtents = state.instanceExtents;
    }
  }
  std::int64_t entityId_;
  EntityState before_, after_;
};

}  // namespace

EntityStateStep::EntityStateStep(GxDbEntity& entity)
    : entity_(entity), recording_(entity.Drawing() && entity.Drawing()->Undo().CanRecord()) {
  if (!recording_) return;
  // The snapshot is taken before the edit, and the step must be built before anything on the
  // entity changes.
  before_ = StoredState(entity);
  quiet_.emplace(entity.Drawing());
}

void EntityStateStep::Record() {
  quiet_.reset();
  if (recording_) End(entity_, std::move(before_));
}

// For callers that cannot keep a step object: they hold the state returned here and pass it to
// End. With beforeAnyGroup it is enough that undo is recording, for a snapshot taken before the
// group is opened. End tests CanRecord again, so by then a group must be ready to take the record.
EntityState EntityStateStep::Begin(const GxDbEntity& entity, bool beforeAnyGroup) {
  GxDrawing* d = entity.Drawing();
  return d && (beforeAnyGroup ? d->Undo().IsRecording() : d->Undo().CanRecord()) ? StoredState(entity) : EntityState{};
}

// An empty `before` means that nothing was recorded at the beginning, and an `after` equal to it
// that the edit changed nothing. Neither leaves a record.
void EntityStateStep::End(GxDbEntity& entity, EntityState before) {
  GxDrawing* d = entity.Drawing();
  if (before.empty() || !d || !d->Undo().CanRecord()) return;
  EntityState after = StoredState(entity);
  if (after.empty() || after == before) return;
  d->Undo().Add(std::make_unique<CUndoEntState>(entity.Id(), std::move(before), std::move(after)));
}

// For a hatch, the state to redo is the one after its pending update. The update is worked out on
// a copy, so the hatch itself is not touched here; other entities go the way of End.
void EntityStateStep::EndUpdated(GxDbEntity& entity, EntityState before) {
  GxDrawing* d = entity.Drawing();
  auto* h = dynamic_cast<GxDbHatch*>(&entity);
  if (!h) return End(entity, std::move(before));
  if (before.empty() || !d || !d->Undo().CanRecord()) return;
  const EntityState now = StoredState(*h);
  if (now.empty()) return;
  // A stand-in of the hatch outside every block's list takes the update.
  GxDbHatch updated(h->Block());
  // The copy is filled in the same order as in CUndoEntState::Apply: load, bind, loop sizes, then
  // mark as changed. Updating the extents afterwards brings it to the state that is recorded.
  CQvStream s;
  if (!s.OpenMemoryRead(now.bytes.data(), now.bytes.size())) return;
  s.SetVersion(CQvStream::kCurrentVersion);
  if (!updated.LoadData(s)) return;
  updated.BindRefs(nullptr);
  if (!now.loops.empty()) updated.SetLoopSizes(now.loops);
  updated.MarkChanged();
  updated.UpdateExtents();
  EntityState after = StoredState(updated);
  if (after.empty() || after == before) return;
  d->Undo().Add(std::make_unique<CUndoEntState>(entity.Id(), std::move(before), std::move(after)));
}

// The first entity's drawing decides for the whole list, so the entities must belong to one
// drawing. If it cannot record, before_ stays empty and Record has nothing to go through.
EntitiesStateStep::EntitiesStateStep(std::vector<GxDbEntity*> entities) : entities_(std::move(entities)) {
  GxDrawing* d = entities_.empty() ? nullptr : entities_.front()->Drawing();
  if (!d || !d->Undo().CanRecord()) return;
  for (const GxDbEntity* e : entities_) before_.push_back(StoredState(*e));
  quiet_.emplace(d);
}

void EntitiesStateStep::Record() {
  quiet_.reset();
  // before_[i] belongs to entities_[i], and unchanged entities are skipped by End. The pointers
  // must still be valid here: an edit may erase these entities but not free them.
  for (std::size_t i = 0; i < before_.size(); ++i) EntityStateStep::End(*entities_[i], std::move(before_[i]));
}

TableAddsStep::TableAddsStep(GxDrawing* drawing)
    : drawing_(drawing), recording_(drawing && drawing->Undo().CanRecord()) {
  if (!recording_) return;
  // The number of pending steps at the start is the place where the record of the new table
  // entries will go.
  at_ = drawing->Undo().PendingSize();
  // The last record of each table is the border between old and new, as the tail is in
  // MadeEntitiesStep. A table that is empty now is remembered with a null tail.
  for (int kind : {gx::kTableLayer, gx::kTableLinetype, gx::kTableTextStyle, gx::kTableDimStyle, gx::kTablePntStyle,
                   gx::kTableImage, gx::kTableMlineStyle, gx::kTableFilling, gx::kTableBlock})
    if (GxDbSymbolTable* t = drawing->TableOfKind(kind))
      tails_.emplace_back(t, static_cast<GxDbTableRecord*>(t->Records().Tail()));
}

void TableAddsStep::Record() {
  if (!recording_ || !drawing_->Undo().CanRecord()) return;
  // Records are appended: those after the table's old last one are new.
  std::vector<GxDbTableRecord*> added;
  for (auto& [table, tail] : tails_)
    for (GxDbTableRecord* r = tail ? GxDbSymbolTable::NextOf(tail) : table->First(); r; r = GxDbSymbolTable::NextOf(r))
      added.push_back(r);
  // Emptied, the list makes a second Record find no new records.
  tails_.clear();
  const std::size_t size = drawing_->Undo().PendingSize();
  RecordTableAdds(added);
  // Steps recorded since this began name the new records: they are undone first.
  if (drawing_->Undo().PendingSize() > size) drawing_->Undo().MoveLastTo(at_);
}

RefillsStep::BlockData RefillsStep::BlockData::Of(const GxDbBlock& block) {
  BlockData data;
  data.flags = block.flags;
  data.description = block.Description();
  data.basePoint = block.basePoint;
  data.insUnits = block.insUnits;
  data.insertOnlyGrip = block.insertOnlyGrip;
  // The cast selects the member of the base class, here and again in ApplyTo.
  data.order = static_cast<const GxDbTableRecord&>(block).order;
  // The extended data is copied, so the snapshot does not depend on the block keeping its own.
  if (const GxXData* x = block.XData()) data.xdata = *x;
  return data;
}

void RefillsStep::BlockData::ApplyTo(GxDbBlock& block) const {
  block.flags = flags;
  block.SetDescription(description);
  block.basePoint = basePoint;
  block.insUnits = insUnits;
  block.insertOnlyGrip = insertOnlyGrip;
  static_cast<GxDbTableRecord&>(block).order = order;
  block.SetXData(xdata ? &*xdata : nullptr);
}

namespace {
// A block's entities swapped for others, and its own data (the import marks, base
// point, description) with them: the references to it are measured anew, as after
// the import.
class CUndoRefill final : public CUndoExplode {
 public:
  CUndoRefill(std::vector<std::int64_t> oldIds, std::vector<std::int64_t> newIds, std::int64_t block,
              RefillsStep::BlockData before, RefillsStep::BlockData after)
      : CUndoExplode(std::move(oldIds), std::move(newIds)),
        blockId_(block),
        before_(std::move(before)),
        after_(std::move(after)) {}
  // The entities are swapped first, so that the regeneration at the end of Apply already sees the
  // right ones together with the block's data.
  void Undo(GxDrawing& d) override {
    CUndoExplode::Undo(d);
    Apply(d, before_);
  }
  void Redo(GxDrawing& d) override {
    CUndoExplode::Redo(d);
    Apply(d, after_);
  }
  // Freed, the block's data could not be given back.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override { out.push_back(blockId_); }
  // The block's own data comes back whatever became of its entities; once the
  // entities it would give back are gone it swaps none.
  bool OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool done) override {
    // When the base class finds its swap no longer worth keeping, the id lists are emptied and the
    // record stays for the block's data alone.
    if (!CUndoExplode::OutlivesEntities(gone, done)) {
      oldIds.clear();
      newIds.clear();
    }
    return true;
  }

 private:
  void Apply(GxDrawing& d, const RefillsStep::BlockData& data) const {
    if (auto* block = dynamic_cast<GxDbBlock*>(d.FindRecord(blockId_))) data.ApplyTo(*block);
    // Runs after the data is in place, because a changed base point affects everything that refers
    // to the block.
    d.RegenAll();
  }
  std::int64_t blockId_;
  RefillsStep::BlockData before_, after_;
};
}  // namespace

// There is one place for a watcher. If another step already watches, this one stays idle and
// leaves both the recording and the cleaning up to that step.
RefillsStep::RefillsStep(GxDrawing* drawing) : drawing_(drawing) {
  if (!drawing_ || !drawing_->Undo().CanRecord() || drawing_->Blocks().refillWatch) return;
  watching_ = true;
  // The callback holds `this`, so the step must stay at its address until the watch is taken off.
  // It has to run before the refill adds anything, since it takes the block's data and the border
  // between old and new entities.
  drawing_->Blocks().refillWatch = [this](GxDbBlock& block) {
    Refill refill{&block, nullptr, {}, BlockData::Of(block)};
    block.Selection().Clear();
    // The old entities go as an unrecorded refill deletes them: whatever their
    // not-erasable flag (which they keep, so that undo gives them back with it) and
    // without telling the host.
    EventsOff quiet;
    for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      // Entities erased earlier are left out, or undo would bring back what the refill did not
      // remove.
      if (e->IsErased()) continue;
      // The flag is lifted just for the call: a protected entity is erased with the rest and
      // carries its flag again afterwards, while for others `kept` is 0 and nothing changes.
      const std::uint32_t kept = e->flags & gx::kEntNotErasable;
      e->flags &= ~kept;
      if (e->SetErased(true)) refill.old.push_back(e);
      e->flags |= kept;
    }
    // The erased entities are still in the list, so its end is the border behind which the refill
    // appends. The block need not be empty for Record to tell the two apart.
    refill.tail = block.LastEntity();
    block.UpdateExtents(nullptr);
    refills_.push_back(std::move(refill));
  };
}

// If the edit was abandoned before Record, the callback must still go, or the drawing would call
// into a destroyed step.
RefillsStep::~RefillsStep() {
  if (watching_) drawing_->Blocks().refillWatch = nullptr;
}

void RefillsStep::Record() {
  if (!watching_) return;
  // The watch ends even if nothing can be recorded, and clearing watching_ keeps the destructor
  // from removing a watcher set later by another step.
  drawing_->Blocks().refillWatch = nullptr;
  watching_ = false;
  if (!drawing_->Undo().CanRecord()) return;
  for (Refill& refill : refills_) {
    std::vector<GxDbEntity*> made;
    // A null tail means that the block had no entities at all before, so everything in it now was
    // made by the refill.
    for (GxDbEntity* e = refill.tail ? GxDbBlock::NextOf(refill.tail) : refill.block->FirstEntity(); e;
         e = GxDbBlock::NextOf(e))
      made.push_back(e);
    std::vector<std::int64_t> oldIds, newIds;
    for (const GxDbEntity* e : refill.old) oldIds.push_back(e->Id());
    for (const GxDbEntity* e : made)
      if (!e->IsErased()) newIds.push_back(e->Id());
    // The import marks the block handled and redefined and may take the source's
    // base point and description: undo gives the block's own back.
    BlockData after = BlockData::Of(*refill.block);
    drawing_->Undo().Add(std::make_unique<CUndoRefill>(std::move(oldIds), std::move(newIds), refill.block->Id(),
                                                       std::move(refill.before), std::move(after)));
  }
  refills_.clear();
}

// Meant for edits that may move many entities: it copies the order of the whole block. Undo checks
// later that the entities named are still there.
OrderStep::OrderStep(GxDbBlock& block)
    : block_(block), recording_(block.Drawing() && block.Drawing()->Undo().CanRecord()) {
  if (recording_) before_ = OrderOf(block);
}

void OrderStep::Record() {
  if (!recording_) return;
  std::vector<std::int64_t> after = OrderOf(block_);
  // An edit that left the order as it was adds no empty undo step.
  if (after == before_) return;
  block_.Drawing()->Undo().Add(std::make_unique<CUndoOrder>(block_.Id(), std::move(before_), std::move(after)));
}

// Takes one id instead of the whole order, so it fits an edit that moves this entity alone.
MoveStep::MoveStep(GxDbEntity& entity)
    : entity_(entity), recording_(entity.Drawing() && entity.Drawing()->Undo().CanRecord()) {
  if (recording_) before_ = PrevId(entity);
}

void MoveStep::Record() {
  if (!recording_) return;
  // If entity 7 stood behind 4 and was brought to the head, before_ is 4 and after is 0. Undo then
  // puts 7 behind 4 again.
  const std::int64_t after = PrevId(entity_);
  if (after == before_) return;
  entity_.Drawing()->Undo().Add(std::make_unique<CUndoMove>(entity_.Id(), before_, after));
}

// Does nothing unless the shape can be made from an edit block. The group opened here ties the
// change together as one undo step, and no return lies between its beginning and end.
void ShapeFromEditBlock(GxDrawing* drawing, GxDbEntity* shape, const GxDbBlock& block) {
  auto* source = dynamic_cast<GxShapeEditSource*>(shape);
  if (!drawing || !source) return;
  drawing->Undo().BeginGroup();
  EditState(*shape, [&] {
    source->SetFromBlock(block);
    return 0;
  });
  drawing->Undo().EndGroup();
}

}  // namespace gx
