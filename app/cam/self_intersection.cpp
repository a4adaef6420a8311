// Self-intersection test and removal of the loops that crossings cut off.
//
// Outlines of copper regions and offsets reach thousands of vertices, so nothing here
// compares every vertex or every edge with every other: repeated vertices are found
// through a hash of small cells, and the edge pairs worth intersecting through a
// uniform grid of the edge boxes. The vertex list is copied into a vector once, since
// indexed access to a sequence walks its links.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/edge_box.h"
#include "app/cam/inter_curve.h"
#include "app/shell/core/logger.h"

namespace {

// Two neighbouring edges that meet again closer than this to their joint do not cross.
constexpr double kNeighbourGap = 0.01;
constexpr int kMaxRecordsPerEdge = 10;
// Boxes are compared with a margin well above the intersection tolerances.
constexpr double kBoxMargin = 1e-3;
// Cell size of the repeated-vertex hash: above the coincidence tolerance, so equal
// points lie in the same cell or in neighbouring ones.
constexpr double kPointCell = 1e-5;
// A box that covers more grid cells than this is tested against every other box
// instead of being entered in all of them.
constexpr long kMaxCellsPerBox = 64;

using VertexVector = std::vector<Handle(DVPolyVertex)>;

struct TCrossRecord {
  TPoint2d pt;
  int n;
  int i;
};

VertexVector ToVector(const DVVertexList& list) {
  VertexVector v;
  v.reserve(static_cast<size_t>(list.Length()));
  for (const Handle(DVPolyVertex)& h : list) v.push_back(h);
  return v;
}

bool NeighboursCross(const CEdge& first, const CEdge& second) {
  CInterCurve ic;
  if (!ic.Perform(first, second, 1, 1e-6)) return false;
  return ic.myNbInnerPoints >= 2 &&
         Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap;
}

// ---------------------------------------------------------------------------------
// Repeated vertices

struct TCellKey {
  uint64_t x, y;
  bool operator==(const TCellKey&) const = default;
};

struct TCellKeyHash {
  size_t operator()(const TCellKey& k) const {
    uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= k.y + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};

// The cell coordinate as the bits of a whole double: no integer conversion, so huge
// or non-finite coordinates are safe (they simply never match anything close).
uint64_t CellBits(double cell) { return std::bit_cast<uint64_t>(cell + 0.0); }

/// For each of the first `count` vertices, the smallest earlier index whose point
/// coincides with it (1e-6), or -1.
std::vector<int> EarliestEqualVertices(const VertexVector& v, int count) {
  std::vector<int> earliest(static_cast<size_t>(count), -1);
  std::unordered_map<TCellKey, std::vector<int>, TCellKeyHash> cells;
  cells.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    const TPoint2d& p = v[static_cast<size_t>(i)]->pt;
    const double cx = std::floor(p.x / kPointCell);
    const double cy = std::floor(p.y / kPointCell);
    int best = -1;
    for (double dx = -1; dx <= 1; ++dx) {
      for (double dy = -1; dy <= 1; ++dy) {
        auto found = cells.find({CellBits(cx + dx), CellBits(cy + dy)});
        if (found == cells.end()) continue;
        // Indices in a cell ascend: the first coincident one is that cell's earliest.
        for (int k : found->second) {
          if (best >= 0 && k >= best) break;
          if (IsSamePoint(p, v[static_cast<size_t>(k)]->pt)) {
            best = k;
            break;
          }
        }
      }
    }
    earliest[static_cast<size_t>(i)] = best;
    cells[{CellBits(cx), CellBits(cy)}].push_back(i);
  }
  return earliest;
}

// ---------------------------------------------------------------------------------
// Edge pairs whose boxes overlap

bool IsFiniteBox(const TEdgeBox& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
}

/// For each edge a, the edges b > a whose boxes overlap a's (with the margin), in
/// ascending order: exactly the pairs a test of every pair would keep.
std::vector<std::vector<int>> OverlappingPairs(const std::vector<TEdgeBox>& boxes, double margin) {
  const int m = static_cast<int>(boxes.size());
  std::vector<std::vector<int>> partners(static_cast<size_t>(m));
  auto emit = [&partners](int a, int b) { partners[static_cast<size_t>(std::min(a, b))].push_back(std::max(a, b)); };

  // The grid spans the finite boxes; its cell is about one box, but never so small
  // that the grid holds more than some sixteen cells per edge.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, sizeSum = 0;
  int finite = 0;
  for (const TEdgeBox& b : boxes) {
    if (!IsFiniteBox(b)) continue;
    x0 = std::min(x0, b.minX - margin);
    y0 = std::min(y0, b.minY - margin);
    x1 = std::max(x1, b.maxX + margin);
    y1 = std::max(y1, b.maxY + margin);
    sizeSum += std::max(b.maxX - b.minX, b.maxY - b.minY) + 2 * margin;
    ++finite;
  }
  const double side = finite ? std::max(x1 - x0, y1 - y0) : 0;
  const double perAxis = 4 * std::sqrt(static_cast<double>(std::max(finite, 1))) + 1;
  double cell = finite ? std::max(sizeSum / finite, side / perAxis) : 1;
  if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
  const long nx = finite ? std::clamp(static_cast<long>((x1 - x0) / cell) + 1, 1L, static_cast<long>(perAxis) + 1) : 1;
  const long ny = finite ? std::clamp(static_cast<long>((y1 - y0) / cell) + 1, 1L, static_cast<long>(perAxis) + 1) : 1;
  auto cellOf = [cell](double v, double origin, long n) {
    return std::clamp(static_cast<long>(std::floor((v - origin) / cell)), 0L, n - 1);
  };

  enum Kind : char { kGrid, kLarge, kWild };
  std::vector<Kind> kind(static_cast<size_t>(m), kGrid);
  struct TRange {
    long ix0, iy0, ix1, iy1;
  };
  std::vector<TRange> range(static_cast<size_t>(m));
  std::vector<int> large, wild;
  std::vector<int> cellCount(static_cast<size_t>(nx * ny) + 1, 0);
  for (int a = 0; a < m; ++a) {
    const TEdgeBox& b = boxes[static_cast<size_t>(a)];
    if (!IsFiniteBox(b)) {
      kind[static_cast<size_t>(a)] = kWild;
      wild.push_back(a);
      continue;
    }
    TRange& r = range[static_cast<size_t>(a)];
    r = {cellOf(b.minX - margin, x0, nx), cellOf(b.minY - margin, y0, ny), cellOf(b.maxX + margin, x0, nx),
         cellOf(b.maxY + margin, y0, ny)};
    if ((r.ix1 - r.ix0 + 1) * (r.iy1 - r.iy0 + 1) > kMaxCellsPerBox) {
      kind[static_cast<size_t>(a)] = kLarge;
      large.push_back(a);
      continue;
    }
    for (long iy = r.iy0; iy <= r.iy1; ++iy)
      for (long ix = r.ix0; ix <= r.ix1; ++ix) ++cellCount[static_cast<size_t>(iy * nx + ix)];
  }
  // The cells as one array of edge indices (ascending within each cell).
  std::vector<int> cellStart(cellCount.size() + 1, 0);
  for (size_t c = 0; c < cellCount.size(); ++c) cellStart[c + 1] = cellStart[c] + cellCount[c];
  std::vector<int> cellItems(static_cast<size_t>(cellStart.back()));
  std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
  for (int a = 0; a < m; ++a) {
    if (kind[static_cast<size_t>(a)] != kGrid) continue;
    const TRange& r = range[static_cast<size_t>(a)];
    for (long iy = r.iy0; iy <= r.iy1; ++iy)
      for (long ix = r.ix0; ix <= r.ix1; ++ix) cellItems[static_cast<size_t>(fill[static_cast<size_t>(iy * nx + ix)]++)] = a;
  }
  // A pair shares several cells; it is taken only in the first of them, the one at
  // the lower-left corner of the overlap of its two cell ranges.
  for (long iy = 0; iy < ny; ++iy) {
    for (long ix = 0; ix < nx; ++ix) {
      const size_t c = static_cast<size_t>(iy * nx + ix);
      for (int p = cellStart[c]; p < cellStart[c + 1]; ++p) {
        const int a = cellItems[static_cast<size_t>(p)];
        const TRange& ra = range[static_cast<size_t>(a)];
        for (int q = p + 1; q < cellStart[c + 1]; ++q) {
          const int b = cellItems[static_cast<size_t>(q)];
          const TRange& rb = range[static_cast<size_t>(b)];
          if (std::max(ra.ix0, rb.ix0) != ix || std::max(ra.iy0, rb.iy0) != iy) continue;
          if (boxes[static_cast<size_t>(a)].Overlaps(boxes[static_cast<size_t>(b)], margin)) emit(a, b);
        }
      }
    }
  }
  // Boxes too big for the grid, and boxes with non-finite corners, meet every box.
  for (int a : large) {
    for (int b = 0; b < m; ++b) {
      const Kind kb = kind[static_cast<size_t>(b)];
      if (b == a || kb == kWild || (kb == kLarge && b < a)) continue;
      if (boxes[static_cast<size_t>(a)].Overlaps(boxes[static_cast<size_t>(b)], margin)) emit(a, b);
    }
  }
  for (int a : wild) {
    for (int b = 0; b < m; ++b) {
      if (b == a || (kind[static_cast<size_t>(b)] == kWild && b < a)) continue;
      if (boxes[static_cast<size_t>(a)].Overlaps(boxes[static_cast<size_t>(b)], margin)) emit(a, b);
    }
  }
  for (std::vector<int>& list : partners) std::sort(list.begin(), list.end());
  return partners;
}

// ---------------------------------------------------------------------------------
// Removal steps

/// Splits arcs that cross the edge before or after them a second time; returns the
/// new vertex order (the same vertex objects, plus one new vertex per split).
VertexVector SplitArcsCrossingNeighbours(const VertexVector& v) {
  const size_t count = v.size();
  // A split at the first vertex goes just before the last one, which closes the
  // contour at the first vertex's point; the scan then meets it like any other.
  auto findSplit = [](const Handle(DVPolyVertex)& prev, const Handle(DVPolyVertex)& cur,
                      const Handle(DVPolyVertex)& next) -> Handle(DVPolyVertex) {
    if (!cur->IsArc() && !next->IsArc()) return {};
    const CEdge e1 = CEdge::FromVertexArc(prev->pt, cur->pt, cur->arc);
    const CEdge e2 = CEdge::FromVertexArc(cur->pt, next->pt, next->arc);
    CInterCurve ic;
    if (!ic.Perform(e1, e2, 1, 1e-6) || ic.myNbInnerPoints != 2 ||
        Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) <= kNeighbourGap) {
      return {};
    }
    CLogger::GetInstance()->Write(CLogger::INFO, "LSIP Found.");
    const TPoint2d a = ic.myInnerPoints[0].Point();
    const TPoint2d b = ic.myInnerPoints[1].Point();
    const TPoint2d q = Distance(b, cur->pt) > Distance(a, cur->pt) ? b : a;
    const TPoint2d mid = CEdge::FromVertexArc(q, cur->pt, cur->arc).GetMidPoint();
    return new DVPolyVertex(mid, cur->arc);
  };

