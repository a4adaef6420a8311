// Nearest-neighbour path ordering.
#include "app/cam/path_optimization.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "app/cam/progress_info.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

namespace {

// Nearest-start search over a grid of the remaining contours' start points. It picks
// what a scan of the whole remaining list picks (the smallest distance, the earliest
// contour among equal ones), but looks only at the cells around the end point: a
// board's block holds tens of thousands of contours, and scanning all of them for each
// step made ordering them quadratic.
class CStartGrid {
 public:
  CStartGrid(std::vector<TPoint2d> starts, std::vector<TPoint2d> ends)
      : m_starts(std::move(starts)), m_ends(std::move(ends)), m_alive(m_starts.size(), 1),
        m_left(m_starts.size()) {}

  /// False when a point is too far out for the grid's arithmetic; the caller scans then.
  bool Build(const TPoint2d& at) {
    constexpr double kLimit = 1e100;
    auto fine = [](const TPoint2d& p) { return std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit; };
    if (!fine(at)) return false;
    for (std::size_t i = 0; i < m_starts.size(); ++i)
      if (!fine(m_starts[i]) || !fine(m_ends[i])) return false;
    Rebuild(at);
    return true;
  }

  /// The index of the nearest remaining start (-1 when none is left); it is taken out.
  int TakeNearest(const TPoint2d& at) {
    if (m_left == 0) return -1;
    // Fewer cells once most starts are gone, so the search does not cross empty ones.
    if (m_left * 8 < m_builtFor) Rebuild(at);
    const int cx = Cell(at.x, m_x0, m_nx);
    const int cy = Cell(at.y, m_y0, m_ny);
    double best = std::numeric_limits<double>::max();
    int chosen = -1;
    const int rings = std::max({cx, m_nx - 1 - cx, cy, m_ny - 1 - cy});
    for (int r = 0; r <= rings; ++r) {
      // Only the rows and columns inside the grid: a long thin grid would otherwise
      // walk far past its edges on every ring.
      auto visit = [&](int x, int y) {
        for (int i : m_cells[static_cast<std::size_t>(y) * m_nx + x]) {
          const double d = Distance(at, m_starts[static_cast<std::size_t>(i)]);
          if (d < best || (d == best && i < chosen)) best = d, chosen = i;
        }
      };
      const int xLow = std::max(cx - r, 0), xHigh = std::min(cx + r, m_nx - 1);
      for (int y = std::max(cy - r, 0); y <= std::min(cy + r, m_ny - 1); ++y) {
        if (y == cy - r || y == cy + r) {
          for (int x = xLow; x <= xHigh; ++x) visit(x, y);
        } else {
          if (cx - r >= 0) visit(cx - r, y);
          if (cx + r < m_nx && r > 0) visit(cx + r, y);
        }
      }
      // What lies beyond ring r is at least this far from the end point; a start as far
      // as the best may still come earlier in the list, so the search goes on until
      // the rings are plainly farther (the margin covers rounding).
      if (chosen >= 0) {
        const double nearestOutside =
            std::min({at.x - (m_x0 + (cx - r) * m_cell), m_x0 + (cx + r + 1) * m_cell - at.x,
                      at.y - (m_y0 + (cy - r) * m_cell), m_y0 + (cy + r + 1) * m_cell - at.y});
        if (nearestOutside > best + 1e-9 * (1.0 + best) + m_slack) break;
      }
    }
    if (chosen >= 0) Remove(chosen);
    return chosen;
  }

 private:
  void Rebuild(const TPoint2d& at) {
    double minX = at.x, maxX = at.x, minY = at.y, maxY = at.y;
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
      if (!m_alive[i]) continue;
      for (const TPoint2d& p : {m_starts[i], m_ends[i]}) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    }
    m_builtFor = m_left;
    // About two starts a cell.
    const double w = maxX - minX, h = maxY - minY;
    const double wanted = std::max<double>(1.0, static_cast<double>(m_left) / 2.0);
    double cell = std::sqrt(std::max(w * h, 0.0) / wanted);
    if (!(cell > 0.0)) cell = std::max(w, h) / wanted;
    if (!(cell > 0.0)) cell = 1.0;
    // At most 4096 cells a side, and the grid covers every point.
    cell = std::max({cell, w / 4096.0, h / 4096.0});
    m_cell = cell;
    m_slack = 1e-12 * std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), 1.0});
    m_x0 = minX;
    m_y0 = minY;
    m_nx = static_cast<int>(std::min(w / cell, 4096.0)) + 1;
    m_ny = static_cast<int>(std::min(h / cell, 4096.0)) + 1;
    m_cells.assign(static_cast<std::size_t>(m_nx) * m_ny, {});
    m_where.assign(m_starts.size(), {0, 0});
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
      if (!m_alive[i]) continue;
      const std::size_t c = static_cast<std::size_t>(Cell(m_starts[i].y, m_y0, m_ny)) * m_nx + Cell(m_starts[i].x, m_x0, m_nx);
      m_where[i] = {c, m_cells[c].size()};
      m_cells[c].push_back(static_cast<int>(i));
    }
  }

  int Cell(double v, double origin, int count) const {
    const double c = std::floor((v - origin) / m_cell);
    if (!(c > 0.0)) return 0;
    return c >= count - 1 ? count - 1 : static_cast<int>(c);
  }

  void Remove(int i) {
    const auto [c, slot] = m_where[static_cast<std::size_t>(i)];
    std::vector<int>& list = m_cells[c];
    const int moved = list.back();
    list[slot] = moved;
    m_where[static_cast<std::size_t>(moved)].second = slot;
    list.pop_back();
    m_alive[static_cast<std::size_t>(i)] = 0;
    --m_left;
  }

  std::vector<TPoint2d> m_starts, m_ends;
  std::vector<std::uint8_t> m_alive;
  std::size_t m_left;
  std::size_t m_builtFor = 0;
  std::vector<std::vector<int>> m_cells;
  std::vector<std::pair<std::size_t, std::size_t>> m_where;
  double m_x0 = 0, m_y0 = 0, m_cell = 1, m_slack = 0;
  int m_nx = 1, m_ny = 1;
};

}  // namespace

