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
#include <optional>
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
// Cell size of the repeated-vertex hash, far above the coincidence tolerance: equal
// points lie in one cell unless they sit within kPointBorder of a cell border.
constexpr double kPointCell = 1.0 / 512;
constexpr double kPointBorder = 4 * kCoincide;
// A box that covers more grid cells than this is tested against every other box
// instead of being entered in all of them.
constexpr long kMaxCellsPerBox = 64;
// Vertex count up to which a contour is tested without hash and grid.
constexpr int kSmallContour = 24;

using VertexVector = std::vector<DVPolyVertex>;

struct TCrossRecord {
  TPoint2d pt;
  int n;
  int i;
};

VertexVector ToVector(const DVVertexList& list) {
  VertexVector v;
  v.reserve(static_cast<size_t>(list.Length()));
  for (const DVPolyVertex& h : list) v.push_back(h);
  return v;
}

// How far apart the two points where the circle (o, r) meets the line through a and b
// are; -1 when the line has no direction. Neighbours meet at their joint, so their
// second common point lies this far from it.
double LineMeetSpan(const TPoint2d& o, double r, const TPoint2d& a, const TPoint2d& b) {
  const double len = Distance(a, b);
  if (!(len > kCoincide)) return -1;
  const double h = ((b.x - a.x) * (o.y - a.y) - (b.y - a.y) * (o.x - a.x)) / len;
  return 2 * std::sqrt(std::max(0.0, r * r - h * h));
}

// The same for two circles; -1 for nearly concentric ones.
double CircleMeetSpan(const TPoint2d& o, double r, const TPoint2d& q, double rq) {
  const double dist = Distance(o, q);
  if (!(dist > 1e-3)) return -1;
  const double l = (r * r - rq * rq + dist * dist) / (2 * dist);
  return 2 * std::sqrt(std::max(0.0, r * r - l * l));
}

// The span for an arc or circle and its neighbouring edge; -1 when unknown.
double SecondMeetSpan(const CCircArc& c, const CEdge& other) {
  if (other.IsSegment()) return LineMeetSpan(c.GetCentre(), c.GetRadius(), other.StartPoint(), other.EndPoint());
  const CCircArc* d = other.Circular();
  if (!d) return -1;
  return CircleMeetSpan(c.GetCentre(), c.GetRadius(), d->GetCentre(), d->GetRadius());
}

// Neighbours whose circles and lines meet a second time only near the joint cannot
// cross (the offset's round corners meet their sides tangentially).
bool MeetOnlyAtJoint(double span) { return span >= 0 && std::isfinite(span) && span < kNeighbourGap - 1e-4; }

bool NeighboursCross(const CEdge& first, const CEdge& second) {
  // No need to classify the points of neighbours that meet only at their joint.
  const CCircArc* c1 = first.Circular();
  const CCircArc* c2 = second.Circular();
  if ((c1 || c2) && MeetOnlyAtJoint(c1 ? SecondMeetSpan(*c1, second) : SecondMeetSpan(*c2, first))) return false;
  CInterCurve ic;
  if (!ic.Perform(first, second, 1, 1e-6)) return false;
  return ic.myNbInnerPoints >= 2 &&
         Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap;
}

// ---------------------------------------------------------------------------------
// Repeated vertices

// The cell coordinate as the bits of a whole double: no integer conversion, so huge
// or non-finite coordinates are safe (they simply never match anything close).
uint64_t CellBits(double cell) { return std::bit_cast<uint64_t>(cell + 0.0); }

