// Polyline offset entry points: raw offset, slicing, stitching.
#include "app/cam/polyline_offset.h"

#include <cmath>

#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/cam/offset_slicing.h"
#include "app/cam/raw_offset.h"

namespace {

// Offsets a bulge polyline by a signed distance: a raw offset is built, sliced against the source,
// and the slices are stitched using this join threshold. The vertex-list form wraps that path and
// keeps just the first result. Contour conversion is a separate step before it, and its closed
// flag must travel on with the vertices.
constexpr double kJoinThreshold = 1e-4;

}  // namespace

std::vector<TBulgePolyline> OffsetToPolylines(const TBulgePolyline& poly, double distance) {
  if (poly.Size() < 2) return {};
  const TBulgePolyline raw = MakeRawOffset(poly, distance);
  std::vector<TOffsetSlice> slices;
  if (poly.closed) {
    slices = SliceClosedOffset(poly, raw, distance);
  } else {
    const TBulgePolyline dual = MakeRawOffset(poly, -distance);
    slices = SliceOpenOffset(poly, raw, dual, distance);
  }
  // Size is unsigned, so an empty raw offset must not reach the subtraction, which would wrap.
  const std::uint64_t maxIndex = raw.Size() > 0 ? raw.Size() - 1 : 0;
  return StitchSlices(slices, poly.closed, maxIndex, kJoinThreshold);
}

std::vector<TBulgeVertex> OffsetPolyline(std::vector<TBulgeVertex> vertices, bool closed, double distance) {
  TBulgePolyline poly;
  poly.closed = closed;
  poly.vertices = std::move(vertices);
  std::vector<TBulgePolyline> results = OffsetToPolylines(poly, distance);
  if (results.empty()) return {};
  std::vector<TBulgeVertex> out = std::move(results.front().vertices);
  if (closed && !out.empty()) out.push_back(out.front());
  return out;
}

std::vector<TBulgeVertex> DrillToBulgeVertices(const DVDrill& drill, bool& closed) {
  const DVVertexList& list = drill.m_seqVertex;
  closed = drill.IsClosed() != 0;
  std::vector<TBulgeVertex> out;
  const int n = list.Length();
  for (int i = 1; i <= n; ++i) {
    const TPoint2d& p = list.Point(i);
    if (closed && i == n) break;  // the repeated closing vertex
    out.push_back({p.x, p.y, 0.0});
    if (i == n) break;
    // The contour stores an arc on its end vertex, a bulge belongs to the start vertex; hence the
    // look ahead. For a closed contour, i = n - 1 still reads the closing vertex's arc.
    const DVPolyVertex& next = list.Value(i + 1);
    if (!next.IsArc()) continue;
    const CEdge edge = CEdge::FromVertexArc(p, next.pt, next.arc);
    const CCircArc* arc = edge.Circular();
    if (!arc || !edge.IsValid()) continue;
    // Arcs beyond a half circle (a full circle too) go as two halves: the offset's
    // sweep tests hold for half circles at most.
    const double sign = arc->GetSense() == SENSE_CW ? -1.0 : 1.0;
    const double sweep = arc->GetSweep();
    if (sweep <= kPi + 1e-12) {
      out.back().bulge = sign * std::tan(sweep / 4);
      continue;
    }
    const TPoint2d c = arc->GetCentre();
    const double half = sign * sweep / 2;
    // Angle of the arc's midpoint. From (1, 0) about the origin, 270° counter-clockwise gives
    // 135°, so the added vertex is (-0.707, 0.707) and both halves get tan(33.75°).
    const double a0 = std::atan2(p.y - c.y, p.x - c.x) + half;
    const double r = arc->GetRadius();
    out.back().bulge = sign * std::tan(sweep / 8);
    out.push_back({c.x + r * std::cos(a0), c.y + r * std::sin(a0), sign * std::tan(sweep / 8)});
  }
  return out;
}
