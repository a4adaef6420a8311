/*
 * Holds the single process-wide engine context and the guard that silences undo for a while. The
 * context sits in a slot that a reset refills, and its two paint buffers are built when first
 * asked for. UndoSuspend saves the flags it changes, so nested guards work if they end in reverse
 * order.
 */
#include "engine/database/engine_context.h"

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "engine/database/undo.h"

namespace {
std::unique_ptr<EngineContext>& ContextSlot() {
  static std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>();
  return ctx;
}
}  // namespace

EngineContext::EngineContext() {
  static const int kIds[] = {101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116,
                             117, 118, 119, 120, 121, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
                             141, 151, 152, 153, 154, 155, 161, 162, 163, 164, 165, 166, 167, 171, 212,
                             303};
  // Adding or dropping an id without adjusting kEventSlotCount stops the build, so no event record
  // is left without an id.
  static_assert(sizeof(kIds) / sizeof(kIds[0]) == kEventSlotCount);
  for (int i = 0; i < kEventSlotCount; ++i) {
    events[i].marker = gx::kEventMarker;
    events[i].id = kIds[i];
  }
}

EngineContext::~EngineContext() = default;

GxPaintBuf& EngineContext::PaintBuf() {
  if (!paintBuf_) paintBuf_ = std::make_unique<GxPaintBuf>(GxPaintBuf::kMainPoints, GxPaintBuf::kMainRuns);
  return *paintBuf_;
}

GxPaintBuf& EngineContext::JoinBuf() {
  if (!joinBuf_) joinBuf_ = std::make_unique<GxPaintBuf>(GxPaintBuf::kMainPoints, GxPaintBuf::kMainRuns);
  return *joinBuf_;
}

EngineContext& EngineCtx() { return *ContextSlot(); }

// The old context is destroyed here, so references to it or to its buffers must be fetched again.
void ResetEngineContext() { ContextSlot() = std::make_unique<EngineContext>(); }

UndoSuspend::UndoSuspend(GxDrawing* drawing) : drawing_(drawing) {
  EngineContext& ctx = EngineCtx();
  savedMuted_ = ctx.undoMuted;
  ctx.undoMuted = true;
  // A null drawing is allowed: only the process-wide mute applies then.
  if (drawing_) {
    savedRecording_ = drawing_->Undo().IsRecording();
    drawing_->Undo().SetRecording(false);
  }
}

UndoSuspend::~UndoSuspend() {
  EngineCtx().undoMuted = savedMuted_;
  // The drawing must outlive the guard, which still uses the pointer here.
  if (drawing_) drawing_->Undo().SetRecording(savedRecording_);
}
