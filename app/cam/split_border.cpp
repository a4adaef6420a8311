// Breaking contours on the block grid and tidying the pieces: flattened to chords, cut
// on the block borders, slivers merged into the neighbour that continues them, pieces
// of one layer joined again, open ends lengthened into the neighbour by the overlap.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cam/arc.h"
#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"
#include "app/cam/segment.h"
#include "app/cam/split_block.h"
#include "app/cam/split_end_index.h"
#include "app/cam/worker_pool.h"

namespace {

enum EPointClass { PT_IN, PT_ON, PT_OUT };

// Runs of contours each thread takes on average when contours are followed over the
// blocks: enough that a slow thread's share is taken up by the others.
constexpr std::size_t kRunsPerThread = 8;

EPointClass Classify(const TPoint2d& p, const TBoundRect& b, double t) {
  const bool onX = (std::fabs(p.x - b.fMinX) <= t || std::fabs(p.x - b.fMaxX) <= t) && p.y >= b.fMinY - t &&
                   p.y <= b.fMaxY + t;
  const bool onY = (std::fabs(p.y - b.fMinY) <= t || std::fabs(p.y - b.fMaxY) <= t) && p.x >= b.fMinX - t &&
                   p.x <= b.fMaxX + t;
  if (onX || onY) return PT_ON;
  if (p.x > b.fMinX + t && p.x < b.fMaxX - t && p.y > b.fMinY + t && p.y < b.fMaxY - t) return PT_IN;
  return PT_OUT;
}

// The crossings of the straight segment P→Q with the rectangle, in their order along it.
// Reads its arguments only, so any thread may ask.
std::vector<TPoint2d> SegmentCrossings(const TPoint2d& p, const TPoint2d& q, const TBoundRect& b) {
  DVVertexList rect, segment;
  rect.Reserve(5);
  for (const TPoint2d& c : {TPoint2d{b.fMinX, b.fMaxY}, TPoint2d{b.fMaxX, b.fMaxY}, TPoint2d{b.fMaxX, b.fMinY},
                            TPoint2d{b.fMinX, b.fMinY}, TPoint2d{b.fMinX, b.fMaxY}}) {
    rect.Append(DVPolyVertex(c));
  }
  segment.Reserve(2);
  segment.Append(DVPolyVertex(p));
  segment.Append(DVPolyVertex(q));
  CPolyBoolCalc calc(std::move(rect), segment, CPolyBoolCalc::TBorrowSecond{});
  CInterPointList found;
  calc.FindInterPoints(found);
  std::vector<TPoint2d> points;
  for (const CInterPoint& x : found) points.push_back(x.Point());
  return points;
}

// Whether the segment P→Q keeps clear of the rectangle by more than the reach within
// which the crossing search pairs edges (1e-3), so that it finds nothing: most segments
// of a contour lie far from a given block. Not-a-number coordinates are never clear.
bool ClearOf(const TPoint2d& p, const TPoint2d& q, const TBoundRect& b) {
  constexpr double kClear = 2e-3;
  return (p.x < b.fMinX - kClear && q.x < b.fMinX - kClear) || (p.x > b.fMaxX + kClear && q.x > b.fMaxX + kClear) ||
         (p.y < b.fMinY - kClear && q.y < b.fMinY - kClear) || (p.y > b.fMaxY + kClear && q.y > b.fMaxY + kClear);
}

// A piece being collected: straight points, a repeat of the last point (1e-6) dropped.
struct TBorderPiece {
  std::vector<TPoint2d> points;
  void Add(const TPoint2d& p) {
    if (points.empty() || !IsSamePoint(points.back(), p)) points.push_back(p);
  }
};

// The list with its arcs replaced by chords, point after point to `add`.
template <typename TAdd>
void FlattenVertices(const DVVertexList& list, double ct, TAdd add) {
  for (int j = 1; j <= list.Length(); ++j) {
    const DVPolyVertex& v = list.Value(j);
    if (j == 1 || !v.IsArc()) {
      add(v.pt);
      continue;
    }
    const TPoint2d prev = list.Point(j - 1);
    const TPoint2d c = v.arc.Centre();
    const double r = Distance(v.pt, c);
    double sweep = CArc(prev, v.pt, v.arc).GetSweep();
    if (std::fabs(sweep) <= 1e-6 && list.Length() == 2) sweep = kTwoPi;
    // The chord's sagitta stays within the tolerance; a radius below it needs one chord.
    const double ratio = r > 0 ? std::max(-1.0, std::min(1.0, (r - ct) / r)) : -1.0;
    const double delta = std::acos(ratio);
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * delta))));
    const double turn = v.arc.nSense == SENSE_CCW ? 1.0 : -1.0;
    const double a0 = std::atan2(prev.y - c.y, prev.x - c.x);
    const double rp = Distance(prev, c);
    for (int k = 1; k < n; ++k) {
      const double a = a0 + turn * k * sweep / n;
      add({c.x + rp * std::cos(a), c.y + rp * std::sin(a)});
    }
    add(v.pt);  // the last chord ends on the vertex itself, not near it
  }
}

bool IsOpen(const Handle(DVDrill)& d) { return !d->IsClosed(); }

