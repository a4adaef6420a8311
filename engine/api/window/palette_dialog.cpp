// The file dialog of the palette exports, shown with the view's file dialog.
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"

namespace gx {

bool AskPaletteFile(void* parent, bool save, const std::u16string& folder, std::u16string& path) {
  // The export's own name goes into the check. A refusal sets kErrWrongObject, while a cancelled
  // dialog returns false with no error code set here.
  if (!WidgetsAvailableFor(save ? "gxColorSavePalette" : "gxColorLoadPalette")) {
    SetErrorCode(kErrWrongObject);
    return false;
  }
  GxFileRequest request;
  request.filter = u"Vextral color palette  (*.vxp*.vxc)|*.vxp;*.vxc|";
  request.defaultExt = u"vxp";
  request.folder = folder;
  request.owner = parent;
  const bool chosen = save ? FileDialogService().SaveFile(request) : FileDialogService().OpenFile(request);
  // On cancel the caller's path keeps its old text. A dialog accepted with an empty path
  // overwrites it and still returns false.
  if (!chosen) return false;
  path = request.path;
  return !path.empty();
}

}  // namespace gx
