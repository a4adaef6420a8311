// Offset slicing: cut the raw offset at its crossings, keep the pieces that stay at the
// full distance from the source.
#include "app/cam/offset_slicing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "app/cam/crossing_search.h"
#include "app/cam/segment_crossing.h"

namespace {

constexpr double kValidityMargin = 1e-4;
constexpr double kLeastLoopLength = 0.01;

// The validity and crossing tests of one slicing run over the source's index.
class CSourceTests {
 public:
  CSourceTests(const TBulgePolyline& source, double distance)
      : m_source(source), m_distance(distance), m_index(IndexPolylineSegments(source)) {
    m_stack.reserve(8);
  }

  // One search stack for every test of the run: the searches allocate nothing more.
  bool Valid(const TPoint2d& p) { return IsOffsetPointValid(m_source, m_distance, m_index, p, m_stack); }
  bool Crosses(const TBulgeVertex& a, const TBulgeVertex& b) {
    return SegmentCrossesSource(m_source, m_index, a, b, m_stack);
  }
  /// Both ends and the middle at the full distance, and no contact with the source.
  bool PieceRetained(const TBulgeVertex& a, const TBulgeVertex& b) {
    return Valid(a.Pos()) && Valid(b.Pos()) && Valid(SegmentMiddle(a, b)) && !Crosses(a, b);
  }

 private:
  const TBulgePolyline& m_source;
  double m_distance;
  CSegmentIndex m_index;
  std::vector<std::uint64_t> m_stack;
};

// Cut points per raw segment, walked in the order a hash map of the given shape walks
// them: the bucket of an index is its FNV-1a hash masked by the bucket count, a new index
// joins right after the last index of its bucket, or at the end of the walk when its
// bucket is still empty. The slice order, and with it the loop the stitching forms
// first, follows this walk, so it is reproduced here rather than taken from whatever the
// standard library's hash map does.
class CHashWalkLookup {
 public:
  explicit CHashWalkLookup(std::size_t crossingCount) {
    std::size_t buckets = 8;
    while (buckets < 2 * crossingCount) buckets *= 2;
    m_lastOfBucket.assign(buckets, kNone);
  }

  std::vector<TPoint2d>& Entry(std::uint64_t key) {
    const auto found = m_byKey.find(key);
    if (found != m_byKey.end()) return m_nodes[found->second].points;
    const std::size_t id = m_nodes.size();
    m_nodes.push_back({key, {}, kNone});
    m_byKey.emplace(key, id);
    const std::size_t bucket = HashSegmentIndex(key) & (m_lastOfBucket.size() - 1);
    const std::size_t after = m_lastOfBucket[bucket];
    if (after == kNone) {
      if (m_tail == kNone) m_head = id;
      else m_nodes[m_tail].next = id;
      m_tail = id;
    } else {
      m_nodes[id].next = m_nodes[after].next;
      m_nodes[after].next = id;
      if (m_tail == after) m_tail = id;
    }
    m_lastOfBucket[bucket] = id;
    return m_nodes[id].points;
  }

  const std::vector<TPoint2d>* Find(std::uint64_t key) const {
    const auto found = m_byKey.find(key);
    return found == m_byKey.end() ? nullptr : &m_nodes[found->second].points;
  }

