// The font exports: the list of fonts a text style may name, the name stored in a
// stroke-font file, character records, and the registry of stroke fonts a host can
// add to (up to 15, three of them the engine's own).
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"

namespace {

// The one name buffer every gxFontGetName call overwrites.
std::array<char16_t, 256>& FontNameBuffer() {
  static std::array<char16_t, 256> buffer{};
  return buffer;
}

// The registry font that an add left under the name, or null: a name longer than a
// slot keeps is stored shortened, so it is not found.
GXHANDLE RegisteredFont(std::u16string_view name) { return gx::Handle(GxFontReg::Get().BuiltInByName(name)); }

}  // namespace

GX_API GXHANDLE gxFontGetFirst(void) try {
  GX_ENTRY_GUARD();
  return gx::Handle(GxFontReg::Get().First());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxFontGetNext(GXHANDLE font) try {
  GX_ENTRY_GUARD();
  font = gx::ResolveHandle(gx::ObjectKind::kAvailableFont, font);
  if (!font) return nullptr;
  const auto* entry = static_cast<const GxAvaFont*>(static_cast<CQvObject*>(font));
  return gx::Handle(GxFontReg::Get().Next(entry));
} GX_EXPORT_CATCH()

GX_API const char16_t* gxFontGetName(const char16_t* path) try {
  GX_ENTRY_GUARD_OR(u"");
  auto& buffer = FontNameBuffer();
  buffer.fill(0);
  std::u16string name;
  if (path && CQvFont::ReadFileName(std::u16string(path), name)) {
    const std::size_t n = std::min(name.size(), buffer.size() - 1);
    name.copy(buffer.data(), n);
  }
  return buffer.data();
} GX_EXPORT_CATCH_OR(u"")

GX_API GXHANDLE gxFontGetChar(GXHANDLE font, int code) try {
  GX_ENTRY_GUARD();
  font = gx::ResolveHandle(gx::ObjectKind::kFont, font);
  if (!font || code < 0 || code > 0xFFFF) return nullptr;
  auto* f = static_cast<CQvFont*>(static_cast<CQvObject*>(font));
  return const_cast<CQvFontChar*>(f->GetChar(static_cast<std::uint32_t>(code), false));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxFontAddBin(const char16_t* name, const void* image, long long size) try {
  GX_ENTRY_GUARD();
  if (!name || !image || size <= 0) return nullptr;
  if (!GxFontReg::Get().AddBinFont(name, image, static_cast<std::size_t>(size))) return nullptr;
  return RegisteredFont(name);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxFontAddFile(const char16_t* name, const char16_t* path) try {
  GX_ENTRY_GUARD();
  if (!name || !path) return nullptr;
  if (!GxFontReg::Get().AddFileFont(name, std::u16string(path))) return nullptr;
  return RegisteredFont(name);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxFontAddRes(const char16_t* name, void* module, int resourceId) try {
  GX_ENTRY_GUARD();
  // Only the engine's own module carries font resources here.
  if (!name || module != nullptr) return nullptr;
  std::size_t size = 0;
  const unsigned char* image = BuiltInFontImage(resourceId, size);
  if (!image || !GxFontReg::Get().AddBinFont(name, image, size)) return nullptr;
  return RegisteredFont(name);
} GX_EXPORT_CATCH()
