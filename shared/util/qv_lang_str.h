#pragma once
// The engine's string table: texts looked up by English key.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/util/qv_list.h"

/// One string-table entry: a key and its text.
class CQvLangStr : public CQvObject {
 public:
  CQvLangStr(std::u16string_view key, std::u16string_view text) : keyText(key), text(text) {}
  /// Replaces the entry's text with a copy.
  void SetText(std::u16string_view newText) { text.assign(newText); }

  std::u16string keyText;
  std::u16string text;
};

/// An ordered table of CQvLangStr entries. Lookup takes the first entry whose key equals
/// the given key exactly (case-sensitive); a key that is not found shows itself.
///
/// The table is a plain object: the engine keeps its one table in its own context, so a
/// plug-in that links this library holds no copy of the engine's texts.
class CQvLangTable {
 public:
  /// Longest language name kept (in UTF-16 units).
  static constexpr std::size_t kMaxNameLength = 31;

  /// Deletes every entry and forgets the language file name.
  void Clear();
  /// Appends an entry with copies of both texts without looking for the key; returns it.
  CQvLangStr* Add(std::u16string_view key, std::u16string_view text);
  /// The first entry with that key, or null.
  CQvLangStr* Find(std::u16string_view key) const;
  /// The text of the key, or the key itself when the table has no entry for it. The view
  /// points into the table or into `key`.
  std::u16string_view GetText(std::u16string_view key) const;
  /// Replaces the text of the key's entry, or appends an entry when there is none.
  void Set(std::u16string_view key, std::u16string_view text);

  /// Stores at most kMaxNameLength units as the language name.
  void SetName(std::u16string_view name);
  const std::u16string& Name() const { return m_name; }
  /// The language file last read or written (empty when none).
  const std::u16string& FileName() const { return m_fileName; }
  void SetFileName(std::u16string_view path) { m_fileName.assign(path); }

  const CQvList& Entries() const { return m_entries; }
  std::size_t Count() const { return m_entries.Count(); }

 private:
  CQvList m_entries;
  std::u16string m_name;
  std::u16string m_fileName;
};
