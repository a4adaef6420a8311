/*
 * Wraps one function of type PluginImportFn in the C entry points through which a host loads and
 * runs a plug-in. The descriptive entries answer for interface 0 only, handing out the type code,
 * texts and file filter. GxPlug_Import passes the path and drawing on to the function, turns its
 * bool into 1 or 0, and on failure copies the reason into the host's message buffer. The remaining
 * entries are stubs that do nothing or return 0, so that each expected symbol exists.
 */
#pragma once
// The eleven exports of an import-only plug-in: one import interface, no options, no
// export, no preview. A plug-in defines its texts and its import function and
// expands GX_IMPORT_PLUGIN once.

#include <string>

#include "engine/api/vextral64.h"
#include "plugins/plugin_marker.h"
#include "plugins/plugin_text.h"

/// An import: reads the file into the drawing; false with the reason when the file
/// cannot be read (the drawing then stays as it was).
using PluginImportFn = bool (*)(const char16_t* path, GXHANDLE drawing, std::string* error);

// C linkage keeps the names unmangled, so they can be looked up by their plain text in the loaded
// library. Default visibility keeps them exported even when the library is built with hidden
// symbols.
#define GX_IMPORT_EXPORT extern "C" __attribute__((visibility("default")))

// Expand it at file scope, where IMPORT is already declared; a second expansion in the same
// library would define the same symbols twice. The catch-all keeps C++ exceptions from crossing
// the C boundary into the host and reports a fixed text instead. The message is written only when
// an import fails, not on success or for an index other than 0. The numbers given to the copy
// helpers are buffer sizes, which must agree with what the host provides. Do not put a // comment
// inside the body: the backslashes join the lines first, so it would swallow the rest of the
// macro.
#define GX_IMPORT_PLUGIN(NAME, DESCRIPTION, EXTENSION, FILTER, IMPORT)                                       \
  GX_PLUGIN_MARKER();                                                                                         \
  GX_IMPORT_EXPORT int GxPlug_CountIfaces() { return 1; }                                                   \
  GX_IMPORT_EXPORT int GxPlug_GetIType(int index) { return index == 0 ? 2 : 0; }                            \
  GX_IMPORT_EXPORT void GxPlug_GetIName(int index, char* name, char* description, char* author) {           \
    if (index != 0) return;                                                                                   \
    PluginCopyText(name, NAME, 64);                                                                           \
    PluginCopyText(description, DESCRIPTION, 256);                                                            \
    PluginCopyText(author, kPluginAuthor, 64);                                                                \
  }                                                                                                           \
  GX_IMPORT_EXPORT void GxPlug_GetFileExt(int index, char* extension, char* filter) {                       \
    if (index != 0) return;                                                                                   \
    PluginCopyText(extension, EXTENSION, 24);                                                                 \
    PluginCopyText(filter, FILTER, 64);                                                                       \
  }                                                                                                           \
  GX_IMPORT_EXPORT void GxPlug_LoadOptions(const char16_t*) {}                                              \
  GX_IMPORT_EXPORT void GxPlug_DlgOptions(int, void*, unsigned char) {}                                     \
  GX_IMPORT_EXPORT void GxPlug_GetOption(const char16_t*, char16_t*) {}                                     \
  GX_IMPORT_EXPORT int GxPlug_SetOption(const char16_t*, const char16_t*, unsigned char) { return 0; }      \
  GX_IMPORT_EXPORT int GxPlug_Import(int index, GXHANDLE drawing, const char16_t* path, GXPLUGPROGRESS,     \
                                     char16_t* message) {                                                     \
    if (index != 0) return 0;                                                                                 \
    try {                                                                                                     \
      std::string error;                                                                                      \
      if (IMPORT(path, drawing, &error)) return 1;                                                            \
      PluginCopyMessage(message, error.c_str(), 320);                                                         \
    } catch (...) {                                                                                           \
      PluginCopyMessage(message, "The import failed.", 320);                                                  \
    }                                                                                                         \
    return 0;                                                                                                 \
  }                                                                                                           \
  GX_IMPORT_EXPORT int GxPlug_Export(int, GXHANDLE, const char16_t*, const void*, int, GXPLUGPROGRESS,      \
                                     char16_t*) {                                                             \
    return 0;                                                                                                 \
  }                                                                                                           \
  GX_IMPORT_EXPORT int GxPlug_GetPreview(const char16_t*, void*, int) { return 0; }
