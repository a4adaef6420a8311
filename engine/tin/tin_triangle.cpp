// Geometry of one triangle: box, plane, inside test, level cut and edge crossings.
#include <algorithm>
#include <cmath>

#include "engine/core/object_markers.h"
#include "engine/tin/tin_model.h"

namespace gx::tin {

namespace {
// Twice the signed area: positive when a, b, c run counter-clockwise, zero when they lie on one
// line. (0,0), (1,0), (0,1) gives 1.
double DoubledArea(double xa, double ya, double xb, double yb, double xc, double yc) {
  return xa * (yb - yc) + xb * (yc - ya) + xc * (ya - yb);
}
}  // namespace

// Stores the corners and registers the object; the box and plane values come from UpdateBox and
// UpdatePlane. The destructor undoes the registration.
CTinTrian::CTinTrian(CTinPoint* a, CTinPoint* b, CTinPoint* c) : CQvObject(kTinObjectKind, kSigTinTriangle) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
  RegisterObject(ObjectKind::kTinTriangle, this);
}

CTinTrian::~CTinTrian() { UnregisterObject(ObjectKind::kTinTriangle, this); }

void CTinTrian::UpdateBox() {
  box[0] = std::min({v[0]->x, v[1]->x, v[2]->x});
  box[1] = std::min({v[0]->y, v[1]->y, v[2]->y});
  box[2] = std::max({v[0]->x, v[1]->x, v[2]->x});
  box[3] = std::max({v[0]->y, v[1]->y, v[2]->y});
  zRange[0] = std::min({v[0]->z, v[1]->z, v[2]->z});
  zRange[1] = std::max({v[0]->z, v[1]->z, v[2]->z});
}

// Has to run again whenever a corner moves or the order changes. slopeXNeg is the slope along x
// with its sign reversed, which is why ZAt subtracts it. Corners (0,0,0), (1,0,2), (0,1,3) give
// slopeY 3 and slopeXNeg -2, so ZAt(1, 1) is 3 + 2 = 5.
void CTinTrian::UpdatePlane() {
  const double x1 = v[0]->x, y1 = v[0]->y, z1 = v[0]->z;
  const double x2 = v[1]->x, y2 = v[1]->y, z2 = v[1]->z;
  const double x3 = v[2]->x, y3 = v[2]->y, z3 = v[2]->z;
  ax = x1;
  ay = y1;
  az = z1;
  const double dx2 = x2 - x1, dy2 = y2 - y1, dz2 = z2 - z1;
  const double dx3 = x3 - x1, dy3 = y3 - y1, dz3 = z3 - z1;
  const double m = dx2 * dy3 - dy2 * dx3;
  slopeY = (dx2 * dz3 - dx3 * dz2) / m;
  slopeXNeg = (dy2 * dz3 - dy3 * dz2) / m;
  double n0 = (z2 - z3) * y1 + (z3 - z1) * y2 + (z1 - z2) * y3;
  double n1 = (x2 - x3) * z1 + (x3 - x1) * z2 + (x1 - x2) * z3;
  double n2 = (y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3;
  const double len = std::sqrt(n0 * n0 + n1 * n1 + n2 * n2);
  if (len > 0) {
    n0 /= len;
    n1 /= len;
    n2 /= len;
  }
  nx = n0;
  ny = n1;
  nz = n2;
  cx = (x1 + x2 + x3) / 3;
  cy = (y1 + y2 + y3) / 3;
  cz = (z1 + z2 + z3) / 3;
  flat = (z1 == z2 && z2 == z3) ? 1 : 0;
}

bool CTinTrian::Contains(double px, double py) const {
  const double s1 = DoubledArea(v[0]->x, v[0]->y, v[1]->x, v[1]->y, px, py);
  const double s2 = DoubledArea(v[1]->x, v[1]->y, v[2]->x, v[2]->y, px, py);
  const double s3 = DoubledArea(v[2]->x, v[2]->y, v[0]->x, v[0]->y, px, py);
  // A point on an edge counts as outside. Comparing signs with each other makes the test work for
  // both corner orders.
  if (s1 == 0 || s2 == 0 || s3 == 0) return false;
  return (s1 > 0) == (s2 > 0) && (s1 > 0) == (s3 > 0);
}

double CTinTrian::ZAt(double px, double py) const { return (py - ay) * slopeY + az - (px - ax) * slopeXNeg; }

// Reverses the direction of the corners and so the normal. The box and height range do not depend
// on the order and stay valid.
void CTinTrian::SwapLastVertices() {
  std::swap(v[1], v[2]);
  UpdatePlane();
}

bool CTinTrian::IsCounterClockwise() const {
  return DoubledArea(v[0]->x, v[0]->y, v[1]->x, v[1]->y, v[2]->x, v[2]->y) > 0;
}

// The plan direction of the normal, counter-clockwise from the x axis, from 0 up to 2 pi; a level
// triangle gives 0. For nx = ny = -1 atan2 returns -3/4 pi, which becomes 5/4 pi.
double CTinTrian::Aspect() const {
  if (nx == 0 && ny == 0) return 0;
  if (nx == 0) return ny > 0 ? M_PI / 2 : 3 * M_PI / 2;
  double a = std::atan2(ny, nx);
  if (a < 0) a += 2 * M_PI;
  return a;
}

bool CTinTrian::LevelSegment(double level, double seg[4]) const {
  bool haveFirst = false;
  double fx = 0, fy = 0;
  for (int e = 0; e < 3; ++e) {
    const CTinPoint* a = v[e];
    const CTinPoint* b = v[(e + 1) % 3];
    if (level < std::min(a->z, b->z) || level > std::max(a->z, b->z)) continue;
    // The whole edge lies at the level, and returning it here also avoids a division by zero
    // below. A flat triangle at that level yields its first edge.
    if (a->z == b->z) {
      seg[0] = a->x;
      seg[1] = a->y;
      seg[2] = b->x;
      seg[3] = b->y;
      return true;
    }
    const double t = (level - a->z) / (b->z - a->z);
    const double px = a->x + (b->x - a->x) * t;
    const double py = a->y + (b->y - a->y) * t;
    if (!haveFirst) {
      haveFirst = true;
      fx = px;
      fy = py;
    } else if (px != fx || py != fy) {
      seg[0] = fx;
      seg[1] = fy;
      seg[2] = px;
      seg[3] = py;
      return true;
    }
  }
  // Reached when the level misses the triangle or only touches a corner.
  seg[0] = seg[1] = seg[2] = seg[3] = 0;
  return false;
}

bool CTinTrian::CrossesSegments(const std::vector<std::array<double, 4>>& segments) const {
  for (const auto& s : segments) {
    const double sdx = s[2] - s[0], sdy = s[3] - s[1];
    for (int e = 0; e < 3; ++e) {
      const CTinPoint* a = v[e];
      const CTinPoint* b = v[(e + 1) % 3];
      const double edx = b->x - a->x, edy = b->y - a->y;
      const double cross = edx * sdy - edy * sdx;
      // Nearly parallel pairs are skipped, since the division below would be meaningless for them.
      if (std::fabs(cross) <= 1e-7) continue;
      const double wx = s[0] - a->x, wy = s[1] - a->y;
      const double t = (wx * sdy - wy * sdx) / cross;  // along the edge
      // Both limits are strict, so touching at an end is no crossing. A segment wholly inside the
      // triangle is not reported either.
      if (!(t > 0 && t < 1)) continue;
      const double u = (wx * edy - wy * edx) / cross;  // along the segment
      if (u > 0 && u < 1) return true;
    }
  }
  return false;
}

}  // namespace gx::tin
