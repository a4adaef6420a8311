#pragma once
// A static packed bounding-box tree over segment boxes. Boxes are added first, the tree
// is built once, then it only answers box searches. Leaves are ordered along a Hilbert
// curve and every node holds up to 16 children; the search order is part of the
// contract, because the offset slicer takes the order of its crossings from it.

#include <cstdint>
#include <vector>

#include "app/cam/bulge_polyline.h"

class CSegmentIndex {
 public:
  static constexpr std::uint64_t kNodeSize = 16;

  /// Room for itemCount boxes (0 gives an index that finds nothing).
  explicit CSegmentIndex(std::uint64_t itemCount);

  /// Adds the next item; its index is the order of adding.
  void AddBox(double minX, double minY, double maxX, double maxY);
  void AddBox(const TBox& b) { AddBox(b.minX, b.minY, b.maxX, b.maxY); }
  /// Orders the items and adds the upper nodes; once, after the last AddBox.
  void Build();

  /// Indices of the items whose boxes meet the search box (touching counts), in search
  /// order. The stack is the caller's, reused between searches.
  void Search(const TBox& box, std::vector<std::uint64_t>& results, std::vector<std::uint64_t>& stack) const;
  /// The same traversal; the visitor returns false to stop at once.
  template <class Visitor>
  void SearchWith(const TBox& box, Visitor&& visitor, std::vector<std::uint64_t>& stack) const;

  std::uint64_t ItemCount() const { return m_itemCount; }
  std::uint64_t NodeCount() const { return m_nodeCount; }
  std::size_t LevelCount() const { return m_levelBounds.size(); }
  /// Item index and box of the leaf at a storage position (0 .. itemCount-1).
  std::uint64_t ItemAt(std::uint64_t position) const { return m_indices[position]; }
  TBox BoxAt(std::uint64_t position) const;
  const TBox& Bounds() const { return m_bounds; }

 private:
  void Sort(std::vector<std::uint32_t>& values, std::int64_t left, std::int64_t right);
  void SwapItems(std::vector<std::uint32_t>& values, std::int64_t i, std::int64_t j);

  std::uint64_t m_itemCount = 0;
  std::uint64_t m_nodeCount = 0;
  std::vector<std::uint64_t> m_levelBounds;
  std::vector<double> m_boxes;
  std::vector<std::uint64_t> m_indices;
  std::uint64_t m_pos = 0;
  TBox m_bounds;
};

/// The index of a polyline's segments: item i is segment i (the closing one last).
CSegmentIndex IndexPolylineSegments(const TBulgePolyline& poly);

/// Position of the cell (x, y), 0..65535 each, along the order-16 Hilbert curve that
/// starts at (0, 0), runs through (1, 0) and ends at (65535, 0).
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y);

template <class Visitor>
void CSegmentIndex::SearchWith(const TBox& q, Visitor&& visitor, std::vector<std::uint64_t>& stack) const {
  stack.clear();
  if (m_itemCount == 0) return;
  std::uint64_t node = 4 * m_nodeCount - 4;
  std::uint64_t level = m_levelBounds.size() - 1;
  const std::uint64_t leafEnd = 4 * m_itemCount;
  for (;;) {
    const std::uint64_t groupEnd = node + 4 * kNodeSize;
    const std::uint64_t end = groupEnd < m_levelBounds[level] ? groupEnd : m_levelBounds[level];
    for (std::uint64_t p = node; p < end; p += 4) {
      if (q.maxX < m_boxes[p] || q.maxY < m_boxes[p + 1] || q.minX > m_boxes[p + 2] || q.minY > m_boxes[p + 3]) {
        continue;
      }
      const std::uint64_t index = m_indices[p / 4];
      if (node < leafEnd) {
        if (!visitor(index)) return;
      } else {
        // The last child pushed is searched first.
        stack.push_back(index);
        stack.push_back(level - 1);
      }
    }
    if (stack.size() < 2) return;
    level = stack.back();
    stack.pop_back();
    node = stack.back();
    stack.pop_back();
  }
}
