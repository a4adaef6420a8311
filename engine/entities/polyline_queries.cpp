// Smaller polyline edits and queries: arrows, vertex clean-up and reduction,
// vertex insertion near a vertex, widths, rounding parameters and grips of very
// large polylines.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_point_list.h"

namespace {
// Tolerance of the reduce command: points within this of the chord are dropped.
constexpr double kReduceTolerance = 0.01;

// Distance of v from the line a-e (from a when a and e coincide).
double DistanceFromChord(const CGePoint& a, const CGePoint& e, const CGePoint& v) {
  // The cross product of the chord with the vector to v is twice the triangle's area; dividing by
  // the chord's length gives the height. This measures to the endless line, so a point beyond a or
  // e but in line with them has distance 0.
  const double len = a.DistanceTo(e);
  if (len == 0.0) return a.DistanceTo(v);
  return std::fabs((a.y - v.y) * (e.x - a.x) - (a.x - v.x) * (e.y - a.y)) / len;
}
}  // namespace

// Measures against the fitted outline and not the raw vertices. An outline without points gives 0
// and leaves both outputs untouched.
double GxDbPolyline::GetClosestPoint(const CGePoint& p, CGePoint* closest, double* along) const {
  CGePolyline outline;
  BuildFitPoints(outline, true, true);
  if (!outline.First()) return 0.0;
  return outline.GetClosestPoint(p, closest, along);
}

// Replaces a straight three-vertex line with a closed arrow of seven vertices: the tip at the
// first vertex, the base of the head at the second and the tail at the third. Both widths are full
// widths, half on each side. False leaves the line unchanged.
bool GxDbPolyline::MakeArrow(double shaftWidth, double headWidth) {
  if (vertexCount != 3) return false;
  const CGePoint v0 = First()->Point(), v1 = GetVertexAt(1)->Point(), v2 = Last()->Point();
  // Seen from the middle vertex, the two ends must lie in opposite directions, so the angles have
  // to differ by pi within 0.01 radians. A line folded back on itself gives a difference near 0
  // and is refused.
  double diff = std::fabs(v1.AngleTo(v0) - v1.AngleTo(v2));
  if (std::fabs(diff - M_PI) > 0.01) return false;
  CGePoint n;
  // A unit vector at a right angle to the shaft, which turns the half widths into offsets.
  CGePoint(0, 0).GetPolarPoint(n, v0.AngleTo(v2) + M_PI / 2, 1.0);
  auto at = [&](const CGePoint& base, double k) { return CGePoint(base.x + k * n.x, base.y + k * n.y); };
  // For (0,0), (10,0), (30,0) with shaft 2 and head 6 the points are (0,0), (10,3), (10,1),
  // (30,1), (30,-1), (10,-1), (10,-3). They are worked out before Clear removes the vertices they
  // come from.
  const CGePoint pts[7] = {v0, at(v1, headWidth / 2), at(v1, shaftWidth / 2), at(v2, shaftWidth / 2),
                           at(v2, -shaftWidth / 2), at(v1, -shaftWidth / 2), at(v1, -headWidth / 2)};
  Clear();
  for (const CGePoint& p : pts) AddVertex(p);
  SetClosed(true);
  return true;
}

// Returns how many points went in, which is less than n if the list refuses one.
int GxDbPolyline::AppendPoints(const CGePoint* pts, int n) {
  // Holds the suspension until the function returns, and only while the polyline is still being
  // built inside a drawing.
  std::optional<UndoSuspend> quiet;
  if (building && Drawing()) quiet.emplace(Drawing());
  for (int i = 0; i < n; ++i) {
    GxVertex* v = new GxVertex(this, pts[i], 0.0, 0.0, 0.0);
    // A vertex the list refuses still belongs to this function and has to be deleted here.
    if (!Vertices().Append(v)) {
      delete v;
      return i;
    }
    if (fitType == kFitRound && (plineFlags & kPlConstRadius)) v->value = constantRadius;
    AfterVertexAdded(v);
    // The index vertexCount - 1 means the vertex just appended, so the record can only be made
    // once the count includes it.
    if (GxDrawing* d = Drawing()) d->Undo().AddPlineVer(this, static_cast<int>(vertexCount) - 1, pts[i]);
  }
  flags |= gx::kEntChanged;
  return n;
}

int GxDbPolyline::AppendPointList(const CItemPointList& list) {
  std::vector<CGePoint> pts;
  for (const CItemPoint* p = list.First(); p; p = p->NextPoint()) pts.push_back(*p);
  return AppendPoints(pts.data(), static_cast<int>(pts.size()));
}

