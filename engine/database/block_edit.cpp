// Block operations that build on the selection: grips, block definitions and
// copies between drawings.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/style_tables.h"
#include "engine/database/notify.h"
#include "shared/geometry/ge_constants.h"

namespace {
// Block editing for a drawing: joining entities, dragging grips, turning a selection into a block,
// copying blocks within and between drawings, finding who uses a table record, and making arrays.
// Work that depends on concrete entity types goes through function pointers set by the Register
// functions; until one is set, the operation behind it does nothing or reports failure. Edits that
// build several entities suspend undo while they work and announce or record the result
// afterwards. Imports funnel into CopyFromBlock, which rebinds layers, line types and fillings to
// the receiving drawing. The usage queries share one table of collectors keyed by entity type
// code.
GxBlockRefMaker& BlockRefMaker() {
  static GxBlockRefMaker maker = nullptr;
  return maker;
}
}  // namespace

void RegisterBlockRefMaker(GxBlockRefMaker maker) { BlockRefMaker() = maker; }

namespace {
GxJoinOperation& JoinOperation() {
  static GxJoinOperation join = nullptr;
  return join;
}
}  // namespace

void RegisterJoinOperation(GxJoinOperation join) { JoinOperation() = join; }

// Narrows the selection to selectable entities and leaves the rest to JoinEntities, so an empty or
// wholly unselectable selection ends in false.
bool GxDbBlock::SelJoin(double tolerance, GxDbEntity** polyline) {
  if (polyline) *polyline = nullptr;
  std::vector<GxDbEntity*> candidates;
  for (GxDbEntity* e : sel_.Entities())
    if (e->IsSelectable()) candidates.push_back(e);
  return JoinEntities(candidates, tolerance, polyline);
}

// Returns true only when the registered operation reports at least one result. The output pointer
// is nulled before any check, so a caller does not read a stale entity after an early failure.
bool GxDbBlock::JoinEntities(const std::vector<GxDbEntity*>& candidates, double tolerance, GxDbEntity** polyline) {
  if (polyline) *polyline = nullptr;
  if (!drawing_ || !JoinOperation()) return false;
  if (candidates.empty()) return false;
  GxUndoList& undo = drawing_->Undo();
  // Read before UndoSuspend takes effect, because the join is recorded as one step after the
  // suspension ends.
  const bool recording = undo.CanRecord();
  std::vector<GxDbEntity*> used;
  std::vector<std::int64_t> oldIds, newIds;
  // The last entity before the join marks the border: whatever follows it afterwards is taken as
  // new. This relies on the join operation appending its results at the end of the block. In an
  // empty block there is no tail, so the walk starts at the first entity.
  GxDbEntity* tail = LastEntity();
  {
    UndoSuspend quiet(drawing_);
    skipAddReport = 1;
    const int made = JoinOperation()(this, candidates, tolerance, used, polyline);
    skipAddReport = 0;
    if (made <= 0) return false;
    for (GxDbEntity* e = tail ? NextOf(tail) : FirstEntity(); e; e = NextOf(e)) newIds.push_back(e->Id());
    // Source entities are erased, not deleted, so their ids still lead to them when the join is
    // undone.
    for (GxDbEntity* e : used) {
      oldIds.push_back(e->Id());
      if (!(e->flags & gx::kEntNotErasable)) e->SetErased(true);
    }
  }
  // One step with the old and new ids stands for the whole join. It has to be added outside the
  // scope above, where undo is suspended.
  if (recording) undo.Add(std::make_unique<CUndoExplode>(oldIds, newIds, kUndoJoin));
  UnselectAll();
  UpdateExtents(nullptr);
  drawing_->SetModified(true);
  return true;
}

// Builds the reference through the registered maker with undo and events silenced, then announces
// the finished entity once. Returns null without a referenced block or a registered maker.
GxDbEntity* GxDbBlock::AddBlockRef(GxDbBlock* referenced, const CGePoint& ins, double sx, double sy, double angle) {
  if (!referenced || !BlockRefMaker()) return nullptr;
  GxDbEntity* ref = nullptr;
  {
    UndoSuspend quiet(drawing_);
    EventsOff off;
    ref = BlockRefMaker()(this, referenced, ins, sx, sy, angle);
  }
  // Runs after the silencing scope has closed; inside it the announcement would be muted too.
  if (ref) AnnounceAdded(ref);
  return ref;
}

