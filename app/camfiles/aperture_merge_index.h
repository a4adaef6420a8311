#pragma once
// Lookup of equal apertures while a Gerber file is read with aperture merging.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct S_APERTURE_PARA;

/// Finds, among the apertures of one image, the first in number order that a new
/// definition equals: the same kind, for a macro the same macro name, as many
/// modifiers, and each modifier within 1e-6 of the new one at its position. Apertures
/// are filed under their kind and modifiers cut into coarse cells, so a lookup reads
/// a few candidates instead of every aperture before it.
class CApertureMergeIndex {
 public:
  using ApertureMap = std::map<int, std::unique_ptr<S_APERTURE_PARA>>;

  CApertureMergeIndex();
  ~CApertureMergeIndex();

  /// The lowest number of an aperture of `apertures` equal to `record`, or 0. The
  /// index is built from the map when another map than last time is asked about.
  int FindEqual(const ApertureMap& apertures, const S_APERTURE_PARA& record);
  /// Files an aperture just bound to `number` in the map last asked about. A number
  /// bound again keeps its old filing too: candidates are checked against the map.
  void Add(int number, const S_APERTURE_PARA& record);

 private:
  struct TKey {
    int nType = 0;
    std::string strMacro;
    std::vector<uint64_t> cells;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& key) const;
  };

  static TKey KeyOf(const S_APERTURE_PARA& record, const std::vector<int>& shift);
  static bool Equal(const S_APERTURE_PARA& a, const S_APERTURE_PARA& b);

  const ApertureMap* m_pMap = nullptr;
  std::unordered_map<TKey, std::vector<int>, TKeyHash> m_buckets;
};
