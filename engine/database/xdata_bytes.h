#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

/// The byte block of an extended-data record. A block of up to kInline bytes (the link
/// text a host keeps on each of its entities) sits in place; a larger one on the heap.
/// A board holds entities by the hundred thousand, and two heap blocks each for a few
/// bytes of text cost more to make and free than the text. Offers the calls of the
/// std::vector it replaces that the engine uses; new bytes are zero.
class GxXDataBytes {
 public:
  using value_type = std::uint8_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;
  static constexpr std::size_t kInline = 24;

  GxXDataBytes() = default;
  GxXDataBytes(const GxXDataBytes& other) { CopyFrom(other); }
  GxXDataBytes(GxXDataBytes&& other) noexcept { TakeFrom(other); }
  GxXDataBytes& operator=(const GxXDataBytes& other) {
    if (this != &other) {
      GxXDataBytes copy(other);  // a failed allocation leaves this block as it was
      clear();
      TakeFrom(copy);
    }
    return *this;
  }
  GxXDataBytes& operator=(GxXDataBytes&& other) noexcept {
    if (this != &other) {
      clear();
      TakeFrom(other);
    }
    return *this;
  }
  GxXDataBytes& operator=(std::initializer_list<std::uint8_t> list) {
    GxXDataBytes bytes;
    bytes.resize(list.size());
    std::memcpy(bytes.data(), list.begin(), list.size());
    return *this = std::move(bytes);
  }
  ~GxXDataBytes() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* data() { return OnHeap() ? HeapPointer() : room_; }
  const std::uint8_t* data() const { return OnHeap() ? HeapPointer() : room_; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  std::uint8_t& operator[](std::size_t i) { return data()[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }

  void clear() noexcept {
    if (OnHeap()) delete[] HeapPointer();
    size_ = 0;
  }
  /// Keeps the first min(old, n) bytes; the bytes added are zero. Throws
  /// std::length_error beyond 2^32 - 1 bytes and std::bad_alloc when memory runs out,
  /// leaving the block as it was.
  void resize(std::size_t n) {
    if (n > UINT32_MAX) throw std::length_error("extended data block too large");
    if (n == size_) return;
    const std::size_t kept = n < size_ ? n : size_;
    if (n <= kInline) {
      std::uint8_t bytes[kInline] = {};
      std::memcpy(bytes, data(), kept);
      clear();
      std::memcpy(room_, bytes, kInline);
    } else {
      auto* heap = new std::uint8_t[n]();
      std::memcpy(heap, data(), kept);
      clear();
      SetHeapPointer(heap);
    }
    size_ = static_cast<std::uint32_t>(n);
  }
  void assign(std::size_t n, std::uint8_t value) {
    clear();
    resize(n);
    std::memset(data(), value, n);
  }

  friend bool operator==(const GxXDataBytes& a, const GxXDataBytes& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }

 private:
  bool OnHeap() const { return size_ > kInline; }
  // The heap address is kept in the room's first bytes, so the block stays four-byte
  // aligned and the record around it has no padding.
  std::uint8_t* HeapPointer() const {
    std::uint8_t* p = nullptr;
    std::memcpy(&p, room_, sizeof p);
    return p;
  }
  void SetHeapPointer(std::uint8_t* p) { std::memcpy(room_, &p, sizeof p); }
  void CopyFrom(const GxXDataBytes& other) {
    if (other.OnHeap()) {
      auto* heap = new std::uint8_t[other.size_];
      std::memcpy(heap, other.HeapPointer(), other.size_);
      SetHeapPointer(heap);
    } else {
      std::memcpy(room_, other.room_, kInline);
    }
    size_ = other.size_;
  }
  void TakeFrom(GxXDataBytes& other) noexcept {
    std::memcpy(room_, other.room_, kInline);
    size_ = other.size_;
    other.size_ = 0;
  }

  std::uint32_t size_ = 0;
  std::uint8_t room_[kInline] = {};
};
