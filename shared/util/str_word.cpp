/*
 * Appends words keyed by a running index and cuts a line into such words at the characters up to
 * 32.
 */
#include "shared/util/str_word.h"

#include <algorithm>
#include <memory>

CStrWord* CStrWordList::Add(std::u16string_view word) {
  return Append(std::make_unique<CStrWord>(word, m_index++));
}

void CStrWordList::Clear() {
  DeleteAll();
  m_index = 0;
}

int CStrWordList::SplitBlanks(std::u16string_view line, std::size_t maxWordLength) {
  int added = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] <= 32) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] > 32) ++i;
    // Blanks at the end of the line leave start at its size, and no empty word is added.
    if (i > start) {
      Add(line.substr(start, std::min(i - start, maxWordLength)));
      ++added;
    }
  }
  return added;
}
