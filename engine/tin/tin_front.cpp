/*
 * Fills an area with triangles by consuming a list of directed edges. Points go in first, then the
 * boundary edges that name them by table index; Begin then fixes the grid and the triangle cap
 * before Step may run. Step takes the edge at the head, gets a point from ChooseThird and toggles
 * the other two sides of the triangle, so new edges join at the tail. The edges live in one node
 * pool, and the linked list, the pair index and the start and end indexes all name its slots;
 * NewNode and Unlink change them together.
 */
#include "engine/tin/tin_front.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx::tin {

namespace {
// Both searches start from this score and accept only lower ones, so a point whose circle centre
// lies about a million edge lengths to the right is never chosen.
constexpr double kScoreLimit = 1000000;
constexpr int kStepsPerCallback = 101;

// Angle from direction u counter-clockwise to direction v, in [0, 2pi).
double AngleBetween(double ux, double uy, double vx, double vy) {
  // The difference of two atan2 values can leave the range by a turn: from 170 to -170 degrees it
  // gives -340, which wraps to 20.
  double a = std::atan2(vy, vx) - std::atan2(uy, ux);
  while (a < 0) a += 2 * M_PI;
  while (a >= 2 * M_PI) a -= 2 * M_PI;
  return a;
}
}  // namespace

void CTinFront::Reset(std::int64_t capacity) {
  Free();
  // The capacity is set after Free, which zeroes it. Free also clears the search radius, so a
  // radius must be set after Reset.
  m_capacity = std::max<std::int64_t>(capacity, 0);
  m_points.reserve(static_cast<std::size_t>(m_capacity));
}

// Drops points, front, triangles and grid and ends a run, but keeps the callback and its user
// pointer. The CTinPoint objects are not deleted; the table only refers to them.
void CTinFront::Free() {
  m_points.clear();
  m_points.shrink_to_fit();
  m_triangles.clear();
  m_triangles.shrink_to_fit();
  m_nodes.clear();
  m_freeNodes.clear();
  m_byPair.clear();
  m_byStart.clear();
  m_byEnd.clear();
  m_head = m_tail = -1;
  m_frontCount = 0;
  m_capacity = 0;
  m_triangleCapacity = 0;
  m_radius2 = 0;
  m_running = false;
  m_grid.clear();
  m_cols = m_rows = 0;
}

bool CTinFront::AddPoint(CTinPoint* point, double x, double y) {
  // The capacity is 0 until Reset, so points are refused before it. The index stored below is the
  // point's position in the table, which the edges and triangles rely on.
  if (PointCount() >= m_capacity) return false;
  m_points.push_back({point, x, y, PointCount()});
  return true;
}

// Gives both directions of an edge the same key: (2, 5) and (5, 2) both become 5 in the high half
// and 2 in the low half. Indexes must fit in 32 bits to stay distinct.
std::uint64_t CTinFront::PairKey(std::int64_t a, std::int64_t b) {
  const auto lo = static_cast<std::uint64_t>(std::min(a, b));
  const auto hi = static_cast<std::uint64_t>(std::max(a, b));
  return (hi << 32) | (lo & 0xFFFFFFFFu);
}

std::int32_t CTinFront::NewNode(std::int64_t start, std::int64_t end) {
  std::int32_t id;
  if (!m_freeNodes.empty()) {
    id = m_freeNodes.back();
    m_freeNodes.pop_back();
  } else {
    id = static_cast<std::int32_t>(m_nodes.size());
    m_nodes.emplace_back();
  }
  // Taken only after the pool may have grown, since emplace_back can move the nodes and leave
  // earlier references dangling.
  Node& n = m_nodes[id];
  n.edge = {start, end};
  n.prev = m_tail;
  n.next = -1;
  if (m_tail >= 0)
    m_nodes[m_tail].next = id;
  else
    m_head = id;
  m_tail = id;
  ++m_frontCount;
  m_byPair[PairKey(start, end)].push_back(id);
  m_byStart[start].push_back(id);
  m_byEnd[end].push_back(id);
  return id;
}