// A full 64-bit mix (the splitmix64 finaliser): cell bits differ mostly in their high
// bits, and the table takes the low ones.
uint64_t Mix64(uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

uint64_t MixCell(uint64_t x, uint64_t y) { return Mix64(x ^ Mix64(y + 0x9E3779B97F4A7C15ull)); }

/// For each edge a, the edges b > a whose boxes overlap a's (with the margin), in
/// ascending order: items[start[a] .. start[a + 1]).
struct TPartners {
  std::vector<int> start;
  std::vector<int> items;
  struct TRange {
    const int* b;
    const int* e;
    const int* begin() const { return b; }
    const int* end() const { return e; }
  };
  TRange Of(int a) const {
    return {items.data() + start[static_cast<size_t>(a)], items.data() + start[static_cast<size_t>(a) + 1]};
  }
};

// An arc's circle as its edge object sets it up, where that is the given centre and the
// radius to the start: no centre to repair, not a full circle, a valid radius. Other
// arcs take the edge object.
struct TPlainArc {
  TPoint2d o;
  double r = 0;
  bool plain = false;
};

// One edge of the contour by its ends and the arc data of its end vertex.
struct TSpan {
  TPoint2d a, b;
  TArcData arc;
  TPlainArc circle;
};

struct TCellRange {
  int ix0, iy0, ix1, iy1;
};

// Working arrays kept from one call to the next on the same thread. Outlines come by
// the thousand, one after another, and arrays this size fetched afresh each time
// cost a page fault per page. The results handed out live here too: each is read
// before the next call of the same kind.
struct TScratch {
  std::vector<int> earliest, head, next;
  std::vector<uint64_t> cellX, cellY;
  std::vector<uint64_t> pairs, entries;
  std::vector<char> kind;
  std::vector<TCellRange> range;
  std::vector<int> large, wild;
  TPartners partners;
  std::vector<int> sortedPoints, sortedEdges, sortBuffer, runEnds;
  std::vector<double> sortKeys;
  std::vector<TPoint2d> sortedPointValues;
  std::vector<TEdgeBox> sortedBoxes;
  std::vector<TSpan> spans;
  std::vector<CEdge> edges;
  std::vector<char> built;
  std::vector<TEdgeBox> boxes;
};

TScratch& Scratch() {
  thread_local TScratch scratch;
  return scratch;
}

/// For each of the first `count` vertices, the smallest earlier index whose point
/// coincides with it (1e-6), or -1. The points are chained by cell through one open
/// table of chain heads; a slot's cell is that of the point at its head.
const std::vector<int>& EarliestEqualVertices(const VertexVector& v, int count) {
  TScratch& w = Scratch();
  std::vector<int>& earliest = w.earliest;
  earliest.assign(static_cast<size_t>(count), -1);
  std::vector<uint64_t>& cellX = w.cellX;
  std::vector<uint64_t>& cellY = w.cellY;
  cellX.resize(static_cast<size_t>(count));
  cellY.resize(static_cast<size_t>(count));
  size_t slots = 16;
  while (slots < static_cast<size_t>(count) * 2) slots *= 2;
  std::vector<int>& head = w.head;  // last point filed in the slot's cell
  head.assign(slots, -1);
  std::vector<int>& next = w.next;  // earlier point of the same cell
  next.assign(static_cast<size_t>(count), -1);
  auto find = [&](uint64_t x, uint64_t y) {
    size_t at = MixCell(x, y) & (slots - 1);
    while (head[at] >= 0 && (cellX[static_cast<size_t>(head[at])] != x || cellY[static_cast<size_t>(head[at])] != y)) {
      at = (at + 1) & (slots - 1);
    }
    return at;
  };
  for (int i = 0; i < count; ++i) {
    const TPoint2d& p = v[static_cast<size_t>(i)].pt;
    const double cx = std::floor(p.x / kPointCell);
    const double cy = std::floor(p.y / kPointCell);
    // A neighbouring cell can only hold an equal point when this one lies next to
    // the border between them.
    auto reach = [](double v, double cell, double& low, double& high) {
      const double inside = v - cell * kPointCell;
      const bool wild = !(std::fabs(cell) < 1e12);
      low = wild || inside <= kPointBorder ? -1 : 0;
      high = wild || kPointCell - inside <= kPointBorder ? 1 : 0;
    };
    double x0, x1, y0, y1;
    reach(p.x, cx, x0, x1);
    reach(p.y, cy, y0, y1);
    int best = -1;
    for (double dx = x0; dx <= x1; ++dx) {
      for (double dy = y0; dy <= y1; ++dy) {
        for (int k = head[find(CellBits(cx + dx), CellBits(cy + dy))]; k >= 0; k = next[static_cast<size_t>(k)]) {
          if (best >= 0 && k >= best) continue;
          const TPoint2d& q = v[static_cast<size_t>(k)].pt;
          if (std::fabs(q.x - p.x) <= kCoincide && std::fabs(q.y - p.y) <= kCoincide && IsSamePoint(p, q)) best = k;
        }
      }
    }
    earliest[static_cast<size_t>(i)] = best;
    cellX[static_cast<size_t>(i)] = CellBits(cx);
    cellY[static_cast<size_t>(i)] = CellBits(cy);
    const size_t own = find(CellBits(cx), CellBits(cy));
    next[static_cast<size_t>(i)] = head[own];
    head[own] = i;
  }
  return earliest;
}

// ---------------------------------------------------------------------------------
// Edge pairs whose boxes overlap

// The box of the edge itself: for an arc only the part of its circle it sweeps, not
// the whole circle. Path outlines carry a small arc at every outer corner, whose
// circle is the aperture's and would meet dozens of neighbouring edges. Points on
// both of two edges lie in both of these boxes, so no crossing is lost.
TEdgeBox TightBox(const CEdge& e) {
  const CCircArc* c = e.Circular();
  if (!c || !e.m_pArc || !e.IsValid()) return TEdgeBox::Of(e);
  const TPoint2d o = c->GetCentre();
  const double r = c->GetRadius();
  const TPoint2d a = e.StartPoint();
  const TPoint2d b = e.EndPoint();
  TEdgeBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const double start = std::atan2(a.y - o.y, a.x - o.x);
  const double sweep = c->GetSweep();
  if (!std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(r)) return TEdgeBox::Of(e);
  const bool ccw = c->GetSense() == SENSE_CCW;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double angle = quarter * kPi / 2;
    double along = ccw ? angle - start : start - angle;
    along = std::fmod(along, kTwoPi);
    if (along < 0) along += kTwoPi;
    if (along > sweep) continue;
    const double x = o.x + r * std::cos(angle), y = o.y + r * std::sin(angle);
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
  }
  return box;
}