// The runs of a straight list inside and outside the rectangle, in the order they
// are collected (a run may hold a single point); `tests` counts the segments whose
// crossings were sought.
void BreakListOnRect(const DVVertexList& list, const TBoundRect& b, double t, std::vector<TBorderPiece>& in,
                     std::vector<TBorderPiece>& out, std::size_t& tests) {
  TBorderPiece cur;
  bool has = false;
  bool isInside = false;
  auto start = [&](const TPoint2d& p) {
    cur = TBorderPiece{};
    cur.Add(p);
    has = true;
  };
  auto startWith = [&](const TPoint2d& p, const TPoint2d& q) {
    start(p);
    cur.Add(q);
  };
  auto twoPoints = [](const TPoint2d& p, const TPoint2d& q) {
    TBorderPiece piece;
    piece.Add(p);
    piece.Add(q);
    return piece;
  };
  for (int i = 2; i <= list.Length(); ++i) {
    const TPoint2d p = list.Point(i - 1);
    const TPoint2d q = list.Point(i);
    const EPointClass cp = Classify(p, b, t);
    const EPointClass cq = Classify(q, b, t);
    if (cp != PT_OUT && cq != PT_OUT) {
      if (!has) start(p);
      if (!isInside) {
        if (cur.points.size() > 1) out.push_back(cur);
        start(p);
      }
      cur.Add(q);
      isInside = true;
      continue;
    }
    std::vector<TPoint2d> x = ClearOf(p, q, b) ? std::vector<TPoint2d>() : SegmentCrossings(p, q, b);
    ++tests;
    if (!has) start(p);
    if ((cp == PT_IN && cq == PT_OUT) || (cp == PT_OUT && cq == PT_IN)) {
      // An IN to OUT segment always crosses; a miss in doubles takes the far end.
      const TPoint2d x1 = x.empty() ? q : x.front();
      cur.Add(x1);
      (cp == PT_IN ? in : out).push_back(cur);
      startWith(x1, q);
      isInside = cp == PT_OUT;
      continue;
    }
    const std::size_t n = x.size();
    if (n >= 2 && Distance(x[1], p) < Distance(x[0], p)) std::reverse(x.begin(), x.end());
    if (cp == PT_ON) {  // ON to OUT
      if (isInside) {
        for (const TPoint2d& xp : x) cur.Add(xp);
        if (cur.points.size() > 1) in.push_back(cur);
        startWith(n ? x.back() : p, q);
      } else if (n == 0) {
        cur.Add(q);
      } else {
        if (cur.points.size() > 1) out.push_back(cur);
        in.push_back(twoPoints(p, x.back()));
        startWith(x.back(), q);
      }
      isInside = false;
    } else if (cq == PT_ON) {  // OUT to ON
      if (n == 0) {
        cur.Add(q);
        isInside = false;
      } else {
        cur.Add(x[0]);
        out.push_back(cur);
        startWith(x[0], n == 1 ? q : x[1]);
        isInside = true;
      }
    } else {  // OUT to OUT
      if (n <= 1) {
        cur.Add(q);
      } else {
        cur.Add(x[0]);
        out.push_back(cur);
        in.push_back(twoPoints(x[0], x[1]));
        startWith(x[1], q);
      }
      isInside = false;
    }
  }
  if (has && cur.points.size() > 1) {
    if (isInside) in.push_back(cur);
    else if (!in.empty()) out.push_back(cur);
  }
}

// The rectangle a contour with outline rectangle d is tested with: a flat one is
// widened by half the overlap.
TBoundRect ReachOf(TBoundRect d, double t, double overlap) {
  if (d.fMaxY - d.fMinY <= t) d.fMinY -= overlap / 2, d.fMaxY += overlap / 2;
  if (d.fMaxX - d.fMinX <= t) d.fMinX -= overlap / 2, d.fMaxX += overlap / 2;
  return d;
}

bool Reaches(const TBoundRect& d, const TBoundRect& b) {
  return !(d.fMinX > b.fMaxX + 5e-4 || d.fMaxX < b.fMinX - 5e-4 || d.fMinY > b.fMaxY + 5e-4 ||
           d.fMaxY < b.fMinY - 5e-4);
}

// False only when no end of an open contour lies within t of an end of another;
// vertices(item) is the list of an item.
template <typename TVertices>
bool EndsMayMeet(TVertices vertices, const std::vector<int>& open, double t) {
  std::vector<split_index::TItemPoint> ends;
  ends.reserve(2 * open.size());
  for (std::size_t i = 0; i < open.size(); ++i) {
    const DVVertexList& v = vertices(open[i]);
    if (v.IsEmpty()) continue;
    const TPoint2d first = v.First().pt, last = v.Last().pt;
    ends.push_back({first.x, first.y, static_cast<int>(i)});
    ends.push_back({last.x, last.y, static_cast<int>(i)});
  }
  return split_index::PointsMayMeet(ends, t);
}

// Whether the list holds exactly these contours, in this order.
bool IsSameList(const DVContourList& list, const std::vector<Handle(DVDrill)>& drills) {
  if (static_cast<std::size_t>(list.Length()) != drills.size()) return false;
  std::size_t i = 0;
  for (const Handle(GxEntity)& e : list) {
    if (e.get() != drills[i++].get()) return false;
  }
  return true;
}

bool AllStraight(const DVVertexList& list) {
  for (int i = 2; i <= list.Length(); ++i) {
    if (list.Value(i).IsArc()) return false;
  }
  return true;
}

// The contour ends of blocks, indexed when a block is first asked about. Lookups
// return the block's contours with an end that may lie near a point, in the order of
// the block's list; the callers' own tests decide. A contour whose ends move is
// registered again at its new ends (the old entries only cost a test), and one taken
// off its block is marked gone.
class CBlockEndIndex {
 public:
  /// Only open contours with vertices are indexed, and with `straightOnly` only those
  /// without arcs: the steps join nothing else, and they never open a closed contour
  /// or add an arc, so a contour left out never becomes one they would take.
  CBlockEndIndex(double cell, bool straightOnly) : m_fCell(cell), m_bStraightOnly(straightOnly) {}

  /// What a look-up finds; one for each thread that looks up.
  struct TFound {
    std::vector<int> near, nearQ;
    // Pointers into a block's item list, which stays put once the block is indexed.
    std::vector<const Handle(DVDrill)*> drills;
  };

  /// Indexes every block now, on `threads` threads; afterwards the blocks may be looked
  /// up from several threads at once, each with its own TFound.
  void IndexAll(const std::vector<DVBlock*>& blocks, int threads) {
    std::vector<TEnds*> made;
    made.reserve(blocks.size());
    for (const DVBlock* block : blocks) {
      const auto [place, added] = m_blocks.emplace(block, TEnds(m_fCell));
      made.push_back(added ? &place->second : nullptr);
    }
    TWorkItems items;
    items.count = blocks.size();
    items.run = [&](std::size_t i) {
      if (made[i]) Fill(*made[i], *blocks[i]);
    };
    RunOnWorkers(items, threads);
  }

  /// The contours with an end that may lie within reach of p or of q.
  const std::vector<const Handle(DVDrill)*>& Near(const DVBlock& block, const TPoint2d& p, const TPoint2d& q,
                                                  double reach) {
    TEnds& ends = Of(block);
    ends.grid.Near(p, reach, m_found.near);
    ends.grid.Near(q, reach, m_found.nearQ);
    std::vector<int>& near = m_found.near;
    near.insert(near.end(), m_found.nearQ.begin(), m_found.nearQ.end());
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    return Found(ends, m_found);
  }
  /// The contours with an end that may lie within reach of p, of a block indexed.
  const std::vector<const Handle(DVDrill)*>& Near(const DVBlock& block, const TPoint2d& p, double reach,
                                                  TFound& found) const {
    const TEnds& ends = m_blocks.at(&block);
    // Most ends lie far from every end of a neighbour: the box of its ends tells.
    const double r = reach + 1e-7 + 1e-9 * (std::fabs(p.x) + std::fabs(p.y));
    if (p.x < ends.minX - r || p.x > ends.maxX + r || p.y < ends.minY - r || p.y > ends.maxY + r) {
      found.drills.clear();
      return found.drills;
    }
    ends.grid.Near(p, reach, found.near);
    return Found(ends, found);
  }
  /// The contours the index holds for a block indexed, in the block's order.
  const std::vector<Handle(DVDrill)>& Drills(const DVBlock& block) const { return m_blocks.at(&block).items; }
  /// Their first and last points as they were when the block was indexed.
  const std::vector<std::pair<TPoint2d, TPoint2d>>& IndexedEnds(const DVBlock& block) const {
    return m_blocks.at(&block).indexedEnds;
  }
  void Moved(const DVBlock& block, const DVDrill& drill) {
    const auto found = m_blocks.find(&block);
    if (found == m_blocks.end()) return;  // indexed later from the block as it is then
    TEnds& ends = found->second;
    const auto item = ends.itemOf.find(&drill);
    if (item != ends.itemOf.end()) AddEnds(ends, drill, item->second);
  }
  void Removed(const DVBlock& block, const DVDrill& drill) {
    const auto found = m_blocks.find(&block);
    if (found == m_blocks.end()) return;
    const auto item = found->second.itemOf.find(&drill);
    if (item != found->second.itemOf.end()) found->second.gone[static_cast<std::size_t>(item->second)] = 1;
  }

