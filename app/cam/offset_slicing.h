#pragma once
// Second and third stage of the polyline offset: the raw offset cut at its crossings
// into open slices, only the slices that keep the full distance from the source
// retained, and the retained slices stitched end to start into result polylines.

#include <cstdint>
#include <limits>
#include <vector>

#include "app/cam/bulge_polyline.h"
#include "app/cam/segment_index.h"

/// A retained piece of the raw offset and the raw segment it starts on.
struct TOffsetSlice {
  /// All bits set for a slice that is the whole raw offset.
  static constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t startSegment = 0;
  TBulgePolyline polyline;  // always open
};

/// Whether p lies strictly farther than |distance| - 1e-4 from every source segment.
/// The stack is the caller's for the index searches, reused by a run of tests.
bool IsOffsetPointValid(const TBulgePolyline& source, double distance, const CSegmentIndex& sourceIndex,
                        const TPoint2d& p, std::vector<std::uint64_t>& stack);
/// Whether the piece A→B (shape from A's bulge) touches or crosses the source; the
/// stack as above.
bool SegmentCrossesSource(const TBulgePolyline& source, const CSegmentIndex& sourceIndex, const TBulgeVertex& a,
                          const TBulgeVertex& b, std::vector<std::uint64_t>& stack);

std::vector<TOffsetSlice> SliceClosedOffset(const TBulgePolyline& source, const TBulgePolyline& raw, double distance);
/// dual is the raw offset at -distance.
std::vector<TOffsetSlice> SliceOpenOffset(const TBulgePolyline& source, const TBulgePolyline& raw,
                                          const TBulgePolyline& dual, double distance);

/// Joins slices whose ends meet within t into polylines, in the order they complete.
/// maxIndex is the raw offset's vertex count minus 1.
std::vector<TBulgePolyline> StitchSlices(const std::vector<TOffsetSlice>& slices, bool closed, std::uint64_t maxIndex,
                                         double t);
