#include "engine/database/block.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/core/object_registry.h"
#include "engine/database/bulk_delete.h"
#include "engine/database/custom_entity.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/notify.h"
#include "engine/database/progress.h"
#include "engine/database/record_undo.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

// ---- Registries of the entity kinds ------------------------------------------------------

namespace {
struct EntityKindRegistry {
  std::map<std::int16_t, GxEntityCreator> creators;
  std::map<std::int16_t, GxEntityLoadedHook> loadedHooks;
  std::map<std::int16_t, GxSplitOperation> splits;
  std::map<std::int16_t, GxReverseOperation> reversals;
};

EntityKindRegistry& Registry() {
  static EntityKindRegistry registry;
  return registry;
}

bool IsExtentsExempt(const GxDbEntity* e) {
  // Clip rectangles and construction lines never widen a block.
  return e->TypeCode() == gx::kTypeClipRect || e->TypeCode() == gx::kTypeXline;
}

void Grow(GxExtents& box, const GxExtents& e, bool& any) {
  if (any) {
    box.Grow(e);
  } else {
    box = e;
    any = true;
  }
}
}  // namespace

void RegisterEntityType(std::int16_t code, GxEntityCreator creator) { Registry().creators[code] = creator; }
void UnregisterEntityType(std::int16_t code) { Registry().creators.erase(code); }
GxEntityCreator FindEntityCreator(std::int16_t code) {
  auto it = Registry().creators.find(code);
  return it == Registry().creators.end() ? nullptr : it->second;
}
void RegisterEntityLoadedHook(std::int16_t code, GxEntityLoadedHook hook) { Registry().loadedHooks[code] = hook; }
void RegisterSplitOperation(std::int16_t code, GxSplitOperation split) { Registry().splits[code] = split; }
void RegisterReverseOperation(std::int16_t code, GxReverseOperation reverse) {
  if (reverse)
    Registry().reversals[code] = reverse;
  else
    Registry().reversals.erase(code);
}

// ---- GxDbBlock -------------------------------------------------------------------------------

namespace {
// Entities of a drawing read from a file mostly lie in memory at even steps, in list
// order. Walks over all of them (save, close) ask for the entity a few steps on while
// the current one is handled, so that its fields are in the cache when its turn comes.
// A wrong guess costs a wasted prefetch and nothing else.
class EntityStride {
 public:
  void Visit(const void* e) {
    const auto at = reinterpret_cast<std::uintptr_t>(e);
    const auto step = static_cast<std::intptr_t>(at - last_);
    last_ = at;
    if (step == 0 || step > kMaxStep || step < -kMaxStep) return;
    // The whole of that entity: its record spans several cache lines.
    const std::uintptr_t ahead = at + static_cast<std::uintptr_t>(step * kAhead);
    const std::intptr_t size = step < 0 ? -step : step;
    for (std::intptr_t line = 0; line < size; line += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<std::uintptr_t>(line)));
  }

 private:
  static constexpr std::intptr_t kAhead = 8;
  static constexpr std::intptr_t kMaxStep = 512;
  std::uintptr_t last_ = 0;
};
}  // namespace

GxDbBlock::GxDbBlock(GxDrawing* drawing, std::uint8_t blockKind)
    : GxDbTableRecord(gx::kTableBlock), drawing_(drawing), blockKind_(blockKind), sel_(this) {
  page.hasPaper = blockKind == gx::kBlockLayout ? 1 : 0;
}

GxDbBlock::~GxDbBlock() {
  // Entities go from the tail backwards, as the list itself would delete them. Closing
  // a drawing deletes them by the hundred thousand: they are forgotten by the registry
  // and their memory goes back a batch at a time. While one batch goes, the one before
  // it is gathered (its entities asked for a few steps ahead).
  GxBulkDelete bulk;
  GxDbEntity* batches[2][GxBulkDelete::kBatch];
  GxDbEntity** batch = batches[0];
  GxDbEntity** next = batches[1];
  EntityStride ahead;
  const auto gather = [&](CQvObject* from, GxDbEntity** out) {
    std::size_t n = 0;
    for (CQvObject* e = from; e && n < GxBulkDelete::kBatch; e = e->Prev()) {
      ahead.Visit(e);
      out[n++] = static_cast<GxDbEntity*>(e);
    }
    return n;
  };
  std::size_t n = gather(entities_.Tail(), batch);
  while (n > 0) {
    bulk.Forget(batch, n);
    std::size_t m = gather(batch[n - 1]->Prev(), next);
    std::size_t i = 0;
    for (; i < n && entities_.Tail() == batch[i]; ++i)
      bulk.Delete(static_cast<GxDbEntity*>(entities_.Detach(batch[i]).release()));
    // A destructor that deleted other entities of the block may have taken some of the
    // next batch: it is gathered again from what is left.
    bool intact = i == n;
    CQvObject* e = entities_.Tail();
    for (std::size_t k = 0; intact && k < m; ++k) {
      intact = e == next[k];
      if (intact) e = e->Prev();
    }
    if (!intact) m = gather(entities_.Tail(), next);
    std::swap(batch, next);
    n = m;
  }
}

namespace {
// A block record's base point, as the host reads and puts it.
constexpr int kPropBlockBaseX = 4801;
constexpr int kPropBlockBaseY = 4802;
}  // namespace

void GxDbBlock::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbBlock&>(other);
  basePoint = o.basePoint;
  insUnits = o.insUnits;
  insertOnlyGrip = o.insertOnlyGrip;
  page = o.page;
}

