#include "engine/database/notify.h"

#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity_support.h"
#include "engine/database/event.h"

namespace {
// Fills the common fields of an entity event; null when it is not to be raised.
GxEvent* PrepareEntityEvent(int id, GxDrawing* d, GxDbEntity* e) {
  GxEvent* ev = GetEventRec(id);
  if (!ev || !ev->Prepare(true)) return nullptr;
  ev->drawing = d;
  ev->block = e ? e->Block() : nullptr;
  ev->entity = e;
  return ev;
}

// Host event 135 (muted while recording is suspended), the undo record and the
// modified flag shared by every property hook; `raise` false keeps the change from
// the host but not from undo or the modified flag.
void PropChanged(GxDrawing* d, GxDbEntity* e, int id, const GxPropValue& oldValue, const GxPropValue& newValue,
                 int vertex, bool raise = true) {
  if (!d || !e) return;
  if (raise && !EngineCtx().undoMuted) {
    if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntProp, d, e)) {
      ev->ints[0] = id;
      ev->ints[1] = vertex;
      ev->Raise();
    }
  }
  if (d->Undo().CanRecord())
    d->Undo().Add(std::make_unique<CUndoEntPropVar>(e->Id(), id, oldValue, newValue, vertex));
  d->SetModified(true);
}
}  // namespace

namespace {
void RaiseEntAdded(GxDrawing* d, GxDbEntity* e) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntAdded, d, e)) {
    // The host may change the new entity from its callback: its setters must report.
    GxDbBlock* b = e->Block();
    const std::uint8_t saved = b ? b->reportsSuspended : 0;
    if (b) b->reportsSuspended = 0;
    ev->Raise();
    if (b) b->reportsSuspended = saved;
  }
}
}  // namespace

void NotifyEntAddedRecorded(GxDrawing* d, GxDbEntity* e) {
  if (!d || !e) return;
  RaiseEntAdded(d, e);
  d->SetModified(true);
}

void NotifyEntAdded(GxDrawing* d, GxDbEntity* e, bool ownGroup) {
  if (!d || !e) return;
  RaiseEntAdded(d, e);
  GxUndoList& undo = d->Undo();
  if (undo.CanRecord()) {
    undo.AddEntity(e);
  } else if (ownGroup && undo.IsRecording()) {
    undo.BeginGroup();
    undo.AddEntity(e);
    undo.EndGroup();
  }
  d->SetModified(true);
}

void NotifyEntPropInt(GxDrawing* d, GxDbEntity* e, int id, std::int32_t o, std::int32_t n) {
  PropChanged(d, e, id, GxPropValue::Int(o), GxPropValue::Int(n), 0);
}

void RecordEntPropInt(GxDrawing* d, GxDbEntity* e, int id, std::int32_t o, std::int32_t n) {
  PropChanged(d, e, id, GxPropValue::Int(o), GxPropValue::Int(n), 0, false);
}

void RecordEntPropBool(GxDrawing* d, GxDbEntity* e, int id, bool o, bool n) {
  PropChanged(d, e, id, GxPropValue::Bool(o), GxPropValue::Bool(n), 0, false);
}

void NotifyEntPropDouble(GxDrawing* d, GxDbEntity* e, int id, double o, double n, int vertex) {
  PropChanged(d, e, id, GxPropValue::Double(o), GxPropValue::Double(n), vertex);
}

void RecordEntPropDouble(GxDrawing* d, GxDbEntity* e, int id, double o, double n, int vertex) {
  PropChanged(d, e, id, GxPropValue::Double(o), GxPropValue::Double(n), vertex, false);
}

void NotifyEntPropBool(GxDrawing* d, GxDbEntity* e, int id, bool o, bool n) {
  PropChanged(d, e, id, GxPropValue::Bool(o), GxPropValue::Bool(n), 0);
}

void NotifyEntPropStr(GxDrawing* d, GxDbEntity* e, int id, const std::u16string& o, const std::u16string& n) {
  PropChanged(d, e, id, GxPropValue::Str(o), GxPropValue::Str(n), 0);
}

void NotifyEntPropRef(GxDrawing* d, GxDbEntity* e, int id, std::int64_t o, std::int64_t n) {
  PropChanged(d, e, id, GxPropValue::Ref(o), GxPropValue::Ref(n), 0);
}

void RecordEntPropRef(GxDrawing* d, GxDbEntity* e, int id, std::int64_t o, std::int64_t n) {
  PropChanged(d, e, id, GxPropValue::Ref(o), GxPropValue::Ref(n), 0, false);
}

