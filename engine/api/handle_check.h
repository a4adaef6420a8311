#pragma once
// The handle check that every export runs before it touches an object: the
// registry of live objects must know the handle under the expected kind and the
// object's marker must hold. Exports of the reporting families set the error code
// (1 on a failed check, 0 on a passed one); the others only refuse.

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"

class GxDrawing;
class GxDbTableRecord;
class GxDbBlock;
class GxDbEntity;
struct GxEvent;

namespace gx {

/// Whether a check leaves the error code behind.
enum class Report { kNo, kYes };

/// True when the handle is a live object of the kind (and sub-kind); with
/// Report::kYes the error code becomes 0 or 1.
bool CheckHandle(ObjectKind kind, const void* handle, int subKind, Report report);

GxDrawing* CheckDrawing(void* handle, Report report);
/// A table record; `recordKind` kAnySubKind accepts every kind.
GxDbTableRecord* CheckRecord(void* handle, int recordKind, Report report);
GxDbBlock* CheckBlock(void* handle, Report report);
/// An entity; `typeCode` kAnySubKind accepts every type.
GxDbEntity* CheckEntity(void* handle, int typeCode, Report report);
/// One of the engine's event records (they live in the engine context).
GxEvent* CheckEventRecord(void* handle);

/// Whether a window object still has its on-screen window; the view installs it.
using WindowAliveFn = bool (*)(const void* window);
void SetWindowAliveCheck(WindowAliveFn alive);
/// A live engine window whose on-screen window still exists.
bool CheckWindow(void* handle, Report report);

}  // namespace gx