 private:
  struct TEnds {
    explicit TEnds(double cell) : grid(cell) {}
    split_index::CPointGrid grid;
    std::vector<Handle(DVDrill)> items;
    std::vector<std::pair<TPoint2d, TPoint2d>> indexedEnds;
    std::vector<char> gone;
    std::unordered_map<const DVDrill*, int> itemOf;
    // The box of every end registered; empty (inverted) without ends.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
  };
  static void AddEnd(TEnds& ends, const TPoint2d& p, int item) {
    ends.grid.Add(p, item);
    // Comparisons leave ends that are not numbers out of the box; they meet nothing.
    if (p.x < ends.minX) ends.minX = p.x;
    if (p.x > ends.maxX) ends.maxX = p.x;
    if (p.y < ends.minY) ends.minY = p.y;
    if (p.y > ends.maxY) ends.maxY = p.y;
  }
  static void AddEnds(TEnds& ends, const DVDrill& drill, int item) {
    const DVVertexList& v = drill.m_seqVertex;
    if (v.IsEmpty()) return;
    AddEnd(ends, v.First().pt, item);
    AddEnd(ends, v.Last().pt, item);
  }
  static const std::vector<const Handle(DVDrill)*>& Found(const TEnds& ends, TFound& found) {
    found.drills.clear();
    for (const int i : found.near) {
      const std::size_t at = static_cast<std::size_t>(i);
      if (!ends.gone[at]) found.drills.push_back(&ends.items[at]);
    }
    return found.drills;
  }
  void Fill(TEnds& ends, const DVBlock& block) const {
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
      DVDrill* d = AsDrill(e);
      if (!d || d->m_seqVertex.IsEmpty() || d->IsClosed()) continue;
      if (m_bStraightOnly && !AllStraight(d->m_seqVertex)) continue;
      const int item = static_cast<int>(ends.items.size());
      ends.items.emplace_back(d);
      ends.indexedEnds.emplace_back(d->m_seqVertex.First().pt, d->m_seqVertex.Last().pt);
      ends.gone.push_back(0);
      ends.itemOf.emplace(d, item);
      AddEnds(ends, *d, item);
    }
    ends.grid.Settle();
  }
  TEnds& Of(const DVBlock& block) {
    const auto found = m_blocks.find(&block);
    if (found != m_blocks.end()) return found->second;
    TEnds& ends = m_blocks.emplace(&block, TEnds(m_fCell)).first->second;
    Fill(ends, block);
    return ends;
  }

  double m_fCell;
  bool m_bStraightOnly;
  std::unordered_map<const DVBlock*, TEnds> m_blocks;
  TFound m_found;
};

}  // namespace

void CFPCSplitBlock::SegmentAngleAndLength(double x1, double y1, double x2, double y2, double& angle,
                                           double& length) {
  const CSegment s({x1, y1}, {x2, y2});
  length = s.Length();
  angle = length > 0 ? s.GetAngle() : 0.0;
}

void CFPCSplitBlock::FlattenArcs(const TDrillVector& drills, TDrillVector& out, double ct) {
  for (const Handle(DVDrill)& d : drills) {
    if (d->m_nLayerId == SPLIT_MARK_LAYER) continue;
    Handle(DVDrill) flat = NewDrill(d->m_nLayerId);
    FlattenVertices(d->m_seqVertex, ct, [&flat](const TPoint2d& p) { flat->AddLineVertex(p); });
    flat->m_nColor = SPLIT_COLOR_BY_LAYER;
    flat->m_nLocateModule = d->m_nLocateModule;
    out.push_back(flat);
  }
}

void CFPCSplitBlock::BreakPolylineOnBlock(TDrillVector& inside, TDrillVector& outside, const Handle(DVDrill)& drill,
                                          const TBoundRect& b, double t) {
  inside.clear();
  outside.clear();
  if (!Reaches(ReachOf(DrillRect(drill), t, m_fOverlap), b)) return;
  const DVVertexList& list = drill->m_nDCode >= 4 ? drill->m_seqCenterLine : drill->m_seqVertex;
  std::vector<TBorderPiece> in, out;
  std::size_t tests = 0;
  BreakListOnRect(list, b, t, in, out, tests);
  // A segment tested for crossings takes an id, as a contour made for the test would:
  // the ids of the contours made do not depend on how the test is done.
  CCamObjectRegistry::Instance().SkipIds(tests);
  auto toDrills = [&](const std::vector<TBorderPiece>& pieces, TDrillVector& drills) {
    for (const TBorderPiece& piece : pieces) {
      // A single point is no piece: it would be a contour with nothing to cut.
      if (piece.points.size() < 2) continue;
      Handle(DVDrill) d = NewDrill(drill->m_nLayerId);
      for (const TPoint2d& pt : piece.points) d->AddLineVertex(pt);
      d->m_nLocateModule = drill->m_nLocateModule;
      drills.push_back(d);
    }
  };
  toDrills(in, inside);
  if (!inside.empty()) toDrills(out, outside);
}

void CFPCSplitBlock::BreakPolylinesOnBlocks(const std::vector<DVBlock*>& blocks, TDrillVector& drills, double t) {
  for (DVBlock* block : blocks) {
    if (drills.empty()) break;
    const TBoundRect b = BlockRect(*block);
    TDrillVector remaining, keep;
    for (const Handle(DVDrill)& k : drills) {
      if (k->m_nLayerId == SPLIT_MARK_LAYER) {
        keep.push_back(k);
        continue;
      }
      TDrillVector inside, outside;
      BreakPolylineOnBlock(inside, outside, k, b, t);
      if (inside.empty()) {
        keep.push_back(k);
        continue;
      }
      JoinOpenDrills(inside, t / 2);
      for (const Handle(DVDrill)& piece : inside) AttachDrillToBlock(piece, *block);
      JoinOpenDrills(outside, t / 2);
      remaining.insert(remaining.end(), outside.begin(), outside.end());
    }
    keep.insert(keep.end(), remaining.begin(), remaining.end());
    drills.swap(keep);
  }
  // What is left lies outside every block.
  drills.clear();
}

