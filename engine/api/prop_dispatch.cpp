#include "engine/api/prop_dispatch.h"

#include <array>
#include <cmath>

#include "engine/api/event_props.h"
#include "engine/api/handle_check.h"
#include "engine/api/library_props.h"
#include "engine/api/prop_bridge.h"
#include "engine/api/prop_register.h"
#include "engine/database/entity.h"

namespace gx {
namespace {

struct Handlers {
  PropHandler get = nullptr;
  PropHandler put = nullptr;
};

using HandlerArray = std::array<Handlers, static_cast<std::size_t>(PropOwner::kCount)>;

// Owners below the interface answer from the start; the others install theirs.
HandlerArray BuiltInHandlers() {
  HandlerArray table;
  table[static_cast<std::size_t>(PropOwner::kVertex)] = {GetVertexProp, PutVertexProp};
  return table;
}

HandlerArray& HandlerTable() {
  static HandlerArray table = BuiltInHandlers();
  return table;
}

const Handlers& Of(PropOwner owner) { return HandlerTable()[static_cast<std::size_t>(owner)]; }

bool In(int id, int first, int last) { return id >= first && id <= last; }

// Calls an owner's handler when the handle names a live object of the owner's kind
// (kind kCount: the owner ignores the handle). The handler gets the handle and
// turns it into its object through its own check.
int CallOwner(PropHandler handler, ObjectKind kind, void* handle, int id, int type) {
  if (handler == nullptr) return 0;
  if (kind != ObjectKind::kCount && ResolveHandle(kind, handle) == nullptr) return 0;
  return handler(handle, id, type);
}

bool EitherKind(void* handle, ObjectKind a, ObjectKind b) {
  return ResolveHandle(a, handle) != nullptr || ResolveHandle(b, handle) != nullptr;
}

int PutById(void* handle, int id, int type) {
  if (In(id, 301, 499)) return CallOwner(Of(PropOwner::kWindow).put, ObjectKind::kWindow, handle, id, type);
  if (In(id, 501, 519)) return CallOwner(Of(PropOwner::kStatusBar).put, ObjectKind::kStatusBar, handle, id, type);
  if (In(id, 701, 730)) return CallOwner(Of(PropOwner::kTinPoint).put, ObjectKind::kTinPoint, handle, id, type);
  if (In(id, 731, 800)) return CallOwner(Of(PropOwner::kTinTriangle).put, ObjectKind::kTinTriangle, handle, id, type);
  if (In(id, 1801, 1880)) return CallOwner(Of(PropOwner::kTinModel).put, ObjectKind::kCount, handle, id, type);
  if (In(id, 2001, 2050)) return CallOwner(Of(PropOwner::kCommand).put, ObjectKind::kCommand, handle, id, type);
  if (In(id, 10901, 10910)) return CallOwner(Of(PropOwner::kXDataStream).put, ObjectKind::kCount, handle, id, type);
  if (In(id, 11001, 11003)) {
    // The two panes: each setter knows which of the two kinds it serves.
    if (!EitherKind(handle, ObjectKind::kCmdWindow, ObjectKind::kPropWindow)) return 0;
    return CallOwner(Of(PropOwner::kPanes).put, ObjectKind::kCount, handle, id, type);
  }
  return 0;
}

int GetById(void* handle, int id, int type) {
  if (In(id, 301, 499)) return CallOwner(Of(PropOwner::kWindow).get, ObjectKind::kWindow, handle, id, type);
  if (In(id, 501, 519)) return CallOwner(Of(PropOwner::kStatusBar).get, ObjectKind::kStatusBar, handle, id, type);
  if (In(id, 601, 629)) {
    // Fonts and the entries of the available-font list share the range.
    if (!EitherKind(handle, ObjectKind::kFont, ObjectKind::kAvailableFont)) return 0;
    return CallOwner(Of(PropOwner::kFont).get, ObjectKind::kCount, handle, id, type);
  }
  if (In(id, 631, 649)) return CallOwner(Of(PropOwner::kMultipolygon).get, ObjectKind::kMultipolygon, handle, id, type);
  if (In(id, 701, 730)) return CallOwner(Of(PropOwner::kTinPoint).get, ObjectKind::kTinPoint, handle, id, type);
  if (In(id, 731, 800)) return CallOwner(Of(PropOwner::kTinTriangle).get, ObjectKind::kTinTriangle, handle, id, type);
  if (In(id, 1801, 1880)) return CallOwner(Of(PropOwner::kTinModel).get, ObjectKind::kCount, handle, id, type);
  if (In(id, 1881, 1890)) return CallOwner(Of(PropOwner::kGrid).get, ObjectKind::kGrid, handle, id, type);
  if (In(id, 2001, 2050)) return CallOwner(Of(PropOwner::kCommand).get, ObjectKind::kCommand, handle, id, type);
  if (In(id, 10901, 10910)) return CallOwner(Of(PropOwner::kXDataStream).get, ObjectKind::kCount, handle, id, type);
  if (In(id, 11001, 11003)) {
    if (!EitherKind(handle, ObjectKind::kCmdWindow, ObjectKind::kPropWindow)) return 0;
    return CallOwner(Of(PropOwner::kPanes).get, ObjectKind::kCount, handle, id, type);
  }
  return 0;
}

}  // namespace

void SetPropHandlers(PropOwner owner, PropHandler get, PropHandler put) {
  HandlerTable()[static_cast<std::size_t>(owner)] = {get, put};
}

int DispatchPut(void* handle, int id, int type) {
  // No property of any owner means anything by a value that is not finite: a NaN
  // would slip through every "below zero" or "above the limit" test of the setters.
  if (type == kPropDouble && !std::isfinite(PropRegister().doubleValue)) return 0;
  if (handle == nullptr) {
    if (In(id, 1801, 1880)) return CallOwner(Of(PropOwner::kTinModel).put, ObjectKind::kCount, handle, id, type);
    // The XData stream ignores its handle, so a null one reaches it too.
    if (In(id, 10901, 10910)) return CallOwner(Of(PropOwner::kXDataStream).put, ObjectKind::kCount, handle, id, type);
    return PutLibraryProp(id, type);
  }
  if (In(id, 3001, 3299)) {
    GxDrawing* drawing = CheckDrawing(handle, Report::kNo);
    return drawing ? PutDrawingProp(drawing, id, type) : 0;
  }
  if (In(id, 4000, 4999)) {
    GxDbTableRecord* record = CheckRecord(handle, kAnySubKind, Report::kNo);
    return record ? PutRecordProp(record, id, type) : 0;
  }
  if (In(id, 5001, 9999)) {
    if (GxDbEntity* entity = CheckEntity(handle, kAnySubKind, Report::kNo)) return PutEntityProp(entity, id, type);
    // An attribute takes its value text from the string register whatever the
    // export, and no other id.
    if (id == 5505) return CallOwner(Of(PropOwner::kAttribute).put, ObjectKind::kAttribute, handle, id, kPropString);
    return 0;
  }
  if (In(id, 10001, 10040)) return CallOwner(Of(PropOwner::kVertex).put, ObjectKind::kVertex, handle, id, type);
  if (In(id, 10041, 10070)) return 0;  // road-plan vertices are read-only here
  if (In(id, 12001, 12999)) return PutEventProp(handle, id, type);
  return PutById(handle, id, type);
}

int DispatchGet(void* handle, int id, int type) {
  GxPropRegister& reg = PropRegister();
  if (handle == nullptr) {
    // Register ids answered from what an earlier call left behind.
    if ((id == 24 || id == 3003) && type == kPropString) return 1;
    if (id == 3251 && type == kPropInt) {
      reg.intValue = LibraryXDataLength();
      return 1;
    }
    if (id == 3252 && type == kPropHandle) {
      reg.handleValue = LibraryXDataBytes();
      return 1;
    }
  }
  reg.Clear();
  if (handle == nullptr) {
    if (In(id, 1801, 1880)) return CallOwner(Of(PropOwner::kTinModel).get, ObjectKind::kCount, handle, id, type);
    if (In(id, 10901, 10910)) return CallOwner(Of(PropOwner::kXDataStream).get, ObjectKind::kCount, handle, id, type);
    return GetLibraryProp(id, type);
  }
  if (In(id, 3001, 3299)) {
    GxDrawing* drawing = CheckDrawing(handle, Report::kNo);
    return drawing ? GetDrawingProp(drawing, id, type) : 0;
  }
  if (In(id, 4000, 4999)) {
    if (GxDbTableRecord* record = CheckRecord(handle, kAnySubKind, Report::kNo)) return GetRecordProp(record, id, type);
    return CallOwner(Of(PropOwner::kPaintImage).get, ObjectKind::kPaintImage, handle, id, type);
  }
  if (In(id, 5001, 9999)) {
    if (GxDbEntity* entity = CheckEntity(handle, kAnySubKind, Report::kNo)) {
      // Lengths, areas and extents come from the drawn geometry: an entity changed
      // since they were computed (vertices just added, a drawing just loaded) is
      // brought up to date before it answers.
      if (entity->flags & kEntChanged) entity->UpdateExtents();
      return GetEntityProp(entity, id, type);
    }
    return CallOwner(Of(PropOwner::kAttribute).get, ObjectKind::kAttribute, handle, id, type);
  }
  if (In(id, 10001, 10040)) return CallOwner(Of(PropOwner::kVertex).get, ObjectKind::kVertex, handle, id, type);
  if (In(id, 10041, 10070)) {
    return CallOwner(Of(PropOwner::kRoadPlanVertex).get, ObjectKind::kRoadPlanVertex, handle, id, type);
  }
  if (In(id, 12001, 12999)) return GetEventProp(handle, id, type);
  return GetById(handle, id, type);
}

}  // namespace gx
