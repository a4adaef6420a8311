// The road-plan exports: adding one to a block, its vertices, the curve fit test,
// stations and the CSV listing. Like the polyline family they leave the error code
// alone, except the block check of the add: a refused handle only gives 0 or null.
#include "engine/api/rplan_exports.h"

#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/entities/rplan.h"

namespace {

GxDbRPlan* CheckRPlan(GXHANDLE h) {
  return static_cast<GxDbRPlan*>(gx::CheckEntity(h, gx::kTypeRoadPlan, gx::Report::kNo));
}

// A live road-plan vertex whose road plan still holds it.
GxRPlanRec* CheckRPlanVertex(GXHANDLE h) {
  // The handle must resolve as a live road-plan vertex before it is cast, since the casts below
  // check nothing.
  h = gx::ResolveHandle(gx::ObjectKind::kRoadPlanVertex, h);
  if (!h) return nullptr;
  // Handles carry the address of the CQvObject base, so the way back goes through the same base;
  // RPlanVertexHandle makes the opposite trip.
  auto* v = static_cast<GxRPlanRec*>(static_cast<CQvObject*>(h));
  GxDbRPlan* plan = RPlanOfVertex(v);
  // The link from vertex to plan is not enough by itself: the plan must confirm that it holds the
  // vertex.
  return plan && plan->Holds(v) ? v : nullptr;
}

// A vertex of this road plan.
GxRPlanRec* FindRPlanVertex(GxDbRPlan* plan, GXHANDLE h) {
  // Adds the ownership test for calls that name both plan and vertex: a live vertex of a different
  // plan gives null, so it cannot be edited or walked through the wrong plan.
  GxRPlanRec* v = CheckRPlanVertex(h);
  return v && RPlanOfVertex(v) == plan ? v : nullptr;
}

GXHANDLE RPlanVertexHandle(GxRPlanRec* v) { return gx::HandleOf(static_cast<CQvObject*>(v)); }

// Stations and curves follow the vertices at the next extents update; queries
// must not answer from values older than the last edit.
void RefreshRPlan(GxDbRPlan* plan) {
  // The flag marks edits not yet worked into the extents; while it is clear the recalculation is
  // skipped, so repeated queries stay cheap.
  if (plan->flags & gx::kEntChanged) plan->UpdateExtents();
}

// Called through the property dispatcher, not by the exports. The value goes back through the
// shared property register, and the return value tells whether it may be used: 0 for a dead
// handle, an id the vertex does not answer or a requested type other than double.
int GetRPlanVertexHandleProp(void* handle, int id, int type) {
  handle = gx::ResolveHandle(gx::ObjectKind::kRoadPlanVertex, handle);
  if (!handle) return 0;
  auto* v = static_cast<GxRPlanRec*>(static_cast<CQvObject*>(handle));
  // Computed properties depend on the last extents update, so a pending one runs before the read;
  // a vertex with no plan is read as it stands.
  if (GxDbRPlan* plan = RPlanOfVertex(v)) RefreshRPlan(plan);
  GxPropValue value;
  if (!GetRPlanVertexProp(*v, id, value)) return 0;
  gx::PropRegister().doubleValue = value.d;
  return type == gx::kPropDouble ? 1 : 0;
}

}  // namespace

namespace gx {

void InstallRPlanVertexProps() { SetPropHandlers(PropOwner::kRoadPlanVertex, &GetRPlanVertexHandleProp, nullptr); }

}  // namespace gx

GX_API GXHANDLE gxBlockAddRPlan(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbRPlan* plan = BlockAddRPlan(block);
  // A block may belong to no drawing, and a failed add changes nothing, so both are tested before
  // the modified mark is set.
  if (plan && block->Drawing()) block->Drawing()->SetModified(true);
  return gx::Handle(plan);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddRPlan2(GXHANDLE blockHandle, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbEntity* start = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kNo);
  if (start && start->Block() == block) {
    // The chain is numbered through the entities' user keys.
    std::vector<GxDbEntity*> entities;
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) entities.push_back(e);
    gx::EntitiesStateStep step(std::move(entities));
    SelectLineArcChain(start);
    step.Record();
  }
  return nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanAddVer(GXHANDLE rplan, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbRPlan* plan = CheckRPlan(rplan);
  if (!plan) return nullptr;
  // The change runs inside EditState, as every vertex edit here does, and the new vertex comes out
  // as its result.
  return RPlanVertexHandle(gx::EditState(*plan, [&] { return plan->AddVertex({x, y}, 0.0, 0.0, 0.0); }));
} GX_EXPORT_CATCH()

