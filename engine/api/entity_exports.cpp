// Operations on one entity of any kind: erase, transforms, alignment, explode,
// split, offset, reverse, draw order, grips, common properties, extended data,
// and points and distances along the curves.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/api/api_state.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "shared/geometry/ge_constants.h"

namespace {

using gx::Handle;

// Accepts an entity of any kind and reports a bad handle; exports meant for certain kinds switch
// on TypeCode afterwards.
GxDbEntity* Check(GXHANDLE h) { return gx::CheckEntity(h, gx::kAnySubKind, gx::Report::kYes); }

// Exports over two entities: a failure of either check leaves error code 1.
bool CheckPair(GXHANDLE first, GXHANDLE second, GxDbEntity*& a, GxDbEntity*& b) {
  a = Check(first);
  if (!a) return false;
  b = Check(second);
  return b != nullptr;
}

// fmod keeps the sign of its argument, so -5pi/2 first becomes -pi/2, and the added turn makes it
// 3pi/2.
double Normalized(double angle) {
  angle = std::fmod(angle, ge::k2Pi);
  return angle < 0 ? angle + ge::k2Pi : angle;
}

// Returns 0 for a kind that has no split, which gxEntSplit treats as a failure.
int SplitByKind(GxDbEntity* e, int parts, GxDbBlock* block) {
  switch (e->TypeCode()) {
    case gx::kTypeLine: return static_cast<GxDbLine*>(e)->Split(parts);
    case gx::kTypePolyline: return static_cast<GxDbPolyline*>(e)->Split(parts, block);
    case gx::kTypeCircle: return static_cast<GxDbCircle*>(e)->Split(parts);
    case gx::kTypeArc: return static_cast<GxDbArc*>(e)->Split(parts);
    default: return 0;
  }
}

// Turns a length along the arc into an angle by dividing by the radius, and fails past the arc's
// end. With radius 2, start 0 and sweep pi/2 the arc is pi long; d = pi/2 gives the angle pi/4 and
// the tangent 3pi/4. The tangent points the way the arc runs, so a clockwise arc turns it by a
// quarter the other way.
bool PointAlongArc(const GxDbArc& arc, double d, CGePoint& at, double& tangent) {
  if (d > std::fabs(arc.sweep) * arc.radius) return false;
  const bool ccw = arc.sweep > 0;
  const double angle = ccw ? arc.start + d / arc.radius : arc.start - d / arc.radius;
  at = {arc.cx + arc.radius * std::cos(angle), arc.cy + arc.radius * std::sin(angle)};
  tangent = Normalized(ccw ? angle + ge::kHalfPi : angle - ge::kHalfPi);
  return true;
}

}  // namespace

