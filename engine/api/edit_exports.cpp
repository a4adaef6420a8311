// Intersection, break, extend, fillet and smooth-connection exports over the
// edit operations of the engine.
#include "engine/api/edit_exports.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/smooth_conn.h"
#include "engine/modify/break_entity.h"
#include "engine/modify/curve_run.h"
#include "engine/modify/entity_intersect.h"
#include "engine/modify/fillet_entities.h"
#include "engine/modify/smooth_connect.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

// The host's records and the solver's are one layout.
static_assert(offsetof(GxConnEdge, kind) == offsetof(GxSmoothEdge, kind));
// gxEdgeSmoothConn hands the solver's pieces to the host through a cast and
// gxEdgeSmoothConnRelease casts them back, so a field moved in either struct has to stop the build
// here. y1, y2 and cy line up only while CGePoint holds x and then y.
static_assert(offsetof(GxConnEdge, x1) == offsetof(GxSmoothEdge, start));
static_assert(offsetof(GxConnEdge, x2) == offsetof(GxSmoothEdge, end));
static_assert(offsetof(GxConnEdge, cx) == offsetof(GxSmoothEdge, centre));
static_assert(offsetof(GxConnEdge, clockwise) == offsetof(GxSmoothEdge, clockwise));
static_assert(offsetof(GxConnEdge, next) == offsetof(GxSmoothEdge, next));
static_assert(sizeof(GxConnEdge) == sizeof(GxSmoothEdge));

namespace {

// Lines nearer to parallel than this have no corner to round.
constexpr double kFilletParallel = 1e-7;
// How far gxEntExtend reaches beyond an end, in lengths of the entity.
constexpr double kExtendReach = 100.0;
// gxEdgeSmoothConnRelease frees at most this many pieces of one chain.
constexpr int kMaxReleasedPieces = 100;

// Points 0 and 4 are the ends of the two lines away from the corner, 1 and 3 the tangent points, 2
// the middle of the arc, 5 and 6 the corner. They count only while linesSet is true.
struct FilletState {
  bool linesSet = false;
  CGePoint points[7];
};

FilletState& Fillet() {
  static FilletState state;
  return state;
}

// Holds the address of each piece given to the host and not yet released, which lets
// gxEdgeSmoothConnRelease look a pointer up before it reads through it.
std::unordered_set<const void*>& LivePieces() {
  static std::unordered_set<const void*> pieces;
  return pieces;
}

GxDbEntity* EditCheckEntity(GXHANDLE h) { return gx::CheckEntity(h, gx::kAnySubKind, gx::Report::kYes); }

// Both entities are checked; a failure of either leaves error code 1.
bool EditCheckPair(GXHANDLE first, GXHANDLE second, GxDbEntity*& a, GxDbEntity*& b) {
  a = EditCheckEntity(first);
  if (!a) return false;
  b = EditCheckEntity(second);
  return b != nullptr;
}

GxSmoothEdge EdgeFromHost(const GxConnEdge& e) {
  // Only the fields a host fills: its record may end after `clockwise`.
  GxSmoothEdge edge;
  // Kind 0 is an arc and any other value is solved as a line.
  edge.kind = e.kind == 0 ? GxSmoothEdge::kArc : GxSmoothEdge::kLine;
  edge.start = {e.x1, e.y1};
  edge.end = {e.x2, e.y2};
  if (edge.IsArc()) {
    edge.centre = {e.cx, e.cy};
    edge.clockwise = e.clockwise ? 1 : 0;
  }
  return edge;
}

// Moves an end of the segment onto the boundary: the far end first, reached over
// `reach` beyond it, else the near end. True with the new point.
bool ReachBoundary(const CGeLine& seg, const CGeLine& boundary, int mode, double reach, bool& movedEnd,
                   CGePoint& at) {
  // A boundary that crosses the segment itself is met in this first try as well, and the end is
  // then drawn back to the crossing.
  CGeLine longer = seg;
  longer.ExtendEnds(0.0, reach);
  if (longer.Intersect(boundary, at, mode)) {
    movedEnd = true;
    return true;
  }
  longer = seg;
  longer.ExtendEnds(reach, 0.0);
  if (longer.Intersect(boundary, at, mode)) {
    movedEnd = false;
    return true;
  }
  return false;
}

// Signed sweep of a connection arc piece (0 when it has no extent).
double PieceSweep(const GxSmoothEdge& piece) {
  const double from = piece.centre.AngleTo(piece.start);
  const double to = piece.centre.AngleTo(piece.end);
  double sweep = piece.clockwise ? from - to : to - from;
  // An anticlockwise piece from 7pi/4 to pi/4 gives -3pi/2 here, and the added turn makes it pi/2.
  if (sweep < 0.0) sweep += ge::k2Pi;
  // Written as a negation so that a NaN sweep also counts as no extent.
  if (!(sweep > ge::kNoArcSweep)) return 0.0;
  return piece.clockwise ? -sweep : sweep;
}

}  // namespace