// The node must still be linked, because the erases below expect to find its id in each list. The
// slot goes to the free list and the next NewNode may overwrite it.
void CTinFront::Unlink(std::int32_t id) {
  Node& n = m_nodes[id];
  if (n.prev >= 0)
    m_nodes[n.prev].next = n.next;
  else
    m_head = n.next;
  if (n.next >= 0)
    m_nodes[n.next].prev = n.prev;
  else
    m_tail = n.prev;
  auto it = m_byPair.find(PairKey(n.edge.start, n.edge.end));
  if (it != m_byPair.end()) {
    auto& ids = it->second;
    ids.erase(std::find(ids.begin(), ids.end(), id));
    if (ids.empty()) m_byPair.erase(it);
  }
  for (auto* index : {&m_byStart, &m_byEnd}) {
    const std::int64_t key = index == &m_byStart ? n.edge.start : n.edge.end;
    auto at = index->find(key);
    if (at == index->end()) continue;
    at->second.erase(std::find(at->second.begin(), at->second.end(), id));
    if (at->second.empty()) index->erase(at);
  }
  --m_frontCount;
  m_freeNodes.push_back(id);
}

// Adds without toggling, so a boundary that runs twice between the same points keeps both edges.
// Both points must already be in the table.
bool CTinFront::AddFrontEdge(std::int64_t start, std::int64_t end) {
  if (start == end || start < 0 || end < 0 || start >= PointCount() || end >= PointCount()) return false;
  NewNode(start, end);
  return true;
}

std::int32_t CTinFront::FindEdgeNode(std::int64_t a, std::int64_t b) const {
  auto it = m_byPair.find(PairKey(a, b));
  if (it == m_byPair.end() || it->second.empty()) return -1;
  // Several edges between the same two points: the earliest in front order.
  if (it->second.size() == 1) return it->second.front();
  for (std::int32_t id = m_head; id >= 0; id = m_nodes[id].next)
    if (std::find(it->second.begin(), it->second.end(), id) != it->second.end()) return id;
  return -1;
}

// The match ignores direction, but a new edge keeps the direction given. Step passes a->c and
// c->b, which replace a->b with a path from a to b that still has the open area on its right.
void CTinFront::ToggleEdge(std::int64_t from, std::int64_t to) {
  const std::int32_t id = FindEdgeNode(from, to);
  if (id >= 0)
    Unlink(id);
  else
    NewNode(from, to);
}

std::vector<CTinFront::Edge> CTinFront::FrontEdges() const {
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(m_frontCount));
  for (std::int32_t id = m_head; id >= 0; id = m_nodes[id].next) edges.push_back(m_nodes[id].edge);
  return edges;
}

std::int64_t CTinFront::FindPoint(double x, double y, double tolerance) const {
  // The comparison is strict, so a tolerance of 0 finds nothing, not even a point with equal
  // coordinates.
  for (const Entry& e : m_points)
    if (std::fabs(e.x - x) < tolerance && std::fabs(e.y - y) < tolerance) return e.index;
  return -1;
}

bool CTinFront::Begin(double distance) {
  // A negative distance keeps the radius already set, while 0 removes the limit.
  if (distance >= 0) m_radius2 = distance * distance;
  if (PointCount() < 3) return false;
  // A plane triangulation of n points has at most 2n - 5 triangles, so a cap of 3n leaves a
  // regular run room to finish while bounding the storage.
  m_triangleCapacity = 3 * PointCount();
  m_triangles.clear();
  m_triangles.reserve(static_cast<std::size_t>(m_triangleCapacity));
  // The grid is a snapshot: points added after this are not seen by ChooseThird until the next
  // Begin.
  BuildGrid();
  m_running = true;
  return true;
}