int GxDbBlock::GetProp(int id, GxPropValue& v) const {
  if (id != kPropBlockBaseX && id != kPropBlockBaseY) return GxDbTableRecord::GetProp(id, v);
  v.type = kPropTypeDouble;
  v.d = id == kPropBlockBaseX ? basePoint.x : basePoint.y;
  return 1;
}

int GxDbBlock::SetProp(int id, const GxPropValue& v) {
  if (id != kPropBlockBaseX && id != kPropBlockBaseY) return GxDbTableRecord::SetProp(id, v);
  double value = 0;
  if (v.type == kPropTypeDouble) value = v.d;
  else if (v.type == kPropTypeInt) value = v.i;
  else return 0;
  if (!std::isfinite(value)) return 0;
  (id == kPropBlockBaseX ? basePoint.x : basePoint.y) = value;
  return 1;
}

GxDbEntity* GxDbBlock::AppendEntity(std::unique_ptr<GxDbEntity> e) {
  if (!e) return nullptr;
  e->block_ = this;
  if (drawing_) {
    GxDrawing& d = *drawing_;
    e->key = d.NewObjectId();
    e->layer = static_cast<GxDbLayer*>(d.Layers().Current());
    e->linetype = static_cast<GxDbLinetype*>(d.Linetypes().Current());
    if (d.curLtScale >= 0.001 && d.curLtScale <= 1000.0) e->ltScale = static_cast<float>(d.curLtScale);
    e->color = d.curColor;
    e->lineweight = d.curLineweight;
    e->fillColor = e->TypeCode() == gx::kTypeHatch ? d.curColor : d.curFillColor;
  }
  e->flags |= gx::kEntChanged;
  EngineContext& ctx = EngineCtx();
  if (ctx.copyList) {
    if (ctx.copyBlock) e->block_ = ctx.copyBlock;
    return ctx.copyList->Append(std::move(e));
  }
  // An entity added at the end keeps the walk's array in step with the list, so the
  // next walk after drawing a few more entities need not go by the list again.
  const bool inStep = walkOrderValid_ && walkChanges_ == entities_.Changes();
  GxDbEntity* added = entities_.Append(std::move(e));
  if (inStep && added) {
    try {
      walkOrder_.push_back(added);
      walkChanges_ = entities_.Changes();
    } catch (const std::bad_alloc&) {
      walkOrderValid_ = false;  // the next walk goes by the list
    }
  }
  return added;
}

GxDbEntity* GxDbBlock::NewEntity(std::int16_t code) {
  if (GxEntityCreator create = FindEntityCreator(code)) return create(this);
  if (code == gx::kTypeCustom) return AppendEntity(std::make_unique<GxDbCustom>(this, 0, gx::kTypeCustom));
  return AppendEntity(GxDbCustom::MakeRaw(this, code));
}

GxDbEntity* GxDbBlock::AddCustom(std::int32_t customKind) {
  return AppendEntity(std::make_unique<GxDbCustom>(this, 0, customKind));
}

bool GxDbBlock::AnnounceAdded(GxDbEntity* e) {
  if (!e) return false;
  if (skipAddReport) {
    skipAddReport = 0;
    return false;
  }
  NotifyEntAdded(drawing_, e, false);
  return true;
}

std::int64_t GxDbBlock::DeleteLastEntity() {
  if (GxDbEntity* last = LastEntity()) {
    if (last->flags & gx::kEntSelected) sel_.Remove(last);
    entities_.DeleteLast();
    if (drawing_) drawing_->ReturnObjectId();
  }
  return drawing_ ? drawing_->NextId() : 0;
}

// ---- Picking ----------------------------------------------------------------------------------

bool GxDbBlock::PassesPickFilters(const GxDbEntity* e) const {
  if (e->IsErased()) return false;
  const bool viewport = e->TypeCode() == gx::kTypeViewport;
  if (!viewport && ((e->flags & gx::kEntHidden) || (e->layer && e->layer->IsOff()))) return false;
  if (drawing_ && EngineCtx().selOptions.pickByLayer && e->layer != drawing_->Layers().Current()) return false;
  if (!(drawing_ && drawing_->pickUnlocked)) {
    if (e->flags & gx::kEntLocked) return false;
    if (e->layer && e->layer->IsLocked()) return false;
    if (drawing_ && drawing_->IsLocked()) return false;
  }
  return true;
}

GxDbEntity* GxDbBlock::GetEntAtPoint(const GxExtents& pick, double tol) {
  const CGePoint c = pick.Centre();
  for (GxDbEntity* e = LastEntity(); e; e = PrevOf(e)) {
    if (!PassesPickFilters(e)) continue;
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    if (e->extSize != 0.0) {
      const GxExtents& x = e->extents;
      if (!(c.x > x.xMin - tol && c.x < x.xMax + tol && c.y > x.yMin - tol && c.y < x.yMax + tol)) continue;
    }
    if (!e->HitTest(pick, true, true)) continue;
    if (NotifyPickFilter(drawing_, e, pick, 1, 1)) return RefusedPick();
    return e;
  }
  return nullptr;
}

int GxDbBlock::MarkEntsInRect(const GxExtents& rect, bool crossing, bool inside) {
  int n = 0;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (!PassesPickFilters(e)) continue;
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    if (!e->HitTest(rect, crossing, inside)) continue;
    if (NotifyPickFilter(drawing_, e, rect, 0, crossing ? 1 : 0)) continue;
    e->flags |= gx::kEntMarked;
    ++n;
  }
  return n;
}

