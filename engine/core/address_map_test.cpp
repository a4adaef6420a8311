#include "engine/core/address_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using gx::GxAddressMap;

const void* Address(std::uintptr_t n) { return reinterpret_cast<const void*>(n); }

// Every key of the reference is found with its value, and no other.
void ExpectSame(const GxAddressMap& map, const std::unordered_map<const void*, std::uint32_t>& reference,
                const std::vector<const void*>& asked, const char* what) {
  ASSERT_EQ(map.Size(), reference.size()) << what;
  for (const void* key : asked) {
    const auto* e = map.Find(key);
    auto it = reference.find(key);
    if (it == reference.end()) {
      EXPECT_EQ(e, nullptr) << what;
    } else {
      ASSERT_NE(e, nullptr) << what;
      EXPECT_EQ(e->value, it->second) << what;
    }
  }
  std::size_t visited = 0;
  map.ForEach([&](const void* key, std::uint32_t value) {
    ++visited;
    auto it = reference.find(key);
    ASSERT_NE(it, reference.end()) << what;
    EXPECT_EQ(value, it->second) << what;
  });
  EXPECT_EQ(visited, reference.size()) << what;
}

// Adds and removes follow a reference map through growth and long probe runs; the
// key sets are made to collide (aligned addresses, one dense range, keys far apart),
// so removals in the middle of runs and runs that wrap past the table's end happen.
TEST(AddressMap, FollowsAReferenceMapThroughAddsAndRemovals) {
  struct Case {
    const char* what;
    std::uintptr_t base;
    std::uintptr_t step;
  };
  const Case cases[] = {
      {"16-byte aligned run", 0x7f0000001000u, 16},
      {"page-aligned keys", 0x55550000000u, 4096},
      {"consecutive bytes", 0x1000u, 1},
      {"keys 2^32 apart", 0x40u, std::uintptr_t{1} << 32},
  };
  for (const Case& c : cases) {
    GxAddressMap map;
    std::unordered_map<const void*, std::uint32_t> reference;
    std::vector<const void*> keys;
    for (std::uintptr_t i = 0; i < 3000; ++i) keys.push_back(Address(c.base + i * c.step));
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
      const void* key = keys[random() % keys.size()];
      const auto value = static_cast<std::uint32_t>(round);
      if (random() % 3 == 0) {
        EXPECT_EQ(map.Erase(key), reference.erase(key) == 1) << c.what;
      } else {
        auto [entry, added] = map.TryEmplace(key, value);
        auto [it, fresh] = reference.try_emplace(key, value);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(added, fresh) << c.what;
        EXPECT_EQ(entry->value, it->second) << c.what;
      }
    }
    ExpectSame(map, reference, keys, c.what);
    // Emptied to the last key, and refilled.
    for (const void* key : keys) {
      map.Erase(key);
      reference.erase(key);
    }
    ExpectSame(map, reference, keys, c.what);
    for (std::size_t i = 0; i < keys.size(); i += 2) {
      map.TryEmplace(keys[i], static_cast<std::uint32_t>(i));
      reference.emplace(keys[i], static_cast<std::uint32_t>(i));
    }
    ExpectSame(map, reference, keys, c.what);
  }
}

// Objects made one after another (entities carved from one run of memory) get
// entries side by side in a large table, so adding them walks the table in order
// instead of missing the cache at every one; the spans of memory are still spread
// over the whole table.
TEST(AddressMap, KeysOfOneSpanGetNeighbouringPlaces) {
  GxAddressMap map;
  constexpr std::uintptr_t kSpan = 1024;
  constexpr std::uintptr_t kBase = 0x7f3a12340000u;
  constexpr std::size_t kSpans = 2048;
  // 160-byte objects over 2 MiB: a table of 2^15 places.
  constexpr std::uintptr_t kObject = 160;
  constexpr std::size_t kCount = kSpans * kSpan / kObject;
  for (std::size_t i = 0; i < kCount; ++i) map.TryEmplace(Address(kBase + i * kObject), static_cast<std::uint32_t>(i));
  ASSERT_GE(map.Capacity(), std::size_t{1} << 15);
  const auto placeOf = [&](std::uintptr_t key) {
    const auto* e = map.Find(Address(key));
    EXPECT_NE(e, nullptr);
    return reinterpret_cast<std::uintptr_t>(e);
  };
  // Bytes from one entry to another, either way round the table (probe runs wrap).
  const auto tableBytes = static_cast<std::intptr_t>(map.Capacity() * sizeof(GxAddressMap::Entry));
  const auto apart = [&](std::uintptr_t from, std::uintptr_t to) {
    std::intptr_t d = static_cast<std::intptr_t>(to - from) % tableBytes;
    if (d > tableBytes / 2) d -= tableBytes;
    if (d < -tableBytes / 2) d += tableBytes;
    return d;
  };
  // The first object starting in each span.
  const auto firstIn = [&](std::uintptr_t span) { return (span - kBase + kObject - 1) / kObject * kObject + kBase; };
  std::size_t spread = 0;
  const std::uintptr_t end = kBase + kCount * kObject;
  for (std::uintptr_t span = kBase; span < end; span += kSpan) {
    const std::uintptr_t first = placeOf(firstIn(span));
    std::intptr_t low = 0, high = 0;
    for (std::uintptr_t key = firstIn(span); key < std::min(span + kSpan, end); key += kObject) {
      low = std::min(low, apart(first, placeOf(key)));
      high = std::max(high, apart(first, placeOf(key)));
    }
    // A span's entries fit in as many bytes of the table (64 places of 16 bytes),
    // give or take a few displaced by neighbours.
    EXPECT_LT(high - low, std::intptr_t{2 * kSpan}) << std::hex << span;
    const std::uintptr_t next = firstIn(span + kSpan);
    if (next < end && std::abs(apart(first, placeOf(next))) > std::intptr_t{2 * kSpan}) ++spread;
  }
  EXPECT_GT(spread, kSpans * 9 / 10);  // the next span's entries lie elsewhere
}

TEST(AddressMap, KeepsNoNullKeyAndAnswersAnEmptyMap) {
  GxAddressMap map;
  EXPECT_EQ(map.Find(Address(0x10)), nullptr);
  EXPECT_FALSE(map.Erase(Address(0x10)));
  EXPECT_EQ(map.TryEmplace(nullptr, 1).first, nullptr);
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Find(nullptr), nullptr);
}

}  // namespace
