#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"

class CItemLineList;
class CItemPlineList;

/// One vertex of a vertex list: point, caller's flags, bulge of the segment that
/// starts here, caller's data, and the distance along the list.
class CGeVertex : public CQvObject {
 public:
  CGeVertex() = default;
  CGeVertex(double px, double py, double b) : x(px), y(py), bulge(b) {}
  CGeVertex(const CGePoint& p, std::int32_t f, double b, std::int64_t d)
      : x(p.x), y(p.y), flags(f), bulge(b), data(d) {}
  /// Copies point, flags, bulge and data; not the links, key or distance.
  CGeVertex(const CGeVertex& o) : CQvObject(), x(o.x), y(o.y), flags(o.flags), bulge(o.bulge), data(o.data) {}
  CGeVertex& operator=(const CGeVertex&) = delete;

  CGePoint Point() const { return {x, y}; }
  void SetPoint(const CGePoint& p) {
    x = p.x;
    y = p.y;
  }
  CGeVertex* NextVertex() const { return static_cast<CGeVertex*>(Next()); }
  CGeVertex* PrevVertex() const { return static_cast<CGeVertex*>(Prev()); }

  double x = 0.0;
  double y = 0.0;
  std::int32_t flags = 0;
  double bulge = 0.0;
  std::int64_t data = 0;
  double distance = 0.0;
};

/// Owned, ordered list of vertices with a closed flag. Appending suppresses a point
/// that repeats the last vertex within the point tolerance.
class CGePolyline {
 public:
  CGePolyline() = default;
  ~CGePolyline() { Clear(); }
  CGePolyline(const CGePolyline&) = delete;
  CGePolyline& operator=(const CGePolyline&) = delete;

  CGeVertex* First() const { return static_cast<CGeVertex*>(m_vertices.Head()); }
  CGeVertex* Last() const { return static_cast<CGeVertex*>(m_vertices.Tail()); }
  CGeVertex* Current() const { return static_cast<CGeVertex*>(m_vertices.Current()); }
  std::uint64_t Count() const { return m_count; }
  bool IsClosed() const { return m_closed; }
  void SetClosed(bool closed) { m_closed = closed; }
  /// The underlying item list (for list-level walks such as rotation and reversal).
  CQvList& Items() { return m_vertices; }

  // Construction, appending and clearing.
  void Clear();
  CGeVertex* AddVertex(const CGePoint& p, std::int32_t flags = 0, double bulge = 0.0, std::int64_t data = 0);
  CGeVertex* AddVertexXY(double x, double y, double bulge = 0.0);
  CGeVertex* AppendVertexCopy(const CGeVertex& v);
  CGeVertex* PrependVertex(const CGePoint& p, double bulge, std::int64_t data);
  int AppendPolyline(const CGePolyline& other);
  /// Appends points through the suppression rule; t ≥ 0 replaces the point tolerance
  /// for this call only. Takes the points of a tessellation run.
  int AppendRunPoints(const CGePoint* pts, std::size_t n, double t);
  void SetFromPoints(const CGePoint* pts, std::size_t n, bool closed);
  void CopyFrom(const CGePolyline& other);
  int DeleteByKey(std::int64_t key);
  CGeVertex* RemoveFirstVertex();
  CGeVertex* RemoveLastVertex();
  void Reverse();
  bool CloseIfEndsMeet();
  void OpenByRepeatingFirst();
  CGeVertex* CloseByAppendingFirst();
  bool StartAtVertex(CGeVertex* v);
  /// Inserts a new vertex after `after` (at the head when null); count + 1; no suppression.
  CGeVertex* InsertVertexAfter(CGeVertex* after, const CGePoint& p, double distance);
  /// Deletes one vertex of this list; count − 1.
  bool DeleteVertex(CGeVertex* v);

