/*
 * Edits and measures single polyline vertices on behalf of the entity that owns them. The setters
 * share one helper that compares, stores and reports, and changes of X, Y or bulge then refresh
 * the hatches that the outline bounds. The geometric queries reach the neighbours of a vertex
 * through the list links and wrap around the ends when the polyline is closed. The Bezier span
 * counter at the end works without vertices and carries its last result from one call to the next.
 */
#include "engine/entities/pline_vertex_ops.h"

#include <cmath>

#include "engine/database/entity.h"
#include "engine/database/notify.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_arc.h"

namespace {
enum : int { kVertexX = 10001, kVertexY = 10002, kVertexZ = 10003, kVertexBulge = 10021 };

// The store comes before the suspension test, so false means either an equal value or a silent
// store. The old value is saved first because the report needs both.
bool StoreReported(GxDbEntity& pline, double& field, double value, int id, int index) {
  if (field == value) return false;
  const double old = field;
  field = value;
  if (pline.ReportsSuspended()) return false;
  NotifyEntPropDouble(pline.Drawing(), &pline, id, old, value, index);
  pline.flags |= gx::kEntChanged;
  return true;
}

// The next vertex, or the first for the last vertex of a closed polyline.
GxVertex* SegmentEnd(const GxVertexOwner& owner, const GxVertex& v) {
  if (GxVertex* n = v.NextVertex()) return n;
  // The cast is needed because VertexList() is not const; the list is only read here.
  auto& o = const_cast<GxVertexOwner&>(owner);
  // Comparing with the head keeps a closed polyline of one vertex from getting a segment to
  // itself.
  if (o.WrapsToFirst() && o.VertexList().Head() != &v) return static_cast<GxVertex*>(o.VertexList().Head());
  return nullptr;
}

// The previous vertex, or the last for the first vertex of a closed polyline.
GxVertex* SegmentStart(GxVertexOwner& owner, const GxVertex& v) {
  if (GxVertex* p = v.PrevVertex()) return p;
  if (owner.WrapsToFirst() && owner.VertexList().Tail() != &v) return static_cast<GxVertex*>(owner.VertexList().Tail());
  return nullptr;
}
}  // namespace

namespace {
// A changed vertex reshapes the hatches that the polyline bounds.
bool FollowedByHatches(GxDbEntity& pline, bool changed) {
  if (changed && (pline.flags & gx::kEntHatchBoundary)) UpdateAssocHatches(&pline);
  return changed;
}
}  // namespace

bool PlineMoveVertex(GxDbEntity& pline, GxVertex& v, const CGePoint& p, int index) {
  if (p.x == v.x && p.y == v.y) return false;
  // Both stores run before their results are combined; a short-circuit would leave Y unset
  // whenever X had changed.
  const bool a = StoreReported(pline, v.x, p.x, kVertexX, index);
  const bool b = StoreReported(pline, v.y, p.y, kVertexY, index);
  return FollowedByHatches(pline, a || b);
}

bool PlineSetVertexX(GxDbEntity& pline, GxVertex& v, double x, int index) {
  return FollowedByHatches(pline, StoreReported(pline, v.x, x, kVertexX, index));
}
bool PlineSetVertexY(GxDbEntity& pline, GxVertex& v, double y, int index) {
  return FollowedByHatches(pline, StoreReported(pline, v.y, y, kVertexY, index));
}
bool PlineSetVertexZ(GxDbEntity& pline, GxVertex& v, double z, int index) {
  return StoreReported(pline, v.z, z, kVertexZ, index);
}
bool PlineSetVertexBulge(GxDbEntity& pline, GxVertex& v, double bulge, int index) {
  return FollowedByHatches(pline, StoreReported(pline, v.value, bulge, kVertexBulge, index));
}