TPlainArc PlainArc(const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
  if (arc.nSense == SENSE_LINE || IsSamePoint(a, b, kVertexSnap)) return {};
  const TPoint2d o = arc.Centre();
  // Plain roots for hypot: the radius is then off by a few units in the last place, and
  // the arc counts as plain only where its radii clear both limits by far more.
  const double rs = std::sqrt((a.x - o.x) * (a.x - o.x) + (a.y - o.y) * (a.y - o.y));
  const double re = std::sqrt((b.x - o.x) * (b.x - o.x) + (b.y - o.y) * (b.y - o.y));
  if (!(rs > 2e-6 && rs < 1e100) || !(std::fabs(rs - re) < kVertexSnap - 1e-12 * (rs + re))) return {};
  return {o, rs, true};
}

// The quarter of the plane the direction (x, y) lies in: quarter k starts at its axis
// direction (+x, +y, -x, -y for k = 0 .. 3), takes it and runs to the next. -1 for a
// zero or not-a-number direction.
int Quarter(double x, double y) {
  if (x > 0 && y >= 0) return 0;
  if (x <= 0 && y > 0) return 1;
  if (x < 0 && y <= 0) return 2;
  if (x >= 0 && y < 0) return 3;
  return -1;
}

// TightBox of a plain arc from a to b: the ends, and the circle's extreme point in each
// axis direction the arc passes, told by the quarters of its ends (a direction within
// rounding of an end may be taken; its point then lies within rounding of that end).
// Empty where the sweep is too near none or a full turn to tell.
std::optional<TEdgeBox> PlainArcBox(const TPoint2d& a, const TPoint2d& b, const TPlainArc& c, bool ccw) {
  // Read counter-clockwise: a clockwise arc from a to b is the counter-clockwise one from b to a.
  const TPoint2d& from = ccw ? a : b;
  const TPoint2d& to = ccw ? b : a;
  const double ux = from.x - c.o.x, uy = from.y - c.o.y;
  const double vx = to.x - c.o.x, vy = to.y - c.o.y;
  const int qu = Quarter(ux, uy), qv = Quarter(vx, vy);
  if (qu < 0 || qv < 0) return std::nullopt;
  int passed = (qv - qu + 4) % 4;  // axis directions passed after the start's quarter
  if (qu == qv) {
    // Both ends in one quarter: a short arc passes no axis, one that turns nearly all
    // the way round passes all four.
    const double cross = ux * vy - uy * vx;
    if (!(std::fabs(cross) > 1e-9 * (std::fabs(ux) + std::fabs(uy)) * (std::fabs(vx) + std::fabs(vy)))) return std::nullopt;
    passed = cross > 0 ? 0 : 4;
  }
  TEdgeBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  for (int step = 1; step <= passed; ++step) {
    switch ((qu + step) % 4) {
      case 0: box.maxX = std::max(box.maxX, c.o.x + c.r); break;
      case 1: box.maxY = std::max(box.maxY, c.o.y + c.r); break;
      case 2: box.minX = std::min(box.minX, c.o.x - c.r); break;
      default: box.minY = std::min(box.minY, c.o.y - c.r); break;
    }
  }
  return box;
}

bool IsFiniteBox(const TEdgeBox& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
}

