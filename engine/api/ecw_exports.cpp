// ECW and JPEG 2000 pictures added by a host.
#include <string_view>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/raster/ecw_image.h"

// The path is tested only after the block handle has been checked, so a bad handle is reported
// even when the path is null as well.
GX_API GXHANDLE gxBlockAddEcw(GXHANDLE blockHandle, const char16_t* file) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || !file) return nullptr;
  return gx::HandleOf(static_cast<CQvObject*>(BlockAddEcw(block, std::u16string_view(file))));
} GX_EXPORT_CATCH()
