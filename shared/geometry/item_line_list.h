#pragma once

#include <cstdint>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/util/qv_list.h"

class CGePolyline;

/// A segment that can sit in a list, with the creator's 64-bit value.
class CItemLine : public CQvObject, public CGeLine {
 public:
  CItemLine(const CGePoint& a, const CGePoint& b, std::int64_t user = 0) : CGeLine(a, b), userValue(user) {}
  CItemLine(const CGeLine& seg, std::int64_t user = 0) : CGeLine(seg), userValue(user) {}

  CItemLine* NextLine() const { return static_cast<CItemLine*>(Next()); }

  std::int64_t userValue = 0;
};

/// Unordered bag of segments: hatch boundaries and pieces, contour pieces to chain.
class CItemLineList : public CQvList {
 public:
  CItemLine* First() const { return static_cast<CItemLine*>(Head()); }

  CItemLine* AddSegment(double x1, double y1, double x2, double y2, std::int64_t user = 0);
  CItemLine* AddLine(const CGePoint& a, const CGePoint& b, std::int64_t user = 0);
  /// The four box edges, clockwise from the lower-left corner up the left side.
  void AddBoxEdges(const GxExtents& box);
  /// Box over every end point; all zero for an empty list.
  void GetExtents(GxExtents& out) const;
  void RotateAboutOrigin(double angle);
  /// Joins items end to end into `list` (appended to what it holds), deleting each
  /// item used. True when items are left over, so a caller traces all contours by
  /// calling again with a fresh list while the result is true.
  bool ChainToPolyline(double t, CGePolyline& list, std::uint64_t* count = nullptr);
};
