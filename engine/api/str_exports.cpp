// The string-table exports.

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/prop_register.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/engine_context.h"

namespace {

using gx::View;

// A name with a folder separator is a path; a bare name lives in the language folder.
std::u16string LanguagePath(std::u16string_view name) {
  // "german.lng" is looked up in the language folder, while "sub/german.lng" is taken as it stands
  // and not joined to that folder.
  if (name.find_first_of(u"\\/") != std::u16string_view::npos) return std::u16string(name);
  return gx::JoinPath(gx::Library().languageFolder, name);
}

}  // namespace

GX_API const char16_t* gxStrGet(const char16_t* key) try {
  GX_ENTRY_GUARD_OR(u"");
  // The text goes through the shared string register, so a caller that needs it beyond the next
  // use of the register must copy it.
  return gx::ReturnText(gx::LangText(View(key)));
} GX_EXPORT_CATCH_OR(u"")

GX_API int gxStrSet(const char16_t* key, const char16_t* text) try {
  GX_ENTRY_GUARD();
  CQvLangStr* entry = EngineCtx().langTable.Find(View(key));
  // A null key is refused by its own test, whatever the lookup gave for it.
  if (key == nullptr || entry == nullptr) {
    gx::SetErrorCode(gx::kErrStringTag);
    return 0;
  }
  entry->SetText(View(text));
  gx::SetErrorCode(gx::kErrNone);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxStrAdd(const char16_t* key, const char16_t* text) try {
  GX_ENTRY_GUARD();
  // An empty key could not be written to a language file and read back.
  if (View(key).empty()) return 0;
  // Adding does not replace: a key already in the table gets a second entry, and lookups still
  // find the first. gxStrSet is the call that changes a text.
  EngineCtx().langTable.Add(View(key), View(text));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxStrFileLoad(const char16_t* fileName) try {
  GX_ENTRY_GUARD();
  if (View(fileName).empty()) return 0;
  return gx::LangFileLoad(LanguagePath(View(fileName))) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxStrFileSave(const char16_t* fileName, const char16_t* languageName) try {
  GX_ENTRY_GUARD();
  if (View(fileName).empty()) return 0;
  // The name is set before the file is written, because the save takes it from the table. It
  // therefore stays changed even when the save fails.
  EngineCtx().langTable.SetName(View(languageName));
  return gx::LangFileSave(LanguagePath(View(fileName))) ? 1 : 0;
} GX_EXPORT_CATCH()
