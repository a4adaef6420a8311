// The boundary: the automatic walk around the points, editing, inside tests and
// the operations on the bounded part.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/tin/tin_model.h"
#include "engine/tin/tin_polygon.h"

namespace gx::tin {

namespace {
// Applied to x and y separately when the walk asks whether a new point coincides with an end of an
// edge already walked.
constexpr double kTinGeomTolerance = 1e-7;
// Angles are counted counter-clockwise from the way back to the previous vertex, so a point up to
// 45 degrees clockwise of that way is skipped as a near reversal.
constexpr double kBoundaryAngleCut = 5.497787143782138;  // 7pi/4: never turn back this far

double Direction(double dx, double dy) {
  double a = std::atan2(dy, dx);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// The difference of two Direction values lies within one full turn either way, so a single
// correction brings it into range.
double NormalizeAngle(double a) {
  while (a < 0) a += 2 * M_PI;
  while (a >= 2 * M_PI) a -= 2 * M_PI;
  return a;
}

struct BandCandidate {
  CTinPoint* point;
  double distance;
  double angle;
};

// Side of point (px, py) against the line through e0 -> e1: >0 left, <0 right, 0 on it.
double SideOf(double e0x, double e0y, double e1x, double e1y, double px, double py) {
  // The value is twice the signed area of the triangle over the edge, so limits on it compare
  // areas, not distances.
  return (e1x - e0x) * (py - e0y) - (e1y - e0y) * (px - e0x);
}

// Does the new edge V->p cross the boundary walked so far (B0 .. Bn-1, Bn-1 = V)?
bool NewEdgeCrosses(const std::vector<CTinPoint*>& b, const CTinPoint* p) {
  // Needs at least two vertices, since n - 2 is unsigned and would wrap. The loop runs from the
  // newest edge back and leaves out the edge that ends at V: it shares V with the new edge and
  // would count as a crossing.
  const std::size_t n = b.size();
  const CTinPoint* v = b[n - 1];
  const double vx = v->x, vy = v->y;
  const double dx = p->x - vx, dy = p->y - vy;
  for (std::size_t i = n - 2; i >= 1; --i) {
    double e0x = b[i - 1]->x, e0y = b[i - 1]->y;
    const double e1x = b[i]->x, e1y = b[i]->y;
    if (i == 1) {  // so that closing at B0 does not count
      e0x += (e1x - e0x) * 0.001;
      e0y += (e1y - e0y) * 0.001;
    }
    const double ex = e1x - e0x, ey = e1y - e0y;
    const double cross = dx * ey - dy * ex;
    const bool parallel = std::fabs(cross) <= 1e-7;
    // Parallel lines can meet only when V lies on the edge's line. Off it the edge is passed over,
    // and the divisions by cross below are never reached with a value near zero.
    if (parallel) {
      const double side = SideOf(e0x, e0y, e1x, e1y, vx, vy);
      if (std::fabs(side) > 1e-12) continue;
    }
    for (int end = 0; end < 2; ++end) {
      const double qx = end ? e1x : e0x, qy = end ? e1y : e0y;
      // Reaching a walked vertex at an angle counts as a crossing. This also catches a different
      // point at the same place as that vertex, which walkMark does not exclude.
      if (std::fabs(p->x - qx) <= kTinGeomTolerance && std::fabs(p->y - qy) <= kTinGeomTolerance) {
        if (!parallel) return true;
        const double ox = end ? e0x : e1x, oy = end ? e0y : e1y;
        double angle = std::fabs(Direction(ox - p->x, oy - p->y) - Direction(vx - p->x, vy - p->y));
        // Directions of 0.1 and 6.2 differ by 6.1 but lie only about 0.18 apart around the circle,
        // hence the fold.
        if (angle > M_PI) angle = 2 * M_PI - angle;
        if (std::fabs(angle - M_PI) <= 0.01) return true;
        goto next_edge;
      }
    }
    if (!parallel) {
      const double wx = e0x - vx, wy = e0y - vy;
      // Solves V + t * d = e0 + u * e by cross products. For V (0, 0), p (2, 0) and the edge (1,
      // -1) to (1, 1), cross is 4 and both t and u are 0.5: the edges cross at their middles.
      const double t = (wx * ey - wy * ex) / cross;  // along the new edge
      const double u = (wx * dy - wy * dx) / cross;  // along the boundary edge
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
  next_edge:
    if (i == 1) break;
  }
  return false;
}
}  // namespace

// One step of the walk: from V, with R the reference direction, the point at the
// greatest counter-clockwise turn from R (within a tolerance, the nearest of those).
static CTinPoint* NextBoundaryPoint(CTinModel& model, const CTinPoint* v, const CTinPoint* previous, double rx,
                                    double ry, double d, bool first) {
  // One degree when a search distance is given, a thousandth of a degree without one, where the
  // walk follows the outermost points almost exactly.
  const double tol = d != 0 ? 0.017453292519943295 : 0.000017453292519943296;
  const double reference = Direction(rx, ry);
  double h = d;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<BandCandidate> candidates;
    // Starting at twice the tolerance means that a point must turn by more than tol from the
    // reference to become a candidate at all.
    double m = 2 * tol;
    for (CTinPoint* p = model.FirstPoint(); p; p = p->NextPoint()) {
      if (p == v) continue;
      // Marks 2 (taken) and 3 (rejected for crossing) bar a point. The start keeps mark 1 so that
      // the walk can close on it, and for that reason the previous vertex is excluded by itself:
      // on the second step it is the start.
      if (first ? p->walkMark != 0 : (p->walkMark >= 2 || p == previous)) continue;
      const double r = std::hypot(p->x - v->x, p->y - v->y);
      if (h > 0 && r > h) continue;
      const double a = NormalizeAngle(Direction(p->x - v->x, p->y - v->y) - reference);
      if (a >= kBoundaryAngleCut) continue;
      // A new greatest angle drops the candidates more than tol below it. With a tolerance of one
      // degree and angles 40, 89.5 and 90, the first is dropped when 89.5 arrives, while 89.5
      // stays beside 90 and wins if it is nearer.
      if (a > m) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [a, tol](const BandCandidate& c) { return c.angle < a - tol || c.angle > a; }),
                         candidates.end());
        candidates.push_back({p, r, a});
        m = a;
      } else if (a > m - tol) {
        candidates.push_back({p, r, a});
      }
    }
    CTinPoint* best = nullptr;
    double bestDistance = 1e12;
    for (const BandCandidate& c : candidates)
      if (c.distance < bestDistance) {
        bestDistance = c.distance;
        best = c.point;
      }
    if (best) {
      best->walkMark = 2;
      return best;
    }
    // When nothing lies within d, one more pass looks within 2 * d. With d = 0 there is no
    // distance limit and doubling changes nothing, so the search ends after one pass.
    const double d2 = 2 * d;
    if (!(d2 > h)) break;
    h = d2;
  }
  return nullptr;
}

