// The barcode exports: adding a barcode entity to a block. Its settings (error
// correction level, inversion, bar width reduction, filling) go through the
// entity property exports afterwards.
#include "engine/api/vextral64.h"

#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/barcode/barcode_entity.h"
#include "engine/database/block.h"

GX_API GXHANDLE gxBlockAddBarcode(GXHANDLE blockHandle, int symbology, double x, double y, double width,
                                  double height, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || symbology < 0) return nullptr;
  // The block's announcement records the entity's one undo step; a second
  // add-entity step for the same entity would have undo remove it twice.
  GxDbBarcode* e = BlockAddBarcode(block, static_cast<std::uint64_t>(symbology), {x, y}, width, height, 0.0,
                                   text ? std::u16string_view(text) : std::u16string_view());
  return gx::HandleOf(static_cast<CQvObject*>(e));
} GX_EXPORT_CATCH()
