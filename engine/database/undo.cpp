/*
 * Keeps a drawing's undo history as a list of groups, each holding the change records of one user
 * step. position_ divides the list: groups before it can be undone, those from it on can be
 * redone. Records collect in pending_ while a group is open and move into the list when the
 * outermost group ends. Undo runs one group backwards and Redo runs one forwards, with recording
 * suspended. The entity records here name their entities by id and look them up when they run, so
 * an entity that no longer exists is passed over.
 */
#include "engine/database/undo.h"

#include <algorithm>
#include <unordered_set>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity_sources.h"

namespace {
// A static inside the function is created on first use, so a handler can be registered even from
// another file's static initialiser.
GxPlineUndoHandler& PlineHandler() {
  static GxPlineUndoHandler handler = nullptr;
  return handler;
}

void SetErasedById(GxDrawing& d, std::int64_t id, bool erased) {
  if (GxDbEntity* e = d.FindEntity(id)) {
    // Undo must be able to take back an entity that was made not erasable later.
    const bool keep = e->flags & gx::kEntNotErasable;
    // The bit is cleared just for the SetErased call and set again afterwards, so the entity
    // leaves with the protection it came with.
    if (erased && keep) e->flags &= ~static_cast<std::uint32_t>(gx::kEntNotErasable);
    e->SetErased(erased);
    if (keep) e->flags |= gx::kEntNotErasable;
    if (GxDbBlock* b = e->Block()) b->UpdateExtents(nullptr);
  }
}

// The meaning of v depends on the edit: move and align hold dx, dy; scale holds centre and factor;
// rotate holds centre and angle; mirror holds two points of the axis. Undoing a scale by 4 scales
// by 0.25. A mirror is its own inverse, so it ignores the inverse argument.
void Transform(GxDbEntity* e, int edit, const double* v, bool inverse) {
  switch (edit) {
    case CUndoSelEdit::kMove:
    case CUndoSelEdit::kAlign:
      e->Move(inverse ? CGePoint{-v[0], -v[1]} : CGePoint{v[0], v[1]});
      break;
    case CUndoSelEdit::kScale: {
      const double f = inverse ? 1.0 / v[2] : v[2];
      e->Scale({v[0], v[1]}, f, f);
      break;
    }
    case CUndoSelEdit::kRotate: e->Rotate({v[0], v[1]}, inverse ? -v[2] : v[2]); break;
    case CUndoSelEdit::kMirror: e->Mirror({v[0], v[1]}, {v[2], v[3]}); break;
    default: break;
  }
  e->UpdateExtents();
}
}  // namespace

void RegisterPlineUndoHandler(GxPlineUndoHandler handler) { PlineHandler() = handler; }

namespace {
// A polyline's vertex properties act on its current vertex (property 1 picks it):
// the record's vertex is made current first, so that undo changes that vertex.
// The viewport's view centre x, y, scale and angle.
constexpr int kVportViewFirst = 5713;
// An image reference's record.
constexpr int kImageRecordProp = 5551;

// False when the entity refused a record the step names (the record is gone).
bool SetRecordedProp(GxDbEntity* e, int propId, const GxPropValue& value, int vertex) {
  constexpr int kPlineCurrentVertex = 1;
  constexpr int kVertexPropFirst = 10001;
  constexpr int kVertexPropLast = 10040;
  if (e->TypeCode() == gx::kTypePolyline && propId >= kVertexPropFirst && propId <= kVertexPropLast)
    e->SetProp(kPlineCurrentVertex, GxPropValue::Int(vertex));
  // Colour changes are recorded as colour codes, which the property puts read as RGB.
  if (propId == gx::kPropEntColor) {
    e->SetColor(value.i);
    return true;
  }
  if (propId == gx::kPropEntFillColor) {
    e->SetFillColor(value.i);
    return true;
  }
  if (propId == kImageRecordProp && value.type == kPropTypeInt64) {
    // An entity that is not an image record user falls through to the ordinary SetProp below.
    if (auto* user = dynamic_cast<GxImageRecordUser*>(e)) {
      user->RestoreImageRecord(value.i64);
      return true;
    }
  }
  // A viewport's view (centre, scale, angle) is no value a host may put; it comes
  // back as a whole.
  if (propId >= kVportViewFirst && propId <= kVportViewFirst + 3) {
    if (auto* vp = dynamic_cast<GxViewportSource*>(e)) {
      // The record holds one of the four view values, but the view is set as a whole. The current
      // view is read first so that the other three values stay as they are.
      GxViewportInfo view = vp->GetViewportInfo();
      const double v = value.type == kPropTypeInt ? static_cast<double>(value.i) : value.d;
      switch (propId - kVportViewFirst) {
        case 0: view.modelCentre.x = v; break;
        case 1: view.modelCentre.y = v; break;
        case 2: view.zoom = v; break;
        default: view.rotation = v; break;
      }
      vp->SetViewportView(view.modelCentre, view.zoom, view.rotation);
      return true;
    }
  }
  const int set = e->SetProp(propId, value);
  // A refused put counts as a failure just when the value is a nonzero 64-bit id, meaning a record
  // that should have been found. A refused integer or double passes, and so does id 0, which names
  // no record.
  return set != 0 || value.type != kPropTypeInt64 || value.i64 == 0;
}
}  // namespace

