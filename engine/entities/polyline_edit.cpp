// Polyline edits and queries over whole vertex lists, snaps, grips, explode and
// split, and the registration of the polyline with the database.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/sel_set.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/pline_vertex_ops.h"
#include "engine/entities/polyline.h"
#include "engine/entities/polyline_drag_line.h"
#include "engine/entities/polyline_join.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"

namespace {
// Vertex values held apart from the list, so that Reverse can clear the polyline and still read
// each old vertex and its neighbours.
struct VertexCopy {
  CGePoint p;
  double z, value, startWidth, endWidth;
  std::uint8_t flags;
  std::int32_t userValue;
};

std::vector<VertexCopy> CopyVertices(const GxDbPolyline& pl) {
  std::vector<VertexCopy> out;
  for (const GxVertex* v = pl.First(); v; v = v->NextVertex())
    out.push_back({v->Point(), v->z, v->value, v->startWidth, v->endWidth, v->flags, v->userValue});
  return out;
}

// A new polyline in the block that takes the source's common properties (key 0).
GxDbPolyline* NewDerived(const GxDbPolyline& source, GxDbBlock* block) {
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (p) CopyDerivedProps(source, *p);
  return p;
}
}  // namespace

// ---- Rebuilding the vertices -------------------------------------------------------------

void GxDbPolyline::Reverse() {
  const std::vector<VertexCopy> old = CopyVertices(*this);
  const std::size_t n = old.size();
  {
    // The rebuild runs with undo suspended, as its clear and adds would otherwise be recorded one
    // by one; the single reverse record at the end stands for them all.
    std::optional<UndoSuspend> quiet;
    if (Drawing()) quiet.emplace(Drawing());
    Clear();
    // Counts from n - 1 down to 0 with an unsigned index; an empty polyline skips the loop.
    for (std::size_t k = n; k-- > 0;) {
      // The segment that now starts at old vertex k is the old segment k-1 -> k.
      const VertexCopy* seg = k > 0 ? &old[k - 1] : (IsClosed() ? &old[n - 1] : nullptr);
      // The segment is walked the other way, so its end width becomes the start width. The last
      // new vertex of an open polyline starts no segment and takes the swapped widths of old
      // vertex 0.
      const VertexCopy& widthsFrom = seg ? *seg : old[0];
      double value = 0.0;
      // A bulge belongs to a segment and changes sign with the direction, while the value of the
      // other two fits belongs to the corner and stays with its vertex. For an open A, B, C with
      // bulge 0.5 on A-B, the new order is C with 0, B with -0.5 and A with 0.
      if (fitType == kFitBulge)
        value = seg ? -seg->value : 0.0;
      else if (fitType == kFitRound || fitType == kFitLinQuad)
        value = old[k].value;
      GxVertex* v = AddVertex(old[k].p, value, widthsFrom.endWidth, widthsFrom.startWidth);
      if (v) {
        v->z = old[k].z;
        v->userValue = old[k].userValue;
      }
    }
  }
  flags |= gx::kEntChanged;
  // Recorded only after the suspension has ended and only inside an open undo group. Undo replays
  // it by calling Reverse again.
  if (GxDrawing* d = Drawing(); d && d->Undo().IsGroupOpen()) d->Undo().AddPlineReverse(this);
}

bool GxDbPolyline::SetStartVertex(GxVertex* start) {
  if (!IsClosed() || !start || !Vertices().Contains(start)) return false;
  // The record must be made before the reordering, since both the index of the new start and the
  // old first point are read from the present order.
  if (GxDrawing* d = Drawing()) d->Undo().AddPlineStart(this, IndexOfVertex(start), start->Point(), First()->Point());
  std::vector<std::unique_ptr<GxVertex>> order;
  // Whole vertices are copied before Clear empties the list that start and First() belong to.
  // Starting A, B, C, D at C gives C, D, A, B; the bulges and widths travel with their vertices.
  for (const GxVertex* v = start; v; v = v->NextVertex()) order.push_back(std::make_unique<GxVertex>(this, *v));
  for (const GxVertex* v = First(); v != start; v = v->NextVertex())
    order.push_back(std::make_unique<GxVertex>(this, *v));
  // Keeps the clear and the appends out of the undo list, where the start record already describes
  // the change.
  std::optional<UndoSuspend> quiet;
  if (Drawing()) quiet.emplace(Drawing());
  Clear();
  for (const auto& v : order) AppendVertexCopy(*v);
  return true;
}

bool GxDbPolyline::SetFromVertexList(const CGePolyline& list) {
  // An empty list is refused before Clear, so the polyline keeps its vertices. Otherwise only
  // positions and the closed state are taken over.
  if (!list.First()) return false;
  Clear();
  for (const CGeVertex* v = list.First(); v; v = v->NextVertex()) AddVertex(v->Point());
  SetClosed(list.IsClosed());
  return true;
}

