/*
 * Derives what the operator sees from a mark set and its fitted projection. CompleteThirdMark
 * turns three marks into a parallelogram, OrderFourCorners names the corners, and
 * EvaluateDeformation compares design edges and diagonals with measured ones. Completion has to
 * come before evaluation, because the evaluation reads four entries even for a count of three.
 * Other counts take scale and angle from the projection itself.
 */
#include "app/vision/mark_geometry.h"

#include <cmath>

#include "app/cam/projection.h"

namespace {

constexpr double kCornerTolerance = 1e-6;
constexpr double kHalfPi = 1.5707963267948966;

// The angle of a slope dY/dX as the atan of the quotient; a vertical line is +-90 degrees.
double SlopeAngle(double dx, double dy) {
  // Avoids dividing by zero; two coincident points give +90 degrees. Results stay within -90 to 90
  // degrees, so reversing a non-vertical line leaves its angle unchanged.
  if (dx == 0.0) return dy >= 0 ? kHalfPi : -kHalfPi;
  return std::atan(dy / dx);
}

double EdgeDeviation(const TPoint2d& designA, const TPoint2d& designB, const TPoint2d& measuredA,
                     const TPoint2d& measuredB) {
  const double design = std::hypot(designB.x - designA.x, designB.y - designA.y);
  const double measured = std::hypot(measuredB.x - measuredA.x, measuredB.y - measuredA.y);
  // Coincident design points have no length to compare with and count as undeformed. Otherwise 100
  // mm measured as 100.05 mm gives +0.05 percent.
  if (design == 0.0) return 0.0;
  return (measured - design) * 100.0 / design;
}

}  // namespace

// Splits the points by X into a left and a right pair, then orders each pair by Y. For (0,0),
// (10,0), (0,10), (10,10) the leftmost is index 2 and its partner 0, which gives lower-left 0,
// upper-left 2, lower-right 1, upper-right 3.
TCornerOrder OrderFourCorners(const TPoint2d p[4]) {
  int l = 0;
  for (int i = 0; i < 4; ++i)
    if (p[i].x <= p[l].x) l = i;  // on equal X the later index wins
  const int u = (l + 1) % 4, v = (l + 2) % 4, w = (l + 3) % 4;
  auto dist = [&](int i) { return p[i].x - p[l].x; };
  // f and g are the candidates for the second left corner: the nearer in X of u and v, then the
  // nearer of the one left over and w.
  int f = dist(u) < dist(v) ? u : v;
  const int other = f == u ? v : u;
  const int g = dist(other) < dist(w) ? other : w;
  // A candidate level with l in X already forms a vertical left edge and is kept. Otherwise the
  // nearer one wins: distances of 3 for f and 1 for g select g.
  if (std::fabs(p[f].x - p[l].x) >= kCornerTolerance) {
    if (std::fabs(p[g].x - p[l].x) < kCornerTolerance || dist(f) - dist(g) > kCornerTolerance) {
      f = g;
    } else if (std::fabs(dist(f) - dist(g)) <= kCornerTolerance) {
      const double top = p[l].y + kCornerTolerance;
      // On a tie in X, g replaces f if both lie below the top limit and g is the lower: with l at
      // (0,10), (5,0) is preferred to (5,4).
      if (p[f].y < top && p[g].y < top && p[g].y < p[f].y) f = g;
    }
  }
  TCornerOrder order;
  if (p[l].y == p[f].y) {
    // Equal Y gives no upper or lower, so one index is stored twice. The mask below then misses a
    // bit, for example 0xE, and the fixed order is returned.
    order.lowerLeft = order.upperLeft = l;
  } else {
    order.lowerLeft = p[l].y < p[f].y ? l : f;
    order.upperLeft = p[l].y < p[f].y ? f : l;
  }
  int rest[2];
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (i != l && i != f) rest[n++] = i;
  if (n != 2) return TCornerOrder{};
  if (p[rest[0]].y == p[rest[1]].y) {
    order.lowerRight = order.upperRight = rest[0];
  } else {
    order.lowerRight = p[rest[0]].y < p[rest[1]].y ? rest[0] : rest[1];
    order.upperRight = p[rest[0]].y < p[rest[1]].y ? rest[1] : rest[0];
  }
  const int all = (1 << order.lowerLeft) | (1 << order.upperLeft) | (1 << order.lowerRight) | (1 << order.upperRight);
  if (all != 0xF) return TCornerOrder{};
  return order;
}

