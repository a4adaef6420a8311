/*
 * Stores a polyline as an owned list of vertices and builds, measures, cuts and transforms it. The
 * vertex count and the closed flag are kept beside the list, so code that changes the list must
 * keep them in step. A closed polyline does not repeat its first vertex; the closing segment is
 * implied, and each query decides for itself whether to include it. Distance-driven methods read
 * the running length stored in each vertex, which UpdateRunningLengths fills and most edits do not
 * refresh. Lengths and hit tests treat segments as straight, whatever their bulge.
 */
#include "shared/geometry/ge_polyline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_corner.h"
#include "shared/geometry/ge_line.h"

using namespace ge;

namespace {
inline CGeVertex* AsVertex(CQvObject* o) { return static_cast<CGeVertex*>(o); }
}  // namespace

// ---- construction ---------------------------------------------------------

CGeVertex* CGePolyline::Link(CGeVertex* v) {
  // Takes ownership of v and raises the count with it. There is no duplicate check, so callers
  // that need one go through AddVertex.
  m_vertices.Append(std::unique_ptr<CGeVertex>(v));
  ++m_count;
  return v;
}

bool CGePolyline::IsDuplicateOfTail(double x, double y, double t) const {
  const CGeVertex* last = Last();
  if (last == nullptr) return false;
  // Inclusive square test against the last vertex only; an earlier vertex at the same place does
  // not count as a duplicate.
  return last->x - t <= x && x <= last->x + t && last->y - t <= y && y <= last->y + t;
}

// Resets vertices, count and closed flag, but leaves extraValue and extraByte as they are.
void CGePolyline::Clear() {
  m_vertices.DeleteAll();
  m_count = 0;
  m_closed = false;
}

CGeVertex* CGePolyline::AddVertex(const CGePoint& p, std::int32_t flags, double bulge, std::int64_t data) {
  // A null result means the point coincides with the tail and was dropped, so callers must check
  // before using it.
  if (IsDuplicateOfTail(p.x, p.y, GePointTolerance())) return nullptr;
  return Link(new CGeVertex(p, flags, bulge, data));
}

CGeVertex* CGePolyline::AddVertexXY(double x, double y, double bulge) { return AddVertex({x, y}, 0, bulge, 0); }

CGeVertex* CGePolyline::AppendVertexCopy(const CGeVertex& v) {
  CGeVertex* n = AddVertex(v.Point(), v.flags, v.bulge, v.data);
  // The constructor takes no distance, so it is carried over here; the cuts in SplitAtDistances
  // rely on it.
  if (n != nullptr) n->distance = v.distance;
  return n;
}

// Unlike AddVertex this makes no duplicate check, so it adds a vertex even on top of the current
// first one. The new vertex also becomes the list's current one.
CGeVertex* CGePolyline::PrependVertex(const CGePoint& p, double bulge, std::int64_t data) {
  CGeVertex* v = m_vertices.InsertAfter(nullptr, std::make_unique<CGeVertex>(p, 0, bulge, data));
  m_vertices.SetCurrent(v);
  ++m_count;
  return v;
}

// Passes on only the positions, so flags, bulges and data of the other polyline are not taken
// over. The result can be smaller than its vertex count, because duplicates of the tail are
// skipped.
int CGePolyline::AppendPolyline(const CGePolyline& other) {
  int added = 0;
  for (CGeVertex* v = other.First(); v != nullptr; v = v->NextVertex())
    if (AddVertex(v->Point()) != nullptr) ++added;
  return added;
}

int CGePolyline::AppendRunPoints(const CGePoint* pts, std::size_t n, double t) {
  GeContext& ctx = GeCtx();
  double saved = ctx.pointTolerance;
  // AddVertex reads the tolerance from the shared context, so it is replaced for this run and must
  // be put back before returning. A negative t keeps the current one.
  if (t >= 0.0) ctx.pointTolerance = t;
  int added = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (AddVertex(pts[i]) != nullptr) ++added;
  ctx.pointTolerance = saved;
  return added;
}

void CGePolyline::SetFromPoints(const CGePoint* pts, std::size_t n, bool closed) {
  Clear();
  // One point makes no line, so the polyline stays empty; closing needs more than two given
  // points.
  if (n <= 1) return;
  for (std::size_t i = 0; i < n; ++i) AddVertex(pts[i]);
  if (n > 2) m_closed = closed;
}

