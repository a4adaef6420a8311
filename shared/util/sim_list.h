#pragma once
// A simple list of values or non-owned pointers in index order.

#include <algorithm>
#include <cstddef>
#include <vector>

/// A simple ordered list addressed by index, for values or for pointers the list does not
/// own (a selection of entities, a list of records to visit). Indices that are out of
/// range are refused, never followed.
template <class T>
class CSimList {
 public:
  std::size_t Count() const { return m_items.size(); }
  bool IsEmpty() const { return m_items.empty(); }

  /// Appends; returns the new item's index.
  std::size_t Add(const T& item) {
    m_items.push_back(item);
    return m_items.size() - 1;
  }
  /// Inserts before `index` (at the end when index >= Count()).
  void Insert(std::size_t index, const T& item) {
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_items.size())), item);
  }
  /// Removes the item at `index`; false when out of range.
  bool RemoveAt(std::size_t index) {
    if (index >= m_items.size()) return false;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }
  /// Removes the first item equal to `item`; false when there is none.
  bool Remove(const T& item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
  }
  /// Index of the first item equal to `item`, or -1.
  long IndexOf(const T& item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<long>(it - m_items.begin());
  }
  /// The item at `index`, or nullptr when out of range.
  const T* At(std::size_t index) const { return index < m_items.size() ? &m_items[index] : nullptr; }
  T* At(std::size_t index) { return index < m_items.size() ? &m_items[index] : nullptr; }
  void Clear() { m_items.clear(); }

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }

 private:
  std::vector<T> m_items;
};
