#pragma once
// Bulge polylines of the polyline offset and the geometry of one of their segments.
// A segment runs from vertex A to vertex B; its shape is A's bulge: straight below
// 1e-5, otherwise tan(sweep / 4), positive counter-clockwise. The sweep tests and boxes
// hold for arcs of at most a half circle (|bulge| <= 1).

#include <cstddef>
#include <vector>

#include "app/cam/cam_types.h"

/// One polyline vertex: position and the bulge of the segment that starts here.
struct TBulgeVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;

  TPoint2d Pos() const { return {x, y}; }
};

/// A polyline: closed flag and its vertices; a closed one repeats no closing vertex.
struct TBulgePolyline {
  bool closed = false;
  std::vector<TBulgeVertex> vertices;

  std::size_t Size() const { return vertices.size(); }
  const TBulgeVertex& operator[](std::size_t i) const { return vertices[i]; }
  TBulgeVertex& operator[](std::size_t i) { return vertices[i]; }
  /// Segments: one per vertex pair, plus the closing one of a closed polyline.
  std::size_t SegmentCount() const {
    if (vertices.size() < 2) return 0;
    return closed ? vertices.size() : vertices.size() - 1;
  }
};

/// Axis-aligned box.
struct TBox {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;

  TBox Grown(double by) const { return {minX - by, minY - by, maxX + by, maxY + by}; }
};

/// Tolerances shared by every stage of the offset.
inline constexpr double kBulgeStraight = 1e-5;  // a smaller bulge is a straight segment
inline constexpr double kSameVertex = 1e-5;     // per axis: vertex merging, loop closing
inline constexpr double kOffsetEps = 1e-8;      // intersections, side tests, zero lengths

inline bool IsStraightBulge(double bulge) { return bulge > -kBulgeStraight && bulge < kBulgeStraight; }
inline bool IsStraight(const TBulgeVertex& v) { return IsStraightBulge(v.bulge); }

/// Circle of an arc segment.
struct TArcCircle {
  double radius = 0.0;
  TPoint2d centre;
};

/// Result of splitting a segment at a point.
struct TSplitResult {
  TBulgeVertex updatedStart;
  TBulgeVertex splitVertex;
};

/// Radius and centre of the arc A→B with A's bulge (the centre left of the chord for a
/// positive bulge). Coinciding ends give radius 0 and the centre on them.
TArcCircle ArcOfBulge(const TBulgeVertex& a, const TBulgeVertex& b);
/// Angle of p about c, atan2.
double AngleAbout(const TPoint2d& p, const TPoint2d& c);
/// Signed angle from a1 to a2 in (-π, π].
double AngleDelta(double a1, double a2);
/// An angle brought into 0..2π when it lies outside.
double NormalizeAngle(double a);
/// Start angle of p about c in 0..2π and the sweep 4·atan(bulge).
void ArcAngles(const TPoint2d& p, const TPoint2d& c, double bulge, double& start, double& sweep);
/// Whether t lies in the counter-clockwise range from s to e (tolerance in radians).
bool IsAngleInRange(double s, double e, double t, double tol);
/// Whether p lies between the rays from c through A and B in the arc's sense.
bool IsPointInArcSweep(const TPoint2d& c, const TPoint2d& a, const TPoint2d& b, double bulge, const TPoint2d& p);
/// Both coordinate differences strictly below tol.
inline bool SamePoint(const TPoint2d& p, const TPoint2d& q, double tol) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return dx < tol && dx > -tol && dy < tol && dy > -tol;
}
inline bool SamePoint(const TBulgeVertex& p, const TBulgeVertex& q, double tol) { return SamePoint(p.Pos(), q.Pos(), tol); }
/// Appends a copy of v, or only takes v's bulge onto the last vertex when v lies on it.
void AppendOrMerge(TBulgePolyline& poly, const TBulgeVertex& v, double tol);
/// i + 1, or 0 for the last vertex (also on open polylines).
inline std::size_t NextIndex(std::size_t i, const TBulgePolyline& poly) { return i + 1 >= poly.Size() ? 0 : i + 1; }
/// The two halves' vertices of the segment A→B cut at p (p is taken to lie on it).
TSplitResult SplitSegment(const TBulgeVertex& a, const TBulgeVertex& b, const TPoint2d& p);
/// Halfway along the segment.
TPoint2d SegmentMiddle(const TBulgeVertex& a, const TBulgeVertex& b);
/// A box holding the whole segment.
TBox SegmentBounds(const TBulgeVertex& a, const TBulgeVertex& b);
/// The point of the segment nearest to p.
TPoint2d NearestPointOnSegment(const TBulgeVertex& a, const TBulgeVertex& b, const TPoint2d& p);
double SegmentLength(const TBulgeVertex& a, const TBulgeVertex& b);
/// Sum over all segments, the closing one included.
double PolylineLength(const TBulgePolyline& poly);
