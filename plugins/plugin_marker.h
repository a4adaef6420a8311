#pragma once

// The marker text by which the engine recognises a plug-in. It sits in an ELF section
// of its own so the host can read it from the file without running the library.
#define GX_PLUGIN_MARKER()                                                      \
  extern "C" __attribute__((used, section(".gxplugin"))) \
  const char gxPluginMarker[] = "TESSIK_PLUGIN"
