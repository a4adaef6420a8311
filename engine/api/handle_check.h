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
class CQvObject;
struct GxEvent;

namespace gx {

/// Whether a check leaves the error code behind.
enum class Report { kNo, kYes };

/// The live object of the kind (and sub-kind) the handle names, else null; with
/// Report::kYes the error code becomes 0 or 1.
void* CheckHandle(ObjectKind kind, const void* handle, int subKind, Report report);

GxDrawing* CheckDrawing(void* handle, Report report);
/// A table record; `recordKind` kAnySubKind accepts every kind.
GxDbTableRecord* CheckRecord(void* handle, int recordKind, Report report);
GxDbBlock* CheckBlock(void* handle, Report report);
/// The record at an address the registry knows as a live record, when it is in
/// its table (undo keeps records it took out alive, outside every table); else null.
GxDbTableRecord* LiveRecord(void* object);
/// An entity; `typeCode` kAnySubKind accepts every type.
GxDbEntity* CheckEntity(void* handle, int typeCode, Report report);
// The checks take a host's handle, never an engine object's address: these overloads
// turn a call with an object pointer into a compile error.
GxDrawing* CheckDrawing(const GxDrawing* object, Report report) = delete;
GxDbTableRecord* CheckRecord(const GxDbTableRecord* object, int recordKind, Report report) = delete;
GxDbBlock* CheckBlock(const GxDbBlock* object, Report report) = delete;
GxDbEntity* CheckEntity(const GxDbEntity* object, int typeCode, Report report) = delete;
void* CheckHandle(ObjectKind kind, const CQvObject* object, int subKind, Report report) = delete;

/// One of the engine's event records (they live in the engine context).
GxEvent* CheckEventRecord(void* handle);

/// Whether a window object still has its on-screen window; the view installs it.
using WindowAliveFn = bool (*)(const void* window);
void SetWindowAliveCheck(WindowAliveFn alive);
/// The live engine window the handle names, when its on-screen window still exists.
void* CheckWindow(void* handle, Report report);

}  // namespace gx
