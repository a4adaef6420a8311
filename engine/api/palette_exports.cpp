// The colour palette exports: entries, the palette text file and colour texts. The
// table they change is the one the renderer and the database resolve colours with.
#include "engine/api/palette_exports.h"

#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window_link.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"
#include "engine/database/palette.h"

namespace {

gx::PaletteFileDialog g_paletteDialog = nullptr;

// The folder the palette dialogs last used.
std::u16string& PaletteFolder() {
  static std::u16string folder;
  return folder;
}

// Entry 0 (ByBlock) and 7 (the foreground) are not the interface's to change.
bool EditablePaletteIndex(int index) { return index >= 1 && index <= 255 && index != 7; }

void PutChannels(std::uint32_t rgb, int* red, int* green, int* blue) {
  if (red) *red = static_cast<int>(rgb & 255);
  if (green) *green = static_cast<int>((rgb >> 8) & 255);
  if (blue) *blue = static_cast<int>((rgb >> 16) & 255);
}

// The file name given, or the one chosen in the dialog; false when cancelled. An
// engine window as owner lends its host widget; another owner is taken as a host
// widget as it stands.
bool PaletteFileName(const char16_t* fileName, void* owner, bool save, std::u16string& path) {
  path.assign(gx::View(fileName));
  if (!path.empty()) return true;
  void* parent = owner;
  if (void* window = owner ? gx::CheckWindow(owner, gx::Report::kYes) : nullptr) {
    const auto& link = gx::WindowLink();
    parent = link.parentWidget ? link.parentWidget(window) : nullptr;
  }
  if (PaletteFolder().empty()) PaletteFolder() = EngineCtx().defaultFolder;
  if (!g_paletteDialog || !g_paletteDialog(parent, save, PaletteFolder(), path) || path.empty()) return false;
  const std::size_t slash = path.find_last_of(u"/\\");
  if (slash != std::u16string::npos) PaletteFolder() = path.substr(0, slash);
  return true;
}

// A colour text as a colour code; ByLayer and ByBlock only when allowed.
bool ParseColor(const char16_t* text, bool allowByLayer, std::int32_t& code) {
  return text && ColorFromStr(code, gx::View(text), allowByLayer);
}

int RgbChannel(const char16_t* text, int shift) {
  std::int32_t code = 0;
  if (!ParseColor(text, false, code) || code < 0) return 0;
  return (code >> shift) & 255;
}

}  // namespace

namespace gx {

void SetPaletteFileDialog(PaletteFileDialog dialog) { g_paletteDialog = dialog; }

}  // namespace gx

GX_API int gxColorGetPalette(int index, int* red, int* green, int* blue) try {
  GX_ENTRY_GUARD();
  // Without room for all three channels there is no answer.
  if (red == nullptr || green == nullptr || blue == nullptr) return 0;
  if (!EditablePaletteIndex(index)) {
    PutChannels(0, red, green, blue);
    return 0;
  }
  PutChannels(PaletteEntry(index), red, green, blue);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxColorSetPalette(int index, int red, int green, int blue) try {
  GX_ENTRY_GUARD();
  if (!EditablePaletteIndex(index)) return 0;
  SetPaletteEntry(index, static_cast<std::uint32_t>(red & 255) | static_cast<std::uint32_t>(green & 255) << 8 |
                             static_cast<std::uint32_t>(blue & 255) << 16);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxColorLoadPalette(const char16_t* fileName, GXHANDLE owner) try {
  GX_ENTRY_GUARD();
  if (gx::View(fileName) == u"<default>") {
    ResetPalette();
    return 1;
  }
  std::u16string path;
  if (!PaletteFileName(fileName, owner, false, path)) return 0;
  if (!LoadPaletteFile(path)) return 0;
  gx::PropRegister().SetText(path);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxColorSavePalette(const char16_t* fileName, GXHANDLE owner) try {
  GX_ENTRY_GUARD();
  std::u16string path;
  if (!PaletteFileName(fileName, owner, true, path)) return 0;
  if (!SavePaletteFile(path)) return 0;
  gx::PropRegister().SetText(path);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxColorToVal(const char16_t* text, int* isRgb, int* index, int* red, int* green, int* blue) try {
  GX_ENTRY_GUARD();
  std::int32_t code = 0;
  if (!ParseColor(text, true, code)) return 0;
  if (code >= 0) {
    if (isRgb) *isRgb = 1;
    if (index) *index = 0;
    PutChannels(static_cast<std::uint32_t>(code), red, green, blue);
    return 1;
  }
  const int n = gx::PaletteIndex(code);
  if (isRgb) *isRgb = 0;
  if (index) *index = n <= 256 ? n : 0;
  // The codes that stand for the foreground show the library's foreground colour.
  const bool foreground = n == 0 || n == 7 || n == 256 || n == 258 || n == 259;
  PutChannels(foreground ? static_cast<std::uint32_t>(EngineCtx().foregroundColor) : PaletteEntry(n), red,
              green, blue);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxColorGetIndex(const char16_t* text) try {
  GX_ENTRY_GUARD();
  std::int32_t code = 0;
  if (!ParseColor(text, false, code)) return 7;
  if (code >= 0) return NearestPaletteIndex(static_cast<std::uint32_t>(code));
  const int n = gx::PaletteIndex(code);
  return n <= 256 ? n : 0;
} GX_EXPORT_CATCH()

GX_API int gxColorGetRed(const char16_t* text) try {
  GX_ENTRY_GUARD();
  return RgbChannel(text, 0);
} GX_EXPORT_CATCH()

GX_API int gxColorGetGreen(const char16_t* text) try {
  GX_ENTRY_GUARD();
  return RgbChannel(text, 8);
} GX_EXPORT_CATCH()

GX_API int gxColorGetBlue(const char16_t* text) try {
  GX_ENTRY_GUARD();
  return RgbChannel(text, 16);
} GX_EXPORT_CATCH()

GX_API int gxColorIsRGB(const char16_t* text) try {
  GX_ENTRY_GUARD();
  std::int32_t code = 0;
  return ParseColor(text, false, code) && code >= 0 ? 1 : 0;
} GX_EXPORT_CATCH()
