// The plug-in option exports. None of them sets the error code.

#include <algorithm>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/plugin_host.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"

namespace {

using gx::View;

// The part of the string register a plug-in may write its option into.
constexpr std::size_t kOptionCapacity = 256;

}  // namespace

GX_API int gxPlugSetOption(const char16_t* plugin, const char16_t* key, const char16_t* value, int save) try {
  GX_ENTRY_GUARD();
  const gx::GxPlugin* record = gx::PluginHost().FindByName(View(plugin));
  if (record == nullptr || !record->hasOptions) return 0;
  const auto set = reinterpret_cast<GXPLUG_SETOPTION>(record->Resolve("GxPlug_SetOption"));
  if (set == nullptr) return 0;
  const std::u16string k(View(key)), v(View(value));
  return set(k.c_str(), v.c_str(), save != 0 ? 1 : 0);
} GX_EXPORT_CATCH()

GX_API int gxPlugGetOption2(const char16_t* plugin, const char16_t* key) try {
  GX_ENTRY_GUARD();
  char16_t* buffer = gx::PropRegister().text;
  std::fill(buffer, buffer + kOptionCapacity, u'\0');
  const gx::GxPlugin* record = gx::PluginHost().FindByName(View(plugin));
  if (record == nullptr) return 0;
  if (record->hasOptions) {
    if (const auto get = reinterpret_cast<GXPLUG_GETOPTION>(record->Resolve("GxPlug_GetOption"))) {
      const std::u16string k(View(key));
      get(k.c_str(), buffer);
      // The plug-in was given 256 characters; whatever it wrote ends there.
      buffer[kOptionCapacity - 1] = 0;
    }
  }
  return 1;
} GX_EXPORT_CATCH()

GX_API const char16_t* gxPlugGetOption(const char16_t* plugin, const char16_t* key) try {
  GX_ENTRY_GUARD_OR(u"");
  static const char16_t empty[1] = {0};
  return gxPlugGetOption2(plugin, key) == 1 ? gx::PropRegister().text : empty;
} GX_EXPORT_CATCH_OR(u"")
