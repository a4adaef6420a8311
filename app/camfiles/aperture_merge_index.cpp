#include "app/camfiles/aperture_merge_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/camfiles/aperture.h"

namespace {

// Modifiers within this of each other are equal.
constexpr double kEqualModifier = 1e-6;
// Cells are far wider than the tolerance, so equal modifiers share a cell unless one
// lies next to a cell border; only such modifiers make the lookup try the
// neighbouring cell too. The width is no round decimal, so round values sit inside.
constexpr double kCell = 1.0 / 1024 * 1.0123;
// Beyond this many modifiers next to a border the lookup reads its whole group.
constexpr int kMaxBorderModifiers = 6;

double CellOf(double v) { return std::floor(v / kCell); }

}  // namespace

CApertureMergeIndex::CApertureMergeIndex() = default;
CApertureMergeIndex::~CApertureMergeIndex() = default;

size_t CApertureMergeIndex::TKeyHash::operator()(const TKey& key) const {
  // splitmix64 steps: cell bits differ mostly in their high bits.
  auto mix = [](uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
  };
  uint64_t h = mix(static_cast<uint64_t>(key.nType) + key.cells.size());
  for (char c : key.strMacro) h = mix(h ^ static_cast<unsigned char>(c));
  for (uint64_t c : key.cells) h = mix(h ^ c);
  return static_cast<size_t>(h);
}

CApertureMergeIndex::TKey CApertureMergeIndex::KeyOf(const S_APERTURE_PARA& record, const std::vector<int>& shift) {
  TKey key;
  key.nType = record.nType;
  if (record.nType == ATYPE_MACRO && record.pAMPara) key.strMacro = record.pAMPara->strName;
  int k = 0;
  for (double v : record.seqModifiers) {
    // The cell as the bits of a whole double: safe for huge or non-finite values.
    const double cell = CellOf(v) + shift[static_cast<size_t>(k++)];
    key.cells.push_back(std::bit_cast<uint64_t>(cell + 0.0));
  }
  return key;
}

bool CApertureMergeIndex::Equal(const S_APERTURE_PARA& a, const S_APERTURE_PARA& b) {
  if (a.nType != b.nType || a.seqModifiers.Length() != b.seqModifiers.Length()) return false;
  if (a.nType == ATYPE_MACRO && (!a.pAMPara || !b.pAMPara || a.pAMPara->strName != b.pAMPara->strName)) return false;
  auto ia = a.seqModifiers.cbegin();
  for (auto ib = b.seqModifiers.cbegin(); ib != b.seqModifiers.cend(); ++ia, ++ib) {
    if (!(std::fabs(*ia - *ib) <= kEqualModifier)) return false;
  }
  return true;
}

void CApertureMergeIndex::Add(int number, const S_APERTURE_PARA& record) {
  const std::vector<int> none(static_cast<size_t>(record.seqModifiers.Length()), 0);
  m_buckets[KeyOf(record, none)].push_back(number);
}

int CApertureMergeIndex::FindEqual(const ApertureMap& apertures, const S_APERTURE_PARA& record) {
  if (m_pMap != &apertures) {
    // A map seen for the first time (a new image, or one filled by an earlier read).
    m_pMap = &apertures;
    m_buckets.clear();
    for (const auto& [number, existing] : apertures) {
      if (existing) Add(number, *existing);
    }
  }

  // Which modifiers lie next to a cell border, and on which side.
  std::vector<int> border;
  std::vector<int> side;
  int k = 0;
  for (double v : record.seqModifiers) {
    const double lower = v - kEqualModifier * 2;
    const double upper = v + kEqualModifier * 2;
    if (CellOf(lower) != CellOf(v)) {
      border.push_back(k);
      side.push_back(-1);
    } else if (CellOf(upper) != CellOf(v)) {
      border.push_back(k);
      side.push_back(1);
    }
    ++k;
  }

  int best = 0;
  auto consider = [&](int number) {
    if (best && number >= best) return;
    auto found = apertures.find(number);
    if (found != apertures.end() && found->second && Equal(*found->second, record)) best = number;
  };
  if (static_cast<int>(border.size()) > kMaxBorderModifiers) {
    for (const auto& [number, existing] : apertures) {
      if (existing && Equal(*existing, record)) return number;
    }
    return 0;
  }
  std::vector<int> shift(static_cast<size_t>(record.seqModifiers.Length()), 0);
  const unsigned combinations = 1u << border.size();
  for (unsigned mask = 0; mask < combinations; ++mask) {
    for (size_t b = 0; b < border.size(); ++b) shift[static_cast<size_t>(border[b])] = (mask >> b) & 1 ? side[b] : 0;
    auto bucket = m_buckets.find(KeyOf(record, shift));
    if (bucket == m_buckets.end()) continue;
    for (int number : bucket->second) consider(number);
  }
  return best;
}
