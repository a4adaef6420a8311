// Block insertions of the CAM DXF reader: every entity of the block as a contour
// under the insertion's transform, united into as few outlines as possible.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface.h"
#include "app/shell/core/logger.h"

namespace {

// Nesting deeper than this, or more entities expanded in one file than the budget,
// is refused: a block tree can multiply its contours beyond any use.
constexpr int kMaxInsertDepth = 32;
constexpr long kMaxExpandedEntities = 200000;

TArcData Arc(int sense, const TPoint2d& centre) {
  TArcData a;
  a.nSense = sense;
  a.fCx = centre.x;
  a.fCy = centre.y;
  return a;
}

struct TInsertTransform {
  double c = 1, s = 0;
  TPoint2d t;
  TPoint2d Apply(const TPoint2d& p) const { return {c * p.x - s * p.y + t.x, s * p.x + c * p.y + t.y}; }
};

bool Near005(const TPoint2d& a, const TPoint2d& b) { return std::fabs(a.x - b.x) <= 0.005 && std::fabs(a.y - b.y) <= 0.005; }

// A box that holds a contour with room to spare: every vertex, and for an arc vertex
// its whole circle (and, when the arc's centre needs repair, twice its radius about
// the start), widened by more than the union's crossing tolerance.
struct TContourBox {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool finite = true;
  bool Meets(const TContourBox& o) const {
    if (!finite || !o.finite) return true;
    return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
  }
};

constexpr double kBoxMargin = 1e-3;

TContourBox ContourBox(const DVVertexList& list) {
  TContourBox b{INFINITY, INFINITY, -INFINITY, -INFINITY, true};
  auto widen = [&b](double x0, double y0, double x1, double y1) {
    b.minX = std::min(b.minX, x0);
    b.minY = std::min(b.minY, y0);
    b.maxX = std::max(b.maxX, x1);
    b.maxY = std::max(b.maxY, y1);
  };
  TPoint2d prev{};
  bool first = true;
  for (const DVPolyVertex& v : list) {
    widen(v.pt.x, v.pt.y, v.pt.x, v.pt.y);
    if (!first && v.IsArc()) {
      const TPoint2d c = v.arc.Centre();
      const double rs = Distance(prev, c);
      const double re = Distance(v.pt, c);
      const double r = std::max(rs, re);
      widen(c.x - r, c.y - r, c.x + r, c.y + r);
      if (std::fabs(rs - re) > kVertexSnap) widen(prev.x - 2 * r, prev.y - 2 * r, prev.x + 2 * r, prev.y + 2 * r);
    }
    prev = v.pt;
    first = false;
  }
  b.minX -= kBoxMargin;
  b.minY -= kBoxMargin;
  b.maxX += kBoxMargin;
  b.maxY += kBoxMargin;
  b.finite = std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
  return b;
}

// Contour numbers filed by the cells of a uniform grid that their boxes cover; boxes
// too big for the grid (or not finite) are met by every query.
class CContourBoxGrid {
 public:
  explicit CContourBoxGrid(double cell) : m_cell(cell > 0 && std::isfinite(cell) ? cell : 1.0) {}

  void Insert(int id, const TContourBox& box) {
    long x0, y0, x1, y1;
    if (!CellRange(box, x0, y0, x1, y1)) {
      m_big.push_back(id);
      return;
    }
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) m_cells[Key(x, y)].push_back(id);
  }

