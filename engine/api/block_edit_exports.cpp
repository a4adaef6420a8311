// Edits of a block's selection and of the whole block, the order of its entities,
// a layout's paper and the block's saved view.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/api/made_undo.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"

namespace {

using gx::Handle;

using gx::CheckBlock;

// Longest block name the name look-up takes.
constexpr std::size_t kMaxBlockName = 254;

// Applies an edit to every entity of the block that is not erased, with undo
// recording and host events off (whole-block edits leave no trace), then
// recomputes the block extents when asked.
template <class Edit>
int EditAll(GxDbBlock* block, bool update, Edit edit) {
  {
    // Both guards live only inside the inner braces, so recording and events are back as they were
    // before the block's extents are recomputed.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    // The next entity is read from the current one after the edit has run on it, so an edit passed
    // in here must not unlink or delete its entity.
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased()) edit(e);
  }
  if (update) block->RecalcExtents();
  return 1;
}

// Relinks the block's entities in the order of their sort keys (stable).
void OrderBySortKey(GxDbBlock* block) {
  // The order is gathered in full first, since relinking while walking would change the links the
  // walk follows. Erased entities are taken along too, so they keep a place by their own key.
  std::vector<GxDbEntity*> order;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) order.push_back(e);
  // Equal keys keep their present order: entities A, B, C with keys 5, 1, 5 come out as B, A, C.
  std::stable_sort(order.begin(), order.end(),
                   [](const GxDbEntity* a, const GxDbEntity* b) { return a->sortKey < b->sortKey; });
  CQvList& list = block->Entities();
  // Each entity goes behind the current tail, so after one pass the whole list stands in the new
  // order. With A B C to become B A C, the list runs through A C B, then C B A, then B A C.
  for (GxDbEntity* e : order) list.MoveAfter(e, list.Tail());
}

}  // namespace

// ---- Selection edits -------------------------------------------------------------------