// Moves the hot grips, or the current one, to the point as a single undo group, and returns
// whether anything changed. With copy set, entity grips edit a fresh copy and leave the owner as
// it was.
bool GxDbBlock::DragGrip(const CGePoint& point, bool keepProportions, bool copy) {
  if (sel_.currentGrip < 0 || sel_.currentGrip >= static_cast<int>(sel_.grips.size()) || !drawing_) return false;
  EngineContext& ctx = EngineCtx();
  // The setting lives in the shared engine context, so it is put back before returning. A new
  // early return below this point would have to restore it and close the undo group as well.
  const bool savedKeep = ctx.keepProportions;
  ctx.keepProportions = keepProportions;
  // Every hot grip goes to the drop point; without hot grips the current one does.
  // A copy of the list: the edits and a host's callbacks may rebuild it.
  std::vector<GxGrip> grips;
  for (const GxGrip& g : sel_.grips)
    if (g.hot) grips.push_back(g);
  if (grips.empty()) grips.push_back(sel_.grips[sel_.currentGrip]);
  // For box grips the first grip is the centre of the selection; scaling below measures distances
  // from it.
  const CGePoint m = sel_.grips[0].point;
  GxUndoList& undo = drawing_->Undo();
  undo.BeginGroup();
  bool changed = false;
  for (const GxGrip& grip : grips) {
    if (!grip.owner) {
      // Box grips act on the whole selection, once: 0 moves, 1 rotates about the
      // base point, 2..9 scale about the centre.
      if (grip.key == 0) {
        // The call stands before "|| changed" so that it runs even when changed is already true.
        changed = SelMove({point.x - grip.point.x, point.y - grip.point.y}, copy, copy) > 0 || changed;
      } else if (grip.key == 1) {
        changed = SelRotate(grip.basePoint, grip.basePoint.AngleTo(point), copy, copy) > 0 || changed;
      } else {
        // The factor is the ratio of the new to the old distance from the centre. With the centre
        // at (0,0), a grip at (10,0) and a drop at (15,0), it is 15 / 10 = 1.5. A grip lying on
        // the centre gives no ratio and is skipped.
        const double from = grip.point.DistanceTo(m);
        if (from > 0.0) changed = SelScale(m, point.DistanceTo(m) / from, copy, copy) > 0 || changed;
      }
      break;
    }
    if (grip.owner->IsLocked()) continue;
    GxDbEntity* e = grip.owner;
    if (copy) {
      // The copy's automatic report is held back and NotifyEntAdded is called by hand, once the
      // copy is complete and only if there is one.
      skipAddReport = 1;
      e = grip.owner->CopyTo(this);
      skipAddReport = 0;
      if (e) NotifyEntAdded(drawing_, e, false);
    }
    CGePoint to = point;
    double angle = grip.basePoint.AngleTo(point);
    // The host may take the move over (1) or change the point and angle (2).
    int answer = 0;
    if (e) {
      // The host gets a copy of the grip whose owner is the entity being edited, which in copy
      // mode is the new entity and not the original.
      GxGrip moved = grip;
      moved.owner = e;
      answer = NotifyGripMoving(drawing_, moved, to, angle, false, false);
    }
    if (e && answer != 1 && e->PutGrip(grip.key, to, angle, 1)) {
      e->UpdateExtents();
      changed = true;
      GxEvent* ev = GetEventRec(gx::kEvGripEditDone);
      if (ev && ev->Prepare(true)) {
        ev->drawing = drawing_;
        ev->block = this;
        ev->entity = e;
        ev->ints[1] = grip.key;
        ev->Raise();
      }
    }
  }
  undo.EndGroup();
  ctx.keepProportions = savedKeep;
  if (changed) {
    UpdateExtents(nullptr);
    // The edit moved the geometry, so the grip list still held the old positions.
    sel_.BuildGrips(false);
    drawing_->SetModified(true);
  }
  return changed;
}

