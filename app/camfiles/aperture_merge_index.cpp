#include "app/camfiles/aperture_merge_index.h"

#include <cmath>
#include <functional>

#include "app/camfiles/aperture.h"

namespace {

// Modifiers within this of each other are equal.
constexpr double kEqualModifier = 1e-6;
// The value range read around a modifier is wider than the tolerance, so that the
// rounding of its ends never leaves out a value the exact comparison takes in.
constexpr double kReadMargin = 4 * kEqualModifier;

bool AllFinite(const S_APERTURE_PARA& record) {
  for (double v : record.seqModifiers) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

CApertureMergeIndex::CApertureMergeIndex() = default;
CApertureMergeIndex::~CApertureMergeIndex() = default;

size_t CApertureMergeIndex::TGroupKeyHash::operator()(const TGroupKey& key) const {
  const size_t h = std::hash<std::string>()(key.strMacro);
  return h ^ (static_cast<size_t>(key.nType) * 0x9E3779B97F4A7C15ull) ^
         (static_cast<size_t>(key.nModifiers) * 0xBF58476D1CE4E5B9ull);
}

CApertureMergeIndex::TGroupKey CApertureMergeIndex::GroupOf(const S_APERTURE_PARA& record) {
  TGroupKey key;
  key.nType = record.nType;
  if (record.nType == ATYPE_MACRO && record.pAMPara) key.strMacro = record.pAMPara->strName;
  key.nModifiers = record.seqModifiers.Length();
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
  // A modifier that is no finite number equals nothing, not even itself.
  if (!AllFinite(record)) return;
  TGroup& group = m_groups[GroupOf(record)];
  if (record.seqModifiers.IsEmpty()) {
    group.plain.insert(number);
    return;
  }
  group.byPosition.resize(static_cast<size_t>(record.seqModifiers.Length()));
  size_t k = 0;
  for (double v : record.seqModifiers) group.byPosition[k++].emplace(v, number);
}

int CApertureMergeIndex::FindEqual(const ApertureMap& apertures, const S_APERTURE_PARA& record) {
  if (m_pMap != &apertures) {
    // A map seen for the first time (a new image, or one filled by an earlier read).
    m_pMap = &apertures;
    m_groups.clear();
    for (const auto& [number, existing] : apertures) {
      if (existing) Add(number, *existing);
    }
  }
  if (!AllFinite(record)) return 0;
  const auto found = m_groups.find(GroupOf(record));
  if (found == m_groups.end()) return 0;
  const TGroup& group = found->second;
  auto matches = [&](int number) {
    const auto at = apertures.find(number);
    return at != apertures.end() && at->second && Equal(*at->second, record);
  };
  if (record.seqModifiers.IsEmpty()) {
    for (int number : group.plain) {
      if (matches(number)) return number;
    }
    return 0;
  }

  // The position whose value range holds the fewest apertures: the ranges are walked
  // side by side, one step each in turn, until one ends, so finding it costs the
  // modifier count times that fewest number, however crowded the other ranges are.
  using Iter = std::multimap<double, int>::const_iterator;
  struct TRange {
    Iter from, at, to;
  };
  std::vector<TRange> ranges;
  ranges.reserve(static_cast<size_t>(record.seqModifiers.Length()));
  size_t k = 0;
  for (double v : record.seqModifiers) {
    const auto& values = group.byPosition[k++];
    const Iter from = values.lower_bound(v - kReadMargin);
    const Iter to = values.upper_bound(v + kReadMargin);
    if (from == to) return 0;
    ranges.push_back({from, from, to});
  }
  const TRange* fewest = nullptr;
  while (!fewest) {
    for (TRange& r : ranges) {
      if (++r.at == r.to) {
        fewest = &r;
        break;
      }
    }
  }
  const Iter bestFrom = fewest->from, bestTo = fewest->to;
  int best = 0;
  for (Iter it = bestFrom; it != bestTo; ++it) {
    const int number = it->second;
    if ((best == 0 || number < best) && matches(number)) best = number;
  }
  return best;
}