bool GxDbPolyline::MakeRegularPolygon(const CGePoint& centre, int n, double radius, double startAngle, bool inscribed) {
  // Written as a negated comparison so that a NaN radius is refused as well. The test comes before
  // Clear, so a refused call changes nothing.
  if (n < 3 || n > 100 || !(radius > 0.0)) return false;
  Clear();
  // When not inscribed, the radius reaches the middle of an edge, not a corner. For n = 4 and
  // radius 1 the corners lie at 1 / cos(45°) = 1.414, and the half-step turn of 45° makes
  // startAngle point at the middle of an edge.
  if (!inscribed) {
    radius /= std::cos(M_PI / n);
    startAngle += M_PI / n;
  }
  for (int i = 0; i < n; ++i) {
    CGePoint p;
    centre.GetPolarPoint(p, startAngle + 2 * M_PI * i / n, radius);
    AddVertex(p);
  }
  SetClosed(true);
  return true;
}

bool GxDbPolyline::GetPointAtDistance(double d, CGePoint& out, double* angle) const {
  CGePolyline outline;
  // Distances run along the straight pieces of the fitted outline, which for a closed polyline
  // ends with its first point again, so the closing segment counts too.
  BuildFitPoints(outline, true, true);
  if (angle) *angle = 0.0;
  if (!outline.First()) return false;
  double at = 0.0;
  for (const CGeVertex* v = outline.First(); v && v->NextVertex(); v = v->NextVertex()) {
    const CGeVertex* w = v->NextVertex();
    const double len = v->Point().DistanceTo(w->Point());
    // Both ends are included, so a distance that falls on a corner is answered by the earlier
    // segment, angle included. On a unit square from (0,0) to (1,0), d = 1 gives (1,0) with angle
    // 0.
    if (at <= d && d <= at + len) {
      // A repeated point makes a segment of length zero, which must not be divided by.
      const double t = len > 0.0 ? (d - at) / len : 0.0;
      out = {v->x + t * (w->x - v->x), v->y + t * (w->y - v->y)};
      if (angle) *angle = v->Point().AngleTo(w->Point());
      return true;
    }
    at += len;
  }
  // Outside the outline the result is false, yet out still receives the nearer end and the angle
  // stays 0.
  out = d <= 0.0 ? outline.First()->Point() : outline.Last()->Point();
  return false;
}

// ---- Split and explode --------------------------------------------------------------------

int GxDbPolyline::Split(int parts, GxDbBlock* block) {
  if (!block) block = block_;
  CGePolyline outline;
  BuildFitPoints(outline, true, true);
  CItemPlineList pieces;
  outline.DivideIntoParts(parts, pieces);
  int made = 0;
  // Each piece becomes a polyline of its own and the source stays in place. When the block yields
  // no new entity the loop stops, and the count covers the pieces made so far.
  for (const CItemPline* piece = pieces.First(); piece; piece = piece->NextPline()) {
    GxDbPolyline* p = NewDerived(*this, block);
    if (!p) break;
    if (piece->First()) {
      p->Clear();
      for (const CGeVertex* v = piece->First(); v; v = v->NextVertex()) p->AddVertex(v->Point());
      p->SetClosed(piece->IsClosed());
    }
    AnnounceMade(*p);
    ++made;
  }
  return made;
}