void GxDbBlock::ApplyMarkedSelection(bool shift, bool addMode) {
  const bool wasEmpty = sel_.count == 0;
  bool changed = false;
  if (!addMode && !shift && sel_.count > 0) {
    sel_.Clear();
    changed = true;
  }
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (!(e->flags & gx::kEntMarked)) continue;
    e->flags &= ~static_cast<std::uint32_t>(gx::kEntMarked);
    const bool selected = e->flags & gx::kEntSelected;
    bool select = true;
    if (!addMode) {
      select = shift ? !selected : true;
    } else {
      select = !shift;
    }
    if (select != selected) {
      changed = true;
      if (select) {
        sel_.Add(e);
      } else {
        sel_.Remove(e);
      }
    }
  }
  if (!changed) return;
  if (wasEmpty && sel_.count > 0) sel_.boxMode = 1;
  sel_.BuildGrips(false);
  NotifySelChanged(this);
}

GxDbEntity* GxDbBlock::FindEntity(std::int64_t id) const {
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e))
    if (e->Id() == id) return e;
  return nullptr;
}

int GxDbBlock::CountEntities() const {
  int n = 0;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e))
    if (!e->IsErased()) ++n;
  return n;
}

// ---- Selection ---------------------------------------------------------------------------------

void GxDbBlock::SelectAll() {
  sel_.Clear();
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e))
    if (e->IsSelectable()) sel_.Add(e);
  sel_.BuildGrips(false);
  NotifySelChanged(this);
}

bool GxDbBlock::SelectEntity(GxDbEntity* e, bool select) {
  if (!e || e->Block() != this) return false;
  if (select && !e->IsSelectable()) return false;
  const bool changed = select ? sel_.Add(e) : sel_.Remove(e);
  if (!changed) return false;
  sel_.BuildGrips(false);
  NotifySelChanged(this);
  return true;
}

void GxDbBlock::UnselectAll() {
  sel_.Clear();
  NotifySelChanged(this);
}

bool GxDbBlock::GetSelectionBox(GxExtents& out) const {
  bool any = false;
  GxExtents box;
  for (GxDbEntity* e : sel_.Entities()) {
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    Grow(box, e->extents, any);
  }
  out = any ? box : GxExtents{};
  return !out.IsEmpty();
}

// ---- Selection edits ---------------------------------------------------------------------------

template <class Edit>
int GxDbBlock::SelTransform(bool copy, bool selectCopies, int undoEdit, const double* params, int eventId,
                            Edit edit) {
  if (!drawing_) return 0;
  GxUndoList& undo = drawing_->Undo();
  const bool recording = undo.CanRecord();
  const bool recordingFlag = undo.IsRecording();
  undo.SetRecording(false);
  std::vector<std::int64_t> ids;
  std::vector<GxDbEntity*> copies;
  for (GxDbEntity* e : sel_.Entities()) {
    if (!e->IsSelectable()) continue;
    GxDbEntity* target = e;
    if (copy) {
      skipAddReport = 1;
      target = e->CopyTo(this);
      skipAddReport = 0;
      if (!target) continue;
    }
    edit(target);
    target->UpdateExtents();
    if (copy) {
      NotifyEntAdded(drawing_, target, false);
      copies.push_back(target);
      ids.push_back(target->Id());
    } else {
      ids.push_back(e->Id());
      switch (eventId) {
        case gx::kEvEntMoved: NotifyEntMoved(drawing_, e, {params[0], params[1]}); break;
        case gx::kEvEntScaled: NotifyEntScaled(drawing_, e, {params[0], params[1]}, params[2]); break;
        case gx::kEvEntRotated: NotifyEntRotated(drawing_, e, {params[0], params[1]}, params[2]); break;
        case gx::kEvEntMirrored: NotifyEntMirrored(drawing_, e, {params[0], params[1]}, {params[2], params[3]}); break;
        default: break;
      }
    }
  }
  undo.SetRecording(recordingFlag);
  UpdateExtents(nullptr);
  if (recording && !ids.empty()) {
    if (copy) {
      undo.AddSelCopy(ids);
    } else {
      undo.Add(std::make_unique<CUndoSelEdit>(undoEdit, ids, params));
    }
  }
  if (copy && selectCopies && !copies.empty()) {
    sel_.Clear();
    for (GxDbEntity* c : copies) sel_.Add(c);
    sel_.BuildGrips(false);
    NotifySelChanged(this);
  }
  drawing_->SetModified(true);
  return static_cast<int>(ids.size());
}

int GxDbBlock::SelMove(const CGePoint& v, bool copy, bool selectCopies) {
  const double p[4] = {v.x, v.y, 0, 0};
  return SelTransform(copy, selectCopies, CUndoSelEdit::kMove, p, gx::kEvEntMoved,
                      [&](GxDbEntity* e) { e->Move(v); });
}

int GxDbBlock::SelScale(const CGePoint& base, double factor, bool copy, bool selectCopies) {
  if (!(factor > 0.0)) return 0;
  const double p[4] = {base.x, base.y, factor, 0};
  return SelTransform(copy, selectCopies, CUndoSelEdit::kScale, p, gx::kEvEntScaled,
                      [&](GxDbEntity* e) { e->Scale(base, factor, factor); });
}