// Copies the selection into a new or an existing block definition. With def.objects 1 the
// originals are replaced by a reference to the block, with 2 they are just erased, and with other
// values they stay. Returns null if the target is refused or cannot be added.
GxDbBlock* GxDbBlock::SelToBlock(const GxBlockDefParams& def, GxDbEntity** reference, bool unselect) {
  if (reference) *reference = nullptr;
  if (!drawing_) return nullptr;
  GxDbBlock* target = def.existing;
  if (target) {
    // An existing target has to be a named block of this drawing. It may not be this block either,
    // since the Clear that follows would destroy the entities about to be copied.
    if (target->Drawing() != drawing_ || target->BlockKind() != gx::kBlockNamed || target == this) return nullptr;
    target->Clear();
  } else {
    target = drawing_->Blocks().AddNamed(def.name);
    if (!target) return nullptr;
  }
  target->basePoint = def.basePoint;
  target->SetDescription(def.description);
  // A separate list, so the erase loop below handles the same entities that were copied, whatever
  // happens to the selection in between.
  const std::vector<GxDbEntity*> selected = sel_.Entities();
  {
    UndoSuspend quiet(drawing_);
    for (GxDbEntity* e : selected) e->CopyTo(target);
  }
  target->UpdateChangedEntities();
  if (def.objects == 1 || def.objects == 2) {
    if (def.objects == 1) {
      // Inserted at the definition's own base point with scale 1 and no rotation, so the reference
      // shows the geometry where the originals were.
      GxDbEntity* ref = AddBlockRef(target, def.basePoint, 1.0, 1.0, 0.0);
      if (reference) *reference = ref;
    }
    for (GxDbEntity* e : selected)
      if (!(e->flags & gx::kEntNotErasable)) e->SetErased(true);
    UnselectAll();
    UpdateExtents(nullptr);
  } else if (unselect) {
    UnselectAll();
  }
  drawing_->SetModified(true);
  return target;
}

// Appends copies of the source's live entities and returns how many were made. With onlyMarked it
// takes just those carrying the clipboard flag and selects the copies. On return this block
// carries the handled and redefined marks, which AddCopy strips again and ImportBlock relies on.
int GxDbBlock::CopyFromBlock(const GxDbBlock& source, bool clearFirst, bool onlyMarked) {
  if (!drawing_) return 0;
  if (clearFirst) Clear();
  GxDrawing* from = source.Drawing();
  const bool foreign = from != drawing_;
  int n = 0;
  UndoSuspend quiet(drawing_);
  for (GxDbEntity* e = source.FirstEntity(); e; e = NextOf(e)) {
    if (e->IsErased() || (onlyMarked && !(e->flags & gx::kEntClipboard))) continue;
    GxDbEntity* c = e->CopyTo(this);
    if (!c) continue;
    if (foreign) {
      // The records the source entity names belong to the other drawing, which may be destroyed
      // right after the import, as in AddFromFile. Each is therefore found or copied in this
      // drawing's tables. An entity left without a layer falls back to the first one, while line
      // type and filling may stay null.
      c->layer = e->layer ? static_cast<GxDbLayer*>(drawing_->Layers().FindOrCopy(*e->layer)) : nullptr;
      if (!c->layer) c->layer = static_cast<GxDbLayer*>(drawing_->Layers().First());
      c->linetype = e->linetype ? static_cast<GxDbLinetype*>(drawing_->Linetypes().FindOrCopy(*e->linetype)) : nullptr;
      c->filling = e->filling ? static_cast<GxDbFilling*>(drawing_->Fillings().FindOrCopy(*e->filling)) : nullptr;
      c->BindRefs(from);
    }
    // Copies drop the clipboard mark, so a later marked-only copy out of this block does not pick
    // them up by accident.
    c->flags &= ~static_cast<std::uint32_t>(gx::kEntClipboard);
    if (onlyMarked) sel_.Add(c);
    ++n;
  }
  CopyFrom(source);
  flags = (flags | gx::kBlockHandled | gx::kBlockRedefined) & ~0x8u;
  UpdateChangedEntities();
  return n;
}

namespace {
std::unordered_map<std::int16_t, GxRecordUses>& RecordUses() {
  static std::unordered_map<std::int16_t, GxRecordUses> uses;
  return uses;
}
}  // namespace

// Sets the function that lists the table records an entity of this type refers to; passing null
// removes it. Types with no collector count as naming nothing beyond what the callers check
// directly.
void RegisterRecordUses(std::int16_t typeCode, GxRecordUses uses) {
  if (uses) RecordUses()[typeCode] = uses;
  else RecordUses().erase(typeCode);
}