// A nonzero erase takes the entity out and 0 brings it back; protection matters only for the
// first. An entity already in the wanted state counts as success, because a false from SetErased
// is a failure only when IsErased still differs from the request.
GX_API int gxEntErase(GXHANDLE entity, int erase) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  // An entity protected from erasing stays.
  if (erase && (e->flags & gx::kEntNotErasable)) return 0;
  // An entity naming a record a delete took out stays erased until undo brings it back.
  if (!e->SetErased(erase != 0) && e->IsErased() != (erase != 0)) return 0;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntMove(GXHANDLE entity, double dx, double dy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  e->Move({dx, dy});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntScale(GXHANDLE entity, double x0, double y0, double factor) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x0, y0, factor);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  e->Scale({x0, y0}, factor, factor);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntRotate(GXHANDLE entity, double x0, double y0, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x0, y0, angle);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  e->Rotate({x0, y0}, angle);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntMirror(GXHANDLE entity, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  e->Mirror({x1, y1}, {x2, y2});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntAlign(GXHANDLE entity, int mode, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  // The stored box may be out of date after a change, and the shift below would then be measured
  // from the wrong place.
  if (e->flags & gx::kEntChanged) e->UpdateExtents();
  if (e->extSize == 0.0) return 0;
  const GxExtents& box = e->extents;
  const CGePoint c = box.Centre();
  CGePoint shift;
  // Modes 1 and 3 bring the box's xMin or xMax to x, 2 and 4 its yMax or yMin to y, and 5, 6 and 7
  // its centre to both, to x alone or to y alone. With xMin 2 and x 10, mode 1 shifts by (8,0).
  switch (mode) {
    case 1: shift = {x - box.xMin, 0}; break;
    case 2: shift = {0, y - box.yMax}; break;
    case 3: shift = {x - box.xMax, 0}; break;
    case 4: shift = {0, y - box.yMin}; break;
    case 5: shift = {x - c.x, y - c.y}; break;
    case 6: shift = {x - c.x, 0}; break;
    case 7: shift = {0, y - c.y}; break;
    default: return 0;
  }
  e->Move(shift);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntUpdate(GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  e->UpdateExtents();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntExplode(GXHANDLE entity, int select, int erase) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return 0;
  // Set up before the explode, so that Made can tell the new parts from what the block already
  // held.
  gx::MadeEntitiesStep step(*block);
  if (e->Explode(block) <= 0) return 0;
  // Parts that already carry the selected flag are passed over.
  if (select)
    for (GxDbEntity* part : step.Made())
      if (!(part->flags & gx::kEntSelected)) block->SelectEntity(part, true);
  if (erase) {
    // Deselected while still present, so the selection is not left holding an erased entity.
    if (e->flags & gx::kEntSelected) block->SelectEntity(e, false);
    e->SetErased(true);
  }
  // Recorded last, so that the new parts and the erasing of the source belong to one step.
  step.Record({e});
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxEntSplit(GXHANDLE entity, int parts, int /*unused*/, int erase) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return nullptr;
  gx::MadeEntitiesStep step(*block);
  if (SplitByKind(e, parts, block) <= 0) return nullptr;
  // Kept as a list of its own because the moves, Record and the returned first piece all rely on
  // this same order.
  const std::vector<GxDbEntity*> pieces = step.Made();
  // The pieces take the entity's place in the drawing order.
  GxDbEntity* after = e;
  for (GxDbEntity* piece : pieces) {
    // Each piece goes after the one before it, giving e, A, B, C; placing each directly after e
    // would turn them round to e, C, B, A.
    block->Entities().MoveAfter(piece, after);
    after = piece;
  }
  if (erase) e->SetErased(true);
  step.Record({e}, pieces);
  // A count other than the one asked for gives null, but the pieces stay in the block and their
  // step is already recorded.
  if (pieces.size() != static_cast<std::size_t>(parts)) return nullptr;
  return Handle(pieces.front());
} GX_EXPORT_CATCH()

GX_API int gxEntOffset(GXHANDLE entity, double distance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(distance);
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return 0;
  const GxDrawing* d = block->Drawing();
  // Offsetting adds entities, so a locked drawing or layer refuses it; a missing drawing or layer
  // does not count as locked.
  if ((d && d->IsLocked()) || (e->layer && e->layer->IsLocked())) return 0;
  return e->Offset(distance, block) > 0 ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxEntReverse(GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return 0;
  // The step is built before the change and recorded after it, so that undo has the earlier state
  // to return to. The same order holds in gxEntCopyBase and gxEntXData, and for MoveStep in the
  // draw order exports.
  gx::EntityStateStep step(*e);
  const bool reversed = block->ReverseEntity(e);
  step.Record();
  return reversed ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxEntToTop(GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return 0;
  gx::MoveStep step(*e);
  block->EntToTop(e);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntToBottom(GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return 0;
  gx::MoveStep step(*e);
  block->EntToBottom(e);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntToAbove(GXHANDLE entity, GXHANDLE other) try {
  GX_ENTRY_GUARD();
  GxDbEntity *e = nullptr, *o = nullptr;
  if (!CheckPair(entity, other, e, o) || !e->Block()) return 0;
  // Both must be items of the same block's list.
  gx::MoveStep step(*e);
  // A refused move returns before Record, so it leaves no undo step for something that did not
  // happen.
  if (!e->Block()->Entities().MoveAfter(e, o)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntToUnder(GXHANDLE entity, GXHANDLE other) try {
  GX_ENTRY_GUARD();
  GxDbEntity *e = nullptr, *o = nullptr;
  if (!CheckPair(entity, other, e, o) || !e->Block()) return 0;
  gx::MoveStep step(*e);
  // The list runs from bottom to top, so lying under an entity means standing before it.
  if (!e->Block()->Entities().MoveBefore(e, o)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntGetGrip(GXHANDLE entity, int index, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  GxGrip grip;
  if (!e->GetGrip(index, grip)) return 0;
  // The point returned is that of the drawn handle, so it depends on the view scale and the grip
  // size as well as on the grip.
  const CGePoint at = grip.GetHandlePoint(gx::Api().gripUnitsPerPixel, EngineCtx().selOptions.gripSize);
  if (x) *x = at.x;
  if (y) *y = at.y;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntPutGrip(GXHANDLE entity, int index, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbEntity* e = Check(entity);
  if (!e) return 0;
  GxGrip grip;
  if (!e->GetGrip(index, grip)) return 0;
  // Stays 0 for other kinds of grip, and for a point equal to the base point, where there is no
  // direction to take.
  double angle = 0.0;
  // An angle grip turns towards the point, seen from its base point.
  if (grip.kind == 1 && (x != grip.basePoint.x || y != grip.basePoint.y))
    angle = Normalized(std::atan2(y - grip.basePoint.y, x - grip.basePoint.x));
  return e->PutGrip(index, {x, y}, angle, 1) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxEntCopyBase(GXHANDLE targetHandle, GXHANDLE sourceHandle) try {
  GX_ENTRY_GUARD();
  GxDbEntity *target = nullptr, *source = nullptr;
  if (!CheckPair(targetHandle, sourceHandle, target, source)) return 0;
  GxDrawing* to = target->Drawing();
  const bool foreign = to && source->Drawing() != to;
  GxDbLayer* layer = source->layer;
  GxDbLinetype* linetype = source->linetype;
  if (foreign) {
    // Records of another drawing are taken by name into the target's drawing, as
    // one undo step before the target's (undo takes them out once it is back).
    gx::TableAddsStep records(to);
    {
      // Keeps the copied records from making undo entries of their own; records files them
      // together once quiet has ended.
      UndoSuspend quiet(to);
      if (layer) layer = static_cast<GxDbLayer*>(to->Layers().FindOrCopy(*layer));
      if (linetype) linetype = static_cast<GxDbLinetype*>(to->Linetypes().FindOrCopy(*linetype));
    }
    records.Record();
  }
  // Built once the records are settled and before the first write to the target, so it holds the
  // target as it was.
  gx::EntityStateStep step(*target);
  // The key is cleared rather than taken over from the source.
  target->userKey = 0;
  target->layer = layer;
  target->linetype = linetype;
  target->ltScale = source->ltScale;
  target->lineweight = source->lineweight;
  target->color = source->color;
  // The reference points into the source's drawing, so it is dropped when the target lives in
  // another one.
  target->refObject = foreign ? nullptr : source->refObject;
  target->fillColor = source->fillColor;
  target->fillAlpha = source->fillAlpha;
  target->z = source->z;
  // Selection membership belongs to the block's selection list, not to the
  // properties: the target keeps its own.
  const std::uint32_t selected = target->flags & gx::kEntSelected;
  // The source's selected and marked bits are masked out and the target's own selected bit is put
  // back, so a target that was marked loses its mark.
  target->flags = (source->flags & ~static_cast<std::uint32_t>(gx::kEntSelected | gx::kEntMarked)) | selected;
  // A source without extended data passes null, so the target does not keep data the source lacks.
  target->SetXData((source->flags & gx::kEntHasXData) ? source->XData() : nullptr);
  target->MarkChanged();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxEntXData(GXHANDLE entity, int tag1, int tag2, int length) try {
  GX_ENTRY_GUARD();
  GxDbEntity* e = Check(entity);
  if (!e || tag1 > 10000) return 0;
  gx::EntityStateStep step(*e);
  const bool made = e->AllocXData(static_cast<std::int16_t>(tag1), static_cast<std::int16_t>(tag2), length);
  step.Record();
  return made ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxEntGetPoint(GXHANDLE entity, double distance, double* x, double* y, double* angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(distance);
  GxDbEntity* e = Check(entity);
  if (!e || distance < 0) return 0;
  CGePoint at;
  double direction = 0.0;
  bool ok = false;
  switch (e->TypeCode()) {
    case gx::kTypeLine: {
      const auto* l = static_cast<const GxDbLine*>(e);
      // The length is tested here for a line, while the other kinds report a distance past their
      // end through their return value.
      if (distance <= l->Length()) {
        l->PointAtLength(distance, at);
        direction = l->Direction();
        ok = true;
      }
      break;
    }
    case gx::kTypePolyline:
      ok = static_cast<const GxDbPolyline*>(e)->GetPointAtDistance(distance, at, &direction);
      break;
    case gx::kTypeCircle:
      ok = static_cast<const GxDbCircle*>(e)->GetPointAtLength(distance, at, direction);
      break;
    case gx::kTypeArc: ok = PointAlongArc(*static_cast<const GxDbArc*>(e), distance, at, direction); break;
    case gx::kTypeRect: ok = static_cast<const GxDbRect*>(e)->GetPointAtDistance(distance, at, direction); break;
    default: break;
  }
  if (!ok) return 0;
  if (x) *x = at.x;
  if (y) *y = at.y;
  if (angle) *angle = direction;
  return 1;
} GX_EXPORT_CATCH()

GX_API double gxEntGetDist(GXHANDLE entity, double x, double y, double* nearestX, double* nearestY,
                           double* along) try {
  // Failure is -1 because 0 is a valid distance, that of a point lying on the curve.
  GX_ENTRY_GUARD_OR(-1.0);
  GX_FINITE_OR(-1.0, x, y);
  GxDbEntity* e = Check(entity);
  if (!e) return -1.0;
  const CGePoint p{x, y};
  CGePoint nearest = p;
  double length = 0.0;
  double d = -1.0;
  switch (e->TypeCode()) {
    case gx::kTypeLine: d = static_cast<const GxDbLine*>(e)->DistanceToPoint(p, &nearest, &length); break;
    case gx::kTypePolyline: d = static_cast<const GxDbPolyline*>(e)->GetClosestPoint(p, &nearest, &length); break;
    case gx::kTypeCircle: d = static_cast<const GxDbCircle*>(e)->GetDistInfo(p, &nearest, &length); break;
    case gx::kTypeArc: d = static_cast<const GxDbArc*>(e)->DistanceToPoint(p, &nearest, &length); break;
    // Rectangles end here too, although gxEntGetPoint accepts them.
    default: return -1.0;
  }
  // A negative distance from the entity is passed on as the failure, and the host's outputs stay
  // untouched.
  if (d < 0) return d;
  if (nearestX) *nearestX = nearest.x;
  if (nearestY) *nearestY = nearest.y;
  if (along) *along = length;
  return d;
} GX_EXPORT_CATCH_OR(-1.0)

GX_API int gxEntCrossEnt(void) try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxEntContainEnt(void) try {
  GX_ENTRY_GUARD();
  return 0;
} GX_EXPORT_CATCH()
