// The camera-view export: adding the frame in which the view shows the camera's
// picture. The camera itself is reached through the camera library exports.
#include "engine/api/vextral64.h"

#include <algorithm>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/entities/camera_view.h"

GX_API GXHANDLE gxBlockAddCamview(GXHANDLE blockHandle, double left, double bottom, double width, double height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(left, bottom, width, height);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || !(width > 0.0) || !(height > 0.0)) return nullptr;
  GxDbCamera* c = BlockAddCamera(block, left, bottom, width, height);
  if (!c) return nullptr;
  c->UpdateExtents();  // neither announced nor recorded for undo
  return gx::Handle(c);
} GX_EXPORT_CATCH()