void CGePolyline::CopyFrom(const CGePolyline& other) {
  // Clear would destroy the source when copying onto itself.
  if (&other == this) return;
  Clear();
  // Copies pass the duplicate check, so neighbours closer than the current tolerance merge and the
  // copy can have fewer vertices.
  for (CGeVertex* v = other.First(); v != nullptr; v = v->NextVertex()) AppendVertexCopy(*v);
  extraValue = other.extraValue;
  extraByte = other.extraByte;
  m_closed = other.m_closed;
}

int CGePolyline::DeleteByKey(std::int64_t key) {
  int n = m_vertices.DeleteByKey(key);
  m_count = m_vertices.Count();
  return n;
}

CGeVertex* CGePolyline::RemoveFirstVertex() {
  // The last remaining vertex is never removed, so null here means refused. Dropping to a single
  // vertex also opens the polyline, since there is nothing left to close.
  if (m_count < 2) return nullptr;
  m_vertices.DeleteFirst();
  if (--m_count < 2) m_closed = false;
  return First();
}

CGeVertex* CGePolyline::RemoveLastVertex() {
  if (m_count < 2) return nullptr;
  m_vertices.DeleteLast();
  if (--m_count < 2) m_closed = false;
  return Last();
}

void CGePolyline::Reverse() {
  // A closed list keeps its first vertex: rotate it to the end, then reverse.
  if (m_closed) m_vertices.RotateFirstToLast();
  // A closed A B C was turned into B C A above and now becomes A C B: the direction is reversed
  // and A still comes first.
  m_vertices.Reverse();
}

bool CGePolyline::CloseIfEndsMeet() {
  if (m_closed) return true;
  if (m_count < 2) return false;
  // A square given as five points, the last repeating the first, becomes four vertices and a
  // closed flag.
  if (Last()->Point().IsEqualTo(First()->Point())) {
    RemoveLastVertex();
    m_closed = true;
  }
  return m_closed;
}

void CGePolyline::OpenByRepeatingFirst() {
  if (!m_closed) return;
  // The flag goes first, because the closing segment is about to become an ordinary one ending in
  // a copy of the first vertex.
  m_closed = false;
  const CGeVertex* f = First();
  if (f != nullptr) AddVertex(f->Point(), f->flags, f->bulge, f->data);
}

CGeVertex* CGePolyline::CloseByAppendingFirst() {
  if (m_count == 0) return nullptr;
  if (First()->Point().IsEqualTo(Last()->Point())) return nullptr;
  // The ends were just found to be apart, so Link is enough. The flag is cleared afterwards
  // because the closing segment now exists as real vertices.
  CGeVertex* v = Link(new CGeVertex(First()->Point(), 0, 0.0, 0));
  m_closed = false;
  return v;
}

bool CGePolyline::StartAtVertex(CGeVertex* v) {
  // Without the membership check the loop below would never meet v and would use up the list.
  if (v == nullptr || !m_vertices.Contains(v)) return false;
  bool moved = false;
  // Moves leading vertices to the end until v is first: A B C D started at C becomes C D A B.
  // Moved vertices are new objects, so pointers to the old ones become invalid, while v itself
  // survives. False is also returned when v was already first.
  while (First() != v) {
    CGeVertex* f = First();
    AppendVertexCopy(*f);
    m_vertices.DeleteFirst();
    --m_count;
    moved = true;
  }
  return moved;
}

CGeVertex* CGePolyline::InsertVertexAfter(CGeVertex* after, const CGePoint& p, double distance) {
  auto v = std::make_unique<CGeVertex>(p, 0, 0.0, 0);
  v->distance = distance;
  CGeVertex* raw = m_vertices.InsertAfter(after, std::move(v));
  // Count only what the list accepted; a null result leaves the polyline unchanged.
  if (raw != nullptr) ++m_count;
  return raw;
}

bool CGePolyline::DeleteVertex(CGeVertex* v) {
  if (!m_vertices.Delete(v)) return false;
  --m_count;
  return true;
}

// ---- queries ----------------------------------------------------------------

CGeVertex* CGePolyline::GetVertexAt(std::uint64_t index) const {
  if (index >= m_count) return nullptr;
  CGeVertex* v = First();
  // Walks from the start, so a loop over indices costs quadratic time; use GetPoints or NextVertex
  // for full passes.
  for (std::uint64_t i = 0; i < index && v != nullptr; ++i) v = v->NextVertex();
  return v;
}

