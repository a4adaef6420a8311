#pragma once
// Spatial lookups of the block splitter, so that its steps find the contour ends and the
// blocks near a point instead of scanning every contour or block.
//
// Both indexes answer with a superset: every item that can match is returned, in
// ascending order, and the caller applies its exact test to each. So a split made with
// them places the same contours in the same order as a split that scans.

#include <cstdint>
#include <vector>

#include "app/cam/cam_types.h"

namespace split_index {

/// Points of numbered items (contour ends) in square cells of a fixed size.
class CPointGrid {
 public:
  /// `cell` should be at least twice the reach of the queries; any positive size works.
  explicit CPointGrid(double cell);

  /// Registers a point of item `item`; an item may have several points.
  void Add(const TPoint2d& p, int item);
  /// The items with a point that may lie within `reach` of p, ascending and unique.
  void Near(const TPoint2d& p, double reach, std::vector<int>& items);
  /// The same without sorting points in first: several threads may look up at once.
  void Near(const TPoint2d& p, double reach, std::vector<int>& items) const;
  /// Sorts the points added since into the sorted list once they are many.
  void Settle();
  bool IsEmpty() const { return m_sorted.empty() && m_recent.empty(); }

 private:
  struct TEntry {
    std::int64_t iy, ix;
    int item;
  };
  std::int64_t Cell(double v) const;

  double m_fCell;
  // Sorted by row, then column: one search finds a row's run of cells. Built once and
  // searched often, it costs far less than a hash map of per-cell lists.
  std::vector<TEntry> m_sorted;
  std::vector<TEntry> m_recent;  // added after the last sort, searched one by one
};

/// A point of a numbered item, for PointsMayMeet.
struct TItemPoint {
  double x, y;
  int item;
};

/// False only when no two points of different items lie within `reach` of each other;
/// reorders `points`. A point that is not finite, or points crowded so that the check
/// would not be cheap, give true: the caller then makes its exact tests.
bool PointsMayMeet(std::vector<TItemPoint>& points, double reach);

/// Rectangles of numbered items (blocks) in cells: which rectangles may hold a point.
class CRectGrid {
 public:
  /// Rectangles in item order; each is registered enlarged by ex in X and ey in Y.
  CRectGrid(const std::vector<TBoundRect>& rects, double ex, double ey);

  /// The items whose enlarged rectangle may hold p, ascending.
  const std::vector<int>& Holding(const TPoint2d& p) const;

 private:
  bool CellOf(const TPoint2d& p, std::int64_t& ix, std::int64_t& iy) const;

  double m_fOriginX = 0, m_fOriginY = 0, m_fCellX = 1, m_fCellY = 1;
  std::int64_t m_nColumns = 0, m_nRows = 0;
  std::vector<std::vector<int>> m_cells;
  std::vector<int> m_all;  // for points no cell holds (outside, not finite): every item
};

}  // namespace split_index