  // Queries.
  CGeVertex* GetVertexAt(std::uint64_t index) const;
  bool GetPointAt(std::uint64_t index, CGePoint& out) const;
  std::size_t GetPoints(CGePoint* out, std::size_t n) const;
  bool IsSingleVertex() const { return m_count == 1; }
  CGeVertex* FindVertex(const CGePoint& p, double t) const;
  bool GetStartPoint(CGePoint& out, double* direction = nullptr) const;
  bool GetEndPoint(CGePoint& out, double* direction = nullptr) const;
  bool GetMidPoint(CGePoint& out, double& direction) const;
  void GetExtents(GxExtents& out) const;
  GxExtents GetExtents() const;
  bool CrossesRect(const GxExtents& box, CGeVertex** a = nullptr, CGeVertex** b = nullptr) const;

  // Measurement (every segment straight).
  double GetLength() const;
  /// Positive for clockwise order.
  double GetArea(bool absolute = false) const;
  bool IsClockwise() const;
  void GetCentroid(CGePoint& out) const;
  double GetClosestPoint(const CGePoint& p, CGePoint* closest, double* along = nullptr) const;
  bool GetPerpendicularPoint(const CGePoint& p, const CGePoint& ref, double t, CGePoint& foot) const;
  double GetSignedDistance(const CGePoint& p) const;
  /// 0 outside, 1 inside, 2 on the boundary.
  int ContainsPoint(const CGePoint& p) const;

  // Operations driven by the stored vertex distances.
  bool GetPointAtDistance(double d, CGePoint& out, double* direction = nullptr) const;
  bool ExtractByDistance(double d1, double d2, CGePolyline& out) const;
  CGeVertex* InsertVertexAtDistance(double d);
  bool CutEndAtDistance(double d, const CGePoint& q);
  bool CutStartAtDistance(double d, const CGePoint& q);
  bool SplitAtDistances(double d1, const CGePoint& q1, double d2, const CGePoint& q2, CGePolyline& out);

  // Transforms of every vertex point.
  void Move(double dx, double dy);
  void Scale(const CGePoint& c, double sx, double sy);
  void Rotate(const CGePoint& c, double angle);
  void RotateMove(const CGePoint& c, double angle, const CGePoint& offset);
  void Mirror(const CGePoint& p1, const CGePoint& p2);
  void TransformByInserts(const GxInsertXform* chain);

  /// Replaces the vertices by their offset points (positive d to the right).
  bool Offset(double d);
  bool IsStraightBetween(const CGeVertex* a, const CGeVertex* b, double t) const;

  // Straight-chain helpers (division and probing; bulges are not looked at).
  int TrimCoincidentEnds();
  void UpdateRunningLengths();
  /// One segment item per pair of consecutive vertices, plus the closing one when
  /// closed and at least 2 were made. Returns the number appended.
  int ToSegmentList(CItemLineList& out) const;
  /// Cuts the chain into n pieces of equal length (2 ≤ n ≤ 1000) appended to `out`.
  int DivideIntoParts(int n, CItemPlineList& out) const;
  /// The point across a closed outline from the point at running length s, along the
  /// inward normal within probe length L (L ≤ 0: twice the extents' diagonal).
  bool GetPointOpposite(double s, double probe, CGePoint& opposite, CGePoint* onOutline = nullptr) const;
  /// Splits the chain at its own crossings into two-point pieces; 0 when it has
  /// fewer than 4 segments (and `out` is left as it was).
  int SplitAtCrossings(CItemPlineList& out) const;

  std::uint64_t extraValue = 0;
  std::uint8_t extraByte = 0;

 private:
  bool IsDuplicateOfTail(double x, double y, double t) const;
  CGeVertex* Link(CGeVertex* v);

  CQvList m_vertices;
  std::uint64_t m_count = 0;
  bool m_closed = false;
};

/// CGePolyline::ContainsPoint over a plain array of outline points: 0 outside, 1 inside,
/// 2 within the point tolerance of an edge (the closing edge only when closed).
int OutlineContainsPoint(const CGePoint* pts, std::size_t n, bool closed, const CGePoint& p);
/// Point-in-polygon over a plain array: 0 outside, 1 inside, 2 on a (non-horizontal) edge.
int PointInPolygon(const CGePoint* pts, std::size_t n, const CGePoint& p);
