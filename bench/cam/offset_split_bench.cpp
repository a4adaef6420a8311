// Polyline offset and block splitting over a board of 50,000 contours (round pads as two
// half arcs, rectangles, obround slots, L-shaped copper), with the same offsets run
// through Clipper's offsetter as the reference: both timings and their ratio are
// printed as counters of one benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "app/cam/contour_factory.h"
#include "app/cam/polyline_offset.h"
#include "app/cam/split_block.h"

namespace {

// Times two pieces of board preparation on one synthetic board: offsetting each contour, beside
// Clipper doing the same, and splitting the board into blocks, by grid or automatically. Board()
// builds the contours once as bulge vertices; ClipperBoard() and BoardDrills() convert that same
// board into integer paths and drill outlines, so all the benchmarks work on equal shapes. Each of
// the three is a function static filled on the first call, and the benchmarks make that call ahead
// of their timed loop to keep construction out of the figures.
constexpr int kContours = 50000;
// 250 columns make 200 rows, so at a 1.2 pitch the board covers about 300 by 240 mm.
constexpr int kColumns = 250;
constexpr double kPitch = 1.2;
constexpr double kClipperScale = 1e6;  // mm to nm: Clipper works on integers

using TPath = std::vector<TBulgeVertex>;

// In these builders the path is closed implicitly, from the last vertex back to the first, and
// runs counter-clockwise. A vertex's bulge, the tangent of a quarter of the sweep, shapes the edge
// leaving it: 0 is straight, 1 a half circle.
TPath Rect(double x, double y, double w, double h) { return {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}}; }
TPath Circle(double cx, double cy, double r) { return {{cx - r, cy, 1}, {cx + r, cy, 1}}; }
TPath Slot(double x, double y, double len, double r) {
  return {{x, y - r, 0}, {x + len, y - r, 1}, {x + len, y + r, 0}, {x, y + r, 1}};
}
TPath LShape(double x, double y, double s) {
  return {{x, y, 0}, {x + s, y, 0}, {x + s, y + s / 3, 0}, {x + s / 3, y + s / 3, 0}, {x + s / 3, y + s, 0}, {x, y + s, 0}};
}

const std::vector<TPath>& Board() {
  static const std::vector<TPath> board = [] {
    std::vector<TPath> b;
    // The fixed seed gives the same board on each run, so timings can be compared.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (int i = 0; i < kContours; ++i) {
      const double x = (i % kColumns) * kPitch + jitter(rng);
      const double y = (i / kColumns) * kPitch + jitter(rng);
      // No shape reaches further than 0.9 from its cell's corner and the jitter is at most 0.05
      // either way, so neighbours stay at least 0.2 apart.
      switch (i % 4) {
        case 0: b.push_back(Circle(x + 0.4, y + 0.4, 0.35)); break;
        case 1: b.push_back(Rect(x, y, 0.8, 0.5)); break;
        case 2: b.push_back(Slot(x + 0.2, y + 0.4, 0.5, 0.2)); break;
        default: b.push_back(LShape(x, y, 0.9)); break;
      }
    }
    return b;
  }();
  return board;
}