namespace {
// Compares with exact zero, since Explode asks whether any bulge or corner value was set at all.
// An empty polyline counts as all zero.
bool AllValuesZero(const GxDbPolyline& p) {
  for (const GxVertex* v = p.First(); v; v = v->NextVertex())
    if (v->value != 0.0) return false;
  return true;
}

GxDbEntity* AddLinePiece(const GxDbPolyline& source, GxDbBlock* block, const CGePoint& a, const CGePoint& b) {
  auto* line = static_cast<GxDbLine*>(block->AppendEntity(GxDbLine::New(block)));
  if (!line) return nullptr;
  {
    // Setting the points is part of making the line, not an undo step of its own. The scope closes
    // before the line is announced, by when it has both its points and its properties.
    UndoSuspend quiet(block->Drawing());
    line->SetPoints(a, b);
  }
  CopyDerivedProps(source, *line);
  AnnounceMade(*line);
  return line;
}

GxDbEntity* AddArcPiece(const GxDbPolyline& source, GxDbBlock* block, const CGeArc& arc) {
  return AddDerived(source, *block, 0, [&] { return BlockAddArcRec(block, arc); });
}
// Fit 101 to lines and corner arcs (or chamfer lines).
int ExplodeRoundCorners(const GxDbPolyline& p, GxDbBlock* block) {
  // Walks the corners with the end of the last piece in hand and joins it to the next corner's
  // start. A closed square of side 10 with radius 1 gives 8 pieces: four arcs, three lines between
  // them in the loop and one closing line from (0,9) to (0,1).
  const bool closed = p.IsClosed();
  const bool chamfer = p.plineFlags & GxDbPolyline::kPlChamfer;
  int made = 0;
  std::optional<CGePoint> end;  // end of the previous piece
  std::optional<CGePoint> firstStart;
  auto line = [&](const CGePoint& a, const CGePoint& b) {
    if (AddLinePiece(p, block, a, b)) ++made;
  };
  for (const GxVertex* v = p.First(); v; v = v->NextVertex()) {
    // The end vertices of an open polyline lack a neighbour, so they are never rounded.
    const GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : (closed ? p.Last() : nullptr);
    const GxVertex* next = v->NextVertex() ? v->NextVertex() : (closed ? p.First() : nullptr);
    CGePoint t1, t2;
    double b = 0.0;
    // The test against v itself excludes a closed polyline of one vertex, which would be its own
    // neighbour.
    const bool corner = prev && next && prev != v &&
                        CGePoint::GetRoundCorner(prev->Point(), v->Point(), next->Point(), v->value, t1, t2, &b);
    // Without a rounded corner the path runs through the vertex itself, which becomes both the end
    // of one line and the start of the next.
    if (!corner) {
      if (end) line(*end, v->Point());
      else firstStart = v->Point();
      end = v->Point();
      continue;
    }
    if (end) line(*end, t1);
    else firstStart = t1;
    CGeArc arc;
    CGePoint apex;
    // The arc's third point lies off the chord's middle by half the chord times the bulge b. For
    // t1 = (0,1), t2 = (1,0) and b = 0.414 the half chord 0.707 gives an offset of 0.293 towards
    // the corner, so the apex is (0.293,0.293), at distance 1 from the centre (1,1).
    CGePoint{(t1.x + t2.x) / 2, (t1.y + t2.y) / 2}.GetPolarPoint(apex, t1.AngleTo(t2) - M_PI / 2,
                                                                 t1.DistanceTo(t2) / 2 * b);
    // A chamfer gets the straight piece t1-t2, and so does a corner whose three points yield no
    // arc; the path stays connected either way.
    if (!chamfer && arc.SetBy3Points(t1, apex, t2)) {
      if (AddArcPiece(p, block, arc)) ++made;
    } else {
      line(t1, t2);
    }
    end = t2;
  }
  // The closing line is left out when the last piece already ends at the first start, as it would
  // have no length.
  if (closed && end && firstStart && !(*end == *firstStart)) line(*end, *firstStart);
  return made;
}

}  // namespace

int GxDbPolyline::Explode(GxDbBlock* target) {
  GxDbBlock* block = target ? target : block_;
  // A fit type the engine does not know makes nothing. The result is the number of entities made;
  // the polyline itself is not removed here.
  if (!block || !IsKnownFitType(fitType)) return 0;
  const GxDrawing* d = Drawing();
  const bool plainFit = fitType == kFitBulge || fitType == kFitRound || fitType == kFitLinQuad;
  // With no bulge or corner value set there is nothing to break up, so such a polyline explodes
  // only if the drawing asks for it through explodeSimplePline.
  if (plainFit && AllValuesZero(*this) && !(d && d->explodeSimplePline)) return 0;
  int made = 0;
  if (d && d->explodeBulgePline && fitType == kFitBulge) {
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      const GxVertex* next = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
      // Ends the walk at the last vertex of an open polyline, and at once for a closed one with a
      // single vertex.
      if (!next || next == v) break;
      CGeArc arc;
      // A bulge for which no arc can be set falls back to a line, so the chain of pieces has no
      // gap there.
      const bool isArc = v->value != 0.0 && arc.SetByBulge(v->Point(), v->value, next->Point());
      if (isArc ? AddArcPiece(*this, block, arc) : AddLinePiece(*this, block, v->Point(), next->Point())) ++made;
    }
    return made;
  }
  if (d && d->explodeBulgePline && fitType == kFitRound) return ExplodeRoundCorners(*this, block);
  // The remaining cases become one new polyline through the fitted points instead of separate
  // lines and arcs.
  RunFitGenerator(nullptr, 0, -1.0);
  const GxFitBuffer& fit = FitBuf();
  if (fit.count == 0) return 0;
  // The points are copied out of the fit buffer before another polyline is made and filled, so a
  // later run of the generator cannot change them halfway.
  std::vector<CGePoint> pts(fit.points.get(), fit.points.get() + fit.count);
  GxDbPolyline* flat = NewDerived(*this, block);
  if (!flat) return 0;
  for (const CGePoint& n : pts) {
    // A last vertex lying straight between its predecessor and the new point goes.
    if (flat->Count() >= 2) {
      const CGePoint l = flat->Last()->Point();
      const CGePoint k = flat->Last()->PrevVertex()->Point();
      // A zero cross product alone also holds for a path that doubles back, so the lengths must
      // add up too. With k = (0,0), l = (1,0) and n = (3,0), 3 - 2 - 1 = 0 and l goes; with n =
      // (0.5,0), 0.5 - 0.5 - 1 = -1 and the turning point l stays.
      const double cross = (l.x - n.x) * (k.y - n.y) - (l.y - n.y) * (k.x - n.x);
      if (std::fabs(cross) < 1e-6 && std::fabs(n.DistanceTo(k) - n.DistanceTo(l) - l.DistanceTo(k)) < 1e-6)
        flat->DeleteLastVertex();
    }
    flat->AddVertex(n);
  }
  flat->SetClosed(IsClosed());
  AnnounceMade(*flat);
  return 1;
}