  VertexVector out;
  out.reserve(count + 8);
  const Handle(DVPolyVertex) beforeLast = findSplit(v[count - 2], v[0], v[1]);
  out.push_back(v[0]);
  // The vertices still to scan, in order; the last vertex closes and is never scanned.
  VertexVector rest(v.begin() + 1, v.end() - 1);
  if (!beforeLast.IsNull()) rest.push_back(beforeLast);
  rest.push_back(v[count - 1]);
  for (size_t k = 0; k + 1 < rest.size(); ++k) {
    const Handle(DVPolyVertex) split = findSplit(out.back(), rest[k], rest[k + 1]);
    if (!split.IsNull()) out.push_back(split);
    out.push_back(rest[k]);
  }
  out.push_back(rest.back());
  return out;
}

/// Running sums of the chord lengths: prefix[k] is the sum over the edges 0 .. k-1
/// (edge k runs from vertex k to vertex k + 1, 0-based).
struct TChordSums {
  std::vector<double> prefix;
  double Between(int from, int to) const { return prefix[static_cast<size_t>(to)] - prefix[static_cast<size_t>(from)]; }
};

TChordSums ChordSums(const VertexVector& v) {
  TChordSums s;
  s.prefix.resize(v.size(), 0.0);
  for (size_t k = 0; k + 1 < v.size(); ++k) s.prefix[k + 1] = s.prefix[k] + Distance(v[k]->pt, v[k + 1]->pt);
  return s;
}

}  // namespace

