// Plug-in libraries for the plug-in host's tests, one source built four ways:
//   FIXTURE_DUAL        a plug-in with an import (index 0) and an export (index 1)
//                       interface for "dxf", options, a preview and test controls;
//   FIXTURE_RENAMED     the same plug-in, for copies under names without the prefix;
//   FIXTURE_LONGMARKER  the right file name but a marker one character longer;
//   FIXTURE_PLAIN       a library without any marker;
//   FIXTURE_NONAMES     the dual plug-in without GxPlug_GetIName, so the host takes
//                       the maker its file states as the author.
// Each one notes in the environment that its constructor ran, so a test can tell
// whether the host ran its code.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/api/vextral64.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FIXTURE_NONAMES)
#define FIXTURE_DUAL 1
#endif
#if defined(FIXTURE_DUAL)
// The version, the maker and the legal notice after the marker are what the host shows.
extern "C" __attribute__((used, section(".gxplugin"))) const char gxPluginMarker[] =
    "TESSIK_PLUGIN\0" "2.7.0.41\0" "CompanyName\0" "Fixture Works\0" "LegalCopyright\0" "(C) Fixture Works, 2024";
#elif defined(FIXTURE_RENAMED)
extern "C" __attribute__((used, section(".gxplugin"))) const char gxPluginMarker[] = "TESSIK_PLUGIN";
#endif
#if defined(FIXTURE_NONAMES)
#define FIXTURE_NAME "NONAMES"
#elif defined(FIXTURE_DUAL)
#define FIXTURE_NAME "DUAL"
#elif defined(FIXTURE_RENAMED)
#define FIXTURE_NAME "RENAMED"
#elif defined(FIXTURE_LONGMARKER)
extern "C" __attribute__((used, section(".gxplugin"))) const char gxPluginMarker[] = "TESSIK_PLUGINS";
#define FIXTURE_NAME "LONGMARKER"
#else
#define FIXTURE_NAME "PLAIN"
#endif

namespace {

__attribute__((constructor)) void NoteLoaded() { ::setenv("VEXTRAL_FIXTURE_RAN_" FIXTURE_NAME, "1", 1); }

// What the test asks of the next import, and what the plug-in saw.
using ImportHook = int (*)(int index, GXHANDLE drawing, const char16_t* path, char16_t* message);
ImportHook g_importHook = nullptr;
int g_loadOptionsCalls = 0;
int g_exportCalls = 0;
int g_lastPreviewSize = -1;
char16_t g_option[64] = u"fixture-default";

void CopyText(char* out, std::size_t capacity, const char* text) {
  std::strncpy(out, text, capacity - 1);
  out[capacity - 1] = 0;
}

}  // namespace

// ---- Test controls (not part of the plug-in interface) ---------------------------------
FIXTURE_EXPORT void Fixture_SetImportHook(ImportHook hook) { g_importHook = hook; }
FIXTURE_EXPORT int Fixture_LoadOptionsCalls() { return g_loadOptionsCalls; }
FIXTURE_EXPORT int Fixture_ExportCalls() { return g_exportCalls; }
FIXTURE_EXPORT int Fixture_LastPreviewSize() { return g_lastPreviewSize; }

// ---- The plug-in interface ---------------------------------------------------------------
FIXTURE_EXPORT int GxPlug_CountIfaces() { return 2; }

FIXTURE_EXPORT int GxPlug_GetIType(int index) { return index == 0 ? 2 : index == 1 ? 3 : 0; }

#if !defined(FIXTURE_NONAMES)
FIXTURE_EXPORT void GxPlug_GetIName(int index, char* name, char* description, char* author) {
  CopyText(name, 64, index == 0 ? "Fixture import" : "Fixture export");
  CopyText(description, 256, "Reads and writes fixture DXF files");
  CopyText(author, 64, "Test bench");
}
#endif

FIXTURE_EXPORT void GxPlug_LoadOptions(const char16_t*) { ++g_loadOptionsCalls; }

FIXTURE_EXPORT void GxPlug_GetFileExt(int index, char* extensions, char* filter) {
  CopyText(extensions, 24, index == 0 ? "dxf,dwf" : "dxf");
  CopyText(filter, 64, "Fixture DXF (*.dxf)|*.dxf|");
}

FIXTURE_EXPORT int GxPlug_Import(int index, GXHANDLE drawing, const char16_t* path, GXPLUGPROGRESS progress,
                                 char16_t* message) {
  if (progress) progress(3, 0, drawing);
  if (g_importHook) return g_importHook(index, drawing, path, message);
  const char16_t text[] = u"fixture: nothing to read";
  std::memcpy(message, text, sizeof text);
  return 0;
}

FIXTURE_EXPORT int GxPlug_Export(int, GXHANDLE, const char16_t*, const void*, int previewSize, GXPLUGPROGRESS,
                                 char16_t*) {
  ++g_exportCalls;
  g_lastPreviewSize = previewSize;
  return 1;
}

FIXTURE_EXPORT int GxPlug_GetPreview(const char16_t*, void* block, int capacity) {
  const char bmp[] = "BMfixture";
  if (capacity < static_cast<int>(sizeof bmp)) return 0;
  std::memcpy(block, bmp, sizeof bmp);
  return static_cast<int>(sizeof bmp);
}

FIXTURE_EXPORT void GxPlug_DlgOptions(int, void*, unsigned char) {}

FIXTURE_EXPORT int GxPlug_SetOption(const char16_t* key, const char16_t* value, unsigned char) {
  if (std::u16string_view(key) != u"MODE") return 0;
  std::size_t n = std::char_traits<char16_t>::length(value);
  if (n > 63) n = 63;
  std::char_traits<char16_t>::copy(g_option, value, n);
  g_option[n] = 0;
  return 1;
}

FIXTURE_EXPORT void GxPlug_GetOption(const char16_t*, char16_t* buffer) {
  std::char_traits<char16_t>::copy(buffer, g_option, std::char_traits<char16_t>::length(g_option) + 1);
}
