#include "engine/api/handle_check.h"

#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/database/event.h"

namespace gx {

bool CheckHandle(ObjectKind kind, const void* handle, int subKind, Report report) {
  const bool ok = IsValidHandle(kind, handle, subKind);
  if (report == Report::kYes) SetErrorCode(ok ? kErrNone : kErrWrongObject);
  return ok;
}

GxDrawing* CheckDrawing(void* handle, Report report) {
  if (!CheckHandle(ObjectKind::kDrawing, handle, kAnySubKind, report)) return nullptr;
  return static_cast<GxDrawing*>(static_cast<GxDrawingHead*>(handle));
}

GxDbTableRecord* CheckRecord(void* handle, int recordKind, Report report) {
  if (!CheckHandle(ObjectKind::kTableRecord, handle, recordKind, report)) return nullptr;
  return static_cast<GxDbTableRecord*>(static_cast<CQvObject*>(handle));
}

GxDbBlock* CheckBlock(void* handle, Report report) {
  return static_cast<GxDbBlock*>(CheckRecord(handle, kRecBlock, report));
}

GxDbEntity* CheckEntity(void* handle, int typeCode, Report report) {
  if (!CheckHandle(ObjectKind::kEntity, handle, typeCode, report)) return nullptr;
  return static_cast<GxDbEntity*>(static_cast<CQvObject*>(handle));
}

GxEvent* CheckEventRecord(void* handle) {
  if (handle == nullptr) return nullptr;
  // The records are the fixed array of the engine context: compare addresses
  // before reading anything, so a foreign pointer is never dereferenced.
  for (GxEvent& record : EngineCtx().events) {
    if (&record == handle) return record.marker == kEventMarker ? &record : nullptr;
  }
  return nullptr;
}

namespace {
WindowAliveFn g_windowAlive = nullptr;
}

void SetWindowAliveCheck(WindowAliveFn alive) { g_windowAlive = alive; }

bool CheckWindow(void* handle, Report report) {
  // The marker first: only a registered window is asked about its on-screen window.
  const bool ok = IsValidHandle(ObjectKind::kWindow, handle) && (g_windowAlive == nullptr || g_windowAlive(handle));
  if (report == Report::kYes) SetErrorCode(ok ? kErrNone : kErrWrongObject);
  return ok;
}

}  // namespace gx
