#pragma once

#include <atomic>
#include <stdexcept>

/// The program's reference-counted pointer over CEdge, DVBlock and DVLocateModule.
/// One control block holds the object pointer and the count; the last release deletes
/// both. The count is atomic because blocks are shared with the job thread.
template <class T>
class shared_ptr_s {
 public:
  shared_ptr_s() = default;
  explicit shared_ptr_s(T* p) { Take(p); }
  shared_ptr_s(const shared_ptr_s& o) : m_ctl(o.m_ctl) {
    if (m_ctl) m_ctl->count.fetch_add(1, std::memory_order_relaxed);
  }
  shared_ptr_s(shared_ptr_s&& o) noexcept : m_ctl(o.m_ctl) { o.m_ctl = nullptr; }
  shared_ptr_s& operator=(const shared_ptr_s& o) {
    if (this != &o) {
      shared_ptr_s tmp(o);
      Swap(tmp);
    }
    return *this;
  }
  shared_ptr_s& operator=(shared_ptr_s&& o) noexcept {
    if (this != &o) {
      Release();
      m_ctl = o.m_ctl;
      o.m_ctl = nullptr;
    }
    return *this;
  }
  ~shared_ptr_s() { Release(); }

  /// Releases the current object, then takes p with a fresh control block.
  void reset(T* p = nullptr) {
    Release();
    Take(p);
  }

  T* get() const { return m_ctl ? m_ctl->ptr : nullptr; }
  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  int use_count() const { return m_ctl ? m_ctl->count.load(std::memory_order_relaxed) : 0; }

 private:
  struct Control {
    T* ptr;
    std::atomic<int> count;
  };

  void Take(T* p) {
    if (p) m_ctl = new Control{p, 1};
  }
  void Release() {
    if (m_ctl && m_ctl->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete m_ctl->ptr;
      delete m_ctl;
    }
    m_ctl = nullptr;
  }
  void Swap(shared_ptr_s& o) noexcept {
    Control* c = m_ctl;
    m_ctl = o.m_ctl;
    o.m_ctl = c;
  }
  T* Checked() const {
    if (!get()) throw std::runtime_error("null pointer dereferenced");
    return m_ctl->ptr;
  }

  Control* m_ctl = nullptr;
};