/// For each edge a, the edges b > a whose boxes overlap a's (with the margin), in
/// ascending order: exactly the pairs a test of every pair would keep.
const TPartners& OverlappingPairs(const std::vector<TEdgeBox>& boxes, double margin) {
  const int m = static_cast<int>(boxes.size());
  TScratch& w = Scratch();
  // Pairs packed as (lower << 32 | higher), so sorting them sorts by edge, then partner.
  std::vector<uint64_t>& pairs = w.pairs;
  pairs.clear();
  auto emit = [&pairs](int a, int b) {
    pairs.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | static_cast<uint32_t>(std::max(a, b)));
  };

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
  double cell = side / perAxis;
  if (finite && std::isfinite(sizeSum / finite) && sizeSum / finite > cell) cell = sizeSum / finite;
  if (!(cell > 0)) cell = 1;  // every box at one point
  // Spans beyond the range of doubles leave no grid: every box then meets every box.
  const bool usable = std::isfinite(side) && std::isfinite(cell);
  const long nx = usable ? std::clamp(static_cast<long>((x1 - x0) / cell) + 1, 1L, static_cast<long>(perAxis) + 1) : 1;
  const long ny = usable ? std::clamp(static_cast<long>((y1 - y0) / cell) + 1, 1L, static_cast<long>(perAxis) + 1) : 1;
  auto cellOf = [cell](double v, double origin, long n) {
    return std::clamp(static_cast<long>(std::floor((v - origin) / cell)), 0L, n - 1);
  };

  enum Kind : char { kGrid, kLarge, kWild };
  std::vector<char>& kind = w.kind;
  kind.assign(static_cast<size_t>(m), kGrid);
  std::vector<TCellRange>& range = w.range;
  range.resize(static_cast<size_t>(m));
  std::vector<int>& large = w.large;
  std::vector<int>& wild = w.wild;
  large.clear();
  wild.clear();
  // (cell, edge) for every cell an edge covers, sorted: the edges of one cell follow
  // each other in ascending order. Only cells that hold edges cost anything.
  std::vector<uint64_t>& entries = w.entries;  // cell << 32 | edge
  entries.clear();
  for (int a = 0; a < m; ++a) {
    const TEdgeBox& b = boxes[static_cast<size_t>(a)];
    if (!IsFiniteBox(b)) {
      kind[static_cast<size_t>(a)] = kWild;
      wild.push_back(a);
      continue;
    }
    if (!usable) {
      kind[static_cast<size_t>(a)] = kLarge;
      large.push_back(a);
      continue;
    }
    TCellRange& r = range[static_cast<size_t>(a)];
    r = {static_cast<int>(cellOf(b.minX - margin, x0, nx)), static_cast<int>(cellOf(b.minY - margin, y0, ny)),
         static_cast<int>(cellOf(b.maxX + margin, x0, nx)), static_cast<int>(cellOf(b.maxY + margin, y0, ny))};
    if (static_cast<long>(r.ix1 - r.ix0 + 1) * (r.iy1 - r.iy0 + 1) > kMaxCellsPerBox) {
      kind[static_cast<size_t>(a)] = kLarge;
      large.push_back(a);
      continue;
    }
    for (long iy = r.iy0; iy <= r.iy1; ++iy)
      for (long ix = r.ix0; ix <= r.ix1; ++ix) entries.push_back(static_cast<uint64_t>(iy * nx + ix) << 32 | static_cast<uint32_t>(a));
  }
  std::sort(entries.begin(), entries.end());
  // A pair shares several cells; it is taken only in the first of them, the one at
  // the lower-left corner of the overlap of its two cell ranges.
  for (size_t first = 0; first < entries.size();) {
    size_t last = first;
    const uint64_t cellIndex = entries[first] >> 32;
    while (last < entries.size() && entries[last] >> 32 == cellIndex) ++last;
    const long ix = static_cast<long>(cellIndex) % nx;
    const long iy = static_cast<long>(cellIndex) / nx;
    for (size_t p = first; p < last; ++p) {
      const int a = static_cast<int>(entries[p] & 0xFFFFFFFFu);
      const TCellRange& ra = range[static_cast<size_t>(a)];
      for (size_t q = p + 1; q < last; ++q) {
        const int b = static_cast<int>(entries[q] & 0xFFFFFFFFu);
        const TCellRange& rb = range[static_cast<size_t>(b)];
        if (std::max(ra.ix0, rb.ix0) != ix || std::max(ra.iy0, rb.iy0) != iy) continue;
        if (boxes[static_cast<size_t>(a)].Overlaps(boxes[static_cast<size_t>(b)], margin)) emit(a, b);
      }
    }
    first = last;
  }
  // Boxes too big for the grid, and boxes with non-finite corners, meet every box.
  for (int a : large) {
    for (int b = 0; b < m; ++b) {
      const char kb = kind[static_cast<size_t>(b)];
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
  std::sort(pairs.begin(), pairs.end());
  TPartners& partners = w.partners;
  partners.start.assign(static_cast<size_t>(m) + 1, 0);
  partners.items.clear();
  for (uint64_t pair : pairs) {
    ++partners.start[static_cast<size_t>(pair >> 32) + 1];
    partners.items.push_back(static_cast<int>(pair & 0xFFFFFFFFu));
  }
  for (size_t a = 0; a < static_cast<size_t>(m); ++a) partners.start[a + 1] += partners.start[a];
  return partners;
}

// ---------------------------------------------------------------------------------
// Removal steps

/// Splits arcs that cross the edge before or after them a second time; returns the
/// new vertex order (the same vertices, plus one new vertex per split).
VertexVector SplitArcsCrossingNeighbours(const VertexVector& v) {
  const size_t count = v.size();
  // A split at the first vertex goes just before the last one, which closes the
  // contour at the first vertex's point; the scan then meets it like any other.
  auto findSplit = [](const DVPolyVertex& prev, const DVPolyVertex& cur,
                      const DVPolyVertex& next) -> std::optional<DVPolyVertex> {
    if (!cur.IsArc() && !next.IsArc()) return std::nullopt;
    const CEdge e1 = CEdge::FromVertexArc(prev.pt, cur.pt, cur.arc);
    const CEdge e2 = CEdge::FromVertexArc(cur.pt, next.pt, next.arc);
    CInterCurve ic;
    if (!ic.Perform(e1, e2, 1, 1e-6) || ic.myNbInnerPoints != 2 ||
        Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) <= kNeighbourGap) {
      return std::nullopt;
    }
    CLogger::GetInstance()->Write(CLogger::INFO, "LSIP Found.");
    const TPoint2d a = ic.myInnerPoints[0].Point();
    const TPoint2d b = ic.myInnerPoints[1].Point();
    const TPoint2d q = Distance(b, cur.pt) > Distance(a, cur.pt) ? b : a;
    const TPoint2d mid = CEdge::FromVertexArc(q, cur.pt, cur.arc).GetMidPoint();
    return DVPolyVertex(mid, cur.arc);
  };

  VertexVector out;
  out.reserve(count + 8);
  const std::optional<DVPolyVertex> beforeLast = findSplit(v[count - 2], v[0], v[1]);
  out.push_back(v[0]);
  // The vertices still to scan, in order; the last vertex closes and is never scanned.
  VertexVector rest(v.begin() + 1, v.end() - 1);
  if (beforeLast) rest.push_back(*beforeLast);
  rest.push_back(v[count - 1]);
  for (size_t k = 0; k + 1 < rest.size(); ++k) {
    const std::optional<DVPolyVertex> split = findSplit(out.back(), rest[k], rest[k + 1]);
    if (split) out.push_back(*split);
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
  for (size_t k = 0; k + 1 < v.size(); ++k) s.prefix[k + 1] = s.prefix[k] + Distance(v[k].pt, v[k + 1].pt);
  return s;
}


// Sorts the indices 0 .. n-1 by their keys. A contour's vertices and edges come as a few
// runs that rise or fall in x (a convex contour as two or three), so the runs are found
// and merged in linear time; contours of many short runs go to std::sort. Equal keys may
// come in any order, which no sweep below depends on.
template <class Key>
void SortByKey(std::vector<int>& order, std::vector<int>& buffer, int n, const Key& key) {
  order.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  auto less = [&key](int a, int b) { return key(a) < key(b); };
  std::vector<int>& runEnds = Scratch().runEnds;
  runEnds.clear();
  constexpr size_t kMaxRuns = 16;
  for (int i = 0; i < n;) {
    int j = i + 1;
    if (j < n && key(j) < key(i)) {
      while (j < n && key(j) < key(j - 1)) ++j;
      std::reverse(order.begin() + i, order.begin() + j);
    } else {
      while (j < n && !(key(j) < key(j - 1))) ++j;
    }
    runEnds.push_back(j);
    i = j;
    if (runEnds.size() > kMaxRuns) {
      std::sort(order.begin(), order.end(), less);
      return;
    }
  }
  buffer.resize(static_cast<size_t>(n));
  while (runEnds.size() > 1) {
    size_t kept = 0;
    int from = 0;
    for (size_t r = 0; r < runEnds.size(); r += 2) {
      const int mid = runEnds[r];
      const int to = r + 1 < runEnds.size() ? runEnds[r + 1] : mid;
      std::merge(order.begin() + from, order.begin() + mid, order.begin() + mid, order.begin() + to, buffer.begin() + from, less);
      runEnds[kept++] = to;
      from = to;
    }
    runEnds.resize(kept);
    order.swap(buffer);
  }
}

// Whether two of the first `count` points coincide, by a sweep over the points sorted
// in x: only points within the coincidence tolerance in x are compared. Empty when
// the sweep meets long runs of points level in x (a finely cut vertical edge), where
// the hash of EarliestEqualVertices is cheaper, or a coordinate that is not a number.
std::optional<bool> SweepEqualPoints(const DVVertexList& list, int count) {
  TScratch& w = Scratch();
  std::vector<double>& xs = w.sortKeys;
  xs.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    xs[static_cast<size_t>(i)] = list.Point(i + 1).x;
    if (!std::isfinite(xs[static_cast<size_t>(i)])) return std::nullopt;
  }
  std::vector<int>& order = w.sortedPoints;
  SortByKey(order, w.sortBuffer, count, [&xs](int i) { return xs[static_cast<size_t>(i)]; });
  // The points in sweep order, so that the inner loop reads one array front to back.
  std::vector<TPoint2d>& sorted = w.sortedPointValues;
  sorted.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) sorted[static_cast<size_t>(i)] = list.Point(order[static_cast<size_t>(i)] + 1);
  const TPoint2d* pts = sorted.data();
  long budget = 8L * count + 64;
  for (int i = 0; i < count; ++i) {
    const TPoint2d& p = pts[i];
    for (int j = i + 1; j < count && pts[j].x - p.x <= kCoincide; ++j) {
      if (--budget < 0) return std::nullopt;
      const TPoint2d& q = pts[j];
      if (std::fabs(q.y - p.y) <= kCoincide && IsSamePoint(p, q)) return true;
    }
  }
  return false;
}