// Marks first and deletes afterwards, so that the neighbours of each vertex can still be read
// during the walk. Returns the number removed.
int GxDbPolyline::RemoveDuplicateVertices(double tol) {
  // Each axis is tested by itself and the limit is included, so a tolerance of 0 still finds exact
  // duplicates.
  auto within = [tol](const CGePoint& a, const CGePoint& b) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
  };
  // The set keeps the look-up constant: a long run of duplicates must not make
  // the clean-up quadratic.
  std::vector<GxVertex*> marked;
  std::unordered_set<const GxVertex*> markedSet;
  auto isMarked = [&](const GxVertex* v) { return markedSet.count(v) != 0; };
  // Two tests may pick the same vertex; the set lets it into the list once, so it is not deleted
  // twice.
  auto mark = [&](GxVertex* v) {
    if (markedSet.insert(v).second) marked.push_back(v);
  };
  if (!First()) return 0;
  // The reference is the start of a run and not the previous vertex, so slow drift does not
  // swallow a whole line. With tolerance 1 and x at 0, 0.8 and 1.6, the middle one goes and 1.6
  // becomes the new reference.
  CGePoint ref = First()->Point();
  for (GxVertex* n = First()->NextVertex(); n; n = n->NextVertex()) {
    if (!within(n->Point(), ref)) {
      ref = n->Point();
      continue;
    }
    GxVertex* p = n->PrevVertex();
    const GxVertex* a = p->PrevVertex();
    const GxVertex* b = n->NextVertex();
    GxVertex* victim = n;
    // Without a vertex on both sides there is nothing to compare, and n is dropped. This also
    // keeps the first vertex from being chosen.
    if (a && b) {
      auto shared = [&](const GxVertex* v) {
        // Counts from 0 to 4 exact matches. Between (0,0) and (10,10), the vertex (10,0) scores 2
        // and its near twin (10.001,0.001) scores 0, so the twin goes and the right angle stays.
        return (v->x == a->x) + (v->y == a->y) + (v->x == b->x) + (v->y == b->y);
      };
      // Keep the vertex that shares more coordinates with its neighbours.
      if (shared(p) < shared(n)) victim = p;
    }
    mark(victim);
  }
  // On a closed polyline the last vertex also meets the first, a pair that the walk along the list
  // does not see.
  if (IsClosed() && Last() != First() && within(Last()->Point(), First()->Point()) && !isMarked(Last()))
    mark(Last());
  if (marked.empty()) return 0;
  for (GxVertex* v : marked) {
    // Cleared before the deletion so that it does not point at a removed vertex; it is set to the
    // first vertex afterwards.
    if (v == currentVertex_) currentVertex_ = nullptr;
    Vertices().Delete(v);
  }
  vertexCount = static_cast<std::uint32_t>(Vertices().Count());
  currentVertex_ = First();
  return static_cast<int>(marked.size());
}

// Rebuilds the polyline from the points that are needed to stay within the tolerance. Returns the
// number of vertices left, not the number removed, and 0 without any change for fewer than two.
int GxDbPolyline::ReduceVertices() {
  std::vector<CGePoint> pts;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) pts.push_back(v->Point());
  if (pts.size() < 2) return 0;
  // The removed vertices travel with the undo record so that undo can restore them.
  std::vector<std::uint8_t> payload(pts.size() * sizeof(CGePoint));
  std::memcpy(payload.data(), pts.data(), payload.size());
  {
    std::optional<UndoSuspend> quiet;
    // Keeps Clear and the AddVertex calls out of the undo list, so that the single reduce record
    // below stands for the whole step. The block ends the suspension before that record is added.
    if (Drawing()) quiet.emplace(Drawing());
    Clear();
    AddVertex(pts[0]);
    std::size_t anchor = 0, good = 1;
    // anchor is the last point kept, good the farthest end that still fits and e the next one
    // tried. For (0,0), (5,0), (10,0), (10,10), e = 2 fits; at e = 3 the point (5,0) lies 3.5 off
    // the chord, so (10,0) is kept and becomes the anchor. Three vertices remain.
    for (std::size_t e = 2;; ++e) {
      if (e >= pts.size()) {
        AddVertex(pts.back());
        break;
      }
      bool straight = true;
      // Each new end tilts the chord, so the points in between must all be measured again.
      for (std::size_t k = anchor + 1; k < e && straight; ++k)
        straight = DistanceFromChord(pts[anchor], pts[e], pts[k]) <= kReduceTolerance;
      if (straight) {
        good = e;
        continue;
      }
      AddVertex(pts[good]);
      anchor = good;
      good = anchor + 1;
      // The loop's increment makes the next end anchor + 2, the first one with a point in between
      // to test.
      e = good;
    }
  }
  if (GxDrawing* d = Drawing(); d && d->Undo().CanRecord()) {
    auto record = std::make_unique<CUndoPlineVer>(kUndoPlineReduce, Id(), 0, 0, CGePoint(), CGePoint());
    record->payload = std::move(payload);
    d->Undo().Add(std::move(record));
  }
  return static_cast<int>(vertexCount);
}