  template <class Visit>
  void Walk(Visit&& visit) {
    for (std::size_t id = m_head; id != kNone; id = m_nodes[id].next) visit(m_nodes[id].key, m_nodes[id].points);
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct TNode {
    std::uint64_t key;
    std::vector<TPoint2d> points;
    std::size_t next;
  };
  std::vector<TNode> m_nodes;
  std::unordered_map<std::uint64_t, std::size_t> m_byKey;  // look-up only, never walked
  std::vector<std::size_t> m_lastOfBucket;
  std::size_t m_head = kNone;
  std::size_t m_tail = kNone;
};

void SortFromSegmentStart(std::vector<TPoint2d>& points, const TBulgeVertex& start) {
  auto d2 = [&start](const TPoint2d& p) { return (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y); };
  std::stable_sort(points.begin(), points.end(), [&d2](const TPoint2d& a, const TPoint2d& b) { return d2(a) < d2(b); });
}

TBulgeVertex PointVertex(const TPoint2d& p) { return {p.x, p.y, 0.0}; }

// The slices that start on one raw segment k with its sorted cut points: the pieces
// between consecutive cut points, then the slice from the last cut point onwards along
// the raw offset until the next cut point.
template <class FindEntry>
void SliceFromSegment(const TBulgePolyline& raw, std::uint64_t k, const std::vector<TPoint2d>& points,
                      CSourceTests& tests, FindEntry&& findEntry, bool open, std::vector<TOffsetSlice>& slices) {
  const TBulgeVertex& a = raw[k];
  const TBulgeVertex& b = raw[NextIndex(k, raw)];
  if (points.size() > 1) {
    TBulgeVertex cur = SplitSegment(a, b, points[0]).splitVertex;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const TSplitResult s = SplitSegment(cur, b, points[i]);
      cur = s.splitVertex;
      if (SamePoint(s.updatedStart, s.splitVertex, kSameVertex)) continue;
      if (!tests.PieceRetained(s.updatedStart, s.splitVertex)) continue;
      TOffsetSlice piece;
      piece.startSegment = k;
      piece.polyline.vertices = {s.updatedStart, s.splitVertex};
      slices.push_back(std::move(piece));
    }
  }

  const TPoint2d& last = points.back();
  if (!tests.Valid(last)) return;
  TBulgePolyline slice;
  slice.vertices.push_back(SplitSegment(a, b, last).splitVertex);
  std::size_t idx = NextIndex(k, raw);
  for (std::size_t pass = 0; pass <= raw.Size(); ++pass) {
    const TBulgeVertex& v = raw[idx];
    if (!tests.Valid(v.Pos()) || tests.Crosses(slice.vertices.back(), v)) return;
    AppendOrMerge(slice, v, kSameVertex);
    const std::vector<TPoint2d>* entry = findEntry(idx);
    if (!entry) {
      if (open && idx + 1 == raw.Size()) break;
      idx = NextIndex(idx, raw);
      continue;
    }
    const TPoint2d& q = entry->front();
    if (!tests.Valid(q)) return;
    const TSplitResult s = SplitSegment(slice.vertices.back(), raw[NextIndex(idx, raw)], q);
    if (!tests.Valid(SegmentMiddle(s.updatedStart, PointVertex(q)))) return;
    slice.vertices.back() = s.updatedStart;
    AppendOrMerge(slice, PointVertex(q), kSameVertex);
    break;
  }
  if (slice.Size() < 2) return;
  // A closed run that comes back to its start must be more than a speck.
  if (!open && SamePoint(slice.vertices.front(), slice.vertices.back(), kOffsetEps) &&
      !(PolylineLength(slice) > kLeastLoopLength)) {
    return;
  }
  slices.push_back({k, std::move(slice)});
}

std::vector<TOffsetSlice> WholeRawSlice(const TBulgePolyline& raw, bool repeatFirst) {
  TOffsetSlice slice;
  slice.startSegment = TOffsetSlice::kWhole;
  slice.polyline.vertices = raw.vertices;
  if (repeatFirst) slice.polyline.vertices.push_back(PointVertex(raw[0].Pos()));
  return {slice};
}

}  // namespace

bool IsOffsetPointValid(const TBulgePolyline& source, double distance, const CSegmentIndex& sourceIndex,
                        const TPoint2d& p, std::vector<std::uint64_t>& stack) {
  const double m = std::fabs(distance) - kValidityMargin;
  const double m2 = m * m;
  bool valid = true;
  sourceIndex.SearchWith({p.x - m, p.y - m, p.x + m, p.y + m}, [&](std::uint64_t j) {
    const TPoint2d q = NearestPointOnSegment(source[j], source[NextIndex(j, source)], p);
    if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) <= m2) valid = false;
    return valid;
  }, stack);
  return valid;
}