void NotifyEntErased(GxDrawing* d, GxDbEntity* e, bool erased) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntErased, d, e)) {
    ev->ints[0] = erased ? 1 : 0;
    ev->Raise();
  }
}

void NotifyEntMoved(GxDrawing* d, GxDbEntity* e, const CGePoint& v) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntMoved, d, e)) {
    ev->doubles[0] = v.x;
    ev->doubles[1] = v.y;
    ev->Raise();
  }
}

void NotifyEntScaled(GxDrawing* d, GxDbEntity* e, const CGePoint& base, double factor) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntScaled, d, e)) {
    ev->doubles[0] = base.x;
    ev->doubles[1] = base.y;
    ev->doubles[2] = factor;
    ev->Raise();
  }
}

void NotifyEntRotated(GxDrawing* d, GxDbEntity* e, const CGePoint& base, double angle) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntRotated, d, e)) {
    ev->doubles[0] = base.x;
    ev->doubles[1] = base.y;
    ev->doubles[2] = angle;
    ev->Raise();
  }
}

void NotifyEntMirrored(GxDrawing* d, GxDbEntity* e, const CGePoint& p1, const CGePoint& p2) {
  if (GxEvent* ev = PrepareEntityEvent(gx::kEvEntMirrored, d, e)) {
    ev->doubles[0] = p1.x;
    ev->doubles[1] = p1.y;
    ev->doubles[2] = p2.x;
    ev->doubles[3] = p2.y;
    ev->Raise();
  }
}

void NotifyDrwLoaded(GxDrawing* d) {
  GxEvent* ev = GetEventRec(gx::kEvDrwLoaded);
  if (!ev || !ev->Prepare(true)) return;
  ev->drawing = d;
  ev->Raise();
}

void NotifyDrwPropInt(GxDrawing* d, int id, std::int32_t o, std::int32_t n) {
  if (!d) return;
  GxEvent* ev = GetEventRec(gx::kEvDrwProp);
  if (ev && ev->Prepare(true)) {
    ev->drawing = d;
    ev->ints[0] = id;
    ev->ints[1] = o;
    ev->ints[2] = n;
    ev->Raise();
  }
  d->Undo().Add(std::make_unique<CUndoDrwProp>(id, GxPropValue::Int(o), GxPropValue::Int(n)));
  d->SetModified(true);
}

void NotifySelChanged(GxDbBlock* block) {
  GxEvent* ev = GetEventRec(gx::kEvSelChanged);
  if (!ev || !ev->Prepare(true)) return;
  ev->drawing = block ? block->Drawing() : nullptr;
  ev->block = block;
  ev->ints[0] = block ? block->Selection().count : 0;
  ev->Raise();
}

bool NotifyPickFilter(GxDrawing* d, GxDbEntity* e, const GxExtents& box, int flag1, int flag2) {
  GxEvent* ev = PrepareEntityEvent(gx::kEvPickFilter, d, e);
  if (!ev) return false;
  ev->doubles[0] = box.xMin;
  ev->doubles[1] = box.yMin;
  ev->doubles[2] = box.xMax;
  ev->doubles[3] = box.yMax;
  ev->ints[1] = flag1;
  ev->ints[2] = flag2;
  return ev->Raise() != 0;
}

void NotifyDrwPropLwScale(GxDrawing* d, double o, double n) {
  if (!d) return;
  GxEvent* ev = GetEventRec(gx::kEvDrwProp);
  if (ev && ev->Prepare(true)) {
    ev->drawing = d;
    ev->ints[0] = gx::kPropDrwLwScale;
    ev->doubles[0] = o;
    ev->doubles[1] = n;
    ev->Raise();
  }
  d->Undo().Add(std::make_unique<CUndoDrwProp>(gx::kPropDrwLwScale, GxPropValue::Double(o), GxPropValue::Double(n)));
  d->SetModified(true);
}

int NotifyGripMoving(GxDrawing* d, const GxGrip& grip, CGePoint& point, double& value, bool shift, bool control) {
  GxEvent* ev = PrepareEntityEvent(gx::kEvGripMoving, d, grip.owner);
  if (!ev) return 0;
  ev->ints[1] = grip.key;
  ev->ints[2] = grip.kind;
  ev->ints[3] = shift ? 1 : 0;
  ev->ints[4] = control ? 1 : 0;
  ev->doubles[0] = point.x;
  ev->doubles[1] = point.y;
  ev->doubles[2] = value;
  const int result = ev->Raise();
  if (result == 2) {
    point = {ev->doubles[0], ev->doubles[1]};
    value = ev->doubles[2];
  }
  return result;
}