// Picks a spot beside v and leaves the insertion to InsertVertex, which puts the new vertex before
// the one it is given, or at the end for null. A vertex that is not in this polyline gives null.
GxVertex* GxDbPolyline::InsertVertexNear(GxVertex* v, double d, bool after) {
  if (!v || !Vertices().Contains(v)) return nullptr;
  // The largest step away from v. With d = 1, a segment of length 30 is split at its middle, 15
  // away, while on one of length 400 the new vertex lies 50 away.
  const double reach = 50 * d;
  auto toward = [&](const CGePoint& from, const CGePoint& to) {
    CGePoint out;
    from.GetPolarPoint(out, from.AngleTo(to), std::min(reach, from.DistanceTo(to) / 2));
    return out;
  };
  auto beyond = [&](const CGePoint& from, double direction) {
    CGePoint out;
    from.GetPolarPoint(out, direction, reach);
    return out;
  };
  const CGePoint p = v->Point();
  if (after) {
    if (GxVertex* w = v->NextVertex()) return InsertVertex(w, toward(p, w->Point()));
    if (IsClosed()) return InsertVertex(nullptr, toward(p, First()->Point()));
    // An open end is carried on in the direction of its last segment; a lone vertex has none and
    // goes along positive x.
    const double dir = v->PrevVertex() ? v->PrevVertex()->Point().AngleTo(p) : 0.0;
    return InsertVertex(nullptr, beyond(p, dir));
  }
  if (GxVertex* u = v->PrevVertex()) return InsertVertex(v, toward(p, u->Point()));
  // The point lies on the closing segment, and the new vertex becomes the first of the list.
  if (IsClosed()) return InsertVertex(v, toward(p, Last()->Point()));
  if (GxVertex* s = v->NextVertex()) return InsertVertex(v, beyond(p, s->Point().AngleTo(p)));
  return InsertVertex(nullptr, {p.x + reach, p.y});
}

// Zero and negative widths are stored as 0, and the stored value is returned. The constant-width
// flag falls as soon as one vertex differs and is not raised again here, even if the widths come
// to agree.
double GxDbPolyline::SetVertexStartWidth(GxVertex* v, double w) {
  if (!v) return 0.0;
  v->startWidth = w > 0.0 ? w : 0.0;
  if (w > 0.0) plineFlags |= kPlWidths;
  if (v->startWidth != constantWidth) plineFlags &= ~kPlConstWidth;
  flags |= gx::kEntChanged;
  return v->startWidth;
}

// Updates just the two flags for a width and stores nothing.
void GxDbPolyline::NoteVertexWidth(double w) {
  if (w > 0.0) plineFlags |= kPlWidths;
  if (w != constantWidth) plineFlags &= ~kPlConstWidth;
}

double GxDbPolyline::SetVertexEndWidth(GxVertex* v, double w) {
  if (!v) return 0.0;
  v->endWidth = w > 0.0 ? w : 0.0;
  if (w > 0.0) plineFlags |= kPlWidths;
  if (v->endWidth != constantWidth) plineFlags &= ~kPlConstWidth;
  flags |= gx::kEntChanged;
  return v->endWidth;
}

// Once v is known, the outputs are set to the plain corner, with both points on the vertex and
// bulge 0. A false result for lack of a neighbour or a usable arc therefore still leaves values
// that describe an unrounded corner.
bool GxDbPolyline::GetRoundParams(const GxVertex* v, CGePoint& t1, double& bulge, CGePoint& t2) const {
  bulge = 0.0;
  if (!v) return false;
  t1 = t2 = v->Point();
  if (fitType != kFitRound) return false;
  const GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
  const GxVertex* n = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
  if (!p || !n) return false;
  double b = 0.0;
  CGePoint a, c;
  if (!CGePoint::GetRoundCorner(p->Point(), v->Point(), n->Point(), v->value, a, c, &b)) return false;
  t1 = a;
  t2 = c;
  bulge = b;
  return true;
}