bool CGePolyline::GetPointAt(std::uint64_t index, CGePoint& out) const {
  CGeVertex* v = GetVertexAt(index);
  if (v == nullptr) return false;
  out = v->Point();
  return true;
}

std::size_t CGePolyline::GetPoints(CGePoint* out, std::size_t n) const {
  std::size_t i = 0;
  for (CGeVertex* v = First(); v != nullptr && i < n; v = v->NextVertex()) out[i++] = v->Point();
  return i;
}

CGeVertex* CGePolyline::FindVertex(const CGePoint& p, double t) const {
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex())
    if (std::fabs(v->x - p.x) <= t && std::fabs(v->y - p.y) <= t) return v;
  return nullptr;
}

bool CGePolyline::GetStartPoint(CGePoint& out, double* direction) const {
  const CGeVertex* f = First();
  if (f == nullptr) return false;
  out = f->Point();
  if (direction != nullptr) {
    const CGeVertex* s = f->NextVertex();
    // With a single vertex there is no direction: the result is false, although out has already
    // been written.
    if (s == nullptr) return false;
    *direction = f->Point().AngleTo(s->Point());
  }
  return true;
}

bool CGePolyline::GetEndPoint(CGePoint& out, double* direction) const {
  const CGeVertex* f = First();
  if (f == nullptr) return false;
  const CGeVertex* l = Last();
  // A closed polyline ends where it starts, so the end is the first vertex and the direction is
  // that of the closing segment.
  if (m_closed) {
    out = f->Point();
    if (m_count == 1) return false;
    if (direction != nullptr) *direction = l->Point().AngleTo(f->Point());
    return true;
  }
  out = l->Point();
  if (direction != nullptr) {
    const CGeVertex* p = l->PrevVertex();
    if (p == nullptr) return false;
    *direction = p->Point().AngleTo(l->Point());
  }
  return true;
}

bool CGePolyline::GetMidPoint(CGePoint& out, double& direction) const {
  if (m_count < 2) return false;
  // Picks the middle segment by vertex count, not by length: both 4 and 5 vertices give the
  // segment between indices 1 and 2. The closing segment is not considered.
  const CGeVertex* a = GetVertexAt(m_count / 2 - 1);
  const CGeVertex* b = a->NextVertex();
  out = {(a->x + b->x) / 2, (a->y + b->y) / 2};
  direction = a->Point().AngleTo(b->Point());
  return true;
}

void CGePolyline::GetExtents(GxExtents& out) const {
  out = {};
  const CGeVertex* v = First();
  if (v == nullptr) return;
  // Starting from the first vertex keeps the default box out of the result; growing from that box
  // would pull in its own corner.
  out = {v->x, v->y, v->x, v->y};
  for (v = v->NextVertex(); v != nullptr; v = v->NextVertex()) out.Grow(CGePoint{v->x, v->y});
}

GxExtents CGePolyline::GetExtents() const {
  GxExtents e;
  GetExtents(e);
  return e;
}

bool CGePolyline::CrossesRect(const GxExtents& box, CGeVertex** a, CGeVertex** b) const {
  return box.HitPolyline(*this, a, b);
}

// ---- measurement ------------------------------------------------------------

double CGePolyline::GetLength() const {
  double len = 0.0;
  const CGeVertex* f = First();
  if (f == nullptr) return 0.0;
  for (const CGeVertex* v = f; v->NextVertex() != nullptr; v = v->NextVertex())
    len += v->Point().DistanceTo(v->NextVertex()->Point());
  // The closing segment counts only for a closed polyline, unlike in GetArea and GetCentroid,
  // which use it in either case.
  if (m_closed) len += Last()->Point().DistanceTo(f->Point());
  return len;
}

double CGePolyline::GetArea(bool absolute) const {
  if (m_count < 3) return 0.0;
  double s = 0.0;
  for (const CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    const CGeVertex* prev = v->PrevVertex() ? v->PrevVertex() : Last();
    const CGeVertex* next = v->NextVertex() ? v->NextVertex() : First();
    // Shoelace sum with the sign turned round, so clockwise is positive: the counter-clockwise
    // unit square from (0, 0) gives -1. IsClockwise depends on this sign. Missing neighbours wrap
    // to the other end, so an open polyline is measured as if closed.
    s += v->x * (prev->y - next->y);
  }
  s /= 2;
  return absolute ? std::fabs(s) : s;
}