// What a list becomes, as item numbers (below the list's length its own contours,
// above them the joined ones), and the joined contours in the order they were made
// (one joined on again is made and then dropped).
struct CFPCSplitBlock::TJoinResult {
  // A contour a join made, not yet made as a program object.
  struct TJoinedDrill {
    DVVertexList vertices;
    int layer = 0;
    int locate = 0;
  };
  std::vector<int> order;
  std::vector<TJoinedDrill> made;
};

// The fragments broken from one flattened contour, as BreakPolylinesOnBlocks follows them
// in its list: a contour's fragments keep their order there among themselves, and what
// happens to them depends on no other contour's.
struct CFPCSplitBlock::TBrokenContour {
  /// A block the fragment reaches: the segments tested for crossings there, and the break
  /// into fragments when some lie inside.
  struct TVisit {
    int block = 0;
    std::size_t tests = 0;
    int broken = -1;  // into breaks
  };
  struct TFragment {
    DVVertexList vertices;  // emptied once broken or followed to the end
    TBoundRect reach;
    std::vector<TVisit> visits;
    std::size_t nextVisit = 0;  // the calling thread's place in visits
  };
  /// A break as the fragments are made: those inside, those outside (which are only
  /// counted: they go on as fragments), the joins of both, and the fragments that go on.
  struct TBreak {
    std::vector<DVVertexList> inside;
    std::size_t outside = 0;
    TJoinResult insideJoined, outsideJoined;
    std::vector<std::uint32_t> goingOn;
  };
  const DVDrill* source = nullptr;
  int layer = 0;
  int locate = 0;
  bool single = false;  // flattened to a single point
  std::vector<TFragment> fragments;  // the flattened contour first
  std::vector<TBreak> breaks;
};

void CFPCSplitBlock::FollowOverBlocks(TBrokenContour& contour, const std::vector<TBoundRect>& blocks, double ct,
                                      double t) const {
  using TFragment = TBrokenContour::TFragment;
  auto addFragment = [&](DVVertexList vertices) {
    TFragment fragment;
    TBoundRect rect;
    // A list below two vertices has no rectangle and is never broken.
    if (vertices.Length() >= 2) DVDrill::CalcOutsideRect(rect, vertices);
    fragment.reach = ReachOf(rect, t, m_fOverlap);
    fragment.vertices = std::move(vertices);
    contour.fragments.push_back(std::move(fragment));
    return static_cast<std::uint32_t>(contour.fragments.size() - 1);
  };
  DVVertexList flat;
  FlattenVertices(contour.source->m_seqVertex, ct, [&flat](const TPoint2d& p) {
    // What AddLineVertex keeps.
    if (flat.IsEmpty() || !IsSamePoint(flat.Last().pt, p)) flat.Append(DVPolyVertex(p));
  });
  contour.single = flat.Length() < 2;
  std::vector<std::uint32_t> list{addFragment(std::move(flat))};
  std::vector<std::uint32_t> keep, goingOn;
  std::vector<TBorderPiece> in, out;
  auto asLists = [](const std::vector<TBorderPiece>& fragments) {
    std::vector<DVVertexList> lists;
    for (const TBorderPiece& fragment : fragments) {
      // A single point makes no contour, as in BreakPolylineOnBlock.
      if (fragment.points.size() < 2) continue;
      DVVertexList& l = lists.emplace_back();
      for (const TPoint2d& p : fragment.points) l.Append(DVPolyVertex(p));
    }
    return lists;
  };
  auto joinItems = [&](const std::vector<DVVertexList>& lists) {
    std::vector<TJoinItem> items;
    items.reserve(lists.size());
    for (const DVVertexList& l : lists) items.push_back({&l, contour.layer, contour.locate, !IsListClosed(l)});
    return items;
  };
  for (std::size_t b = 0; b < blocks.size() && !list.empty(); ++b) {
    keep.clear();
    goingOn.clear();
    for (const std::uint32_t k : list) {
      if (contour.fragments[k].vertices.Length() < 2 || !Reaches(contour.fragments[k].reach, blocks[b])) {
        keep.push_back(k);
        continue;
      }
      in.clear();
      out.clear();
      TBrokenContour::TVisit visit;
      visit.block = static_cast<int>(b);
      BreakListOnRect(contour.fragments[k].vertices, blocks[b], t, in, out, visit.tests);
      TBrokenContour::TBreak broken;
      broken.inside = asLists(in);
      if (broken.inside.empty()) {
        if (visit.tests) contour.fragments[k].visits.push_back(visit);
        keep.push_back(k);
        continue;
      }
      std::vector<DVVertexList> outside = asLists(out);
      broken.outside = outside.size();
      broken.insideJoined = JoinOpenEnds(joinItems(broken.inside), t / 2);
      broken.outsideJoined = JoinOpenEnds(joinItems(outside), t / 2);
      const int listed = static_cast<int>(outside.size());
      for (const int item : broken.outsideJoined.order) {
        DVVertexList& l = item < listed ? outside[static_cast<std::size_t>(item)]
                                        : broken.outsideJoined.made[static_cast<std::size_t>(item - listed)].vertices;
        broken.goingOn.push_back(addFragment(std::move(l)));
      }
      // The joins outside are made only to go on as fragments: their lists are not needed.
      for (TJoinResult::TJoinedDrill& made : broken.outsideJoined.made) made.vertices = DVVertexList();
      goingOn.insert(goingOn.end(), broken.goingOn.begin(), broken.goingOn.end());
      visit.broken = static_cast<int>(contour.breaks.size());
      contour.breaks.push_back(std::move(broken));
      contour.fragments[k].visits.push_back(visit);
      contour.fragments[k].vertices = DVVertexList();
    }
    keep.insert(keep.end(), goingOn.begin(), goingOn.end());
    list.swap(keep);
  }
  for (TFragment& fragment : contour.fragments) fragment.vertices = DVVertexList();
}

