// Qor_DXF: reads DXF files into engine drawings (interface 0) and writes the model
// space of a drawing as a DXF 2000 file (interface 1).
#include <string>

#include "engine/api/vextral64.h"
#include "plugins/dxf/convert/dxf_export.h"
#include "plugins/dxf/convert/dxf_import.h"
#include "plugins/dxf/convert/dxf_options.h"
#include "plugins/plugin_marker.h"
#include "plugins/plugin_text.h"

GX_PLUGIN_MARKER();

namespace {

struct DxfIface {
  int type;
  const char* name;
  const char* description;
};
constexpr DxfIface kDxfIfaces[2] = {
    {2, "Read AutoCAD drawing (DXF)", "Allows to read a drawing of AutoCAD DXF format"},
    {3, "Write AutoCAD drawing (DXF)", "Allows to write a drawing of AutoCAD DXF format"},
};
constexpr char kDxfFilter[] = "AutoCAD Drawing eXchange Format (*.dxf)|*.dxf|";

// A null pointer must not reach the string constructor, so it becomes an empty text.
std::u16string DxfText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

// C linkage keeps the plain names that a host looks up with dlsym, and default visibility keeps
// them exported even when other symbols are hidden.
#define DXF_EXPORT extern "C" __attribute__((visibility("default")))

DXF_EXPORT int GxPlug_CountIfaces() { return 2; }

// Index 0 is the reader and 1 the writer throughout; another index gives 0 here and leaves the
// buffers of the two text functions below untouched.
DXF_EXPORT int GxPlug_GetIType(int index) { return index == 0 || index == 1 ? kDxfIfaces[index].type : 0; }

DXF_EXPORT void GxPlug_GetIName(int index, char* name, char* description, char* author) {
  if (index != 0 && index != 1) return;
  PluginCopyText(name, kDxfIfaces[index].name, 64);
  PluginCopyText(description, kDxfIfaces[index].description, 256);
  PluginCopyText(author, kPluginAuthor, 64);
}

DXF_EXPORT void GxPlug_GetFileExt(int index, char* extension, char* filter) {
  if (index != 0 && index != 1) return;
  PluginCopyText(extension, "dxf", 24);
  PluginCopyText(filter, kDxfFilter, 64);
}

DXF_EXPORT void GxPlug_LoadOptions(const char16_t* configFolder) {
  DxfLoadOptions(DxfPluginOptions(), DxfText(configFolder));
}

// No dialog is shown; the call writes the current options to their file.
DXF_EXPORT void GxPlug_DlgOptions(int, void*, unsigned char) { DxfSaveOptions(DxfPluginOptions()); }

// Leaves the value buffer untouched.
DXF_EXPORT void GxPlug_GetOption(const char16_t*, char16_t*) {}

// A null key turns into an empty one, which matches no option and is answered with 0.
DXF_EXPORT int GxPlug_SetOption(const char16_t* key, const char16_t* value, unsigned char save) {
  return DxfSetOption(DxfPluginOptions(), DxfText(key), DxfText(value), save != 0) ? 1 : 0;
}

DXF_EXPORT int GxPlug_Import(int index, GXHANDLE drawing, const char16_t* path, GXPLUGPROGRESS, char16_t* message) {
  if (index != 0) return 0;
  // An exception must not cross the C interface into the host, so it ends here as a message and
  // the result 0.
  try {
    std::string error, report;
    // With an empty report a success does not touch the buffer, so the caller has to clear it
    // beforehand to tell the two cases apart.
    if (DxfImport(path, drawing, DxfPluginOptions().plineCircle, &error, &report)) {
      // A successful import leaves its report in the message buffer.
      if (!report.empty()) PluginCopyMessage(message, report.c_str(), 320);
      return 1;
    }
    PluginCopyMessage(message, error.c_str(), 320);
  } catch (...) {
    PluginCopyMessage(message, "The DXF import failed.", 320);
  }
  return 0;
}

// Works like the import but takes index 1 and limits its message to 256 instead of 320; the
// unnamed arguments are not used.
DXF_EXPORT int GxPlug_Export(int index, GXHANDLE drawing, const char16_t* path, const void*, int, GXPLUGPROGRESS,
                             char16_t* message) {
  if (index != 1) return 0;
  try {
    std::string error;
    if (DxfExportDrawing(path, drawing, &error)) return 1;
    PluginCopyMessage(message, error.c_str(), 256);
  } catch (...) {
    PluginCopyMessage(message, "The DXF export failed.", 256);
  }
  return 0;
}

DXF_EXPORT int GxPlug_GetPreview(const char16_t*, void*, int) { return 0; }