// A bulge is kept at the vertex where its segment starts, so the segment arriving at v is judged
// by the previous vertex and the one leaving by v itself.
bool GxDbPolyline::IsStraightCorner(const GxVertex* v) const {
  if (!v) return false;
  const GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
  const GxVertex* n = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
  return p && n && p->value == 0.0 && v->value == 0.0;
}

void GxDbPolyline::TransformByInserts(const GxInsertXform* chain) {
  for (GxVertex* v = First(); v; v = v->NextVertex()) {
    CGePoint p = v->Point();
    p.TransformByInserts(chain);
    v->SetPoint(p);
  }
  flags |= gx::kEntChanged;
}

// The quadratic, cubic, Bezier and spline fits are refused whatever their vertex values. For the
// other three an empty polyline counts as plain.
bool GxDbPolyline::IsPlain() const {
  if (fitType != kFitBulge && fitType != kFitRound && fitType != kFitLinQuad) return false;
  for (const GxVertex* v = First(); v; v = v->NextVertex())
    if (v->value != 0.0) return false;
  return true;
}

// The key is the vertex's position in the list, so it holds only until vertices are inserted or
// removed. The counter rises in step with the grips added.
void GxDbPolyline::AddVertexGrips(std::vector<GxGrip>& grips, int& counter) const {
  const std::uint8_t locked = IsLocked() ? 1 : 0;
  int index = 0;
  for (const GxVertex* v = First(); v; v = v->NextVertex(), ++index) {
    GxGrip g;
    g.owner = const_cast<GxDbPolyline*>(this);
    g.key = index;
    g.point = g.basePoint = v->Point();
    g.locked = locked;
    grips.push_back(g);
    ++counter;
  }
}

bool GxDbPolyline::SetFromPoints(const CGePoint* pts, int n, bool closed) {
  Clear();
  for (int i = 0; i < n; ++i) AddVertex(pts[i]);
  SetClosed(closed);
  return true;
}

// The old vertices go before the source is looked at, so an empty source leaves this polyline
// empty and returns false. The source must be a different polyline, or it would be emptied too.
bool GxDbPolyline::AssignVertices(const GxDbPolyline& source) {
  Clear();
  if (!source.First()) return false;
  for (const GxVertex* v = source.First(); v; v = v->NextVertex()) AppendVertexCopy(*v);
  flags |= gx::kEntChanged;
  return true;
}

void GxDbPolyline::SetChamfer(bool on) {
  plineFlags = on ? (plineFlags | kPlChamfer) : (plineFlags & ~kPlChamfer);
  flags |= gx::kEntChanged;
}

// Changes the flag alone: radii already stored at the vertices stay, while points added later
// through AppendPoints take constantRadius under the round fit.
void GxDbPolyline::SetHasConstRadius(bool on) {
  plineFlags = on ? (plineFlags | kPlConstRadius) : (plineFlags & ~kPlConstRadius);
  flags |= gx::kEntChanged;
}

// The settings belong to the drawing, not to this polyline. Values outside the allowed set fall
// back to a default and not to the nearest one: a circle resolution of 100 becomes 64, and a
// spline resolution of 51 becomes 15.
void GxDbPolyline::NormalizeResolutions() {
  GxDrawing* d = Drawing();
  if (!d) return;
  switch (d->circleRes) {
    case 16: case 32: case 64: case 128: case 256: case 512: break;
    default: d->circleRes = 64; break;
  }
  if (d->splineRes < 3 || d->splineRes > 50) d->splineRes = 15;
}

// Replaces the corner by two vertices with an arc between them. For (0,0), (10,0), (10,10) and
// radius 2 the corner becomes (8,0) and (10,2). Nothing is changed until the arc is known to
// exist.
bool GxDbPolyline::FilletVertex(GxVertex* v, double radius) {
  if (!v || IndexOfVertex(v) < 0) return false;
  GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
  GxVertex* s = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
  // A closed polyline with one vertex is its own neighbour, and one with two has the same
  // neighbour on both sides; neither has a corner.
  if (!p || !s || p == v || s == v || p == s) return false;
  if (p->value != 0.0 || v->value != 0.0) return false;  // both sides must be straight
  // The rounding arc must start and end on the two segments: a radius whose
  // tangent points lie beyond a neighbour would fold the outline back.
  CGePoint t1, t2, mid;
  if (!CGePoint::GetRoundCorner(p->Point(), v->Point(), s->Point(), radius, t1, t2, nullptr, &mid)) return false;
  CGeArc arc;
  if (!arc.SetBy3Points(t1, mid, t2)) return false;
  // The new vertex goes in front of v and carries the bulge, because the arc starts there. Its
  // widths are taken from the end of the segment before and the start of the one after, so the
  // line keeps its width across the joint.
  InsertVertex(v, t1, arc.GetBulge(), p->endWidth, v->startWidth);
  // The old corner vertex becomes the arc's end. Its index is asked for again because the
  // insertion has moved it up by one.
  MoveVertex(v, t2, IndexOfVertex(v));
  return true;
}

