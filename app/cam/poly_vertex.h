#pragma once

#include <bit>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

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

/// A contour as a 1-based list of vertices. Edge n runs from vertex n to vertex n + 1
/// with the arc data of vertex n + 1.
///
/// Boards hold millions of vertices, most of them straight, so a list keeps them in one
/// block: the points one after the other, a word per vertex with its arc sense and
/// where its centre is kept, and the arc centres in a table of their own (a vertex whose
/// centre is zero takes no entry). A vertex is read as a value (`Value`, `Point`, `Arc`)
/// and changed with `SetValue`, `SetPoint` or `SetArc`. Inserting or removing vertices
/// moves the ones behind.
class DVVertexList {
 public:
  /// Reads vertices as values, in order.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = DVPolyVertex;
    using difference_type = std::ptrdiff_t;
    using reference = const DVPolyVertex;
    using pointer = void;

    const_iterator() = default;
    const_iterator(const DVVertexList* list, int i) : m_list(list), m_i(i) {}

    const DVPolyVertex operator*() const { return m_list->Value(m_i); }
    const DVPolyVertex operator[](difference_type n) const { return m_list->Value(m_i + static_cast<int>(n)); }
    const_iterator& operator++() { ++m_i; return *this; }
    const_iterator operator++(int) { const_iterator t = *this; ++m_i; return t; }
    const_iterator& operator--() { --m_i; return *this; }
    const_iterator operator--(int) { const_iterator t = *this; --m_i; return t; }
    const_iterator& operator+=(difference_type n) { m_i += static_cast<int>(n); return *this; }
    const_iterator& operator-=(difference_type n) { m_i -= static_cast<int>(n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_i - b.m_i; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_i == b.m_i; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_i <=> b.m_i; }

   private:
    const DVVertexList* m_list = nullptr;
    int m_i = 1;  // 1-based, as the list
  };
  using iterator = const_iterator;