bool CGePolyline::IsClockwise() const { return m_count >= 3 && GetArea(false) > 0.0; }

// Computes the centre of the outline, not of the enclosed area: segment midpoints weighted by
// segment length, closing segment included. With one or two vertices the first point is returned,
// and an empty polyline leaves out untouched.
void CGePolyline::GetCentroid(CGePoint& out) const {
  const CGeVertex* f = First();
  if (f == nullptr) return;
  out = f->Point();
  double sumL = 0.0, sx = 0.0, sy = 0.0;
  int segments = 0;
  for (const CGeVertex* v = f; v != nullptr; v = v->NextVertex()) {
    const CGeVertex* n = v->NextVertex() ? v->NextVertex() : f;
    double l = v->Point().DistanceTo(n->Point());
    sumL += l;
    sx += l * (v->x + n->x) / 2;
    sy += l * (v->y + n->y) / 2;
    ++segments;
  }
  // All segments of zero length: every vertex is the first point, which stays.
  if (segments > 2 && sumL > 0.0) out = {sx / sumL, sy / sumL};
}

double CGePolyline::GetClosestPoint(const CGePoint& p, CGePoint* closest, double* along) const {
  // With fewer than two vertices the result is 0 and closest is not written, so callers must check
  // the count before trusting a distance of 0.
  if (m_count < 2) {
    if (along) *along = 0.0;
    return 0.0;
  }
  double best = 0.0, bestAlong = 0.0, before = 0.0;
  CGePoint bestPoint;
  bool have = false;
  for (const CGeVertex* a = First(); a->NextVertex() != nullptr; a = a->NextVertex()) {
    const CGeVertex* b = a->NextVertex();
    double l = a->Point().DistanceTo(b->Point());
    double ux = l > 0.0 ? (b->x - a->x) / l : 0.0, uy = l > 0.0 ? (b->y - a->y) / l : 0.0;
    double px = p.x - a->x, py = p.y - a->y;
    // h is the position of p's projection, measured from a. For (0, 0), (4, 0), (4, 3) and p = (5,
    // 2), the first segment gives h = 5 and is clamped to its end at distance 2.24; the second
    // gives h = 2, distance 1, point (4, 2) and along = 4 + 2 = 6.
    double h = px * ux + py * uy;
    CGePoint cand;
    double dist;
    if (h < 0.0) {
      cand = a->Point();
      dist = p.DistanceTo(cand);
      h = 0.0;
    } else if (h > l) {
      cand = b->Point();
      dist = p.DistanceTo(cand);
      h = l;
    } else {
      cand = {a->x + h * ux, a->y + h * uy};
      dist = std::fabs(px * uy - py * ux);
    }
    // A strict comparison, so the earliest segment wins a tie, for example at a shared vertex.
    if (!have || dist < best) {
      have = true;
      best = dist;
      bestPoint = cand;
      bestAlong = before + a->Point().DistanceTo(cand);
    }
    before += l;
  }
  if (closest) *closest = bestPoint;
  if (along) *along = bestAlong;
  return best;
}

bool CGePolyline::GetPerpendicularPoint(const CGePoint& p, const CGePoint& ref, double t, CGePoint& foot) const {
  double best = 1e18;
  bool found = false;
  for (const CGeVertex* a = First(); a != nullptr && a->NextVertex() != nullptr; a = a->NextVertex()) {
    const CGeVertex* b = a->NextVertex();
    double l = a->Point().DistanceTo(b->Point());
    if (l == 0.0) continue;
    double ux = (b->x - a->x) / l, uy = (b->y - a->y) / l;
    double px = p.x - a->x, py = p.y - a->y;
    // Skips segments whose line already passes through p, since no perpendicular can be dropped
    // from there.
    if (std::fabs(px * uy - py * ux) <= 1e-4) continue;
    double h = px * ux + py * uy;
    // t lengthens the segment at both ends. The start is exclusive and the end inclusive, so with
    // t = 0 a foot exactly on a joint belongs to the segment that ends there.
    if (h > -t && h <= l + t) {
      CGePoint f(a->x + h * ux, a->y + h * uy);
      double d = f.DistanceTo(ref);
      // Among several feet the one nearest to ref wins, not the one nearest to p. Without a match
      // foot keeps its old value.
      if (d < best) {
        best = d;
        foot = f;
        found = true;
      }
    }
  }
  return found;
}

