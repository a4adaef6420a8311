// Registration of host procedures, the events switch and the return code.

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"

namespace {

// The host's procedure takes the record as an opaque handle; the engine calls it
// with the record itself, which is the same pointer.
GxEventProc ToEngineProc(GXEVENTPROC proc) { return reinterpret_cast<GxEventProc>(proc); }

}  // namespace

GX_API GXHANDLE gxEventSetProc(int eventId, GXEVENTPROC proc, int userValue, void* userPtr) try {
  GX_ENTRY_GUARD();
  GxEvent* record = GetEventRec(eventId);
  if (record == nullptr) return nullptr;
  record->proc = ToEngineProc(proc);
  record->userValue = userValue;
  record->userPtr = userPtr;
  return record;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxEventBeginProc(int eventId, GXEVENTPROC proc) try {
  GX_ENTRY_GUARD();
  GxEvent* record = GetEventRec(eventId);
  if (record == nullptr) return nullptr;
  record->beginProc = ToEngineProc(proc);
  return record;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxEventEndProc(int eventId, GXEVENTPROC proc) try {
  GX_ENTRY_GUARD();
  GxEvent* record = GetEventRec(eventId);
  if (record == nullptr) return nullptr;
  record->endProc = ToEngineProc(proc);
  return record;
} GX_EXPORT_CATCH()

GX_API int gxEventsEnable(int on) try {
  GX_ENTRY_GUARD();
  EngineContext& ctx = EngineCtx();
  const int previous = ctx.eventsEnabled ? 1 : 0;
  ctx.eventsEnabled = on != 0;
  return previous;
} GX_EXPORT_CATCH()

GX_API void gxEventReturnCode(int code) try {
  GX_ENTRY_GUARD_OR();
  // The database keeps the code in each record and clears a record's code before
  // its event is raised, so setting every record gives the one library-wide code.
  for (GxEvent& record : EngineCtx().events) record.returnCode = code;
} GX_EXPORT_CATCH_OR()
