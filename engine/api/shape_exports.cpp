// The shape exports: shapes made of what was appended after a mark or of the
// selection, members added and walked, and shapes moved by the transform lists the
// SVG import hands over. Shape creation records no undo step and raises no
// entity-added event, as hosts that build shapes expect.
#include "engine/api/shape_exports.h"

#include <vector>

#include "engine/api/api_state.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/shape.h"
#include "shared/xml/xml_tran.h"

namespace {

GxDbShape* ShapeOf(GXHANDLE h) {
  return static_cast<GxDbShape*>(gx::CheckEntity(h, gx::kTypeShape, gx::Report::kNo));
}

// A member handle of this shape; anything else (another shape's member, a block's
// entity, a freed one) is refused without being read.
GxDbEntity* MemberOf(const GxDbShape* shape, GXHANDLE h) {
  GxDbEntity* e = gx::CheckEntity(h, gx::kAnySubKind, gx::Report::kNo);
  return e && shape->HoldsPart(e) ? e : nullptr;
}

GxDbShape* AppendShape(GxDbBlock* block) {
  return static_cast<GxDbShape*>(block->AppendEntity(GxDbShape::New(block)));
}

void FinishShape(GxDbShape* shape) {
  shape->UpdateExtents();
  shape->ResetBasePoint();
}

// The shape is recorded as added: undo takes it away, redo brings it back.
void RecordAdded(GxDbShape* shape) {
  GxDrawing* d = shape ? shape->Drawing() : nullptr;
  if (d && d->Undo().CanRecord()) d->Undo().AddEntity(shape);
}

// The entity leaves the block for good: nothing may keep pointing at it. A hatch
// bounded by it lets go of it as of an erased boundary.
void RemoveFromBlock(GxDbBlock* block, GxDbEntity* e) {
  if (e->flags & gx::kEntHatchBoundary) {
    e->flags |= gx::kEntErased;
    block->UpdateAssocHatches(e);
  }
  block->Selection().Remove(e);
  EngineContext& ctx = EngineCtx();
  if (ctx.pickedEntity == e) {
    ctx.pickedEntity = nullptr;
    ctx.pickedVertex = nullptr;
  }
  block->Entities().Delete(e);
}

// The first entity after the begin mark; null when nothing was appended after it,
// or when the marked entity is no longer in this block.
GxDbEntity* FirstAfterMark(GxDbBlock* block, gx::ApiState::ShapeMark mark, const void* marked, std::int64_t id) {
  if (mark == gx::ApiState::ShapeMark::kStart) return block->FirstEntity();
  void* object = gx::ResolveHandle(gx::ObjectKind::kEntity, marked);
  if (!object) return nullptr;
  auto* e = static_cast<GxDbEntity*>(static_cast<CQvObject*>(object));
  if (e->Id() != id || !block->Entities().Contains(e)) return nullptr;
  return GxDbBlock::NextOf(e);
}

}  // namespace