int GxDbBlock::SelRotate(const CGePoint& base, double angle, bool copy, bool selectCopies) {
  const double p[4] = {base.x, base.y, angle, 0};
  return SelTransform(copy, selectCopies, CUndoSelEdit::kRotate, p, gx::kEvEntRotated,
                      [&](GxDbEntity* e) { e->Rotate(base, angle); });
}

int GxDbBlock::SelMirror(const CGePoint& p1, const CGePoint& p2, bool copy, bool selectCopies) {
  const double p[4] = {p1.x, p1.y, p2.x, p2.y};
  return SelTransform(copy, selectCopies, CUndoSelEdit::kMirror, p, gx::kEvEntMirrored,
                      [&](GxDbEntity* e) { e->Mirror(p1, p2); });
}

int GxDbBlock::SelErase() {
  if (!drawing_) return 0;
  GxUndoList& undo = drawing_->Undo();
  const bool recording = undo.CanRecord();
  std::vector<std::int64_t> ids;
  {
    UndoSuspend quiet(drawing_);
    EngineCtx().undoMuted = false;  // the host still hears of every erasure
    for (GxDbEntity* e : sel_.Entities()) {
      if (!e->IsSelectable() || (e->flags & gx::kEntNotErasable)) continue;
      if (e->SetErased(true)) ids.push_back(e->Id());
    }
  }
  UpdateExtents(nullptr);
  if (recording && !ids.empty()) {
    const double none[4] = {0, 0, 0, 0};
    undo.Add(std::make_unique<CUndoSelEdit>(CUndoSelEdit::kErase, ids, none));
  }
  UnselectAll();
  if (!ids.empty()) drawing_->SetModified(true);
  return static_cast<int>(ids.size());
}

namespace {
// Ids of the entities appended after `before` (the tail before an operation).
void CollectNewIds(GxDbBlock& b, GxDbEntity* before, std::vector<std::int64_t>& out) {
  for (GxDbEntity* e = before ? GxDbBlock::NextOf(before) : b.FirstEntity(); e; e = GxDbBlock::NextOf(e))
    out.push_back(e->Id());
}
}  // namespace

int GxDbBlock::SelExplode() {
  if (!drawing_) return 0;
  GxUndoList& undo = drawing_->Undo();
  const bool recording = undo.CanRecord();
  std::vector<std::int64_t> oldIds, newIds;
  {
    UndoSuspend quiet(drawing_);
    for (GxDbEntity* e : sel_.Entities()) {
      if (!e->IsSelectable()) continue;
      GxDbEntity* tail = LastEntity();
      skipAddReport = 1;
      const int n = e->Explode(this);
      skipAddReport = 0;
      if (n <= 0) continue;
      CollectNewIds(*this, tail, newIds);
      oldIds.push_back(e->Id());
      if (!(e->flags & gx::kEntNotErasable)) e->SetErased(true);
    }
  }
  if (recording && !oldIds.empty()) undo.AddExplode(oldIds, newIds);
  UnselectAll();
  UpdateExtents(nullptr);
  if (!oldIds.empty()) drawing_->SetModified(true);
  return static_cast<int>(oldIds.size());
}

int GxDbBlock::SelSplit(int parts) {
  if (!drawing_ || parts < 2 || parts > 1000) return 0;
  GxUndoList& undo = drawing_->Undo();
  const bool recording = undo.CanRecord();
  std::vector<std::int64_t> oldIds, newIds;
  {
    UndoSuspend quiet(drawing_);
    for (GxDbEntity* e : sel_.Entities()) {
      const std::int16_t t = e->TypeCode();
      if (!e->IsSelectable() || t < gx::kTypeLine || t > gx::kTypeArc) continue;
      auto it = Registry().splits.find(t);
      if (it == Registry().splits.end()) continue;
      GxDbEntity* tail = LastEntity();
      skipAddReport = 1;
      const int n = it->second(e, parts, this);
      skipAddReport = 0;
      if (n <= 0) continue;
      CollectNewIds(*this, tail, newIds);
      oldIds.push_back(e->Id());
      e->SetErased(true);
    }
  }
  if (recording && !oldIds.empty()) undo.AddExplode(oldIds, newIds);
  UnselectAll();
  UpdateExtents(nullptr);
  return static_cast<int>(oldIds.size());
}

int GxDbBlock::SelAlign(int mode, const CGePoint& p) {
  if (!drawing_) return 0;
  GxUndoList& undo = drawing_->Undo();
  const bool recording = undo.CanRecord();
  std::vector<std::int64_t> ids;
  std::vector<double> moves;
  {
    UndoSuspend quiet(drawing_);
    for (GxDbEntity* e : sel_.Entities()) {
      if (!e->IsSelectable()) continue;
      if (e->flags & gx::kEntChanged) e->UpdateExtents();
      const GxExtents& x = e->extents;
      const CGePoint c = x.Centre();
      double dx = 0.0, dy = 0.0;
      switch (mode) {
        case 1: dx = p.x - x.xMin; break;
        case 2: dx = p.x - x.xMax; break;
        case 3: dy = p.y - x.yMax; break;
        case 4: dy = p.y - x.yMin; break;
        case 5: dx = p.x - c.x, dy = p.y - c.y; break;
        case 6: dx = p.x - c.x; break;
        case 7: dy = p.y - c.y; break;
        default: break;
      }
      e->Move({dx, dy});
      e->UpdateExtents();
      ids.push_back(e->Id());
      moves.push_back(dx);
      moves.push_back(dy);
    }
  }
  UpdateExtents(nullptr);
  if (recording && !ids.empty()) {
    const double none[4] = {0, 0, 0, 0};
    auto rec = std::make_unique<CUndoSelEdit>(CUndoSelEdit::kAlign, ids, none);
    rec->moves = std::move(moves);
    undo.Add(std::move(rec));
  }
  return static_cast<int>(ids.size());
}