// Whether two edges that are not neighbours cross: the pairs whose boxes overlap are
// found by a sweep over the boxes sorted by their low x,
// the same pairs the grid of OverlappingPairs finds, each tested lower edge first as
// there. Empty when the boxes overlap in x so much that the grid is cheaper.
template <class Cross>
std::optional<bool> SweepCrossingPairs(const std::vector<TEdgeBox>& boxes, Cross&& cross) {
  const int m = static_cast<int>(boxes.size());
  for (int i = 0; i < m; ++i) {
    if (!IsFiniteBox(boxes[static_cast<size_t>(i)])) return std::nullopt;
  }
  TScratch& w = Scratch();
  std::vector<int>& order = w.sortedEdges;
  SortByKey(order, w.sortBuffer, m, [&boxes](int i) { return boxes[static_cast<size_t>(i)].minX; });
  // The boxes in sweep order, so that the inner loop reads one array front to back.
  std::vector<TEdgeBox>& sorted = w.sortedBoxes;
  sorted.resize(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) sorted[static_cast<size_t>(i)] = boxes[static_cast<size_t>(order[static_cast<size_t>(i)])];
  const TEdgeBox* box = sorted.data();
  const int* id = order.data();
  long budget = 16L * m + 256;
  for (int i = 0; i < m; ++i) {
    const int a = id[i];
    const TEdgeBox& ba = box[i];
    const double reach = ba.maxX + kBoxMargin;
    for (int j = i + 1; j < m; ++j) {
      const int b = id[j];
      const TEdgeBox& bb = box[j];
      if (bb.minX > reach) break;
      if (--budget < 0) return std::nullopt;
      const int t = std::min(a, b), l = std::max(a, b);
      if (l == t + 1 || (t == 0 && l == m - 1)) continue;
      if (ba.Overlaps(bb, kBoxMargin) && cross(t, l)) return true;
    }
  }
  return false;
}
}  // namespace

