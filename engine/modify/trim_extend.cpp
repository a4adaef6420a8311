/*
 * Replaces a curve by what remains after cutting it at the selected entities, or by a copy
 * lengthened to the nearest of them. Trim reduces each intersection to a position along the curve,
 * sorts these and compares the position of the pick with them to choose the pieces to keep. Extend
 * intersects the edges with the prolonged curve and takes the nearest hit beyond the picked end.
 * New entities are built first and FinishReplacement runs only when at least one exists, so a
 * refusal leaves the original in place. The entry points hold the undo group open around all of
 * this.
 */
#include "engine/modify/trim_extend.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/modify/curve_run.h"
#include "engine/modify/entity_intersect.h"
#include "engine/modify/modify_common.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"

namespace {

using namespace gx::modify;

// At most this many cut or boundary points count; later ones are dropped.
constexpr std::size_t kMaxCutPoints = 50;
// Trimmed arcs overlap their cuts by this arc length; trimmed elliptical arcs by
// this length over the mean radius (as an angle); extended ones by the smaller one.
constexpr double kArcOverlap = 1e-4;
// At a mean radius of 5 the trim value gives 0.01 / 5 = 0.002 rad, the extend value 0.00002 rad.
constexpr double kTrimEllipseOverlap = 0.01;
constexpr double kExtendEllipseOverlap = 1e-4;

// The unit of pos depends on the curve: a length on open curves and runs, an angle on circles and
// full ellipses. Positions can therefore be compared only when they were measured on the same
// entity.
struct CutPoint {
  CGePoint point;
  double pos = 0.0;
};

bool IsTrimKind(std::int16_t t) {
  return t == gx::kTypeLine || t == gx::kTypePolyline || t == gx::kTypeCircle || t == gx::kTypeArc ||
         t == gx::kTypeEllipse || t == gx::kTypeRect;
}

// Everything trim needs to know of the entity: how it measures a point, whether
// it is closed, where its ends lie.
struct TrimShape {
  // Borrowed, so the shape must not outlive the entity.
  const GxDbEntity* e = nullptr;
  CGePolyline run;  // polylines and rectangles
  bool closed = false;
  double length = 0.0;  // position of the end of an open curve
  CGePoint start, end;

