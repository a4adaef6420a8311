// The block's add exports for the curve entities: each creates one entity in the
// block, gives it its geometry with undo recording and change events held off, and
// either announces it (entity-added event, which records its undo step) or only
// records the add-entity undo step, as each kind has always done.
#include <cmath>
#include <cstdint>

#include "engine/api/made_undo.h"
#include "engine/api/api_state.h"
#include "engine/api/entity_clone.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"

namespace {

// Fit type of the spline through the pending vertices.
constexpr int kFitSpline = 99;

using gx::Handle;

using gx::CheckBlock;

// The entity gets the filled flag and the drawing's current fill colour.
void MakeFilled(GxDbEntity* e) {
  e->flags |= gx::kEntFilled;
  if (GxDrawing* d = e->Drawing()) {
    UndoSuspend quiet(d);
    e->SetFillColor(d->curFillColor);
  }
}

// The end of an add that raises no entity-added event: extents, then the
// add-entity undo step in the open group.
GXHANDLE FinishQuiet(GxDbBlock* block, GxDbEntity* e) {
  if (!e) return nullptr;
  e->UpdateExtents();
  if (GxDrawing* d = block->Drawing()) {
    d->Undo().AddEntity(e);
    d->SetModified(true);
  }
  return Handle(e);
}

// The end of an add that announces its entity: extents, then the event (the
// announcement records the undo step).
GXHANDLE FinishAnnounced(GxDbBlock* block, GxDbEntity* e) {
  if (!e) return nullptr;
  e->UpdateExtents();
  block->AnnounceAdded(e);
  return Handle(e);
}

GxDbPoint* NewPoint(GxDbBlock* block, double x, double y, bool withStyle) {
  auto* p = static_cast<GxDbPoint*>(block->AppendEntity(GxDbPoint::New(block)));
  if (!p) return nullptr;
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  p->SetPosition({x, y});
  if (withStyle) {
    if (GxDrawing* d = block->Drawing()) p->SetPntStyle(static_cast<GxDbPntStyle*>(d->PntStyles().Current()));
  }
  return p;
}

GxDbLine* NewLine(GxDbBlock* block, const CGePoint& a, const CGePoint& b) {
  auto* l = static_cast<GxDbLine*>(block->AppendEntity(GxDbLine::New(block)));
  if (!l) return nullptr;
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  l->SetPoints(a, b);
  return l;
}

// The circle of a circle or arc entity; false for other kinds.
bool CircleOf(const GxDbEntity* e, CGeCircle& out) {
  if (e->TypeCode() == gx::kTypeCircle) {
    const auto* c = static_cast<const GxDbCircle*>(e);
    out.cx = c->cx;
    out.cy = c->cy;
    out.radius = c->radius;
    return true;
  }
  if (e->TypeCode() == gx::kTypeArc) {
    const auto* a = static_cast<const GxDbArc*>(e);
    out.cx = a->cx;
    out.cy = a->cy;
    out.radius = a->radius;
    return true;
  }
  return false;
}

// Moves what the replacement of an ellipse takes over from it.
void TakeOverFrom(const GxDbEntity& from, GxDbEntity& to) {
  from.CopyCommonTo(to);
  to.flags &= ~static_cast<std::uint32_t>(gx::kEntMarked | gx::kEntSelected);
  to.z = from.z;
  to.UpdateExtents();
}

}  // namespace