void CUndoEntPropVar::Undo(GxDrawing& d) {
  // A missing entity is skipped silently. A refused record is noted instead of stopping, so the
  // rest of the group still runs.
  if (GxDbEntity* e = d.FindEntity(entityId); e && !SetRecordedProp(e, propId, oldValue, vertex)) d.Undo().NoteStepFailed();
}
void CUndoEntPropVar::Redo(GxDrawing& d) {
  if (GxDbEntity* e = d.FindEntity(entityId); e && !SetRecordedProp(e, propId, newValue, vertex)) d.Undo().NoteStepFailed();
}
void CUndoEntPropVar::HeldRecordIds(std::vector<std::int64_t>& out) const {
  // Both values are listed because undo needs the old record and redo the new one.
  for (const GxPropValue* v : {&oldValue, &newValue})
    if (v->type == kPropTypeInt64 && v->i64 != 0) out.push_back(v->i64);
}

namespace {
bool AllGone(const std::vector<std::int64_t>& ids, const std::unordered_set<std::int64_t>& gone) {
  // This is true for an empty list, so callers test for emptiness first where an empty list must
  // not count as gone.
  return std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) { return gone.count(id) != 0; });
}
}  // namespace

bool CUndoRecord::OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool) {
  std::vector<std::int64_t> named;
  HeldEntityIds(named);
  // A record naming no entity stays, as does one with at least one entity left: of 5 and 6, losing
  // 5 keeps it and losing both drops it.
  return named.empty() || !AllGone(named, gone);
}

bool CUndoExplode::OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool done) {
  // What the next replay would bring back decides: the originals if the explode is in effect, the
  // pieces if it has been undone. With oldIds {1}, newIds {2, 3} and the explode done, losing 1
  // drops the record, since undo could restore nothing. Note that a call answering true also trims
  // the id lists.
  const std::vector<std::int64_t>& givenBack = done ? oldIds : newIds;
  if (!givenBack.empty() && AllGone(givenBack, gone)) return false;
  if (!CUndoRecord::OutlivesEntities(gone, done)) return false;
  // What went once is never asked for again: a later purge of the rest is judged
  // by what is left.
  const auto isGone = [&](std::int64_t id) { return gone.count(id) != 0; };
  std::erase_if(oldIds, isGone);
  std::erase_if(newIds, isGone);
  return true;
}

// Undo marks the entity erased instead of destroying it, so that redo can bring back the same
// object under the same id, which later records may name.
void CUndoAddEntity::Undo(GxDrawing& d) { SetErasedById(d, entityId, true); }
void CUndoAddEntity::Redo(GxDrawing& d) { SetErasedById(d, entityId, false); }

void CUndoExplode::Undo(GxDrawing& d) {
  for (std::int64_t id : newIds) SetErasedById(d, id, true);
  for (std::int64_t id : oldIds) SetErasedById(d, id, false);
}
void CUndoExplode::Redo(GxDrawing& d) {
  for (std::int64_t id : oldIds) SetErasedById(d, id, true);
  for (std::int64_t id : newIds) SetErasedById(d, id, false);
}

void CUndoSelCopy::Undo(GxDrawing& d) {
  for (std::int64_t id : ids) SetErasedById(d, id, true);
}
void CUndoSelCopy::Redo(GxDrawing& d) {
  for (std::int64_t id : ids) SetErasedById(d, id, false);
}

