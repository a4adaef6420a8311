#pragma once

#include <cassert>
#include <utility>
#include <vector>

#include <NCollection_Sequence.hxx>
#include <Standard_Transient.hxx>
#include <Standard_Type.hxx>

#include "app/cam/cam_types.h"

/// One contour vertex: its point and the arc data of the segment that ends at it. A
/// plain value: a list holds its own vertices, and a vertex copied into another list
/// is a copy.
struct DVPolyVertex {
  DVPolyVertex() = default;
  explicit DVPolyVertex(const TPoint2d& point, const TArcData& arc = {}) : pt(point), arc(arc) {}
  DVPolyVertex(double x, double y, const TArcData& arc = {}) : pt{x, y}, arc(arc) {}

  bool IsArc() const { return arc.nSense != SENSE_LINE; }
  /// The same point and arc data, to the bit.
  bool operator==(const DVPolyVertex& o) const {
    return pt.x == o.pt.x && pt.y == o.pt.y && arc.nSense == o.arc.nSense && arc.fCx == o.arc.fCx &&
           arc.fCy == o.arc.fCy;
  }

  TPoint2d pt;
  TArcData arc;
};

/// A contour vertex of a 3D contour.
class DVPolyVertex3D : public Standard_Transient {
 public:
  DVPolyVertex3D(double x, double y, double z, int sense = SENSE_LINE, double cx = 0, double cy = 0, double cz = 0)
      : fX(x), fY(y), fZ(z), nSense(sense), fCx(cx), fCy(cy), fCz(cz) {}

  double fX, fY, fZ;
  int nSense;
  double fCx, fCy, fCz;

  DEFINE_STANDARD_RTTIEXT(DVPolyVertex3D, Standard_Transient)
};
DEFINE_STANDARD_HANDLE(DVPolyVertex3D, Standard_Transient)

/// A contour as a 1-based list of vertices held one after the other. Edge n runs from
/// vertex n to vertex n + 1 with the arc data of vertex n + 1. Inserting or removing
/// vertices moves the ones behind: references into the list do not survive it.
class DVVertexList {
 public:
  using iterator = std::vector<DVPolyVertex>::iterator;
  using const_iterator = std::vector<DVPolyVertex>::const_iterator;

  DVVertexList() = default;
  DVVertexList(const DVVertexList&) = default;
  DVVertexList(DVVertexList&&) noexcept = default;
  DVVertexList& operator=(const DVVertexList&) = default;
  /// Moving a list onto itself keeps it.
  DVVertexList& operator=(DVVertexList&& other) noexcept {
    if (this != &other) m_v = std::move(other.m_v);
    return *this;
  }

  int Length() const { return static_cast<int>(m_v.size()); }
  int Size() const { return Length(); }
  bool IsEmpty() const { return m_v.empty(); }

  const DVPolyVertex& Value(int i) const { return m_v[Index(i)]; }
  DVPolyVertex& Value(int i) { return m_v[Index(i)]; }
  DVPolyVertex& ChangeValue(int i) { return m_v[Index(i)]; }
  const DVPolyVertex& operator()(int i) const { return Value(i); }
  DVPolyVertex& operator()(int i) { return Value(i); }
  void SetValue(int i, const DVPolyVertex& v) { m_v[Index(i)] = v; }
  const DVPolyVertex& First() const { return Value(1); }
  DVPolyVertex& First() { return Value(1); }
  DVPolyVertex& ChangeFirst() { return Value(1); }
  const DVPolyVertex& Last() const { return Value(Length()); }
  DVPolyVertex& Last() { return Value(Length()); }
  DVPolyVertex& ChangeLast() { return Value(Length()); }

  void Append(const DVPolyVertex& v) { m_v.push_back(v); }
  /// Moves the other list's vertices to the end of this one, leaving it empty.
  void Append(DVVertexList& other);
  void Prepend(const DVPolyVertex& v) { m_v.insert(m_v.begin(), v); }
  /// Moves the other list's vertices to the front of this one, leaving it empty.
  void Prepend(DVVertexList& other);
  void InsertBefore(int i, const DVPolyVertex& v) { m_v.insert(m_v.begin() + (i - 1), v); }
  void InsertAfter(int i, const DVPolyVertex& v) { m_v.insert(m_v.begin() + i, v); }
  /// Moves the other list's vertices before vertex i, leaving it empty.
  void InsertBefore(int i, DVVertexList& other);
  /// Moves the other list's vertices behind vertex i, leaving it empty.
  void InsertAfter(int i, DVVertexList& other) { InsertBefore(i + 1, other); }
  void Remove(int i) { m_v.erase(m_v.begin() + static_cast<std::ptrdiff_t>(Index(i))); }
  /// Removes vertices from..to, both included.
  void Remove(int from, int to) {
    assert(from >= 1 && from <= to && to <= Length());
    m_v.erase(m_v.begin() + (from - 1), m_v.begin() + to);
  }
  /// Moves the vertices from i on into `tail` (whose vertices are dropped).
  void Split(int i, DVVertexList& tail);
  void Clear() { m_v.clear(); }
  void Reverse();
  void Exchange(int i, int j) { std::swap(m_v[Index(i)], m_v[Index(j)]); }

  void Swap(DVVertexList& other) noexcept { m_v.swap(other.m_v); }
  void Reserve(int count) { m_v.reserve(static_cast<std::size_t>(count)); }
  /// Gives back what growing left unused, for lists that are kept.
  void ShrinkToFit() {
    if (m_v.capacity() > m_v.size()) m_v.shrink_to_fit();
  }

  iterator begin() { return m_v.begin(); }
  iterator end() { return m_v.end(); }
  const_iterator begin() const { return m_v.begin(); }
  const_iterator end() const { return m_v.end(); }

 private:
  std::size_t Index(int i) const {
    assert(i >= 1 && i <= Length());
    return static_cast<std::size_t>(i - 1);
  }

  std::vector<DVPolyVertex> m_v;
};

using DVVertexList3D = NCollection_Sequence<Handle(DVPolyVertex3D)>;
/// A list of closed loops (aperture outlines, union results).
using DVLoopList = NCollection_Sequence<DVVertexList>;

inline const TPoint2d& VertexPoint(const DVVertexList& list, int i) { return list.Value(i).pt; }
inline const TArcData& VertexArc(const DVVertexList& list, int i) { return list.Value(i).arc; }

/// IsSamePoint by squared distance: the same answer without hypot, for the many
/// point comparisons of the contour algorithms.
inline bool IsNearPoint(const TPoint2d& a, const TPoint2d& b, double tol = kCoincide) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= tol * tol;
}

/// A list is closed when it has two vertices or more and its ends coincide within 1e-6.
inline bool IsListClosed(const DVVertexList& list) {
  return list.Length() >= 2 && IsSamePoint(list.First().pt, list.Last().pt);
}

/// 1 when any vertex of the list is an arc vertex.
inline int HasArcVertex(const DVVertexList& list) {
  for (const DVPolyVertex& v : list) {
    if (v.IsArc()) return 1;
  }
  return 0;
}

/// A list with the same points and arc data.
inline DVVertexList CopyVertexList(const DVVertexList& list) { return list; }
