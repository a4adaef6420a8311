// Packed Hilbert-ordered box tree: three flat arrays, no node allocated on its own.
#include "app/cam/segment_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Builds a static box tree in flat arrays and answers box searches from it. The constructor sizes
// every level, AddBox fills the leaves, and Build sorts them and appends parents up to the root;
// searches come after that. m_pos is the shared write cursor, and like m_levelBounds it counts
// doubles, four to a box. For 40 items the levels hold 40, 3 and 1 nodes, so the bounds are 160,
// 172 and 176. The loop runs at least once, so even a single item gets a root above it.
CSegmentIndex::CSegmentIndex(std::uint64_t itemCount) : m_itemCount(itemCount) {
  const double inf = std::numeric_limits<double>::infinity();
  m_bounds = {inf, inf, -inf, -inf};
  if (itemCount == 0) return;
  std::uint64_t count = itemCount;
  m_nodeCount = count;
  m_levelBounds.push_back(4 * m_nodeCount);
  do {
    count = (count + kNodeSize - 1) / kNodeSize;
    m_nodeCount += count;
    m_levelBounds.push_back(4 * m_nodeCount);
  } while (count != 1);
  m_boxes.assign(4 * m_nodeCount, 0.0);
  m_indices.assign(m_nodeCount, 0);
}

// Must be called exactly itemCount times before Build, which writes the first parent wherever
// m_pos stands. Item numbers follow from m_pos, and the overall bounds grow here because Build
// scales the curve to them.
void CSegmentIndex::AddBox(double minX, double minY, double maxX, double maxY) {
  m_indices[m_pos / 4] = m_pos / 4;
  m_boxes[m_pos++] = minX;
  m_boxes[m_pos++] = minY;
  m_boxes[m_pos++] = maxX;
  m_boxes[m_pos++] = maxY;
  m_bounds.minX = std::min(m_bounds.minX, minX);
  m_bounds.minY = std::min(m_bounds.minY, minY);
  m_bounds.maxX = std::max(m_bounds.maxX, maxX);
  m_bounds.maxY = std::max(m_bounds.maxY, maxY);
}

// The position counts boxes, unlike m_pos, which counts doubles.
TBox CSegmentIndex::BoxAt(std::uint64_t position) const {
  const double* b = &m_boxes[4 * position];
  return {b[0], b[1], b[2], b[3]};
}

// The curve key, box and item number of a leaf must move together, or a search would report the
// wrong item.
void CSegmentIndex::SwapItems(std::vector<std::uint32_t>& values, std::int64_t i, std::int64_t j) {
  const auto a = static_cast<std::size_t>(i);
  const auto b = static_cast<std::size_t>(j);
  std::swap(values[a], values[b]);
  for (std::size_t k = 0; k < 4; ++k) std::swap(m_boxes[4 * a + k], m_boxes[4 * b + k]);
  std::swap(m_indices[a], m_indices[b]);
}

// Hoare partitioning that stops once a range lies within one group of 16: the order
// inside a leaf node does not matter to the tree, so it is left as partitioning left it.
void CSegmentIndex::Sort(std::vector<std::uint32_t>& values, std::int64_t left, std::int64_t right) {
  const auto nodeSize = static_cast<std::int64_t>(kNodeSize);
  // Positions 0 to 39 span groups 0 to 2 and are split; 16 to 31 lie in one group and are left
  // alone.
  while (left / nodeSize < right / nodeSize) {
    // The midpoint rounds down, so j ends below right and both parts are smaller than the range.
    const std::uint32_t pivot = values[static_cast<std::size_t>((left + right) / 2)];
    std::int64_t i = left - 1;
    std::int64_t j = right + 1;
    for (;;) {
      do ++i;
      while (values[static_cast<std::size_t>(i)] < pivot);
      do --j;
      while (values[static_cast<std::size_t>(j)] > pivot);
      if (i >= j) break;
      SwapItems(values, i, j);
    }
    // Recurse into the left part and loop on the right one.
    Sort(values, left, j);
    left = j + 1;
  }
}