std::string PathOrderingText() {
  return res::SelectLangText(res::InterfaceLanguage(), "进行路径优化[Nearest]：", "Path optimization[Nearest]: ",
                             "進行路徑最佳化[Nearest]：");
}

std::string PathOrderedText() {
  return res::SelectLangText(res::InterfaceLanguage(), "路径优化完成", "Path optimization finished", "路徑最佳化完成");
}

std::string PathOrderingFailedText() {
  return res::SelectLangText(res::InterfaceLanguage(), "路径优化失败[1]", "Path optimization failed[1]", "路徑最佳化失敗[1]");
}

bool CPathOptimization::Execute(IProgressInfo& progress, NCollection_Sequence<Handle(DVDrill)>& drills) {
  std::vector<Handle(DVDrill)> held;
  held.reserve(static_cast<std::size_t>(drills.Length()));
  for (Handle(DVDrill)& d : drills) held.push_back(std::move(d));
  drills.Clear();
  const bool ordered = Execute(progress, held);
  for (Handle(DVDrill)& d : held) drills.Append(std::move(d));
  return ordered;
}

bool CPathOptimization::Execute(IProgressInfo& progress, std::vector<Handle(DVDrill)>& drills) {
  const int n = static_cast<int>(drills.size());
  progress.ShowText(PathOrderingText().c_str(), 0);
  progress.ShowProgress(0, n);
  if (n == 0) {
    progress.ShowText(PathOrderedText().c_str(), 0);
    progress.ShowProgress(n, n);
    progress.ShowProgress(-1, n);
    return true;
  }
  const int step = std::max(1, n / 100);

  Handle(DVDrill) current = drills.front();
  if (current.IsNull() || current->m_seqVertex.IsEmpty()) {
    drills.erase(drills.begin());
    CLogger::GetInstance()->WriteLine(CLogger::ERROR,
                                      "[CPathOptimization::Execute]invalid drill found at first,no vertexs!");
    progress.ShowText(PathOrderingFailedText().c_str(), 0);
    progress.ShowProgress(-1, n);
    return false;
  }

  TPoint2d at = current->m_seqVertex.Last().pt;
  int k = 1;
  // Contours with nothing to travel to leave the job.
  std::vector<Handle(DVDrill)> rest;
  std::vector<TPoint2d> starts, ends;
  rest.reserve(drills.size());
  starts.reserve(drills.size());
  ends.reserve(drills.size());
  for (std::size_t i = 1; i < drills.size(); ++i) {
    Handle(DVDrill)& d = drills[i];
    if (d.IsNull() || d->m_seqVertex.IsEmpty()) continue;
    starts.push_back(d->m_seqVertex.First().pt);
    ends.push_back(d->m_seqVertex.Last().pt);
    rest.push_back(std::move(d));
  }
  drills.resize(1);
  CStartGrid grid(std::move(starts), std::move(ends));
  if (!grid.Build(at)) {
    // Points beyond the grid's range: the plain scan of the remaining list.
    while (!rest.empty()) {
      double best = std::numeric_limits<double>::max();
      std::size_t chosen = rest.size();
      for (std::size_t i = 0; i < rest.size(); ++i) {
        const double dist = Distance(at, rest[i]->m_seqVertex.First().pt);
        if (dist < best) best = dist, chosen = i;
      }
      if (chosen == rest.size()) {
        // No distance to compare (infinite or not a number): those left go first, as
        // the list scan has always left them.
        rest.insert(rest.end(), std::make_move_iterator(drills.begin()), std::make_move_iterator(drills.end()));
        drills = std::move(rest);
        break;
      }
      drills.push_back(std::move(rest[chosen]));
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(chosen));
      at = drills.back()->m_seqVertex.Last().pt;
      k = std::min(k + 1, n);
      if (k % step == 0) progress.ShowProgress(k, n);
    }
  } else {
    for (int chosen = grid.TakeNearest(at); chosen >= 0; chosen = grid.TakeNearest(at)) {
      drills.push_back(std::move(rest[static_cast<std::size_t>(chosen)]));
      at = drills.back()->m_seqVertex.Last().pt;
      k = std::min(k + 1, n);
      if (k % step == 0) progress.ShowProgress(k, n);
    }
  }
  progress.ShowText(PathOrderedText().c_str(), 0);
  progress.ShowProgress(n, n);
  progress.ShowProgress(-1, n);
  return true;
}