// Appends to the list without clearing it, so a caller can gather the records of several entities
// in one vector.
void AddRecordUses(const GxDbEntity& entity, std::vector<GxDbTableRecord*>& used) {
  auto it = RecordUses().find(entity.TypeCode());
  if (it != RecordUses().end()) it->second(entity, used);
}

// Recounts uses from scratch over the non-erased entities of all blocks. References held by
// records, such as a layer's line type or a style's text style, are not counted, so a zero here
// does not prove that a record is free; IsRecordNamed looks at those as well.
void GxDrawing::CountUsage() {
  for (int k : {gx::kTableLayer, gx::kTableLinetype, gx::kTableTextStyle, gx::kTableDimStyle, gx::kTablePntStyle,
                gx::kTableImage, gx::kTableBlock})
    for (GxDbTableRecord* r = TableOfKind(k)->First(); r; r = GxDbSymbolTable::NextOf(r)) r->useCount = 0;
  std::vector<GxDbTableRecord*> used;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased()) continue;
      if (e->layer) ++e->layer->useCount;
      if (e->linetype) ++e->linetype->useCount;
      auto it = RecordUses().find(e->TypeCode());
      if (it == RecordUses().end()) continue;
      used.clear();
      it->second(*e, used);
      // Fillings and multiline styles are left out because the loop above does not reset their
      // counts; adding to them would make the numbers grow with each call. A record listed twice
      // by one entity counts twice.
      for (GxDbTableRecord* u : used)
        if (u && u->TableKind() != gx::kTableFilling && u->TableKind() != gx::kTableMlineStyle) ++u->useCount;
    }
  }
}

namespace {
// Whether a record's own data (a layer's line type, a style's text style, block or
// element line types) name the target.
bool RecordDataNames(const GxDbTableRecord& r, const GxDbTableRecord* target) {
  switch (r.TableKind()) {
    case gx::kTableLayer: return static_cast<const GxDbLayer&>(r).linetype == target;
    case gx::kTableMlineStyle: {
      const auto& style = static_cast<const GxDbMlineStyle&>(r);
      // The second bound keeps the index inside the fixed element array even if count is larger
      // than it.
      for (int i = 0; i < style.count && i < GxDbMlineStyle::kMaxElements; ++i)
        if (style.elements[static_cast<std::size_t>(i)].linetype == target) return true;
      return false;
    }
    case gx::kTableDimStyle: return static_cast<const GxDbDimStyle&>(r).textStyle == target;
    case gx::kTablePntStyle: {
      const auto& style = static_cast<const GxDbPntStyle&>(r);
      return style.textStyle == target || style.block == target;
    }
    default: return false;
  }
}
}  // namespace

// Answers on the first hit, searching block entities, then with withHeld what undo still holds,
// and last the data of layers and styles. Unlike CountUsage it also sees record-to-record
// references.
bool GxDrawing::IsRecordNamed(const GxDbTableRecord& record, bool withHeld, bool withErased) {
  const GxDbTableRecord* target = &record;
  // Erased entities in the drawing's blocks count only when withHeld is set too; withErased alone
  // changes nothing. The lambda's own parameter of the same name hides the outer one, and blocks
  // held by undo pass true there.
  const bool erasedCount = withHeld && withErased;
  std::vector<GxDbTableRecord*> used;
  auto namedIn = [&](const GxDbBlock& block, bool withErased) {
    for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased() && !withErased) continue;
      if (e->layer == target || e->linetype == target || (e->filling && e->filling == target)) return true;
      auto it = RecordUses().find(e->TypeCode());
      if (it == RecordUses().end()) continue;
      used.clear();
      it->second(*e, used);
      if (std::find(used.begin(), used.end(), target) != used.end()) return true;
    }
    return false;
  };
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r))
    if (namedIn(*static_cast<GxDbBlock*>(r), erasedCount)) return true;
  // What undo or redo can put back brings its names with it: a block's entities, a
  // record's data (held out of its table, or as its state before or after a change).
  if (withHeld) {
    for (const GxDbTableRecord* r : undo_.HeldRecords()) {
      if (r->TableKind() == gx::kTableBlock && namedIn(*static_cast<const GxDbBlock*>(r), true)) return true;
      if (RecordDataNames(*r, target)) return true;
    }
    // An entity's put of a record (its layer, line type, style, block, picture)
    // gives the record back by its id: freed, the undo or redo would do nothing.
    const std::vector<std::int64_t> ids = undo_.HeldRecordIds();
    if (std::find(ids.begin(), ids.end(), record.Id()) != ids.end()) return true;
    // A freed block takes its entities along: a step that edits or gives back one
    // of them would then do nothing.
    if (record.TableKind() == gx::kTableBlock) {
      const std::vector<std::int64_t> held = undo_.HeldEntityIds();
      const std::unordered_set<std::int64_t> entities(held.begin(), held.end());
      for (const GxDbEntity* e = static_cast<const GxDbBlock&>(record).FirstEntity(); e && !entities.empty();
           e = GxDbBlock::NextOf(e))
        if (entities.count(e->Id())) return true;
    }
  }
  const int kinds[] = {gx::kTableLayer, gx::kTableMlineStyle, gx::kTableDimStyle, gx::kTablePntStyle};
  for (int kind : kinds)
    for (GxDbTableRecord* r = TableOfKind(kind)->First(); r; r = GxDbSymbolTable::NextOf(r))
      if (RecordDataNames(*r, target)) return true;
  return false;
}