GX_API int gxBlockSelErase(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelErase();
  // The 1 tells that the block was found. The outcome of the erase is not looked at, and the other
  // selection edits that return 1 work the same way.
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelMove(GXHANDLE blockHandle, double dx, double dy, int copy, int selectCopies) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelMove({dx, dy}, copy != 0, selectCopies != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelScale(GXHANDLE blockHandle, double baseX, double baseY, double factor, int copy,
                           int selectCopies) try {
  GX_ENTRY_GUARD();
  GX_FINITE(baseX, baseY, factor);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelScale({baseX, baseY}, factor, copy != 0, selectCopies != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelRotate(GXHANDLE blockHandle, double baseX, double baseY, double angle, int copy,
                            int selectCopies) try {
  GX_ENTRY_GUARD();
  GX_FINITE(baseX, baseY, angle);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelRotate({baseX, baseY}, angle, copy != 0, selectCopies != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelMirror(GXHANDLE blockHandle, double x1, double y1, double x2, double y2, int copy,
                            int selectCopies) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelMirror({x1, y1}, {x2, y2}, copy != 0, selectCopies != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelExplode(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelExplode();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelSplit(GXHANDLE blockHandle, int parts) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // A count outside 2 to 1000 leaves the selection untouched and still returns 1, so parts = 1 is
  // accepted as nothing to do.
  if (parts >= 2 && parts <= 1000) block->SelSplit(parts);
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockSelJoin(GXHANDLE blockHandle, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  // Crumbs smaller than half the tolerance would only bridge ends that do not meet.
  for (GxDbEntity* e : block->Selection().Entities())
    if (e->IsSelectable() && e->IsDegenerate(tolerance / 2)) e->SetErased(true);
  GxDbEntity* polyline = nullptr;
  block->SelJoin(tolerance, &polyline);
  return Handle(polyline);
} GX_EXPORT_CATCH()

GX_API int gxBlockSelAlign(GXHANDLE blockHandle, int mode, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  block->SelAlign(mode, {x, y});
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockSelBlock(GXHANDLE blockHandle, const char16_t* name, double baseX, double baseY, int mode,
                                int replace) try {
  GX_ENTRY_GUARD();
  GX_FINITE(baseX, baseY);
  GxDbBlock* block = CheckBlock(blockHandle);
  GxDrawing* drawing = block ? block->Drawing() : nullptr;
  // One test covers a bad handle, a block without a drawing and an empty selection, all before any
  // definition is looked up or made.
  if (!drawing || block->Selection().count == 0) return nullptr;
  GxBlockDefParams def;
  // The name is cut before the look-up, so the search and the new definition use the same text: of
  // 300 characters the first 254 count. A null name becomes an empty one.
  def.name = name ? std::u16string(name).substr(0, kMaxBlockName) : std::u16string();
  def.basePoint = {baseX, baseY};
  // A name already taken ends the call with the selection as it was, unless the caller allows
  // replacing; then the found block is handed on as the one to redefine.
  if (GxDbBlock* existing = drawing->Blocks().FindBlock(def.name)) {
    if (!replace) return nullptr;
    def.existing = existing;
  }
  // The entities stay where they are until the reference that replaces them exists.
  GxDbBlock* made = block->SelToBlock(def, nullptr, false);
  if (!made) return nullptr;
  if (mode == 1) {
    // Placed at the definition's own base point, at scale 1 and without rotation, so that the
    // contents appear where the selected entities were.
    GxDbEntity* ref = block->AddBlockRef(made, def.basePoint, 1.0, 1.0, 0.0);
    // Tested before the selection is erased, so a reference that cannot be made costs no entities.
    if (!ref) return nullptr;
    block->SelErase();
    return Handle(ref);
  }
  // Mode 2 removes the originals without a reference in their place. Values other than 1 and 2
  // keep them and only clear the selection. In both cases the caller gets the definition, not a
  // reference.
  if (mode == 2)
    block->SelErase();
  else
    block->UnselectAll();
  return gx::HandleOf(static_cast<CQvObject*>(made));
} GX_EXPORT_CATCH()

GX_API int gxBlockCopyLayer(GXHANDLE blockHandle, GXHANDLE sourceLayer, GXHANDLE destinationLayer) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  auto* from = static_cast<GxDbLayer*>(gx::CheckRecord(sourceLayer, gx::kRecLayer, gx::Report::kYes));
  auto* to = static_cast<GxDbLayer*>(gx::CheckRecord(destinationLayer, gx::kRecLayer, gx::Report::kYes));
  // Both layers must belong to the block's own drawing, since a copy stores a pointer to its
  // layer. Equal layers are refused, as the copies would land exactly on their sources.
  if (!from || !to || from == to || from->Drawing() != block->Drawing() || to->Drawing() != block->Drawing())
    return 0;
  // The sources are listed before the first copy is made, because the copies go into the same
  // block that is being walked.
  std::vector<GxDbEntity*> sources;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (e->layer == from && !e->IsErased()) sources.push_back(e);
  int copies = 0;
  // The copies are one step of undo.
  gx::MadeEntitiesStep step(*block);
  for (GxDbEntity* e : sources) {
    // A source that yields no copy is skipped and not counted: five sources with one such failure
    // return 4.
    GxDbEntity* copy = e->CopyTo(block);
    if (!copy) continue;
    copy->layer = to;
    copy->UpdateExtents();
    ++copies;
  }
  step.Record();
  return copies;
} GX_EXPORT_CATCH()

// ---- Whole-block edits -----------------------------------------------------------------

GX_API int gxBlockMove(GXHANDLE blockHandle, double dx, double dy, int update) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // One nonzero component is enough to move. With both zero the walk changes nothing, but the
  // extents are still recomputed when asked and the call returns 1.
  const bool moves = dx != 0.0 || dy != 0.0;
  return EditAll(block, update != 0, [&](GxDbEntity* e) {
    if (moves) e->Move({dx, dy});
  });
} GX_EXPORT_CATCH()

GX_API int gxBlockRotate(GXHANDLE blockHandle, double baseX, double baseY, double angle, int update) try {
  GX_ENTRY_GUARD();
  GX_FINITE(baseX, baseY, angle);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  return EditAll(block, update != 0, [&](GxDbEntity* e) {
    if (angle != 0.0) e->Rotate({baseX, baseY}, angle);
  });
} GX_EXPORT_CATCH()

GX_API int gxBlockScale(GXHANDLE blockHandle, double baseX, double baseY, double factor, int update) try {
  GX_ENTRY_GUARD();
  GX_FINITE(baseX, baseY, factor);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  return EditAll(block, update != 0, [&](GxDbEntity* e) {
    // A factor of 0 would collapse everything onto the base point, so only positive factors are
    // applied. Others leave the entities alone, yet the call still returns 1. With base x 10 and
    // factor 2, a point at x 15 goes to 20.
    if (factor > 0.0) e->Scale({baseX, baseY}, factor, factor);
  });
} GX_EXPORT_CATCH()

GX_API int gxBlockMirror(GXHANDLE blockHandle, double x1, double y1, double x2, double y2, int update) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  return EditAll(block, update != 0, [&](GxDbEntity* e) { e->Mirror({x1, y1}, {x2, y2}); });
} GX_EXPORT_CATCH()

GX_API int gxBlockPurge(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  EngineContext& ctx = EngineCtx();
  std::vector<std::int64_t> gone;
  for (GxDbEntity* e = block->FirstEntity(); e;) {
    // Taken before the entity may be deleted, because its link to the next one goes with it.
    GxDbEntity* next = GxDbBlock::NextOf(e);
    if (e->IsErased()) {
      // The id is noted while the entity still exists; the undo steps are cleared by these ids
      // after the walk.
      gone.push_back(e->Id());
      // Nothing may keep pointing at an entity that goes for good.
      block->Selection().Remove(e);
      // The picked vertex is dropped together with its entity, so neither pointer in the engine
      // context outlives the deletion.
      if (ctx.pickedEntity == e) {
        ctx.pickedEntity = nullptr;
        ctx.pickedVertex = nullptr;
      }
      // Must come last: the id, the selection and the picked entity are all settled through this
      // pointer, which is dead afterwards.
      block->Entities().Delete(e);
    }
    e = next;
  }
  // Steps that name only purged entities would do nothing and still count as steps.
  if (GxDrawing* d = block->Drawing()) d->Undo().ForgetEntities(gone);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockClear(GXHANDLE blockHandle, GXHANDLE layerHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  const auto* layer = static_cast<const GxDbLayer*>(layerHandle ? gx::CheckRecord(layerHandle, gx::kRecLayer, gx::Report::kYes) : nullptr);
  // A handle that is not a layer must not turn "clear one layer" into "clear all".
  if (layerHandle && !layer) return 0;
  // A null layer gets here only if the caller passed a null handle, and then the whole block is
  // cleared.
  block->Clear(layer);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockUpdate(GXHANDLE blockHandle, int recompute, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // With an entity, its own box is renewed first so that the block is updated from the fresh one.
  // When the check yields no entity, the call works on the whole block instead.
  if (GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes)) {
    if (recompute) e->UpdateExtents();
    block->UpdateExtents(e);
  } else if (recompute) {
    block->RecalcExtents();  // sums the block's box on the way
  } else {
    block->UpdateExtents(nullptr);
  }
  block->Selection().BuildGrips(false);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSortEnts(GXHANDLE blockHandle, int byLayers, GXHANDLE parentWindow) try {
  GX_ENTRY_GUARD();
  // The block handle is passed on unchecked because that export checks it itself. The parent
  // window matters only on this path, for its progress box.
  if (byLayers) return gxBlockOrderByLayers(blockHandle, parentWindow);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // The step is created while the old order still stands and recorded once the new one is in
  // place; keep the sort between the two.
  gx::OrderStep step(*block);
  OrderBySortKey(block);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSortEnts2(GXHANDLE blockHandle, const GxSortPair* pairs) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block || !pairs) return 0;
  // No length comes with the array, so the caller must supply at least as many pairs as the block
  // has linked entities, erased ones included.
  std::size_t n = 0;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) ++n;
  // The first remaining pair of each id wins and is used up.
  std::unordered_multimap<std::int64_t, std::size_t> byId;
  for (std::size_t i = n; i-- > 0;) byId.emplace(pairs[i].id, i);
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    auto range = byId.equal_range(e->Id());
    // The map promises no order among equal ids, so the lowest array index is searched for. With
    // pairs (7, 30) and (7, 10), the first entity with id 7 gets key 30 and a second one gets 10.
    auto first = range.first;
    for (auto it = range.first; it != range.second; ++it)
      if (it->second < first->second) first = it;
    // An entity without a pair keeps the key it already had and is sorted by that.
    if (first == range.second) continue;
    e->sortKey = pairs[first->second].key;
    byId.erase(first);
  }
  gx::OrderStep step(*block);
  OrderBySortKey(block);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSetPaperSize(GXHANDLE blockHandle, int paperId, int landscape, double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(width, height);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block || block->BlockKind() != gx::kBlockLayout) return 0;
  // The choice is made on a copy, so refused values leave the layout's paper as it was.
  GxPaperSize paper = block->page.Paper();
  if (!paper.Choose(paperId, landscape != 0, width, height)) return 0;
  block->page.SetPaper(paper);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSetViewRect(GXHANDLE blockHandle, double cx, double cy, double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, width, height);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // Centre and size become corners: centre (10, 20) with width 8 and height 4 gives 6, 18, 14, 22.
  block->savedView = {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockSetViewRect2(GXHANDLE blockHandle, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return 0;
  // The corners may come in either order: (5, 9) and (1, 2) give 1, 2, 5, 9.
  block->savedView = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return 1;
} GX_EXPORT_CATCH()