// Walks clockwise from the leftmost point until NextBoundaryPoint returns the start again. If the
// walk breaks off, the vertices found so far stay in m_boundary, but boundaryDefined is false.
bool CTinModel::AutoBoundary(double d, TinBoundaryProgress progress, void* user) {
  boundaryDistance = d;
  m_boundary.clear();
  CTinPoint* start = nullptr;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
    p->walkMark = 0;
    // No point lies left of the start, nor below it at the same x. Seen from straight down, the
    // first reference direction, all others are therefore within half a turn, and the greatest
    // turn leads up the left side.
    if (!start || p->x < start->x || (p->x == start->x && p->y < start->y)) start = p;
  }
  boundaryDefined = false;
  if (!start) return false;
  start->walkMark = 1;
  CTinPoint* found = NextBoundaryPoint(*this, start, nullptr, 0, -1, d, true);
  if (!found) return false;
  if (progress) progress(0, 0, user);
  m_boundary.push_back(start);
  m_boundary.push_back(found);
  bool ok = false;
  for (;;) {
    CTinPoint* v = m_boundary.back();
    CTinPoint* prev = m_boundary[m_boundary.size() - 2];
    CTinPoint* next = NextBoundaryPoint(*this, v, prev, prev->x - v->x, prev->y - v->y, d, false);
    if (!next) break;
    // The rejected point gets mark 3 and the same step is tried again without it; each retry
    // removes a point, so the loop ends. The test precedes the closing check so that the last edge
    // is tested too.
    if (m_boundary.size() > 2 && NewEdgeCrosses(m_boundary, next)) {
      next->walkMark = 3;
      continue;
    }
    if (next == m_boundary[0]) {
      ok = true;
      break;
    }
    if (m_boundary.size() >= static_cast<std::size_t>(kMaxBoundary)) break;
    m_boundary.push_back(next);
    // Only this stage's return value counts: false stops the walk and leaves the boundary
    // undefined.
    if (progress && !progress(1, static_cast<int>(m_boundary.size()), user)) break;
  }
  if (progress) progress(2, 0, user);
  boundaryDefined = ok;
  return ok;
}