  /// The numbers below `count` filed where the box lies, ascending and each once.
  void Query(const TContourBox& box, int count, std::vector<int>& out) const {
    out.clear();
    long x0, y0, x1, y1;
    if (!CellRange(box, x0, y0, x1, y1)) {
      for (int id = 0; id < count; ++id) out.push_back(id);
      return;
    }
    for (long y = y0; y <= y1; ++y) {
      for (long x = x0; x <= x1; ++x) {
        auto found = m_cells.find(Key(x, y));
        if (found != m_cells.end()) out.insert(out.end(), found->second.begin(), found->second.end());
      }
    }
    out.insert(out.end(), m_big.begin(), m_big.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  static constexpr long kMaxCells = 256;
  static constexpr double kMaxIndex = 1e15;

  static uint64_t Key(long x, long y) {
    return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(y);
  }

  bool CellRange(const TContourBox& box, long& x0, long& y0, long& x1, long& y1) const {
    if (!box.finite) return false;
    const double fx0 = std::floor(box.minX / m_cell), fy0 = std::floor(box.minY / m_cell);
    const double fx1 = std::floor(box.maxX / m_cell), fy1 = std::floor(box.maxY / m_cell);
    if (std::fabs(fx0) > kMaxIndex || std::fabs(fy0) > kMaxIndex || std::fabs(fx1) > kMaxIndex ||
        std::fabs(fy1) > kMaxIndex || (fx1 - fx0 + 1) * (fy1 - fy0 + 1) > kMaxCells) {
      return false;
    }
    x0 = static_cast<long>(fx0);
    y0 = static_cast<long>(fy0);
    x1 = static_cast<long>(fx1);
    y1 = static_cast<long>(fy1);
    return true;
  }

  double m_cell;
  std::unordered_map<uint64_t, std::vector<int>> m_cells;
  std::vector<int> m_big;
};

}  // namespace

namespace {

// Contours united one after the other in input order; see CCAMDxfReader::UniteContours.
void UniteInOrder(const std::vector<DVVertexList>& input, std::vector<DVVertexList>& result) {
  result.clear();
  if (input.empty()) return;
  auto unite = [](const DVVertexList& a, const DVVertexList& b, DVVertexList& out) {
    CPolyBoolCalc calc(a, b);
    DVLoopList loops;
    int relation = 0;
    if (!calc.GetRelation(loops, relation) || loops.IsEmpty()) return false;
    out = loops.First();
    return true;
  };
  // Contours are tried against each other in the same order as ever, but only where
  // their boxes meet: a pair whose boxes are apart neither crosses nor contains.
  std::vector<TContourBox> boxes;
  std::vector<char> alive;
  double sizeSum = 0;
  int sized = 0;
  for (const DVVertexList& c : input) {
    const TContourBox b = ContourBox(c);
    if (!b.finite) continue;
    sizeSum += std::max(b.maxX - b.minX, b.maxY - b.minY);
    ++sized;
  }
  CContourBoxGrid grid(sized ? sizeSum / sized : 1.0);
  auto append = [&](DVVertexList list) {
    result.push_back(std::move(list));
    boxes.push_back(ContourBox(result.back()));
    alive.push_back(1);
    grid.Insert(static_cast<int>(result.size()) - 1, boxes.back());
  };
  auto grow = [&](int k, DVVertexList united) {
    result[static_cast<size_t>(k)] = std::move(united);
    boxes[static_cast<size_t>(k)] = ContourBox(result[static_cast<size_t>(k)]);
    grid.Insert(k, boxes[static_cast<size_t>(k)]);
  };

  append(CopyVertexList(input[0]));
  std::vector<int> candidates;
  for (size_t i = 1; i < input.size(); ++i) {
    const TContourBox box = ContourBox(input[i]);
    grid.Query(box, static_cast<int>(result.size()), candidates);
    bool taken = false;
    for (int u : candidates) {
      if (!box.Meets(boxes[static_cast<size_t>(u)])) continue;
      DVVertexList united;
      if (unite(result[static_cast<size_t>(u)], input[i], united)) {
        grow(u, std::move(united));
        taken = true;
        break;
      }
    }
    if (!taken) append(CopyVertexList(input[i]));
  }
  // One pass: each contour takes in the later ones it unites with, in order; after it
  // grew, only contours after the one it took are tried, as in a plain scan.
  const int count = static_cast<int>(result.size());
  for (int k = 0; k < count; ++k) {
    if (!alive[static_cast<size_t>(k)]) continue;
    int tried = k;
    bool grew = true;
    while (grew) {
      grew = false;
      grid.Query(boxes[static_cast<size_t>(k)], count, candidates);
      for (int l : candidates) {
        if (l <= tried || !alive[static_cast<size_t>(l)]) continue;
        if (!boxes[static_cast<size_t>(k)].Meets(boxes[static_cast<size_t>(l)])) continue;
        tried = l;
        DVVertexList united;
        if (unite(result[static_cast<size_t>(k)], result[static_cast<size_t>(l)], united)) {
          grow(k, std::move(united));
          alive[static_cast<size_t>(l)] = 0;
          grew = true;
          break;
        }
      }
    }
  }
  size_t kept = 0;
  for (size_t k = 0; k < result.size(); ++k) {
    if (!alive[k]) continue;
    if (kept != k) result[kept] = std::move(result[k]);
    ++kept;
  }
  result.resize(kept);
}

// Up to this many contours are united in input order, as they always were. A contour
// that takes in one after the other is tested against at every union, and a test can
// cross every edge of the outline grown so far (a row of overlapping pads): more
// contours are split in halves, each half united on its own, and the two sets of
// outlines united, so an outline grows by doubling and the work stays near n log n
// instead of n squared.
constexpr size_t kUniteInOrder = 64;

void UniteInHalves(const std::vector<DVVertexList>& input, size_t begin, size_t end,
                   std::vector<DVVertexList>& result) {
  std::vector<DVVertexList> both;
  if (end - begin <= kUniteInOrder) {
    both.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) both.push_back(CopyVertexList(input[i]));
    UniteInOrder(both, result);
    return;
  }
  const size_t middle = begin + (end - begin) / 2;
  std::vector<DVVertexList> second;
  UniteInHalves(input, begin, middle, both);
  UniteInHalves(input, middle, end, second);
  for (DVVertexList& c : second) both.push_back(std::move(c));
  UniteInOrder(both, result);
  // One pass in order can leave two outlines that meet: one grew after the other had
  // been tried against it. Passes repeat until none unites any more.
  for (;;) {
    std::vector<DVVertexList> again;
    UniteInOrder(result, again);
    if (again.size() == result.size()) break;
    result = std::move(again);
  }
}

}  // namespace

