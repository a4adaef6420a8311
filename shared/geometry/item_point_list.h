#pragma once

#include <cstdint>
#include <memory>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"

/// A point that can sit in a list, with a tag and a value (z, or a parameter such
/// as the distance along an entity).
class CItemPoint : public CQvObject, public CGePoint {
 public:
  CItemPoint(double px, double py, double z = 0.0) : CGePoint(px, py), value(z) {}
  explicit CItemPoint(const CGePoint& p) : CGePoint(p) {}
  /// Copies x, y, tag and value.
  CItemPoint(const CItemPoint& o) : CQvObject(), CGePoint(o), tag(o.tag), value(o.value) {}
  CItemPoint& operator=(const CItemPoint&) = delete;

  CItemPoint* NextPoint() const { return static_cast<CItemPoint*>(Next()); }

  std::int64_t tag = 0;
  double value = 0.0;
};

/// Sort callback for point items: by value, ascending.
int CompareItemValue(const CQvObject* a, const CQvObject* b);

/// One square cell of a point list's grid, holding copies of its points.
class CItemPointCell : public CQvList {
 public:
  void AppendCopy(const CItemPoint& p);
  CItemPoint* First() const { return static_cast<CItemPoint*>(Head()); }

  std::int64_t pointCount = 0;
  std::int64_t column = 0;
  std::int64_t row = 0;
  GxExtents box;
  CGePoint centre;
  double value = 0.0;  // value of the point nearest the centre, 0 when none
};

/// Point list with extents and an optional square-cell grid for fast lookup.
class CItemPointList : public CQvList {
 public:
  CItemPointList() = default;
  ~CItemPointList();

  CItemPoint* First() const { return static_cast<CItemPoint*>(Head()); }

  CItemPoint* Add(const CGePoint& p);
  CItemPoint* AddXYZ(double x, double y, double z);
  void UpdateExtents();
  void Rotate(double angle);
  void Clear();
  /// Builds the grid of cell size s over the (current) extents; false leaves any
  /// previous grid in place.
  bool BuildGrid(double s);
  CItemPointCell* GetCell(std::int64_t i) const;
  /// First item strictly within t of q in x and y, through the grid when built.
  CItemPoint* FindNear(const CGePoint& q, double t) const;
  /// Sorts by value and drops repeated values; true when more than two remain.
  bool SortUniqueByValue();

  std::int64_t pointCount = 0;
  GxExtents extents;
  GxExtents gridBox;
  double cellSize = 0.0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  std::int64_t cellCount = 0;
  std::int64_t valuedCells = 0;

 private:
  std::unique_ptr<CItemPointCell[]> m_cells;
};
