/*
 * Keeps a table of text rows and one selected index behind a single mutex and tells an observer
 * about changes. Each mutator edits in an inner scope that ends before Changed() runs, because
 * Changed() takes the same non-recursive mutex again. After an edit the selection is either -1 or
 * the index of an existing row. Two small helpers for the list's menu and its module texts follow.
 */
#include "app/vision/mark_list.h"

#include <charconv>

int CMarkListModel::Count() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_rows.size());
}

void CMarkListModel::Clear() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows.clear();
    m_nSelected = -1;
  }
  Changed();
}

void CMarkListModel::DeleteRow(int index) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A bad index returns from the whole method, so the observer hears nothing.
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    m_rows.erase(m_rows.begin() + index);
    // The selection follows its row: with row 3 selected, erasing row 1 makes it 2.
    if (m_nSelected == index) m_nSelected = -1;
    else if (m_nSelected > index) --m_nSelected;
  }
  Changed();
}

std::string CMarkListModel::Text(int row, int column) const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= kColumns) return {};
  return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CMarkListModel::SetText(int row, int column, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= kColumns) return;
    m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
  }
  Changed();
}

int CMarkListModel::Selected() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nSelected;
}

void CMarkListModel::Select(int row) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nSelected = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
  }
  Changed();
}

std::vector<CMarkListModel::TRow> CMarkListModel::Rows() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_rows;
}

void CMarkListModel::Replace(std::vector<TRow> rows, int selected) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows = std::move(rows);
    m_nSelected = selected >= 0 && selected < static_cast<int>(m_rows.size()) ? selected : -1;
  }
  Changed();
}

void CMarkListModel::SetObserver(std::function<void()> observer) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_onChanged = std::move(observer);
}

// Copies the callback under the lock and calls it after release, so an observer may read the model
// or replace itself without deadlock.
void CMarkListModel::Changed() {
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    observer = m_onChanged;
  }
  if (observer) observer();
}

int ModuleNumberOfText(const std::string& text) {
  int value = 0;
  // from_chars skips no blanks itself. It leaves value at 0 when no number follows, so "  12 ab"
  // gives 12.
  const char* begin = text.data();
  while (begin < text.data() + text.size() && *begin == ' ') ++begin;
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

bool TMarkListMenu::Enabled(int id) const {
  for (const TItem& item : items)
    if (item.id == id) return item.enabled;
  return false;
}
