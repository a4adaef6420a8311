/*
 * Edits the fixed arrays of a mark set. Marks in use occupy entries 0 to m_nMarkCount - 1 without
 * gaps, and the parallel arrays share one index, so adding or removing a mark must touch all of
 * them. Text fields go through CopyBoundedText, which keeps them terminated.
 */
#include "app/vision/mark_data.h"

#include <cstring>

void CopyBoundedText(char* field, std::size_t size, std::string_view text) {
  // One byte is kept for the terminator, so size must be at least 1.
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  // Never leave half a multi-byte character behind.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
  // Zeroes the whole tail, so no old text remains: "[N]" in a 10-byte field leaves seven zeros.
  std::memset(field + n, 0, size - n);
}

void TMarkData::Reset() {
  // Works because the record is plain data; a member such as std::string would be corrupted.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  for (int i = 0; i < kMaxMarksPerSet; ++i) SetModel(i, kDefaultVisionModel);
}

void TMarkData::RemoveMark(int index) {
  if (index < 0 || index >= m_nMarkCount) return;
  const int last = m_nMarkCount - 1;
  for (int i = index; i < last; ++i) {
    for (int k = 0; k < 4; ++k) m_Marks[i][k] = m_Marks[i + 1][k];
    m_nMarkRow[i] = m_nMarkRow[i + 1];
    std::memcpy(m_szModel[i], m_szModel[i + 1], sizeof(m_szModel[i]));
    m_bRecognised[i] = m_bRecognised[i + 1];
  }
  for (int k = 0; k < 4; ++k) m_Marks[last][k] = 0;
  m_nMarkRow[last] = 0;
  m_bRecognised[last] = 0;
  SetModel(last, kDefaultVisionModel);
  --m_nMarkCount;
}

bool TMarkData::AppendMark(double x, double y, int row) {
  // Checked before the count moves, so a refused mark changes nothing.
  if (m_nMarkCount < 0 || m_nMarkCount >= kMaxMarksPerSet) return false;
  const int i = m_nMarkCount++;
  m_Marks[i][0] = x;
  m_Marks[i][1] = y;
  m_Marks[i][2] = 0;
  m_Marks[i][3] = 0;
  m_nMarkRow[i] = row;
  m_bRecognised[i] = 0;
  SetModel(i, kDefaultVisionModel);
  return true;
}

void TMarkData::SetState(std::string_view tag) { CopyBoundedText(m_szState, sizeof(m_szState), tag); }
void TMarkData::SetState2(std::string_view tag) { CopyBoundedText(m_szState2, sizeof(m_szState2), tag); }
void TMarkData::SetModel(int i, std::string_view name) {
  if (i < 0 || i >= kMaxMarksPerSet) return;
  CopyBoundedText(m_szModel[i], sizeof(m_szModel[i]), name);
}

bool TMarkData::AllRecognised() const {
  if (m_nMarkCount <= 0) return false;
  for (int i = 0; i < m_nMarkCount; ++i)
    if (m_bRecognised[i] != 1) return false;
  return true;
}