void CUndoSelEdit::Undo(GxDrawing& d) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    GxDbEntity* e = d.FindEntity(ids[i]);
    if (!e) continue;
    if (edit == kErase) {
      // Erase needs no geometry: undo just lifts the erased mark.
      SetErasedById(d, ids[i], false);
    } else if (edit == kAlign && i < moves.size() / 2) {
      // An align can store one dx, dy pair per entity. With moves {1, 0, 0, 3}, entity 1 was moved
      // by (0, 3) and goes back by (0, -3). Entities beyond the pairs use the shared vector in
      // values.
      const double mv[2] = {moves[2 * i], moves[2 * i + 1]};
      Transform(e, kMove, mv, true);
    } else {
      Transform(e, edit, values, true);
    }
  }
  // The extents of the block are refreshed once after the loop, not for each transformed entity.
  if (!ids.empty())
    if (GxDbEntity* e = d.FindEntity(ids.front())) e->Block()->UpdateExtents(nullptr);
}

void CUndoSelEdit::Redo(GxDrawing& d) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    GxDbEntity* e = d.FindEntity(ids[i]);
    if (!e) continue;
    if (edit == kErase) {
      SetErasedById(d, ids[i], true);
    } else if (edit == kAlign && i < moves.size() / 2) {
      const double mv[2] = {moves[2 * i], moves[2 * i + 1]};
      Transform(e, kMove, mv, false);
    } else {
      Transform(e, edit, values, false);
    }
  }
  if (!ids.empty())
    if (GxDbEntity* e = d.FindEntity(ids.front())) e->Block()->UpdateExtents(nullptr);
}

void CUndoPlineVer::Undo(GxDrawing& d) {
  GxDbEntity* e = d.FindEntity(entityId);
  // The registered handler does the vertex work, and its last argument tells undo (false) from
  // redo (true). With no handler registered the step has no effect.
  if (e && PlineHandler()) PlineHandler()(e, *this, false);
}
void CUndoPlineVer::Redo(GxDrawing& d) {
  GxDbEntity* e = d.FindEntity(entityId);
  if (e && PlineHandler()) PlineHandler()(e, *this, true);
}

// ---- GxUndoList ------------------------------------------------------------------------

bool GxUndoList::CanRecord() const { return depth_ > 0 && recording_; }

void GxUndoList::BeginGroup() {
  // Groups nest: inner calls just raise the depth, so a command built from smaller ones becomes a
  // single step.
  if (depth_++ > 0) return;
  ++openedGroups_;
  if (!recording_) return;
  pending_.clear();
  // With five groups and position_ at 2, the last three go. While recording is off this is not
  // reached, and the redo steps stay.
  groups_.resize(position_);  // a new step drops what could be redone
}

// For commands that may turn out to change nothing: the redo steps are cut in EndGroup, and then
// just if a record was added.
void GxUndoList::BeginGroupKeepingRedo() {
  if (depth_++ > 0) return;
  ++openedGroups_;
  if (recording_) pending_.clear();
}

void GxUndoList::EndGroup() {
  // An end without a begin is ignored. This also covers callers whose group was already closed by
  // Undo or Clear.
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  if (pending_.empty()) return;
  // Needed after BeginGroupKeepingRedo, which left the redoable groups in place. After BeginGroup
  // there is normally nothing left to cut.
  groups_.resize(position_);
  groups_.push_back(std::move(pending_));
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  pending_.clear();
  position_ = groups_.size();
}

bool GxUndoList::Add(std::unique_ptr<CUndoRecord> record) {
  // On false the record is destroyed on return, since it was taken by value.
  if (!record || !CanRecord()) return false;
  pending_.push_back(std::move(record));
  return true;
}

// Disregards the recording switch. Inside a group the record joins it; outside, it becomes a step
// of its own and drops the redoable groups.
void GxUndoList::AddAlways(std::unique_ptr<CUndoRecord> record) {
  if (!record) return;
  if (depth_ > 0) {
    pending_.push_back(std::move(record));
    return;
  }
  groups_.resize(position_);
  std::vector<std::unique_ptr<CUndoRecord>> group;
  group.push_back(std::move(record));
  groups_.push_back(std::move(group));
  position_ = groups_.size();
}

bool GxUndoList::AddEntity(const GxDbEntity* e) {
  return e && Add(std::make_unique<CUndoAddEntity>(e->Id()));
}

void GxUndoList::AddExplode(std::vector<std::int64_t> oldIds, std::vector<std::int64_t> newIds) {
  // Goes through AddAlways, so an explode is kept even while recording is off.
  AddAlways(std::make_unique<CUndoExplode>(std::move(oldIds), std::move(newIds)));
}

