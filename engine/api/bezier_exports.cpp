// The Bezier curve exports: a host adds an empty curve, then its vertices one by
// one with their handles, and ends it. Like the other vertex-building families
// they leave the error code alone, the add itself aside.
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/entities/bezier.h"

namespace {

GxDbBezier* CheckBezier(GXHANDLE h) {
  return static_cast<GxDbBezier*>(gx::CheckEntity(h, gx::kTypeBezier, gx::Report::kNo));
}

GXHANDLE BezierVertexHandle(GxBezVertex* v) { return gx::HandleOf(static_cast<CQvObject*>(v)); }

}  // namespace

GX_API GXHANDLE gxBlockAddBezier(GXHANDLE blockHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  // Its add is recorded now; the host is told of it when it ends it.
  GxDbBezier* c = BlockAddBezier(block);
  return gx::HandleOf(static_cast<CQvObject*>(c));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBezierAddVer(GXHANDLE curve, GXHANDLE previous, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbBezier* c = CheckBezier(curve);
  if (!c) return nullptr;
  // In the group that added the curve its add covers the vertex; in a later group
  // the vertex is a step of its own.
  auto add = [&](auto edit) {
    return BezierVertexHandle(c->AddedInOpenGroup() ? edit() : gx::EditState(*c, edit));
  };
  if (!previous) return add([&] { return c->AddVertex({x, y}); });
  // The new vertex follows the given one, which must be a live vertex of this curve.
  GxBezVertex* after = c->FindVertex(previous);
  if (!after) return nullptr;
  return add([&] { return c->InsertVertex(after->NextVertex(), {x, y}); });
} GX_EXPORT_CATCH()

GX_API int gxBezierSetVerPrm(GXHANDLE curve, GXHANDLE vertex, int which, double length, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(length, angle);
  GxDbBezier* c = CheckBezier(curve);
  GxBezVertex* v = c ? c->FindVertex(vertex) : nullptr;
  if (!v) return 0;
  auto edit = [&] {
    v->SetHandle(which, length, angle);
    if (which == 0 || which == 1) c->MarkChanged();
    return 1;
  };
  // Inside an undo group the change is one step, the curve before and after, unless
  // the group added the curve.
  return c->AddedInOpenGroup() ? edit() : gx::EditState(*c, edit);
} GX_EXPORT_CATCH()

GX_API int gxBezierEnd(GXHANDLE curve) try {
  GX_ENTRY_GUARD();
  GxDbBezier* c = CheckBezier(curve);
  if (!c) return 0;
  FinishBezier(c);
  return 1;
} GX_EXPORT_CATCH()