// Moves one end of the polyline to whichever of the two arc ends belongs to it. At least two
// vertices are needed, since the end segment gives the direction.
bool GxDbPolyline::TrimToFilletEnd(bool lastEnd, const CGePoint& p1, const CGePoint& p2) {
  GxVertex* end = lastEnd ? Last() : First();
  GxVertex* neighbour = end ? (lastEnd ? end->PrevVertex() : end->NextVertex()) : nullptr;
  if (!neighbour) return false;
  const CGeLine line(neighbour->Point(), end->Point());
  // Distances go to the endless line, so the end may be lengthened as well as cut. With the end
  // segment on the x axis, (8,0) wins over (10,2); a tie goes to p2.
  const CGePoint& target = std::fabs(line.SignedDistance(p1)) < std::fabs(line.SignedDistance(p2)) ? p1 : p2;
  MoveVertex(end, target, IndexOfVertex(end));
  UpdateExtents();
  return true;
}

bool GxDbPolyline::MoveEndVertex(bool lastEnd, const CGePoint& p) {
  GxVertex* end = lastEnd ? Last() : First();
  if (!end) return false;
  MoveVertex(end, p, IndexOfVertex(end));
  UpdateExtents();
  return true;
}

bool GxDbPolyline::GetOppositePoint(double d, double length, CGePoint& opposite, CGePoint* atDistance) const {
  if (!IsClosed()) return false;
  // The search wants a closed outline, so the outline is built closed rather than
  // open with its first point repeated (which the search would refuse).
  CGePolyline outline;
  BuildFitPoints(outline, true, false);
  if (!outline.First()) return false;
  outline.SetClosed(true);
  // Comes after closing, so that the lengths take in the closing segment.
  outline.UpdateRunningLengths();
  return outline.GetPointOpposite(d, length, opposite, atDistance);
}

bool GxDbPolyline::GetRectParams(CGePoint& centre, double& width, double& height, double& angle) const {
  // The count of exactly four also keeps the copy loop below within its array.
  if (!IsClosed() || vertexCount != 4) return false;
  CGePoint v[4];
  int i = 0;
  for (const GxVertex* x = First(); x; x = x->NextVertex()) v[i++] = x->Point();
  // In a simple four-sided outline four equal angles mean a rectangle, so the other three corners
  // are compared with the first, within 0.01.
  const double first = AngleAtVertex(v[3], v[0], v[1]);
  for (int k = 1; k < 4; ++k)
    if (std::fabs(AngleAtVertex(v[k - 1], v[k], v[(k + 1) % 4]) - first) >= 0.01) return false;
  // The centre is the middle of a diagonal, and the angle follows the side from the first to the
  // last vertex, which counts as the width. For (0,0), (0,5), (20,5), (20,0) this gives centre
  // (10,2.5), width 20, height 5 and angle 0.
  centre = {(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2};
  width = v[0].DistanceTo(v[3]);
  height = v[0].DistanceTo(v[1]);
  angle = v[0].AngleTo(v[3]);
  return true;
}

bool GxDbPolyline::GetBezierHandle(int i, CGePoint& from, CGePoint& to) const {
  if (fitType != kFitBezier) return false;
  const GxVertex* v = GetVertexAt(i);
  if (!v) return false;
  if (i % 3 == 1 && v->PrevVertex()) {
    from = v->PrevVertex()->Point();
    to = v->Point();
    return true;
  }
  if (i % 3 == 2) {
    const GxVertex* next = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
    if (!next) return false;
    from = v->Point();
    to = next->Point();
    return true;
  }
  return false;
}

// Returns the first match in list order, not the closest. The limit itself is excluded, so a
// tolerance of 0 finds nothing, even at the exact point.
GxVertex* GxDbPolyline::FindVertexNear(const CGePoint& p, double tol) const {
  for (GxVertex* v = First(); v; v = v->NextVertex())
    if (std::fabs(v->x - p.x) < tol && std::fabs(v->y - p.y) < tol) return v;
  return nullptr;
}
