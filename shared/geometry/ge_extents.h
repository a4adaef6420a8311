#pragma once

#include "shared/geometry/ge_point.h"

class CQvStream;
struct CGeLine;
struct CGeArc;
struct GxInsertXform;
class CGePolyline;
class CGeVertex;

/// Axis-parallel box; all four fields 0 is the empty box (no extents yet). Editing
/// operations do not normalise unless they say so.
struct GxExtents {
  double xMin = 0.0;
  double yMin = 0.0;
  double xMax = 0.0;
  double yMax = 0.0;

  friend constexpr bool operator==(const GxExtents&, const GxExtents&) = default;

  bool IsEmpty() const { return xMin == 0.0 && yMin == 0.0 && xMax == 0.0 && yMax == 0.0; }
  double Width() const { return xMax - xMin; }
  double Height() const { return yMax - yMin; }
  CGePoint Centre() const { return {(xMin + xMax) / 2, (yMin + yMax) / 2}; }

  void SetFrom3Points(const CGePoint& a, const CGePoint& b, const CGePoint& c);
  void SetAroundPoint(const CGePoint& p, double half);
  void SetCentreSize(const CGePoint& c, double w, double h);
  bool SetXMax(double v);
  bool SetYMax(double v);
  bool SetXMin(double v, bool keepSize);
  bool SetYMin(double v, bool keepSize);
  bool SetWidth(double s, bool aboutCentre);
  bool SetHeight(double s, bool aboutCentre);
  void Normalize();
  void MoveCentreTo(const CGePoint& p);
  void ScaleAboutCenter(double f);
  /// (xmin,ymin), (xmin,ymax), (xmax,ymax), (xmax,ymin).
  void GetCorners(CGePoint out[4]) const;
  /// Corners and edge midpoints, clockwise from the lower-left corner.
  void GetGripPoints(CGePoint out[8]) const;
  double GetDiagonal() const;
  /// Width / height, 1e9 when the height is not positive.
  double GetAspect() const;
  bool ContainsStrictly(const GxExtents& other) const;
  /// True when `inner` lies in the box; touching edges count.
  bool Contains(const GxExtents& inner) const {
    return inner.xMin >= xMin && inner.xMax <= xMax && inner.yMin >= yMin && inner.yMax <= yMax;
  }
  /// True when the boxes share a point; touching edges count.
  bool Overlaps(const GxExtents& other) const {
    return other.xMin <= xMax && other.xMax >= xMin && other.yMin <= yMax && other.yMax >= yMin;
  }
  /// Widens the box to take in the point; the box must already hold a point
  /// (an empty box is not skipped).
  void Grow(const CGePoint& p) {
    if (p.x < xMin) xMin = p.x;
    if (p.y < yMin) yMin = p.y;
    if (p.x > xMax) xMax = p.x;
    if (p.y > yMax) yMax = p.y;
  }
  /// Widens the box to take in another box; neither may be empty.
  void Grow(const GxExtents& other) {
    if (other.xMin < xMin) xMin = other.xMin;
    if (other.yMin < yMin) yMin = other.yMin;
    if (other.xMax > xMax) xMax = other.xMax;
    if (other.yMax > yMax) yMax = other.yMax;
  }
  /// True when the point lies inside the box, not on its outline.
  bool ContainsPointStrictly(const CGePoint& p) const {
    return p.x > xMin && p.x < xMax && p.y > yMin && p.y < yMax;
  }
  bool IsOutsideWithMargin(const CGePoint& p, double margin) const;
  /// True when the segment touches the box outline (an axis-parallel segment inside counts).
  bool HitSegment(const CGeLine& seg) const;
  /// CGeArc::HitRect with the quick test.
  bool HitArc(const CGeArc& arc) const;
  /// True when a segment of the list touches the box; the outputs receive the
  /// touching segment's vertices unless one of them lies strictly inside.
  bool HitPolyline(const CGePolyline& list, CGeVertex** a = nullptr, CGeVertex** b = nullptr) const;
  /// The box as a closed four-vertex list.
  void ToPolyline(CGePolyline& list) const;
  /// Box of the four corners carried through the chain.
  void TransformByInserts(const GxInsertXform* chain, GxExtents& out) const;

  /// The 32-byte record: x min, y min, x max, y max as doubles. True when the
  /// stream's error flag is clear afterwards; fields not read are 0.
  bool ReadFrom(CQvStream& stream);
  bool WriteTo(CQvStream& stream) const;
};