GX_API int gxBlockBeginShape(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block) return 0;
  gx::ApiState& api = gx::Api();
  GxDbEntity* last = block->LastEntity();
  api.shapeMark = last ? gx::ApiState::ShapeMark::kAfter : gx::ApiState::ShapeMark::kStart;
  api.shapeMarkEntity = last ? gx::HandleOf(static_cast<CQvObject*>(last)) : nullptr;  // a token: never a later entity
  api.shapeMarkId = last ? last->Id() : 0;
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddShape(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  gx::ApiState& api = gx::Api();
  const gx::ApiState::ShapeMark mark = api.shapeMark;
  api.shapeMark = gx::ApiState::ShapeMark::kNone;
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block) return nullptr;
  if (mark == gx::ApiState::ShapeMark::kNone) {
    GxDbShape* empty = AppendShape(block);
    if (empty) FinishShape(empty);
    RecordAdded(empty);
    return gx::Handle(empty);
  }
  std::vector<GxDbEntity*> appended;
  for (GxDbEntity* e = FirstAfterMark(block, mark, api.shapeMarkEntity, api.shapeMarkId); e; e = GxDbBlock::NextOf(e))
    appended.push_back(e);
  if (appended.empty()) return nullptr;
  GxDbShape* shape = AppendShape(block);
  if (!shape) return nullptr;
  std::vector<std::int64_t> taken;
  for (GxDbEntity* e : appended) {
    // Kinds a shape does not take stay in the block.
    if (!GxDbShape::IsPartType(e->TypeCode())) continue;
    if (!shape->AddEntity(*e)) continue;
    taken.push_back(e->Id());
    RemoveFromBlock(block, e);
  }
  // The shape holds copies: steps naming only the entities it took could do nothing.
  if (GxDrawing* d = block->Drawing(); d && !taken.empty()) d->Undo().ForgetEntities(taken);
  FinishShape(shape);
  RecordAdded(shape);
  return gx::Handle(shape);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddShapeSel(GXHANDLE blockHandle, int erase) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block) return nullptr;
  const std::vector<GxDbEntity*> selected = block->Selection().Entities();
  // The shape of copies and the erased originals are one step of undo.
  gx::MadeEntitiesStep step(*block);
  GxDbShape* shape = AppendShape(block);
  if (!shape) return nullptr;
  int taken = 0;
  for (GxDbEntity* e : selected) {
    if (!GxDbShape::IsPartType(e->TypeCode()) || !shape->AddEntity(*e)) continue;
    ++taken;
    if (erase) e->SetErased(true);
  }
  if (taken == 0) {
    // No shape is left behind, and its id goes back to the drawing.
    if (block->LastEntity() == shape) block->DeleteLastEntity();
    return nullptr;
  }
  FinishShape(shape);
  if (erase) block->UnselectAll();
  step.Record(selected);
  return gx::Handle(shape);
} GX_EXPORT_CATCH()

GX_API int gxShapeAddEnt(GXHANDLE shapeHandle, GXHANDLE entityHandle, int erase) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  GxDbEntity* e = gx::CheckEntity(entityHandle, gx::kAnySubKind, gx::Report::kNo);
  if (!shape || !e || e == shape) return 0;
  // A part of another drawing brings the records it names (copied by name).
  gx::TableAddsStep records(shape->Drawing());
  gx::EntityStateStep step(*shape);
  shape->AddEntity(*e);
  step.Record();
  records.Record();
  if (erase && e->Block()) {
    gx::MadeEntitiesStep erased(*e->Block());
    e->SetErased(true);
    erased.Record({e}, {});
  }
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxShapeEnd(GXHANDLE shapeHandle) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  if (!shape) return 0;
  FinishShape(shape);
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxShapeGetFirstEnt(GXHANDLE shapeHandle) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  return shape ? gx::Handle(shape->FirstPart()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxShapeGetLastEnt(GXHANDLE shapeHandle) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  return shape ? gx::Handle(shape->LastPart()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxShapeGetNextEnt(GXHANDLE shapeHandle, GXHANDLE member) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  GxDbEntity* e = shape ? MemberOf(shape, member) : nullptr;
  return e ? gx::Handle(e->Next()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxShapeGetPrevEnt(GXHANDLE shapeHandle, GXHANDLE member) try {
  GX_ENTRY_GUARD();
  GxDbShape* shape = ShapeOf(shapeHandle);
  GxDbEntity* e = shape ? MemberOf(shape, member) : nullptr;
  return e ? gx::Handle(e->Prev()) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxEntTransform(GXHANDLE entity, const void* transforms) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  if (!e) return 0;
  if (e->TypeCode() != gx::kTypeShape) return 1;
  if (!transforms) return 0;
  // Inside an undo group the transform is one step: the shape before and after.
  gx::EntityStateStep step(*e);
  static_cast<GxDbShape*>(e)->Transform(*static_cast<const GxXformStack*>(transforms));
  step.Record();
  return 1;
} GX_EXPORT_CATCH()
