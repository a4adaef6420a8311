// The shared library's own translation unit; the engine's code comes from the
// subsystem archives linked whole into it.
#include "engine/api/string_table.h"
#include "engine/api/window/window_api.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/view/dialog_icons.h"

namespace {

// What must stand before any host call, set up once when the library is loaded: the
// drawing reader creates entities by type code, so every built entity kind joins its
// factory, the string table holds its default English texts, dialog icons can be
// read from picture files, and the window, grid and paint-image properties answer.
struct ReadyAtLoad {
  ReadyAtLoad() {
    RegisterCoreEntities();
    RegisterPolylineEntity();
    gx::InitDefaultStrings();
    RegisterDialogIconLoader();
    gx::InstallWindowInterface();
  }
} g_readyAtLoad;

}  // namespace