bool CTinModel::SetBoundaryFromPolyline(const std::vector<TinOutlineVertex>& outline) {
  m_boundary.clear();
  if (outline.size() < 3 || outline.size() > 9999) return false;
  TinPolygon poly;
  poly.reserve(outline.size());
  for (const TinOutlineVertex& v : outline) poly.push_back({v.x, v.y});
  // Written as a negation so that an area that is not a number is refused along with zero and
  // negative ones.
  if (!(ClockwiseDoubledArea(poly) / 2 > 0)) return false;
  // Vertices are matched by point number, not by position. Numbers without a point are dropped, so
  // the boundary can be shorter than the outline, and users of it check the count besides the
  // flag.
  for (const TinOutlineVertex& v : outline)
    if (CTinPoint* p = FindPointByNumber(v.number)) m_boundary.push_back(p);
  boundaryDefined = true;
  return true;
}

// The pointers are stored as given, so they must be points of this model; CopyPart looks up the
// copies first for this reason. Vertices beyond the limit are cut from the end.
void CTinModel::SetBoundaryPoints(std::vector<CTinPoint*> points, bool defined) {
  m_boundary = std::move(points);
  if (m_boundary.size() > static_cast<std::size_t>(kMaxBoundary)) m_boundary.resize(kMaxBoundary);
  boundaryDefined = defined;
}

CTinPoint* CTinModel::GetBoundaryVertex(int index) const {
  if (m_boundary.empty()) return nullptr;
  // Any negative index means the last vertex, so index - 1 works at vertex 0; an index past the
  // end gives null instead of wrapping.
  if (index < 0) return m_boundary.back();
  if (index >= BoundaryCount()) return nullptr;
  return m_boundary[index];
}

bool CTinModel::IsBoundaryVertex(const CTinPoint* p) const {
  return std::find(m_boundary.begin(), m_boundary.end(), p) != m_boundary.end();
}

int CTinModel::FindBoundaryVertex(double x, double y, double tolerance) const {
  for (int i = 0; i < BoundaryCount(); ++i)
    if (std::fabs(m_boundary[i]->x - x) <= tolerance && std::fabs(m_boundary[i]->y - y) <= tolerance) return i;
  return -1;
}

bool CTinModel::InsertBoundaryVertex(int index, CTinPoint* p) {
  // A full boundary takes no more vertices: the record and the walk hold 10,000.
  if (!p || index < 0 || index >= BoundaryCount() || BoundaryCount() >= kMaxBoundary) return false;
  // The new vertex goes before the one at index. An index equal to the count is refused, so this
  // cannot append or start an empty boundary.
  m_boundary.insert(m_boundary.begin() + index, p);
  return true;
}

bool CTinModel::RemoveBoundaryVertex(int index) {
  if (index < 0 || index >= BoundaryCount() || BoundaryCount() <= 3) return false;
  m_boundary.erase(m_boundary.begin() + index);
  return true;
}

bool CTinModel::ReplaceBoundaryVertex(int index, CTinPoint* p) {
  if (!p || index < 0 || index >= BoundaryCount()) return false;
  m_boundary[index] = p;
  return true;
}