void CSegmentIndex::Build() {
  if (m_itemCount == 0) return;
  // One leaf group needs no sorting: its parent is the root, and its box is the overall bounds.
  if (m_itemCount <= kNodeSize) {
    m_indices[m_pos / 4] = 0;
    m_boxes[m_pos++] = m_bounds.minX;
    m_boxes[m_pos++] = m_bounds.minY;
    m_boxes[m_pos++] = m_bounds.maxX;
    m_boxes[m_pos++] = m_bounds.maxY;
    return;
  }
  const double width = m_bounds.maxX - m_bounds.minX;
  const double height = m_bounds.maxY - m_bounds.minY;
  std::vector<std::uint32_t> values(m_itemCount);
  for (std::uint64_t i = 0; i < m_itemCount; ++i) {
    const double* b = &m_boxes[4 * i];
    const double cx = (b[0] + b[2]) / 2;
    const double cy = (b[1] + b[3]) / 2;
    // Scales the box centre to a 16-bit cell: 25 in a range of 0 to 100 gives floor(16383.75) =
    // 16383. A flat extent would divide by zero, so it uses cell 0.
    const auto hx = width > 0 ? static_cast<std::uint32_t>(std::floor(65535 * (cx - m_bounds.minX) / width)) : 0u;
    const auto hy = height > 0 ? static_cast<std::uint32_t>(std::floor(65535 * (cy - m_bounds.minY) / height)) : 0u;
    values[i] = HilbertIndex(hx, hy);
  }
  Sort(values, 0, static_cast<std::int64_t>(m_itemCount) - 1);

  std::uint64_t pos = 0;
  // pos reads children while m_pos appends their parents behind them, so each finished level
  // becomes the next one's input. The root level is left out because it has no parent.
  for (std::size_t level = 0; level + 1 < m_levelBounds.size(); ++level) {
    const std::uint64_t end = m_levelBounds[level];
    while (pos < end) {
      const std::uint64_t first = pos;
      TBox box{m_boxes[pos], m_boxes[pos + 1], m_boxes[pos + 2], m_boxes[pos + 3]};
      pos += 4;
      // The last group of a level may hold fewer than 16 children and must not run into the next
      // level.
      for (std::uint64_t k = 1; k < kNodeSize && pos < end; ++k, pos += 4) {
        box.minX = std::min(box.minX, m_boxes[pos]);
        box.minY = std::min(box.minY, m_boxes[pos + 1]);
        box.maxX = std::max(box.maxX, m_boxes[pos + 2]);
        box.maxY = std::max(box.maxY, m_boxes[pos + 3]);
      }
      // A parent stores the offset of its first child in doubles, where a leaf stores an item
      // number. With 40 items the three parents store 0, 64 and 128, and the root stores 160.
      m_indices[m_pos / 4] = first;
      m_boxes[m_pos++] = box.minX;
      m_boxes[m_pos++] = box.minY;
      m_boxes[m_pos++] = box.maxX;
      m_boxes[m_pos++] = box.maxY;
    }
  }
}

void CSegmentIndex::Search(const TBox& box, std::vector<std::uint64_t>& results,
                           std::vector<std::uint64_t>& stack) const {
  results.clear();
  // Returning true keeps the traversal going until every match is collected.
  SearchWith(box, [&results](std::uint64_t i) {
    results.push_back(i);
    return true;
  }, stack);
}

CSegmentIndex IndexPolylineSegments(const TBulgePolyline& poly) {
  const std::size_t n = poly.Size();
  CSegmentIndex index(poly.SegmentCount());
  // Writing i + 1 < n avoids the wrap of n - 1 when the polyline is empty.
  for (std::size_t i = 0; i + 1 < n; ++i) index.AddBox(SegmentBounds(poly[i], poly[i + 1]));
  if (poly.closed && n >= 2) index.AddBox(SegmentBounds(poly[n - 1], poly[0]));
  index.Build();
  return index;
}

// Walks the quadrants from the top bit down; in the lower-left and lower-right quadrants
// the rest of the curve runs transposed (and mirrored on the right), so the coordinates
// are turned before the next bit is read.
std::uint32_t HilbertIndex(std::uint32_t x, std::uint32_t y) {
  std::uint32_t d = 0;
  for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) ? 1u : 0u;
    const std::uint32_t ry = (y & s) ? 1u : 0u;
    // The quadrant's digit is 0 for (0,0), 1 for (0,1), 2 for (1,1) and 3 for (1,0), times the s²
    // cells in a quadrant. Cell (1,0) is swapped 15 times, reaches the last bit as (0,1) and gets
    // 1.
    d += s * s * ((3u * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        // Subtracting from 0xFFFF flips all 16 bits; those already read no longer matter.
        x = 0xFFFFu - x;
        y = 0xFFFFu - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}
