#include "engine/modify/break_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/modify/curve_run.h"
#include "engine/modify/modify_common.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_polyline.h"

namespace {

using namespace gx::modify;

// Break points kept after the filter.
constexpr std::size_t kMaxBreakPoints = 100;
// A circle is split as a turn just short of a whole one, so that its last piece
// ends just before the first break point instead of on it.
constexpr double kCircleTurn = ge::k2Pi - 1e-6;
// Points of an ellipse's run.
constexpr int kEllipseRunPoints = 512;

struct SplitItem {
  CGePoint point;
  double pos = 0.0;
};

// How break measures one entity: along a segment, a run, or an arc.
struct BreakCurve {
  int kind = 0;
  CGeLine seg;
  CGePolyline run;
  CGeArc arc;  // circles: the turn from the first break point
  bool closedRun = false;
  double total = 0.0;
  CGePoint start, end;

  SplitItem Locate(const CGePoint& p) const {
    SplitItem item;
    switch (kind) {
      case gx::kTypeLine: seg.DistanceToPoint(p, &item.point, &item.pos); break;
      case gx::kTypeCircle: item.pos = arc.LengthToPoint(p, &item.point); break;
      case gx::kTypeArc: arc.DistanceToPoint(p, &item.point, &item.pos); break;
      default: run.GetClosestPoint(p, &item.point, &item.pos); break;
    }
    return item;
  }
};

bool MakeBreakCurve(const GxDbEntity& e, const CGePoint& firstPoint, BreakCurve& c) {
  c.kind = e.TypeCode();
  switch (c.kind) {
    case gx::kTypeLine: {
      const auto& l = static_cast<const GxDbLine&>(e);
      c.seg = CGeLine(l.Start(), l.End());
      c.start = l.Start();
      c.end = l.End();
      c.total = l.Length();
      return true;
    }
    case gx::kTypeCircle: {
      const auto& circle = static_cast<const GxDbCircle&>(e);
      c.arc.radius = circle.radius;
      c.arc.cx = circle.cx;
      c.arc.cy = circle.cy;
      c.arc.start = circle.Centre().AngleTo(firstPoint);
      c.arc.sweep = circle.clockwise ? -kCircleTurn : kCircleTurn;
      c.start = c.arc.StartPoint();
      c.end = c.arc.EndPoint();
      c.total = circle.radius * kCircleTurn;
      return true;
    }
    case gx::kTypeArc: {
      const auto& a = static_cast<const GxDbArc&>(e);
      c.arc = a;
      c.start = a.StartPoint();
      c.end = a.EndPoint();
      c.total = a.radius * std::fabs(a.sweep);
      return true;
    }
    case gx::kTypeEllipse: {
      const auto& el = static_cast<const GxDbEllipse&>(e);
      static_cast<const CGeEllipse&>(el).ToPolyline(c.run, kEllipseRunPoints);
      if (c.run.Count() < 2) return false;
      if (c.run.IsClosed()) {
        // A full ellipse runs from the point nearest the first break point once round.
        c.run.OpenByRepeatingFirst();
        c.run.UpdateRunningLengths();
        double at = 0.0;
        c.run.GetClosestPoint(firstPoint, nullptr, &at);
        CGeVertex* v = c.run.InsertVertexAtDistance(at);
        if (v && v != c.run.First()) {
          c.run.StartAtVertex(v);
          c.run.AddVertex(c.run.First()->Point());
        }
      }
      c.run.UpdateRunningLengths();
      break;
    }
    default:
      if (!BuildEntityRun(e, c.run)) return false;
      c.closedRun = e.TypeCode() == gx::kTypeRect || static_cast<const GxDbPolyline&>(e).IsClosed();
      break;
  }
  c.start = c.run.First()->Point();
  c.end = c.run.Last()->Point();
  c.total = c.run.Last()->distance;
  return true;
}

// Start item, one item per point, end item; sorted, equal positions once.
std::vector<SplitItem> SplitList(const BreakCurve& c, const std::vector<CGePoint>& points) {
  std::vector<SplitItem> items;
  items.push_back({c.start, 0.0});
  for (const CGePoint& p : points) items.push_back(c.Locate(p));
  items.push_back({c.end, c.total});
  std::stable_sort(items.begin(), items.end(), [](const SplitItem& a, const SplitItem& b) { return a.pos < b.pos; });
  items.erase(std::unique(items.begin(), items.end(), [](const SplitItem& a, const SplitItem& b) { return a.pos == b.pos; }),
              items.end());
  return items;
}

// The signed angle from direction a to b, the way `sweep` turns.
double TurnBetween(double a, double b, double sweep) {
  return sweep >= 0.0 ? WrapAngle(b - a) : -WrapAngle(a - b);
}

GxDbEntity* MakeBreakPiece(const GxDbEntity& e, const BreakCurve& c, GxDbBlock& block, const SplitItem& a,
                           const SplitItem& b) {
  switch (c.kind) {
    case gx::kTypeLine: return AddLinePiece(e, block, a.point, b.point);
    case gx::kTypeCircle:
    case gx::kTypeArc: {
      const CGePoint centre = c.arc.Centre();
      CGeArc piece;
      piece.cx = centre.x;
      piece.cy = centre.y;
      piece.radius = centre.DistanceTo(a.point);
      piece.start = centre.AngleTo(a.point);
      piece.sweep = TurnBetween(piece.start, centre.AngleTo(b.point), c.arc.sweep);
      return AddArcPiece(e, block, piece, 0.0);
    }
    case gx::kTypeEllipse: {
      const auto& el = static_cast<const GxDbEllipse&>(e);
      const CGePoint centre = el.Centre();
      const double from = centre.AngleTo(a.point) - el.rotation;
      const double to = centre.AngleTo(b.point) - el.rotation;
      const double sweep = TurnBetween(from, to, el.IsFull() ? 1.0 : el.sweep);
      return AddEllipsePiece(e, block, centre, el.a, el.b, el.rotation, WrapAngle(from), sweep, 0.0);
    }
    default: {
      CGePolyline piece;
      if (!CutRun(c.run, a.pos, a.point, b.pos, b.point, piece)) return nullptr;
      const double z = e.TypeCode() == gx::kTypePolyline && !c.closedRun ? e.z : 0.0;
      return AddPolylinePiece(e, block, piece, z);
    }
  }
}

// The piece of a closed run from the last break point through its start to the first.
GxDbEntity* MakeWrapPiece(const GxDbEntity& e, const BreakCurve& c, GxDbBlock& block, const SplitItem& last,
                          const SplitItem& first) {
  CGePolyline piece, head;
  if (!CutRun(c.run, last.pos, last.point, c.total, c.end, piece) ||
      !CutRun(c.run, 0.0, c.start, first.pos, first.point, head))
    return nullptr;
  piece.AppendPolyline(head);
  return AddPolylinePiece(e, block, piece, 0.0);
}

}  // namespace