GX_API GXHANDLE gxBlockAddPoint(GXHANDLE blockHandle, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  return FinishAnnounced(block, NewPoint(block, x, y, true));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddPoint2(GXHANDLE blockHandle, double x, double y, int mode, double size) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, size);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  GxDbPoint* p = NewPoint(block, x, y, false);
  if (p) {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    p->SetMode(mode);
    p->SetSize(size);
  }
  return FinishAnnounced(block, p);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddPoint3d(GXHANDLE blockHandle, double x, double y, double z) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, z);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  GxDbPoint* p = NewPoint(block, x, y, true);
  if (p) p->z = z;
  return FinishAnnounced(block, p);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddXline(GXHANDLE blockHandle, double x, double y, double angle, int ray) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  return Handle(BlockAddXline(block, {x, y}, angle, ray != 0));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddXline2P(GXHANDLE blockHandle, double x1, double y1, double x2, double y2, int ray) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  return Handle(BlockAddXline(block, {x1, y1}, std::atan2(y2 - y1, x2 - x1), ray != 0));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddLine(GXHANDLE blockHandle, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  return FinishQuiet(block, NewLine(block, {x1, y1}, {x2, y2}));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddLineDir(GXHANDLE blockHandle, double x, double y, double angle, double length) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle, length);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  return FinishQuiet(block, NewLine(block, {x, y}, {x + length * std::cos(angle), y + length * std::sin(angle)}));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddLineTan(GXHANDLE blockHandle, GXHANDLE entity1, GXHANDLE entity2, int variant) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  // Only the block reports in the error code: entities that are no circles or arcs,
  // or a variant outside 0-3, give null with code 0, so a host tells them from a
  // bad block.
  const GxDbEntity* e1 = gx::CheckEntity(entity1, gx::kAnySubKind, gx::Report::kNo);
  const GxDbEntity* e2 = gx::CheckEntity(entity2, gx::kAnySubKind, gx::Report::kNo);
  CGeCircle c1, c2;
  if (!e1 || !e2 || !CircleOf(e1, c1) || !CircleOf(e2, c2)) return nullptr;
  if (variant < 0 || variant > 3) return nullptr;
  CGePoint points[8];
  int count = 0;
  if (!c1.GetCommonTangents(c2, points, count)) return nullptr;
  // The tangents come as point pairs: two outer ones, then two inner ones when the
  // circles lie apart.
  if (2 * variant + 1 >= count) return nullptr;
  return FinishQuiet(block, NewLine(block, points[2 * variant], points[2 * variant + 1]));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddSpline(GXHANDLE blockHandle, int closed, int filled) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  GxDbPolyline& pending = gx::PendingVertices();
  if (!block || pending.Count() < 2) {
    pending.Clear();
    return nullptr;
  }
  GxDbPolyline* p = BlockAddPolyline(block, kFitSpline, closed != 0, &pending);
  pending.Clear();
  if (!p) return nullptr;
  if (closed && filled) MakeFilled(p);
  p->UpdateExtents();
  return Handle(p);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddCircle(GXHANDLE blockHandle, double cx, double cy, double radius, int filled) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block || !(radius > 0.0)) return nullptr;
  GxDbCircle* c = nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    c = BlockAddCircle(block, {cx, cy}, radius);
  }
  if (c && filled) MakeFilled(c);
  return FinishQuiet(block, c);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddArc(GXHANDLE blockHandle, double cx, double cy, double radius, double startAngle,
                              double sweep) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, startAngle, sweep);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  GxDbArc* a = BlockAddArc(block, {cx, cy}, radius, startAngle, sweep);
  if (a) a->UpdateExtents();
  return Handle(a);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddArc3P(GXHANDLE blockHandle, double x1, double y1, double x2, double y2, double x3,
                                double y3) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  CGeArc arc;
  if (!arc.SetBy3Points({x1, y1}, {x2, y2}, {x3, y3})) return nullptr;
  GxDbArc* a = BlockAddArcRec(block, arc);
  if (a) a->UpdateExtents();
  return Handle(a);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddEllipse(GXHANDLE blockHandle, double cx, double cy, double radius1, double radius2,
                                  double rotation, double startAngle, double sweep) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius1, radius2, rotation, startAngle, sweep);
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  // Radii that are not both positive leave the ellipse's own defaults.
  double a = radius1, b = radius2;
  if (!(a > 0.0 && b > 0.0)) {
    const GxDbEllipse defaults(nullptr);
    a = defaults.a;
    b = defaults.b;
  }
  return Handle(BlockAddEllipse(block, {cx, cy}, a, b, rotation, startAngle, sweep));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddClone(GXHANDLE blockHandle, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  // A second handle that is no entity gives null with code 0 (only the block reports).
  const GxDbEntity* source = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kNo);
  if (!source) return nullptr;
  GxDbEntity* copy = nullptr;
  // The records a copy from another drawing brings along go out on undo after it.
  gx::TableAddsStep records(block->Drawing());
  {
    UndoSuspend quiet(block->Drawing());
    copy = gx::CloneInto(*source, block);
  }
  records.Record();
  return FinishQuiet(block, copy);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockRepEllipse(GXHANDLE blockHandle, GXHANDLE ellipseHandle, int* kind) try {
  GX_ENTRY_GUARD();
  if (kind) *kind = 0;
  GxDbBlock* block = CheckBlock(blockHandle);
  if (!block) return nullptr;
  auto* ellipse =
      static_cast<GxDbEllipse*>(gx::CheckEntity(ellipseHandle, gx::kTypeEllipse, gx::Report::kNo));
  if (!ellipse || !((ellipse->a + ellipse->b) / 1000.0 > std::fabs(ellipse->a - ellipse->b))) return nullptr;
  GxDbEntity* made = nullptr;
  // The new curve and the erased ellipse are one step of undo.
  gx::MadeEntitiesStep step(*block);
  if (ellipse->sweep != 0.0) {
    made = BlockAddArc(block, {ellipse->cx, ellipse->cy}, ellipse->a, ellipse->rotation + ellipse->start,
                       ellipse->sweep);
    if (made && kind) *kind = 2;
  } else {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    made = BlockAddCircle(block, {ellipse->cx, ellipse->cy}, ellipse->a);
    if (made && kind) *kind = 1;
  }
  if (!made) return nullptr;
  TakeOverFrom(*ellipse, *made);
  ellipse->SetErased(true);
  step.Record({ellipse});
  return Handle(made);
} GX_EXPORT_CATCH()
