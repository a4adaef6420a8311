// The shared library's own translation unit; the engine's code comes from the
// subsystem archives linked whole into it.
#include "engine/api/string_table.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/view/block_raster_service.h"
#include "engine/view/dialog_icons.h"

namespace {

// What must stand before any host call, set up once when the library is loaded: the
// drawing reader creates entities by type code, so every built entity kind joins its
// factory, the string table holds its default English texts, dialog icons can be
// read from picture files, and block pictures are drawn by the view.
struct ReadyAtLoad {
  ReadyAtLoad() {
    RegisterCoreEntities();
    RegisterPolylineEntity();
    gx::InitDefaultStrings();
    RegisterDialogIconLoader();
    InstallBlockRasterService();
  }
} g_readyAtLoad;

}  // namespace
