// The export that opens the layer manager on one viewport's layer records.
#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/database/db_constants.h"
#include "engine/database/entity.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/view/window.h"

GX_API int gxVportLayerDlg(GXHANDLE viewport, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  // Only the window's test sets the error code; a refused viewport gives 0 alone.
  GxDbEntity* vp = gx::CheckEntity(viewport, gx::kTypeViewport, gx::Report::kNo);
  if (!vp) return 0;
  // A viewport of another drawing would be given records of this drawing's layers,
  // which it cannot outlive: refused.
  if (vp->Drawing() != w->GetDrawing()) return 0;
  return gx::dlg::LayersDialog(*w, vp) ? 1 : 0;
} GX_EXPORT_CATCH()
