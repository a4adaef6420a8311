#include "plugins/plugin_marker.h"

GX_PLUGIN_MARKER();