void CCAMDxfReader::UniteContours(std::vector<DVVertexList>& input, std::vector<DVVertexList>& result) {
  for (DVVertexList& c : input) DVDrill::Simplify(c, 1.0 / 300);
  if (input.size() <= kUniteInOrder) {
    UniteInOrder(input, result);
  } else {
    UniteInHalves(input, 0, input.size(), result);
  }
}

void CCAMDxfReader::ExpandInsert(const TDxfInsert& insert, int depth) {
  const TDxfBlock* block = nullptr;
  size_t blockIndex = 0;
  for (const TDxfBlock& b : m_blocks) {
    if (b.strName == insert.strBlock) {
      block = &b;
      break;
    }
    ++blockIndex;
  }
  if (!block) return;
  if (m_expanding.count(block->strName) || depth >= kMaxInsertDepth) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "DXF block \"%s\" inserts itself or nests too deep; not expanded.",
                                      block->strName.c_str());
    m_bFailed = true;
    return;
  }
  m_nExpanded += static_cast<long>(block->entities.size());
  if (m_nExpanded > kMaxExpandedEntities) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "DXF block insertions expand to too many entities; stopped at \"%s\".",
                                      block->strName.c_str());
    m_bFailed = true;
    return;
  }
  m_expanding.insert(block->strName);

  TInsertTransform xf;
  xf.c = std::cos(insert.fRotation * kDegree);
  xf.s = std::sin(insert.fRotation * kDegree);
  xf.t = {insert.x, insert.y};
  const double sx = insert.sx;
  const double sy = insert.sy;
  const double kx = sx - 1;
  const double ky = sy - 1;
  auto nested = [&](const TDxfBlockEntity& e) {
    TDxfInsert inner = e.insert;
    const TPoint2d at = xf.Apply({inner.x, inner.y});
    inner.x = at.x;
    inner.y = at.y;
    inner.fRotation = insert.fRotation + e.insert.fRotation;
    inner.sx = sx * e.insert.sx;
    inner.sy = sy * e.insert.sy;
    ExpandInsert(inner, depth + 1);
  };

  // Every rule of the expansion moves along with the insertion point, so a block is
  // united once for each rotation and scale, at the origin, and each insertion takes
  // a moved copy of that union. Nested insertions are expanded (and united) on their
  // own, as before.
  const TUnitedBlockKey key{blockIndex, std::bit_cast<uint64_t>(insert.fRotation + 0.0),
                            std::bit_cast<uint64_t>(sx + 0.0), std::bit_cast<uint64_t>(sy + 0.0)};
  if (auto cached = m_unitedBlocks.find(key); cached != m_unitedBlocks.end()) {
    for (const TDxfBlockEntity& e : block->entities) {
      if (m_bFailed) break;
      if (e.nKind == DXF_INSERT) nested(e);
    }
    m_expanding.erase(block->strName);
    AttachMoved(cached->second, xf.t);
    return;
  }

  TInsertTransform local = xf;
  local.t = {0, 0};
  std::vector<DVVertexList> work;

  for (const TDxfBlockEntity& e : block->entities) {
    if (m_bFailed) break;
    DVVertexList list;
    auto line = [&](const TPoint2d& p) {
      if (!list.IsEmpty() && IsSamePoint(list.Last().pt, p)) return;
      list.Append(DVPolyVertex(p));
    };
    switch (e.nKind) {
      case DXF_LINE:
        line(local.Apply(e.p1));
        line(local.Apply(e.p2));
        break;
      case DXF_CIRCLE: {
        const TPoint2d z = local.Apply(e.centre);
        const double r = e.fRadius * sx;
        line({z.x + r, z.y});
        list.Append(DVPolyVertex(TPoint2d{z.x - r, z.y}, Arc(SENSE_CW, z)));
        list.Append(DVPolyVertex(TPoint2d{z.x + r, z.y}, Arc(SENSE_CW, z)));
        break;
      }
      case DXF_ARC: {
        const TPoint2d s{e.centre.x + e.fRadius * std::cos(e.fStartAngle * kDegree),
                         e.centre.y + e.fRadius * std::sin(e.fStartAngle * kDegree)};
        const TPoint2d t{e.centre.x + e.fRadius * std::cos(e.fEndAngle * kDegree),
                         e.centre.y + e.fRadius * std::sin(e.fEndAngle * kDegree)};
        line(local.Apply(s));
        list.Append(DVPolyVertex(local.Apply(t), Arc(SENSE_CCW, local.Apply(e.centre))));
        break;
      }
      case DXF_SOLID: {
        TPoint2d p[4];
        for (int k = 0; k < 4; ++k) p[k] = local.Apply(e.corners[k]);
        auto stretch = [](TPoint2d& a, TPoint2d& b, double f) {
          const TPoint2d d{(a.x - b.x) * f / 2, (a.y - b.y) * f / 2};
          a = {a.x + d.x, a.y + d.y};
          b = {b.x - d.x, b.y - d.y};
        };
        stretch(p[0], p[2], kx);
        stretch(p[1], p[3], kx);
        stretch(p[0], p[1], ky);
        stretch(p[2], p[3], ky);
        if (Near005(p[1], p[0])) p[1] = p[0];
        if (Near005(p[2], p[0])) p[2] = p[0];
        if (Near005(p[3], p[1])) p[3] = p[1];
        if (Near005(p[3], p[2])) p[3] = p[2];
        for (int k : {0, 1, 3, 2}) line(p[k]);
        if (!Near005(p[0], p[1]) && !Near005(p[0], p[2])) line(p[0]);
        break;
      }
      case DXF_INSERT:
        nested(e);
        continue;
      case DXF_POLYLINE:
      case DXF_LWPOLYLINE: {
        TDxfPolyline pl = e.polyline;
        for (TDxfVertex& v : pl.vertices) {
          const TPoint2d p = local.Apply({v.x, v.y});
          v.x = p.x;
          v.y = p.y;
        }
        const bool closed = static_cast<uint16_t>(pl.nFlags) == 1;
        const size_t n = pl.vertices.size();
        const size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
        for (size_t k = 0; k < segments; ++k) {
          const TDxfVertex& s = pl.vertices[k];
          const TDxfVertex& t = pl.vertices[(k + 1) % n];
          const TDxfVertex& s0 = e.polyline.vertices[k];
          const TDxfVertex& t0 = e.polyline.vertices[(k + 1) % n];
          const bool closing = closed && k == n - 1;
          if (!closing && std::fabs(s0.x - t0.x) <= 1e-6 && std::fabs(s0.y - t0.y) <= 1e-6) continue;
          if (s.fStartWidth != 0 || s.fEndWidth != 0) continue;
          if (std::fabs(s.fBulge) <= 1e-6) {
            line({s.x, s.y});
            line({t.x, t.y});
          } else {
            CArc arc;
            arc.SetFromBulge({s.x, s.y}, {t.x, t.y}, s.fBulge);
            line({s.x, s.y});
            list.Append(DVPolyVertex(TPoint2d{t.x, t.y}, Arc(s.fBulge < 0 ? SENSE_CW : SENSE_CCW, arc.GetCenter())));
          }
        }
        if (!list.IsEmpty()) work.push_back(list);
        // Banded segments, stretched by the scales about their own middle.
        std::vector<dxf_outline::TDxfSidePoint> right, left;
        dxf_outline::BandSidePoints(pl, closed, right, left);
        if (kx != 0 || ky != 0) {
          for (size_t k = 0; k + 1 < right.size(); k += 2) {
            if (std::fabs(right[k].bulge) <= 1e-6) {
              auto stretch = [](dxf_outline::TDxfSidePoint& a, dxf_outline::TDxfSidePoint& b, double f) {
                const double dx = (a.x - b.x) * f / 2, dy = (a.y - b.y) * f / 2;
                a.x += dx;
                a.y += dy;
                b.x -= dx;
                b.y -= dy;
              };
              stretch(right[k], right[k + 1], kx);
              stretch(left[k], left[k + 1], kx);
              stretch(right[k], left[k], ky);
              stretch(right[k + 1], left[k + 1], ky);
            } else {
              // A banded arc is scaled by the y scale about the insertion point.
              for (auto* side : {&right, &left}) {
                for (size_t q = k; q <= k + 1; ++q) {
                  (*side)[q].x = local.t.x + ((*side)[q].x - local.t.x) * sy;
                  (*side)[q].y = local.t.y + ((*side)[q].y - local.t.y) * sy;
                }
              }
            }
          }
        }
        for (DVVertexList& outline : dxf_outline::BandOutlines(right, left, closed)) {
          dxf_outline::RemoveRepeats(outline);
          if (!outline.IsEmpty()) work.push_back(outline);
        }
        continue;
      }
      default: continue;
    }
    dxf_outline::RemoveRepeats(list);
    if (!list.IsEmpty()) work.push_back(list);
  }
  m_expanding.erase(block->strName);
  std::vector<DVVertexList> united;
  UniteContours(work, united);
  AttachMoved(united, xf.t);
  // A block cut short by an error is not kept: a later insertion tries it afresh.
  if (!m_bFailed) m_unitedBlocks.emplace(key, std::move(united));
}

void CCAMDxfReader::AttachMoved(const std::vector<DVVertexList>& outlines, const TPoint2d& by) {
  for (const DVVertexList& outline : outlines) {
    Handle(DVDrill) d = NewContour();
    if (d.IsNull()) continue;
    for (const DVPolyVertex& v : outline) {
      TArcData arc = v.arc;
      if (v.IsArc()) {
        arc.fCx += by.x;
        arc.fCy += by.y;
      }
      d->AddOutlineVertex({v.pt.x + by.x, v.pt.y + by.y}, arc);
    }
    dxf_outline::RemoveRepeats(d->m_seqVertex);
    Attach(d);
  }
}
