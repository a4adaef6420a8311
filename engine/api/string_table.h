#pragma once
// The engine's user-interface string table: English keys to texts, filled with the
// built-in defaults by InitDefaultStrings and replaceable by the host one text at a
// time or by language files. The table itself lives in the engine context
// (EngineCtx().langTable), where the drawing database reads it through GetLangStr.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace gx {

struct DefaultString {
  std::u16string_view key;
  std::u16string_view text;
};

/// The built-in entries, in table order (2137 of them; one key appears twice).
std::span<const DefaultString> DefaultStrings();
/// The built-in text of the first entry with that key, or an empty view.
std::u16string_view BuiltInText(std::u16string_view key);

/// Empties the table, appends every built-in entry and raises the strings-ready
/// event (153), so a host can replace texts before any window is made.
void InitDefaultStrings();

/// The text of a key, or the key when the table has none.
std::u16string_view LangText(std::u16string_view key);

/// A text that begins with "#" names a key: the key's text (or the key itself)
/// is copied into the string register and returned. Any other text is returned
/// unchanged.
const char16_t* LookupHashKeyString(const char16_t* text);

/// Language file ("GXLNG01" header, a NAME= line, then KEY=text lines in UTF-8 with
/// \n, \t and \\ escapes). Load replaces the texts of the keys the file holds (keys
/// the table lacks are appended) and returns false when the file cannot be read or
/// is not a language file; lines that are not KEY=text are skipped.
bool LangFileLoad(const std::u16string& path);
/// Writes the whole table with the language name; false when the file cannot be written.
bool LangFileSave(const std::u16string& path);

}  // namespace gx
