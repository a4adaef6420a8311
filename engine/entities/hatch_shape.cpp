// Filling a shape with lines for the operator program: single hatch lines, or
// scan-line paths that sweep each region without lifting, gathered as the parts
// of a new shape in a nearest-neighbour order from the source's middle.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/hatch.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/shape.h"
#include "engine/kernel/hatch_lines.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/item_line_list.h"

namespace {

// A polyline of the path mode holds at most this many vertices; a longer path
// goes on in the next one.
constexpr std::size_t kMaxPathVertices = 64000;
// Links this flat count as spans in the span mode.
constexpr double kSpanFlatness = 0.001;

using PointRun = std::vector<CGePoint>;

void TurnBuffer(GxPaintBuf& buf, double angle) {
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  auto turn = [&](std::vector<CGePoint>& pts) {
    for (CGePoint& p : pts) p = {p.x * c - p.y * s, p.x * s + p.y * c};
  };
  turn(buf.points);
  for (int i = 0; i < buf.subBufsUsed; ++i) turn(buf.subBufs[static_cast<std::size_t>(i)].points);
}

std::vector<PointRun> PathRuns(const FillWork& work) {
  std::vector<PointRun> runs;
  for (const std::vector<FillLink*>& path : work.paths) {
    if (path.empty() || !path.front()->first) continue;
    PointRun run{{path.front()->first->x, path.front()->first->y}};
    for (const FillLink* link : path) {
      if (!link->second) continue;
      if (run.size() == kMaxPathVertices) {
        runs.push_back(run);
        run = {run.back()};  // the next polyline goes on from the same point
      }
      run.push_back({link->second->x, link->second->y});
    }
    if (run.size() >= 2) runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<PointRun> SpanRuns(const FillWork& work) {
  std::vector<PointRun> runs;
  for (const std::vector<FillLink*>& path : work.paths)
    for (const FillLink* link : path)
      // Only spans: a piece of outline next to a vertex moved off a scan line is
      // as flat but is no fill line.
      if (link->first && link->second && (link->first->span == link || link->second->span == link) &&
          std::fabs(link->first->y - link->second->y) < kSpanFlatness)
        runs.push_back({{link->first->x, link->first->y}, {link->second->x, link->second->y}});
  return runs;
}

// Nearest neighbour from `from`: each next run is the one with the nearest end,
// turned round when it is entered at its far end.
std::vector<PointRun> OrderRuns(std::vector<PointRun> runs, CGePoint from) {
  std::vector<PointRun> ordered;
  ordered.reserve(runs.size());
  std::vector<bool> used(runs.size(), false);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    std::size_t best = runs.size();
    bool reverse = false;
    double bestDist = 0.0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (used[i]) continue;
      const double ds = from.DistanceTo(runs[i].front());
      const double de = from.DistanceTo(runs[i].back());
      if (best == runs.size() || ds < bestDist) {
        best = i;
        bestDist = ds;
        reverse = false;
      }
      if (de < bestDist) {
        best = i;
        bestDist = de;
        reverse = true;
      }
    }
    used[best] = true;
    if (reverse) std::reverse(runs[best].begin(), runs[best].end());
    from = runs[best].back();
    ordered.push_back(std::move(runs[best]));
  }
  return ordered;
}

GxDbShape* AppendFillShape(GxDbBlock* block) {
  return static_cast<GxDbShape*>(block->AppendEntity(GxDbShape::New(block)));
}

GxDbEntity* FinishFillShape(GxDbShape* shape) {
  shape->UpdateExtents();
  shape->ResetBasePoint();
  shape->Block()->UpdateExtents(shape);
  return shape;
}

GxDbEntity* LinesShape(GxDbBlock* block, const GxDbEntity& source, const GxPaintBuf& buf, const FillWork& work) {
  std::vector<CGeLine> pieces;
  ForEachRunRecord(buf, [&](const PaintRunRecord& record) {
    CItemLineList out;
    HatchBufferOutlines(work, record, out);
    for (const CItemLine* l = out.First(); l; l = l->NextLine()) pieces.push_back(*l);
  });
  if (pieces.empty()) return nullptr;
  GxDbShape* shape = AppendFillShape(block);
  if (!shape) return nullptr;
  for (const CGeLine& piece : pieces) {
    GxDbLine line(block);
    static_cast<CGeLine&>(line) = piece;
    CopyDerivedProps(source, line);
    line.UpdateExtents();
    shape->AddEntity(line);
  }
  return FinishFillShape(shape);
}

GxDbEntity* PolylinesShape(GxDbBlock* block, const GxDbEntity& source, std::vector<PointRun> runs, double angle) {
  if (runs.empty()) return nullptr;
  if (angle != 0.0) {
    double c = 1.0, s = 0.0;
    GeCosSin(angle, c, s);
    for (PointRun& run : runs)
      for (CGePoint& p : run) p = {p.x * c - p.y * s, p.x * s + p.y * c};
  }
  runs = OrderRuns(std::move(runs), source.extents.Centre());
  GxDbShape* shape = AppendFillShape(block);
  if (!shape) return nullptr;
  for (const PointRun& run : runs) {
    std::unique_ptr<GxDbPolyline> pl = GxDbPolyline::New(block);
    for (const CGePoint& p : run) pl->AddVertex(p);
    CopyDerivedProps(source, *pl);
    pl->UpdateExtents();
    shape->AddEntity(*pl);
  }
  return FinishFillShape(shape);
}

}  // namespace

namespace {

GxDbEntity* MakeFillShape(GxDbBlock* block, GxDbEntity* source, double spacing, double angle, int mode) {
  // The parts are made outside the drawing and copied in: no undo, no events.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  GxPaintBuf buf;
  buf.Reset();
  source->Tessellate(buf);
  FillWork work;
  work.spacing = spacing;
  work.angle = angle;
  work.firstOffset = spacing / 2;
  work.topMargin = spacing / 2;
  if (mode == 1) return LinesShape(block, *source, buf, work);
  if (angle != 0.0) TurnBuffer(buf, -angle);
  if (!work.TraceFillPaths(buf)) return nullptr;
  std::vector<PointRun> runs = mode == 2 ? PathRuns(work) : SpanRuns(work);
  work.Free();
  return PolylinesShape(block, *source, std::move(runs), angle);
}

}  // namespace

GxDbEntity* HatchShapeFill(GxDbBlock* block, GxDbEntity* source, double spacing, double angle, int mode) {
  if (!block || !source || mode < 1 || mode > 3) return nullptr;
  // A spacing of 0 or less gives no lines at all.
  if (!(spacing > 0.0)) return nullptr;
  GxDbEntity* shape = MakeFillShape(block, source, spacing, angle, mode);
  // The new shape is one step of undo as a whole, so that undo takes it away.
  GxDrawing* d = block->Drawing();
  if (shape && d && d->Undo().CanRecord()) d->Undo().AddEntity(shape);
  return shape;
}
