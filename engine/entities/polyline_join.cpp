/*
 * Turns lines, arcs and open polylines that touch end to end into one new polyline. Each usable
 * candidate becomes a run of vertices, then a chain grows greedily from a start piece, first past
 * its tail and then past its head, taking the nearest free end each time. The first chain of two
 * or more pieces is merged into one run and appended to the block. The source entities are not
 * erased here; the caller gets them back in chain order.
 */
#include "engine/entities/polyline_join.h"

#include <cmath>
#include <limits>

#include "engine/database/block.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// The piece run backwards: the bulge of a segment moves to the vertex that now
// starts it, with its sign turned, and the widths change ends.
std::vector<GxJoinVertex> Reversed(const std::vector<GxJoinVertex>& run) {
  std::vector<GxJoinVertex> out(run.size());
  const std::size_t n = run.size();
  for (std::size_t i = 0; i < n; ++i) {
    out[i].point = run[n - 1 - i].point;
    // The last vertex starts no segment and keeps zeros. Bulges 0.5, -0.2, 0 on A, B, C come out
    // as 0.2, -0.5, 0 on C, B, A.
    if (i + 1 < n) {
      const GxJoinVertex& segment = run[n - 2 - i];
      out[i].bulge = -segment.bulge;
      out[i].startWidth = segment.endWidth;
      out[i].endWidth = segment.startWidth;
    }
  }
  return out;
}

bool PolylinePiece(GxDbPolyline* p, GxJoinPiece& out) {
  if (p->IsClosed() || p->Count() < 2) return false;
  if (p->fitType == 0) {
    for (const GxVertex* v = p->First(); v; v = v->NextVertex())
      out.vertices.push_back({v->Point(), v->value, v->startWidth, v->endWidth});
  } else {
    // A fitted curve joins as the points it is drawn through.
    CGePolyline outline;
    // Only points are taken over, so the segments between them are straight and have zero width.
    p->BuildFitPoints(outline, true, false);
    for (const CGeVertex* v = outline.First(); v; v = v->NextVertex()) out.vertices.push_back({v->Point()});
  }
  if (out.vertices.size() < 2) return false;
  // The last vertex's bulge would belong to a closing segment that an open run lacks; left in, it
  // would bend a bridge to the next piece.
  out.vertices.back().bulge = 0.0;
  return true;
}

// The nearest end of an unused piece within the tolerance of the point: the piece
// and whether it is its end (not its start) that lies there; -1 when none.
int NearestEnd(const std::vector<GxJoinPiece>& pieces, const std::vector<bool>& used, const CGePoint& at,
               double tolerance, bool& atEnd) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    const double ds = pieces[i].Start().DistanceTo(at);
    const double de = pieces[i].End().DistanceTo(at);
    // The strict comparison with the best distance lets the earlier piece win a tie, and a piece's
    // start win over its own end.
    if (ds <= tolerance && ds < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = ds;
      atEnd = false;
    }
    if (de <= tolerance && de < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = de;
      atEnd = true;
    }
  }
  return best;
}

}  // namespace

bool MakeJoinPiece(GxDbEntity* e, GxJoinPiece& out) {
  out.entity = e;
  out.vertices.clear();
  switch (e->TypeCode()) {
    case gx::kTypeLine: {
      const auto* l = static_cast<const GxDbLine*>(e);
      out.vertices = {{l->Start()}, {l->End()}};
      // A line of no length has no direction to join along and is refused.
      return l->Start() != l->End();
    }
    case gx::kTypeArc: {
      const auto* a = static_cast<const GxDbArc*>(e);
      // The bulge is the tangent of a quarter of the sweep: a half circle gives tan(π/4) = 1, and
      // a negative sweep gives a negative bulge.
      out.vertices = {{a->StartPoint(), std::tan(a->sweep / 4.0)}, {a->EndPoint()}};
      return true;
    }
    case gx::kTypePolyline: return PolylinePiece(static_cast<GxDbPolyline*>(e), out);
    default: return false;
  }
}

