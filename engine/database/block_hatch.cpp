// The block's side of hatching: the shape filling lives with the hatch, which
// registers it here.
#include "engine/database/block.h"

namespace {
GxHatchShapeOperation& HatchShapeOperation() {
  static GxHatchShapeOperation operation = nullptr;
  return operation;
}
}  // namespace

void RegisterHatchShapeOperation(GxHatchShapeOperation operation) { HatchShapeOperation() = operation; }

GxDbEntity* GxDbBlock::HatchShape(GxDbEntity* source, double spacing, double angle, int mode) {
  if (!source || !HatchShapeOperation()) return nullptr;
  return HatchShapeOperation()(this, source, spacing, angle, mode);
}
