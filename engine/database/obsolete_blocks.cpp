#include "engine/database/obsolete_blocks.h"

#include <cstdint>

#include "shared/util/qv_stream.h"

namespace {

constexpr std::size_t kByte = 1, kInt16 = 2, kInt32 = 4, kDouble = 8;
// The names of block 3 are read into room for this many characters and a terminator.
constexpr std::size_t kMaxObsoleteName = 255;

// A count from the file is only believed when that many entries of that size
// are still there; otherwise the stream is in error before anything loops.
bool CountFits(CQvStream& s, std::int64_t count, std::size_t entryBytes) {
  if (count < 0 || static_cast<std::uint64_t>(count) * entryBytes > s.Remaining()) {
    s.SetError();
    return false;
  }
  return true;
}

}  // namespace

bool ReadObsoleteBlock1(CQvStream& s) {
  const int v = s.Version();
  s.Skip(kByte);
  if (v >= 103) s.Skip(kByte);
  s.Skip(5 * kDouble);
  if (v >= 105) s.Skip(kDouble);
  std::int32_t n = 0;
  if (s.ReadInt32(n) && CountFits(s, n, kInt32 + 5 * kDouble)) s.Skip(static_cast<std::size_t>(n) * (kInt32 + 5 * kDouble));
  return !s.HasError();
}

bool ReadObsoleteBlock2(CQvStream& s) {
  s.Skip(kByte);
  std::int16_t c = 0;
  if (s.ReadInt16(c) && CountFits(s, c, kDouble + kInt32)) s.Skip(static_cast<std::size_t>(c) * (kDouble + kInt32));
  if (s.Version() >= 135) s.Skip(kInt16 + kDouble);
  return !s.HasError();
}

bool ReadObsoleteBlock3(CQvStream& s) {
  const int v = s.Version();
  char16_t name[kMaxObsoleteName + 1];
  // A failed first name leaves the stream in error, so the second is not read.
  s.ReadString(name, sizeof name / sizeof name[0]);
  s.ReadString(name, sizeof name / sizeof name[0]);
  std::int16_t groups = 0;
  s.ReadInt16(groups);
  s.Skip(2 * kInt16);
  if (v >= 147) s.Skip(kDouble);
  if (s.HasError() || !CountFits(s, groups, kDouble + kInt16)) return false;
  std::size_t entryBytes = kDouble + kInt32;
  if (v >= 138) entryBytes += kByte;
  if (v >= 140) entryBytes += 2 * kByte;
  for (std::int16_t g = 0; g < groups && !s.HasError(); ++g) {
    std::int16_t m = 0;
    s.Skip(kDouble);
    if (s.ReadInt16(m) && CountFits(s, m, entryBytes)) s.Skip(static_cast<std::size_t>(m) * entryBytes);
  }
  return !s.HasError();
}

bool ReadObsoleteBlocks(CQvStream& s) {
  const int v = s.Version();
  if (v <= 100) return !s.HasError();
  if (v < 133) ReadObsoleteBlock1(s);
  if (v < 155) {
    if (v > 128) ReadObsoleteBlock2(s);
    if (v > 135) ReadObsoleteBlock3(s);
  }
  return !s.HasError();
}
