/*
 * Tidies the curves of a block in two ways: it erases lines, circles and arcs that lie on another
 * of the same kind, and it joins lines, arcs and open polylines whose ends meet into new
 * polylines. Both work on the shown entities one layer group at a time, so curves in different
 * groups do not affect each other. The duplicate search sorts by lowest y and compares neighbours.
 * The join turns entities into pieces, pairs their ends, walks the pairs into chains and builds
 * one polyline for each chain, with undo held off until a single step for the whole run is added.
 */
#include "engine/api/block_cleanup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/polyline_join.h"
#include "shared/geometry/ge_constants.h"

namespace gx {
namespace {

// Ends closer than this are one point: they pair at once and share a vertex.
constexpr double kSamePoint = 1e-6;
// A nearest end this far away or farther is never paired, whatever the tolerance.
constexpr double kFarthestPairing = 1.0;

// The shown entities of the block grouped by layer, in the layer table's order
// (entities on a layer outside the table last).
template <class Wanted>
std::vector<std::vector<GxDbEntity*>> ShownByLayer(GxDbBlock* block, Wanted wanted) {
  std::unordered_map<const GxDbLayer*, std::size_t> rank;
  // After the loop r is the number of layers and so the index of the extra last group: three
  // layers use groups 0 to 2, and group 3 takes the rest. Without a drawing there is just that one
  // group.
  std::size_t r = 0;
  if (GxDrawing* d = block->Drawing())
    for (GxDbTableRecord* l = d->Layers().First(); l; l = GxDbSymbolTable::NextOf(l))
      rank[static_cast<const GxDbLayer*>(l)] = r++;
  std::vector<std::vector<GxDbEntity*>> groups(r + 1);
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (!e->IsSelectable() || !wanted(e)) continue;
    auto it = rank.find(e->layer);
    groups[it == rank.end() ? r : it->second].push_back(e);
  }
  return groups;
}

// ---- Duplicates -------------------------------------------------------------------

bool BoxInside(const GxExtents& inner, const GxExtents& outer, double t) {
  return inner.xMin >= outer.xMin - t && inner.yMin >= outer.yMin - t && inner.xMax <= outer.xMax + t &&
         inner.yMax <= outer.yMax + t;
}

// Growing one of the boxes is enough to widen the allowed gap by that amount on every side; boxes
// that just touch overlap.
bool BoxesOverlap(const GxExtents& a, const GxExtents& b, double grow) {
  return a.xMin - grow <= b.xMax && b.xMin <= a.xMax + grow && a.yMin - grow <= b.yMax && b.yMin <= a.yMax + grow;
}

// Directions equal or opposite within the angle t.
bool Parallel(const GxDbLine& a, const GxDbLine& b, double t) {
  // Taking the remainder by a half turn makes opposite directions equal. The minimum handles the
  // wrap: 0.01 and 3.13 differ by 3.12, which is only about 0.02 short of a half turn.
  double d = std::fmod(std::fabs(a.Direction() - b.Direction()), ge::kPi);
  return std::min(d, ge::kPi - d) <= t;
}

// Tests the distance to the line's course, not where along it the other lies; Covered adds the box
// test for that.
bool OnLineOf(const GxDbLine& line, const GxDbLine& other, double t) {
  return std::fabs(line.SignedDistance(other.Start())) <= t && std::fabs(line.SignedDistance(other.End())) <= t;
}

bool SameCircle(double ax, double ay, double ar, double bx, double by, double br, double t) {
  return std::hypot(ax - bx, ay - by) <= t && std::fabs(ar - br) <= t;
}

// The middle point is needed because two halves of one circle share both ends without covering
// each other.
bool ArcOnArc(const GxDbArc& inner, const GxDbArc& outer, double t) {
  return outer.IsPointOn(inner.StartPoint(), t) && outer.IsPointOn(inner.EndPoint(), t) &&
         outer.IsPointOn(inner.MidPoint(), t);
}

// Which of the pair lies on the other: 1 the second, 0 the first, -1 neither.
int Covered(GxDbEntity* a, GxDbEntity* b, double t) {
  // Both entities must have the same type code, since b is cast by the type of a; the caller
  // checks this first.
  switch (a->TypeCode()) {
    case gx::kTypeLine: {
      const auto& la = *static_cast<GxDbLine*>(a);
      const auto& lb = *static_cast<GxDbLine*>(b);
      if (!Parallel(la, lb, t)) return -1;
      // For two equal lines this first test already holds, so the second of the pair is the one to
      // go. Arcs below are settled the same way.
      if (OnLineOf(la, lb, t) && BoxInside(b->extents, a->extents, t)) return 1;
      if (OnLineOf(lb, la, t) && BoxInside(a->extents, b->extents, t)) return 0;
      return -1;
    }
    case gx::kTypeCircle: {
      const auto& ca = *static_cast<GxDbCircle*>(a);
      const auto& cb = *static_cast<GxDbCircle*>(b);
      return SameCircle(ca.cx, ca.cy, ca.radius, cb.cx, cb.cy, cb.radius, t) ? 1 : -1;
    }
    case gx::kTypeArc: {
      const auto& aa = *static_cast<GxDbArc*>(a);
      const auto& ab = *static_cast<GxDbArc*>(b);
      if (!SameCircle(aa.cx, aa.cy, aa.radius, ab.cx, ab.cy, ab.radius, t)) return -1;
      if (ArcOnArc(ab, aa, t)) return 1;
      if (ArcOnArc(aa, ab, t)) return 0;
      return -1;
    }
    default: return -1;
  }
}

int DeleteDuplicatesOfLayer(std::vector<GxDbEntity*>& items, double t) {
  // The sort and the early exit below rely on the boxes, so those of changed entities are brought
  // up to date first.
  for (GxDbEntity* e : items)
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
  // Rising lowest y lets the inner loop stop early. The sort is stable, so entities with equal
  // yMin keep their block order and the earlier of two equal ones stays.
  std::stable_sort(items.begin(), items.end(),
                   [](const GxDbEntity* a, const GxDbEntity* b) { return a->extents.yMin < b->extents.yMin; });
  int erased = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    GxDbEntity* a = items[i];
    // The search ends once a itself is erased, so that an erased entity does not take others with
    // it.
    for (std::size_t j = i + 1; j < items.size() && !a->IsErased(); ++j) {
      GxDbEntity* b = items[j];
      // Later items start no lower than b, so none of them can reach a. With yMax 5 and t 0.1, an
      // item starting at 5.2 ends the search.
      if (b->extents.yMin > a->extents.yMax + t) break;
      if (b->IsErased() || b->TypeCode() != a->TypeCode() || !BoxesOverlap(a->extents, b->extents, t + 1e-5))
        continue;
      const int which = Covered(a, b, t);
      if (which < 0) continue;
      GxDbEntity* gone = which == 1 ? b : a;
      // Only an erase that succeeds is counted.
      if (gone->SetErased(true)) ++erased;
    }
  }
  return erased;
}