double CGePolyline::GetSignedDistance(const CGePoint& p) const {
  double bestAbs = 1e21, result = 0.0;
  auto visit = [&](const CGeVertex* a, const CGeVertex* b) {
    CGePoint pa = a->Point();
    double theta = pa.AngleTo(b->Point());
    double l = pa.DistanceTo(b->Point());
    CGePoint r = p;
    // Turning p back by the segment's direction lays the segment along +x from pa, so comparing x
    // tells whether p lies beside it.
    RotatePoint(r, pa, -theta);
    if (r.x >= pa.x && r.x <= pa.x + l) {
      // Positive to the right of travel: for a segment from (0, 0) to (1, 0) and p = (0.5, -1), s
      // is 1.
      double s = (p.x - pa.x) * std::sin(theta) - (p.y - pa.y) * std::cos(theta);
      if (std::fabs(s) < bestAbs) {
        bestAbs = std::fabs(s);
        result = s;
      }
    }
  };
  for (const CGeVertex* a = First(); a != nullptr && a->NextVertex() != nullptr; a = a->NextVertex())
    visit(a, a->NextVertex());
  if (m_closed && m_count > 1) visit(Last(), First());
  // Stays 0 when p lies beside none of the segments, for example diagonally off an outer corner,
  // so 0 does not prove that p is on the line.
  return result;
}

namespace {

// Ray-parity step shared by the vertex-list and array tests. Returns the crossing
// abscissa when the edge prev→cur counts, else NaN.
inline bool EdgeCounts(double x, double y, const CGePoint& prev, const CGePoint& cur, double& xc) {
  // Each edge includes the height of its start and excludes that of its end, so an outline
  // climbing through a vertex is crossed once there. Horizontal edges never count, which keeps the
  // divisor below non-zero. xc is written only when the result is true.
  if (!((x <= prev.x || x <= cur.x) && ((y >= prev.y && y < cur.y) || (y > cur.y && y <= prev.y)) &&
        cur.y != prev.y))
    return false;
  xc = (cur.x == prev.x) ? prev.x : prev.x + (y - prev.y) / (cur.y - prev.y) * (cur.x - prev.x);
  return true;
}

// True when the segment's bounding box lies outside `wide`, the box widened by more
// than the rounding of the crossings HitSegment computes (a few units in the last
// place of the largest coordinate): HitSegment would say false. Saves its
// divisions for the many edges far from the point.
inline bool ClearlyApart(const GxExtents& wide, const CGePoint& a, const CGePoint& b) {
  return std::max(a.x, b.x) < wide.xMin || std::min(a.x, b.x) > wide.xMax || std::max(a.y, b.y) < wide.yMin ||
         std::min(a.y, b.y) > wide.yMax;
}

GxExtents WidenedForRounding(const GxExtents& box, const CGePoint* pts, std::size_t n) {
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max({largest, std::fabs(pts[i].x), std::fabs(pts[i].y)});
  // The slack grows with the coordinates, as rounding errors do: for values around 1e6 it is 1e-6.
  const double slack = 1e-12 * largest;
  return {box.xMin - slack, box.yMin - slack, box.xMax + slack, box.yMax + slack};
}

}  // namespace

// Returns 0 outside, 1 inside and 2 on the outline. The vertices are copied into one array per
// thread, whose memory is kept between calls.
int CGePolyline::ContainsPoint(const CGePoint& p) const {
  if (m_count < 3) return 0;
  // Reused between calls: hit tests ask this for every pick.
  thread_local std::vector<CGePoint> pts;
  pts.clear();
  for (const CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) pts.push_back(v->Point());
  return OutlineContainsPoint(pts.data(), pts.size(), m_closed, p);
}