int HasSelfIntersection(const DVVertexList& list) {
  const int count = list.Length();
  if (count <= 3) return 0;
  const VertexVector v = ToVector(list);
  const std::vector<int> earliest = EarliestEqualVertices(v, count - 1);
  for (int k : earliest) {
    if (k >= 0) return 1;
  }
  std::vector<CEdge> edges;
  auto addEdge = [&edges](const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
    if (!IsSamePoint(a, b)) edges.push_back(CEdge::FromVertexArc(a, b, arc));
  };
  const size_t n = static_cast<size_t>(count);
  addEdge(v[n - 2]->pt, v[0]->pt, v[n - 1]->arc);
  for (size_t i = 0; i + 2 < n; ++i) addEdge(v[i]->pt, v[i + 1]->pt, v[i + 1]->arc);

  const int m = static_cast<int>(edges.size());
  for (int t = 0; t + 1 < m; ++t) {
    if (NeighboursCross(edges[static_cast<size_t>(t)], edges[static_cast<size_t>(t + 1)])) return 1;
  }
  // The closing neighbours: the last edge ends where the first starts.
  if (m > 2 && NeighboursCross(edges[static_cast<size_t>(m - 1)], edges[0])) return 1;

  std::vector<TEdgeBox> boxes;
  boxes.reserve(edges.size());
  for (const CEdge& e : edges) boxes.push_back(TEdgeBox::Of(e));
  const std::vector<std::vector<int>> partners = OverlappingPairs(boxes, kBoxMargin);
  for (int t = 0; t < m; ++t) {
    for (int l : partners[static_cast<size_t>(t)]) {
      if (l == t + 1 || (t == 0 && l == m - 1)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (ic.Perform(edges[static_cast<size_t>(t)], edges[static_cast<size_t>(l)], 0, 1e-6) && ic.myNbInnerPoints >= 1) {
        return 1;
      }
    }
  }
  return 0;
}

int DVDrill::ProcessSelfIntersections(DVVertexList& list) {
  if (list.Length() <= 3) return 1;
  list.First()->arc = list.Last()->arc;

  // Repeated vertices.
  {
    const int count = list.Length();
    const std::vector<int> earliest = EarliestEqualVertices(ToVector(list), count - 1);
    int matches = 0;
    int i1 = 0, k1 = 0, i2 = 0, k2 = 0;
    int prevMatchI = -10, prevMatchK = -10;
    for (int i = 1; i <= count - 1; ++i) {
      if (earliest[static_cast<size_t>(i - 1)] < 0) continue;
      const int k = earliest[static_cast<size_t>(i - 1)] + 1;
      if (prevMatchI == i - 1 && std::abs(k - prevMatchK) == 1) {
        CLogger::GetInstance()->Write(CLogger::INFO, "Self overlap or too small!");
      }
      ++matches;
      if (matches == 1) i1 = i, k1 = k;
      if (matches == 2) i2 = i, k2 = k;
      prevMatchI = i;
      prevMatchK = k;
    }
    if (matches == 2 && k1 == 1 && i2 == count - 1 && k2 == i1 + 1) {
      CLogger::GetInstance()->Write(CLogger::INFO, "CLOSED CIRCLE PATH FOUND.");
      return 0;
    }
  }

  // Arcs that run past their neighbour: split them so the crossing lies between edges
  // that are no longer neighbours.
  const VertexVector v = SplitArcsCrossingNeighbours(ToVector(list));
  if (v.size() != static_cast<size_t>(list.Length())) {
    list.Clear();
    for (const Handle(DVPolyVertex)& h : v) list.Append(h);
  }

  // Vertices and edges are 1-based below, as in the list: vertex k is v[k - 1] and
  // edge k (k = 1 .. m) runs from vertex k to vertex k + 1.
  const int count = static_cast<int>(v.size());
  const int m = count - 1;
  auto vertex = [&v](int k) -> const Handle(DVPolyVertex)& { return v[static_cast<size_t>(k - 1)]; };
  std::vector<CEdge> edges;
  std::vector<TEdgeBox> boxes;
  edges.reserve(static_cast<std::size_t>(m));
  for (int k = 1; k <= m; ++k) {
    edges.push_back(CEdge::FromVertexArc(vertex(k)->pt, vertex(k + 1)->pt, vertex(k + 1)->arc));
    boxes.push_back(TEdgeBox::Of(edges.back()));
  }
  const std::vector<std::vector<int>> partners = OverlappingPairs(boxes, kBoxMargin);
  const double halfPerimeter = GetPathLength(list, 1, count, 1) / 2;
  const TChordSums chords = ChordSums(v);
  // The length of the loop Q, vertex n + 1 .. vertex i, Q. The running sums decide at
  // once unless the loop is within rounding of half the perimeter; then it is summed
  // edge by edge, so a tie (two equal lobes) is decided as the plain sum decides it.
  auto loopIsSmaller = [&](const TPoint2d& q, int n, int i) {
    const double tail = Distance(q, vertex(n + 1)->pt) + Distance(q, vertex(i)->pt);
    const double quick = chords.Between(n, i - 1) + tail;
    const double slack = 1e-9 * (chords.prefix.back() + 1.0);
    if (quick < halfPerimeter - slack) return true;
    if (quick > halfPerimeter + slack) return false;
    const double loop = GetPathLength(list, n + 1, i, 1) + Distance(q, vertex(n + 1)->pt) + Distance(q, vertex(i)->pt);
    return halfPerimeter >= loop;
  };

  DVVertexList r;
  r.Append(vertex(1));
  bool dropped = false;
  int endEdge = 0;
  bool found = false;
  std::vector<TCrossRecord> records;
  for (int n = 1; n < m;) {
    if (dropped) {
      if (n == endEdge) {
        r.Append(new DVPolyVertex(r.First()->pt, vertex(n + 1)->arc));
        break;
      }
      if (n > endEdge) {
        CLogger::GetInstance()->Write(CLogger::INFO, "Arrive at the first dropped small polygon,stop proc self intersection.");
        break;
      }
    }
    records.clear();
    const CEdge& en = edges[static_cast<std::size_t>(n - 1)];
    for (int partner : partners[static_cast<size_t>(n - 1)]) {
      const int i = partner + 1;
      if (i < n + 2 || (n == 1 && i == m)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (!ic.Perform(en, edges[static_cast<std::size_t>(i - 1)], 0, 1e-6) || ic.myNbInnerPoints < 1) continue;
      if (static_cast<int>(records.size()) == kMaxRecordsPerEdge) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                          "[PROCSELFINTER]More than %d self inter point on the same edge,ignoring it.",
                                          kMaxRecordsPerEdge);
        break;
      }
      records.push_back({ic.myInnerPoints[0].Point(), n, i});
      found = true;
    }
    if (records.size() >= 2) {
      // Nearest to the edge's start first; equally near crossings of consecutive edges
      // take the higher edge first. Few records: a plain insertion sort.
      const TPoint2d start = vertex(n)->pt;
      auto before = [&start](const TCrossRecord& a, const TCrossRecord& b) {
        const double da = Distance(a.pt, start);
        const double db = Distance(b.pt, start);
        if (std::fabs(da - db) <= 1e-6 && std::abs(a.i - b.i) == 1) return a.i > b.i;
        return da < db;
      };
      for (std::size_t j = 1; j < records.size(); ++j) {
        for (std::size_t k = j; k > 0 && before(records[k], records[k - 1]); --k) std::swap(records[k], records[k - 1]);
      }
    }
    bool jumped = false;
    for (const TCrossRecord& rec : records) {
      Handle(DVPolyVertex) q = new DVPolyVertex(rec.pt, vertex(n + 1)->arc);
      r.Append(q);
      if (loopIsSmaller(rec.pt, n, rec.i)) {
        n = rec.i;
        jumped = true;
        break;
      }
      r.Clear();
      r.Append(q);
      dropped = true;
      endEdge = rec.i;
    }
    if (!jumped) {
      r.Append(vertex(n + 1));
      ++n;
    }
  }
  if (!found) return 1;
  if (!dropped) r.Append(vertex(count));
  if (halfPerimeter > GetPathLength(r, 1, r.Length(), 1)) {
    CLogger::GetInstance()->WriteLine(
        CLogger::WARNING, "The length of result polygon is less than the min edge length,stop processing self-intersection.");
    return 0;
  }
  list = r;
  list.First()->arc = list.Last()->arc;
  return 1;
}
