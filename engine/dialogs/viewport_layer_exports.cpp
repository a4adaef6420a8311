// The export that opens the layer manager on one viewport's layer records.
#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/database/db_constants.h"
#include "engine/database/entity.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/view/window.h"

GX_API int gxVportLayerDlg(GXHANDLE viewport, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  GxDbEntity* vp = gx::CheckEntity(viewport, gx::kTypeViewport, gx::Report::kYes);
  if (!vp) return 0;
  // An erased viewport or one of another drawing passes the handle check but has
  // no layer records the window's layers could use: refused like a bad handle.
  if (vp->IsErased() || vp->Drawing() != w->GetDrawing()) {
    gx::SetErrorCode(1);
    return 0;
  }
  return gx::dlg::LayersDialog(*w, vp) ? 1 : 0;
} GX_EXPORT_CATCH()