namespace gx {

void ResetFilletState() { Fillet() = FilletState(); }
std::size_t LiveConnectionPieces() { return LivePieces().size(); }

}  // namespace gx

GX_API int gxIntersection(GXHANDLE entity1, GXHANDLE entity2, int mode) try {
  GX_ENTRY_GUARD();
  GxDbEntity *a = nullptr, *b = nullptr;
  if (!EditCheckPair(entity1, entity2, a, b)) return 0;
  // The points stay in the shared intersection buffer for gxInterGetPoint until a later search or
  // extend replaces them. A refused handle returns before that and leaves the old ones.
  return static_cast<int>(IntersectEntities(*a, *b, mode));
} GX_EXPORT_CATCH()

GX_API int gxInterGetPoint(int index, double* x, double* y) try {
  GX_ENTRY_GUARD();
  const GxInterBuffer& buf = GeInterBuffer();
  // An index outside the buffer still writes the outputs, as 0 and 0, so old values in the host's
  // variables cannot pass for a point.
  const bool ok = index >= 0 && static_cast<std::uint64_t>(index) < buf.count;
  const CGePoint p = ok ? buf.points[index] : CGePoint();
  if (x) *x = p.x;
  if (y) *y = p.y;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxEntBreak(GXHANDLE entity, double x, double y, double tolerance, int select, int erase) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, tolerance);
  GxDbEntity* e = EditCheckEntity(entity);
  GxDbBlock* block = e ? e->Block() : nullptr;
  if (!block) return nullptr;
  const CGePoint at{x, y};
  std::vector<GxDbEntity*> pieces;
  if (!BlockBreakEntity(*block, *e, &at, 1, tolerance, &pieces) || pieces.empty()) return nullptr;
  if (erase) {
    e->SetErased(true);
    block->UnselectAll();
  } else if (select) {
    block->UnselectAll();
  }
  if (select)
    for (GxDbEntity* piece : pieces) block->SelectEntity(piece, true);
  return gx::Handle(pieces.front());
} GX_EXPORT_CATCH()