void GxDbBlock::SelToFront() {
  for (GxDbEntity* e : sel_.Entities()) EntToTop(e);
  UnselectAll();
}

void GxDbBlock::SelToBack() {
  std::vector<GxDbEntity*> list = sel_.Entities();
  // Walk backwards so the selection keeps its order at the head.
  for (auto it = list.rbegin(); it != list.rend(); ++it) EntToBottom(*it);
  UnselectAll();
}

int GxDbBlock::SetSelectionColor(std::int32_t color) {
  int n = 0;
  for (GxDbEntity* e : sel_.Entities())
    if (e->SetColor(color)) ++n;
  return n;
}

// ---- Order and content --------------------------------------------------------------------------

void GxDbBlock::EntToTop(GxDbEntity* e) {
  if (e && entities_.Contains(e) && e != entities_.Tail()) entities_.MoveAfter(e, entities_.Tail());
}

void GxDbBlock::EntToBottom(GxDbEntity* e) {
  if (e && entities_.Contains(e) && e != entities_.Head()) entities_.MoveBefore(e, entities_.Head());
}

namespace {
// Walks from the tail: the newest entity of the type that is not erased, not
// closed and has at least two vertices, by its closed and vertex-count properties.
GxDbEntity* FindLastOpen(const GxDbBlock& block, std::int16_t type, int closedProp, int countProp) {
  for (GxDbEntity* e = block.LastEntity(); e; e = GxDbBlock::PrevOf(e)) {
    if (e->IsErased() || e->TypeCode() != type) continue;
    GxPropValue closed, count;
    if (!e->GetProp(closedProp, closed) || closed.b) continue;
    if (e->GetProp(countProp, count) && count.i >= 2) return e;
  }
  return nullptr;
}
}  // namespace

GxDbEntity* GxDbBlock::FindLastOpenPolyline() const { return FindLastOpen(*this, gx::kTypePolyline, 5302, 5303); }

GxDbEntity* GxDbBlock::FindLastOpenMline() const { return FindLastOpen(*this, gx::kTypeMline, 5355, 5354); }

bool GxDbBlock::ReverseEntity(GxDbEntity* entity) {
  if (!entity) return false;
  auto it = Registry().reversals.find(entity->TypeCode());
  return it != Registry().reversals.end() && it->second(entity);
}

bool GxDbBlock::IntersectRayWithEnts(const GxDbEntity& segment, const GxExtents& box, CGePoint& out) const {
  const CGePoint centre = box.Centre();
  bool found = false;
  double best = 0.0;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (e == &segment || !e->IsVisible() || !e->HitTest(box, true, false)) continue;
    CGePoint p;
    if (!e->GetInterPtInBox(segment, box, p)) continue;
    const double dist = p.DistanceTo(centre);
    if (!found || dist < best) {
      best = dist;
      out = p;
      found = true;
    }
  }
  return found;
}

void GxDbBlock::SortByLayers(GxProgress* progress) {
  if (!drawing_) return;
  std::unordered_map<const GxDbLayer*, std::size_t> rank;
  std::size_t r = 0;
  for (GxDbTableRecord* l = drawing_->Layers().First(); l; l = GxDbSymbolTable::NextOf(l))
    rank[static_cast<GxDbLayer*>(l)] = r++;
  std::vector<std::pair<std::size_t, GxDbEntity*>> order;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    auto it = rank.find(e->layer);
    order.emplace_back(it == rank.end() ? r : it->second, e);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Small blocks sort too fast for a box to be worth showing.
  constexpr std::size_t kShowAfter = 10000;
  constexpr std::size_t kStep = 1000;
  bool shown = false;
  std::size_t handled = 0;
  for (auto& [k, e] : order) {
    entities_.MoveAfter(e, entities_.Tail());
    if (!progress || ++handled % kStep != 0) continue;
    if (!shown && handled >= kShowAfter) {
      progress->Open(GetLangStr(u"LAYERS_ORDER"), u"Sorting entities...", static_cast<std::int64_t>(order.size()));
      shown = true;
    }
    if (shown) progress->SetPos(static_cast<std::int64_t>(handled));
  }
  if (shown) {
    progress->SetPos(static_cast<std::int64_t>(order.size()));
    progress->Close();
  }
}

void GxDbBlock::Clear(const GxDbLayer* onLayer) {
  sel_.Clear();
  EngineContext& ctx = EngineCtx();
  std::vector<std::int64_t> gone;
  const bool undoHasSteps = drawing_ && (drawing_->Undo().GroupCount() > 0 || drawing_->Undo().PendingSize() > 0);
  for (GxDbEntity* e = FirstEntity(); e;) {
    GxDbEntity* next = NextOf(e);
    if (!onLayer || e->layer == onLayer) {
      if (undoHasSteps) gone.push_back(e->Id());
      // Nothing may keep pointing at an entity that goes for good.
      if (ctx.pickedEntity == e) {
        ctx.pickedEntity = nullptr;
        ctx.pickedVertex = nullptr;
      }
      entities_.Delete(e);
    }
    e = next;
  }
  if (!gone.empty()) drawing_->Undo().ForgetEntities(gone);
  UpdateExtents(nullptr);
}

