#pragma once

#include <cstdint>
#include <string>

class GxDrawing;
class GxDbBlock;
class GxDbEntity;
struct GxEvent;

/// Host procedure of an event; the host sets the record's return code.
using GxEventProc = void (*)(GxEvent* event);

/// The record of one host event id: what the host registered and the fields of the
/// event being raised.
struct GxEvent {
  std::int32_t marker = 0;
  std::int32_t id = 0;
  std::int64_t userValue = 0;
  void* userPtr = nullptr;
  GxEventProc proc = nullptr;
  std::u16string text1;
  std::u16string text2;
  GxEventProc beginProc = nullptr;
  GxEventProc endProc = nullptr;
  void* window = nullptr;
  GxDrawing* drawing = nullptr;
  GxDbBlock* block = nullptr;
  GxDbEntity* entity = nullptr;
  void* handle1 = nullptr;
  void* handle2 = nullptr;
  std::int32_t intValue = 0;
  std::int32_t ints[6] = {};
  double doubles[6] = {};
  std::int32_t returnCode = 0;

  /// Sets the return code to 0; false when no procedure is registered or events are
  /// off. Otherwise, with `clear`, empties the handle, integer and double fields.
  bool Prepare(bool clear);
  /// Calls the procedure; returns the host's return code.
  std::int32_t Raise();
};

inline constexpr int kEventSlotCount = 46;

/// The record of an event id, or null for an id outside 101-103, 105-121, 131-141,
/// 151-155, 161-167, 171, 212, 303.
GxEvent* GetEventRec(int id);
/// Slot of an id in the engine context's table, -1 when the id has none.
int EventSlot(int id);