// ---- Joining ------------------------------------------------------------------------

struct PieceEnd {
  int piece;
  int end;  // 0 its start, 1 its end
  CGePoint point;
  int partner = -1;  // index of the paired end
};

// Pairs greedily from the lowest end upward. Looking ahead is enough: an earlier end has either
// found its partner or found none within reach.
void PairEnds(std::vector<PieceEnd>& ends, double reach) {
  std::stable_sort(ends.begin(), ends.end(), [](const PieceEnd& a, const PieceEnd& b) { return a.point.y < b.point.y; });
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].partner >= 0) continue;
    int nearest = -1;
    double nearestDistance = std::numeric_limits<double>::max();
    // Two ends are at least as far apart as their y values, so the search can stop once that
    // difference alone exceeds the reach.
    for (std::size_t j = i + 1; j < ends.size() && ends[j].point.y - ends[i].point.y <= reach; ++j) {
      // The two ends of one piece are not paired with each other, however close they are.
      if (ends[j].partner >= 0 || ends[j].piece == ends[i].piece) continue;
      const double d = ends[i].point.DistanceTo(ends[j].point);
      if (d < kSamePoint) {
        nearest = static_cast<int>(j);
        nearestDistance = d;
        break;
      }
      if (d <= reach && d < nearestDistance) {
        nearest = static_cast<int>(j);
        nearestDistance = d;
      }
    }
    // The limit holds even for a large tolerance: with reach 5, a nearest end 1.2 away leaves this
    // end free.
    if (nearest >= 0 && nearestDistance < kFarthestPairing) {
      ends[i].partner = nearest;
      ends[static_cast<std::size_t>(nearest)].partner = static_cast<int>(i);
    }
  }
}

// Chains of pieces through the paired ends: open chains from a free end first,
// then the rings that remain. Single pieces are left out.
std::vector<std::pair<std::vector<GxChainLink>, bool>> Chains(int pieceCount, const std::vector<PieceEnd>& ends) {
  // link[piece][end] = the paired end's index in `ends`, or -1.
  std::vector<std::array<int, 2>> link(static_cast<std::size_t>(pieceCount), {-1, -1});
  for (const PieceEnd& e : ends)
    link[static_cast<std::size_t>(e.piece)][static_cast<std::size_t>(e.end)] = e.partner;
  std::vector<bool> visited(static_cast<std::size_t>(pieceCount), false);
  std::vector<std::pair<std::vector<GxChainLink>, bool>> chains;
  // Enters a piece at one end and leaves by the other; entering at end 1 marks it as reversed. If
  // the end of piece 0 is paired with the end of piece 1, walk(0, 0) gives piece 0 forward, then
  // piece 1 reversed.
  auto walk = [&](int piece, int entryEnd) {
    std::vector<GxChainLink> chain;
    bool closed = false;
    while (true) {
      visited[static_cast<std::size_t>(piece)] = true;
      chain.push_back({piece, entryEnd == 1});
      const int exitEnd = 1 - entryEnd;
      const int partner = link[static_cast<std::size_t>(piece)][static_cast<std::size_t>(exitEnd)];
      if (partner < 0) break;
      const PieceEnd& next = ends[static_cast<std::size_t>(partner)];
      // Each end has one partner at most, so a walk that meets a visited piece has come back to
      // its first one; this also ends the loop.
      if (visited[static_cast<std::size_t>(next.piece)]) {
        closed = next.piece == chain.front().piece;
        break;
      }
      piece = next.piece;
      entryEnd = next.end;
    }
    if (chain.size() >= 2) chains.emplace_back(std::move(chain), closed);
  };
  for (int p = 0; p < pieceCount; ++p) {
    if (visited[static_cast<std::size_t>(p)]) continue;
    const auto& l = link[static_cast<std::size_t>(p)];
    // The walk starts at the free end, so the chain runs its full length. A piece with both ends
    // free gives a chain of one, which walk drops.
    if (l[0] < 0) walk(p, 0);
    else if (l[1] < 0) walk(p, 1);
  }
  // Must follow the loop above: a walk begun in the middle of an open chain would lose the pieces
  // before it. What is left now has both ends paired, so any start will do.
  for (int p = 0; p < pieceCount; ++p)
    if (!visited[static_cast<std::size_t>(p)]) walk(p, 0);
  return chains;
}

