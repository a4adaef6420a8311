// The 3D face adds: three or four corners in space and the edge visibility bits.
// They raise no entity-added event and record the add-entity undo step.
#include "engine/api/vextral64.h"

#include <optional>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/face3d.h"

namespace {

// Both exports end here, with 3 or 4 corners. The face is added under an undo suspension and then
// recorded as one added entity; a block without a drawing gets the face but no undo step and no
// modified mark.
GXHANDLE AddFaceToBlock(GXHANDLE blockHandle, int edgeFlags, const GxDbFace::Corner* corners, int count) {
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbFace* f = nullptr;
  {
    GxDrawing* d = block->Drawing();
    // Optional, since without a drawing there is nothing to suspend. The suspension lasts until
    // this scope closes, which has to happen before AddEntity below records the step.
    std::optional<UndoSuspend> quiet;
    if (d) quiet.emplace(d);
    // The cast keeps the low eight bits of edgeFlags, so 0x105 is passed on as 0x05.
    f = BlockAddFace(block, static_cast<std::uint8_t>(edgeFlags), corners, count);
  }
  if (f && block->Drawing()) {
    block->Drawing()->Undo().AddEntity(f);
    block->Drawing()->SetModified(true);
  }
  return gx::Handle(f);
}

}  // namespace

GX_API GXHANDLE gxBlockAddFace(GXHANDLE block, int edgeFlags, double x1, double y1, double z1, double x2, double y2,
                               double z2, double x3, double y3, double z3) try {
  GX_ENTRY_GUARD();
  // Runs before the block handle is looked at, so a NaN corner returns a null handle with the
  // block untouched.
  GX_FINITE(x1, y1, z1, x2, y2, z2, x3, y3, z3);
  const GxDbFace::Corner c[3] = {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
  return AddFaceToBlock(block, edgeFlags, c, 3);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddFace4(GXHANDLE block, int edgeFlags, double x1, double y1, double z1, double x2, double y2,
                                double z2, double x3, double y3, double z3, double x4, double y4, double z4) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
  const GxDbFace::Corner c[4] = {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}};
  return AddFaceToBlock(block, edgeFlags, c, 4);
} GX_EXPORT_CATCH()
