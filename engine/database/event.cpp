/*
 * Keeps one record per host event id in the engine context: Prepare resets it before the event's
 * fields are filled, and Raise then hands it to the host procedure.
 */
#include "engine/database/event.h"

#include "engine/database/engine_context.h"

int EventSlot(int id) {
  // Slots follow the ranges in order: 101-103, 105-121, 131-141, 151-155,
  // 161-167, 171, 212, 303.
  if (id >= 101 && id <= 103) return id - 101;
  if (id >= 105 && id <= 121) return 3 + (id - 105);
  // Each base counts the slots before it: 105-121 takes 17 after the first 3, so 131 gets 20.
  if (id >= 131 && id <= 141) return 20 + (id - 131);
  if (id >= 151 && id <= 155) return 31 + (id - 151);
  if (id >= 161 && id <= 167) return 36 + (id - 161);
  if (id == 171) return 43;
  if (id == 212) return 44;
  if (id == 303) return 45;
  return -1;
}

GxEvent* GetEventRec(int id) {
  const int slot = EventSlot(id);
  return slot < 0 ? nullptr : &EngineCtx().events[slot];
}

bool GxEvent::Prepare(bool clear) {
  returnCode = 0;
  if (!proc || !EngineCtx().eventsEnabled) return false;
  if (clear) {
    window = nullptr;
    drawing = nullptr;
    block = nullptr;
    entity = nullptr;
    handle1 = handle2 = nullptr;
    intValue = 0;
    for (auto& v : ints) v = 0;
    for (auto& v : doubles) v = 0.0;
  }
  return true;
}

std::int32_t GxEvent::Raise() {
  // Without a procedure the code from Prepare, 0, comes back.
  if (proc) proc(this);
  return returnCode;
}
