#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/// A vector for working lists of code that runs thousands of times on a few elements
/// (the unions of a Gerber macro's pieces): it takes an emptied vector from a small
/// store of this thread and gives it back when it goes, so that the lists keep their
/// blocks instead of asking the heap each time. Nested users each take their own.
template <class T>
class TScratchVector {
 public:
  TScratchVector() {
    std::vector<std::vector<T>>& store = Store();
    if (!store.empty()) {
      m_v = std::move(store.back());
      store.pop_back();
    }
  }
  ~TScratchVector() {
    // Large blocks go back to the heap: the store is for the many small lists.
    constexpr std::size_t kKeptBytes = 16384;
    const std::size_t capacity = m_v.capacity();
    if (capacity == 0 || capacity * sizeof(T) > kKeptBytes) return;
    std::vector<std::vector<T>>& store = Store();
    if (store.size() >= kKeptVectors) return;
    m_v.clear();
    store.push_back(std::move(m_v));
  }
  TScratchVector(const TScratchVector&) = delete;
  TScratchVector& operator=(const TScratchVector&) = delete;

  std::vector<T>& operator*() { return m_v; }
  const std::vector<T>& operator*() const { return m_v; }
  std::vector<T>* operator->() { return &m_v; }
  const std::vector<T>* operator->() const { return &m_v; }

 private:
  static constexpr std::size_t kKeptVectors = 8;
  static std::vector<std::vector<T>>& Store() {
    // Room for every vector it keeps, so that giving one back in a destructor cannot throw.
    thread_local std::vector<std::vector<T>> store = [] {
      std::vector<std::vector<T>> s;
      s.reserve(kKeptVectors);
      return s;
    }();
    return store;
  }

  std::vector<T> m_v;
};