// While undo can record, the plain check decides. Otherwise the names held by undo count too, and
// erased entities count as long as there are undo groups or pending steps that could bring them
// back.
bool GxDrawing::RecordDeleteRefused(const GxDbTableRecord& record) {
  if (undo_.CanRecord()) return IsRecordNamed(record);
  return IsRecordNamed(record, true, undo_.GroupCount() > 0 || undo_.PendingSize() > 0);
}

// Permanently deletes the erased entities that name the record and returns their number. Live
// entities are left alone, even if they name it.
int GxDrawing::DeleteErasedUsersOf(const GxDbTableRecord* record) {
  int deleted = 0;
  std::vector<GxDbTableRecord*> used;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* block = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = block->FirstEntity(); e;) {
      // Taken before the deletion, since the current entity may be gone by the end of the pass.
      GxDbEntity* next = GxDbBlock::NextOf(e);
      bool names = e->IsErased() && (e->layer == record || e->linetype == record || (e->filling && e->filling == record));
      if (e->IsErased() && !names) {
        if (auto it = RecordUses().find(e->TypeCode()); it != RecordUses().end()) {
          used.clear();
          it->second(*e, used);
          names = std::find(used.begin(), used.end(), record) != used.end();
        }
      }
      if (names) {
        // The entity leaves the selection first; otherwise the selection would keep a pointer to a
        // deleted object.
        block->Selection().Remove(e);
        block->Entities().Delete(e);
        ++deleted;
      }
      e = next;
    }
  }
  return deleted;
}

// Matches only through the registered collectors, so an entity that merely sits on a layer or uses
// a line type or filling is not erased. The result counts the entities for which SetErased
// reported success.
int GxDrawing::EraseUsersOf(const GxDbTableRecord* record) {
  int erased = 0;
  std::vector<GxDbTableRecord*> used;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased()) continue;
      auto it = RecordUses().find(e->TypeCode());
      if (it == RecordUses().end()) continue;
      used.clear();
      it->second(*e, used);
      if (std::find(used.begin(), used.end(), record) != used.end() && e->SetErased(true)) ++erased;
    }
  }
  return erased;
}

// Uses the same match as EraseUsersOf but looks only at live entities flagged as not erasable, so
// it can tell beforehand whether some user would have to stay.
bool GxDrawing::HasUnerasableUserOf(const GxDbTableRecord* record) {
  std::vector<GxDbTableRecord*> used;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased() || !(e->flags & gx::kEntNotErasable)) continue;
      auto it = RecordUses().find(e->TypeCode());
      if (it == RecordUses().end()) continue;
      used.clear();
      it->second(*e, used);
      if (std::find(used.begin(), used.end(), record) != used.end()) return true;
    }
  }
  return false;
}

// Marks unused named blocks as deleted without freeing them, and returns how many were newly
// marked. It makes one pass over counts taken at the start: if unused block A holds the sole
// reference to B, B still has a count of 1 and is not marked along with A.
int GxDrawing::PurgeUnusedBlocks() {
  CountUsage();
  int marked = 0;
  for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
    if (static_cast<GxDbBlock*>(r)->BlockKind() != gx::kBlockNamed || r->useCount != 0) continue;
    if (r->flags & gx::kRecDeleted) continue;  // marked before: not this purge's to count
    r->flags |= gx::kRecDeleted;
    r->order = 0;
    ++marked;
  }
  return marked;
}