bool PlineSetArcThroughPoint(GxDbEntity& pline, GxVertexOwner& owner, GxVertex& v, const CGePoint& p) {
  if (owner.VertexFitType() != 0 || v.value == 0.0) return false;
  GxVertex* n = SegmentEnd(owner, v);
  if (!n) return false;
  CGeArc arc;
  double bulge = 0.0;
  // Points that give no arc leave the bulge at 0, which makes the segment straight.
  if (arc.SetBy3Points(v.Point(), p, n->Point())) {
    bulge = arc.GetBulge();
    if (std::fabs(bulge) < 0.001 || std::fabs(bulge) > 1000.0) bulge = 0.0;
  }
  // The position is searched only for the report, and stays -1 when the vertex is not in this
  // list.
  int index = -1;
  int i = 0;
  for (const CQvObject* o = owner.VertexList().Head(); o; o = o->Next(), ++i)
    if (o == &v) index = i;
  StoreReported(pline, v.value, bulge, kVertexBulge, index);
  return true;
}

bool PlineGetArcMidpoint(const GxVertexOwner& owner, const GxVertex& v, CGePoint& out) {
  if (owner.VertexFitType() != 0 || v.value == 0.0) return false;
  const GxVertex* n = SegmentEnd(owner, v);
  CGeArc arc;
  if (!n || !arc.SetByBulge(v.Point(), v.value, n->Point())) return false;
  arc.Centre().GetPolarPoint(out, arc.start + arc.sweep / 2, arc.radius);
  return true;
}

bool PlineGetRoundRadius(GxVertexOwner& owner, const GxVertex& v, double& radius) {
  const GxVertex* prev = SegmentStart(owner, v);
  const GxVertex* next = SegmentEnd(owner, v);
  // In a closed polyline of two vertices both neighbours are the same one, so there is no corner
  // to round.
  if (!prev || !next || prev == next) return false;
  const double a = prev->Point().DistanceTo(v.Point());
  const double b = v.Point().DistanceTo(next->Point());
  const double shorter = std::min(a, b);
  const double turn = TurnAngleAtVertex(prev->Point(), v.Point(), next->Point());
  if (shorter < 1e-4 || turn == 0.0) return false;
  // A fillet's tangent length is r * tan(turn / 2), solved here for r. Sides 2 and 4 with a
  // right-angle turn give 0.95 * 2 / tan(45°) = 1.9. The test above keeps the divisor from being
  // zero.
  radius = 0.95 * shorter / std::tan(std::fabs(turn) / 2);
  return true;
}

bool PlineGetVertexWidths(GxVertexOwner& owner, std::vector<std::pair<double, double>>& out) {
  out.clear();
  CQvList& list = owner.VertexList();
  bool any = false;
  for (const CQvObject* o = list.Head(); o; o = o->Next()) {
    const auto* v = static_cast<const GxVertex*>(o);
    const auto* prev = static_cast<const GxVertex*>(v->Prev() ? v->Prev() : list.Tail());
    out.emplace_back(prev->endWidth, v->startWidth);
    any = any || prev->endWidth > 0.0 || v->startWidth > 0.0;
  }
  return any;
}

int GxBezierSpanCounter::Count(int controlCount, const CGePoint* control, const GxInsertXform* chain, int forced,
                               double resolution, int defaultCount) {
  int n = 0;
  if (forced >= 1) {
    n = forced;
  } else if (forced == 0 || resolution == 0.0) {
    n = defaultCount;
  } else if (resolution < 0.0) {
    // Repeats the stored count, which is 0 until a first call has set it.
    n = last_;
  } else {
    double length = 0.0;
    // The control polygon is never shorter than the curve, so this length errs towards more
    // segments.
    for (int i = 0; i + 1 < controlCount; ++i) length += control[i].DistanceTo(control[i + 1]);
    const std::uint64_t steps = LengthToPixelCount(length, chain, resolution);
    n = steps <= 30 ? 3 : steps <= 100 ? 5 : steps <= 250 ? 10 : steps <= 500 ? 20 : steps <= 1000 ? 30 : 50;
  }
  last_ = n;
  return n;
}
