#pragma once
// Lookup of equal apertures while a Gerber file is read with aperture merging.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct S_APERTURE_PARA;

/// Finds, among the apertures of one image, the first in number order that a new
/// definition equals: the same kind, for a macro the same macro name, as many
/// modifiers, and each modifier within 1e-6 of the new one at its position.
/// Apertures are grouped by kind, macro name and modifier count, and within a group
/// every modifier position keeps the apertures ordered by their value there. A
/// lookup reads the apertures near the new value at the position where fewest lie,
/// so neither many nearly equal apertures nor values on any particular boundary make
/// it read every aperture before it.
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
  struct TGroupKey {
    int nType = 0;
    std::string strMacro;
    int nModifiers = 0;
    bool operator==(const TGroupKey&) const = default;
  };
  struct TGroupKeyHash {
    size_t operator()(const TGroupKey& key) const;
  };
  struct TGroup {
    /// Per modifier position: value -> aperture number.
    std::vector<std::multimap<double, int>> byPosition;
    /// The numbers of a group without modifiers, where every member is equal.
    std::set<int> plain;
  };

  static TGroupKey GroupOf(const S_APERTURE_PARA& record);
  static bool Equal(const S_APERTURE_PARA& a, const S_APERTURE_PARA& b);

  const ApertureMap* m_pMap = nullptr;
  std::unordered_map<TGroupKey, TGroup, TGroupKeyHash> m_groups;
};