int OutlineContainsPoint(const CGePoint* pts, std::size_t n, bool closed, const CGePoint& p) {
  if (n < 3) return 0;
  const double t = GePointTolerance();
  GxExtents box;
  box.SetAroundPoint(p, t);
  const GxExtents wide = WidenedForRounding(box, pts, n);
  // The outline is tested before the parity, because a point within tolerance of an edge must give
  // 2 whichever side it is on.
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (!ClearlyApart(wide, pts[i], pts[i + 1]) && box.HitSegment(CGeLine(pts[i], pts[i + 1]))) return 2;
  // The closing edge counts as outline only when closed, although the parity below always uses it.
  if (closed && !ClearlyApart(wide, pts[n - 1], pts[0]) && box.HitSegment(CGeLine(pts[n - 1], pts[0]))) return 2;
  double y = p.y;
  // A ray through a vertex height is unreliable: at a peak EdgeCounts finds one crossing where the
  // outline only touches the ray, which would flip the parity. Raising the ray by half the
  // tolerance avoids that height.
  for (std::size_t i = 0; i < n; ++i)
    if (pts[i].y == p.y) {
      y = p.y + t / 2;
      break;
    }
  // The parity always counts the closing edge: an open outline is tested as if closed.
  bool odd = false;
  CGePoint prev = pts[n - 1];
  for (std::size_t i = 0; i < n; ++i) {
    double xc;
    // The ray runs to the right. In a square from (0, 0) to (4, 4), p = (1, 2) meets only the edge
    // at x = 4, so one crossing makes it inside.
    if (EdgeCounts(p.x, y, prev, pts[i], xc) && p.x < xc) odd = !odd;
    prev = pts[i];
  }
  return odd ? 1 : 0;
}

int PointInPolygon(const CGePoint* pts, std::size_t n, const CGePoint& p) {
  if (n < 3) return 0;
  const double t = GePointTolerance();
  bool odd = false;
  CGePoint prev = pts[n - 1];
  for (std::size_t i = 0; i < n; ++i) {
    double xc;
    if (EdgeCounts(p.x, p.y, prev, pts[i], xc)) {
      // Nearness is measured along the ray only: a crossing less than t to the left or right of p
      // puts it on the boundary and ends the search.
      if (p.x - t < xc && xc < p.x + t) return 2;
      if (p.x < xc) odd = !odd;
    }
    prev = pts[i];
  }
  return odd ? 1 : 0;
}

// ---- distance-driven operations ------------------------------------------

namespace {
CGePoint Interpolate(const CGeVertex* a, const CGeVertex* b, double d) {
  double span = b->distance - a->distance;
  // Works on the stored distances, not on coordinates: with a at 2 and b at 6, d = 3 gives a
  // quarter of the way. Equal distances give a itself instead of dividing by zero.
  double f = span != 0.0 ? (d - a->distance) / span : 0.0;
  return {a->x + f * (b->x - a->x), a->y + f * (b->y - a->y)};
}
}  // namespace

bool CGePolyline::GetPointAtDistance(double d, CGePoint& out, double* direction) const {
  if (m_count == 0) return false;
  for (const CGeVertex* a = First(); a->NextVertex() != nullptr; a = a->NextVertex()) {
    const CGeVertex* b = a->NextVertex();
    // Both bounds are inclusive and the first match wins, so at an inner vertex the direction is
    // that of the incoming segment.
    if (a->distance <= d && d <= b->distance) {
      out = Interpolate(a, b, d);
      if (direction) *direction = a->Point().AngleTo(b->Point());
      return true;
    }
  }
  // Out of range the result is false, but out still receives the nearer end and the direction is
  // set to 0.
  out = d > 0.0 ? Last()->Point() : First()->Point();
  if (direction) *direction = 0.0;
  return false;
}

// Expects up-to-date running lengths and d1 below d2. With distances 0, 4, 7 and the range 1 to 6
// it yields the point at 1, the vertex at 4 and the point at 6. False means d2 was not reached;
// out then holds what was collected so far. out must be another polyline, as it is cleared first.
bool CGePolyline::ExtractByDistance(double d1, double d2, CGePolyline& out) const {
  out.Clear();
  bool started = false;
  for (const CGeVertex* a = First(); a != nullptr && a->NextVertex() != nullptr; a = a->NextVertex()) {
    const CGeVertex* b = a->NextVertex();
    if (!started) {
      if (a->distance == d1) {
        out.AddVertex(a->Point());
        started = true;
      } else if (a->distance < d1 && d1 < b->distance) {
        out.AddVertex(Interpolate(a, b, d1));
        started = true;
      } else {
        continue;
      }
    }
    if (b->distance == d2) {
      out.AddVertex(b->Point());
      return true;
    }
    if (a->distance < d2 && d2 < b->distance) {
      out.AddVertex(Interpolate(a, b, d2));
      return true;
    }
    out.AddVertex(b->Point());
  }
  return false;
}