// The board as Clipper paths: arcs chorded to within 1 µm, done once outside the timing.
const ClipperLib::Paths& ClipperBoard() {
  static const ClipperLib::Paths paths = [] {
    ClipperLib::Paths out;
    for (const TPath& p : Board()) {
      ClipperLib::Path path;
      for (std::size_t i = 0; i < p.size(); ++i) {
        const TBulgeVertex& a = p[i];
        const TBulgeVertex& b = p[(i + 1) % p.size()];
        // Each edge adds its start point only; the next edge adds the end, so no point is doubled.
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(a.x * kClipperScale)),
                          static_cast<ClipperLib::cInt>(std::llround(a.y * kClipperScale)));
        if (a.bulge == 0) continue;
        const TArcCircle arc = ArcOfBulge(a, b);
        const double sweep = 4 * std::atan(a.bulge);
        // A chord over an angle s strays r(1 - cos(s/2)) from its arc; solving for 0.001 mm gives
        // the largest step. For the pad, r = 0.35, that is about 0.151 rad, so a half circle takes
        // 21 chords.
        const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - 0.001 / arc.radius)))));
        const double a0 = std::atan2(a.y - arc.centre.y, a.x - arc.centre.x);
        for (int k = 1; k < steps; ++k) {
          const double t = a0 + sweep * k / steps;
          path.emplace_back(static_cast<ClipperLib::cInt>(std::llround((arc.centre.x + arc.radius * std::cos(t)) * kClipperScale)),
                            static_cast<ClipperLib::cInt>(std::llround((arc.centre.y + arc.radius * std::sin(t)) * kClipperScale)));
        }
      }
      out.push_back(std::move(path));
    }
    return out;
  }();
  return paths;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and Clipper on the same contours and distance (negative: outward for these
// counter-clockwise contours, round corners both ways).
void BM_OffsetBoardAgainstClipper(benchmark::State& state) {
  // The argument is in micrometres: -50 becomes -0.05 mm, 100 becomes 0.1 mm.
  const double distance = static_cast<double>(state.range(0)) / 1000.0;
  const std::vector<TPath>& board = Board();
  const ClipperLib::Paths& reference = ClipperBoard();
  double ours = 0, clipper = 0;
  std::size_t ourResults = 0, clipperResults = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Counting the non-empty results uses the output, and shows whether both sides kept the same
    // contours. The narrowest part, the L's 0.3 arm, is wider than twice the 0.1 inward offset.
    for (const TPath& p : board) ourResults += OffsetPolyline(p, true, distance).empty() ? 0 : 1;
    ours += SecondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (const ClipperLib::Path& p : reference) {
      // A new offsetter for each contour matches the one call per contour above. The arc tolerance
      // is 1000 units, 1 µm, as for the chords; the miter limit of 2.0 has no effect on round
      // joins.
      ClipperLib::ClipperOffset offset(2.0, 0.001 * kClipperScale);
      offset.AddPath(p, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths solution;
      // Clipper's positive delta grows a counter-clockwise polygon: the opposite sign.
      offset.Execute(solution, -distance * kClipperScale);
      clipperResults += solution.empty() ? 0 : 1;
    }
    clipper += SecondsSince(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["clipper_ms"] = clipper / n * 1000;
  // Below 1 means ours is the faster.
  state.counters["ours/clipper"] = clipper > 0 ? ours / clipper : 0;
  state.counters["ours_results"] = static_cast<double>(ourResults) / n;
  state.counters["clipper_results"] = static_cast<double>(clipperResults) / n;
  state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_OffsetBoardAgainstClipper)->Arg(-50)->Arg(100)->ArgNames({"um"})->Unit(benchmark::kMillisecond)->Iterations(3);

struct CBenchFactory : IPrjSpec {
  Handle(DVDrill) CreateDrill(int, int) override { return new DVDrillDUZ(); }
  Handle(DVDrill) CreateDrill2(int, int) override { return new DVDrillDUZ(); }
  Handle(DVDrill3D) CreateDrill3D(int) override { return {}; }
  void SelectLayerByName(const std::string&) override {}
};

// The board as contours: arcs as vertex arc data about their centres.
const TSplitDrills& BoardDrills() {
  static const TSplitDrills drills = [] {
    TSplitDrills out;
    for (const TPath& p : Board()) {
      Handle(DVDrill) d = new DVDrillDUZ();
      // One step past the end repeats the first vertex, closing the outline explicitly: a
      // rectangle gets five vertices.
      for (std::size_t i = 0; i <= p.size(); ++i) {
        const TBulgeVertex& v = p[i % p.size()];
        TArcData arc;
        // A bulge sits on the vertex where its arc starts, the drill's arc data on the vertex
        // where it ends, hence the look back at i - 1. The fixed counter-clockwise sense relies on
        // the board having no negative bulge.
        if (i > 0 && p[i - 1].bulge != 0) {
          const TArcCircle c = ArcOfBulge(p[i - 1], v);
          arc = {SENSE_CCW, c.centre.x, c.centre.y};
        }
        d->AddOutlineVertex({v.x, v.y}, arc);
      }
      out.Append(d);
    }
    return out;
  }();
  return drills;
}

void BM_SplitBoardByGrid(benchmark::State& state) {
  const TSplitDrills& drills = BoardDrills();
  CBenchFactory factory;
  int blocks = 0;
  for (auto _ : state) {
    // Splitter and block data are new in each iteration, so no run starts with the blocks of the
    // one before.
    CFPCSplitBlock split;
    split.m_pPrjSpec = &factory;
    split.m_fBlockWidth = split.m_fBlockHeight = static_cast<double>(state.range(0));
    split.m_fOverlap = 0.05;
    DVBlockData data;
    split.SplitByGrid(data, drills, 5e-4, 0.001);
    // Overwritten rather than summed, so the counter needs no division by the iterations.
    blocks = data.m_seqBlocks.Length();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = blocks;
  state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_SplitBoardByGrid)->Arg(20)->Arg(50)->ArgNames({"field_mm"})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SplitBoardAuto(benchmark::State& state) {
  const TSplitDrills& drills = BoardDrills();
  CBenchFactory factory;
  int blocks = 0;
  for (auto _ : state) {
    CFPCSplitBlock split;
    split.m_pPrjSpec = &factory;
    split.m_fBlockWidth = split.m_fBlockHeight = 20;
    // Unlike the grid benchmark, this sets the side offsets and leaves the overlap at its default.
    split.m_fLROffset = split.m_fTBOffset = 1;
    DVBlockData data;
    split.SplitAuto(data, drills, 5e-4, 0.001);
    blocks = data.m_seqBlocks.Length();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = blocks;
  state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_SplitBoardAuto)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