bool GxUndoList::AddConn(std::vector<std::int64_t> ids) {
  return Add(std::make_unique<CUndoSelCopy>(std::move(ids), kUndoConn));
}

bool GxUndoList::AddSelCopy(std::vector<std::int64_t> ids) { return Add(std::make_unique<CUndoSelCopy>(std::move(ids))); }

bool GxUndoList::AddPlineVer(const GxDbEntity* p, int index, const CGePoint& pt) {
  // The number after the id tells the handler what happened: 1 for this call, 0 for a delete, 2
  // for a reversal and 3 for a new start. The null test comes first, so p->Id() is not reached
  // without an entity.
  return p && Add(std::make_unique<CUndoPlineVer>(kUndoPlineVer, p->Id(), 1, index, pt, CGePoint{}));
}
bool GxUndoList::AddPlineDelete(const GxDbEntity* p, int index, const CGePoint& pt, std::vector<std::uint8_t> vertex) {
  if (!p) return false;
  auto record = std::make_unique<CUndoPlineVer>(kUndoPlineVer, p->Id(), 0, index, pt, CGePoint{});
  // The removed vertex travels as bytes for the handler. It must be attached before Add, which
  // takes the record over.
  record->payload = std::move(vertex);
  return Add(std::move(record));
}
bool GxUndoList::AddPlineReverse(const GxDbEntity* p) {
  return p && Add(std::make_unique<CUndoPlineVer>(kUndoPlineVer, p->Id(), 2, 0, CGePoint{}, CGePoint{}));
}
bool GxUndoList::AddPlineStart(const GxDbEntity* p, int index, const CGePoint& pt, const CGePoint& oldFirst) {
  return p && Add(std::make_unique<CUndoPlineVer>(kUndoPlineVer, p->Id(), 3, index, pt, oldFirst));
}

bool GxUndoList::AddPlineReduce(const GxDbEntity* p, std::vector<std::uint8_t> removed) {
  if (!p) return false;
  auto record = std::make_unique<CUndoPlineVer>(kUndoPlineReduce, p->Id(), 0, 0, CGePoint{}, CGePoint{});
  record->payload = std::move(removed);
  return Add(std::move(record));
}

namespace {
// False when the drawing refused a record the step names (the record is gone).
bool SetRecordedDrwProp(GxDrawing& d, int propId, const GxPropValue& value) {
  // The suspension lasts until the return expression has been evaluated, so the put runs inside
  // it.
  UndoSuspend quiet(&d);
  return d.SetProp(propId, value) != 0 || value.type != kPropTypeInt64 || value.i64 == 0;
}
}  // namespace

void CUndoDrwProp::Undo(GxDrawing& d) {
  if (!SetRecordedDrwProp(d, propId, oldValue)) d.Undo().NoteStepFailed();
}
void CUndoDrwProp::Redo(GxDrawing& d) {
  if (!SetRecordedDrwProp(d, propId, newValue)) d.Undo().NoteStepFailed();
}
void CUndoDrwProp::HeldRecordIds(std::vector<std::int64_t>& out) const {
  for (const GxPropValue* v : {&oldValue, &newValue})
    if (v->type == kPropTypeInt64 && v->i64 != 0) out.push_back(v->i64);
}

bool GxUndoList::Undo() {
  if (depth_ > 0) {
    // Forcing the depth to 1 makes EndGroup close the group however deeply it is nested. Its
    // pending records then become the newest step, which is the one undone below.
    depth_ = 1;
    EndGroup();
  }
  if (position_ == 0 || !drawing_) return false;
  --position_;
  UndoSuspend quiet(drawing_);
  stepFailed_ = false;
  auto& group = groups_[position_];
  // Records run newest first because later ones build on earlier ones: for an add followed by a
  // move, the move is taken back before the entity is erased.
  for (auto it = group.rbegin(); it != group.rend(); ++it) (*it)->Undo(*drawing_);
  drawing_->SetModified(true);
  // False can also follow a completed pass: position_ has moved and each record has run, but at
  // least one reported a failure.
  return !stepFailed_;
}

bool GxUndoList::Redo() {
  // Redo is refused inside an open group, whereas Undo closes the group first.
  if (depth_ > 0 || position_ >= groups_.size() || !drawing_) return false;
  UndoSuspend quiet(drawing_);
  stepFailed_ = false;
  for (auto& r : groups_[position_]) r->Redo(*drawing_);
  ++position_;
  drawing_->SetModified(true);
  return !stepFailed_;
}

