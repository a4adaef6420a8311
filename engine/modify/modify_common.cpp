/*
 * Builds the entities that take the place of an edited one and then retires the original. The
 * piece builders pass AddDerived the source, the flags to drop and a callable that appends the new
 * entity and sets its shape; degenerate arcs, ellipses and polylines are turned away before that,
 * so nothing is appended for them. FinishReplacement comes last because it reads the ids of
 * finished pieces.
 */
#include "engine/modify/modify_common.h"

#include <cmath>
#include <cstdint>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_polyline.h"

namespace gx::modify {

namespace {
// Pieces are open curves whatever the entity they replace was.
constexpr std::uint32_t kPieceDropFlags = gx::kEntClosed;
}  // namespace

GxDbLine* AddLinePiece(const GxDbEntity& source, GxDbBlock& block, const CGePoint& a, const CGePoint& b,
                       double startZ, double endZ) {
  GxDbEntity* made = AddDerived(source, block, kPieceDropFlags, [&]() -> GxDbEntity* {
    auto* line = static_cast<GxDbLine*>(block.AppendEntity(GxDbLine::New(&block)));
    if (!line) return nullptr;
    // Assigning through the CGeLine base replaces the geometry only; what New and AppendEntity set
    // up in the rest of the entity is kept.
    static_cast<CGeLine&>(*line) = CGeLine(a, b);
    line->startZ = startZ;
    line->endZ = endZ;
    return line;
  });
  return static_cast<GxDbLine*>(made);
}

GxDbArc* AddArcPiece(const GxDbEntity& source, GxDbBlock& block, const CGeArc& arc, double extension) {
  // Written as negated comparisons so that NaN is rejected too. The absolute value lets clockwise
  // arcs through, and since the test precedes the lengthening, an extension cannot rescue an arc
  // that has no extent of its own.
  if (!(arc.radius > 0.0) || !(std::fabs(arc.sweep) > ge::kNoArcSweep)) return nullptr;
  CGeArc shape = arc;
  if (extension > 0.0) shape.ExtendBothEnds(extension);
  GxDbEntity* made = AddDerived(source, block, kPieceDropFlags, [&]() -> GxDbEntity* {
    return BlockAddArc(&block, shape.Centre(), shape.radius, shape.start, shape.sweep);
  });
  return static_cast<GxDbArc*>(made);
}

GxDbEllipse* AddEllipsePiece(const GxDbEntity& source, GxDbBlock& block, const CGePoint& centre, double a, double b,
                             double rotation, double start, double sweep, double extension) {
  // A sweep of 0 would make a full ellipse.
  if (!(std::fabs(sweep) > ge::kNoArcSweep)) return nullptr;
  // A scratch shape for working out the lengthened range: only its start and sweep are read back,
  // so its centre is not set.
  CGeEllipse shape;
  shape.a = a;
  shape.b = b;
  shape.rotation = rotation;
  shape.start = start;
  shape.sweep = sweep;
  if (extension > 0.0) shape.ExtendEnds(extension);
  GxDbEntity* made = AddDerived(source, block, kPieceDropFlags, [&]() -> GxDbEntity* {
    return BlockAddEllipse(&block, centre, a, b, rotation, shape.start, shape.sweep);
  });
  return static_cast<GxDbEllipse*>(made);
}

GxDbPolyline* AddPolylinePiece(const GxDbEntity& source, GxDbBlock& block, const CGePolyline& run, double z) {
  if (run.Count() < 2) return nullptr;
  GxDbEntity* made = AddDerived(source, block, kPieceDropFlags, [&]() -> GxDbEntity* {
    // Lasts until the callable returns, so it covers both the append and every AddVertex.
    UndoSuspend quiet(block.Drawing());
    auto* pl = static_cast<GxDbPolyline*>(block.AppendEntity(GxDbPolyline::New(&block)));
    if (!pl) return nullptr;
    // Only positions are copied. Whether the run is closed is not looked at, so a closing edge has
    // to be present as a repeated point.
    for (const CGeVertex* v = run.First(); v; v = v->NextVertex()) {
      GxVertex* added = pl->AddVertex(v->Point());
      if (added) added->z = z;
    }
    return pl;
  });
  return static_cast<GxDbPolyline*>(made);
}

// The pieces must be non-null, as each is asked for its id, so callers have to leave out the null
// results of the builders above. The old entity is erased even when there is no drawing or no undo
// is wanted; only the record is skipped then.
void FinishReplacement(GxDbEntity& old, const std::vector<GxDbEntity*>& pieces, bool recordUndo) {
  old.SetErased(true);
  GxDrawing* d = old.Drawing();
  if (!d || !recordUndo) return;
  std::vector<std::int64_t> newIds;
  newIds.reserve(pieces.size());
  for (const GxDbEntity* p : pieces) newIds.push_back(p->Id());
  // A not-erasable entity stays beside its pieces; the record names it only when
  // it went, so that redo does not erase it.
  std::vector<std::int64_t> oldIds;
  if (old.IsErased()) oldIds.push_back(old.Id());
  d->Undo().AddExplode(std::move(oldIds), std::move(newIds));
}

}  // namespace gx::modify
