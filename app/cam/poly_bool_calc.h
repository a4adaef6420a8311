#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/poly_vertex.h"
#include "app/cam/point_in_contour.h"
#include "app/cam/poly_vertex.h"

class DVDrill;

/// Crossing types of a contour at an intersection point.
enum : int { IPT_OUT = 0, IPT_IN = 1, IPT_OUTCUT = 2, IPT_INCUT = 3, IPT_UNKNOWN = 4 };
/// Properties of the piece of a contour next to an intersection point.
enum : int { PIECE_IN = 0, PIECE_ON = 1, PIECE_OUT = 2, PIECE_UNSET = 3 };
/// Relation of two contours.
enum : int { REL_CROSS = 0, REL_FIRST_INSIDE = 1, REL_SECOND_INSIDE = 2, REL_SEPARATE = 3 };

/// One intersection point of two contours, classified on both.
struct CInterPoint {
  double x = 0.0;
  double y = 0.0;
  int nEdge1 = 0;  // the S1 edge holding the point
  int nEdge2 = 0;  // the S2 edge; 0 on the first vertex of an open S2
  int nEdgeCount1 = 1;
  int nEdgeCount2 = 1;
  int bAtVertex1 = 0;  // the point lies on the end vertex of its edge
  int bAtVertex2 = 0;
  int nType1 = IPT_UNKNOWN;  // S1 against S2
  int nType2 = IPT_UNKNOWN;  // S2 against S1
  int nBefore1 = PIECE_UNSET;
  int nAfter1 = PIECE_UNSET;
  int nBefore2 = PIECE_UNSET;
  int nAfter2 = PIECE_UNSET;
  int nOrder = 0;  // 1-based position in the list that holds this copy
  int bUsed = 0;

  TPoint2d Point() const { return {x, y}; }
};
using CInterPointList = std::vector<CInterPoint>;

/// The name of a crossing type in diagnostics: "OUT", "IN", "OUTCUT", "INCUT", "UNKNOWN".
const char* InterPointTypeName(int type);

/// Two contours S1 and S2 (own copies): their classified intersection points, their
/// relation and their union.
class CPolyBoolCalc {
 public:
  CPolyBoolCalc(const DVVertexList& vertices1, const DVVertexList& vertices2);
  /// Asks a constructor to borrow S2 instead of copying it.
  struct TBorrowSecond {};
  /// S1 taken over and S2 borrowed: vertices2 must outlive the calculator.
  CPolyBoolCalc(DVVertexList&& vertices1, const DVVertexList& vertices2, TBorrowSecond);
  CPolyBoolCalc(DVVertexList&& vertices1, const DVVertexList&& vertices2, TBorrowSecond) = delete;
  /// S1 the rectangle (left, top) → (right, top) → (right, bottom) → (left, bottom) →
  /// (left, top); S2 the drill's outline (a full circle as two half arcs).
  CPolyBoolCalc(const TBoundRect& rect, const DVDrill& drill);
  // The inside testers refer to the contours held here.
  CPolyBoolCalc(const CPolyBoolCalc&) = delete;
  CPolyBoolCalc& operator=(const CPolyBoolCalc&) = delete;

  /// The intersection points ordered along S2 with their types; the relation code
  /// (3 at once when S1 is open).
  int FindInterPoints(CInterPointList& points);
  /// Appends S2's vertices met walking S2 forward from one point to another.
  void CopyPathBetween(DVVertexList& loop, const CInterPoint& from, const CInterPoint& to) const;
  /// The relation from a classified point list.
  int ClassifyRelation(const CInterPointList& list) const;
  /// Appends a copy of vertex k + 1 of S1 (contour 1) or S2 (contour 0) unless it lies
  /// within 5e-4 of the loop's last vertex.
  void AppendVertexForward(DVVertexList& loop, int k, int contour) const;

  /// The union of two closed contours: 1 with the outline loops (the outer one first),
  /// 0 when they are separate, open or the trace failed.
  int Union(DVLoopList& loops, int& relation);
  /// The union as the splitters use it: 0 for an empty contour and for separate ones.
  int GetRelation(DVLoopList& result, int& relation);

  /// S1 as it was given (the calculations leave it unchanged); the calculator is done
  /// with afterwards.
  DVVertexList ReleaseFirst() { return std::move(m_s1); }

  bool IsFirstClosed() const { return m_bClosed1; }
  bool IsSecondClosed() const { return m_bClosed2; }

 private:
  friend class CLoopTracer;

  void Prepare(CInterPointList& a, CInterPointList& b) const;
  void CollectInterPoints(CInterPointList& points) const;
  void SnapInterPointsToVertices(CInterPointList& points) const;
  void SortInterPoints(const CInterPointList& points, CInterPointList& a, CInterPointList& b) const;
  void ClassifyInterPoints(CInterPointList& a, CInterPointList& b) const;
  void ClassifyAgainst(CInterPointList& list, CInterPointList& other, bool firstContour, bool& openStart,
                       bool& openEnd) const;
  void ApplyStretches(CInterPointList& list, bool firstContour, bool skipFirst, bool skipLast) const;
  double LengthAlongEdge(const DVVertexList& contour, int edge, const TPoint2d& p) const;
  int PieceProperty(const DVVertexList& contour, int edge, const TPoint2d& from, const TPoint2d& to,
                    const CInsideTester& other) const;
  const DVVertexList& Contour(bool first) const { return first ? m_s1 : m_s2; }
  /// Builds the edges and inside testers of both contours once.
  void PrepareTesters() const;
  const CInsideTester& Tester(bool first) const { return first ? *m_tester1 : *m_tester2; }

  DVVertexList m_s1;
  DVVertexList m_ownS2;      // S2 when the calculator holds it
  const DVVertexList& m_s2;  // m_ownS2, or the list lent to the calculator
  mutable std::optional<CInsideTester> m_tester1;
  mutable std::optional<CInsideTester> m_tester2;
  CInterPoint m_current;
  CInterPoint m_previous;
  int m_nPrevContour = 0;
  bool m_bClosed1 = false;
  bool m_bClosed2 = false;
};

/// Whether the vertices of contour a lie inside contour b: the first vertex not on b's
/// boundary decides (1 inside, 0 outside); -1 when all lie on it (counts as inside).
int IsContourInside(const DVVertexList& a, const DVVertexList& b);
/// Merges vertices closer than the tolerance and repairs arc centres; nonzero when changed.
int SimplifyLoop(DVVertexList& vertices, double tolerance);
/// SimplifyLoop for traced union loops: where merging short edges would take the loop
/// more than `pathError` from the traced path (beyond single splinters shorter than
/// `shortEdge`), the path there is thinned against the original vertices instead, so
/// that the error cannot add up along finely segmented outlines.
int SimplifyUnionLoop(DVVertexList& vertices, double shortEdge, double pathError);
/// A closed list of 4 or more vertices, or of 2 or 3 whose second is an arc vertex.
bool IsValidLoop(const DVVertexList& vertices);