// True when a table point lies strictly inside the triangle (a, b, c).
bool CTinFront::AnyPointInside(std::int64_t a, std::int64_t b, std::int64_t c) const {
  const Entry& pa = m_points[a];
  const Entry& pb = m_points[b];
  const Entry& pc = m_points[c];
  // Twice the signed area of u, v and the point: positive when the point is left of u->v.
  auto side = [](const Entry& u, const Entry& v, double x, double y) {
    return (v.x - u.x) * (y - u.y) - (v.y - u.y) * (x - u.x);
  };
  const double orient = side(pa, pb, pc.x, pc.y);
  // Corners on one line enclose nothing, so no point can be inside.
  if (orient == 0) return false;
  const double x0 = std::min({pa.x, pb.x, pc.x}), x1 = std::max({pa.x, pb.x, pc.x});
  const double y0 = std::min({pa.y, pb.y, pc.y}), y1 = std::max({pa.y, pb.y, pc.y});
  auto col = [this](double x) {
    return static_cast<std::int64_t>(std::clamp(std::floor((x - m_gx) / m_cell), 0.0, static_cast<double>(m_cols - 1)));
  };
  auto row = [this](double y) {
    return static_cast<std::int64_t>(std::clamp(std::floor((y - m_gy) / m_cell), 0.0, static_cast<double>(m_rows - 1)));
  };
  for (std::int64_t r = row(y0); r <= row(y1); ++r)
    for (std::int64_t cc = col(x0); cc <= col(x1); ++cc)
      for (std::int32_t i : m_grid[static_cast<std::size_t>(r * m_cols + cc)]) {
        if (i == a || i == b || i == c) continue;
        const Entry& p = m_points[i];
        const double s1 = side(pa, pb, p.x, p.y), s2 = side(pb, pc, p.x, p.y), s3 = side(pc, pa, p.x, p.y);
        // The winding of the triangle decides which sign means inside. A point on a side, or a
        // duplicate of a corner, gives a zero and does not count.
        if (orient > 0 ? (s1 > 0 && s2 > 0 && s3 > 0) : (s1 < 0 && s2 < 0 && s3 < 0)) return true;
      }
  return false;
}

std::int32_t CTinFront::EdgeInto(std::int64_t p) const {
  auto it = m_byEnd.find(p);
  return it == m_byEnd.end() || it->second.empty() ? -1 : it->second.back();
}

std::int32_t CTinFront::EdgeOutOf(std::int64_t p) const {
  auto it = m_byStart.find(p);
  return it == m_byStart.end() || it->second.empty() ? -1 : it->second.back();
}

// A loop of three front edges a->b->x->a closes with the triangle (a, b, x)
// without a search. The loop is found through the edges at b, not through places
// in the front's order: once the front has split into several loops, its order no
// longer follows any one of them.
bool CTinFront::Closing(std::int64_t a, std::int64_t b, std::int64_t& answer) const {
  // Fewer than three edges cannot form such a loop. An answer found here bypasses Admissible and
  // Score, so the search radius does not apply to it.
  if (m_frontCount < 3) return false;
  auto out = m_byStart.find(b);
  if (out == m_byStart.end()) return false;
  for (std::int32_t id : out->second) {
    const std::int64_t x = m_nodes[id].edge.end;
    // The edges a->b and b->a form a loop of two, which has no third point.
    if (x == a) continue;
    auto back = m_byStart.find(x);
    if (back == m_byStart.end()) continue;
    for (std::int32_t k : back->second)
      if (m_nodes[k].edge.end == a) {
        // A point left inside the loop must still be joined: then search.
        if (AnyPointInside(a, b, x)) return false;
        answer = x;
        return true;
      }
  }
  return false;
}