int HasSelfIntersection(const DVVertexList& list) {
  const int count = list.Length();
  if (count <= 3) return 0;
  // Small contours, the most common ones, are tested pair by pair: below this size
  // the hash and the grid cost more than the pairs they spare.
  const bool small = count <= kSmallContour;
  VertexVector v;
  if (small) {
    for (int i = 1; i < count - 1; ++i) {
      const TPoint2d& p = list.Point(i + 1);
      for (int k = 0; k < i; ++k) {
        const TPoint2d& q = list.Point(k + 1);
        if (std::fabs(q.x - p.x) <= kCoincide && std::fabs(q.y - p.y) <= kCoincide && IsSamePoint(p, q)) return 1;
      }
    }
  } else if (const std::optional<bool> equal = SweepEqualPoints(list, count - 1)) {
    if (*equal) return 1;
  } else {
    v = ToVector(list);
    const std::vector<int>& earliest = EarliestEqualVertices(v, count - 1);
    for (int k : earliest) {
      if (k >= 0) return 1;
    }
  }
  // The edges, built only when a pair test needs them: most never meet another edge's
  // box, whose box is that of their ends or their arc's, and a round join's neighbour
  // test is answered from its circle.
  TScratch& w = Scratch();
  std::vector<TSpan>& spans = w.spans;
  spans.clear();
  auto addEdge = [&spans](const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
    if (!IsSamePoint(a, b)) spans.push_back({a, b, arc, PlainArc(a, b, arc)});
  };
  addEdge(list.Point(count - 1), list.First().pt, list.Last().arc);
  for (int i = 2; i < count; ++i) addEdge(list.Point(i - 1), list.Point(i), list.Arc(i));
  const int m = static_cast<int>(spans.size());
  std::vector<CEdge>& edges = w.edges;
  // Edges left from an earlier contour are only ever replaced: `built` says which are this one's.
  if (edges.size() < static_cast<size_t>(m)) edges.resize(static_cast<size_t>(m));
  std::vector<char>& built = w.built;
  built.assign(static_cast<size_t>(m), 0);
  auto straight = [&spans](int k) { return spans[static_cast<size_t>(k)].arc.nSense == SENSE_LINE; };
  auto edgeAt = [&](int k) -> const CEdge& {
    if (!built[static_cast<size_t>(k)]) {
      const TSpan& s = spans[static_cast<size_t>(k)];
      edges[static_cast<size_t>(k)] = CEdge::FromVertexArc(s.a, s.b, s.arc);
      built[static_cast<size_t>(k)] = 1;
    }
    return edges[static_cast<size_t>(k)];
  };

  // NeighboursCross's first answer, from the plain circles and lines alone.
  auto meetOnlyAtJoint = [&spans](int a, int b) {
    const TSpan& first = spans[static_cast<size_t>(a)];
    const TSpan& second = spans[static_cast<size_t>(b)];
    const bool firstArc = first.arc.nSense != SENSE_LINE;
    const TSpan& arc = firstArc ? first : second;
    const TSpan& other = firstArc ? second : first;
    if (!arc.circle.plain || (other.arc.nSense != SENSE_LINE && !other.circle.plain)) return false;
    // The radius the arc object would have: the root of hypot, not the plain one.
    auto radius = [](const TSpan& s) { return Distance(s.a, s.circle.o); };
    if (other.arc.nSense != SENSE_LINE) {
      return MeetOnlyAtJoint(CircleMeetSpan(arc.circle.o, radius(arc), other.circle.o, radius(other)));
    }
    // A round join meets its sides tangentially, far inside the limit: the plain
    // radius and length settle it where the span clears the limit by more than their
    // rounding can move it (well under 1e-6 of the radius).
    // With h = cross / len the line's distance from the centre, span < limit is
    // r² - h² < (limit / 2)², taken times len² to need neither root nor division.
    const TPoint2d& p = other.a;
    const TPoint2d& q = other.b;
    const double len2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    const double r = arc.circle.r;
    const double half = (kNeighbourGap - 1e-4 - 1e-6 * r - 1e-12) / 2;
    if (len2 > 4 * kCoincide * kCoincide && len2 < 1e100 && half > 0) {
      const double cross = (q.x - p.x) * (arc.circle.o.y - p.y) - (q.y - p.y) * (arc.circle.o.x - p.x);
      if (r * r * len2 - cross * cross < half * half * len2) return true;
    }
    return MeetOnlyAtJoint(LineMeetSpan(arc.circle.o, radius(arc), p, q));
  };
  // Two segments meet at most once, so only neighbours with an arc can cross.
  auto neighboursCross = [&](int a, int b) {
    return !(straight(a) && straight(b)) && !meetOnlyAtJoint(a, b) && NeighboursCross(edgeAt(a), edgeAt(b));
  };
  for (int t = 0; t + 1 < m; ++t) {
    if (neighboursCross(t, t + 1)) return 1;
  }
  // The closing neighbours: the last edge ends where the first starts.
  if (m > 2 && neighboursCross(m - 1, 0)) return 1;

  // Any box that holds its edge gives the same answer: the tight one only spares
  // intersections on large outlines, and costs more than it spares on small ones.
  std::vector<TEdgeBox>& boxes = w.boxes;
  boxes.clear();
  for (int k = 0; k < m; ++k) {
    const TSpan& s = spans[static_cast<size_t>(k)];
    if (straight(k)) {
      boxes.push_back({std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)});
    } else if (small) {
      const TPlainArc& c = s.circle;
      boxes.push_back(c.plain ? TEdgeBox{c.o.x - c.r, c.o.y - c.r, c.o.x + c.r, c.o.y + c.r} : TEdgeBox::Of(edgeAt(k)));
    } else {
      std::optional<TEdgeBox> box;
      if (s.circle.plain) box = PlainArcBox(s.a, s.b, s.circle, s.arc.nSense != SENSE_CW);
      boxes.push_back(box && IsFiniteBox(*box) ? *box : TightBox(edgeAt(k)));
    }
  }
  auto cross = [&](int t, int l) {
    CInterCurve ic;
    ic.myLog = 0;
    if (straight(t) && straight(l)) {
      const TSpan& u = spans[static_cast<size_t>(t)];
      const TSpan& v = spans[static_cast<size_t>(l)];
      if (ic.PerformSegments(u.a, u.b, v.a, v.b, 1e-6)) return ic.myNbInnerPoints >= 1;
    }
    return ic.Perform(edgeAt(t), edgeAt(l), 0, 1e-6) && ic.myNbInnerPoints >= 1;
  };
  if (small) {
    for (int t = 0; t < m; ++t) {
      for (int l = t + 2; l < m; ++l) {
        if (t == 0 && l == m - 1) continue;
        if (boxes[static_cast<size_t>(t)].Overlaps(boxes[static_cast<size_t>(l)], kBoxMargin) && cross(t, l)) return 1;
      }
    }
    return 0;
  }
  if (const std::optional<bool> crossing = SweepCrossingPairs(boxes, cross)) return *crossing ? 1 : 0;
  const TPartners& partners = OverlappingPairs(boxes, kBoxMargin);
  for (int t = 0; t < m; ++t) {
    for (int l : partners.Of(t)) {
      if (l == t + 1 || (t == 0 && l == m - 1)) continue;
      if (cross(t, l)) return 1;
    }
  }
  return 0;
}