// ---- Blocks from other blocks and drawings ------------------------------------------------------

namespace {
GxAskBlockReload& AskReload() {
  static GxAskBlockReload ask = nullptr;
  return ask;
}
}  // namespace

void RegisterAskBlockReload(GxAskBlockReload ask) { AskReload() = ask; }

// Makes a new block filled from the source. The marks set by CopyFromBlock are cleared because
// this is a plain copy, and a later ImportBlock would otherwise take the block as already handled.
GxDbBlock* GxDbBlockTable::AddCopy(std::u16string_view name, const GxDbBlock& source) {
  GxDbBlock* b = AddNamed(name);
  if (!b) return nullptr;
  b->CopyFromBlock(source, false, false);
  b->flags &= ~static_cast<std::uint32_t>(gx::kBlockHandled | gx::kBlockRedefined);
  return b;
}

// Brings one named block in under its own name. If the name exists, reloadMode 1 refills the
// block, 2 asks the registered callback, and other values keep it as it is. Without a callback,
// mode 2 also keeps it.
GxDbBlock* GxDbBlockTable::ImportBlock(const GxDbBlock& source, int reloadMode) {
  if (source.BlockKind() != gx::kBlockNamed) return nullptr;
  GxDbBlock* b = FindBlock(source.Name());
  if (b) {
    // A block already handled in the current import is returned untouched, so it is not emptied
    // and filled a second time.
    if (b == &source || (b->flags & gx::kBlockHandled)) return b;
    bool refill = reloadMode == 1;
    if (reloadMode == 2 && AskReload()) refill = AskReload()(*b);
    if (!refill) return b;
    // When set, refillWatch is called in place of Clear, so emptying the block is then its task:
    // the copy below runs with clearFirst false and would add to whatever is left.
    if (refillWatch) refillWatch(*b);
    else b->Clear();
    b->flags |= gx::kBlockRedefined;
  } else {
    b = AddNamed(source.Name());
    if (!b) return nullptr;
  }
  b->CopyFromBlock(source, false, false);  // sets the handled mark
  return b;
}

// Turns the model space of another drawing into a block here, with the same reload modes as
// ImportBlock. An empty name is replaced by one taken from the other drawing's file name. The
// drawing cannot be imported into itself.
GxDbBlock* GxDbBlockTable::ImportDrawing(std::u16string_view name, GxDrawing& other, int reloadMode) {
  GxDbBlock* model = other.ModelSpace();
  if (!model || &other == drawing_) return nullptr;
  std::u16string n(name);
  if (n.empty()) n = GetFileName(other.FileName(), false);
  GxDbBlock* b = FindBlock(n);
  if (b) {
    bool refill = reloadMode == 1;
    if (reloadMode == 2 && AskReload()) refill = AskReload()(*b);
    if (!refill) return b;
    if (refillWatch) refillWatch(*b);
    else b->Clear();
  } else {
    b = AddNamed(n);
    if (!b) return nullptr;
  }
  b->CopyFromBlock(*model, false, false);
  b->basePoint = model->basePoint;
  b->SetDescription(other.FileName());
  return b;
}

// The loaded drawing is a local that dies on return, so the resulting block may not keep pointers
// into it.
GxDbBlock* GxDbBlockTable::AddFromFile(std::u16string_view name, std::u16string_view path, int reloadMode,
                                       std::u16string* message) {
  GxDrawing other;
  if (!other.LoadFile(path, message)) return nullptr;
  return ImportDrawing(name, other, reloadMode);
}

// Imports one named block from a file or, with an empty name, each named block in it, returning
// the last one obtained. Null means the load failed or nothing suitable was found.
GxDbBlock* GxDbBlockTable::ImportFromFile(std::u16string_view name, std::u16string_view path, int reloadMode,
                                          std::u16string* message) {
  GxDrawing other;
  if (!other.LoadFile(path, message)) return nullptr;
  // The handled and redefined marks belong to one import operation.
  for (GxDbTableRecord* r = First(); r; r = NextOf(r))
    r->flags &= ~static_cast<std::uint32_t>(gx::kBlockHandled | gx::kBlockRedefined);
  if (!name.empty()) {
    const GxDbBlock* source = other.Blocks().FindBlock(name);
    return source && source->BlockKind() == gx::kBlockNamed ? ImportBlock(*source, reloadMode) : nullptr;
  }
  GxDbBlock* last = nullptr;
  for (GxDbTableRecord* r = other.Blocks().First(); r; r = NextOf(r)) {
    const auto* source = static_cast<const GxDbBlock*>(r);
    if (source->BlockKind() != gx::kBlockNamed) continue;
    if (GxDbBlock* b = ImportBlock(*source, reloadMode)) last = b;
  }
  return last;
}

