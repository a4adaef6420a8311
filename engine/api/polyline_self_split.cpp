#include "engine/api/polyline_self_split.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_polyline.h"

namespace gx {
namespace {

// Crossings this close to a segment's end are touches at a vertex, not crossings.
constexpr double kEndParam = 1e-9;

struct Crossing {
  double t;  // parameter along the segment
  int id;    // the same for both segments that cross there
  CGePoint point;
};

struct OutlinePoint {
  CGePoint point;
  int crossing = -1;
};

// Parameters of the proper crossing of segments a-b and c-d; false when they are
// parallel or meet only at or beyond an end.
bool Cross(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, double& t, double& u) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double denom = rx * sy - ry * sx;
  if (denom == 0.0) return false;
  t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / denom;
  u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / denom;
  return t > kEndParam && t < 1 - kEndParam && u > kEndParam && u < 1 - kEndParam;
}

// Every proper crossing of two non-adjacent segments, found by a sweep over the
// segments ordered by their left end. Returns the number of crossings.
int FindCrossings(const std::vector<CGePoint>& pts, bool closed, std::vector<std::vector<Crossing>>& perSegment) {
  const std::size_t n = pts.size();
  const std::size_t segments = closed ? n : n - 1;
  perSegment.assign(segments, {});
  std::vector<std::size_t> order(segments);
  for (std::size_t i = 0; i < segments; ++i) order[i] = i;
  auto endOf = [&](std::size_t i) { return pts[(i + 1) % n]; };
  auto left = [&](std::size_t i) { return std::min(pts[i].x, endOf(i).x); };
  auto right = [&](std::size_t i) { return std::max(pts[i].x, endOf(i).x); };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return left(a) < left(b); });
  int ids = 0;
  for (std::size_t k = 0; k < segments; ++k) {
    const std::size_t i = order[k];
    const double iLow = std::min(pts[i].y, endOf(i).y), iHigh = std::max(pts[i].y, endOf(i).y);
    for (std::size_t m = k + 1; m < segments && left(order[m]) <= right(i); ++m) {
      const std::size_t j = order[m];
      const std::size_t lo = std::min(i, j), hi = std::max(i, j);
      if (hi == lo + 1 || (closed && lo == 0 && hi == segments - 1)) continue;  // neighbours share a vertex
      if (std::max(pts[j].y, endOf(j).y) < iLow || std::min(pts[j].y, endOf(j).y) > iHigh) continue;
      double t = 0, u = 0;
      if (!Cross(pts[i], endOf(i), pts[j], endOf(j), t, u)) continue;
      const CGePoint at{pts[i].x + t * (endOf(i).x - pts[i].x), pts[i].y + t * (endOf(i).y - pts[i].y)};
      perSegment[i].push_back({t, ids, at});
      perSegment[j].push_back({u, ids, at});
      ++ids;
    }
  }
  return ids;
}

// The outline with every crossing inserted where it lies along its segments.
std::vector<OutlinePoint> WithCrossings(const std::vector<CGePoint>& pts, bool closed,
                                        std::vector<std::vector<Crossing>>& perSegment) {
  std::vector<OutlinePoint> out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    out.push_back({pts[i]});
    if (i >= perSegment.size()) continue;
    auto& list = perSegment[i];
    std::sort(list.begin(), list.end(), [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
    for (const Crossing& c : list) out.push_back({c.point, c.id});
  }
  if (closed) {
    // The walk of a closed outline starts and ends at a crossing, so that every
    // piece it cuts is a loop.
    auto first = std::find_if(out.begin(), out.end(), [](const OutlinePoint& p) { return p.crossing >= 0; });
    std::rotate(out.begin(), first, out.end());
    out.push_back(out.front());
  }
  return out;
}

// Cuts the loops: walking the outline, a crossing met a second time closes the
// loop since its first visit, which leaves the path.
void CutLoops(const std::vector<OutlinePoint>& outline, std::vector<std::vector<CGePoint>>& loops,
              std::vector<CGePoint>& rest) {
  std::vector<OutlinePoint> path;
  std::map<int, std::size_t> onPath;  // crossing id -> index in path
  for (const OutlinePoint& p : outline) {
    auto it = p.crossing >= 0 ? onPath.find(p.crossing) : onPath.end();
    if (it == onPath.end()) {
      if (p.crossing >= 0) onPath[p.crossing] = path.size();
      path.push_back(p);
      continue;
    }
    const std::size_t from = it->second;
    std::vector<CGePoint> loop;
    for (std::size_t k = from; k < path.size(); ++k) loop.push_back(path[k].point);
    if (loop.size() >= 3) loops.push_back(std::move(loop));
    for (std::size_t k = from + 1; k < path.size(); ++k)
      if (path[k].crossing >= 0) onPath.erase(path[k].crossing);
    path.resize(from + 1);
  }
  for (const OutlinePoint& p : path) rest.push_back(p.point);
}

GxDbPolyline* AddPiece(GxDbBlock* block, const GxDbPolyline& source, const std::vector<CGePoint>& pts, bool closed) {
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (!p) return nullptr;
  source.CopyCommonTo(*p);
  p->flags &= ~static_cast<std::uint32_t>(gx::kEntClosed | gx::kEntFilled);
  for (const CGePoint& at : pts) p->AddVertex(at);
  p->SetClosed(closed);
  p->UpdateExtents();
  return p;
}

}  // namespace

GxDbPolyline* SplitPolylineBySelfIntersections(GxDbBlock* block, GxDbPolyline* polyline) {
  if (!block || !polyline) return nullptr;
  CGePolyline flat;
  polyline->BuildFitPoints(flat, true, false);
  std::vector<CGePoint> pts;
  for (const CGeVertex* v = flat.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
  const bool closed = polyline->IsClosed();
  // A closed outline given with its first point repeated is closed once.
  if (closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (pts.size() < 4) return nullptr;
  std::vector<std::vector<Crossing>> perSegment;
  if (FindCrossings(pts, closed, perSegment) == 0) return nullptr;
  std::vector<std::vector<CGePoint>> loops;
  std::vector<CGePoint> rest;
  CutLoops(WithCrossings(pts, closed, perSegment), loops, rest);

  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  GxDbPolyline* first = nullptr;
  for (const auto& loop : loops) {
    GxDbPolyline* p = AddPiece(block, *polyline, loop, true);
    if (!first) first = p;
  }
  if (rest.size() >= 2) {
    GxDbPolyline* p = AddPiece(block, *polyline, rest, false);
    if (!first) first = p;
  }
  return first;
}

}  // namespace gx
