// Walking a block's entities and its selection, and selecting entities. The
// iterators skip erased entities unless library setting 30 asks for them; the
// selection walk is one process-wide cursor.
#include <cstdint>
#include <string_view>

#include "engine/api/api_state.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/notify.h"

namespace {

using gx::Handle;

bool Skipped(const GxDbEntity* e) { return !gx::Library().iterateErased && e->IsErased(); }

GxDbEntity* ForwardFrom(GxDbEntity* e) {
  while (e && Skipped(e)) e = GxDbBlock::NextOf(e);
  return e;
}

GxDbEntity* BackwardFrom(GxDbEntity* e) {
  while (e && Skipped(e)) e = GxDbBlock::PrevOf(e);
  return e;
}

void ClearCursor() {
  gx::ApiState& api = gx::Api();
  api.selBlock = nullptr;
  api.selItem = nullptr;
  api.selChanges = 0;
}

GxDbEntity* EntityOfItem(const CQvObject* item) { return static_cast<const GxEntPtr*>(item)->entity; }

}  // namespace

GX_API GXHANDLE gxBlockGetFirstEnt(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  return block ? Handle(ForwardFrom(block->FirstEntity())) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetNextEnt(GXHANDLE blockHandle, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  if (!gx::CheckBlock(blockHandle, gx::Report::kYes)) return nullptr;
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  return e ? Handle(ForwardFrom(GxDbBlock::NextOf(e))) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetPrevEnt(GXHANDLE blockHandle, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  if (!gx::CheckBlock(blockHandle, gx::Report::kYes)) return nullptr;
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  return e ? Handle(BackwardFrom(GxDbBlock::PrevOf(e))) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetLastEnt(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  return block ? Handle(BackwardFrom(block->LastEntity())) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetEntByID(GXHANDLE blockHandle, int id) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  return block ? Handle(block->FindEntity(id)) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetEntByIDH(GXHANDLE blockHandle, const char16_t* id) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || !id || !*id) return nullptr;
  return Handle(block->FindEntity(HexStrToHandle(std::u16string_view(id))));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetEntByKey(GXHANDLE blockHandle, int key) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (!e->IsErased() && e->userKey == key) return Handle(e);
  return nullptr;
} GX_EXPORT_CATCH()

GX_API int gxBlockSelectEnt(GXHANDLE blockHandle, GXHANDLE entity, int select) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  ClearCursor();
  if (!entity) {
    if (select)
      block->SelectAll();
    else
      block->UnselectAll();
    return 1;
  }
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  // A locked entity is never selected. An entity of another block would stay in
  // this block's selection after its own block deleted it, so it is refused too.
  if (!e || e->IsLocked() || e->Block() != block) return 0;
  if (select && e->IsErased()) return 0;
  if (select && !e->IsSelectable()) {
    // Hidden: left out of "select all", but it may be selected one by one.
    if (block->Selection().Add(e)) {
      block->Selection().BuildGrips(false);
      NotifySelChanged(block);
    }
    return 1;
  }
  block->SelectEntity(e, select != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockUnselect(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  block->UnselectAll();
  ClearCursor();
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetFirstSel(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  ClearCursor();
  if (!block) return nullptr;
  CQvObject* first = block->Selection().list.Head();
  if (!first) return nullptr;
  gx::ApiState& api = gx::Api();
  api.selBlock = gx::HandleOf(static_cast<CQvObject*>(block));
  api.selItem = first;
  api.selChanges = block->Selection().changes;
  return Handle(EntityOfItem(first));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockGetNextSel(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  gx::ApiState& api = gx::Api();
  if (!api.selItem) return nullptr;  // no walk: the block is not even looked at
  if (!gx::CheckBlock(blockHandle, gx::Report::kYes)) {
    ClearCursor();
    return nullptr;
  }
  // The walk goes on only over the selection it started on, and only while that
  // selection is unchanged: otherwise the cursor's item may be gone.
  GxDbBlock* walked = gx::CheckBlock(api.selBlock, gx::Report::kNo);
  if (!walked || walked->Selection().changes != api.selChanges) {
    ClearCursor();
    return nullptr;
  }
  CQvObject* next = api.selItem->Next();
  if (!next) {
    ClearCursor();
    return nullptr;
  }
  api.selItem = next;
  return Handle(EntityOfItem(next));
} GX_EXPORT_CATCH()