namespace {
GxAssocHatchUpdate& AssocHatchUpdate() {
  static GxAssocHatchUpdate update = nullptr;
  return update;
}
}  // namespace

void RegisterAssocHatchUpdate(GxAssocHatchUpdate update) { AssocHatchUpdate() = update; }

// Offers the changed entity to each live hatch in the block, apart from the entity itself. It does
// not stop at the first success, because several hatches may share one boundary.
bool GxDbBlock::UpdateAssocHatches(GxDbEntity* entity) {
  if (!entity || !AssocHatchUpdate()) return false;
  bool any = false;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (e->TypeCode() != gx::kTypeHatch || e->IsErased() || e == entity) continue;
    if (AssocHatchUpdate()(e, entity)) any = true;
  }
  return any;
}

// ---- Arrays -----------------------------------------------------------------------------------

namespace {
// Rotates a vector counter-clockwise about the origin by an angle in radians: (1,0) turned by a
// quarter circle becomes (0,1).
CGePoint Turned(const CGePoint& v, double a) {
  const double c = std::cos(a);
  const double s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The (column, row) cells of a rectangular array in the order asked for.
std::vector<std::pair<int, int>> ArrayCells(int columns, int rows, int order) {
  std::vector<std::pair<int, int>> cells;
  // Orders 0 and 1 go row by row, the others column by column; 0 and 2 reverse every second line.
  // Three columns and two rows in order 0 give (0,0) (1,0) (2,0) (2,1) (1,1) (0,1). The first cell
  // is (0,0) in each order.
  if (order == 0 || order == 1) {
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < columns; ++k) cells.emplace_back(order == 0 && (r & 1) ? columns - 1 - k : k, r);
  } else {
    for (int c = 0; c < columns; ++c)
      for (int k = 0; k < rows; ++k) cells.emplace_back(c, order == 2 && (c & 1) ? rows - 1 - k : k);
  }
  return cells;
}
}  // namespace

// Copies the selection into the cells of a grid whose axes are turned by the angle. Returns the
// number of copies, not counting the originals.
int GxDbBlock::ArrayRect(const GxArrayParams& p) {
  if (!drawing_ || sel_.count == 0 || p.columns < 1 || p.rows < 1) return 0;
  GxExtents box;
  GetSelectionBox(box);
  const CGePoint m = box.Centre();
  const std::vector<GxDbEntity*> selected = sel_.Entities();
  const bool turn = p.rotateRectItems && p.angle != 0.0;
  int made = 0;
  const auto cells = ArrayCells(p.columns, p.rows, p.order);
  // Starts at 1 because cell 0 is (0,0), where the originals already stand.
  for (std::size_t k = 1; k < cells.size(); ++k) {
    const CGePoint off = Turned({cells[k].first * p.columnDistance, cells[k].second * p.rowDistance}, p.angle);
    for (GxDbEntity* e : selected) {
      GxDbEntity* c = e->CopyTo(e->Block());
      if (!c) continue;
      if (c->TypeCode() != gx::kTypeBri) {
        c->Move(off);
        // Each copy turns about the selection's centre shifted by its own offset, so the items of
        // one cell keep their arrangement.
        if (turn) c->Rotate({m.x + off.x, m.y + off.y}, p.angle);
      }
      c->UpdateExtents();
      c->Block()->UpdateExtents(c);
      NotifyEntAdded(drawing_, c, false);
      ++made;
    }
  }
  // The originals turn last. The copies above are taken from them unturned; turning them earlier
  // would rotate each copy twice.
  if (turn) {
    for (GxDbEntity* e : selected) {
      if (e->TypeCode() == gx::kTypeBri) continue;
      e->Rotate(m, p.angle);
      e->UpdateExtents();
    }
    UpdateExtents(nullptr);
  }
  return made;
}