  DVVertexList() = default;
  DVVertexList(const DVVertexList& other);
  DVVertexList(DVVertexList&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  DVVertexList& operator=(const DVVertexList& other);
  /// Becomes a copy of `other` moved by (dx, dy), arc centres with it: the same vertices
  /// as a copy moved afterwards, in one block sized for them (a flash's outline at its
  /// place, made once per flash).
  void AssignTranslated(const DVVertexList& other, double dx, double dy);
  /// Moving a list onto itself keeps it.
  DVVertexList& operator=(DVVertexList&& other) noexcept {
    if (this != &other) {
      Release();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  ~DVVertexList() { Release(); }

  int Length() const { return m_p ? static_cast<int>(m_p->size) : 0; }
  int Size() const { return Length(); }
  bool IsEmpty() const { return Length() == 0; }

  const DVPolyVertex Value(int i) const { return DVPolyVertex(Point(i), Arc(i)); }
  const DVPolyVertex operator()(int i) const { return Value(i); }
  const DVPolyVertex First() const { return Value(1); }
  const DVPolyVertex Last() const { return Value(Length()); }
  const TPoint2d& Point(int i) const { return Points()[Index(i)]; }
  /// The arc sense of vertex i, without its centre.
  int Sense(int i) const { return static_cast<int>(Words()[Index(i)] & kSenseMask); }
  bool IsArc(int i) const { return Sense(i) != SENSE_LINE; }
  const TArcData Arc(int i) const {
    const std::uint32_t word = Words()[Index(i)];
    TArcData arc;
    arc.nSense = static_cast<int>(word & kSenseMask);
    if (word >> kSlotShift) {
      const TPoint2d& c = Centres()[(word >> kSlotShift) - 1];
      arc.fCx = c.x;
      arc.fCy = c.y;
    }
    return arc;
  }

  void SetValue(int i, const DVPolyVertex& v) {
    SetPoint(i, v.pt);
    SetArc(i, v.arc);
  }
  void SetPoint(int i, const TPoint2d& p) { Points()[Index(i)] = p; }
  void SetArc(int i, const TArcData& arc) { StoreArc(Index(i), arc); }
  /// Hands each vertex in turn to `change` and keeps what it made of it.
  template <class F>
  void ChangeEach(F&& change) {
    for (int i = 1, n = Length(); i <= n; ++i) {
      DVPolyVertex v = Value(i);
      change(v);
      SetValue(i, v);
    }
  }

  void Append(const DVPolyVertex& v) {
    if (m_p && m_p->size < m_p->cap) {
      // The common case, inline: room at the end.
      const std::size_t k = m_p->size++;
      Points()[k] = v.pt;
      Words()[k] = 0;
      StoreArc(k, v.arc);
    } else {
      InsertBefore(Length() + 1, v);
    }
  }
  /// Moves the other list's vertices to the end of this one, leaving it empty.
  void Append(DVVertexList& other) { InsertBefore(Length() + 1, other); }
  void Prepend(const DVPolyVertex& v) { InsertBefore(1, v); }
  /// Moves the other list's vertices to the front of this one, leaving it empty.
  void Prepend(DVVertexList& other) { InsertBefore(1, other); }
  void InsertBefore(int i, const DVPolyVertex& v);
  void InsertAfter(int i, const DVPolyVertex& v) { InsertBefore(i + 1, v); }
  /// Moves the other list's vertices before vertex i, leaving it empty.
  void InsertBefore(int i, DVVertexList& other);
  /// Moves the other list's vertices behind vertex i, leaving it empty.
  void InsertAfter(int i, DVVertexList& other) { InsertBefore(i + 1, other); }
  void Remove(int i) { Remove(i, i); }
  /// Removes vertices from..to, both included.
  void Remove(int from, int to);
  /// Moves the vertices from i on into `tail` (whose vertices are dropped).
  void Split(int i, DVVertexList& tail);
  /// Empties the list and keeps its block for the vertices to come.
  void Clear() {
    if (m_p) m_p->size = m_p->centreCount = 0;
  }
  void Reverse();
  void Exchange(int i, int j);

  void Swap(DVVertexList& other) noexcept { std::swap(m_p, other.m_p); }
  void Reserve(int count);
  /// Room for `count` vertices and the arc centres of `centres` of them.
  void Reserve(int count, int centres);
  /// The arc centres the list holds.
  int CentreCount() const { return static_cast<int>(LiveSlots()); }
  /// Gives back what growing or editing left unused, for lists that are kept.
  void ShrinkToFit();
  /// Bytes of the list's block (header, room for vertices and centres); 0 without one.
  std::size_t StorageBytes() const;

  const_iterator begin() const { return {this, 1}; }
  const_iterator end() const { return {this, Length() + 1}; }

 private:
  // The block: this header, then `cap` points, `centreCap` centres, then `cap` words
  // (sense in the low bits, the centre's slot + 1 above them, 0 for none). The words
  // come last so that any room is aligned: a list kept at its length takes no spare
  // vertex. A slot whose vertex went away stays unused until the block is rebuilt.
  struct TBlock {
    std::uint32_t size;
    std::uint32_t cap;
    std::uint32_t centreCount;
    std::uint32_t centreCap;
  };
  static constexpr std::uint32_t kSenseMask = 3;
  static constexpr int kSlotShift = 2;

  std::size_t Index(int i) const {
    assert(i >= 1 && i <= Length());
    return static_cast<std::size_t>(i - 1);
  }
  TPoint2d* Points() const { return reinterpret_cast<TPoint2d*>(m_p + 1); }
  TPoint2d* Centres() const { return Points() + m_p->cap; }
  std::uint32_t* Words() const { return reinterpret_cast<std::uint32_t*>(Centres() + m_p->centreCap); }

  void Release();
  /// Moves the vertices into a new block with room for `cap` vertices and `slotCap`
  /// centres; the centres of the vertices are renumbered in vertex order.
  void Rebuild(std::size_t cap, std::size_t slotCap);
  /// Room for `count` more vertices at the end of the point and word arrays; with
  /// `centre`, also a free centre slot when the block has to be rebuilt anyway.
  void MakeRoom(std::size_t count, bool centre = false);
  /// A free centre slot (1-based), rebuilding the block when the table is full.
  std::uint32_t NewSlot();
  /// The room for centres after a full table of `live` centres in a list of `size`
  /// vertices grows.
  static std::size_t GrownSlotCap(std::size_t live, std::size_t slotCap, std::size_t size);
  static bool TakesSlot(const TArcData& arc) {
    return std::bit_cast<std::uint64_t>(arc.fCx) != 0 || std::bit_cast<std::uint64_t>(arc.fCy) != 0;
  }
  /// The centres the words refer to.
  std::size_t LiveSlots() const;
  /// Copies the first n vertices of `from` to positions k.. of this block, their
  /// centres to new slots after those in use; the room must be there.
  void CopyIn(std::size_t k, const DVVertexList& from, std::size_t n);
  void StoreArc(std::size_t k, const TArcData& arc) {
    assert(arc.nSense >= 0 && arc.nSense <= static_cast<int>(kSenseMask));
    const std::uint32_t sense = static_cast<std::uint32_t>(arc.nSense) & kSenseMask;
    // A centre takes a slot unless both its coordinates are +0.0 (what a word without a
    // slot reads back), so every value comes back to the bit.
    if (!TakesSlot(arc)) {
      Words()[k] = sense;  // a slot it had stays unused until the block is rebuilt
      return;
    }
    std::uint32_t slot = Words()[k] >> kSlotShift;
    if (slot == 0) slot = NewSlot();  // may move the block
    Centres()[slot - 1] = TPoint2d{arc.fCx, arc.fCy};
    Words()[k] = (slot << kSlotShift) | sense;
  }

  TBlock* m_p = nullptr;
};

using DVVertexList3D = NCollection_Sequence<Handle(DVPolyVertex3D)>;
/// A list of closed loops (aperture outlines, union results).
using DVLoopList = NCollection_Sequence<DVVertexList>;

inline const TPoint2d& VertexPoint(const DVVertexList& list, int i) { return list.Point(i); }
inline const TArcData VertexArc(const DVVertexList& list, int i) { return list.Arc(i); }

/// IsSamePoint by squared distance: the same answer without hypot, for the many
/// point comparisons of the contour algorithms.
inline bool IsNearPoint(const TPoint2d& a, const TPoint2d& b, double tol = kCoincide) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= tol * tol;
}

/// A list is closed when it has two vertices or more and its ends coincide within 1e-6.
inline bool IsListClosed(const DVVertexList& list) {
  return list.Length() >= 2 && IsSamePoint(list.Point(1), list.Point(list.Length()));
}

/// 1 when any vertex of the list is an arc vertex.
inline int HasArcVertex(const DVVertexList& list) {
  for (int i = 1; i <= list.Length(); ++i) {
    if (list.IsArc(i)) return 1;
  }
  return 0;
}

/// A list with the same points and arc data.
inline DVVertexList CopyVertexList(const DVVertexList& list) { return list; }
