// Outlines of a module matrix in module units: module (i, j) spans x from j to
// j + 1 and y from -i - 1 to -i. Squares and dots give one outline per dark
// module; tracing merges touching modules into regions with their holes.
#include <cmath>
#include <cstdlib>

#include "engine/barcode/barcode.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_polyline.h"

namespace {
struct Edge {
  int x0, y0, x1, y1;
  int module;
  bool used = false;
};
}  // namespace

void BarcodeModuleShapes(const std::vector<std::uint8_t>& matrix, int columns, int rows, int mode, bool invert,
                         std::vector<BarcodeOutline>& out) {
  if (invert) {
    const double w = columns, h = rows;
    out.push_back({{0, 0}, {w, 0}, {w, -h}, {0, -h}});
  }
  CGePoint dot[160];
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      if (!(matrix[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + j] & 1)) continue;
      const double x = j, y = -i;
      if (mode == 2) {
        out.push_back({{x, y}, {x + 1, y}, {x + 1, y - 1}, {x, y - 1}});
      } else {
        CGeCircle c;
        c.cx = x + 0.5;
        c.cy = y - 0.5;
        c.radius = 0.5;
        const int n = c.GetPoints(dot, 128, 0.0, true);
        out.emplace_back(dot, dot + std::min(n, 128));
      }
    }
  }
}

bool TraceModuleOutlines(const std::vector<std::uint8_t>& matrix, int columns, int rows, bool invert,
                         std::vector<BarcodeOutline>& out) {
  // The working matrix: with invert, the light modules inside a dark border.
  int cols = columns, nrows = rows;
  std::vector<std::uint8_t> work;
  const std::vector<std::uint8_t>* m = &matrix;
  if (invert) {
    cols = columns + 2;
    nrows = rows + 2;
    work.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(nrows), 1);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) {
        if (matrix[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + j] & 1)
          work[static_cast<std::size_t>(i + 1) * static_cast<std::size_t>(cols) + j + 1] = 0;
      }
    }
    m = &work;
  }
  auto dark = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= nrows || j >= cols) return false;
    return ((*m)[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + j] & 1) != 0;
  };

  // Edges with light or outside neighbours, each module's in the order left, top,
  // right, bottom: dark regions run clockwise, holes counter-clockwise.
  std::vector<Edge> edges;
  for (int i = 0; i < nrows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (!dark(i, j)) continue;
      const int module = i * cols + j;
      if (!dark(i, j - 1)) edges.push_back({j, -i - 1, j, -i, module});
      if (!dark(i - 1, j)) edges.push_back({j, -i, j + 1, -i, module});
      if (!dark(i, j + 1)) edges.push_back({j + 1, -i, j + 1, -i - 1, module});
      if (!dark(i + 1, j)) edges.push_back({j + 1, -i - 1, j, -i - 1, module});
    }
  }
  // Edges leaving each grid point, in collection order (at most two: regions that
  // touch at a corner).
  const int gridCols = cols + 1;
  auto pointIndex = [gridCols](int x, int y) { return static_cast<std::size_t>(-y) * static_cast<std::size_t>(gridCols) + x; };
  std::vector<int> leaving(static_cast<std::size_t>(gridCols) * static_cast<std::size_t>(nrows + 1) * 2, -1);
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const std::size_t at = pointIndex(edges[k].x0, edges[k].y0) * 2;
    if (leaving[at] < 0) {
      leaving[at] = static_cast<int>(k);
    } else {
      leaving[at + 1] = static_cast<int>(k);
    }
  }

  const double dx = invert ? -1.0 : 0.0, dy = invert ? 1.0 : 0.0;
  std::size_t first = 0;
  for (;;) {
    while (first < edges.size() && edges[first].used) ++first;
    if (first == edges.size()) break;
    std::size_t cur = first;
    edges[cur].used = true;
    const int sx = edges[cur].x0, sy = edges[cur].y0;
    BarcodeOutline outline = {{sx + dx, sy + dy}, {edges[cur].x1 + dx, edges[cur].y1 + dy}};
    for (;;) {
      const Edge& e = edges[cur];
      std::size_t next = edges.size();
      // The same module's next side first, so regions touching at a corner stay apart.
      if (cur + 1 < edges.size() && !edges[cur + 1].used && edges[cur + 1].module == e.module &&
          edges[cur + 1].x0 == e.x1 && edges[cur + 1].y0 == e.y1) {
        next = cur + 1;
      } else {
        const std::size_t at = pointIndex(e.x1, e.y1) * 2;
        for (int s = 0; s < 2; ++s) {
          const int k = leaving[at + static_cast<std::size_t>(s)];
          if (k >= 0 && static_cast<std::size_t>(k) != cur && !edges[static_cast<std::size_t>(k)].used) {
            next = static_cast<std::size_t>(k);
            break;
          }
        }
      }
      if (next == edges.size()) return false;
      edges[next].used = true;
      if (edges[next].x1 == sx && edges[next].y1 == sy) break;
      outline.push_back({edges[next].x1 + dx, edges[next].y1 + dy});
      cur = next;
    }
    out.push_back(std::move(outline));
  }
  return true;
}

void RemoveCollinearVertices(BarcodeOutline& o) {
  const std::size_t n = o.size();
  if (n < 3) return;
  std::vector<bool> drop(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const CGePoint& q = o[(i + n - 1) % n];
    const CGePoint& p = o[i];
    const CGePoint& r = o[(i + 1) % n];
    drop[i] = std::fabs((p.y - r.y) * (q.x - r.x) - (q.y - r.y) * (p.x - r.x)) < 0.0001;
  }
  BarcodeOutline kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (!drop[i]) kept.push_back(o[i]);
  }
  o.swap(kept);
}
