// The arrow export: adding a filled-outline arrow to a block.
#include "engine/api/vextral64.h"

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/entities/arrow.h"

GX_API GXHANDLE gxBlockAddArrow(GXHANDLE blockHandle, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbArrow* a = BlockAddArrow(block, {x1, y1}, {x2, y2});
  if (!a) return nullptr;
  a->UpdateExtents();
  // Not announced: only the add itself goes into the open undo group.
  if (GxDrawing* d = block->Drawing()) {
    d->Undo().AddEntity(a);
    d->SetModified(true);
  }
  return gx::Handle(a);
} GX_EXPORT_CATCH()
