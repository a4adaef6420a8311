#pragma once
// Words of a line of text as list items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/util/qv_list.h"

/// One owned UTF-16 word as a list item. Its key is a running index given by the list,
/// or a word kind the caller sets (the SVG reader uses 1 number, 2 letters).
class CStrWord : public CQvObject {
 public:
  CStrWord() = default;
  explicit CStrWord(std::u16string_view word, int64_t key = 0) : word(word) { this->key = key; }

  std::u16string word;
};

/// A CQvList of CStrWord with a running index: Add appends a word keyed by the index,
/// which then grows; Clear deletes every word and resets the index.
class CStrWordList : public CQvList {
 public:
  /// Appends a copy of the word with the next running index as its key; returns it.
  CStrWord* Add(std::u16string_view word);
  /// Deletes every word and resets the running index.
  void Clear();
  /// The running index the next Add gives.
  int64_t NextIndex() const { return m_index; }

  /// Appends the words of a line: a word is a run of characters above 32 (every character
  /// from 0 to 32 separates words); a word keeps at most `maxWordLength` characters, the
  /// rest are dropped. Returns the number of words appended.
  int SplitBlanks(std::u16string_view line, std::size_t maxWordLength = 512);

  CStrWord* First() const { return static_cast<CStrWord*>(Head()); }
  static CStrWord* Next(const CStrWord* word) { return static_cast<CStrWord*>(word->Next()); }

 private:
  int64_t m_index = 0;
};