// The wedges at a and b: the front edge into a and the one out of b (the edges next
// to the first one in its own loop). They depend on the edge only, so they are set
// once per search.
CTinFront::Wedges CTinFront::WedgesOf(std::int64_t ai, std::int64_t bi) const {
  Wedges w;
  const std::int32_t into = EdgeInto(ai), outOf = EdgeOutOf(bi);
  // With either neighbour missing both flags stay false, and Admissible then applies no wedge test
  // at all.
  if (into < 0 || outOf < 0) return w;
  const Entry& a = m_points[ai];
  const Entry& b = m_points[bi];
  const Edge& last = m_nodes[into].edge;
  const Edge& second = m_nodes[outOf].edge;
  const Entry& ls = m_points[last.start];
  const Entry& le = m_points[last.end];
  // This is the angle on the open side at a. With a = (0, 0), b = (1, 0) and the previous point at
  // (0, -1) it is 90 degrees, so points with x < 0 are barred. From 180 degrees up, a point left
  // of the previous edge can still lie in the open area, so that edge sets no bound.
  if (AngleBetween(ls.x - le.x, ls.y - le.y, b.x - le.x, b.y - le.y) < M_PI) {
    w.atA = true;
    w.a0x = ls.x;
    w.a0y = ls.y;
    w.a1x = le.x;
    w.a1y = le.y;
  }
  const Entry& ss = m_points[second.start];
  const Entry& se = m_points[second.end];
  if (AngleBetween(a.x - ss.x, a.y - ss.y, se.x - ss.x, se.y - ss.y) < M_PI) {
    w.atB = true;
    w.b0x = ss.x;
    w.b0y = ss.y;
    w.b1x = se.x;
    w.b1y = se.y;
  }
  return w;
}

bool CTinFront::Admissible(std::int64_t pi, std::int64_t ai, std::int64_t bi, const Wedges& w) const {
  const Entry& p = m_points[pi];
  const Entry& a = m_points[ai];
  const Entry& b = m_points[bi];
  // The point must lie right of a->b, with twice the triangle's area above the threshold. This
  // rejects a and b themselves, points in line with them and any point for an edge of zero length,
  // so Score can divide without meeting a zero.
  if ((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x) <= 0.000001) return false;
  if (m_radius2 > 0) {
    const double da = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
    const double db = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
    // The point must be within the radius of both ends; a distance equal to the radius passes.
    if (da > m_radius2 || db > m_radius2) return false;
  }
  // Not strictly left of the edge into a, nor of the edge out of b, where the front
  // turns inwards there.
  if (w.atA && (w.a1x - w.a0x) * (p.y - w.a0y) - (w.a1y - w.a0y) * (p.x - w.a0x) > 0) return false;
  if (w.atB && (w.b1x - w.b0x) * (p.y - w.b0y) - (w.b1y - w.b0y) * (p.x - w.b0x) > 0) return false;
  return true;
}

// 0.5 + d/|ab|, d the signed distance of the circle centre through a, b and p from
// the middle of ab, positive to the right of a->b.
double CTinFront::Score(std::int64_t pi, std::int64_t ai, std::int64_t bi) const {
  const Entry& p = m_points[pi];
  const Entry& a = m_points[ai];
  const Entry& b = m_points[bi];
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  const double nx = dy / len, ny = -dx / len;
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  const double px = p.x - mx, py = p.y - my;
  // Follows from setting the centre's distance to p equal to its distance to a. For a = (0, 0), b
  // = (2, 0), p = (1, -1) gives d = 0 and score 0.5, while p = (1, -2) gives d = 0.75 and score
  // 0.875, so the nearer point wins.
  const double d = (px * px + py * py - len * len / 4) / (2 * (px * nx + py * ny));
  return 0.5 + d / len;
}

// Needs the grid from Begin although it scans the table, because Closing may look for points
// inside the loop through the grid.
std::int64_t CTinFront::ChooseThirdByScan() const {
  if (m_head < 0) return -1;
  const Edge& e = m_nodes[m_head].edge;
  std::int64_t answer = -1;
  if (Closing(e.start, e.end, answer)) return answer;
  double bestScore = kScoreLimit;
  const Wedges w = WedgesOf(e.start, e.end);
  for (std::int64_t i = 0; i < PointCount(); ++i) {
    if (!Admissible(i, e.start, e.end, w)) continue;
    const double s = Score(i, e.start, e.end);
    if (s < bestScore) {
      bestScore = s;
      answer = i;
    }
  }
  return answer;
}

