#pragma once
// Small plane helpers shared by the TIN sources.

#include <array>
#include <cmath>
#include <vector>

namespace gx::tin {

using TinPolygon = std::vector<std::array<double, 2>>;

/// Where a point lies against a closed polygon: -1 outside, 0 on the outline, 1 inside.
inline int ClassifyInPolygon(const TinPolygon& poly, double x, double y) {
  const std::size_t n = poly.size();
  if (n < 3) return -1;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i][0], yi = poly[i][1], xj = poly[j][0], yj = poly[j][1];
    // On the edge: collinear within a relative tolerance and between the ends.
    const double ex = xi - xj, ey = yi - yj;
    const double cross = (x - xj) * ey - (y - yj) * ex;
    const double scale = std::fabs(ex) + std::fabs(ey);
    if (std::fabs(cross) <= 1e-10 * scale * (scale + 1) && x >= std::fmin(xi, xj) - 1e-12 &&
        x <= std::fmax(xi, xj) + 1e-12 && y >= std::fmin(yi, yj) - 1e-12 && y <= std::fmax(yi, yj) + 1e-12)
      return 0;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? 1 : -1;
}

/// Twice the clockwise area: sum of x_i * (y_(i-1) - y_(i+1)); positive when the
/// closed polygon runs clockwise with y up.
inline double ClockwiseDoubledArea(const TinPolygon& poly) {
  const std::size_t n = poly.size();
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += poly[i][0] * (poly[(i + n - 1) % n][1] - poly[(i + 1) % n][1]);
  return s;
}

}  // namespace gx::tin
