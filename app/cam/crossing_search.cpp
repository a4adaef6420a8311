// Crossing searches over bulge polylines through their segment indexes.
#include "app/cam/crossing_search.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/cam/segment_crossing.h"

namespace {

// Feeds the two index hashes in one after the other, so order counts, as it does in the pair's
// equality: {2, 7} and {7, 2} are separate keys.
struct TPairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
    std::uint64_t seed = 0;
    for (const std::uint64_t h : {HashSegmentIndex(p.first), HashSegmentIndex(p.second)}) {
      seed ^= h + 2654435769ull + seed * 64 + seed / 4;
    }
    return static_cast<std::size_t>(seed);
  }
};

// Only asked whether a pair is present, so its iteration order never matters.
using TPairSet = std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, TPairHash>;

TPairSet MakePairSet() {
  TPairSet set(8);
  set.max_load_factor(1.0f);
  return set;
}

// The points of a crossing result that count: one for a single point, both for two
// points or an overlap.
template <class Add>
void ForEachPoint(const TSegmentCrossing& c, Add&& add) {
  switch (c.kind) {
    case ESegmentCrossing::None:
      return;
    case ESegmentCrossing::OnePoint:
      add(c.point1);
      return;
    default:
      add(c.point1);
      add(c.point2);
      return;
  }
}

// Tests the segment from i to j against the one from j to k and files each hit under i and j. The
// caller wraps the indexes.
void TestAdjacent(const TBulgePolyline& poly, std::size_t i, std::size_t j, std::size_t k,
                  std::vector<TCrossing>& crossings) {
  const TBulgeVertex& v1 = poly[i];
  const TBulgeVertex& v2 = poly[j];
  const TBulgeVertex& v3 = poly[k];
  // A repeated vertex is itself reported as the crossing, and the segment after it is not examined
  // here.
  if (SamePoint(v1, v2, kSameVertex)) {
    crossings.push_back({i, j, v1.Pos()});
    return;
  }
  const TSegmentCrossing c = CrossSegments(v1, v2, v2, v3);
  // The path doubles back on itself; one end of the shared stretch stands for all of it.
  if (c.kind == ESegmentCrossing::StraightOverlap || c.kind == ESegmentCrossing::ArcOverlap) {
    crossings.push_back({i, j, c.point1});
    return;
  }
  // Meeting at the shared vertex is no crossing.
  ForEachPoint(c, [&](const TPoint2d& p) {
    if (!SamePoint(p, v2.Pos(), kSameVertex)) crossings.push_back({i, j, p});
  });
}

// With 5 vertices, 0 gives 4. Zero needs its own case because the unsigned subtraction would wrap
// to a huge number.
std::uint64_t PreviousIndex(std::uint64_t i, std::size_t count) { return i == 0 ? count - 1 : i - 1; }

}  // namespace

// Takes the bytes from the lowest up by shifting, so the result does not depend on the machine's
// byte order.
std::uint64_t HashSegmentIndex(std::uint64_t index) {
  std::uint64_t h = 14695981039346656037ull;
  for (int b = 0; b < 8; ++b) {
    h ^= (index >> (8 * b)) & 0xFFu;
    h *= 1099511628211ull;
  }
  return h;
}

void FindAdjacentCrossings(const TBulgePolyline& poly, std::vector<TCrossing>& crossings) {
  const std::size_t n = poly.Size();
  if (n < 2) return;
  // Open, two vertices make a single segment. Closed, segment 1 retraces segment 0 only with the
  // opposite bulge: 0.5 and -0.5 add to 0, while 1 and 1 form a circle and report nothing.
  if (n == 2) {
    // The same path there and back meets itself at both ends.
    if (poly.closed && std::fabs(poly[0].bulge + poly[1].bulge) < kOffsetEps) {
      crossings.push_back({0, 1, poly[1].Pos()});
      crossings.push_back({1, 0, poly[0].Pos()});
    }
    return;
  }
  // Here i is the third vertex of the triple: five vertices give 0-1-2, 1-2-3 and 2-3-4, and a
  // closed path adds 3-4-0 and 4-0-1.
  for (std::size_t i = 2; i < n; ++i) TestAdjacent(poly, i - 2, i - 1, i, crossings);
  if (poly.closed) {
    TestAdjacent(poly, n - 2, n - 1, 0, crossings);
    TestAdjacent(poly, n - 1, 0, 1, crossings);
  }
}

// Looks up the box of each indexed segment in the same index, so the index must belong to poly.
// Neighbouring segments are skipped, being the work of FindAdjacentCrossings.
void FindFarCrossings(const TBulgePolyline& poly, const CSegmentIndex& index, std::vector<TCrossing>& crossings) {
  if (poly.Size() < 3) return;
  TPairSet tested = MakePairSet();
  std::vector<std::uint64_t> stack;
  stack.reserve(8);
  for (std::uint64_t pos = 0; pos < index.ItemCount(); ++pos) {
    const std::uint64_t i = index.ItemAt(pos);
    const std::uint64_t ni = NextIndex(i, poly);
    index.SearchWith(index.BoxAt(pos).Grown(kOffsetEps), [&](std::uint64_t j) {
      const std::uint64_t nj = NextIndex(j, poly);
      if (j == i || j == ni || nj == i) return true;
      // Two segments can find each other from both sides. Visiting 2 stores {2, 7}; when 7 later
      // finds 2, the reversed look-up hits that entry and the crossing is not recorded twice.
      if (tested.count({j, i})) return true;
      tested.insert({i, j});
      const TSegmentCrossing c = CrossSegments(poly[i], poly[ni], poly[j], poly[nj]);
      ForEachPoint(c, [&](const TPoint2d& p) {
        // A hit on a vertex touches both segments that share it. Dropping hits at a segment's
        // start leaves them to the segment that ends there.
        if (!SamePoint(p, poly[i].Pos(), kOffsetEps) && !SamePoint(p, poly[j].Pos(), kOffsetEps)) {
          crossings.push_back({i, j, p});
        }
      });
      return true;
    }, stack);
  }
}

