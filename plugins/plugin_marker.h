#pragma once

// The marker text by which the engine recognises a plug-in, followed after its
// terminator by the plug-in's file version "major.minor.build.revision". It sits in an
// ELF section of its own so the host can read both from the file without running the
// library.
#define GX_PLUGIN_VERSION_TEXT "3.0.1.165"
#define GX_PLUGIN_MARKER()                                                      \
  extern "C" __attribute__((used, section(".gxplugin"))) \
  const char gxPluginMarker[] = "TESSIK_PLUGIN\0" GX_PLUGIN_VERSION_TEXT