// Places copies on a circle about the centre. The method picks which two values are given: 0 item
// count and fill angle, 1 item count and item angle, 2 fill angle and item angle.
int GxDbBlock::ArrayPolar(const GxArrayParams& p) {
  if (!drawing_ || sel_.count == 0) return 0;
  double step = 0.0;
  double copies = 0.0;
  switch (p.method) {
    case 0:
      if (p.items < 2) return 0;
      copies = p.items - 1;
      // On a full circle the last item would fall on the first, so the angle is divided by the
      // item count: 4 items give steps of 90 degrees. On a partial arc both ends are occupied, so
      // 4 items over 90 degrees give 90 / 3 = 30.
      step = std::fabs(p.fillAngle) > ge::k2Pi - 0.01 ? ge::k2Pi / p.items : p.fillAngle / (p.items - 1);
      break;
    case 1:
      copies = p.items - 1;
      step = p.itemAngle;
      break;
    case 2:
      // A zero or tiny step would ask for no end of copies.
      if (!(std::fabs(p.itemAngle) > 0.0)) return 0;
      // The small addition keeps rounding from losing the last copy. A fill of 1.5708 with steps
      // of 0.5236 gives 1.5718 / 0.5236, about 3.002, which truncates to 3.
      copies = std::trunc((std::fabs(p.fillAngle) + 0.001) / p.itemAngle);
      step = p.itemAngle;
      break;
    default: return 0;
  }
  // Checked while still a double, because converting a non-finite or oversized value to int is
  // undefined. The cap also limits how many copies one call can make.
  if (!std::isfinite(copies) || copies < 1 || copies > 1e6 || !std::isfinite(step)) return 0;
  if (p.clockwise) step = -step;
  const double r = p.centre.DistanceTo(p.objectPoint);
  const double a0 = p.centre.AngleTo(p.objectPoint);
  const std::vector<GxDbEntity*> selected = sel_.Entities();
  int made = 0;
  for (int k = 1; k <= static_cast<int>(copies); ++k) {
    const double a = a0 + k * step;
    const CGePoint at{p.centre.x + r * std::cos(a), p.centre.y + r * std::sin(a)};
    for (GxDbEntity* e : selected) {
      GxDbEntity* c = e->CopyTo(e->Block());
      if (!c) continue;
      if (c->TypeCode() != gx::kTypeBri) {
        // The shift carries the object point onto its place on the circle. Without
        // rotatePolarItems the copies keep their original orientation.
        c->Move({at.x - p.objectPoint.x, at.y - p.objectPoint.y});
        if (p.rotatePolarItems) c->Rotate(at, k * step);
      }
      c->UpdateExtents();
      c->Block()->UpdateExtents(c);
      NotifyEntAdded(drawing_, c, false);
      ++made;
    }
  }
  return made;
}

// Unites the boxes of the selected polylines, circles, arcs, ellipses and rectangles, and ignores
// other types. Returns false if there are none, with the box left in its default state.
bool GxDbBlock::GetHatchBoundsBox(GxExtents& out) const {
  out = {};
  bool any = false;
  for (GxDbEntity* e : sel_.Entities()) {
    switch (e->TypeCode()) {
      case gx::kTypePolyline:
      case gx::kTypeCircle:
      case gx::kTypeArc:
      case gx::kTypeEllipse:
      case gx::kTypeRect: break;
      default: continue;
    }
    // A changed entity may still carry its old box, so that is refreshed before use.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    if (any) {
      out.Grow(e->extents);
    } else {
      // The first box is assigned rather than merged, so the result does not depend on what a
      // default box contains.
      out = e->extents;
      any = true;
    }
  }
  return any;
}

namespace {
// Unit sizes in metres by insertion-unit code 0..20.
constexpr double kUnitMetres[21] = {0.001, 0.0254, 0.3048, 1609.344, 0.001, 0.01, 1.0, 1000.0, 2.54e-05,
                                    10000.0, 0.914, 1e-10, 1e-09, 1e-06, 0.1, 10.0, 100.0, 1e9,
                                    1.49598e11, 9.461e15, 3.0857e16};
}  // namespace

double GxDbBlock::GetUnitFactor() const {
  const int own = GetInsUnits();
  const int base = drawing_ ? drawing_->insUnits : 0;
  if (own == base || own <= 0 || base <= 0 || own > 20 || base > 20) return 1.0;
  return kUnitMetres[own] / kUnitMetres[base];
}