CGeVertex* CGePolyline::InsertVertexAtDistance(double d) {
  for (CGeVertex* a = First(); a != nullptr && a->NextVertex() != nullptr; a = a->NextVertex()) {
    CGeVertex* b = a->NextVertex();
    // An exact match returns the existing vertex, so no second vertex is put on the same spot.
    if (d == a->distance) return a;
    if (d == b->distance) return b;
    if (a->distance < d && d < b->distance) return InsertVertexAfter(a, Interpolate(a, b, d), d);
  }
  if (m_closed && m_count > 1) {
    CGeVertex* l = Last();
    CGeVertex* f = First();
    // For the closing segment the first vertex also acts as the end, so it takes the full
    // perimeter as its distance. With the last vertex at 9 and a closing segment of 3, it gets 12,
    // and d = 10 lies a third of the way along.
    f->distance = l->distance + l->Point().DistanceTo(f->Point());
    if (d == l->distance) return l;
    if (d == f->distance) return f;
    if (l->distance < d && d < f->distance) return InsertVertexAfter(l, Interpolate(l, f, d), d);
  }
  return nullptr;
}

// Shortens from the back. With distances 0, 4, 7, 9 and d = 5, the vertex at 9 is deleted because
// 7 is still past the cut, and the vertex at 7 is moved to q. The caller supplies q; it is not
// checked against d. False may come after vertices were already removed.
bool CGePolyline::CutEndAtDistance(double d, const CGePoint& q) {
  CGeVertex* v = Last();
  while (v != nullptr) {
    if (!(d < v->distance)) {
      v = v->PrevVertex();
      continue;
    }
    CGeVertex* prev = v->PrevVertex();
    if (prev == nullptr) return false;
    if (d > prev->distance) {
      v->SetPoint(q);
      return true;
    }
    DeleteVertex(v);
    v = Last();
  }
  return false;
}

// Mirror image of CutEndAtDistance: with distances 0, 4, 7, 9 and d = 5, the first vertex is
// deleted and the one at 4 moves to q, leaving q, 7, 9.
bool CGePolyline::CutStartAtDistance(double d, const CGePoint& q) {
  CGeVertex* v = First();
  while (v != nullptr) {
    if (!(d > v->distance)) {
      v = v->NextVertex();
      continue;
    }
    CGeVertex* next = v->NextVertex();
    if (next == nullptr) return false;
    if (d < next->distance) {
      v->SetPoint(q);
      return true;
    }
    DeleteVertex(v);
    v = First();
  }
  return false;
}

bool CGePolyline::SplitAtDistances(double d1, const CGePoint& q1, double d2, const CGePoint& q2, CGePolyline& out) {
  out.Clear();
  // The full copy must be taken before this polyline is cut, since both parts come from the same
  // original. out has to be a different object.
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) out.AppendVertexCopy(*v);
  out.extraValue = extraValue;
  out.extraByte = extraByte;
  out.m_closed = m_closed;
  bool a = CutEndAtDistance(d1, q1);
  // Both cuts run before their results are combined; joining the calls directly would skip the
  // second one when the first fails.
  bool b = out.CutStartAtDistance(d2, q2);
  return a && b;
}

// ---- transforms -----------------------------------------------------------

void CGePolyline::Move(double dx, double dy) {
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    v->x += dx;
    v->y += dy;
  }
}

// Stored distances are not scaled along, so run UpdateRunningLengths before the next lookup by
// distance.
void CGePolyline::Scale(const CGePoint& c, double sx, double sy) {
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    v->x = (v->x - c.x) * sx + c.x;
    v->y = (v->y - c.y) * sy + c.y;
  }
}

void CGePolyline::Rotate(const CGePoint& c, double angle) { RotateMove(c, angle, {0, 0}); }

void CGePolyline::RotateMove(const CGePoint& c, double angle, const CGePoint& offset) {
  // Computed once for all vertices and outside the shared cache, which keeps its current angle.
  double cs = std::cos(angle), sn = std::sin(angle);
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    double dx = v->x - c.x, dy = v->y - c.y;
    v->x = dx * cs - dy * sn + c.x + offset.x;
    v->y = dx * sn + dy * cs + c.y + offset.y;
  }
}