// ---- Snaps and grips -----------------------------------------------------------------------

bool GxDbPolyline::GetSnapPoints(GxOsnapQuery& q) {
  SnapPicker pick(q.cursor);
  if ((q.modes & 2) && First()) {
    // Bulge and spline polylines offer their nearest vertex. The other fits offer only the ends,
    // and nothing when closed, since an inner vertex need not lie on the drawn curve: a rounded
    // corner misses its own.
    if (fitType == kFitBulge || fitType == kFitSpline) {
      const GxVertex* best = First();
      for (const GxVertex* v = First(); v; v = v->NextVertex())
        if (v->Point().DistanceTo(q.cursor) < best->Point().DistanceTo(q.cursor)) best = v;
      pick.Offer(2, best->Point());
    } else if (!IsClosed()) {
      const CGePoint a = First()->Point(), b = Last()->Point();
      pick.Offer(2, a.DistanceTo(q.cursor) <= b.DistanceTo(q.cursor) ? a : b);
    }
  }
  if ((q.modes & 4) && fitType == kFitBulge) {
    bool found = false;
    CGePoint best;
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      const GxVertex* next = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
      if (!next || next == v) break;
      // The chord's middle serves straight segments and is overwritten for an arc by the point at
      // half its sweep.
      CGePoint mid{(v->x + next->x) / 2, (v->y + next->y) / 2};
      CGeArc arc;
      if (v->value != 0.0 && arc.SetByBulge(v->Point(), v->value, next->Point()))
        arc.Centre().GetPolarPoint(mid, arc.start + arc.sweep / 2, arc.radius);
      if (!found || mid.DistanceTo(q.cursor) < best.DistanceTo(q.cursor)) best = mid;
      found = true;
    }
    if (found) pick.Offer(4, best);
  }
  if ((q.modes & 16) && First()) {
    // Other fits are searched on their fitted outline; bulge polylines are searched on the exact
    // arcs and lines below.
    if (fitType != kFitBulge) {
      CGePolyline outline;
      BuildFitPoints(outline, false, false);
      CGePoint nearest;
      if (outline.First()) {
        outline.GetClosestPoint(q.cursor, &nearest);
        pick.Offer(16, nearest);
      }
    } else {
      bool found = false;
      CGePoint best;
      double bestDist = 0.0;
      ForEachSegment([&](const GxVertex* v, const GxVertex* next) {
        CGePoint cand;
        double dist;
        CGeArc arc;
        if (v->value != 0.0 && arc.SetByBulge(v->Point(), v->value, next->Point())) {
          // An arc is a candidate only if the cursor's direction from the centre lies within its
          // sweep; the nearest point is then on that ray at the arc's radius.
          if (!arc.ContainsDirection(q.cursor)) return;
          arc.Centre().GetPolarPoint(cand, arc.Centre().AngleTo(q.cursor), arc.radius);
          dist = cand.DistanceTo(q.cursor);
        } else {
          const CGePoint a = v->Point(), b = next->Point();
          const double len = a.DistanceTo(b);
          // Here t is a distance along the segment, not a fraction. For a = (0,0), b = (10,0) and
          // the cursor at (3,4), t = 30 / 10 = 3, so the candidate is (3,0) at distance 4. Values
          // below 0 or above len are held to the ends.
          const double t =
              len > 0.0 ? ((q.cursor.x - a.x) * (b.x - a.x) + (q.cursor.y - a.y) * (b.y - a.y)) / len : 0.0;
          if (t < 0.0)
            cand = a;
          else if (t > len)
            cand = b;
          else
            cand = {a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
          dist = cand.DistanceTo(q.cursor);
        }
        if (!found || dist < bestDist) {
          best = cand;
          bestDist = dist;
          found = true;
        }
      });
      if (found) pick.OfferAt(16, best, bestDist);
    }
  }
  // A perpendicular needs a point to be drawn from, so nothing is offered until the query has one.
  if ((q.modes & 64) && q.hasFrom && First()) {
    GxExtents box;
    box.SetAroundPoint(q.cursor, q.aperture);
    bool found = false;
    CGePoint foot;
    if (fitType != kFitBulge) {
      CGePolyline outline;
      BuildFitPoints(outline, false, false);
      found = outline.First() && outline.GetPerpendicularPoint(q.from, q.cursor, q.aperture, foot);
    } else {
      const double tol = GePointTolerance();
      ForEachSegment([&](const GxVertex* v, const GxVertex* next) {
        // The first segment in vertex order that passes through the aperture box and has a foot
        // wins; later ones are not compared.
        if (found) return;
        CGeArc arc;
        if (v->value != 0.0 && arc.SetByBulge(v->Point(), v->value, next->Point())) {
          if (!arc.HitRect(box, false)) return;
          const double dir = arc.Centre().AngleTo(q.from);
          // The line from the given point through the centre meets the circle twice. The near
          // side, in the direction of the point, is tried before the opposite one, and a foot that
          // coincides with the point itself is passed over.
          for (const double a : {dir, dir + M_PI}) {
            CGePoint cand;
            arc.Centre().GetPolarPoint(cand, a, arc.radius);
            if (cand.DistanceTo(q.from) > tol && arc.ContainsDirection(cand)) {
              foot = cand;
              found = true;
              return;
            }
          }
          return;
        }
        const CGeLine seg(v->Point(), next->Point());
        if (!box.HitSegment(seg)) return;
        const CGePoint a = v->Point(), b = next->Point();
        const double len = a.DistanceTo(b);
        if (len <= 0.0) return;
        const double cross = ((b.x - a.x) * (q.from.y - a.y) - (b.y - a.y) * (q.from.x - a.x)) / len;
        // A point already on the segment's line has no perpendicular to it; cross is its distance
        // from that line.
        if (std::fabs(cross) <= 1e-4) return;
        // Divided by len squared, t is a fraction here and is not held to 0..1, so the foot may
        // lie on the extension. From (12,5) to the segment (0,0)-(10,0), t = 120 / 100 = 1.2 and
        // the foot is (12,0).
        const double t = ((q.from.x - a.x) * (b.x - a.x) + (q.from.y - a.y) * (b.y - a.y)) / (len * len);
        foot = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        found = true;
      });
    }
    if (found) pick.Offer(64, foot);
  }
  return pick.WriteTo(q);
}