GX_API int gxEntExtend(GXHANDLE entity, GXHANDLE boundary, int infinite) try {
  GX_ENTRY_GUARD();
  GxDbEntity *e = nullptr, *edge = nullptr;
  if (!EditCheckPair(entity, boundary, e, edge)) return 0;
  if (edge->TypeCode() != gx::kTypeLine) return 0;
  const auto& bl = static_cast<const GxDbLine&>(*edge);
  const CGeLine boundaryLine(bl.Start(), bl.End());
  const int mode = infinite ? 2 : 0;
  GxInterBuffer& buf = GeInterBuffer();
  gx::modify::UndoGroup group(e->Drawing());
  CGePoint at;
  bool movedEnd = false;
  if (e->TypeCode() == gx::kTypeLine) {
    auto& line = static_cast<GxDbLine&>(*e);
    const CGeLine seg(line.Start(), line.End());
    const double reach = kExtendReach * seg.Length();
    // Cleared before the search, so a failed extend leaves no older point to read.
    buf.count = 0;
    if (!ReachBoundary(seg, boundaryLine, mode, reach, movedEnd, at)) return 0;
    if (movedEnd) line.SetEndPoint(at);
    else line.SetStart(at);
  } else if (e->TypeCode() == gx::kTypePolyline) {
    auto& pl = static_cast<GxDbPolyline&>(*e);
    const double length = pl.ComputeLength();
    if (!(length > 0.0) || pl.Count() < 2) return 0;
    const double reach = kExtendReach * length;
    buf.count = 0;
    // The first segment beyond the first vertex, then the last beyond the last.
    const CGeLine firstSeg(pl.First()->NextVertex()->x, pl.First()->NextVertex()->y, pl.First()->x, pl.First()->y);
    const CGeLine lastSeg(pl.Last()->PrevVertex()->x, pl.Last()->PrevVertex()->y, pl.Last()->x, pl.Last()->y);
    // Both segments run towards the outer vertex, so lengthening the end goes outwards in either
    // case. For (0,5), (5,5), (5,8) and a boundary at y 12, the first runs left along y 5 and
    // misses, and the last runs up x 5 and meets it at (5,12).
    CGeLine longer = firstSeg;
    longer.ExtendEnds(0.0, reach);
    if (longer.Intersect(boundaryLine, at, mode)) {
      pl.MoveVertex(pl.First(), at, 0);
    } else {
      longer = lastSeg;
      longer.ExtendEnds(0.0, reach);
      if (!longer.Intersect(boundaryLine, at, mode)) return 0;
      pl.MoveVertex(pl.Last(), at, static_cast<int>(pl.Count()) - 1);
    }
  } else {
    return 0;
  }
  buf.points[0] = at;
  buf.count = 1;
  e->UpdateExtents();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxFilletSetLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                            double y4) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3, x4, y4);
  FilletState& f = Fillet();
  // m is the cross product of the two directions, so it is near 0 for parallel lines and also
  // grows with their lengths. For (-10,0) to (0,0) and (0,0) to (0,10) it is 100, and t is 1,
  // which puts the corner at (0,0).
  const double m = (x2 - x1) * (y4 - y3) + (y2 - y1) * (x3 - x4);
  if (std::fabs(m) <= kFilletParallel) {
    // A parallel pair also drops the lines set before it.
    f.linesSet = false;
    return 0;
  }
  const double t = -((x1 - x3) * (y4 - y3) + (y1 - y3) * (x3 - x4)) / m;
  const CGePoint corner{x1 + t * (x2 - x1), y1 + t * (y2 - y1)};
  const CGePoint p1{x1, y1}, p2{x2, y2}, p3{x3, y3}, p4{x4, y4};
  // The end farther from the corner is kept; on a tie it is the second one.
  f.points[0] = p1.DistanceTo(corner) > p2.DistanceTo(corner) ? p1 : p2;
  f.points[4] = p3.DistanceTo(corner) > p4.DistanceTo(corner) ? p3 : p4;
  for (int i : {1, 2, 3, 5, 6}) f.points[i] = corner;
  f.linesSet = true;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxFillet(double radius, double distance, double tangentLength) try {
  GX_ENTRY_GUARD();
  GX_FINITE(radius, distance, tangentLength);
  FilletState& f = Fillet();
  if (!f.linesSet) return 0;
  const CGePoint corner = f.points[5];
  if (radius <= 0.0) {
    if (distance <= 0.0 && tangentLength <= 0.0) return 1;
    double angle = AngleAtVertex(f.points[0], corner, f.points[4]);
    if (angle > ge::kPi) angle = ge::k2Pi - angle;
    const double h = angle / 2;
    // The arc's centre lies radius / sin(h) from the corner, so the gap between corner and arc is
    // radius / sin(h) - radius, and a tangent is radius / tan(h) long; both are solved for the
    // radius here. At a right angle h is pi/4: a distance of 1 gives about 2.414 and a tangent of
    // 3 gives 3. The distance wins when both are given.
    radius = distance > 0.0 ? std::sin(h) * distance / (1 - std::sin(h)) : std::tan(h) * tangentLength;
  }
  CGePoint t1, t2, middle;
  // Results are stored only on success, so a radius too large for the lines keeps the earlier
  // points.
  if (!CGePoint::GetRoundCorner(f.points[0], corner, f.points[4], radius, t1, t2, nullptr, &middle)) return 0;
  f.points[1] = t1;
  f.points[2] = middle;
  f.points[3] = t2;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxFilletGetPoint(int index, double* x, double* y) try {
  GX_ENTRY_GUARD();
  const FilletState& f = Fillet();
  const bool ok = f.linesSet && index >= 0 && index <= 6;
  const CGePoint p = ok ? f.points[index] : CGePoint();
  if (x) *x = p.x;
  if (y) *y = p.y;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GxConnEdge* gxEdgeSmoothConn(const GxConnEdge* edge1, const GxConnEdge* edge2, double radius,
                                    double radius2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(radius, radius2);
  if (!edge1 || !edge2) return nullptr;
  // The host's records hold coordinates as well.
  for (const GxConnEdge* e : {edge1, edge2})
    GX_FINITE(e->x1, e->y1, e->x2, e->y2, e->cx, e->cy);
  GxSmoothPieceList pieces;
  if (!SolveSmoothConnection(EdgeFromHost(*edge1), EdgeFromHost(*edge2), radius, radius2, pieces)) return nullptr;
  // Release ends the list's ownership; the host now holds the chain until gxEdgeSmoothConnRelease
  // deletes it.
  GxSmoothEdge* chain = pieces.Release();
  // Each piece is entered, not the head alone, because release stops at the first address it does
  // not find here.
  for (const GxSmoothEdge* p = chain; p; p = p->next) LivePieces().insert(p);
  return reinterpret_cast<GxConnEdge*>(chain);
} GX_EXPORT_CATCH()

GX_API int gxEdgeSmoothConnRelease(GxConnEdge* chain) try {
  GX_ENTRY_GUARD();
  auto& live = LivePieces();
  if (!chain || !live.count(chain)) {
    gx::SetErrorCode(gx::kErrWrongObject);
    return 0;
  }
  auto* piece = reinterpret_cast<GxSmoothEdge*>(chain);
  // The address is erased from the set before the piece is read, so a next that the host has
  // overwritten with an unknown address ends the walk instead of being followed, and a ring of
  // pieces ends at its first repeat.
  for (int i = 0; i < kMaxReleasedPieces && piece && live.erase(piece) == 1; ++i) {
    GxSmoothEdge* next = piece->next;
    delete piece;
    piece = next;
  }
  gx::SetErrorCode(gx::kErrNone);
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxEntSmoothConn(GXHANDLE entity1, GXHANDLE entity2, double radius, double radius2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(radius, radius2);
  GxDbEntity *a = nullptr, *b = nullptr;
  if (!EditCheckPair(entity1, entity2, a, b)) return nullptr;
  GxDbBlock* block = a->Block();
  GxSmoothEdge first, second;
  if (!block || !SmoothEdgeFromEntity(*a, first) || !SmoothEdgeFromEntity(*b, second)) return nullptr;
  GxSmoothPieceList pieces;
  if (!SolveSmoothConnection(first, second, radius, radius2, pieces)) return nullptr;
  GxDbPolyline* pl = BlockAddPolyline(block, 0, false, nullptr);
  if (!pl) return nullptr;
  {
    // The polyline is announced once it is finished.
    UndoSuspend quiet(block->Drawing());
    GxVertex* prev = pl->AddVertex(pieces.First()->start);
    for (const GxSmoothEdge* p = pieces.First(); p && prev; p = p->next) {
      // The bulge belongs to the vertex where the arc starts, so it is set before prev moves on. A
      // sweep of pi/4 gives tan(pi/16), about 0.199.
      if (p->IsArc()) prev->value = std::tan(PieceSweep(*p) / 4);
      prev = pl->AddVertex(p->end);
    }
  }
  // Has to stay outside the block above, where quiet would still hold the announcement back.
  FinishPolyline(pl);
  return gx::Handle(pl);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddFillet(GXHANDLE blockHandle, GXHANDLE entity1, GXHANDLE entity2, double radius) try {
  GX_ENTRY_GUARD();
  GX_FINITE(radius);
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block) return nullptr;
  // Entities the fillet cannot use are the null alone, as in the other adds.
  GxDbEntity* a = gx::CheckEntity(entity1, gx::kAnySubKind, gx::Report::kNo);
  GxDbEntity* b = gx::CheckEntity(entity2, gx::kAnySubKind, gx::Report::kNo);
  // Both entities must stand in the block the fillet is added to.
  if (!a || !b || a->Block() != block || b->Block() != block) return nullptr;
  GxDbArc* arc = nullptr;
  {
    // The group ties the arc and the trimming of both lines into one undo, and closes before the
    // grips are built.
    gx::modify::UndoGroup group(block->Drawing());
    if (!BlockAddFillet(*block, *a, *b, radius, &arc)) arc = nullptr;
  }
  // Runs after a failed fillet too; arc is then null and so is the result.
  block->Selection().BuildGrips(false);
  return gx::Handle(arc);
} GX_EXPORT_CATCH()
