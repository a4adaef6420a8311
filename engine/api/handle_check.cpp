#include "engine/api/handle_check.h"

#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/database/event.h"
#include "engine/database/table_record.h"

namespace gx {

void* CheckHandle(ObjectKind kind, const void* handle, int subKind, Report report) {
  void* object = ResolveHandle(kind, handle, subKind);
  if (report == Report::kYes) ReportCheck(object != nullptr);
  return object;
}

GxDrawing* CheckDrawing(void* handle, Report report) {
  void* object = CheckHandle(ObjectKind::kDrawing, handle, kAnySubKind, report);
  return object ? static_cast<GxDrawing*>(static_cast<GxDrawingHead*>(object)) : nullptr;
}

GxDbTableRecord* LiveRecord(void* object) {
  auto* record = object ? static_cast<GxDbTableRecord*>(static_cast<CQvObject*>(object)) : nullptr;
  // A record undo took out (or a delete keeps for undo) lives on outside every
  // table until it is put back: it is no record of any drawing meanwhile.
  return record && record->Table() ? record : nullptr;
}

GxDbTableRecord* CheckRecord(void* handle, int recordKind, Report report) {
  GxDbTableRecord* record = LiveRecord(CheckHandle(ObjectKind::kTableRecord, handle, recordKind, Report::kNo));
  if (report == Report::kYes) ReportCheck(record != nullptr);
  return record;
}

GxDbBlock* CheckBlock(void* handle, Report report) {
  return static_cast<GxDbBlock*>(CheckRecord(handle, kRecBlock, report));
}

GxDbEntity* CheckEntity(void* handle, int typeCode, Report report) {
  void* object = CheckHandle(ObjectKind::kEntity, handle, typeCode, Report::kNo);
  auto* e = object ? static_cast<GxDbEntity*>(static_cast<CQvObject*>(object)) : nullptr;
  // An entity of a block that undo took out (or a delete keeps) is no entity of
  // any drawing until its block is put back.
  if (e && !(e->Block() && e->Block()->Table())) e = nullptr;
  if (report == Report::kYes) ReportCheck(e != nullptr);
  return e;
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

void* CheckWindow(void* handle, Report report) {
  // The marker first: only a registered window is asked about its on-screen window.
  void* window = ResolveHandle(ObjectKind::kWindow, handle);
  if (window && g_windowAlive && !g_windowAlive(window)) window = nullptr;
  if (report == Report::kYes) ReportCheck(window != nullptr);
  return window;
}

}  // namespace gx
