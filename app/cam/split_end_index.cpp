#include "app/cam/split_end_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace split_index {

namespace {

// Cell numbers far beyond any board stay in range; points that far out share cells,
// which only costs lookups, never a missed item.
constexpr double kCellLimit = 1e15;
// Rectangle grids larger than this get coarser cells.
constexpr double kMostRectCells = 4e6;

// Registration margin over the callers' own margins: their comparisons round, so an
// item is registered a little wider than it reaches.
double Slack(double v) { return 1e-7 + 1e-9 * std::fabs(v); }

}  // namespace

CPointGrid::CPointGrid(double cell) : m_fCell(cell > 0 && std::isfinite(cell) ? cell : 1.0) {}

std::int64_t CPointGrid::Cell(double v) const {
  const double c = std::floor(v / m_fCell);
  if (!(c > -kCellLimit)) return static_cast<std::int64_t>(-kCellLimit);  // also NaN
  if (c > kCellLimit) return static_cast<std::int64_t>(kCellLimit);
  return static_cast<std::int64_t>(c);
}

void CPointGrid::Add(const TPoint2d& p, int item) { m_recent.push_back({Cell(p.y), Cell(p.x), item}); }

void CPointGrid::Settle() {
  // Points added between lookups (contours joined or moved) are few: they are searched
  // one by one until they outnumber the square root of the sorted ones.
  if (m_recent.size() <= 16 || m_recent.size() * m_recent.size() <= m_sorted.size()) return;
  auto before = [](const TEntry& a, const TEntry& b) { return a.iy < b.iy || (a.iy == b.iy && a.ix < b.ix); };
  std::sort(m_recent.begin(), m_recent.end(), before);
  const std::size_t sorted = m_sorted.size();
  m_sorted.insert(m_sorted.end(), m_recent.begin(), m_recent.end());
  std::inplace_merge(m_sorted.begin(), m_sorted.begin() + static_cast<std::ptrdiff_t>(sorted), m_sorted.end(), before);
  m_recent.clear();
}

void CPointGrid::Near(const TPoint2d& p, double reach, std::vector<int>& items) {
  Settle();
  static_cast<const CPointGrid&>(*this).Near(p, reach, items);
}

void CPointGrid::Near(const TPoint2d& p, double reach, std::vector<int>& items) const {
  items.clear();
  const double r = reach + Slack(p.x) + Slack(p.y);
  const std::int64_t x0 = Cell(p.x - r), x1 = Cell(p.x + r);
  const std::int64_t y0 = Cell(p.y - r), y1 = Cell(p.y + r);
  auto collect = [&](const std::vector<TEntry>& entries) {
    for (const TEntry& e : entries) {
      if (e.iy >= y0 && e.iy <= y1 && e.ix >= x0 && e.ix <= x1) items.push_back(e.item);
    }
  };
  if (static_cast<std::uint64_t>(y1 - y0) >= m_sorted.size()) {
    collect(m_sorted);  // a reach of more rows than points: one pass is cheaper
  } else {
    for (std::int64_t iy = y0; iy <= y1; ++iy) {
      auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), iy, [x0](const TEntry& e, std::int64_t row) {
        return e.iy < row || (e.iy == row && e.ix < x0);
      });
      for (; at != m_sorted.end() && at->iy == iy && at->ix <= x1; ++at) items.push_back(at->item);
    }
  }
  collect(m_recent);
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

bool PointsMayMeet(std::vector<TItemPoint>& points, double reach) {
  for (const TItemPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
  }
  std::sort(points.begin(), points.end(), [](const TItemPoint& a, const TItemPoint& b) { return a.x < b.x; });
  // A sweep in x: only the points that follow within the reach are compared. Many
  // points on one x (a column of track ends) would make it quadratic, so past a budget
  // of comparisons it gives up and answers "may".
  std::size_t budget = 8 * points.size() + 64;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TItemPoint& a = points[i];
    const double r = reach + Slack(a.x) + Slack(a.y);
    for (std::size_t j = i + 1; j < points.size() && points[j].x - a.x <= r; ++j) {
      if (budget-- == 0) return true;
      if (points[j].item != a.item && std::fabs(points[j].y - a.y) <= r) return true;
    }
  }
  return false;
}

