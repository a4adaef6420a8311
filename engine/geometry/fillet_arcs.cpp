#include "engine/geometry/fillet_arcs.h"

#include <cmath>
#include <optional>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

namespace {

using ge::kHalfPi;
using ge::kNoArcSweep;
using ge::kPi;
using ge::k2Pi;

// Room for centres: four offset pairs, at most two meeting points each.
constexpr std::size_t kMaxCentres = 11;

// One piece of geometry and its two offsets at the fillet radius.
struct FilletPiece {
  bool isSegment = true;
  CGeLine seg;
  CGeCircle circle;
  // Offsets: [0] left or inner, [1] right or outer; an inner offset of a circle no
  // larger than the radius does not exist.
  CGeLine segOffset[2];
  CGeCircle circleOffset[2];
  bool offsetExists[2] = {true, true};
};

FilletPiece SegmentPiece(const CGeLine& seg, double r) {
  FilletPiece p;
  p.seg = seg;
  const double dir = seg.Direction();
  for (int side = 0; side < 2; ++side) {
    const double normal = side == 0 ? dir + kHalfPi : dir - kHalfPi;
    CGePoint a = seg.Start(), b = seg.End();
    MovePointPolar(a, normal, r);
    MovePointPolar(b, normal, r);
    p.segOffset[side] = CGeLine(a, b);
  }
  return p;
}

FilletPiece CirclePiece(const CGeCircle& circle, double r) {
  FilletPiece p;
  p.isSegment = false;
  p.circle = circle;
  p.circleOffset[0] = {circle.radius - r, circle.cx, circle.cy};
  p.circleOffset[1] = {circle.radius + r, circle.cx, circle.cy};
  // A circle no larger than the radius has no inner offset to meet.
  p.offsetExists[0] = circle.radius - r > 0.0;
  return p;
}

// Meeting points of one offset of each piece, appended to the centres.
void MeetOffsets(const FilletPiece& a, int sideA, const FilletPiece& b, int sideB, CGePoint* centres,
                 std::size_t& n) {
  if (!a.offsetExists[sideA] || !b.offsetExists[sideB]) return;
  if (a.isSegment && b.isSegment) {
    GxInterBuffer& buf = GeInterBuffer();
    buf.count = 0;
    CGePoint m;
    if (!a.segOffset[sideA].Intersect(b.segOffset[sideB], m, 0)) return;
    buf.points[0] = m;
    buf.count = 1;
    if (n < kMaxCentres) centres[n++] = m;
    return;
  }
  if (a.isSegment) {
    CGePoint pts[2];
    const int k = IntersectSegCircle(a.segOffset[sideA], b.circleOffset[sideB], false, pts);
    for (int i = 0; i < k && n < kMaxCentres; ++i) centres[n++] = pts[i];
    return;
  }
  const int k = IntersectCircleCircle(a.circleOffset[sideA], b.circleOffset[sideB]);
  const GxInterBuffer& buf = GeInterBuffer();
  for (int i = 0; i < k && n < kMaxCentres; ++i) centres[n++] = buf.points[i];
}

// Where a circle of radius r about M touches the piece: the foot of the
// perpendicular on a segment, the point towards M on a circle.
std::optional<CGePoint> TangentPoint(const FilletPiece& piece, const CGePoint& m, double r) {
  if (piece.isSegment) {
    CGeLine probe;
    CGeLine::SetAlongDirection(probe, m, piece.seg.Direction() + kHalfPi, 3 * r, 3 * r);
    CGePoint t;
    if (!probe.Intersect(piece.seg, t, 0)) return std::nullopt;
    return t;
  }
  const CGePoint c = piece.circle.Centre();
  CGePoint beyond = m;
  if (3 * r != 0.0) MovePointPolar(beyond, c.AngleTo(m), 3 * r);
  CGePoint pts[2];
  if (IntersectSegCircle(CGeLine(c, beyond), piece.circle, false, pts) != 1) return std::nullopt;
  return pts[0];
}

// The arc about M from D to E the short way round; false when it has no extent.
bool MakeCandidate(const CGePoint& m, const CGePoint& d, const CGePoint& e, CGeArc& arc) {
  const double rho = m.DistanceTo(d);
  if (!(rho > 0.0)) return false;
  const double a1 = m.AngleTo(d);
  const double a2 = m.AngleTo(e);
  double s = a2 - a1;
  if (s < 0.0) s += k2Pi;
  if (!(s > kNoArcSweep)) return false;
  arc.radius = rho;
  arc.start = a1;
  arc.sweep = s;
  arc.cx = m.x;
  arc.cy = m.y;
  if (std::fabs(arc.sweep) > kPi) {
    const double turned = arc.sweep > 0.0 ? arc.sweep - k2Pi : arc.sweep + k2Pi;
    if (std::fabs(turned) > kNoArcSweep) arc.sweep = turned;
  }
  return true;
}

std::size_t Candidates(const FilletPiece& first, const FilletPiece& second, double r, CGeArc* out,
                       std::size_t capacity) {
  CGePoint centres[kMaxCentres];
  std::size_t n = 0;
  for (int sideA = 0; sideA < 2; ++sideA)
    for (int sideB = 0; sideB < 2; ++sideB) MeetOffsets(first, sideA, second, sideB, centres, n);
  std::size_t made = 0;
  for (std::size_t i = 0; i < n && made < capacity; ++i) {
    const std::optional<CGePoint> d = TangentPoint(first, centres[i], r);
    if (!d) continue;
    const std::optional<CGePoint> e = TangentPoint(second, centres[i], r);
    if (!e) continue;
    if (MakeCandidate(centres[i], *d, *e, out[made])) ++made;
  }
  return made;
}

}  // namespace

std::size_t GetFilletArcs(const CGeLine& first, const CGeLine& second, double r, CGeArc* out, std::size_t capacity) {
  return Candidates(SegmentPiece(first, r), SegmentPiece(second, r), r, out, capacity);
}

std::size_t GetFilletArcsToCircle(const CGeLine& seg, const CGeCircle& circle, double r, CGeArc* out,
                                  std::size_t capacity) {
  return Candidates(SegmentPiece(seg, r), CirclePiece(circle, r), r, out, capacity);
}

std::size_t GetFilletArcs(const CGeCircle& first, const CGeCircle& second, double r, CGeArc* out,
                          std::size_t capacity) {
  return Candidates(CirclePiece(first, r), CirclePiece(second, r), r, out, capacity);
}