void CompleteThirdMark(TMarkData& set) {
  if (set.m_nMarkCount != 3) return;
  int side = 0;
  double longest = -1;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const double len = std::hypot(set.DesignX(j) - set.DesignX(i), set.DesignY(j) - set.DesignY(i));
    if (len > longest) {  // the first strictly longer side wins
      longest = len;
      side = i;
    }
  }
  const int a = side, b = (side + 1) % 3, opposite = (side + 2) % 3;
  // Adding the ends of the longest side and subtracting the opposite mark gives the fourth corner.
  // For (0,0), (100,0), (0,50) the longest side joins the last two, so the new mark is (100,50).
  for (int k = 0; k < 4; ++k) set.m_Marks[3][k] = set.m_Marks[a][k] + set.m_Marks[b][k] - set.m_Marks[opposite][k];
  // The computed mark counts as recognised if its three sources do, since its measured position is
  // built from theirs.
  set.m_bRecognised[3] = set.m_bRecognised[a] && set.m_bRecognised[b] && set.m_bRecognised[opposite] ? 1 : 0;
  set.m_nMarkRow[3] = set.m_nMarkRow[opposite];
  set.m_nMarkCount = 4;
}

TDeformation EvaluateDeformation(const TMarkData& set, const CProjection& projection) {
  TDeformation d;
  projection.Transform(0, 0, d.offsetX, d.offsetY);
  if (set.m_nMarkCount == 3 || set.m_nMarkCount == 4) {
    TPoint2d design[4], measured[4];
    for (int i = 0; i < 4; ++i) {
      design[i] = {set.DesignX(i), set.DesignY(i)};
      measured[i] = {set.MeasuredX(i), set.MeasuredY(i)};
    }
    // Corners are chosen on the design positions and the same indices are used for the measured
    // ones, so both edges of a comparison join the same marks.
    const TCornerOrder c = OrderFourCorners(design);
    d.corners = true;
    d.edgeTop = EdgeDeviation(design[c.upperLeft], design[c.upperRight], measured[c.upperLeft], measured[c.upperRight]);
    d.edgeBottom =
        EdgeDeviation(design[c.lowerLeft], design[c.lowerRight], measured[c.lowerLeft], measured[c.lowerRight]);
    d.edgeLeft = EdgeDeviation(design[c.upperLeft], design[c.lowerLeft], measured[c.upperLeft], measured[c.lowerLeft]);
    d.edgeRight =
        EdgeDeviation(design[c.upperRight], design[c.lowerRight], measured[c.upperRight], measured[c.lowerRight]);
    d.scaleX = (d.edgeTop + d.edgeBottom) / 2;
    d.scaleY = (d.edgeLeft + d.edgeRight) / 2;
    for (int i = 0; i < 4; ++i) {
      d.centreX += design[i].x / 4;
      d.centreY += design[i].y / 4;
      d.shiftX += (measured[i].x - design[i].x) / 4;
      d.shiftY += (measured[i].y - design[i].y) / 4;
    }
    auto diagonal = [](const TPoint2d& from, const TPoint2d& to) { return SlopeAngle(to.x - from.x, to.y - from.y); };
    // Averages the turn of the two diagonals. A square turned by 1 degree takes them from 45 to 46
    // and from -45 to -44, so the mean is 1 degree, stored as about 0.01745 radians.
    d.angle = ((diagonal(measured[c.lowerLeft], measured[c.upperRight]) -
                diagonal(design[c.lowerLeft], design[c.upperRight])) +
               (diagonal(measured[c.lowerRight], measured[c.upperLeft]) -
                diagonal(design[c.lowerRight], design[c.upperLeft]))) /
              2;
  } else {
    // Subtracting the image of the origin removes the shift, leaving the images of the unit axes.
    // A length of 1.0005 means 0.05 percent; the angle follows the X axis. The edge, centre and
    // shift fields stay 0 here, and corners stays false.
    double x0, y0, x1, y1, xu, yu;
    projection.Transform(0, 0, x0, y0);
    projection.Transform(1, 0, x1, y1);
    projection.Transform(0, 1, xu, yu);
    d.scaleX = (std::hypot(x1 - x0, y1 - y0) - 1) * 100;
    d.scaleY = (std::hypot(xu - x0, yu - y0) - 1) * 100;
    d.angle = SlopeAngle(x1 - x0, y1 - y0);
  }
  return d;
}