void GxDbBlock::ScaleEntities(const CGePoint& base, double sx, double sy) {
  if (!(sx > 0.0) || !(sy > 0.0)) return;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (e->IsErased()) continue;
    e->Scale(base, sx, sy);
    e->UpdateExtents();
  }
  UpdateExtents(nullptr);
}

int GxDbBlock::ClearTemporaryFlags() {
  int n = 0;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    if (!(e->flags & gx::kEntHidden)) continue;
    e->flags &= ~static_cast<std::uint32_t>(gx::kEntHidden);
    e->UpdateExtents();
    UpdateExtents(e);
    ++n;
  }
  return n;
}

// ---- Extents ------------------------------------------------------------------------------------

bool GxDbBlock::CountsForExtents(const GxDbEntity* e) const {
  if (e->IsErased() || (e->flags & gx::kEntHidden) || IsExtentsExempt(e)) return false;
  // The drawing decides whether entities on layers that are off widen the extents.
  if (drawing_ && !drawing_->extentsInvisible && e->layer && (e->layer->flags & gx::kLayerOff)) return false;
  return true;
}

void GxDbBlock::UpdateExtents(const GxDbEntity* e) {
  if (e) {
    if (!CountsForExtents(e)) return;
    bool any = !extents.IsEmpty();
    Grow(extents, e->extents, any);
    return;
  }
  bool any = false;
  GxExtents box;
  for (GxDbEntity* x = FirstEntity(); x; x = NextOf(x)) {
    if (!CountsForExtents(x)) continue;
    if (x->extents.IsEmpty() && x->extSize == 0.0) continue;
    Grow(box, x->extents, any);
  }
  extents = any ? box : GxExtents{};
}

namespace {
// How many entities ahead of the one handled the array walk asks for.
constexpr std::size_t kWalkAhead = 8;
// Blocks from this size on have a walk that finds nothing changed spread over several
// threads: a board's few hundred thousand entities took a few tens of milliseconds of
// every redraw, each a cache miss, and their memory answers several walkers at once.
constexpr std::size_t kSharedWalkMin = std::size_t{1} << 17;
constexpr std::size_t kSharedWalkParts = 4;

void AskAhead(GxDbEntity* const* order, std::size_t i, std::size_t end) {
  if (i + kWalkAhead >= end) return;
  const char* ahead = reinterpret_cast<const char*>(order[i + kWalkAhead]);
  // The walk reads the item header's kind and the entity's first fields up to its
  // extents: at most three lines, each within one of these.
  __builtin_prefetch(ahead);
  __builtin_prefetch(ahead + 56);
  __builtin_prefetch(ahead + offsetof(GxDbEntity, extSize) + sizeof(double) - 1);
}
}  // namespace

bool GxDbBlock::SumUnchangedOnThreads(GxExtents& box, bool& any) const {
  struct TPart {
    GxExtents box;
    bool any = false;
    bool changed = false;
  };
  GxDbEntity* const* order = walkOrder_.data();
  const std::size_t n = walkOrder_.size();
  TPart parts[kSharedWalkParts];
  // Reads only: the entities are neither brought up to date nor otherwise touched.
  auto sum = [&](std::size_t k) {
    const std::size_t end = n * (k + 1) / kSharedWalkParts;
    TPart& part = parts[k];
    for (std::size_t i = n * k / kSharedWalkParts; i < end; ++i) {
      AskAhead(order, i, end);
      const GxDbEntity* e = order[i];
      if (!e->IsErased() && (e->flags & gx::kEntChanged)) {
        part.changed = true;
        return;
      }
      if (!CountsForExtents(e) || (e->extents.IsEmpty() && e->extSize == 0.0)) continue;
      // A box that is not all numbers counts for where it stands in the walk: the one
      // walk decides.
      const GxExtents& x = e->extents;
      if (std::isnan(x.xMin) || std::isnan(x.yMin) || std::isnan(x.xMax) || std::isnan(x.yMax)) {
        part.changed = true;
        return;
      }
      Grow(part.box, x, part.any);
    }
  };
  std::thread helpers[kSharedWalkParts - 1];
  for (std::size_t k = 1; k < kSharedWalkParts; ++k) {
    try {
      helpers[k - 1] = std::thread(sum, k);
    } catch (const std::system_error&) {
      sum(k);  // no thread to spare: this one walks the part
    }
  }
  sum(0);
  for (std::thread& helper : helpers)
    if (helper.joinable()) helper.join();
  for (const TPart& part : parts)
    if (part.changed) return false;
  // The parts in order: the box comes out as one walk through them would give it.
  for (const TPart& part : parts)
    if (part.any) Grow(box, part.box, any);
  return true;
}