// The turn at a vertex as if it stood at (x, y): 0 when the line runs straight on, pi when it
// doubles back. From (0, 0) through (1, 0) to (1, 1) the dot product is 0 and the bend pi / 2.
double CTinModel::BoundaryBend(int index, double x, double y) const {
  const int n = BoundaryCount();
  if (n < 4 || index < 0 || index >= n) return 0;
  const CTinPoint* before = m_boundary[(index + n - 1) % n];
  const CTinPoint* after = m_boundary[(index + 1) % n];
  const double ux = x - before->x, uy = y - before->y, vx = after->x - x, vy = after->y - y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu == 0 || lv == 0) return 0;
  // Rounding can carry the quotient just past 1 or -1, where acos gives no number.
  return std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0));
}

std::vector<std::array<double, 2>> CTinModel::BoundaryPolygon() const {
  std::vector<std::array<double, 2>> poly;
  poly.reserve(m_boundary.size());
  for (const CTinPoint* p : m_boundary) poly.push_back({p->x, p->y});
  return poly;
}

// The polygon is rebuilt on each call, so the loops over many points below build it once and
// classify against it directly.
bool CTinModel::InsideBoundary(double x, double y) const {
  if (!boundaryDefined || BoundaryCount() < 3) return false;
  return ClassifyInPolygon(BoundaryPolygon(), x, y) == 1;
}

// Only edges are tested: a rectangle wholly inside the boundary gives false, while an edge that
// just touches its border gives true. r holds the low x and y, then the high x and y.
bool CTinModel::BoundaryTouchesRect(const double r[4]) const {
  if (!boundaryDefined || BoundaryCount() <= 2) return false;
  const auto poly = BoundaryPolygon();
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Liang-Barsky clip of the edge against the rectangle.
    const double x0 = poly[i][0], y0 = poly[i][1], x1 = poly[(i + 1) % n][0], y1 = poly[(i + 1) % n][1];
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double pv[4] = {-dx, dx, -dy, dy};
    const double qv[4] = {x0 - r[0], r[2] - x0, y0 - r[1], r[3] - y0};
    bool out = false;
    for (int k = 0; k < 4 && !out; ++k) {
      if (pv[k] == 0) {
        if (qv[k] < 0) out = true;
        continue;
      }
      // For an edge from (-1, 1) to (3, 1) and the rectangle 0, 0, 2, 2, the left side gives t0 =
      // 0.25 and the right side t1 = 0.75, so the part between them is inside.
      const double t = qv[k] / pv[k];
      if (pv[k] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1) out = true;
    }
    if (!out) return true;
  }
  return false;
}

// Vertices on the rectangle's border count as outside, and an empty boundary gives true.
bool CTinModel::BoundaryInsideRect(const double r[4]) const {
  for (const CTinPoint* p : m_boundary)
    if (!(p->x > r[0] && p->x < r[2] && p->y > r[1] && p->y < r[3])) return false;
  return true;
}

int CTinModel::MoveBoundedPart(double dx, double dy, double dz) {
  if (!boundaryDefined || BoundaryCount() < 3) return 0;
  // Taken before anything moves: the boundary vertices are shifted first, and the inner points
  // must still be tested against the old outline.
  const auto poly = BoundaryPolygon();
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) p->regionMark = 0;
  int moved = 0;
  for (CTinPoint* p : m_boundary)
    if (p->regionMark == 0) {
      p->x += dx;
      p->y += dy;
      p->z += dz;
      p->regionMark = 1;
      ++moved;
    }
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (p->regionMark == 0 && ClassifyInPolygon(poly, p->x, p->y) == 1) {
      p->x += dx;
      p->y += dy;
      p->z += dz;
      p->regionMark = 1;
      ++moved;
    }
  if (moved) {
    for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) p->regionMark = 0;
    Update();
  }
  return moved;
}

int CTinModel::DeletePointsInBoundary() {
  if (BoundaryCount() < 3) return 0;
  const auto poly = BoundaryPolygon();
  const std::unordered_set<const CTinPoint*> vertices(m_boundary.begin(), m_boundary.end());
  int count = 0;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (!vertices.count(p) && ClassifyInPolygon(poly, p->x, p->y) == 1) {
      p->key = kKeyDelete;
      ++count;
    }
  if (!count) return 0;
  // Triangles are marked through their corners' keys, so they must go while the points still
  // exist; the points are deleted last.
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->v[0]->key == kKeyDelete || t->v[1]->key == kKeyDelete || t->v[2]->key == kKeyDelete) t->key = kKeyDelete;
  bool any = false;
  DeleteMarkedTriangles(any);
  if (m_stepFront) {
    m_stepFront.reset();
    m_stepRunning = false;
  }
  m_points.DeleteByKey(kKeyDelete);
  return count;
}

