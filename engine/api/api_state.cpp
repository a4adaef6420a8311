/*
 * Keeps the one state object behind an owning slot. A reset swaps in a fresh object and destroys
 * the old one with its pending polyline, so references taken earlier from Api or PendingVertices
 * then dangle.
 */
#include "engine/api/api_state.h"

#include "engine/entities/polyline.h"

namespace gx {

ApiState::ApiState() : pending(std::make_unique<GxDbPolyline>(nullptr)) {}
ApiState::~ApiState() = default;

namespace {
std::unique_ptr<ApiState>& Slot() {
  static auto* slot = new std::unique_ptr<ApiState>(std::make_unique<ApiState>());
  return *slot;
}
}  // namespace

ApiState& Api() { return *Slot(); }

void ResetApiState() { Slot() = std::make_unique<ApiState>(); }

GxDbPolyline& PendingVertices() { return *Api().pending; }

void* LastEntityHandle() { return Api().lastExportHandle; }

void SetGripUnitsPerPixel(double unitsPerPixel) {
  // Zero, negative and NaN values fail this test and leave the previous scale in place.
  if (unitsPerPixel > 0) Api().gripUnitsPerPixel = unitsPerPixel;
}

}  // namespace gx