bool GxDbBlock::UpdateChangedEntities() {
  // One walk brings the changed entities up to date and sums the block's box: each
  // entity is final once its own turn is done, and a walk of a large block (every
  // redraw makes one) costs a cache miss per entity.
  extentsValid = 1;
  bool any = false;
  GxExtents box;
  const auto visit = [&](GxDbEntity* e) {
    if (!e->IsErased() && (e->flags & gx::kEntChanged)) {
      e->UpdateExtents();
      if (e->flags & gx::kEntChanged) extentsValid = 0;
    }
    if (!CountsForExtents(e)) return;
    if (e->extents.IsEmpty() && e->extSize == 0.0) return;
    Grow(box, e->extents, any);
  };
  const std::uint64_t changes = entities_.Changes();
  if (walkOrderValid_ && walkChanges_ == changes) {
    const std::size_t n = walkOrder_.size();
    if (n >= kSharedWalkMin && SumUnchangedOnThreads(box, any)) {
      extents = any ? box : GxExtents{};
      return true;
    }
    GxDbEntity* const* order = walkOrder_.data();
    std::size_t i = 0;
    for (; i < n; ++i) {
      AskAhead(order, i, n);
      visit(order[i]);
      // An entity brought up to date that changed the list (none of ours do) leaves
      // the rest of the array unsure: the walk starts again by the list.
      if (entities_.Changes() != changes) break;
    }
    if (i == n) {
      extents = any ? box : GxExtents{};
      return extentsValid != 0;
    }
    extentsValid = 1;
    any = false;
    box = GxExtents{};
  }
  walkOrderValid_ = false;
  walkOrder_.clear();
  const std::uint64_t before = entities_.Changes();
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    walkOrder_.push_back(e);
    visit(e);
  }
  // Kept whatever the block's size: the entities added after this walk join it, so the
  // first walk after a board was drawn into a nearly empty block goes through it too.
  if (entities_.Changes() == before) {
    walkOrderValid_ = true;
    walkChanges_ = before;
  } else {
    walkOrder_ = {};
  }
  extents = any ? box : GxExtents{};
  return extentsValid != 0;
}

GxExtents GxDbBlock::GetExtents() const { return extents.IsEmpty() ? GxExtents{0, 0, 100, 100} : extents; }

std::int32_t GxDbBlock::GetInsUnits() const {
  switch (blockKind_) {
    case gx::kBlockNamed: return insUnits;
    case gx::kBlockModel: return drawing_ ? drawing_->insUnits : 0;
    case gx::kBlockLayout: return 4;
    default: return 0;
  }
}

// ---- File record ----------------------------------------------------------------------------------

namespace {
constexpr std::uint8_t kNoPaperBit = 0x02;
}  // namespace

bool GxDbBlock::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteByte(blockKind_);
  s.WriteDouble(basePoint.x);
  s.WriteDouble(basePoint.y);
  s.WriteInt32(insUnits);
  s.WriteByte(insertOnlyGrip);
  if (blockKind_ == gx::kBlockLayout) {
    s.WriteString(std::u16string_view(page.layoutName).substr(0, GxPageSetup::kMaxLayoutName));
    s.WriteInt32(page.paperId);
    // The orientation byte carries the no-paper bit, so that files stay readable
    // both ways (older files have 0 or 1 there: paper present).
    s.WriteByte(static_cast<std::uint8_t>((page.landscape ? 1 : 0) | (page.hasPaper ? 0 : kNoPaperBit)));
    s.WriteDouble(page.paperWidth);
    s.WriteDouble(page.paperHeight);
    s.WriteInt32(page.tabOrder);
  }
  savedView.WriteTo(s);
  std::int32_t count = 0;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e))
    if (!e->IsErased()) ++count;
  s.WriteInt32(count);
  EntityStride ahead;
  for (GxDbEntity* e = FirstEntity(); e; e = NextOf(e)) {
    ahead.Visit(e);
    if (e->IsErased()) continue;
    std::int16_t code = e->TypeCode();
    if (code == gx::kTypeCustom) code = static_cast<const GxDbCustom*>(e)->FileCode();
    // The record carries the extents (and the entity's measures): an entity whose
    // geometry changed since they were computed, such as one just built vertex by
    // vertex, is brought up to date first, as a load does.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    s.WriteInt16(code);
    if (!e->SaveData(s)) return false;
    s.WriteInt32(gx::kEntityEndMark);
    if (s.HasError()) return false;
  }
  return !s.HasError();
}

namespace {
// Smallest entity record: type code, the shortest raw record (its end mark alone).
constexpr std::uint64_t kMinEntityBytes = 2 + 4;

// Entities read one after the other mostly come from the heap at even steps. Each
// one's registration waited for its registry entry to come from memory; the entries
// where the next ones will probably lie are read a batch ahead, together, so those
// waits overlap. A wrong guess costs a few look-ups and changes nothing.
class EntityAddressGuess {
 public:
  void Made(const GxDbEntity* e) {
    const auto at = reinterpret_cast<std::uintptr_t>(e);
    const auto step = static_cast<std::intptr_t>(at - last_);
    last_ = at;
    if (++made_ % kBatch != 0 || step == 0 || step > kMaxStep || step < -kMaxStep) return;
    const void* next[kBatch];
    for (std::size_t i = 0; i < kBatch; ++i)
      next[i] = reinterpret_cast<const void*>(at + static_cast<std::uintptr_t>(step * static_cast<std::intptr_t>(i + 1)));
    gx::PrefetchEntries(next, kBatch);
  }

 private:
  static constexpr std::size_t kBatch = 32;
  static constexpr std::intptr_t kMaxStep = 64 * 1024;
  std::uintptr_t last_ = 0;
  std::size_t made_ = 0;
};
}  // namespace