// Adds to the target, for each chosen triangle, the triangle over the target's
// points with the same numbers (the first point of a number, as a walk finds it).
template <class Choose>
static void AddTrianglesByNumbers(const CTinModel& source, CTinModel& target, Choose choose) {
  std::unordered_map<std::int64_t, CTinPoint*> byNumber;
  for (CTinPoint* p = target.FirstPoint(); p; p = p->NextPoint()) byNumber.emplace(p->number, p);
  auto find = [&byNumber](std::int64_t n) {
    auto it = byNumber.find(n);
    return it == byNumber.end() ? nullptr : it->second;
  };
  for (CTinTrian* t = source.FirstTrian(); t; t = t->NextTrian())
    if (choose(t)) target.AddTriangle(find(t->v[0]->number), find(t->v[1]->number), find(t->v[2]->number), false);
}

// Mode 0 copies everything, mode 1 the boundary with the points and triangles inside, mode 2 only
// the boundary vertices, triangulated anew. The target is emptied before the mode is checked, so
// it must be another model and is left empty on failure.
bool CTinModel::CopyPart(CTinModel& target, int mode) {
  target.Clear();
  if (mode == 0) {
    for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) target.AddPointCopy(*p);
    AddTrianglesByNumbers(*this, target, [](const CTinTrian*) { return true; });
  } else {
    if (!boundaryDefined || BoundaryCount() < 3 || mode < 1 || mode > 2) return false;
    const auto poly = BoundaryPolygon();
    double box[4] = {poly[0][0], poly[0][1], poly[0][0], poly[0][1]};
    for (const auto& v : poly) {
      box[0] = std::min(box[0], v[0]);
      box[1] = std::min(box[1], v[1]);
      box[2] = std::max(box[2], v[0]);
      box[3] = std::max(box[3], v[1]);
    }
    const std::unordered_set<const CTinPoint*> vertices(m_boundary.begin(), m_boundary.end());
    // The boundary walk leaves its own values in walkMark; without this reset, triangles at points
    // that were not copied could be chosen below.
    for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) p->walkMark = 0;
    for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
      if (vertices.count(p)) {
        // The bounding box is a cheap test that spares most distant points the polygon test.
        p->walkMark = 1;
        target.AddPointCopy(*p)->walkMark = 1;
      } else if (mode == 1 && p->x > box[0] && p->x < box[2] && p->y > box[1] && p->y < box[3] &&
                 ClassifyInPolygon(poly, p->x, p->y) == 1) {
        target.AddPointCopy(*p);
        p->walkMark = 1;
      }
    }
    if (mode == 1)
      AddTrianglesByNumbers(*this, target, [](const CTinTrian* t) {
        return t->v[0]->walkMark == 1 && t->v[1]->walkMark == 1 && t->v[2]->walkMark == 1;
      });
  }
  target.Update();
  std::copy(display, display + 13, target.display);
  target.reservedCount = reservedCount;
  target.vectorScale = vectorScale;
  target.isolineStep = isolineStep;
  for (int i : {0, 1, 2, 3, 4, 6, 7}) target.colors[i] = colors[i];
  if (boundaryDefined) {
    target.boundaryDistance = boundaryDistance;
    std::vector<CTinPoint*> points;
    // The boundary must refer to the target's own points, so each vertex is looked up there by
    // number and left out if it has no copy.
    for (CTinPoint* v : m_boundary)
      if (CTinPoint* copy = target.FindPointByNumber(v->number)) points.push_back(copy);
    target.SetBoundaryPoints(std::move(points), true);
  }
  if (mode == 2) target.Triangulate(nullptr, nullptr);
  return true;
}

}  // namespace gx::tin