int DVDrill::ProcessSelfIntersections(DVVertexList& list) {
  if (list.Length() <= 3) return 1;
  list.SetArc(1, list.Arc(list.Length()));

  // Repeated vertices.
  {
    const int count = list.Length();
    const std::vector<int>& earliest = EarliestEqualVertices(ToVector(list), count - 1);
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
    for (const DVPolyVertex& h : v) list.Append(h);
  }

  // Vertices and edges are 1-based below, as in the list: vertex k is v[k - 1] and
  // edge k (k = 1 .. m) runs from vertex k to vertex k + 1.
  const int count = static_cast<int>(v.size());
  const int m = count - 1;
  auto vertex = [&v](int k) -> const DVPolyVertex& { return v[static_cast<size_t>(k - 1)]; };
  std::vector<CEdge> edges;
  std::vector<TEdgeBox> boxes;
  edges.reserve(static_cast<std::size_t>(m));
  for (int k = 1; k <= m; ++k) {
    edges.push_back(CEdge::FromVertexArc(vertex(k).pt, vertex(k + 1).pt, vertex(k + 1).arc));
    boxes.push_back(TightBox(edges.back()));
  }
  const TPartners& partners = OverlappingPairs(boxes, kBoxMargin);
  const double halfPerimeter = GetPathLength(list, 1, count, 1) / 2;
  const TChordSums chords = ChordSums(v);
  // The length of the loop Q, vertex n + 1 .. vertex i, Q. The running sums decide at
  // once unless the loop is within rounding of half the perimeter; then it is summed
  // edge by edge, so a tie (two equal lobes) is decided as the plain sum decides it.
  auto loopIsSmaller = [&](const TPoint2d& q, int n, int i) {
    const double tail = Distance(q, vertex(n + 1).pt) + Distance(q, vertex(i).pt);
    const double quick = chords.Between(n, i - 1) + tail;
    const double slack = 1e-9 * (chords.prefix.back() + 1.0);
    if (quick < halfPerimeter - slack) return true;
    if (quick > halfPerimeter + slack) return false;
    const double loop = GetPathLength(list, n + 1, i, 1) + Distance(q, vertex(n + 1).pt) + Distance(q, vertex(i).pt);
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
        r.Append(DVPolyVertex(r.First().pt, vertex(n + 1).arc));
        break;
      }
      if (n > endEdge) {
        CLogger::GetInstance()->Write(CLogger::INFO, "Arrive at the first dropped small polygon,stop proc self intersection.");
        break;
      }
    }
    records.clear();
    const CEdge& en = edges[static_cast<std::size_t>(n - 1)];
    for (int partner : partners.Of(n - 1)) {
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
      const TPoint2d start = vertex(n).pt;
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
      const DVPolyVertex q(rec.pt, vertex(n + 1).arc);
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
  // The result's vertices move over; no copy.
  list.Clear();
  list.Append(r);
  list.SetArc(1, list.Arc(list.Length()));
  return 1;
}