bool SegmentCrossesSource(const TBulgePolyline& source, const CSegmentIndex& sourceIndex, const TBulgeVertex& a,
                          const TBulgeVertex& b, std::vector<std::uint64_t>& stack) {
  bool crosses = false;
  sourceIndex.SearchWith(SegmentBounds(a, b), [&](std::uint64_t j) {
    crosses = CrossSegments(a, b, source[j], source[NextIndex(j, source)]).kind != ESegmentCrossing::None;
    return !crosses;
  }, stack);
  return crosses;
}

std::vector<TOffsetSlice> SliceClosedOffset(const TBulgePolyline& source, const TBulgePolyline& raw, double d) {
  std::vector<TOffsetSlice> slices;
  if (raw.Size() <= 1) return slices;
  CSourceTests tests(source, d);
  const CSegmentIndex rawIndex = IndexPolylineSegments(raw);
  std::vector<TCrossing> crossings;
  FindAdjacentCrossings(raw, crossings);
  FindFarCrossings(raw, rawIndex, crossings);
  if (crossings.empty()) {
    if (tests.Valid(raw[0].Pos())) return WholeRawSlice(raw, true);
    return slices;
  }

  CHashWalkLookup lookup(crossings.size());
  for (const TCrossing& c : crossings) {
    lookup.Entry(c.segment1).push_back(c.point);
    lookup.Entry(c.segment2).push_back(c.point);
  }
  lookup.Walk([&raw](std::uint64_t k, std::vector<TPoint2d>& points) { SortFromSegmentStart(points, raw[k]); });
  auto find = [&lookup](std::uint64_t k) { return lookup.Find(k); };
  lookup.Walk([&](std::uint64_t k, std::vector<TPoint2d>& points) {
    SliceFromSegment(raw, k, points, tests, find, false, slices);
  });
  return slices;
}

std::vector<TOffsetSlice> SliceOpenOffset(const TBulgePolyline& source, const TBulgePolyline& raw,
                                          const TBulgePolyline& dual, double d) {
  std::vector<TOffsetSlice> slices;
  if (raw.Size() <= 1) return slices;
  CSourceTests tests(source, d);
  const CSegmentIndex rawIndex = IndexPolylineSegments(raw);
  std::vector<TCrossing> crossings;
  FindAdjacentCrossings(raw, crossings);
  FindFarCrossings(raw, rawIndex, crossings);
  const TCrossingSet dualSet = FindCrossings(raw, dual, rawIndex);
  std::vector<TEndCircleCrossing> ends;
  FindEndCircleCrossings(raw, d, source.vertices.front().Pos(), rawIndex, ends);
  FindEndCircleCrossings(raw, d, source.vertices.back().Pos(), rawIndex, ends);

  std::map<std::uint64_t, std::vector<TPoint2d>> lookup;
  for (const TEndCircleCrossing& e : ends) lookup[e.segment].push_back(e.point);
  for (const TCrossing& c : crossings) {
    lookup[c.segment1].push_back(c.point);
    lookup[c.segment2].push_back(c.point);
  }
  for (const TCrossing& c : dualSet.crossings) lookup[c.segment1].push_back(c.point);
  for (const TOverlap& o : dualSet.overlaps) {
    lookup[o.segment1].push_back(o.point1);
    lookup[o.segment1].push_back(o.point2);
  }
  if (lookup.empty()) {
    if (tests.Valid(raw[0].Pos())) return WholeRawSlice(raw, false);
    return slices;
  }
  for (auto& [k, points] : lookup) SortFromSegmentStart(points, raw[k]);
  auto find = [&lookup](std::uint64_t k) -> const std::vector<TPoint2d>* {
    const auto it = lookup.find(k);
    return it == lookup.end() ? nullptr : &it->second;
  };

  // The slice from the raw offset's start up to its first cut point.
  TBulgePolyline start;
  for (std::size_t i = 0; i + 1 < raw.Size(); ++i) {
    const std::vector<TPoint2d>* entry = find(i);
    if (!entry) {
      if (!tests.Valid(raw[i].Pos()) || (i > 0 && tests.Crosses(start.vertices.back(), raw[i]))) break;
      AppendOrMerge(start, raw[i], kSameVertex);
      continue;
    }
    const TPoint2d& q = entry->front();
    if (tests.Valid(q)) {
      const TSplitResult s = SplitSegment(raw[i], raw[i + 1], q);
      const TBulgeVertex e = PointVertex(q);
      if (tests.Valid(SegmentMiddle(s.updatedStart, e)) && !tests.Crosses(s.updatedStart, e)) {
        AppendOrMerge(start, s.updatedStart, kSameVertex);
        AppendOrMerge(start, e, kSameVertex);
        slices.push_back({0, std::move(start)});
      }
    }
    break;
  }

  for (const auto& [k, points] : lookup) SliceFromSegment(raw, k, points, tests, find, true, slices);
  return slices;
}

