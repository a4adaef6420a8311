#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/database/event.h"
#include "engine/database/sel_options.h"
#include "shared/util/qv_lang_str.h"
#include "shared/geometry/ge_point.h"

class CQvList;
class GxDbBlock;
class GxDbEntity;
class GxPaintBuf;
class GxVertex;

/// The engine's work state: shared buffers, process-wide switches and registers
/// that the original kept in globals. The engine is single-threaded; callers on
/// other threads hold the application's drawing lock. Tests call ResetEngineContext().
struct EngineContext {
  EngineContext();
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  /// Library switch for host events (default on); the interface switches it off
  /// around loads and its own picks.
  bool eventsEnabled = true;
  /// Companion of an undo list's recording flag: set while an operation suspends
  /// recording; it also mutes host property events.
  bool undoMuted = false;

  /// While set, clones and new entities go into this list and belong to
  /// copyBlock instead of being appended to a block (shape assembly, clipboard).
  CQvList* copyList = nullptr;
  GxDbBlock* copyBlock = nullptr;

  /// Read by rectangle and spiral grips while a grip is dragged.
  bool keepProportions = false;
  /// Interactive commands set it while they paint a transformed preview.
  bool previewTransform = false;
  /// Set by the polyline's reader: number of end-of-path vertices of the record
  /// just read (old multi-path polylines).
  int endPathCounter = 0;

  /// Library-wide running number of table records (unique while loaded).
  std::uint64_t recordSerial = 0;
  /// Engine's geometric tolerance for coincident points.
  double tolerance = 1e-7;
  /// Folder against which the relative file names of a drawing that was never
  /// saved are resolved (image files).
  std::u16string defaultFolder;
  /// Default foreground colour (palette 7 without a drawing).
  std::int32_t foregroundColor = 0xFFFFFF;

  GxSelOptions selOptions;
  /// The engine's string table (filled by the interface at start-up).
  CQvLangTable langTable;

  /// Picked-vertex and picked-point registers of the vertex commands.
  GxDbEntity* pickedEntity = nullptr;
  GxVertex* pickedVertex = nullptr;
  CGePoint pickedPoint;

  /// Host event records, one per event id.
  std::array<GxEvent, kEventSlotCount> events;

  /// The shared tessellation buffer for display, hit tests and extents; made on
  /// first use because it is large.
  GxPaintBuf& PaintBuf();
  /// The second buffer (shape path joining).
  GxPaintBuf& JoinBuf();

 private:
  std::unique_ptr<GxPaintBuf> paintBuf_;
  std::unique_ptr<GxPaintBuf> joinBuf_;
};

EngineContext& EngineCtx();
/// Puts the whole engine context back to its start state.
void ResetEngineContext();

/// Suspends undo recording of a drawing's undo list and mutes host property
/// events for the lifetime of the object, restoring both afterwards.
class GxDrawing;
class UndoSuspend {
 public:
  explicit UndoSuspend(GxDrawing* drawing);
  ~UndoSuspend();
  UndoSuspend(const UndoSuspend&) = delete;
  UndoSuspend& operator=(const UndoSuspend&) = delete;

 private:
  GxDrawing* drawing_;
  bool savedRecording_ = false;
  bool savedMuted_ = false;
};

/// Switches host events off for its lifetime.
class EventsOff {
 public:
  EventsOff() : saved_(EngineCtx().eventsEnabled) { EngineCtx().eventsEnabled = false; }
  ~EventsOff() { EngineCtx().eventsEnabled = saved_; }
  EventsOff(const EventsOff&) = delete;
  EventsOff& operator=(const EventsOff&) = delete;

 private:
  bool saved_;
};
