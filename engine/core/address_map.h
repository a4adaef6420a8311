#pragma once
// A map from object addresses to 32-bit numbers in one flat table (open addressing,
// linear probing). The handle registry keeps one entry per live engine object; with
// a node per entry, registering half a million entities cost an allocation and a
// fresh cache line each.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gx {

class GxAddressMap {
 public:
  struct Entry {
    const void* key = nullptr;  // null: the place is free
    std::uint32_t value = 0;
  };

  /// The entry of `key`, added with `value` when absent; the flag tells whether it
  /// was added. Null keys are not kept. Throws std::bad_alloc, changing nothing.
  std::pair<Entry*, bool> TryEmplace(const void* key, std::uint32_t value) {
    if (key == nullptr) return {nullptr, false};
    // One walk finds the key or the free place it takes, unless the table grows first.
    if (m_entries.empty()) Grow();
    std::size_t at = Place(key);
    if (m_entries[at].key == key) return {&m_entries[at], false};
    if ((m_count + 1) * 2 > m_entries.size()) {
      Grow();
      at = Place(key);
    }
    Entry* e = &m_entries[at];
    e->key = key;
    e->value = value;
    ++m_count;
    return {e, true};
  }

  /// Makes room for `n` more entries: that many additions after it leave the table
  /// where it is. Throws std::bad_alloc, changing nothing.
  void Reserve(std::size_t n) {
    std::size_t size = m_entries.empty() ? 64 : m_entries.size();
    while ((m_count + n) * 2 > size) size *= 2;
    if (size != m_entries.size()) Rebuild(size);
  }

  /// TryEmplace for each of the n entries of `run` in turn, for a table with room for
  /// all of them (Reserve): `visit(entry, asked, added)` follows each, with the entry
  /// as TryEmplace gives it and the entry of `run` asked for. The home places of the keys a
  /// few steps on are asked for while one key is placed, so that in a large table
  /// their cache misses overlap instead of coming one after the other. Null keys are
  /// passed over.
  template <class Visit>
  void EmplaceRun(const Entry* run, std::size_t n, Visit&& visit) {
    if (n == 0) return;
    const std::size_t mask = m_entries.size() - 1;
    std::size_t homes[kAhead];
    const auto ask = [&](std::size_t i) {
      const std::size_t home = Hash(run[i].key) & mask;
      homes[i & (kAhead - 1)] = home;
      __builtin_prefetch(&m_entries[home], 1);
    };
    for (std::size_t i = 0; i < n && i < kAhead; ++i) ask(i);
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t at = homes[i & (kAhead - 1)];
      if (i + kAhead < n) ask(i + kAhead);
      const void* key = run[i].key;
      if (key == nullptr) continue;
      while (m_entries[at].key != nullptr && m_entries[at].key != key) at = (at + 1) & mask;
      Entry& e = m_entries[at];
      const bool added = e.key == nullptr;
      if (added) {
        e.key = key;
        e.value = run[i].value;
        ++m_count;
      }
      visit(e, run[i], added);
    }
  }

  /// The entry of `key`, or null. The pointer holds until the next change.
  Entry* Find(const void* key) {
    if (key == nullptr || m_entries.empty()) return nullptr;
    Entry& e = m_entries[Place(key)];
    return e.key == key ? &e : nullptr;
  }
  const Entry* Find(const void* key) const { return const_cast<GxAddressMap*>(this)->Find(key); }

  /// Removes `key`; false when it was not there.
  bool Erase(const void* key) {
    Entry* e = Find(key);
    if (e == nullptr) return false;
    EraseAt(static_cast<std::size_t>(e - m_entries.data()));
    return true;
  }

  std::size_t Size() const { return m_count; }
  /// Places in the table; it grows when more than half would be taken.
  std::size_t Capacity() const { return m_entries.size(); }

  /// Drops every entry for which `drop(key, value)` is true. Throws std::bad_alloc,
  /// changing nothing.
  template <class Drop>
  void RemoveIf(Drop&& drop) {
    std::vector<Entry> old(m_entries.size());
    old.swap(m_entries);
    m_count = 0;
    for (const Entry& e : old) {
      if (e.key == nullptr || drop(e.key, e.value)) continue;
      m_entries[Place(e.key)] = e;
      ++m_count;
    }
  }

  template <class F>
  void ForEach(F&& visit) const {
    for (const Entry& e : m_entries)
      if (e.key != nullptr) visit(e.key, e.value);
  }

 private:
  // Keys of one 1 KiB span of memory get neighbouring places, in address order; the
  // spans themselves are spread by a mixed hash. Objects made one after another lie
  // side by side, so adding them walks the table in order, where a hash of the whole
  // address made every insert into a large table a cache miss. Keys 16 bytes apart
  // or more (every registered object) never share a home place within their span.
  // Larger spans clump more keys on the same places (longer probe runs) for little
  // more gain.
  static constexpr unsigned kSpanBits = 10;
  static constexpr unsigned kKeyStepBits = 4;
  static constexpr unsigned kPlacesPerSpan = 1u << (kSpanBits - kKeyStepBits);

  static std::size_t Hash(const void* key) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    // Span numbers share their high bits: mixed so that every bit counts.
    std::uint64_t x = address >> kSpanBits;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    // Objects of one size class start at the same few offsets in every span: each
    // span's places start at a phase of its own, or those offsets would pile up on
    // the same few places of the spans that share their places.
    const std::uint64_t phase = x >> (64 - (kSpanBits - kKeyStepBits));
    const std::uint64_t inSpan = ((address >> kKeyStepBits) + phase) & (kPlacesPerSpan - 1);
    return static_cast<std::size_t>(x * kPlacesPerSpan + inSpan);
  }

  // The place that holds `key`, or the free place where it would go.
  std::size_t Place(const void* key) const {
    const std::size_t mask = m_entries.size() - 1;
    std::size_t i = Hash(key) & mask;
    while (m_entries[i].key != nullptr && m_entries[i].key != key) i = (i + 1) & mask;
    return i;
  }

  // Keys placed ahead of the one being placed in EmplaceRun: enough to cover a miss
  // to memory with the work of placing the keys in between.
  static constexpr std::size_t kAhead = 16;

  void Grow() { Rebuild(m_entries.empty() ? 64 : m_entries.size() * 2); }

  void Rebuild(std::size_t size) {
    std::vector<Entry> old(size);
    old.swap(m_entries);
    for (const Entry& e : old)
      if (e.key != nullptr) m_entries[Place(e.key)] = e;
  }

  // Frees place i and moves later entries of the same run back, so that every key
  // stays reachable from its home place without markers of removed entries.
  void EraseAt(std::size_t i) {
    const std::size_t mask = m_entries.size() - 1;
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask;
      if (m_entries[j].key == nullptr) break;
      const std::size_t home = Hash(m_entries[j].key) & mask;
      // The entry at j may fill the hole at i unless its home lies cyclically in (i, j].
      const bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (homeBetween) continue;
      m_entries[i] = m_entries[j];
      i = j;
    }
    m_entries[i] = Entry{};
    --m_count;
  }

  std::vector<Entry> m_entries;  // size 0 or a power of two
  std::size_t m_count = 0;
};

}  // namespace gx