bool GxDbBlock::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  std::uint8_t k = 0;
  s.ReadByte(k);
  s.ReadDouble(basePoint.x);
  s.ReadDouble(basePoint.y);
  s.ReadInt32(insUnits);
  if (s.Version() >= gx::kVersionInsertOnlyGrip) s.ReadByte(insertOnlyGrip);
  if (s.HasError()) return false;
  if (k < gx::kBlockModel || k > gx::kBlockNamed) {
    s.SetError();
    return false;
  }
  blockKind_ = k;
  page.hasPaper = 0;
  if (blockKind_ == gx::kBlockLayout) {
    char16_t name[GxPageSetup::kMaxLayoutName + 1];
    s.ReadString(name, GxPageSetup::kMaxLayoutName + 1);
    s.ReadInt32(page.paperId);
    std::uint8_t orientation = 0;
    s.ReadByte(orientation);
    page.landscape = orientation & 1;
    page.hasPaper = (orientation & kNoPaperBit) ? 0 : 1;
    s.ReadDouble(page.paperWidth);
    s.ReadDouble(page.paperHeight);
    s.ReadInt32(page.tabOrder);
    if (s.HasError()) return false;
    page.layoutName = name;
  }
  if (!savedView.ReadFrom(s)) return false;
  std::int32_t count = 0;
  if (!s.ReadInt32(count)) return false;
  if (count < 0 || count > kMaxFileEntities || static_cast<std::uint64_t>(count) * kMinEntityBytes > s.Remaining()) {
    s.SetError();
    return false;
  }
  EntityAddressGuess guess;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int16_t code = 0;
    if (!s.ReadInt16(code)) return false;
    GxDbEntity* e = NewEntity(code);
    if (!e) {
      s.SetError();
      return false;
    }
    guess.Made(e);
    if (!e->LoadData(s)) {
      s.SetError();
      return false;
    }
    const bool markRead = e->TypeCode() == gx::kTypeCustom && static_cast<GxDbCustom*>(e)->ReadItsEndMark();
    if (!markRead) {
      std::int32_t mark = 0;
      if (!s.ReadInt32(mark) || mark != gx::kEntityEndMark) {
        s.SetError();
        return false;
      }
    }
    auto hook = Registry().loadedHooks.find(e->TypeCode());
    if (hook != Registry().loadedHooks.end() && !hook->second(this, e)) {
      s.SetError();
      return false;
    }
  }
  return true;
}

// ---- GxDbBlockTable -----------------------------------------------------------------------------

std::unique_ptr<GxDbTableRecord> GxDbBlockTable::NewRecord() const {
  return std::make_unique<GxDbBlock>(drawing_, gx::kBlockNamed);
}

GxDbBlock* GxDbBlockTable::AddNamed(std::u16string_view name) {
  if (!name.empty() && FindByName(name)) return nullptr;
  auto b = std::make_unique<GxDbBlock>(drawing_, gx::kBlockNamed);
  GxDbBlock* raw = static_cast<GxDbBlock*>(GxDbSymbolTable::Add(std::move(b)));
  if (raw && !NameBlock(raw, name)) {
    records_.Delete(raw);
    return nullptr;
  }
  return raw;
}

GxDbBlock* GxDbBlockTable::AddPaperBlock(std::u16string_view name) {
  std::u16string n(name);
  auto layoutNameUsed = [&](std::u16string_view candidate) {
    for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      if (b->BlockKind() == gx::kBlockLayout && b->page.layoutName == candidate) return true;
    }
    return false;
  };
  if (n.empty()) {
    for (int i = 1; i <= 999 && n.empty(); ++i) {
      std::u16string candidate = CQvStr::Format("Layout%d", i);
      if (!layoutNameUsed(candidate) && !FindByName(candidate)) n = candidate;
    }
  }
  if (n.empty() || layoutNameUsed(n)) return nullptr;
  auto b = std::make_unique<GxDbBlock>(drawing_, gx::kBlockLayout);
  b->page.layoutName = n.substr(0, GxPageSetup::kMaxLayoutName);
  b->SetName(u"*Paper_Space" + b->page.layoutName);
  return static_cast<GxDbBlock*>(GxDbSymbolTable::Add(std::move(b)));
}

bool GxDbBlockTable::NameBlock(GxDbBlock* block, std::u16string_view name) {
  if (!block) return false;
  if (name.empty()) {
    const std::u16string n = FreeName("Block %d", 1, 999);
    if (n.empty()) return false;
    block->SetName(n);
    return true;
  }
  GxDbTableRecord* other = FindByName(name);
  if (other && other != block) return false;
  block->SetName(name);
  return true;
}

bool GxDbBlockTable::RenameLayout(GxDbBlock* block, std::u16string_view name) {
  if (!block || block->BlockKind() != gx::kBlockLayout || name.empty()) return false;
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == gx::kBlockLayout && b->page.layoutName == name) return false;
  }
  block->page.layoutName = std::u16string(name.substr(0, GxPageSetup::kMaxLayoutName));
  return true;
}

bool GxDbBlockTable::Delete(GxDbTableRecord* record) {
  auto* b = static_cast<GxDbBlock*>(record);
  if (!b || !records_.Contains(b) || b->BlockKind() == gx::kBlockModel) return false;
  // A block that a shown reference or a point style names stays; one the delete
  // frees also waits for every reference undo or redo can bring back.
  if (drawing_ && drawing_->RecordDeleteRefused(*b)) return false;
  if (drawing_ && drawing_->ActiveLayout() == b) drawing_->SetActiveLayout(nullptr, false);
  const bool wasCurrent = current_ == b;
  gx::DropTableRecord(*this, b);
  if (wasCurrent) current_ = First();
  return true;
}