void CGePolyline::Mirror(const CGePoint& p1, const CGePoint& p2) {
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    CGePoint p = v->Point();
    MirrorPointAboutLine(p, p1, p2);
    v->SetPoint(p);
  }
}

void CGePolyline::TransformByInserts(const GxInsertXform* chain) {
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    CGePoint p = v->Point();
    p.TransformByInserts(chain);
    v->SetPoint(p);
  }
}

bool CGePolyline::Offset(double d) {
  if (m_count < 2) return false;
  // The result is built separately, because each corner needs the original positions of both
  // neighbours.
  CGePolyline result;
  for (const CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    const CGeVertex* prev = v->PrevVertex();
    const CGeVertex* next = v->NextVertex();
    if (m_closed) {
      if (prev == nullptr) prev = Last();
      if (next == nullptr) next = First();
    }
    CGePoint out;
    CGePoint vp = v->Point();
    if (prev != nullptr && next != nullptr) {
      CGePoint pp = prev->Point(), np = next->Point();
      OffsetCornerPoint(&pp, vp, &np, d, out);
    } else {
      double dir = prev == nullptr ? vp.AngleTo(next->Point()) : prev->Point().AngleTo(vp);
      // An open end has one segment only and moves at right angles to it. Subtracting a quarter
      // turn means to the right: heading along +x, d = 1 moves the point down by 1.
      out = {vp.x + d * std::cos(dir - kHalfPi), vp.y + d * std::sin(dir - kHalfPi)};
    }
    result.AddVertex(out);
  }
  // Clear resets the flag, so it is saved first and restored after the rebuild. The new vertices
  // carry no flags, bulge or data, and points that fell together were already dropped by AddVertex
  // above.
  bool closed = m_closed;
  Clear();
  for (CGeVertex* v = result.First(); v != nullptr; v = v->NextVertex()) Link(new CGeVertex(v->Point(), 0, 0.0, 0));
  m_closed = closed;
  extraValue = 0;
  extraByte = 0;
  return true;
}

bool CGePolyline::IsStraightBetween(const CGeVertex* a, const CGeVertex* b, double t) const {
  if (a == nullptr || b == nullptr) return true;
  CGeLine chord(a->Point(), b->Point());
  bool same = a->x == b->x && a->y == b->y;
  for (const CGeVertex* v = a->NextVertex(); v != nullptr && v != b; v = v->NextVertex()) {
    // When both ends coincide the chord has no direction, so the distance from that point is used.
    // A deviation of exactly t still counts as straight.
    double dist = same ? v->Point().DistanceTo(a->Point()) : chord.SignedDistance(v->Point());
    if (t < std::fabs(dist)) return false;
  }
  return true;
}

// ---- straight-chain helpers ---------------------------------------------

int CGePolyline::TrimCoincidentEnds() {
  if (m_count == 0) return 0;
  int removed = 0;
  // Kept by value, because RemoveFirstVertex destroys the vertex it came from.
  CGePoint first = First()->Point();
  for (const CGeVertex* v = First()->NextVertex(); v != nullptr; v = v->NextVertex()) {
    if (first.IsEqualTo(v->Point())) {
      if (RemoveFirstVertex() != nullptr) ++removed;
      // At most one vertex goes at each end: A B A becomes B A, with one removed.
      break;
    }
  }
  if (m_count == 0) return removed;
  CGePoint last = Last()->Point();
  for (const CGeVertex* v = Last()->PrevVertex(); v != nullptr; v = v->PrevVertex()) {
    if (last.IsEqualTo(v->Point())) {
      if (RemoveLastVertex() != nullptr) ++removed;
      break;
    }
  }
  return removed;
}

// Fills the distances that lookups, extraction and cuts rely on; call it after changing positions
// and before using those. The points (0, 0), (3, 4), (3, 10) get 0, 5, 11. The closing segment is
// left out.
void CGePolyline::UpdateRunningLengths() {
  double run = 0.0;
  const CGeVertex* prev = nullptr;
  for (CGeVertex* v = First(); v != nullptr; v = v->NextVertex()) {
    if (prev != nullptr) run += prev->Point().DistanceTo(v->Point());
    v->distance = run;
    prev = v;
  }
}