GxDbPolyline* BuildChainPolyline(GxDbBlock* block, const std::vector<GxJoinPiece>& pieces,
                                 const std::vector<GxChainLink>& chain, bool closed, double mergeDistance) {
  if (!block || chain.empty()) return nullptr;
  std::vector<GxJoinVertex> run;
  for (const GxChainLink& link : chain) {
    const GxJoinPiece& piece = pieces[static_cast<std::size_t>(link.piece)];
    const std::vector<GxJoinVertex> part = link.reversed ? Reversed(piece.vertices) : piece.vertices;
    std::size_t from = 0;
    if (!run.empty() && run.back().point.DistanceTo(part.front().point) < mergeDistance) {
      // The shared end stays where the chain already is; the piece's first
      // segment starts there.
      run.back().bulge = part.front().bulge;
      run.back().startWidth = part.front().startWidth;
      run.back().endWidth = part.front().endWidth;
      from = 1;
    }
    run.insert(run.end(), part.begin() + static_cast<std::ptrdiff_t>(from), part.end());
  }
  // The segment before the dropped vertex now ends at the first one. A line and an arc over the
  // same two ends give three vertices here and keep two.
  if (closed && run.size() > 2 && run.back().point.DistanceTo(run.front().point) < mergeDistance) run.pop_back();
  // Checked before anything is appended, so a run that is too short leaves the block unchanged.
  if (run.size() < 2) return nullptr;

  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (!p) return nullptr;
  const GxDbEntity* first = pieces[static_cast<std::size_t>(chain.front().piece)].entity;
  first->CopyCommonTo(*p);
  p->flags &= ~static_cast<std::uint32_t>(gx::kEntClosed | gx::kEntFilled);
  // Clears whatever the common copy may have brought, so that the loop below alone decides the
  // extended data.
  p->SetXData(nullptr);
  for (const GxChainLink& link : chain) {
    const GxDbEntity* e = pieces[static_cast<std::size_t>(link.piece)].entity;
    if (e->XData()) {
      p->SetXData(e->XData());
      break;
    }
  }
  for (const GxJoinVertex& v : run) p->AddVertex(v.point, v.bulge, v.startWidth, v.endWidth);
  if (!closed) p->Last()->value = 0.0;
  p->SetClosed(closed);
  p->UpdateExtents();
  return p;
}

int JoinPolylineOperation(GxDbBlock* block, const std::vector<GxDbEntity*>& candidates, double tolerance,
                          std::vector<GxDbEntity*>& used, GxDbEntity** polyline) {
  if (polyline) *polyline = nullptr;
  std::vector<GxJoinPiece> pieces;
  for (GxDbEntity* e : candidates) {
    GxJoinPiece piece;
    if (e && !e->IsErased() && MakeJoinPiece(e, piece)) pieces.push_back(std::move(piece));
  }
  // A negative tolerance counts as zero, which still joins ends that coincide exactly.
  const double reach = std::max(tolerance, 0.0);
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    // Each start begins with all pieces free; marking the start itself keeps the chain from
    // joining its own other end.
    std::vector<bool> taken(pieces.size(), false);
    taken[start] = true;
    std::vector<GxChainLink> chain{{static_cast<int>(start), false}};
    CGePoint head = pieces[start].Start();
    CGePoint tail = pieces[start].End();
    bool atEnd = false;
    // Forwards from the tail: a piece touching it with its end runs backwards.
    for (int next; (next = NearestEnd(pieces, taken, tail, reach, atEnd)) >= 0;) {
      taken[static_cast<std::size_t>(next)] = true;
      chain.push_back({next, atEnd});
      // The chain goes on from the far end of the piece just added.
      tail = atEnd ? pieces[static_cast<std::size_t>(next)].Start() : pieces[static_cast<std::size_t>(next)].End();
    }
    // Backwards from the head: a piece touching it with its start runs backwards.
    for (int prev; (prev = NearestEnd(pieces, taken, head, reach, atEnd)) >= 0;) {
      taken[static_cast<std::size_t>(prev)] = true;
      chain.insert(chain.begin(), {prev, !atEnd});
      head = atEnd ? pieces[static_cast<std::size_t>(prev)].Start() : pieces[static_cast<std::size_t>(prev)].End();
    }
    if (chain.size() < 2) continue;
    // Tested once both directions are exhausted, when head and tail are the chain's final free
    // ends.
    const bool closed = head.DistanceTo(tail) <= reach;
    // Merging needs a distance strictly below the limit, so a reach of 0 would merge nothing
    // without the 1e-6 floor.
    GxDbPolyline* p = BuildChainPolyline(block, pieces, chain, closed, std::max(reach, 1e-6));
    // A failed build ends the whole operation with `used` untouched; later starts are not tried.
    if (!p) return 0;
    for (const GxChainLink& link : chain) used.push_back(pieces[static_cast<std::size_t>(link.piece)].entity);
    if (polyline) *polyline = p;
    return 1;
  }
  return 0;
}
