/*
 * Fills the engine's string table from a built-in array, answers lookups on it and carries it to
 * and from language files. The table lives in the engine context, so each function here works on
 * the same shared entries. Saving escapes keys and texts so that each entry takes one line;
 * loading splits a line at the first unescaped '=' and undoes the escapes afterwards. Order
 * matters throughout, because a key may stand in the table more than once and is matched by its
 * turn.
 */
#include "engine/api/string_table.h"

#include <array>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/api/prop_register.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace gx {
namespace {

// The array's order becomes the table's order, and for a repeated key the earlier entry is the one
// lookups find.
constexpr DefaultString kDefaults[] = {
#include "engine/api/default_strings.inc"
};

// Saving writes this tag in full, while loading accepts a first line that merely begins with
// "GXLNG".
constexpr std::string_view kLangTag = "GXLNG01";

// Key -> index of its first built-in entry.
const std::unordered_map<std::u16string_view, std::size_t>& BuiltInIndex() {
  static const auto index = [] {
    std::unordered_map<std::u16string_view, std::size_t> map;
    // emplace leaves an existing key alone, so a repeated key keeps its first index.
    for (std::size_t i = 0; i < std::size(kDefaults); ++i) map.emplace(kDefaults[i].key, i);
    return map;
  }();
  return index;
}

// Works on UTF-8 bytes. The escaped characters are ASCII and cannot occur inside a multi-byte
// sequence. Doubling the backslash keeps a text that really contains a backslash and an "n" apart
// from a line feed.
std::string Escape(std::u16string_view text) {
  std::string out;
  for (char c : platform::Utf16ToUtf8Lossy(text)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// A key also escapes '=', which would otherwise end it early.
std::string EscapeKey(std::u16string_view key) {
  std::string out;
  // '=' is handled after Escape; the other way round, its backslash would be doubled. The key A=B
  // becomes A\=B.
  for (char c : Escape(key)) {
    if (c == '=') out += '\\';
    out += c;
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. An unknown pair such as \q
    // also comes back unchanged, with its backslash.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '=': out += '='; break;
      default: out += '\\'; out += text[i];
    }
  }
  return out;
}

// Position of the '=' that ends the key: the first one that no backslash escapes.
std::size_t KeyEnd(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // Skipping the next character treats a doubled backslash as a pair, so the '=' after it
      // still ends the key. In A\=B=x the '=' at index 2 is skipped and 4 is returned.
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::filesystem::path FilePath(const std::u16string& path) {
  return platform::MapPath(platform::Utf16ToUtf8Lossy(path));
}

}  // namespace

std::span<const DefaultString> DefaultStrings() { return kDefaults; }

std::u16string_view BuiltInText(std::u16string_view key) {
  const auto& index = BuiltInIndex();
  auto it = index.find(key);
  return it == index.end() ? std::u16string_view() : kDefaults[it->second].text;
}

void InitDefaultStrings() {
  CQvLangTable& table = EngineCtx().langTable;
  table.Clear();
  for (const DefaultString& entry : kDefaults) table.Add(entry.key, entry.text);
  // The event comes after the filling, so texts that the host sets in its handler are not
  // overwritten by the defaults.
  if (GxEvent* ready = GetEventRec(153); ready != nullptr && ready->Prepare(true)) ready->Raise();
}

std::u16string_view LangText(std::u16string_view key) { return EngineCtx().langTable.GetText(key); }

const char16_t* LookupHashKeyString(const char16_t* text) {
  if (text == nullptr || text[0] != u'#') return text;
  return ReturnText(LangText(std::u16string_view(text + 1)));
}

bool LangFileLoad(const std::u16string& path) {
  std::ifstream in(FilePath(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  auto nextLine = [&] {
    if (!std::getline(in, line)) return false;
    // A file with CR LF line ends leaves a '\r' here. A real one at the end of a text is not lost,
    // since saving writes it as an escape.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  // Nothing in the table has changed up to here, so a refused file leaves it as it was.
  if (!nextLine() || line.rfind("GXLNG", 0) != 0) return false;
  CQvLangTable& table = EngineCtx().langTable;
  // The n-th line of a key sets the n-th entry of that key, so a table with a key
  // twice (PROP_BLKATT, or a host key added twice) reads back as it was written.
  std::unordered_map<std::u16string, std::vector<CQvLangStr*>> entries;
  for (CQvObject* item : table.Entries()) {
    auto* entry = static_cast<CQvLangStr*>(item);
    entries[entry->keyText].push_back(entry);
  }
  std::unordered_map<std::u16string, std::size_t> seen;
  bool first = true;
  while (nextLine()) {
    // The language name stands on the line after the tag; later lines are keys,
    // "NAME" among them.
    const bool nameLine = first && line.rfind("NAME=", 0) == 0;
    // Cleared whatever the line holds, so a NAME= line further down is an ordinary key.
    first = false;
    const std::size_t eq = KeyEnd(line);
    // Position 0 would mean an empty key. A key that begins with '=' is written with a backslash
    // first, so it passes.
    if (eq == std::string::npos || eq == 0) continue;
    auto key = platform::Utf8ToUtf16(Unescape(std::string_view(line).substr(0, eq)));
    auto text = platform::Utf8ToUtf16(Unescape(std::string_view(line).substr(eq + 1)));
    if (!key || !text) continue;  // a line that is not UTF-8 changes nothing
    if (nameLine) {
      table.SetName(*text);
      continue;
    }
    std::vector<CQvLangStr*>& same = entries[*key];
    // For a key with one entry that the file holds twice, n is 0 and then 1: the first line sets
    // the entry, the second appends another.
    const std::size_t n = seen[*key]++;
    if (n < same.size()) {
      same[n]->SetText(*text);
    } else {
      same.push_back(table.Add(*key, *text));
    }
  }
  table.SetFileName(path);
  return true;
}

bool LangFileSave(const std::u16string& path) {
  const CQvLangTable& table = EngineCtx().langTable;
  std::ostringstream out;
  out << kLangTag << '\n' << "NAME=" << Escape(table.Name()) << '\n';
  for (const CQvObject* item : table.Entries()) {
    const auto* entry = static_cast<const CQvLangStr*>(item);
    out << EscapeKey(entry->keyText) << '=' << Escape(entry->text) << '\n';
  }
  // The text is put together in memory first and handed over whole, so the file is not touched
  // while entries are still being formatted.
  return WriteWholeFile(FilePath(path), out.str());
}

}  // namespace gx