// Covers the open group as well as undoable and redoable steps. An id may appear more than once.
std::vector<std::int64_t> GxUndoList::HeldRecordIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& r : pending_) r->HeldRecordIds(ids);
  for (const auto& group : groups_)
    for (const auto& r : group) r->HeldRecordIds(ids);
  return ids;
}

std::vector<std::int64_t> GxUndoList::HeldEntityIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& r : pending_) r->HeldEntityIds(ids);
  for (const auto& group : groups_)
    for (const auto& r : group) r->HeldEntityIds(ids);
  return ids;
}

std::size_t GxUndoList::RemoveRecordsIf(
    const std::function<bool(const std::unique_ptr<CUndoRecord>&, bool done)>& drop) {
  std::size_t dropped = 0;
  auto dropFrom = [&](std::vector<std::unique_ptr<CUndoRecord>>& records, bool done) {
    dropped += std::erase_if(records, [&](const std::unique_ptr<CUndoRecord>& r) { return drop(r, done); });
  };
  // Changes in the open group have already been made, so they count as done.
  dropFrom(pending_, true);
  std::size_t kept = 0, position = position_;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    // The comparison uses the member position_, which stays fixed during the loop, while the local
    // copy shrinks. With groups A, B, C and position_ 2, emptying B leaves A, C and a position of
    // 1.
    dropFrom(groups_[i], i < position_);
    if (groups_[i].empty()) {
      if (i < position_) --position;
      continue;
    }
    // Surviving groups slide down over the emptied ones. The test avoids moving a vector onto
    // itself.
    if (kept != i) groups_[kept] = std::move(groups_[i]);
    ++kept;
  }
  groups_.resize(kept);
  position_ = position;
  return dropped;
}

std::size_t GxUndoList::DropRecordsNaming(const std::vector<std::int64_t>& entities,
                                          const std::vector<std::int64_t>& records) {
  if (entities.empty() && records.empty()) return 0;
  const std::unordered_set<std::int64_t> gone(entities.begin(), entities.end());
  const std::unordered_set<std::int64_t> goneRecords(records.begin(), records.end());
  std::vector<std::int64_t> ids;
  return RemoveRecordsIf([&](const std::unique_ptr<CUndoRecord>& r, bool) {
    ids.clear();
    r->HeldEntityIds(ids);
    // One named entity is enough to drop the record here, while ForgetEntities keeps it as long as
    // OutlivesEntities says so.
    if (std::any_of(ids.begin(), ids.end(), [&](std::int64_t id) { return gone.count(id) != 0; })) return true;
    ids.clear();
    r->HeldRecordIds(ids);
    r->OrderedRecordIds(ids);
    if (std::none_of(ids.begin(), ids.end(), [&](std::int64_t id) { return goneRecords.count(id) != 0; })) return false;
    // A record that names a vanished table record may first let go of it, and is dropped just when
    // it cannot.
    return !r->LetGoOfRecords(goneRecords);
  });
}

void GxUndoList::ForgetEntities(const std::vector<std::int64_t>& ids) {
  if (ids.empty() || (pending_.empty() && groups_.empty())) return;
  const std::unordered_set<std::int64_t> gone(ids.begin(), ids.end());
  RemoveRecordsIf([&](const std::unique_ptr<CUndoRecord>& r, bool done) { return !r->OutlivesEntities(gone, done); });
}

// The pointers are non-owning and hold good just as long as the undo records that keep these table
// records.
std::vector<const GxDbTableRecord*> GxUndoList::HeldRecords() const {
  std::vector<const GxDbTableRecord*> held;
  for (const auto& r : pending_) r->HeldRecords(held);
  for (const auto& group : groups_)
    for (const auto& r : group) r->HeldRecords(held);
  return held;
}

void GxUndoList::MoveLastTo(std::size_t index) {
  if (index >= pending_.size()) return;
  // Puts the newest record earlier in the open group: with A, B, C, D and index 1 the order
  // becomes A, D, B, C, so undo reaches D last but one. An index past the end, or an empty group,
  // changes nothing.
  std::rotate(pending_.begin() + static_cast<std::ptrdiff_t>(index), pending_.end() - 1, pending_.end());
}

void GxUndoList::Clear() {
  pending_.clear();
  groups_.clear();
  position_ = 0;
  // An open group is abandoned too, so its later EndGroup calls find depth 0 and do nothing.
  depth_ = 0;
}