CRectGrid::CRectGrid(const std::vector<TBoundRect>& rects, double ex, double ey) {
  if (rects.empty()) return;
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  std::vector<double> widths, heights;
  std::vector<TBoundRect> grown;
  grown.reserve(rects.size());
  for (const TBoundRect& r : rects) {
    TBoundRect g;
    g.fMinX = r.fMinX - ex - Slack(r.fMinX);
    g.fMaxX = r.fMaxX + ex + Slack(r.fMaxX);
    g.fMinY = r.fMinY - ey - Slack(r.fMinY);
    g.fMaxY = r.fMaxY + ey + Slack(r.fMaxY);
    grown.push_back(g);
    minX = std::min(minX, g.fMinX), maxX = std::max(maxX, g.fMaxX);
    minY = std::min(minY, g.fMinY), maxY = std::max(maxY, g.fMaxY);
    widths.push_back(g.fMaxX - g.fMinX);
    heights.push_back(g.fMaxY - g.fMinY);
  }
  m_all.resize(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i) m_all[i] = static_cast<int>(i);
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return;
  std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
  std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
  m_fCellX = std::max(widths[widths.size() / 2], 1e-6);
  m_fCellY = std::max(heights[heights.size() / 2], 1e-6);
  double columns = std::floor((maxX - minX) / m_fCellX) + 1;
  double rows = std::floor((maxY - minY) / m_fCellY) + 1;
  if (columns * rows > kMostRectCells) {
    const double grow = std::sqrt(columns * rows / kMostRectCells) * 1.01;
    m_fCellX *= grow, m_fCellY *= grow;
    columns = std::floor((maxX - minX) / m_fCellX) + 1;
    rows = std::floor((maxY - minY) / m_fCellY) + 1;
  }
  m_fOriginX = minX;
  m_fOriginY = minY;
  m_nColumns = static_cast<std::int64_t>(columns);
  m_nRows = static_cast<std::int64_t>(rows);
  m_cells.assign(static_cast<std::size_t>(m_nColumns * m_nRows), {});
  for (std::size_t i = 0; i < grown.size(); ++i) {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    CellOf({grown[i].fMinX, grown[i].fMinY}, x0, y0);
    CellOf({grown[i].fMaxX, grown[i].fMaxY}, x1, y1);
    for (std::int64_t iy = y0; iy <= y1; ++iy) {
      for (std::int64_t ix = x0; ix <= x1; ++ix) {
        m_cells[static_cast<std::size_t>(iy * m_nColumns + ix)].push_back(static_cast<int>(i));
      }
    }
  }
  m_all.clear();
}

bool CRectGrid::CellOf(const TPoint2d& p, std::int64_t& ix, std::int64_t& iy) const {
  const double cx = std::floor((p.x - m_fOriginX) / m_fCellX);
  const double cy = std::floor((p.y - m_fOriginY) / m_fCellY);
  // A point outside the grid (or not a number) lies in no registered rectangle.
  if (!(cx >= 0 && cy >= 0)) return false;
  ix = std::min(static_cast<std::int64_t>(std::min(cx, 9e18)), m_nColumns - 1);
  iy = std::min(static_cast<std::int64_t>(std::min(cy, 9e18)), m_nRows - 1);
  return true;
}

const std::vector<int>& CRectGrid::Holding(const TPoint2d& p) const {
  static const std::vector<int> kNone;
  if (m_cells.empty()) return m_all;
  std::int64_t ix = 0, iy = 0;
  if (!CellOf(p, ix, iy)) return kNone;
  return m_cells[static_cast<std::size_t>(iy * m_nColumns + ix)];
}

}  // namespace split_index