void CTinFront::BuildGrid() {
  m_grid.clear();
  if (m_points.empty()) return;
  double x0 = m_points[0].x, x1 = x0, y0 = m_points[0].y, y1 = y0;
  for (const Entry& e : m_points) {
    x0 = std::min(x0, e.x);
    x1 = std::max(x1, e.x);
    y0 = std::min(y0, e.y);
    y1 = std::max(y1, e.y);
  }
  // Points on one horizontal or vertical line would give a zero extent and so a zero cell size.
  const double w = std::max(x1 - x0, 1e-12), h = std::max(y1 - y0, 1e-12);
  // About two points per cell.
  m_cell = std::sqrt(w * h * 2 / static_cast<double>(m_points.size()));
  if (!(m_cell > 0) || !std::isfinite(m_cell)) m_cell = std::max(w, h);
  m_cell = std::max(m_cell, std::max(w, h) / 4096);
  m_gx = x0;
  m_gy = y0;
  m_cols = static_cast<std::int64_t>(w / m_cell) + 1;
  m_rows = static_cast<std::int64_t>(h / m_cell) + 1;
  m_grid.assign(static_cast<std::size_t>(m_cols * m_rows), {});
  for (const Entry& e : m_points) {
    // Keeps a point on the far border inside the last column if rounding pushes it over.
    const auto c = std::min<std::int64_t>(static_cast<std::int64_t>((e.x - m_gx) / m_cell), m_cols - 1);
    const auto r = std::min<std::int64_t>(static_cast<std::int64_t>((e.y - m_gy) / m_cell), m_rows - 1);
    m_grid[static_cast<std::size_t>(r * m_cols + c)].push_back(static_cast<std::int32_t>(e.index));
  }
}

void CTinFront::ScanCells(double x0, double y0, double x1, double y1, std::int64_t a, std::int64_t b,
                          const Wedges& w, std::int64_t& best, double& bestScore) const {
  // Coordinates outside the grid fall into the border cells. That can only add candidates, and
  // Admissible still judges each one.
  auto col = [this](double x) {
    const double c = std::floor((x - m_gx) / m_cell);
    return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(m_cols - 1)));
  };
  auto row = [this](double y) {
    const double r = std::floor((y - m_gy) / m_cell);
    return static_cast<std::int64_t>(std::clamp(r, 0.0, static_cast<double>(m_rows - 1)));
  };
  const std::int64_t c0 = col(x0), c1 = col(x1), r0 = row(y0), r1 = row(y1);
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c)
      for (std::int32_t i : m_grid[static_cast<std::size_t>(r * m_cols + c)]) {
        if (!Admissible(i, a, b, w)) continue;
        const double s = Score(i, a, b);
        // Cells are visited row by row, not in table order, so equal scores must go to the lower
        // index to match ChooseThirdByScan. Testing best >= 0 keeps a score equal to the starting
        // limit from being taken, as the strict comparison there does.
        if (s < bestScore || (s == bestScore && best >= 0 && i < best)) {
          bestScore = s;
          best = i;
        }
      }
}