bool GxDbPolyline::GetGrip(int key, GxGrip& g) const {
  // Keys below vertexCount are the vertices. Above them come the extra grips: one per bulged
  // segment in vertex order, or the start and end vectors of a spline. With 4 vertices and bulges
  // on vertices 1 and 3, keys 4 and 5 are the arc middles. PutGrip must count the same way.
  if (key < 0) return false;
  g.owner = const_cast<GxDbPolyline*>(this);
  g.key = key;
  g.angle = 0.0;
  g.kind = 0;
  if (key < static_cast<int>(vertexCount)) {
    const GxVertex* v = GetVertexAt(key);
    g.point = g.basePoint = v->Point();
    // In a Bezier polyline each third vertex, 0, 3, 6 and so on, lies on the curve; the ones
    // between are control points and get their own grip kind.
    if (fitType == kFitBezier && key % 3 != 0) g.kind = 4;
    return true;
  }
  int extra = key - static_cast<int>(vertexCount);
  if (fitType == kFitBulge) {
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      if (v->value == 0.0) continue;
      if (extra-- == 0) {
        CGePoint mid;
        if (!GetArcMidpoint(v, mid)) return false;
        g.point = g.basePoint = mid;
        return true;
      }
    }
    return false;
  }
  if (fitType == kFitSpline) {
    if ((plineFlags & kPlStartVector) && extra-- == 0) {
      g.point = g.basePoint = First()->Point();
      g.kind = 3;
      // The start grip's angle is the stored one turned by half a circle; PutGrip adds the half
      // turn back before storing.
      g.angle = startVectorAngle - M_PI;
      return true;
    }
    // A closed spline has no end grip, because its start grip sets both angles.
    if (!IsClosed() && (plineFlags & kPlEndVector) && extra == 0) {
      g.point = g.basePoint = Last()->Point();
      g.kind = 3;
      g.angle = endVectorAngle;
      return true;
    }
  }
  return false;
}