GX_API int gxRPlanDeleteVer(GXHANDLE rplan, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  if (!plan) return 0;
  // A null vertex means all of them. This branch answers 1 even for a plan that had none, because
  // the result of the edit is not looked at.
  if (!vertex) {
    gx::EditState(*plan, [&] {
      plan->DeleteAllVertices();
      // Set by hand so that the next RefreshRPlan recalculates the emptied plan.
      plan->flags |= gx::kEntChanged;
      return true;
    });
    return 1;
  }
  GxRPlanRec* v = FindRPlanVertex(plan, vertex);
  // The edit is attempted only for a vertex of this plan; a 1 needs both that and a successful
  // DeleteVertex.
  return v && gx::EditState(*plan, [&] { return plan->DeleteVertex(v); }) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanGetFirstVer(GXHANDLE rplan) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  return plan ? RPlanVertexHandle(plan->First()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanGetLastVer(GXHANDLE rplan) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  return plan ? RPlanVertexHandle(plan->Last()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanGetNextVer(GXHANDLE rplan, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  GxRPlanRec* v = plan ? FindRPlanVertex(plan, vertex) : nullptr;
  return v ? RPlanVertexHandle(v->NextRec()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanGetPrevVer(GXHANDLE rplan, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  GxRPlanRec* v = plan ? FindRPlanVertex(plan, vertex) : nullptr;
  return v ? RPlanVertexHandle(v->PrevRec()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxRPlanGetVer(GXHANDLE rplan, int index) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  return plan ? RPlanVertexHandle(plan->GetVertex(index)) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxRPlanSetPos(GXHANDLE vertex, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxRPlanRec* v = CheckRPlanVertex(vertex);
  if (!v) return 0;
  // Not null here: CheckRPlanVertex has already found a plan that holds the vertex.
  GxDbRPlan* plan = RPlanOfVertex(v);
  return gx::EditState(*plan, [&] { return plan->SetVertexPos(v, {x, y}); }) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxRPlanSetCurve(GXHANDLE vertex, double radius, double l1, double l2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(radius, l1, l2);
  GxRPlanRec* v = CheckRPlanVertex(vertex);
  if (!v) return 0;
  GxDbRPlan* plan = RPlanOfVertex(v);
  // The fit test measures the straights with the neighbours' current curves.
  RefreshRPlan(plan);
  return gx::EditState(*plan, [&] { return plan->SetVertexCurve(v, radius, l1, l2); }) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxRPlanGetPoint(GXHANDLE rplan, double station, double* x, double* y, double* direction, int* side) try {
  GX_ENTRY_GUARD();
  GX_FINITE(station);
  GxDbRPlan* plan = CheckRPlan(rplan);
  if (!plan) return 0;
  RefreshRPlan(plan);
  CGePoint p;
  double dir = 0.0;
  int s = 0;
  // Results land in locals first, so when the plan has no point for the station the caller's
  // variables keep their values; on success any output pointer may be null.
  if (!plan->GetPointAtStation(station, p, dir, s)) return 0;
  if (x) *x = p.x;
  if (y) *y = p.y;
  if (direction) *direction = dir;
  if (side) *side = s;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxRPlanGetDist(GXHANDLE rplan, double x, double y, double* footX, double* footY, double* station,
                          double* distance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbRPlan* plan = CheckRPlan(rplan);
  if (!plan) return 0;
  RefreshRPlan(plan);
  CGePoint foot;
  double st = 0.0, dist = 0.0;
  if (!plan->GetDistance({x, y}, foot, st, dist)) return 0;
  if (footX) *footX = foot.x;
  if (footY) *footY = foot.y;
  if (station) *station = st;
  if (distance) *distance = dist;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxRPlanWriteCSV(GXHANDLE rplan, const char16_t* fileName) try {
  GX_ENTRY_GUARD();
  GxDbRPlan* plan = CheckRPlan(rplan);
  // An empty name is refused like a null one, before WriteCsv is reached.
  if (!plan || !fileName || !*fileName) return 0;
  return plan->WriteCsv(fileName) ? 1 : 0;
} GX_EXPORT_CATCH()
