// Isolines from the triangles, and the elevation bands of the colour fill.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/tin/tin_model.h"

namespace gx::tin {

namespace {
// Also the cell size of SegmentIndex, so that ends within the tolerance are at most one cell
// apart.
constexpr double kJoinTolerance = 0.0001;
// Tighter than the join tolerance: a chain whose ends come near each other but not this near stays
// open.
constexpr double kCloseTolerance = 1e-7;
// A step that would make more levels or bands than this comes from a damaged file
// or a slip of the hand; nobody can read that many lines.
constexpr double kMaxLevels = 1e6;

struct LevelSeg {
  double x[2], y[2];
  bool used = false;
};

// Segments by the grid cells of their ends, so that the first remaining segment (in
// list order) with an end near a point is found without walking the list.
class SegmentIndex {
 public:
  // Keeps a reference and stores positions, so the list must be complete and keep its order while
  // the index is in use. The used flags are read live, which lets GrowChain mark segments between
  // searches.
  explicit SegmentIndex(std::vector<LevelSeg>& segs) : m_segs(segs) {
    for (std::size_t i = 0; i < segs.size(); ++i)
      for (int e = 0; e < 2; ++e) m_cells[Key(Cell(segs[i].x[e]), Cell(segs[i].y[e]))].push_back(i);
  }
  // The first unused segment with an end within the tolerance, and which end.
  std::ptrdiff_t Find(double x, double y, int& end) const {
    std::ptrdiff_t best = -1;
    const std::int64_t cx = Cell(x), cy = Cell(y);
    for (std::int64_t i = -1; i <= 1; ++i)
      for (std::int64_t j = -1; j <= 1; ++j) {
        auto it = m_cells.find(Key(cx + i, cy + j));
        if (it == m_cells.end()) continue;
        for (std::size_t k : it->second) {
          const LevelSeg& s = m_segs[k];
          // Cells are visited in no useful order, so a later position never replaces an earlier
          // one; the lowest matching position wins.
          if (s.used || (best >= 0 && static_cast<std::ptrdiff_t>(k) >= best)) continue;
          for (int e = 0; e < 2; ++e)
            if (std::fabs(s.x[e] - x) < kJoinTolerance && std::fabs(s.y[e] - y) < kJoinTolerance) {
              best = static_cast<std::ptrdiff_t>(k);
              end = e;
              break;
            }
        }
      }
    // Of the two ends of the found segment the start counts first.
    if (best >= 0) {
      const LevelSeg& s = m_segs[best];
      end = (std::fabs(s.x[0] - x) < kJoinTolerance && std::fabs(s.y[0] - y) < kJoinTolerance) ? 0 : 1;
    }
    return best;
  }

