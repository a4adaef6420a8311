/*
 * Keeps the hook in one file-local pointer, so the last dialog set serves every window.
 */
#include "engine/commands/coord_input_hook.h"

namespace {
GxCoordInputDialog g_coordInputDialog = nullptr;
}  // namespace

void SetCoordInputDialog(GxCoordInputDialog dialog) { g_coordInputDialog = dialog; }
GxCoordInputDialog CoordInputDialogHook() { return g_coordInputDialog; }
