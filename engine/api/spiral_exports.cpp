// The spiral export: adding an Archimedean spiral to a block.
#include "engine/api/vextral64.h"

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/entities/spiral.h"

GX_API GXHANDLE gxBlockAddSpiral(GXHANDLE blockHandle, double cx, double cy, double radius, double turns,
                                 int clockwise, int outerCircle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, turns);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbSpiral* s = BlockAddSpiral(block, {cx, cy}, radius, turns, clockwise ? 1 : 0);
  if (!s) return nullptr;
  {
    // Part of the add: only the add itself is recorded and reported.
    UndoSuspend quiet(block->Drawing());
    s->SetClosed(outerCircle ? 1 : 0);
  }
  s->UpdateExtents();
  return gx::HandleOf(static_cast<CQvObject*>(s));
} GX_EXPORT_CATCH()