void CFPCSplitBlock::MakeBrokenFragments(const std::vector<DVBlock*>& blocks, std::vector<TBrokenContour>& contours) {
  // BreakPolylinesOnBlocks' list, of fragments named by contour and fragment.
  struct TListed {
    std::uint32_t contour, fragment;
  };
  std::vector<TListed> list, keep, goingOn;
  list.reserve(contours.size());
  for (std::size_t c = 0; c < contours.size(); ++c) list.push_back({static_cast<std::uint32_t>(c), 0});
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  std::size_t skipped = 0;
  auto make = [&](int layer) {
    registry.SkipIds(skipped);
    skipped = 0;
    return NewDrill(layer);
  };
  for (std::size_t b = 0; b < blocks.size() && !list.empty(); ++b) {
    keep.clear();
    goingOn.clear();
    for (const TListed& listed : list) {
      TBrokenContour& contour = contours[listed.contour];
      TBrokenContour::TFragment& fragment = contour.fragments[listed.fragment];
      if (fragment.nextVisit == fragment.visits.size() || fragment.visits[fragment.nextVisit].block != static_cast<int>(b)) {
        keep.push_back(listed);
        continue;
      }
      const TBrokenContour::TVisit& visit = fragment.visits[fragment.nextVisit++];
      skipped += visit.tests;
      if (visit.broken < 0) {
        keep.push_back(listed);
        continue;
      }
      TBrokenContour::TBreak& broken = contour.breaks[static_cast<std::size_t>(visit.broken)];
      TDrillVector inside;
      inside.reserve(broken.inside.size());
      for (DVVertexList& vertices : broken.inside) {
        Handle(DVDrill) d = make(contour.layer);
        d->m_seqVertex = std::move(vertices);
        d->m_nLocateModule = contour.locate;
        inside.push_back(std::move(d));
      }
      for (std::size_t k = 0; k < broken.outside; ++k) make(contour.layer);
      MakeJoined(inside, broken.insideJoined);
      for (const Handle(DVDrill)& d : inside) AttachDrillToBlock(d, *blocks[b]);
      for (const TJoinResult::TJoinedDrill& made : broken.outsideJoined.made) make(made.layer);
      for (const std::uint32_t next : broken.goingOn) goingOn.push_back({listed.contour, next});
      broken = TBrokenContour::TBreak();
    }
    keep.insert(keep.end(), goingOn.begin(), goingOn.end());
    list.swap(keep);
  }
  registry.SkipIds(skipped);
}

void CFPCSplitBlock::FlattenAndBreak(const std::vector<DVBlock*>& blocks, const TDrillVector& working,
                                     double chordTolerance, double t) {
  // The flattened contours are made first, in order, as FlattenArcs makes them.
  TDrillVector flat;
  flat.reserve(working.size());
  std::vector<TBrokenContour> contours;
  contours.reserve(working.size());
  std::size_t vertices = 0;
  bool centreLines = false;
  for (const Handle(DVDrill)& d : working) {
    if (d->m_nLayerId == SPLIT_MARK_LAYER) continue;
    flat.push_back(NewDrill(d->m_nLayerId));
    centreLines = centreLines || flat.back()->m_nDCode >= 4;
    TBrokenContour& c = contours.emplace_back();
    c.source = d.get();
    c.layer = d->m_nLayerId;
    c.locate = d->m_nLocateModule;
    vertices += static_cast<std::size_t>(d->m_seqVertex.Length());
  }
  if (centreLines) {
    // A factory whose contours keep their centre line breaks that line: the steps
    // themselves, on this thread.
    for (std::size_t i = 0; i < flat.size(); ++i) {
      DVDrill& f = *flat[i];
      FlattenVertices(contours[i].source->m_seqVertex, chordTolerance, [&f](const TPoint2d& p) { f.AddLineVertex(p); });
      f.m_nColor = SPLIT_COLOR_BY_LAYER;
      f.m_nLocateModule = contours[i].locate;
    }
    BreakPolylinesOnBlocks(blocks, flat, t);
    return;
  }
  flat.clear();
  std::vector<TBoundRect> rects;
  rects.reserve(blocks.size());
  for (const DVBlock* block : blocks) rects.push_back(BlockRect(*block));
  // The largest contours first, so that no large one is left to the end alone.
  std::vector<std::size_t> order(contours.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&contours](std::size_t a, std::size_t b) {
    return contours[a].source->m_seqVertex.Length() > contours[b].source->m_seqVertex.Length();
  });
  // Contours go out in runs of about an even share of the vertices (a large one alone):
  // handing out each of thousands of small contours on its own costs more than
  // following it.
  const int threads = ThreadsFor(contours.size(), vertices);
  const std::size_t share = std::max<std::size_t>(vertices / (static_cast<std::size_t>(threads) * kRunsPerThread), 1);
  std::vector<std::size_t> runs{0};
  std::size_t inRun = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    inRun += static_cast<std::size_t>(contours[order[i]].source->m_seqVertex.Length());
    if (inRun >= share || i + 1 == order.size()) {
      runs.push_back(i + 1);
      inRun = 0;
    }
  }
  TWorkItems items;
  items.count = runs.size() - 1;
  items.run = [&](std::size_t r) {
    for (std::size_t i = runs[r]; i < runs[r + 1]; ++i) FollowOverBlocks(contours[order[i]], rects, chordTolerance, t);
  };
  RunOnWorkers(items, threads);
  // A flattened contour below two vertices warns when its rectangle is first asked for,
  // on the first block.
  if (!blocks.empty()) {
    for (const TBrokenContour& c : contours) {
      if (!c.single) continue;
      TBoundRect none;
      DVDrill::CalcOutsideRect(none, DVVertexList());
    }
  }
  MakeBrokenFragments(blocks, contours);
}

CFPCSplitBlock::TJoinResult CFPCSplitBlock::JoinOpenEnds(const TDrillVector& list, double t) {
  std::vector<TJoinItem> items;
  items.reserve(list.size());
  for (const Handle(DVDrill)& d : list) {
    items.push_back({&d->m_seqVertex, d->m_nLayerId, d->m_nLocateModule, d->IsDrill() && IsOpen(d)});
  }
  return JoinOpenEnds(items, t);
}