bool GxDbPolyline::PutGrip(int key, const CGePoint& point, double angle, int final) {
  if (key < 0) return false;
  bool ok = false;
  if (key < static_cast<int>(vertexCount)) {
    MoveVertex(GetVertexAt(key), point, key);
    ok = true;
    // A Bezier control point shows its handle while it is dragged.
    CGePoint from, to;
    // The line goes on with each intermediate move of a control point and off with the final one,
    // or when the moved vertex has no handle.
    if (fitType == kFitBezier && !final && GetBezierHandle(key, from, to)) ShowBlockDragLine(Block(), from, to);
    else HideBlockDragLine(Block());
  } else if (fitType == kFitBulge) {
    // Counts bulged segments as GetGrip does, so that the same key reaches the same arc.
    int extra = key - static_cast<int>(vertexCount);
    for (GxVertex* v = First(); v && !ok; v = v->NextVertex())
      if (v->value != 0.0 && extra-- == 0) ok = SetArcThrough(v, point) || true;
  } else if (fitType == kFitSpline) {
    int extra = key - static_cast<int>(vertexCount);
    if ((plineFlags & kPlStartVector) && extra-- == 0) {
      startVectorAngle = NormalizeAngle(angle + M_PI);
      // Start and end meet in one point on a closed spline, so both directions are kept equal and
      // the end vector is switched on with the start one.
      if (IsClosed()) {
        endVectorAngle = startVectorAngle;
        plineFlags |= kPlEndVector;
      }
      ok = true;
    } else if (!IsClosed() && (plineFlags & kPlEndVector) && extra == 0) {
      endVectorAngle = angle;
      ok = true;
    }
    if (ok) flags |= gx::kEntChanged;
  }
  // Associated hatches are rebuilt only when the drag ends, not at each intermediate move.
  if (ok && final) {
    flags |= gx::kEntChanged;
    if (flags & gx::kEntHatchBoundary) UpdateAssocHatches(this);
  }
  return ok;
}

// ---- Properties ---------------------------------------------------------------------------------

namespace {
enum PlineProp : int {
  kPropFitType = 5301,
  kPropClosed = 5302,
  kPropVertexCount = 5303,
  kPropConstWidth = 5305,
  kPropLength = 5306,
  kPropArea = 5307,
  kPropClockwise = 5308,
  kPropCounterClockwise = 5309,
  kPropElevation = 5310,
  kPropConstRadius = 5314,
  kPropChamfer = 5315,
  kPropHasStartVector = 5316,
  kPropStartVector = 5317,
  kPropHasEndVector = 5318,
  kPropEndVector = 5319,
  kPropAtElevation = 5311,
  kPropFillBackground = 5325,
  kPropCurrentVertex = 1,  // row id of the current vertex's position
  kPropVertexFirst = 10001,
  kPropVertexLast = 10040,
};
}  // namespace

int GxDbPolyline::GetProp(int id, GxPropValue& value) const {
  switch (id) {
    case kPropFitType:
      value = GxPropValue::Int(fitType);
      return 1;
    case kPropClosed:
      value = GxPropValue::Bool(IsClosed());
      return 1;
    case kPropVertexCount:
      value = GxPropValue::Int(static_cast<std::int32_t>(vertexCount));
      return 1;
    case kPropConstWidth:
      // The value carries both the width and, in b, whether the constant width is in force; the
      // radius below is reported in the same way.
      value = GxPropValue::Double(constantWidth);
      value.b = plineFlags & kPlConstWidth;
      return 1;
    case kPropLength:
      value = GxPropValue::Double(Length());
      return 1;
    case kPropArea:
      value = GxPropValue::Double(Area());
      return 1;
    case kPropClockwise:
      value = GxPropValue::Bool(IsClockwise());
      return 1;
    case kPropCounterClockwise:
      value = GxPropValue::Bool(!IsClockwise());
      return 1;
    case kPropElevation:
      value = GxPropValue::Double(z);
      return 1;
    case kPropConstRadius:
      value = GxPropValue::Double(constantRadius);
      value.b = plineFlags & kPlConstRadius;
      return 1;
    case kPropChamfer:
      value = GxPropValue::Bool(plineFlags & kPlChamfer);
      return 1;
    case kPropHasStartVector:
      value = GxPropValue::Bool(plineFlags & kPlStartVector);
      return 1;
    case kPropStartVector:
      value = GxPropValue::Double(startVectorAngle);
      return 1;
    case kPropHasEndVector:
      value = GxPropValue::Bool(plineFlags & kPlEndVector);
      return 1;
    case kPropEndVector:
      value = GxPropValue::Double(endVectorAngle);
      return 1;
    case kPropAtElevation:
      value = GxPropValue::Bool(IsAtElevation());
      return 1;
    case kPropFillBackground:
      value = GxPropValue::Bool(IsFillBackground());
      return 1;
    case kPropCurrentVertex:
      value = GxPropValue::Int(IndexOfVertex(CurrentVertex()));
      return 1;
    default:
      // Vertex ids address the current vertex.
      if (id >= kPropVertexFirst && id <= kPropVertexLast) {
        // Vertex ids depend on which vertex is current; with none the property counts as absent
        // and the result is 0.
        const GxVertex* v = CurrentVertex();
        return v && v->GetProp(id, value) ? 1 : 0;
      }
      return GxDbEntity::GetProp(id, value);
  }
}

