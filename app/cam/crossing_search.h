#pragma once
// Crossing searches of the offset slicer: where a raw offset crosses itself, where it
// crosses the dual raw offset of an open contour, and where it meets the circles about
// the ends of an open source. Each returns its records in a fixed order, because the
// slicer takes the order of its slices from them.

#include <cstdint>
#include <vector>

#include "app/cam/bulge_polyline.h"
#include "app/cam/segment_index.h"

struct TCrossing {
  std::uint64_t segment1 = 0;
  std::uint64_t segment2 = 0;
  TPoint2d point;
};

struct TOverlap {
  std::uint64_t segment1 = 0;
  std::uint64_t segment2 = 0;
  TPoint2d point1;
  TPoint2d point2;
};

struct TCrossingSet {
  std::vector<TCrossing> crossings;
  std::vector<TOverlap> overlaps;
};

/// A crossing of a segment with an end circle.
struct TEndCircleCrossing {
  std::uint64_t segment = 0;
  TPoint2d point;
};

/// 64-bit FNV-1a hash of an index over its 8 bytes, least significant byte first.
std::uint64_t HashSegmentIndex(std::uint64_t index);

/// Crossings of consecutive segments (both indices refer to the polyline).
void FindAdjacentCrossings(const TBulgePolyline& poly, std::vector<TCrossing>& crossings);
/// Crossings of segments that are not neighbours, each pair once.
void FindFarCrossings(const TBulgePolyline& poly, const CSegmentIndex& index, std::vector<TCrossing>& crossings);
/// Crossings of p1 with p2: segment1 refers to p1, segment2 to p2.
TCrossingSet FindCrossings(const TBulgePolyline& p1, const TBulgePolyline& p2, const CSegmentIndex& index1);
/// Where the polyline meets the circle of radius |distance| about centre.
void FindEndCircleCrossings(const TBulgePolyline& poly, double distance, const TPoint2d& centre,
                            const CSegmentIndex& index, std::vector<TEndCircleCrossing>& records);