CFPCSplitBlock::TJoinResult CFPCSplitBlock::JoinOpenEnds(const std::vector<TJoinItem>& list, double t) {
  const int listed = static_cast<int>(list.size());
  TJoinResult result;
  std::vector<TJoinResult::TJoinedDrill>& made = result.made;
  auto vertices = [&](int item) -> const DVVertexList& {
    return item < listed ? *list[static_cast<std::size_t>(item)].vertices
                         : made[static_cast<std::size_t>(item - listed)].vertices;
  };
  std::vector<int> open, rest;
  for (int i = 0; i < listed; ++i) (list[static_cast<std::size_t>(i)].open ? open : rest).push_back(i);
  // Joining needs two contours with meeting ends; most lists of tracks have none, and
  // then the list only takes the order a join would leave: the rest, then the open ones.
  if (open.size() < 2 || !EndsMayMeet(vertices, open, t)) {
    rest.insert(rest.end(), open.begin(), open.end());
    result.order = std::move(rest);
    return result;
  }
  auto reversedOnto = [](DVVertexList& w, const DVVertexList& s, bool prepend) {
    // S walked backwards: each vertex carries the arc of the vertex after it, turned round.
    const int n = s.Length();
    if (prepend) {
      DVVertexList head;
      head.Reserve(n);
      head.Append(DVPolyVertex(s.Point(n)));
      for (int v = n - 1; v >= 1; --v) head.Append(DVPolyVertex(s.Point(v), ReverseArcSense(s.Arc(v + 1))));
      w.Prepend(head);
    } else {
      for (int v = n - 1; v >= 1; --v) w.Append(DVPolyVertex(s.Point(v), ReverseArcSense(s.Arc(v + 1))));
    }
  };
  // Joins S to W when one of W's ends meets one of S's, testing in the fixed order.
  auto join = [&](DVVertexList& w, const DVVertexList& s) {
    const TPoint2d f = w.First().pt;
    const TPoint2d e = w.Last().pt;
    if (Distance(f, s.First().pt) <= t) {
      w.Remove(1);
      reversedOnto(w, s, true);
    } else if (Distance(f, s.Last().pt) <= t) {
      w.Remove(1);
      DVVertexList head = s;
      w.Prepend(head);
    } else if (Distance(e, s.First().pt) <= t) {
      for (int v = 2; v <= s.Length(); ++v) w.Append(DVPolyVertex(s.Point(v), s.Arc(v)));
    } else if (Distance(e, s.Last().pt) <= t) {
      reversedOnto(w, s, false);
    } else {
      return false;
    }
    return true;
  };
  // The working list O is walked in order; a contour joined away leaves it, a longer
  // contour made by joining goes to its end. Places in O are numbered in the order
  // contours entered it, so "the contours after place g" are those numbered above g.
  // Long lists look their partners up by end point: only contours with an end near W's
  // ends can be joined, and they are tried in the order the scan would reach them.
  constexpr std::size_t kScanAtMost = 16;
  const bool indexed = open.size() > kScanAtMost;
  split_index::CPointGrid ends(std::max(4 * t, 1e-3));
  std::vector<char> alive(open.size(), 1);
  auto enter = [&](std::size_t place) {
    const DVVertexList& v = vertices(open[place]);
    if (indexed && !v.IsEmpty()) {
      ends.Add(v.First().pt, static_cast<int>(place));
      ends.Add(v.Last().pt, static_cast<int>(place));
    }
  };
  if (indexed) {
    for (std::size_t place = 0; place < open.size(); ++place) enter(place);
  }
  std::vector<int> near, candidates;
  // The next contour after place `after` that W joins, or -1.
  auto nextPartner = [&](DVVertexList& w, std::size_t after) -> int {
    if (!indexed) {
      for (std::size_t g = after + 1; g < open.size(); ++g) {
        if (!alive[g] || vertices(open[g]).IsEmpty()) continue;
        if (join(w, vertices(open[g]))) return static_cast<int>(g);
      }
      return -1;
    }
    ends.Near(w.First().pt, t, candidates);
    ends.Near(w.Last().pt, t, near);
    candidates.insert(candidates.end(), near.begin(), near.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const int g : candidates) {
      const std::size_t at = static_cast<std::size_t>(g);
      if (at <= after || !alive[at] || vertices(open[at]).IsEmpty()) continue;
      if (join(w, vertices(open[at]))) return g;
    }
    return -1;
  };
  for (std::size_t j = 0; j < open.size(); ++j) {
    if (!alive[j]) continue;
    DVVertexList w = CopyVertexList(vertices(open[j]));
    if (w.IsEmpty()) continue;
    for (int g = nextPartner(w, j); g >= 0; g = nextPartner(w, static_cast<std::size_t>(g))) {
      alive[static_cast<std::size_t>(g)] = 0;
    }
    if (w.Length() > vertices(open[j]).Length()) {
      const int from = open[j];
      TJoinResult::TJoinedDrill joined;
      if (from < listed) {
        joined.layer = list[static_cast<std::size_t>(from)].layer;
        joined.locate = list[static_cast<std::size_t>(from)].locate;
      } else {
        joined.layer = made[static_cast<std::size_t>(from - listed)].layer;
        joined.locate = made[static_cast<std::size_t>(from - listed)].locate;
      }
      const bool closed = IsListClosed(w);
      joined.vertices = std::move(w);
      made.push_back(std::move(joined));
      const int item = listed + static_cast<int>(made.size()) - 1;
      alive[j] = 0;
      if (closed) {
        rest.push_back(item);
      } else {
        open.push_back(item);
        alive.push_back(1);
        enter(open.size() - 1);
      }
    }
  }
  for (std::size_t j = 0; j < open.size(); ++j) {
    if (alive[j]) rest.push_back(open[j]);
  }
  result.order = std::move(rest);
  return result;
}

void CFPCSplitBlock::MakeJoined(TDrillVector& list, TJoinResult& joined) const {
  TDrillVector made;
  made.reserve(joined.made.size());
  for (TJoinResult::TJoinedDrill& m : joined.made) {
    Handle(DVDrill) d = NewDrill(m.layer);
    d->m_seqVertex = std::move(m.vertices);
    d->m_nColor = SPLIT_COLOR_BY_LAYER;
    d->m_nLocateModule = m.locate;
    made.push_back(std::move(d));
  }
  const int listed = static_cast<int>(list.size());
  TDrillVector out;
  out.reserve(joined.order.size());
  for (const int item : joined.order) {
    out.push_back(item < listed ? list[static_cast<std::size_t>(item)] : made[static_cast<std::size_t>(item - listed)]);
  }
  list.swap(out);
}

void CFPCSplitBlock::JoinOpenDrills(TDrillVector& list, double t) {
  TJoinResult joined = JoinOpenEnds(list, t);
  MakeJoined(list, joined);
}

bool CFPCSplitBlock::MergePieceIntoDrill(const Handle(DVDrill)& piece, const Handle(DVDrill)& target, double t) {
  if (target.IsNull() || target.get() == piece.get() || !IsOpen(target)) return false;
  if (target->m_nLayerId != piece->m_nLayerId || !AllStraight(target->m_seqVertex)) return false;
  DVVertexList& tv = target->m_seqVertex;
  if (tv.IsEmpty()) return false;
  const DVVertexList& p = piece->m_seqVertex;
  const int n = p.Length();
  const TPoint2d p1 = p.First().pt;
  const TPoint2d pn = p.Last().pt;
  if (Distance(tv.First().pt, p1) <= t) {
    DVVertexList head;
    for (int i = n; i >= 2; --i) head.Append(p.Value(i));
    tv.Prepend(head);
  } else if (Distance(tv.Last().pt, p1) <= t) {
    for (int i = 2; i <= n; ++i) tv.Append(p.Value(i));
  } else if (Distance(tv.First().pt, pn) <= t) {
    DVVertexList head;
    for (int i = 1; i <= n - 1; ++i) head.Append(p.Value(i));
    tv.Prepend(head);
  } else if (Distance(tv.Last().pt, pn) <= t) {
    for (int i = n - 1; i >= 1; --i) tv.Append(p.Value(i));
  } else {
    return false;
  }
  target->m_bRectValid = 0;
  return true;
}

