// The external-reference exports and what loading a drawing does to the shared
// list of external drawings.
#include "engine/api/xref_exports.h"

#include "engine/api/drawing_dialogs.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/lang_format.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/raster/xref.h"

namespace gx {
void XrefsAfterDrawingLoad(GxDrawing* d, void* window, void* parent) {
  GxXrefDrw::PurgeUnused();
  if (!window || !d) return;
  const int failed = GxXrefDrw::ReloadAll();
  UpdateXrefs(d);
  if (failed > 0) {
    const int total = static_cast<int>(GxXrefDrw::List().Count());
    DrawingDialogs().Message(parent, FormatLangText(u"XREF_NOTLOAD", failed, total), kBoxInformation);
  }
}
}  // namespace gx

GX_API GXHANDLE gxBlockAddXref(GXHANDLE blockHandle, const char16_t* path, double x, double y, double scaleX,
                               double scaleY, double rotation) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scaleX, scaleY, rotation);
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block || !path || !*path) return nullptr;
  return gx::Handle(AddXref(block, path, {x, y}, scaleX, scaleY, rotation));
} GX_EXPORT_CATCH()

GX_API int gxXrefReloadAll(void) try {
  GX_ENTRY_GUARD();
  return GxXrefDrw::ReloadAll();
} GX_EXPORT_CATCH()

GX_API int gxXrefReloadChanged(void) try {
  GX_ENTRY_GUARD();
  return GxXrefDrw::ReloadChanged();
} GX_EXPORT_CATCH()

GX_API int gxXrefCount(void) try {
  GX_ENTRY_GUARD();
  return static_cast<int>(GxXrefDrw::List().Count());
} GX_EXPORT_CATCH()
