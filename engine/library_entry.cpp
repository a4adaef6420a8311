// The shared library's own translation unit; the engine's code comes from the
// subsystem archives linked whole into it.
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"

namespace {

// The drawing reader creates entities by type code: every built entity kind joins
// its factory as soon as the library is loaded, before any host call.
struct EntityKindsAtLoad {
  EntityKindsAtLoad() {
    RegisterCoreEntities();
    RegisterPolylineEntity();
  }
} g_entityKindsAtLoad;

}  // namespace
