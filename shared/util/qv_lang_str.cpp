/*
 * Stores key and text pairs in an owning list and finds them by walking from the head, so a lookup
 * slows as the table grows.
 */
#include "shared/util/qv_lang_str.h"

#include <memory>

// The language name in m_name survives.
void CQvLangTable::Clear() {
  m_entries.DeleteAll();
  m_fileName.clear();
}

CQvLangStr* CQvLangTable::Add(std::u16string_view key, std::u16string_view text) {
  return m_entries.Append(std::make_unique<CQvLangStr>(key, text));
}

CQvLangStr* CQvLangTable::Find(std::u16string_view key) const {
  for (CQvObject* p : m_entries) {
    // The cast holds because Add is the one place that links items, and it makes CQvLangStr
    // objects.
    auto* entry = static_cast<CQvLangStr*>(p);
    if (entry->keyText == key) return entry;
  }
  return nullptr;
}

std::u16string_view CQvLangTable::GetText(std::u16string_view key) const {
  const CQvLangStr* entry = Find(key);
  return entry ? std::u16string_view(entry->text) : key;
}

void CQvLangTable::Set(std::u16string_view key, std::u16string_view text) {
  if (CQvLangStr* entry = Find(key)) {
    entry->SetText(text);
  } else {
    Add(key, text);
  }
}

void CQvLangTable::SetName(std::u16string_view name) { m_name.assign(name.substr(0, kMaxNameLength)); }
