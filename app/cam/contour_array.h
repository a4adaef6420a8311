#pragma once

#include <vector>

#include "app/cam/poly_vertex.h"

/// A contour vertex held by value: the point and the arc data of the edge ending at it.
struct TContourVertex {
  TPoint2d pt;
  TArcData arc;

  bool IsArc() const { return arc.nSense != SENSE_LINE; }
};

/// A contour held by value, 1-based like DVVertexList, for the working copies of the
/// contour algorithms, with the vertex data they work on.
class CContourArray {
 public:
  CContourArray() = default;
  explicit CContourArray(const DVVertexList& list) {
    m_v.reserve(static_cast<std::size_t>(list.Length()));
    for (const DVPolyVertex& v : list) m_v.push_back({v.pt, v.arc});
  }

  /// A vertex list with the same points and arc data.
  DVVertexList ToList() const {
    DVVertexList list;
    AppendTo(list);
    return list;
  }
  /// Appends the vertices to a list (the list built where it is kept, not copied there).
  void AppendTo(DVVertexList& list) const {
    if (list.IsEmpty()) list.Reserve(Length());
    for (const TContourVertex& v : m_v) list.Append(DVPolyVertex(v.pt, v.arc));
  }
  /// Appends the contour as a new last loop of a loop list.
  void AppendLoopTo(NCollection_Sequence<DVVertexList>& loops) const {
    loops.Append(DVVertexList());
    AppendTo(loops.ChangeLast());
  }

  int Length() const { return static_cast<int>(m_v.size()); }
  bool IsEmpty() const { return m_v.empty(); }
  const TContourVertex& Value(int i) const { return m_v[static_cast<std::size_t>(i - 1)]; }
  TContourVertex& ChangeValue(int i) { return m_v[static_cast<std::size_t>(i - 1)]; }
  const TContourVertex& First() const { return m_v.front(); }
  const TContourVertex& Last() const { return m_v.back(); }
  void Append(const TPoint2d& pt, const TArcData& arc = {}) { m_v.push_back({pt, arc}); }
  void Append(const TContourVertex& v) { m_v.push_back(v); }
  void Remove(int i) { m_v.erase(m_v.begin() + (i - 1)); }
  void RemoveLast() { m_v.pop_back(); }
  void Clear() { m_v.clear(); }
  void Reserve(int n) { m_v.reserve(static_cast<std::size_t>(n)); }

  std::vector<TContourVertex>::const_iterator begin() const { return m_v.begin(); }
  std::vector<TContourVertex>::const_iterator end() const { return m_v.end(); }

 private:
  std::vector<TContourVertex> m_v;
};

/// IsSamePoint by squared distance: the same answer without hypot, for the many
/// point comparisons of the contour algorithms.
inline bool IsNearPoint(const TPoint2d& a, const TPoint2d& b, double tol = kCoincide) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= tol * tol;
}

/// As IsListClosed: two vertices or more whose ends coincide within 1e-6.
inline bool IsArrayClosed(const CContourArray& a) {
  return a.Length() >= 2 && IsSamePoint(a.First().pt, a.Last().pt);
}
