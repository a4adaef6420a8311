#pragma once

// The marker text by which the engine recognises a plug-in, followed after its
// terminator by the plug-in's file version "major.minor.build.revision" and then by
// the maker's name and legal notice as key and value texts, each NUL-terminated. It
// sits in an ELF section of its own so the host can read all of it from the file
// without running the library; the Plug-ins dialog shows the notice.
#define GX_PLUGIN_VERSION_TEXT "3.0.1.165"
#define GX_PLUGIN_COMPANY_NAME "Qorvant"
#define GX_PLUGIN_LEGAL_COPYRIGHT "Copyright (C) 2025 Qorvant. All rights reserved."
#define GX_PLUGIN_MARKER()                                                                   \
  extern "C" __attribute__((used, section(".gxplugin"))) const char gxPluginMarker[] =      \
      "TESSIK_PLUGIN\0" GX_PLUGIN_VERSION_TEXT "\0"                                        \
      "CompanyName\0" GX_PLUGIN_COMPANY_NAME "\0"                                          \
      "LegalCopyright\0" GX_PLUGIN_LEGAL_COPYRIGHT