 private:
  static std::int64_t Cell(double v) {
    // Clamped so that the cast to 64 bits, and the one cell added or taken off in Find, cannot
    // overflow.
    return static_cast<std::int64_t>(std::clamp(std::floor(v / kJoinTolerance), -4e18, 4e18));
  }
  static std::uint64_t Key(std::int64_t a, std::int64_t b) {
    // Different cells may share a key. That only adds candidates, since Find compares the real
    // coordinates.
    return static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(b);
  }
  std::vector<LevelSeg>& m_segs;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_cells;
};

// Extends the chain at its back only. Each pass uses up one segment, so the loop ends. The chain
// keeps its own vertex at the joint and takes just the far end: from (5, 5), a segment (5, 5)-(8,
// 6) adds (8, 6).
void GrowChain(std::vector<CTinIsoVertex>& chain, std::vector<LevelSeg>& segs, const SegmentIndex& index) {
  for (;;) {
    int end = 0;
    const std::ptrdiff_t k = index.Find(chain.back().x, chain.back().y, end);
    if (k < 0) return;
    segs[k].used = true;
    chain.push_back({segs[k].x[1 - end], segs[k].y[1 - end]});
  }
}

void AppendQuadratic(std::vector<CTinIsoVertex>& out, CTinIsoVertex s, CTinIsoVertex c, CTinIsoVertex e) {
  // Samples t = 0 to 6/7 and leaves out the end, which is the first sample of the next curve.
  for (int i = 0; i < 7; ++i) {
    const double t = i / 7.0, u = 1 - t;
    out.push_back({u * u * s.x + 2 * u * t * c.x + t * t * e.x, u * u * s.y + 2 * u * t * c.y + t * t * e.y});
  }
}

CTinIsoVertex Mid(CTinIsoVertex a, CTinIsoVertex b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
}  // namespace

// Quadratic fit with 7 samples per vertex: each vertex is the control point of the
// curve between the middles of its two edges.
std::vector<CTinIsoVertex> SmoothIsoline(const std::vector<CTinIsoVertex>& v, bool closed) {
  const std::size_t m = v.size();
  if (m <= 2) return v;
  std::vector<CTinIsoVertex> out;
  if (closed) {
    out.reserve(7 * m);
    for (std::size_t i = 0; i < m; ++i)
      AppendQuadratic(out, Mid(v[(i + m - 1) % m], v[i]), v[i], Mid(v[i], v[(i + 1) % m]));
    return out;
  }
  out.reserve(7 * (m - 2) + 2);
  out.push_back(v[0]);
  for (std::size_t i = 1; i + 1 < m; ++i) {
    // The first and last curves run to the end vertices themselves, so an open line keeps its
    // ends. Four vertices give 15 points: 6 and 7 from the two curves plus both ends.
    const CTinIsoVertex s = i == 1 ? v[0] : Mid(v[i - 1], v[i]);
    const CTinIsoVertex e = i + 2 == m ? v[m - 1] : Mid(v[i], v[i + 1]);
    const std::size_t before = out.size();
    AppendQuadratic(out, s, v[i], e);
    if (i == 1) out.erase(out.begin() + static_cast<std::ptrdiff_t>(before));  // its first sample is v[0]
  }
  out.push_back(v[m - 1]);
  return out;
}

CTinIsoline* CTinModel::AddIsoline(std::vector<CTinIsoVertex> vertices, bool closed, double level, int bold) {
  return m_isolines.Append(std::make_unique<CTinIsoline>(std::move(vertices), closed, level, bold));
}

int CTinModel::GenerateIsolines(TinIsolineProgress progress, void* user) {
  // Old isolines go before the checks, so a return of 0 leaves none behind.
  m_isolines.DeleteAll();
  if (!FirstTrian()) return 0;
  const double s = isolineStep;
  // A bold step of 0 counts as 1, which makes every line bold.
  const int k = boldStep == 0 ? 1 : boldStep;
  const double zmin = extents[4], zmax = extents[5];
  if (!(s > 0) || !std::isfinite(zmin) || !std::isfinite(zmax)) return 0;
  const double big = k * s;
  // Starts on a bold level at or below the lowest point, so j counts from a bold line. With step
  // 2, bold step 5 and zmin 13, the walk starts at 10, skips 10 and 12, draws 14, 16 and 18 thin
  // and 20, where j is 5, bold.
  const double first = std::floor(zmin / big) * big;
  if (!std::isfinite(first) || (zmax - first) / s > kMaxLevels) return 0;
  int made = 0;
  std::int64_t j = 0;
  for (double level = first; level <= zmax; ++j) {
    const double next = level + s;
    // The destructor moves level on at the end of each pass, including those cut short by
    // continue, so level and j stay in step.
    struct Advance {
      double& level;
      double next;
      ~Advance() { level = next; }
    } advance{level, next == level ? zmax + 1 : next};  // a step below the number's resolution ends the walk
    const int bold = (j % k == 0) ? 1 : 0;
    if (level < zmin) continue;
    if (progress) progress(level, made, user);
    std::vector<LevelSeg> segs;
    for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
      if (level < t->zRange[0] || level > t->zRange[1]) continue;
      double seg[4];
      if (t->LevelSegment(level, seg)) {
        LevelSeg ls;
        ls.x[0] = seg[0];
        ls.y[0] = seg[1];
        ls.x[1] = seg[2];
        ls.y[1] = seg[3];
        segs.push_back(ls);
      }
    }
    const SegmentIndex index(segs);
    // Each segment not yet used starts a chain. It grows at one end, is reversed and grows at the
    // other, so it does not matter where in the line the first segment lies.
    for (std::size_t head = 0; head < segs.size(); ++head) {
      if (segs[head].used) continue;
      segs[head].used = true;
      std::vector<CTinIsoVertex> chain{{segs[head].x[0], segs[head].y[0]}, {segs[head].x[1], segs[head].y[1]}};
      GrowChain(chain, segs, index);
      std::reverse(chain.begin(), chain.end());
      GrowChain(chain, segs, index);
      bool closed = false;
      if (chain.size() > 2 && std::fabs(chain.front().x - chain.back().x) <= kCloseTolerance &&
          std::fabs(chain.front().y - chain.back().y) <= kCloseTolerance) {
        // The repeated vertex goes because the closed flag stands for the last edge, and
        // SmoothIsoline wraps around by itself.
        chain.pop_back();
        closed = true;
      }
      if (chain.size() <= 1) continue;
      if (smooth) chain = SmoothIsoline(chain, closed);
      AddIsoline(std::move(chain), closed, level, bold);
      ++made;
    }
  }
  return made;
}

// Cuts the height range at multiples of the step into bands that meet without gaps. For 13 to 31
// with step 10 they are 13-20, 20-30 and 30-31, and the result is 3.
int CTinModel::BuildFillBands() {
  m_bands.DeleteAll();
  const double b = bandStep;
  // Written as a negation so that a NaN step is caught too.
  if (!(b > 0)) {
    bandStep = 0;
    return 0;
  }
  const double zmin = extents[4], zmax = extents[5];
  if (!(zmin < zmax) || (zmax - zmin) / b > kMaxLevels) return 0;
  const double range = zmax - zmin;
  double e = std::floor(zmin / b) * b;
  double low = zmin;
  int n = 0;
  while (e < zmax) {
    // Skips the start at or below zmin, which would otherwise make an empty first band.
    if (e > zmin) {
      m_bands.Append(std::make_unique<CFillRange>(low, e, zmin, range));
      ++n;
      low = e;
    }
    const double next = e + b;
    if (next == e) break;
    e = next;
  }
  m_bands.Append(std::make_unique<CFillRange>(low, zmax, zmin, range));
  return n + 1;
}

bool CTinModel::FillValueAt(double z, double& value) const {
  const CFillRange* last = nullptr;
  for (const CFillRange* b = FirstBand(); b; b = static_cast<const CFillRange*>(b->Next())) {
    // A height on a shared border belongs to the upper band. The top of the last band has no band
    // above it, so the check after the loop gives it to the last one.
    if (b->low <= z && z < b->high) {
      value = b->value;
      return true;
    }
    last = b;
  }
  if (last && z <= last->high) {
    value = last->value;
    return true;
  }
  return false;
}

bool CTinModel::FillColorAt(double x, double y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
  // The colour is zeroed first, so a point outside the triangles or without a band returns false
  // with black.
  r = g = b = 0;
  const CTinTrian* t = TriangleAt(x, y);
  double value = 0;
  if (!t || !FillValueAt(t->ZAt(x, y), value)) return false;
  GetPaletteEntry(static_cast<int>(value * 255.0), r, g, b);
  return true;
}

}  // namespace gx::tin
