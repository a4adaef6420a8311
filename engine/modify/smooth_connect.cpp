/*
 * Joins two selected lines or arcs with a chain of new lines and arcs. The selected entities are
 * turned into GxSmoothEdge values, SolveSmoothConnection fills a list of pieces from them, and
 * each piece becomes an entity of the block. The ids of the new entities go into a single connect
 * record for undo. A wrapper reports failure through a message box registered beforehand.
 */
#include "engine/modify/smooth_connect.h"

#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/geometry/smooth_conn.h"
#include "shared/geometry/ge_constants.h"

namespace {

// Holds the one registered box, null until then. Returning a reference lets the register function
// assign through it.
GxWarningBox& WarningBox() {
  static GxWarningBox box = nullptr;
  return box;
}

// One piece as a new entity of the block; null for an arc piece without extent.
GxDbEntity* AppendPiece(GxDbBlock& block, const GxSmoothEdge& piece) {
  if (!piece.IsArc()) {
    auto* line = static_cast<GxDbLine*>(block.AppendEntity(GxDbLine::New(&block)));
    if (!line) return nullptr;
    static_cast<CGeLine&>(*line) = CGeLine(piece.start, piece.end);
    line->UpdateExtents();
    return line;
  }
  // The radius comes from the start point alone; the end point contributes only its angle.
  const double rho = piece.centre.DistanceTo(piece.start);
  if (!(rho > 0.0)) return nullptr;
  const double from = piece.centre.AngleTo(piece.start);
  const double to = piece.centre.AngleTo(piece.end);
  double sigma = piece.clockwise ? from - to : to - from;
  // Brings the turn into the positive range. Counterclockwise from 270 to 0 degrees gives -270,
  // which becomes 90; a clockwise piece is measured the other way round and gets its minus sign
  // when stored. Equal angles give 0 and count as no extent, not as a full circle.
  if (sigma < 0.0) sigma += ge::k2Pi;
  if (!(sigma > ge::kNoArcSweep)) return nullptr;
  auto* arc = static_cast<GxDbArc*>(block.AppendEntity(GxDbArc::New(&block)));
  if (!arc) return nullptr;
  // Copied before the fields change, because ReportChanges needs the old geometry to compare with.
  const CGeArc before = *arc;
  arc->cx = piece.centre.x;
  arc->cy = piece.centre.y;
  arc->radius = rho;
  arc->start = from;
  arc->sweep = piece.clockwise ? -sigma : sigma;
  if (!block.reportsSuspended) arc->ReportChanges(before);
  arc->UpdateExtents();
  return arc;
}

}  // namespace

// The edge is reset first, so after a false return it holds defaults and nothing from an earlier
// use. For an arc the direction survives only in the clockwise flag, since the end points alone
// would fit either way round.
bool SmoothEdgeFromEntity(const GxDbEntity& e, GxSmoothEdge& edge) {
  edge = GxSmoothEdge();
  if (e.TypeCode() == gx::kTypeLine) {
    const auto& line = static_cast<const GxDbLine&>(e);
    edge.kind = GxSmoothEdge::kLine;
    edge.start = line.Start();
    edge.end = line.End();
    return true;
  }
  if (e.TypeCode() == gx::kTypeArc) {
    const auto& arc = static_cast<const GxDbArc&>(e);
    edge.kind = GxSmoothEdge::kArc;
    edge.start = arc.StartPoint();
    edge.end = arc.EndPoint();
    edge.centre = arc.Centre();
    edge.clockwise = arc.sweep < 0.0 ? 1 : 0;
    return true;
  }
  return false;
}

bool BlockSmoothConnect(GxDbBlock& block, double optimalRadius, double minimumRadius) {
  const std::vector<GxDbEntity*> selected = block.Selection().Entities();
  // Any other number of selected entities counts as nothing to do, not as a failure, so the
  // wrapper below shows no warning for it. The false returns that follow come before any change to
  // the block and leave the selection as it was.
  if (selected.size() != 2) return true;
  GxSmoothEdge first, second;
  if (!SmoothEdgeFromEntity(*selected[0], first) || !SmoothEdgeFromEntity(*selected[1], second)) return false;
  GxSmoothPieceList pieces;
  if (!SolveSmoothConnection(first, second, optimalRadius, minimumRadius, pieces)) return false;

  GxDrawing* d = block.Drawing();
  // Asked before recording is suspended below, so the answer reflects the caller's undo state. The
  // record itself is added after that scope has ended.
  const bool undoActive = d && d->Undo().CanRecord();
  std::vector<std::int64_t> ids;
  {
    // The connect record stands for every new piece.
    UndoSuspend quiet(d);
    for (const GxSmoothEdge* p = pieces.First(); p; p = p->next)
      if (GxDbEntity* made = AppendPiece(block, *p)) ids.push_back(made->Id());
  }
  if (undoActive && !ids.empty()) d->Undo().AddConn(std::move(ids));
  if (d) d->SetModified(true);
  block.UnselectAll();
  return true;
}

void RegisterSmoothConnectWarning(GxWarningBox box) { WarningBox() = box; }

// Returns true whether or not the connection worked; a failure shows only in the box, and only
// when one is registered.
bool BlockSmoothConnectOrWarn(GxDbBlock& block, double optimalRadius, double minimumRadius) {
  if (!BlockSmoothConnect(block, optimalRadius, minimumRadius) && WarningBox())
    WarningBox()(u"Connect failed", u"VextralApp");
  return true;
}
