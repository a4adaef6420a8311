#pragma once

#include "app/cam/edge.h"
#include "app/cam/shared_ptr_s.h"

/// One candidate intersection point with its position class on each edge:
/// 0 on the edge, 1 on the segment's line beyond its end, 2 before its start,
/// 3 on the arc's circle outside the arc, 4 not classified.
struct TInterPoint {
  int posRel1 = 4;
  int posRel2 = 4;
  double x = 0.0;
  double y = 0.0;

  TPoint2d Point() const { return {x, y}; }
};

/// 1 when the point lies on both edges.
inline int IsOnBothPieces(const TInterPoint& p) { return p.posRel1 == 0 && p.posRel2 == 0 ? 1 : 0; }

/// Intersects two contour edges (segment, arc or full circle) and classifies each
/// candidate point on both. Doubles first; a point that doubles cannot classify makes
/// it compute again with GMP multi-precision numbers.
class CInterCurve {
 public:
  CInterCurve() = default;
  /// Perform at once with the tolerance 1e-6.
  CInterCurve(const shared_ptr_s<CEdge>& edge1, const shared_ptr_s<CEdge>& edge2, int skipEndContact);

  /// False for an invalid edge (nothing stored or computed). With myCompute 0 only
  /// stores the edges.
  bool Perform(const shared_ptr_s<CEdge>& edge1, const shared_ptr_s<CEdge>& edge2, int skipEndContact, double tol);
  /// The same on edges the caller keeps alive for the life of this object.
  bool Perform(const CEdge& edge1, const CEdge& edge2, int skipEndContact, double tol);
  /// Perform on the segments s1 -> e1 and s2 -> e2 without edge objects, where doubles
  /// classify the point: then the same points and classes as Perform, and true. False
  /// (nothing to read) where Perform would need its multi-precision pass.
  bool PerformSegments(const TPoint2d& s1, const TPoint2d& e1, const TPoint2d& s2, const TPoint2d& e2, double tol);
  bool CalcNbPoints(int skipEndContact, double tol);
  /// The candidate taken as the joint between edge 1 and edge 2.
  const TInterPoint& ChooseJoint(bool useDistance) const;
  /// Direction of edge 2 at its start minus that of edge 1 at its end.
  double TurnAngle() const;

  shared_ptr_s<CEdge> myEdge1;
  shared_ptr_s<CEdge> myEdge2;
  int myIsDone = 0;
  int myNbPoints = 0;
  int myNbInnerPoints = 0;
  TInterPoint myPoints[2];
  TInterPoint myInnerPoints[2];
  int myConnType = 0;
  int myCompute = 1;
  int myLog = 1;
  /// 1 when the last computation needed the multi-precision pass.
  int myExactPass = 0;

 private:
  /// The common end of both Perform calls: counts the points unless told not to.
  bool Compute(int skipEndContact, double tol);
  enum class Pass { Done, Retry, Failed };
  Pass RunPass(int skipEndContact, double tol, bool exact, double arcTol);
  Pass LineLine(double tol, bool exact);
  Pass LineLine(const CSegment& s1, const CSegment& s2, double tol, bool exact);
  void CollectInnerPoints();
  Pass LineCircle(int skipEndContact, double tol, bool exact, double arcTol, bool lineFirst);
  Pass CircleCircle(int skipEndContact, double tol, bool exact, double arcTol);
  void SameCircleEnds(const CCircArc& a, const CCircArc& b, double tol);
  void AddCandidate(const TPoint2d& p, int rel1, int rel2);
  Pass Unclassified(bool exact, TInterPoint& record, bool firstIsCircle, bool secondIsCircle, int failedSide,
                    const char* message);

  const CEdge* m_e1 = nullptr;
  const CEdge* m_e2 = nullptr;
};