// Queries index1, which must belong to p1, with each segment of p2. Shared stretches go to
// overlaps and the remaining points to crossings.
TCrossingSet FindCrossings(const TBulgePolyline& p1, const TBulgePolyline& p2, const CSegmentIndex& index1) {
  TCrossingSet result;
  const std::size_t n2 = p2.Size();
  if (p1.Size() < 2 || n2 < 2) return result;
  TPairSet duplicates = MakePairSet();
  std::vector<std::uint64_t> found;
  std::vector<std::uint64_t> stack;
  stack.reserve(8);

  auto visit = [&](std::uint64_t i2) {
    const TBulgeVertex& a = p2[i2];
    const TBulgeVertex& b = p2[NextIndex(i2, p2)];
    index1.Search(SegmentBounds(a, b).Grown(kSameVertex), found, stack);
    for (const std::uint64_t i1 : found) {
      const TBulgeVertex& s = p1[i1];
      const TBulgeVertex& t = p1[NextIndex(i1, p1)];
      const TSegmentCrossing c = CrossSegments(s, t, a, b);
      if (c.kind == ESegmentCrossing::StraightOverlap || c.kind == ESegmentCrossing::ArcOverlap) {
        result.overlaps.push_back({i1, i2, c.point1, c.point2});
        // The overlap's ends are met again as crossings of the neighbouring segments.
        if (SamePoint(s.Pos(), c.point1, kOffsetEps) || SamePoint(s.Pos(), c.point2, kOffsetEps)) {
          // An overlap from the start of segment i1 is also touched by the segment before it, so
          // that pair is noted for the clean-up below.
          duplicates.insert({PreviousIndex(i1, p1.Size()), i2});
        }
        if (SamePoint(a.Pos(), c.point1, kOffsetEps) || SamePoint(a.Pos(), c.point2, kOffsetEps)) {
          // For an open p2 the index before 0 is a segment never visited, so the entry matches
          // nothing.
          duplicates.insert({i1, PreviousIndex(i2, n2)});
        }
        continue;
      }
      ForEachPoint(c, [&](const TPoint2d& p) {
        if (!SamePoint(p, s.Pos(), kOffsetEps) && !SamePoint(p, a.Pos(), kOffsetEps)) {
          result.crossings.push_back({i1, i2, p});
        }
      });
    }
  };
  if (p2.closed) visit(n2 - 1);
  for (std::uint64_t i2 = 0; i2 + 1 < n2; ++i2) visit(i2);

  // Filtering waits until all segments are visited, since a neighbour's crossing may be found
  // before or after the overlap that makes it redundant.
  if (!duplicates.empty()) {
    auto isDuplicate = [&](const TCrossing& c) {
      if (!duplicates.count({c.segment1, c.segment2})) return false;
      // Only a point at the end of either segment is dropped; the same pair may also cross
      // elsewhere, and that crossing stays.
      return SamePoint(c.point, p1[NextIndex(c.segment1, p1)].Pos(), kOffsetEps) ||
             SamePoint(c.point, p2[NextIndex(c.segment2, p2)].Pos(), kOffsetEps);
    };
    result.crossings.erase(std::remove_if(result.crossings.begin(), result.crossings.end(), isDuplicate),
                           result.crossings.end());
  }
  return result;
}

// Intersects the segments with the circle of radius |distance| about c and appends to records. The
// circle's bounding box picks the candidates.
void FindEndCircleCrossings(const TBulgePolyline& poly, double distance, const TPoint2d& c,
                            const CSegmentIndex& index, std::vector<TEndCircleCrossing>& records) {
  const double r = std::fabs(distance);
  std::vector<std::uint64_t> found;
  std::vector<std::uint64_t> stack;
  stack.reserve(16);
  index.Search({c.x - r, c.y - r, c.x + r, c.y + r}, found, stack);
  for (const std::uint64_t k : found) {
    if (k + 1 >= poly.Size()) continue;  // the closing segment of a closed polyline has no end circle
    const TBulgeVertex& v = poly[k];
    const TBulgeVertex& w = poly[k + 1];
    if (IsStraight(v)) {
      const TLineCircle s = CrossLineCircle(v.Pos(), w.Pos(), r, c);
      for (int n = 0; n < s.count; ++n) {
        // The parameter runs from 0 at v to 1 at w, and values outside belong to the line's
        // extension. From (0, 0) to (10, 0), 0.3 gives (3, 0).
        const double t = n == 0 ? s.t0 : s.t1;
        // The tangent point at the segment's own start belongs to the previous segment.
        if (t >= 0 && t <= 1 && std::fabs(t) > kSameVertex) {
          records.push_back({k, {v.x + t * (w.x - v.x), v.y + t * (w.y - v.y)}});
        }
      }
      continue;
    }
    const TArcCircle arc = ArcOfBulge(v, w);
    const TCircleCrossing x = CrossCircles(arc.radius, arc.centre, r, c);
    if (x.kind != ECircleCrossing::One && x.kind != ECircleCrossing::Two) continue;
    auto add = [&](const TPoint2d& p) {
      // CrossCircles works on the arc's whole circle, so a point must also lie within the sweep
      // from v to w.
      if (!SamePoint(p, v.Pos(), kSameVertex) && IsPointInArcSweep(arc.centre, v.Pos(), w.Pos(), v.bulge, p)) {
        records.push_back({k, p});
      }
    };
    add(x.point1);
    if (x.kind == ECircleCrossing::Two) add(x.point2);
  }
}