bool Joinable(const GxDbEntity* e) {
  switch (e->TypeCode()) {
    case gx::kTypeLine:
    case gx::kTypeArc: return true;
    case gx::kTypePolyline: return !static_cast<const GxDbPolyline*>(e)->IsClosed();
    default: return false;
  }
}

}  // namespace

// Returns the number erased, 0 for a null block. A negative tolerance counts as 0.
int DeleteOverlappingLines(GxDbBlock* block, double tolerance) {
  if (!block) return 0;
  const double t = std::max(tolerance, 0.0);
  auto groups = ShownByLayer(block, [](const GxDbEntity* e) {
    return e->TypeCode() == gx::kTypeLine || e->TypeCode() == gx::kTypeCircle || e->TypeCode() == gx::kTypeArc;
  });
  int erased = 0;
  for (auto& group : groups) erased += DeleteDuplicatesOfLayer(group, t);
  if (erased) block->UpdateExtents(nullptr);
  return erased;
}

// Makes one polyline for each chain and erases its sources; the counts stay as they begin when the
// block is null or has no drawing.
JoinCounts JoinAllByLayers(GxDbBlock* block, double tolerance) {
  JoinCounts counts;
  GxDrawing* drawing = block ? block->Drawing() : nullptr;
  if (!drawing) return counts;
  // The small minimum lets ends that agree up to rounding join at tolerance 0.
  const double reach = std::max(tolerance, 1e-7);
  const double samePoint = EngineCtx().tolerance;
  GxUndoList& undo = drawing->Undo();
  // Asked before undo is suspended below, so it tells the state the caller left.
  const bool recording = undo.CanRecord();
  std::vector<std::int64_t> oldIds, newIds;
  {
    UndoSuspend quiet(drawing);
    // The groups are complete before the first polyline is made, so the new polylines are not
    // picked up as pieces themselves.
    for (auto& group : ShownByLayer(block, Joinable)) {
      std::vector<GxJoinPiece> pieces;
      for (GxDbEntity* e : group) {
        GxJoinPiece piece;
        // A polyline whose ends already meet stays as it is.
        if (MakeJoinPiece(e, piece) && piece.Start().DistanceTo(piece.End()) > samePoint)
          pieces.push_back(std::move(piece));
      }
      std::vector<PieceEnd> ends;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The index counts pieces, not group entries, because entities skipped above have no
        // piece.
        ends.push_back({static_cast<int>(i), 0, pieces[i].Start()});
        ends.push_back({static_cast<int>(i), 1, pieces[i].End()});
      }
      PairEnds(ends, reach);
      for (const auto& [chain, closed] : Chains(static_cast<int>(pieces.size()), ends)) {
        GxDbPolyline* p = BuildChainPolyline(block, pieces, chain, closed, kSamePoint);
        // A chain that gives no polyline leaves its sources in place and uncounted.
        if (!p) continue;
        ++counts.created;
        newIds.push_back(p->Id());
        for (const GxChainLink& link : chain) {
          GxDbEntity* e = pieces[static_cast<std::size_t>(link.piece)].entity;
          oldIds.push_back(e->Id());
          ++counts.used;
          // An entity flagged as not erasable stays in the block, though it is counted as used.
          if (!(e->flags & gx::kEntNotErasable)) e->SetErased(true);
        }
      }
    }
  }
  if (counts.created == 0) return counts;
  // Added after the suspension has ended, with the ids from every layer, so that one undo step
  // covers the whole join.
  if (recording) undo.Add(std::make_unique<CUndoExplode>(oldIds, newIds, kUndoJoin));
  block->UnselectAll();
  block->UpdateExtents(nullptr);
  drawing->SetModified(true);
  return counts;
}

}  // namespace gx