  // Valid only after MakeTrimShape, since the default branch measures along the run built there.
  // On a line the result is the plain distance from the start, without a sign; that suffices for
  // cuts lying on the line, while ExtendLine uses a signed distance because its hits may lie
  // before the start.
  double Position(const CGePoint& p) const {
    switch (e->TypeCode()) {
      case gx::kTypeLine: return static_cast<const GxDbLine*>(e)->Start().DistanceTo(p);
      case gx::kTypeCircle: return static_cast<const GxDbCircle*>(e)->Centre().AngleTo(p);
      case gx::kTypeArc: return static_cast<const GxDbArc*>(e)->LengthToPoint(p);
      case gx::kTypeEllipse: {
        const auto* el = static_cast<const GxDbEllipse*>(e);
        return el->IsFull() ? el->Centre().AngleTo(p) : el->GetArcLengthTo(p);
      }
      default: return RunPosition(run, p);
    }
  }
};

// Fills the shape that Position, TrimAt and MakeTrimPiece rely on. False only when the run of a
// polyline or rectangle cannot be built.
bool MakeTrimShape(const GxDbEntity& e, TrimShape& s) {
  s.e = &e;
  switch (e.TypeCode()) {
    case gx::kTypeLine: {
      const auto& l = static_cast<const GxDbLine&>(e);
      s.start = l.Start();
      s.end = l.End();
      s.length = l.Length();
      return true;
    }
    case gx::kTypeArc: {
      const auto& a = static_cast<const GxDbArc&>(e);
      s.start = a.StartPoint();
      s.end = a.EndPoint();
      s.length = a.radius * std::fabs(a.sweep);
      return true;
    }
    // Length and end points stay at their defaults: a circle is measured by angle, and neither
    // TrimAt nor MakeTrimPiece reads them for it.
    case gx::kTypeCircle: s.closed = true; return true;
    case gx::kTypeEllipse: {
      const auto& el = static_cast<const GxDbEllipse&>(e);
      s.closed = el.IsFull();
      s.start = el.StartPoint();
      s.end = el.EndPoint();
      s.length = std::fabs(el.sweep) * el.a;
      return true;
    }
    default:
      if (!BuildEntityRun(e, s.run)) return false;
      // The type test must come first, because a rectangle is not a GxDbPolyline and the cast on
      // the right may only run for a polyline.
      s.closed = e.TypeCode() == gx::kTypeRect || static_cast<const GxDbPolyline&>(e).IsClosed();
      s.start = s.run.First()->Point();
      s.end = s.run.Last()->Point();
      s.length = s.run.Last()->distance;
      return true;
  }
}

// The signed sweep from direction a to direction b the way `sweep` turns.
double SweepBetween(double a, double b, double sweep) {
  // Wrapping the difference lets the sweep cross angle zero. From 350 to 10 degrees a positive
  // sweep gives 20; from 90 to 60 degrees a negative one gives -30.
  return sweep >= 0.0 ? WrapAngle(b - a) : -WrapAngle(a - b);
}

// One kept piece from (pa, A) to (pb, B); `wraps` for the piece of a closed curve
// that runs through its start.
GxDbEntity* MakeTrimPiece(const TrimShape& s, GxDbBlock& block, double pa, const CGePoint& a, double pb,
                          const CGePoint& b, bool wraps) {
  const GxDbEntity& e = *s.e;
  switch (e.TypeCode()) {
    case gx::kTypeLine: {
      const auto& l = static_cast<const GxDbLine&>(e);
      const double len = s.length;
      // Interpolates z by position, with the ends returned exactly. For z from 0 to 10 over length
      // 10, a cut at 4 gets z 4. The two limits also keep a line of length zero from reaching the
      // division.
      auto zAt = [&](double pos) {
        if (pos <= 0.0) return l.startZ;
        if (pos >= len) return l.endZ;
        return l.startZ + (l.endZ - l.startZ) * pos / len;
      };
      return AddLinePiece(e, block, a, b, zAt(pa), zAt(pb));
    }
    case gx::kTypeCircle: {
      const auto& c = static_cast<const GxDbCircle&>(e);
      // The piece runs counter-clockwise from a to b, and the wrapped difference handles a passage
      // through angle zero, so `wraps` is not needed here. Cuts at 53.13 and 306.87 degrees give a
      // sweep of 253.74 degrees.
      const double from = c.Centre().AngleTo(a), to = c.Centre().AngleTo(b);
      CGeArc arc;
      arc.radius = c.radius;
      arc.cx = c.cx;
      arc.cy = c.cy;
      arc.start = from;
      arc.sweep = WrapAngle(to - from);
      return AddArcPiece(e, block, arc, kArcOverlap);
    }
    case gx::kTypeArc: {
      const auto& old = static_cast<const GxDbArc&>(e);
      // Copies only the geometry out of the entity, so the old arc stays unchanged while the piece
      // is shaped.
      CGeArc arc = old;
      arc.sector = 0;
      // An end that was not cut keeps its stored angle instead of one recomputed from its point;
      // only a cut end takes its angle from the intersection.
      const double from = pa <= 0.0 ? old.start : old.Centre().AngleTo(a);
      const double to = pb >= s.length ? old.GetEndAngle() : old.Centre().AngleTo(b);
      arc.start = WrapAngle(from);
      arc.sweep = SweepBetween(from, to, old.sweep);
      return AddArcPiece(e, block, arc, kArcOverlap);
    }
    case gx::kTypeEllipse: {
      const auto& el = static_cast<const GxDbEllipse&>(e);
      const CGePoint c = el.Centre();
      // Positions on a full ellipse are angles, so the comparisons with 0 and s.length tell
      // nothing about its ends and are switched off. Angles towards a point are measured in the
      // drawing, whereas start is relative to the ellipse's own axis, hence the subtraction of the
      // rotation.
      const double from = pa <= 0.0 && !el.IsFull() ? el.start : c.AngleTo(a) - el.rotation;
      const double to = pb >= s.length && !el.IsFull() ? el.start + el.sweep : c.AngleTo(b) - el.rotation;
      const double sweep = el.IsFull() ? WrapAngle(to - from) : SweepBetween(from, to, el.sweep);
      return AddEllipsePiece(e, block, c, el.a, el.b, el.rotation, WrapAngle(from), sweep, kTrimEllipseOverlap);
    }
    default: {
      CGePolyline piece;
      // A piece through the start of a closed run is cut in two parts, from a to the end of the
      // run and from its beginning to b, which are then joined in that order. For a run of length
      // 60 with cuts at 20 and 40 this gives 40 to 60 followed by 0 to 20.
      if (wraps) {
        CGePolyline tail;
        if (!CutRun(s.run, pa, a, s.length, s.end, piece) || !CutRun(s.run, 0.0, s.start, pb, b, tail))
          return nullptr;
        piece.AppendPolyline(tail);
      } else if (!CutRun(s.run, pa, a, pb, b, piece)) {
        return nullptr;
      }
      // Pieces of an open polyline stand at its elevation; the others at 0.
      const double z = e.TypeCode() == gx::kTypePolyline && !s.closed ? e.z : 0.0;
      return AddPolylinePiece(e, block, piece, z);
    }
  }
}

// Intersections of the entity with every other selected entity, in selection
// order, at most kMaxCutPoints; `keep` filters by position.
template <class Keep>
std::vector<CutPoint> GatherPoints(GxDbBlock& block, const GxDbEntity& e, int flags, Keep keep,
                                   const TrimShape* shape) {
  std::vector<CutPoint> cuts;
  for (GxDbEntity* edge : block.Selection().Entities()) {
    // The entity may itself be selected, and it must not cut itself.
    if (edge == &e || edge->IsErased()) continue;
    const std::uint64_t n = IntersectEntities(e, *edge, flags);
    // The buffer is shared and filled by the latest intersection, so its points are copied out
    // before the next edge is tried.
    const GxInterBuffer& buf = GeInterBuffer();
    for (std::uint64_t i = 0; i < n && cuts.size() < kMaxCutPoints; ++i) {
      // Without a shape each position is 0, and the sort below then leaves the points in the order
      // found.
      CutPoint c{buf.points[i], shape ? shape->Position(buf.points[i]) : 0.0};
      if (keep(c)) cuts.push_back(c);
    }
  }
  // TrimAt and ExtendCurve depend on this ascending order: front and back are the extreme
  // positions, and neighbours bound the gaps.
  std::stable_sort(cuts.begin(), cuts.end(), [](const CutPoint& x, const CutPoint& y) { return x.pos < y.pos; });
  return cuts;
}

// Decides by position which gap between cuts holds the pick, and rebuilds all but that gap. False,
// with nothing replaced, when there are too few cuts, the pick falls on a cut or no piece can be
// made.
bool TrimAt(GxDbBlock& block, GxDbEntity& e, const CGePoint& pick, bool records) {
  TrimShape s;
  if (!MakeTrimShape(e, s)) return false;
  const std::vector<CutPoint> cuts = GatherPoints(block, e, 0, [](const CutPoint&) { return true; }, &s);
  // One cut divides an open curve, but a closed one needs two before a part of it can be removed.
  if (cuts.size() < (s.closed ? 2u : 1u)) return false;
  const double p = s.Position(pick);
  const CutPoint& first = cuts.front();
  const CutPoint& last = cuts.back();
  std::vector<GxDbEntity*> pieces;
  // Collects the pieces that could be made; a null result is simply left out.
  auto keep = [&](double pa, const CGePoint& a, double pb, const CGePoint& b, bool wraps) {
    if (GxDbEntity* made = MakeTrimPiece(s, block, pa, a, pb, b, wraps)) pieces.push_back(made);
  };
  // The cut pair around the pick: the first i with c(i-1) < p < c(i).
  std::optional<std::size_t> between;
  // Both comparisons are strict, so two cuts at the same position never enclose the pick.
  for (std::size_t i = 1; i < cuts.size() && !between; ++i)
    if (cuts[i - 1].pos < p && p < cuts[i].pos) between = i;

  if (!s.closed) {
    // The pick is between the start and the first cut, so all beyond that cut stays. On a line of
    // length 10 cut at 4 and picked at 2, the piece from 4 to 10 remains.
    if (p < first.pos) {
      keep(first.pos, first.point, s.length, s.end, false);
    } else if (p > last.pos) {
      keep(0.0, s.start, last.pos, last.point, false);
    } else if (between) {
      // Picked between two cuts, an open curve falls into two pieces. With cuts at 3 and 7 and the
      // pick at 5, the pieces 0 to 3 and 7 to 10 remain; further cuts outside the pair do not
      // divide them.
      keep(0.0, s.start, cuts[*between - 1].pos, cuts[*between - 1].point, false);
      keep(cuts[*between].pos, cuts[*between].point, s.length, s.end, false);
    } else {
      return false;  // picked exactly on a cut
    }
  } else if (p < first.pos || p > last.pos) {
    // On a closed curve the gap after the last cut and the one before the first are the same gap,
    // running through position zero. Removing it leaves one piece from the first cut to the last.
    keep(first.pos, first.point, last.pos, last.point, false);
  } else if (between) {
    // Here the removed gap does not contain position zero, so the single remaining piece starts at
    // the later cut, passes through the start and ends at the earlier cut.
    keep(cuts[*between].pos, cuts[*between].point, cuts[*between - 1].pos, cuts[*between - 1].point, true);
  } else {
    return false;
  }
  if (pieces.empty()) return false;
  FinishReplacement(e, pieces, records);
  return true;
}

// ---- Extend ---------------------------------------------------------------------

bool ExtendLine(GxDbBlock& block, GxDbLine& line, const CGePoint& pick, bool records) {
  const CGePoint a = line.Start(), b = line.End();
  const double dir = line.Direction();
  const double len = line.Length();
  auto along = [&](const CGePoint& q) { return SignedDistanceAlong(a, q, dir); };
  std::vector<CutPoint> kept;
  for (GxDbEntity* edge : block.Selection().Entities()) {
    if (edge == &line || edge->IsErased()) continue;
    const std::uint64_t n = IntersectEntities(line, *edge, kInterThisUnbounded);
    const GxInterBuffer& buf = GeInterBuffer();
    for (std::uint64_t i = 0; i < n && kept.size() < kMaxCutPoints; ++i) {
      const double pos = along(buf.points[i]);
      // Hits within the line, its end points included, would not lengthen it.
      if (pos < 0.0 || pos > len) kept.push_back({buf.points[i], pos});
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CutPoint& x, const CutPoint& y) { return x.pos < y.pos; });
  const bool atStart = pick.DistanceTo(a) < pick.DistanceTo(b);
  std::optional<CGePoint> to;
  if (atStart) {
    // No break here: positions ascend, so the last negative one to be assigned is the one nearest
    // the start. With hits at -4 and -2, -2 wins.
    for (const CutPoint& c : kept)
      if (c.pos < 0.0) to = c.point;  // the largest negative position
  } else {
    // On this side the first position past the length is the nearest, so the search stops there.
    for (const CutPoint& c : kept)
      if (c.pos > len) {
        to = c.point;
        break;
      }
  }
  if (!to) return false;
  GxDbEntity* made = atStart ? AddLinePiece(line, block, *to, b) : AddLinePiece(line, block, a, *to);
  if (!made) return false;
  FinishReplacement(line, {made}, records);
  return true;
}

// Arcs and elliptical arcs: positions beyond the curve's length.
bool ExtendCurve(GxDbBlock& block, GxDbEntity& e, const CGePoint& pick, bool records) {
  TrimShape s;
  if (!MakeTrimShape(e, s) || s.closed) return false;
  const std::vector<CutPoint> kept =
      GatherPoints(block, e, kInterThisUnbounded, [&](const CutPoint& c) { return c.pos > s.length; }, &s);
  if (kept.empty()) return false;
  // The pick's half of the curve decides the end; a pick exactly at the middle extends the start.
  const bool atEnd = s.Position(pick) > s.length / 2;
  // The smallest position is reached first going on from the end; the largest is the last before
  // the start and thus the nearest one behind it.
  const CGePoint to = atEnd ? kept.front().point : kept.back().point;
  GxDbEntity* made = nullptr;
  if (e.TypeCode() == gx::kTypeArc) {
    const auto& old = static_cast<const GxDbArc&>(e);
    const double dirTo = old.Centre().AngleTo(to);
    CGeArc arc = old;
    arc.sector = 0;
    if (atEnd) {
      // The start stays and the sweep grows in its own direction: an arc from 0 to 90 degrees
      // extended to a hit at 120 gets a sweep of 120.
      arc.sweep = SweepBetween(old.start, dirTo, old.sweep);
    } else {
      arc.start = dirTo;
      // Moving the start changes the sweep as well; it is measured anew to the old end angle so
      // that the end stays where it was.
      arc.sweep = SweepBetween(dirTo, old.GetEndAngle(), old.sweep);
    }
    made = AddArcPiece(e, block, arc, kArcOverlap);
  } else {
    const auto& el = static_cast<const GxDbEllipse&>(e);
    // Brought into the ellipse's own frame, in which start and sweep are stored.
    const double dirTo = el.Centre().AngleTo(to) - el.rotation;
    double start = el.start, sweep;
    if (atEnd) {
      sweep = SweepBetween(el.start, dirTo, el.sweep);
    } else {
      start = dirTo;
      sweep = SweepBetween(dirTo, el.start + el.sweep, el.sweep);
    }
    made = AddEllipsePiece(e, block, el.Centre(), el.a, el.b, el.rotation, WrapAngle(start), sweep,
                           kExtendEllipseOverlap);
  }
  if (!made) return false;
  FinishReplacement(e, {made}, records);
  return true;
}

// The pick lies within the tolerance of the segment and projects strictly inside it.
bool PickNearSegment(const CGeLine& seg, const CGePoint& pick, double tolerance) {
  double along = 0.0, perpendicular = 0.0;
  seg.ProjectPoint(pick, nullptr, &along, &perpendicular);
  return perpendicular <= tolerance && along > 0.0 && along < seg.Length();
}

bool ExtendPolyline(GxDbBlock& block, GxDbPolyline& pl, const CGePoint& pick, double tolerance, bool records) {
  // At least two vertices are needed for the end segments read below.
  if (pl.IsClosed() || (pl.fitType != 0 && pl.fitType != 101) || pl.Count() < 2) return false;
  // Keeps the making of the helper lines and the editing of the copy out of the undo records; the
  // caller fetched `records` before this took effect.
  UndoSuspend quiet(block.Drawing());
  const GxVertex* v1 = pl.First();
  const GxVertex* v2 = v1->NextVertex();
  const GxVertex* vn = pl.Last();
  const GxVertex* vm = vn->PrevVertex();
  const CGeLine firstSeg(v1->Point(), v2->Point()), lastSeg(vm->Point(), vn->Point());
  // Stand-ins for the end segments, so the edges meet them as entities do.
  auto firstLine = GxDbLine::New(&block), lastLine = GxDbLine::New(&block);
  static_cast<CGeLine&>(*firstLine) = firstSeg;
  static_cast<CGeLine&>(*lastLine) = lastSeg;
  std::vector<CutPoint> before, beyond;
  const double lastLen = lastSeg.Length();
  for (GxDbEntity* edge : block.Selection().Entities()) {
    if (edge == &pl || edge->IsErased()) continue;
    std::uint64_t n = IntersectEntities(*firstLine, *edge, kInterThisUnbounded);
    for (std::uint64_t i = 0; i < n; ++i) {
      // Copied by value, since the next intersection fills the same buffer.
      const CGePoint q = GeInterBuffer().points[i];
      const double pos = SignedDistanceAlong(firstSeg.Start(), q, firstSeg.Direction());
      // Only hits before the first vertex count for the first segment, and below only hits beyond
      // the last vertex for the last one.
      if (pos < 0.0 && before.size() < kMaxCutPoints) before.push_back({q, pos});
    }
    n = IntersectEntities(*lastLine, *edge, kInterThisUnbounded);
    for (std::uint64_t i = 0; i < n; ++i) {
      const CGePoint q = GeInterBuffer().points[i];
      const double pos = SignedDistanceAlong(lastSeg.Start(), q, lastSeg.Direction());
      if (pos > lastLen && beyond.size() < kMaxCutPoints) beyond.push_back({q, pos});
    }
  }
  auto byPos = [](const CutPoint& x, const CutPoint& y) { return x.pos < y.pos; };
  std::stable_sort(before.begin(), before.end(), byPos);
  std::stable_sort(beyond.begin(), beyond.end(), byPos);

  std::optional<CGePoint> to;
  bool moveFirst = false;
  bool tryEnd = true;
  // The first segment is tried first. If it is picked and an edge lies before it, the start moves
  // to the nearest hit, which is the last in ascending order.
  if (PickNearSegment(firstSeg, pick, tolerance)) {
    if (!before.empty()) {
      to = before.back().point;
      moveFirst = true;
      // With more than two vertices the picked first segment has nowhere to go, so the extension
      // is refused. With exactly two it is also the last segment, and the other end may still
      // reach an edge.
      tryEnd = false;
    } else if (pl.Count() > 2) {
      return false;
    }
  }
  if (tryEnd && !to) {
    if (!PickNearSegment(lastSeg, pick, tolerance) || beyond.empty()) return false;
    to = beyond.front().point;
  }

  // Builds the replacement as a full copy and then moves a single end vertex. Only x and y change,
  // so the vertex count and the other vertex data are those of the original; a hit at (10, 20)
  // turns the end (10, 10) into (10, 20).
  GxDbEntity* made = AddDerived(pl, block, gx::kEntClosed, [&]() -> GxDbEntity* {
    auto* copy = static_cast<GxDbPolyline*>(block.AppendEntity(GxDbPolyline::New(&block)));
    if (!copy) return nullptr;
    copy->SetFitType(pl.fitType);
    copy->plineFlags = pl.plineFlags & ~GxDbPolyline::kPlClosed;
    copy->constantWidth = pl.constantWidth;
    copy->constantRadius = pl.constantRadius;
    for (const GxVertex* v = pl.First(); v; v = v->NextVertex()) copy->AppendVertexCopy(*v);
    GxVertex* moved = moveFirst ? copy->First() : copy->Last();
    moved->x = to->x;
    moved->y = to->y;
    return copy;
  });
  if (!made) return false;
  FinishReplacement(pl, {made}, records);
  return true;
}

}  // namespace

// The group is declared before the checks, so it closes on each return, and its answer from
// Records() is passed down to FinishReplacement.
bool BlockTrimEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint& pick) {
  UndoGroup group(block.Drawing());
  if (!IsTrimKind(entity.TypeCode()) || entity.IsErased()) return false;
  return TrimAt(block, entity, pick, group.Records());
}

bool BlockExtendEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint& pick, double tolerance) {
  UndoGroup group(block.Drawing());
  if (entity.IsErased()) return false;
  const bool records = group.Records();
  switch (entity.TypeCode()) {
    case gx::kTypeLine: return ExtendLine(block, static_cast<GxDbLine&>(entity), pick, records);
    case gx::kTypeArc:
    case gx::kTypeEllipse: return ExtendCurve(block, entity, pick, records);
    case gx::kTypePolyline:
      return ExtendPolyline(block, static_cast<GxDbPolyline&>(entity), pick, tolerance, records);
    default: return false;
  }
}