int GxDbPolyline::SetProp(int id, const GxPropValue& value) {
  // Vertex count, length, area, turning sense and the at-elevation state have no case here, as
  // they follow from the vertices; their ids fall through to the base class.
  switch (id) {
    case kPropFitType:
      SetFitType(value.i);
      return 1;
    case kPropClosed:
      SetClosed(value.b);
      return 1;
    case kPropConstWidth:
      // A number sets the width; a flag re-applies the present one. Other kinds
      // carry no width and must not wipe the vertex widths.
      if (value.type == kPropTypeDouble) SetConstantWidth(value.d);
      else if (value.type == kPropTypeBool) ApplyConstantWidth();
      return 1;
    case kPropElevation:
      SetElevation(value.d);
      return 1;
    case kPropConstRadius:
      // As with the width, a number sets the radius, while a flag only switches the constant
      // radius on or off.
      if (value.type == kPropTypeDouble) SetRoundRadius(value.d);
      else if (value.type == kPropTypeBool) SetHasConstRadius(value.b);
      return 1;
    case kPropChamfer:
      plineFlags = value.b ? (plineFlags | kPlChamfer) : (plineFlags & ~kPlChamfer);
      flags |= gx::kEntChanged;
      return 1;
    case kPropHasStartVector:
      SetHasStartVector(value.b);
      return 1;
    case kPropStartVector:
      SetStartVectorAngle(value.d);
      return 1;
    case kPropHasEndVector:
      SetHasEndVector(value.b);
      return 1;
    case kPropEndVector:
      SetEndVectorAngle(value.d);
      return 1;
    case kPropCurrentVertex:
      // An index without a vertex leaves the current vertex as it was, though the property still
      // counts as handled.
      if (GxVertex* v = GetVertexAt(value.i)) SetCurrentVertex(v);
      return 1;
    case kPropFillBackground: SetFillBackground(value.b); return 1;
    default: {
      if (id < kPropVertexFirst || id > kPropVertexLast) return GxDbEntity::SetProp(id, value);
      GxVertex* v = CurrentVertex();
      if (!v) return 0;
      // Coordinates and bulge go through the reporting setters (undo, host events).
      const int index = IndexOfVertex(v);
      switch (id) {
        case 10001:
          SetVertexX(value.d, v, index);
          return 1;
        case 10002:
          SetVertexY(value.d, v, index);
          return 1;
        case 10003:
          SetVertexZ(value.d, v, index);
          return 1;
        case 10021:
          PlineSetVertexBulge(*this, *v, value.d, index);
          return 1;
        default: {
          // The remaining vertex properties are written straight into the vertex, so the polyline
          // has to be marked as changed here.
          const bool ok = v->PutProp(id, value);
          if (ok) flags |= gx::kEntChanged;
          return ok ? 1 : 0;
        }
      }
    }
  }
}

// ---- Adding to a block ---------------------------------------------------------------------

GxDbPolyline* BlockAddPolyline(GxDbBlock* block, int fitType, bool closed, const GxDbPolyline* source) {
  if (!block) return nullptr;
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (!p) return nullptr;
  {
    // Covers the fit type, the closed state and the copied vertices, which belong to the creation
    // of the entity and are not undo steps of their own.
    UndoSuspend quiet(block->Drawing());
    p->fitType = fitType;  // stored as given: the caller's code is kept
    // Closed before the vertices come, as for a polyline built vertex by vertex:
    // the caller's flag holds and a closed spline gains no closing vertex.
    p->SetClosed(closed);
    if (source) p->AssignVertices(*source);
  }
  // With a source the polyline is complete and can be announced. Without one it stays in the
  // building state while the caller adds vertices, and FinishPolyline must follow to announce it
  // and measure it.
  if (source)
    block->AnnounceAdded(p);
  else
    p->building = 1;
  return p;
}

void FinishPolyline(GxDbPolyline* p) {
  // Makes a second call harmless: the polyline is announced only once, on leaving the building
  // state.
  if (!p->building) return;
  p->building = 0;
  NotifyEntAdded(p->Drawing(), p, false);
  p->UpdateExtentsOfNew();
}

// ---- Registration --------------------------------------------------------------------------------