std::vector<TBulgePolyline> StitchSlices(const std::vector<TOffsetSlice>& slices, bool closed, std::uint64_t maxIndex,
                                         double t) {
  std::vector<TBulgePolyline> result;
  if (slices.empty()) return result;
  if (slices.size() == 1) {
    TBulgePolyline only = slices[0].polyline;
    only.closed = false;
    if (closed && only.Size() >= 2 && SamePoint(only.vertices.front(), only.vertices.back(), t)) {
      only.vertices.pop_back();
      only.closed = true;
    }
    result.push_back(std::move(only));
    return result;
  }

  const std::size_t n = slices.size();
  CSegmentIndex starts(n);
  for (const TOffsetSlice& s : slices) {
    const TBulgeVertex& p = s.polyline.vertices.front();
    starts.AddBox(p.x - t, p.y - t, p.x + t, p.y + t);
  }
  starts.Build();
  std::vector<std::uint32_t> visited((n + 31) / 32, 0);
  auto isVisited = [&visited](std::size_t i) { return (visited[i / 32] >> (i % 32)) & 1u; };
  auto markVisited = [&visited](std::size_t i) { visited[i / 32] |= 1u << (i % 32); };

  std::vector<std::uint64_t> found;
  std::vector<std::uint64_t> stack;
  stack.reserve(8);
  struct TCandidate {
    std::uint64_t slice;
    std::uint64_t dist;
    bool closes;
  };
  std::vector<TCandidate> candidates;
  for (std::size_t i = 0; i < n; ++i) {
    if (isVisited(i)) continue;
    markVisited(i);
    TBulgePolyline current;
    const TPoint2d loopStart = slices[i].polyline.vertices.front().Pos();
    std::size_t k = i;
    for (;;) {
      const TOffsetSlice& slice = slices[k];
      current.vertices.insert(current.vertices.end(), slice.polyline.vertices.begin(), slice.polyline.vertices.end());
      const std::uint64_t currentStart = slice.startSegment;
      const TBulgeVertex& e = slice.polyline.vertices.back();
      starts.Search({e.x - t, e.y - t, e.x + t, e.y + t}, found, stack);
      candidates.clear();
      for (const std::uint64_t j : found) {
        if (isVisited(j)) continue;
        const std::uint64_t sj = slices[j].startSegment;
        // Prefer the slice that follows soonest along the raw offset, so loops keep the
        // source's direction; of equals, the one that does not close the loop yet.
        const std::uint64_t dist = sj >= currentStart ? sj - currentStart : sj + maxIndex - currentStart;
        const bool closes = SamePoint(slices[j].polyline.vertices.back().Pos(), loopStart, kSameVertex);
        candidates.push_back({j, dist, closes});
      }
      std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        if (a.dist != b.dist) return a.dist < b.dist;
        return !a.closes && b.closes;
      });
      if (candidates.empty()) break;
      k = candidates.front().slice;
      markVisited(k);
      current.vertices.pop_back();  // the next slice's first vertex takes its place
    }
    if (current.Size() < 2) continue;
    if (closed && SamePoint(current.vertices.front(), current.vertices.back(), kSameVertex)) {
      current.vertices.pop_back();
      current.closed = true;
    }
    result.push_back(std::move(current));
  }
  return result;
}