bool BlockBreakEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint* points, std::size_t count,
                      double tolerance, std::vector<GxDbEntity*>* out) {
  if (out) out->clear();
  if (!points || entity.IsErased()) return false;
  if (entity.flags & gx::kEntChanged) entity.UpdateExtents();
  std::vector<CGePoint> kept;
  for (std::size_t i = 0; i < count && kept.size() < kMaxBreakPoints; ++i) {
    const CGePoint& p = points[i];
    const GxExtents box{p.x - tolerance, p.y - tolerance, p.x + tolerance, p.y + tolerance};
    if (entity.HitTest(box, true, false)) kept.push_back(p);
  }
  if (kept.empty()) return false;

  UndoGroup group(block.Drawing());
  BreakCurve curve;
  const std::int16_t t = entity.TypeCode();
  const bool handled = t == gx::kTypeLine || t == gx::kTypePolyline || t == gx::kTypeCircle ||
                       t == gx::kTypeArc || t == gx::kTypeEllipse || t == gx::kTypeRect;
  if (!handled || !MakeBreakCurve(entity, kept.front(), curve)) return false;
  std::vector<SplitItem> items = SplitList(curve, kept);
  // A circle or full ellipse is measured from its first break point, so one point
  // alone leaves just the start and end: a closed curve is not broken at one point.
  if (items.size() < 3) return false;

  std::vector<GxDbEntity*> pieces;
  auto add = [&](GxDbEntity* made) {
    if (made) pieces.push_back(made);
  };
  if (curve.closedRun) {
    // Only the break points divide a closed outline.
    items.erase(items.begin());
    items.pop_back();
    if (items.size() < 2) return false;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) add(MakeBreakPiece(entity, curve, block, items[i], items[i + 1]));
    add(MakeWrapPiece(entity, curve, block, items.back(), items.front()));
  } else {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) add(MakeBreakPiece(entity, curve, block, items[i], items[i + 1]));
  }
  if (pieces.empty()) return false;
  FinishReplacement(entity, pieces, group.Records());
  if (out) *out = pieces;
  return true;
}