void CFPCSplitBlock::MergeSmallPieces(const std::vector<DVBlock*>& blocks, int nc, int nr, double w, double h,
                                      double t) {
  auto at = [&](int r, int c) -> DVBlock* {
    if (r < 1 || r > nr || c < 1 || c > nc) return nullptr;
    const std::size_t i = static_cast<std::size_t>((r - 1) * nc + c - 1);
    return i < blocks.size() ? blocks[i] : nullptr;
  };
  // A piece joins a contour with an end near one of its own ends: the neighbour's
  // contours are looked up by end point and tried in the neighbour's list order.
  CBlockEndIndex index(std::max(4 * t, 1e-3), true);
  auto mergeInto = [&](const Handle(DVDrill)& piece, DVBlock& nb) {
    const DVVertexList& pv = piece->m_seqVertex;
    for (const Handle(DVDrill)* target : index.Near(nb, pv.First().pt, pv.Last().pt, t)) {
      if (MergePieceIntoDrill(piece, *target, t)) {
        index.Moved(nb, **target);
        return true;
      }
    }
    return false;
  };
  for (int r = 1; r <= nr; ++r) {
    for (int c = 1; c <= nc; ++c) {
      DVBlock* block = at(r, c);
      if (!block) continue;
      const TBoundRect own = BlockRect(*block);
      for (int i = 1; i <= block->m_seqDrill.Length();) {
        DVDrill* const drill = AsDrill(block->m_seqDrill.Value(i));
        if (!drill || drill->IsClosed() || drill->m_seqVertex.Length() < 2) {
          ++i;
          continue;
        }
        const Handle(DVDrill) p = drill;
        const TBoundRect d = p->GetOutsideRect(1);
        if ((d.fMaxX - d.fMinX > w && d.fMaxY - d.fMinY > h) || !AllStraight(p->m_seqVertex)) {
          ++i;
          continue;
        }
        const TPoint2d ends[2] = {p->m_seqVertex.First().pt, p->m_seqVertex.Last().pt};
        auto touches = [&](bool vertical, double line) {
          for (const TPoint2d& e : ends) {
            if (std::fabs((vertical ? e.x : e.y) - line) <= t) return true;
          }
          return false;
        };
        struct TTry {
          int dr, dc;
          int test;  // bit 1 maxX, 2 maxY, 4 minX, 8 minY
        };
        auto fits = [&](const DVBlock& nb, int test) {
          const TBoundRect nr2 = BlockRect(nb);
          if ((test & 1) && !(d.fMaxX <= nr2.fMaxX + w)) return false;
          if ((test & 2) && !(d.fMaxY <= nr2.fMaxY + h)) return false;
          if ((test & 4) && !(d.fMinX >= nr2.fMinX - w)) return false;
          if ((test & 8) && !(d.fMinY >= nr2.fMinY - h)) return false;
          return true;
        };
        static const TTry bottom[] = {{-1, -1, 1 | 2}, {-1, 0, 2}, {-1, 1, 4 | 2}};
        static const TTry left[] = {{-1, -1, 1 | 2}, {0, -1, 1}, {1, -1, 1 | 8}};
        static const TTry right[] = {{-1, 1, 4 | 2}, {0, 1, 4}, {1, 1, 4 | 8}};
        static const TTry topTries[] = {{1, -1, 1 | 8}, {1, 0, 8}, {1, 1, 4 | 8}};
        struct TEdge {
          bool applies;
          const TTry* tries;
        };
        const TEdge edges[4] = {{r >= 2 && touches(false, own.fMinY), bottom},
                                {touches(true, own.fMinX), left},
                                {touches(true, own.fMaxX), right},
                                {r < nr && touches(false, own.fMaxY), topTries}};
        bool merged = false;
        for (const TEdge& edge : edges) {
          if (!edge.applies) continue;
          for (int k = 0; k < 3 && !merged; ++k) {
            DVBlock* nb = at(r + edge.tries[k].dr, c + edge.tries[k].dc);
            if (!nb || !fits(*nb, edge.tries[k].test)) continue;
            merged = mergeInto(p, *nb);
          }
          if (merged) break;
        }
        if (merged) {
          index.Removed(*block, *p);
          block->m_seqDrill.Remove(i);
        } else {
          ++i;
        }
      }
    }
  }
}

void CFPCSplitBlock::JoinDrillsByLayer(const std::vector<DVBlock*>& blocks, double t) {
  // The block's contours by layer, in list order; layers are joined in ascending id.
  // The workers join the blocks' lists; the calling thread makes the joined contours
  // block after block, so contours are made in the same order whatever the threads;
  // then the workers list them. The split lists each contour it makes on one block
  // only, so a worker alone touches a block's list and contours.
  struct TBlockJoin {
    std::vector<std::pair<TDrillVector, TJoinResult>> layers;
    TDrillVector all;  // the block's new list, when relisted
    bool relist = false;
  };
  std::vector<TBlockJoin> joins(blocks.size());
  std::size_t contours = 0;
  for (const DVBlock* block : blocks) contours += static_cast<std::size_t>(block->m_seqDrill.Length());
  const int threads = ThreadsFor(blocks.size(), contours);
  TWorkItems join;
  join.count = blocks.size();
  join.run = [&](std::size_t i) {
    const DVBlock& block = *blocks[i];
    if (block.m_seqDrill.Length() <= 1) return;
    std::map<int, TDrillVector> layers;
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
      TDrillVector& ofLayer = layers[e->m_nLayerId];
      if (DVDrill* d = AsDrill(e)) ofLayer.emplace_back(d);
    }
    TBlockJoin& joined = joins[i];
    joined.layers.reserve(layers.size());
    bool made = false;
    for (auto& [id, ofLayer] : layers) {
      TJoinResult result = JoinOpenEnds(ofLayer, t);
      made = made || !result.made.empty();
      joined.layers.emplace_back(std::move(ofLayer), std::move(result));
    }
    if (made) return;
    std::size_t total = 0;
    for (const auto& [list, result] : joined.layers) total += result.order.size();
    joined.all.reserve(total);
    for (const auto& [list, result] : joined.layers) {
      for (const int item : result.order) joined.all.push_back(list[static_cast<std::size_t>(item)]);
    }
    joined.layers.clear();
    joined.relist = true;
  };
  join.apply = [&](std::size_t i) {
    TBlockJoin& joined = joins[i];
    if (joined.layers.empty()) return;
    std::size_t total = joined.all.size();
    for (auto& [list, result] : joined.layers) {
      MakeJoined(list, result);
      total += list.size();
    }
    // Moved, not copied, into a list made at its size: the layers' lists go below.
    joined.all.reserve(total);
    for (auto& [list, result] : joined.layers)
      joined.all.insert(joined.all.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    joined.layers.clear();
    joined.relist = true;
  };
  RunOnWorkers(join, threads);
  TWorkItems relist;
  relist.count = blocks.size();
  relist.run = [&](std::size_t i) {
    TBlockJoin& joined = joins[i];
    if (!joined.relist) return;
    DVBlock& block = *blocks[i];
    TDrillVector all = std::move(joined.all);
    if (IsSameList(block.m_seqDrill, all)) {
      // Most blocks join nothing and keep their order: the list stays as it is.
      for (const Handle(DVDrill)& d : all) SetDrillOwnerBlock(*d, block);
      return;
    }
    // The list's nodes take the new order in place, the handles moved in: a large
    // block's list of tens of thousands was freed and made again node by node.
    DVContourList& list = block.m_seqDrill;
    std::size_t k = 0;
    for (DVContourList::Iterator it(list); it.More() && k < all.size(); it.Next(), ++k) {
      SetDrillOwnerBlock(*all[k], block);
      it.ChangeValue() = std::move(all[k]);
    }
    for (std::size_t rest = k; rest < all.size(); ++rest) AttachDrillToBlock(all[rest], block);
    if (static_cast<std::size_t>(list.Length()) > all.size())
      list.Remove(static_cast<int>(all.size()) + 1, list.Length());
  };
  RunOnWorkers(relist, threads);
}

