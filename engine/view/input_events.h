#pragma once
// Begin and end procedures of the host's input events, and the small record
// filling every input handler repeats. Included only by the window's own files.

#include "engine/database/engine_context.h"
#include "engine/database/event.h"

namespace gxview {

/// Calls the event's begin procedure (only while events are enabled).
inline void BeginProc(int id) {
  GxEvent* ev = GetEventRec(id);
  if (ev && EngineCtx().eventsEnabled && ev->beginProc) ev->beginProc(ev);
}

inline void EndProc(int id) {
  GxEvent* ev = GetEventRec(id);
  if (ev && EngineCtx().eventsEnabled && ev->endProc) ev->endProc(ev);
}

/// The end procedure runs however the handler leaves.
class EventScope {
 public:
  explicit EventScope(int id) : id_(id) { BeginProc(id); }
  ~EventScope() { EndProc(id_); }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  int id_;
};

}  // namespace gxview