std::int64_t CTinFront::ChooseThird() {
  if (m_head < 0) return -1;
  const Edge& e = m_nodes[m_head].edge;
  std::int64_t answer = -1;
  if (Closing(e.start, e.end, answer)) return answer;
  const Entry& a = m_points[e.start];
  const Entry& b = m_points[e.end];
  // Where a candidate may lie at all: the grid, cut to the search radius.
  double lx = m_gx, ly = m_gy, hx = m_gx + static_cast<double>(m_cols) * m_cell,
         hy = m_gy + static_cast<double>(m_rows) * m_cell;
  if (m_radius2 > 0) {
    const double r = std::sqrt(m_radius2);
    // A candidate must be near both ends, so the farther end sets each bound: with radius 5 and
    // ends at x = 0 and x = 4, x runs from -1 to 5.
    lx = std::max(lx, std::max(a.x, b.x) - r);
    hx = std::min(hx, std::min(a.x, b.x) + r);
    ly = std::max(ly, std::max(a.y, b.y) - r);
    hy = std::min(hy, std::min(a.y, b.y) + r);
    // The box is empty when the ends are more than two radii apart in x or y.
    if (lx > hx || ly > hy) return -1;
  }
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0) || !std::isfinite(len)) return -1;  // no point lies right of a null edge
  const double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  double bestScore = kScoreLimit;
  const Wedges w = WedgesOf(e.start, e.end);
  // Widen a square right of the edge until it holds a candidate.
  double half = std::max(len, m_cell);
  for (;;) {
    // The centre moves by half of what the square grows, so every side still advances. The square
    // therefore covers the whole box in the end, and the test below can stop the loop.
    const double cx = mx + nx * half / 2, cy = my + ny * half / 2;
    const double x0 = std::max(lx, cx - half), x1 = std::min(hx, cx + half);
    const double y0 = std::max(ly, cy - half), y1 = std::min(hy, cy + half);
    if (x0 <= x1 && y0 <= y1) ScanCells(x0, y0, x1, y1, e.start, e.end, w, answer, bestScore);
    if (answer >= 0) break;
    if (cx - half <= lx && cx + half >= hx && cy - half <= ly && cy + half >= hy) return -1;
    half *= 2;
  }
  // Every point that scores as well lies in the closed circle of the best one.
  const double d = (bestScore - 0.5) * len;
  const double ccx = mx + nx * d, ccy = my + ny * d;
  const double radius = std::sqrt(len * len / 4 + d * d);
  // Widens the box for rounding, in proportion to the size of the numbers, so that points on the
  // circle itself, which tie with the best, are not cut off.
  const double slack = 1e-7 * (radius + std::fabs(ccx) + std::fabs(ccy)) + 1e-12;
  const double x0 = std::max(lx, ccx - radius - slack), x1 = std::min(hx, ccx + radius + slack);
  const double y0 = std::max(ly, ccy - radius - slack), y1 = std::min(hy, ccy + radius + slack);
  if (x0 <= x1 && y0 <= y1) ScanCells(x0, y0, x1, y1, e.start, e.end, w, answer, bestScore);
  return answer;
}

bool CTinFront::Step() {
  if (!m_running) return false;
  if (m_head >= 0) {
    const std::int32_t firstNode = m_head;
    // A copy, not a reference, because ToggleEdge can add nodes and move the pool.
    const Edge e = m_nodes[firstNode].edge;
    const std::int64_t c = ChooseThird();
    if (c >= 0 && c != e.start && c != e.end) {
      // When the front is just 0->1, 1->2 and 2->0, c is 2: the two toggles remove 2->0 and 1->2,
      // the last Unlink removes 0->1, and the front is empty.
      ToggleEdge(e.start, c);
      ToggleEdge(c, e.end);
      m_triangles.push_back({{e.start, e.end, c}});
      // At the cap the current edge stays in the front, so FrontCount tells this end from a front
      // that ran empty.
      if (TriangleCount() >= m_triangleCapacity) {
        m_running = false;
        return false;
      }
    }
    // An edge without an answer is dropped as well.
    Unlink(firstNode);
  }
  return m_head >= 0;
}

bool CTinFront::Run(double distance) {
  if (!Begin(distance)) return false;
  for (;;) {
    bool more = true;
    // The callback follows only full groups that leave work: a run of 250 steps calls it after 101
    // and 202. Cancelling keeps the triangles made so far.
    for (int i = 0; i < kStepsPerCallback && more; ++i) more = Step();
    if (!more) break;
    if (m_callback && !m_callback(*this, m_user)) {
      m_running = false;
      return false;
    }
  }
  m_running = false;
  return true;
}

}  // namespace gx::tin