namespace {
GxDbEntity* CreatePolyline(GxDbBlock* block) { return block->AppendEntity(GxDbPolyline::New(block)); }

int SplitPolyline(GxDbEntity* e, int parts, GxDbBlock* block) {
  return static_cast<GxDbPolyline*>(e)->Split(parts, block);
}

GxDbEntity* MakePlainPolyline(GxDbBlock* block, const CGePoint* pts, int n, bool closed) {
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (!p) return nullptr;
  // Its vertices are part of the new entity, not steps of their own.
  p->building = 1;
  for (int i = 0; i < n; ++i) p->AddVertex(pts[i]);
  p->SetClosed(closed);
  p->building = 0;
  p->UpdateExtents();
  return p;
}

void ApplyVertexUndo(GxDbEntity* e, CUndoPlineVer& r, bool redo) {
  // The record may point to an entity that is gone or of another type, and the cast below relies
  // on this check.
  if (!e || e->TypeCode() != gx::kTypePolyline) return;
  auto* p = static_cast<GxDbPolyline*>(e);
  // Replaying a record must not write new ones.
  UndoSuspend quiet(p->Drawing());
  if (r.kind == kUndoPlineReduce) {
    if (redo) {
      p->ReduceVertices();
    } else {
      // The record keeps the points from before the reduction.
      std::vector<CGePoint> pts(r.payload.size() / sizeof(CGePoint));
      std::memcpy(pts.data(), r.payload.data(), pts.size() * sizeof(CGePoint));
      p->Clear();
      p->AppendPoints(pts.data(), static_cast<int>(pts.size()));
    }
    p->UpdateExtents();
    return;
  }
  // A vertex made again comes back whole (bulge, widths, z, flags): the record
  // keeps its values from when it went, by a delete or by undoing its add.
  auto insertAt = [&] {
    GxVertex* before = p->GetVertexAt(r.index);
    GxVertex kept;
    // A record without a usable snapshot can only bring back the position, with default bulge and
    // widths.
    if (!kept.TakeSnapshot(r.payload)) {
      p->InsertVertex(before, r.point);
      return;
    }
    if (GxVertex* v = p->InsertVertex(before, kept.Point(), kept.value, kept.startWidth, kept.endWidth)) {
      // InsertVertex takes position, bulge and widths only; elevation and flags must be set on the
      // new vertex afterwards.
      v->z = kept.z;
      v->flags = kept.flags;
    }
  };
  auto deleteAt = [&] {
    GxVertex* v = p->GetVertexAt(r.index);
    // Undoing an add takes the snapshot just before the vertex goes, since redo has no other
    // source for its values. Redoing a delete keeps the snapshot the record already holds.
    if (v && r.operation == 1) r.payload = v->Snapshot();
    p->DeleteVertex(v);
  };
  // Operation 1 is an added vertex and 0 a deleted one, so their undo and redo mirror each other;
  // 2 is a reversal and 3 a moved start.
  switch (r.operation) {
    case 1:
      redo ? insertAt() : deleteAt();
      break;
    case 0:
      redo ? deleteAt() : insertAt();
      break;
    case 2:
      // Reversing twice restores the order, so undo and redo are the same call.
      p->Reverse();
      break;
    case 3: {
      // Undo brings the old first vertex, now at n - index, back to the front.
      const int n = static_cast<int>(p->Count());
      // With n = 5 and index 2, A, B, C, D, E became C, D, E, A, B, and A is found at (5 - 2) % 5
      // = 3. The remainder maps index 0 to 0 instead of n.
      p->SetStartVertex(p->GetVertexAt(redo ? r.index : (n - r.index) % n));
      break;
    }
    default:
      break;
  }
  p->UpdateExtents();
}
// The grips of a very large plain polyline, one per vertex in one walk: the grip
// builder's per-index loop would look each vertex up from the start of the list.
constexpr std::uint32_t kFewVertexGrips = 3000;

bool BuildPlainVertexGrips(GxDbEntity* e, std::vector<GxGrip>& grips) {
  const auto* p = dynamic_cast<const GxDbPolyline*>(e);
  // False leaves the grips to the general builder, which also covers small polylines and those
  // that are not plain.
  if (!p || p->Count() <= kFewVertexGrips || !p->IsPlain()) return false;
  int counter = 0;
  p->AddVertexGrips(grips, counter);
  return true;
}
}  // namespace

// Hooks the polyline into the engine's tables by type code. The handlers for splitting and
// reversing cast without a check, so they may only be registered under the polyline's own type.
void RegisterPolylineEntity() {
  RegisterEntityType(gx::kTypePolyline, &CreatePolyline);
  RegisterSplitOperation(gx::kTypePolyline, &SplitPolyline);
  RegisterPolylineMaker(&MakePlainPolyline);
  RegisterPlineUndoHandler(&ApplyVertexUndo);
  RegisterReverseOperation(gx::kTypePolyline, [](GxDbEntity* e) {
    static_cast<GxDbPolyline*>(e)->Reverse();
    return true;
  });
  RegisterJoinOperation(&JoinPolylineOperation);
  RegisterGripBuilder(gx::kTypePolyline, &BuildPlainVertexGrips);
}