void CFPCSplitBlock::ExtendBrokenEnds(DVBlockData& data, double t) {
  if (t >= m_fOverlap) return;
  const std::vector<DVBlock*> blocks = BlockList(data);
  const int nc = data.m_nColumns;
  const int nr = data.m_nRows;
  auto at = [&](int r, int c) -> DVBlock* {
    const std::size_t i = static_cast<std::size_t>((r - 1) * nc + c - 1);
    return i < blocks.size() ? blocks[i] : nullptr;
  };
  // Only later blocks are tried: of two touching pieces the earlier one is lengthened.
  // So a block is looked into only by blocks before it, and a block's contours may be
  // lengthened once it and every block before it have found what to add: the workers
  // find the points, the calling thread adds them block after block. The index is made
  // from the blocks before any contour changes, and lengthening a start leaves the last
  // point where it was, so the ends it lists are those the contours have when read.
  CBlockEndIndex index(std::max(m_fOverlap, 4 * t), false);
  std::size_t contours = 0;
  for (const DVBlock* block : blocks) contours += static_cast<std::size_t>(block->m_seqDrill.Length());
  const int threads = ThreadsFor(blocks.size(), contours);
  index.IndexAll(blocks, threads);
  const std::size_t cells = static_cast<std::size_t>(std::max(nr, 0)) * static_cast<std::size_t>(std::max(nc, 0));
  // By block, by indexed contour: the points its start and its end gain, in the order
  // they are added.
  struct TGrowth {
    std::vector<std::vector<TPoint2d>> start, end;
  };
  std::vector<TGrowth> growth(std::min(cells, blocks.size()));
  TWorkItems items;
  items.count = growth.size();
  items.run = [&](std::size_t i) {
    const int r = static_cast<int>(i) / nc + 1;
    const int c = static_cast<int>(i) % nc + 1;
    const DVBlock& block = *blocks[i];
    DVBlock* neighbours[4] = {};
    int count = 0;
    if (c > 1 && r < nr) neighbours[count++] = at(r + 1, c - 1);
    if (r < nr) neighbours[count++] = at(r + 1, c);
    if (r < nr && c < nc) neighbours[count++] = at(r + 1, c + 1);
    if (c < nc) neighbours[count++] = at(r, c + 1);
    if (count == 0) return;
    const std::vector<Handle(DVDrill)>& drills = index.Drills(block);
    const std::vector<std::pair<TPoint2d, TPoint2d>>& ends = index.IndexedEnds(block);
    TGrowth& grown = growth[i];
    grown.start.resize(drills.size());
    grown.end.resize(drills.size());
    CBlockEndIndex::TFound found;
    for (std::size_t k = 0; k < drills.size(); ++k) {
      for (const bool atStart : {true, false}) {
        const TPoint2d end = atStart ? ends[k].first : ends[k].second;
        std::vector<TPoint2d>& added = atStart ? grown.start[k] : grown.end[k];
        for (int n = 0; n < count; ++n) {
          if (!neighbours[n]) continue;
          int extended = -1;
          for (const Handle(DVDrill)* target : index.Near(*neighbours[n], end, t, found)) {
            extended = EndExtensionFrom(*drills[k], end, *target, m_fOverlap, t, added);
            if (extended >= 0) break;
          }
          if (extended > 0) break;
        }
      }
    }
  };
  items.apply = [&](std::size_t i) {
    const std::vector<Handle(DVDrill)>& drills = index.Drills(*blocks[i]);
    const TGrowth& grown = growth[i];
    for (std::size_t k = 0; k < grown.start.size(); ++k) {
      DVDrill& drill = *drills[k];
      for (const TPoint2d& p : grown.start[k]) drill.m_seqVertex.Prepend(DVPolyVertex(p));
      for (const TPoint2d& p : grown.end[k]) drill.m_seqVertex.Append(DVPolyVertex(p));
      if (!grown.start[k].empty() || !grown.end[k].empty()) drill.m_bRectValid = 0;
    }
  };
  RunOnWorkers(items, threads);
}

int CFPCSplitBlock::EndExtensionFrom(const DVDrill& k, const TPoint2d& e, const Handle(DVDrill)& target,
                                     double length, double t, std::vector<TPoint2d>& added) {
  if (target.IsNull() || target.get() == &k || !IsOpen(target)) return -1;
  if (target->m_nLayerId != k.m_nLayerId) return -1;
  const DVVertexList& tv = target->m_seqVertex;
  if (tv.IsEmpty()) return -1;
  // Walks the neighbour's contour from one end by the length, as straight chords.
  auto walk = [&](bool forward) {
    const int n = tv.Length();
    double left = length;
    for (int step = 1; step < n && left > 0; ++step) {
      const TPoint2d a = tv.Point(forward ? step : n - step + 1);
      const TPoint2d b = tv.Point(forward ? step + 1 : n - step);
      double angle = 0, len = 0;
      SegmentAngleAndLength(a.x, a.y, b.x, b.y, angle, len);
      if (left > len) {
        added.push_back(b);
        left -= len;
      } else {
        added.push_back({a.x + left * std::cos(angle), a.y + left * std::sin(angle)});
        left = 0;
      }
    }
  };
  if (Distance(tv.First().pt, e) <= t) {
    if (tv.Length() < 2) return 1;
    if (tv.Value(2).IsArc()) return 0;
    walk(true);
    return 1;
  }
  if (Distance(tv.Last().pt, e) <= t) {
    if (tv.Last().IsArc()) return 0;
    walk(false);
    return 1;
  }
  return -1;
}

