// Union and offset over the contours of a generated board: 10,000 pads and trace
// outlines of the kinds a Gerber job holds (round and rectangular pads, obround slots,
// L-shaped copper with rounded corners), laid out on a 0.5 mm grid. The *AgainstClipper
// benchmarks run the same work through Clipper (Debian libpolyclipping) on the
// contours with their arcs chorded to within 1 µm, both timed in each iteration.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"

namespace {

// Both sides are timed in this thread's CPU time (kernel time of the file calls
// included): the machine is shared, and waiting for a core is no one's cost.
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kContours = 10000;

DVVertexList Rect(double x, double y, double w, double h) {
  DVVertexList l;
  const TPoint2d pts[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  for (const TPoint2d& p : pts) l.Append(DVPolyVertex(p));
  return l;
}

DVVertexList Circle(double cx, double cy, double r) {
  DVVertexList l;
  l.Append(DVPolyVertex(TPoint2d{cx - r, cy}));
  l.Append(DVPolyVertex(TPoint2d{cx - r, cy}, TArcData{SENSE_CW, cx, cy}));
  return l;
}

DVVertexList Slot(double x, double y, double len, double r) {
  DVVertexList l;
  l.Append(DVPolyVertex(TPoint2d{x, y + r}));
  l.Append(DVPolyVertex(TPoint2d{x, y - r}, TArcData{SENSE_CCW, x, y}));
  l.Append(DVPolyVertex(TPoint2d{x + len, y - r}));
  l.Append(DVPolyVertex(TPoint2d{x + len, y + r}, TArcData{SENSE_CCW, x + len, y}));
  l.Append(DVPolyVertex(TPoint2d{x, y + r}));
  return l;
}

DVVertexList LShape(double x, double y, double s) {
  DVVertexList l;
  const TPoint2d pts[] = {{x, y}, {x + s, y}, {x + s, y + s / 3}, {x + s / 3, y + s / 3}, {x + s / 3, y + s}, {x, y + s}, {x, y}};
  for (const TPoint2d& p : pts) l.Append(DVPolyVertex(p));
  return l;
}

struct TBoard {
  std::vector<DVVertexList> pads;   // one contour per feature
  std::vector<DVVertexList> joins;  // a second feature overlapping each pad (trace ends, thermal spokes)
};

const TBoard& Board() {
  static const TBoard board = [] {
    TBoard b;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    const int columns = 100;
    for (int i = 0; i < kContours; ++i) {
      const double x = (i % columns) * 0.5 + jitter(rng);
      const double y = (i / columns) * 0.5 + jitter(rng);
      switch (i % 4) {
        case 0:
          b.pads.push_back(Circle(x, y, 0.15));
          b.joins.push_back(Rect(x, y - 0.05, 0.3, 0.1));
          break;
        case 1:
          b.pads.push_back(Rect(x - 0.12, y - 0.08, 0.24, 0.16));
          b.joins.push_back(Circle(x + 0.12, y, 0.1));
          break;
        case 2:
          b.pads.push_back(Slot(x - 0.1, y, 0.2, 0.06));
          b.joins.push_back(Rect(x - 0.03, y - 0.2, 0.06, 0.25));
          break;
        default:
          b.pads.push_back(LShape(x - 0.15, y - 0.15, 0.3));
          b.joins.push_back(Rect(x - 0.2, y - 0.2, 0.1, 0.1));
          break;
      }
    }
    return b;
  }();
  return board;
}

void BM_UnionBoard(benchmark::State& state) {
  const TBoard& board = Board();
  for (auto _ : state) {
    int united = 0;
    for (std::size_t i = 0; i < board.pads.size(); ++i) {
      CPolyBoolCalc calc(board.pads[i], board.joins[i]);
      DVLoopList loops;
      int relation = REL_SEPARATE;
      united += calc.Union(loops, relation);
    }
    benchmark::DoNotOptimize(united);
    state.counters["united"] = united;
  }
  state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_UnionBoard)->Unit(benchmark::kMillisecond);

void BM_OffsetBoard(benchmark::State& state) {
  const TBoard& board = Board();
  const double distance = 0.02;
  for (auto _ : state) {
    int done = 0;
    for (const DVVertexList& pad : board.pads) {
      Handle(DVDrill) drill = new DVDrill();
      drill->m_seqVertex = CopyVertexList(pad);
      done += drill->OffsetContour(distance, distance / 10, distance / 2, static_cast<int>(state.range(0))) > 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(done);
    state.counters["done"] = done;
  }
  state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_OffsetBoard)->Arg(1)->Arg(0)->ArgNames({"inward"})->Unit(benchmark::kMillisecond);

constexpr double kClipperScale = 1e6;  // mm to nm: Clipper works on integers
constexpr double kChordError = 0.001;  // 1 µm

ClipperLib::IntPoint ToClipper(double x, double y) {
  return {static_cast<ClipperLib::cInt>(std::llround(x * kClipperScale)),
          static_cast<ClipperLib::cInt>(std::llround(y * kClipperScale))};
}

// A contour as a Clipper path: each arc edge (the arc data sits on its end vertex)
// chorded to within 1 µm; coinciding ends of an arc make a full circle.
ClipperLib::Path Chorded(const DVVertexList& list) {
  ClipperLib::Path path;
  for (int i = 1; i <= list.Length(); ++i) {
    const DVPolyVertex& v = list.Value(i);
    if (i > 1 && v.IsArc()) {
      const TPoint2d& from = list.Point(i - 1);
      const double r = std::hypot(from.x - v.arc.fCx, from.y - v.arc.fCy);
      const double a0 = std::atan2(from.y - v.arc.fCy, from.x - v.arc.fCx);
      double sweep = std::atan2(v.pt.y - v.arc.fCy, v.pt.x - v.arc.fCx) - a0;
      if (v.arc.nSense == SENSE_CCW && sweep <= 1e-12) sweep += 2 * M_PI;
      if (v.arc.nSense == SENSE_CW && sweep >= -1e-12) sweep -= 2 * M_PI;
      const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - kChordError / r)))));
      for (int k = 1; k < steps; ++k) {
        const double t = a0 + sweep * k / steps;
        path.push_back(ToClipper(v.arc.fCx + r * std::cos(t), v.arc.fCy + r * std::sin(t)));
      }
    }
    if (i < list.Length() || !IsListClosed(list)) path.push_back(ToClipper(v.pt.x, v.pt.y));
  }
  return path;
}

struct TClipperBoard {
  ClipperLib::Paths pads;
  ClipperLib::Paths joins;
};

const TClipperBoard& ClipperBoard() {
  static const TClipperBoard board = [] {
    TClipperBoard b;
    for (const DVVertexList& l : Board().pads) b.pads.push_back(Chorded(l));
    for (const DVVertexList& l : Board().joins) b.joins.push_back(Chorded(l));
    return b;
  }();
  return board;
}

double Since(double t0) { return CpuNow() - t0; }

void ReportAgainstClipper(benchmark::State& state, double ours, double clipper) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["clipper_ms"] = clipper / n * 1000;
  state.counters["ours/clipper"] = clipper > 0 ? ours / clipper : 0;
}

// Unions of each pad with its join, ours against Clipper on the same pairs chorded.
void UnionPairsAgainstClipper(benchmark::State& state, const std::vector<DVVertexList>& pads,
                              const std::vector<DVVertexList>& joins, const ClipperLib::Paths& clipperPads,
                              const ClipperLib::Paths& clipperJoins) {
  double ours = 0, clipper = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    int united = 0;
    for (std::size_t i = 0; i < pads.size(); ++i) {
      CPolyBoolCalc calc(pads[i], joins[i]);
      DVLoopList loops;
      int relation = REL_SEPARATE;
      united += calc.Union(loops, relation);
    }
    ours += Since(t0);
    t0 = CpuNow();
    std::size_t clipped = 0;
    for (std::size_t i = 0; i < clipperPads.size(); ++i) {
      ClipperLib::Clipper c;
      c.AddPath(clipperPads[i], ClipperLib::ptSubject, true);
      c.AddPath(clipperJoins[i], ClipperLib::ptClip, true);
      ClipperLib::Paths solution;
      c.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      clipped += solution.size();
    }
    clipper += Since(t0);
    benchmark::DoNotOptimize(united);
    benchmark::DoNotOptimize(clipped);
    state.counters["united"] = united;
  }
  ReportAgainstClipper(state, ours, clipper);
}

// Each pad offset outward or inward by 0.02 mm, ours against Clipper's round joins
// chorded as finely as the contours' arcs.
void OffsetPadsAgainstClipper(benchmark::State& state, const std::vector<DVVertexList>& pads,
                              const ClipperLib::Paths& clipperPads, int inward) {
  const double distance = 0.02;
  double ours = 0, clipper = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    int done = 0;
    for (const DVVertexList& pad : pads) {
      Handle(DVDrill) drill = new DVDrill();
      drill->m_seqVertex = CopyVertexList(pad);
      done += drill->OffsetContour(distance, distance / 10, distance / 2, inward) > 0 ? 1 : 0;
    }
    ours += Since(t0);
    t0 = CpuNow();
    std::size_t clipped = 0;
    for (const ClipperLib::Path& pad : clipperPads) {
      ClipperLib::ClipperOffset offset(2.0, kChordError * kClipperScale);
      offset.AddPath(pad, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths solution;
      offset.Execute(solution, (inward ? -distance : distance) * kClipperScale);
      clipped += solution.size();
    }
    clipper += Since(t0);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(clipped);
    state.counters["done"] = done;
  }
  ReportAgainstClipper(state, ours, clipper);
}

void BM_UnionBoardAgainstClipper(benchmark::State& state) {
  const TClipperBoard& reference = ClipperBoard();
  UnionPairsAgainstClipper(state, Board().pads, Board().joins, reference.pads, reference.joins);
}
BENCHMARK(BM_UnionBoardAgainstClipper)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OffsetBoardAgainstClipper(benchmark::State& state) {
  OffsetPadsAgainstClipper(state, Board().pads, ClipperBoard().pads, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_OffsetBoardAgainstClipper)->Arg(0)->Arg(1)->ArgNames({"inward"})->Unit(benchmark::kMillisecond)->Iterations(3);

// Straight-edged contours: pairs of regular polygons of 16, 64 and 256 sides (a pad of
// radius 0.5 mm and an overlapping one of 0.35 mm, at least 12 µm a side), 1,000
// pairs on a grid, the same polygons handed to Clipper. Here ours has no arcs to keep
// as single vertices, so it is the straight-edge work itself that is compared.
constexpr int kPolygonPairs = 1000;

DVVertexList RegularPolygon(double cx, double cy, double r, int sides, double phase) {
  DVVertexList l;
  for (int i = 0; i <= sides; ++i) {
    const double a = phase + 2 * M_PI * (i % sides) / sides;
    l.Append(DVPolyVertex(TPoint2d{cx + r * std::cos(a), cy + r * std::sin(a)}));
  }
  return l;
}

struct TPolygonBoard {
  std::vector<DVVertexList> pads, joins;
  ClipperLib::Paths clipperPads, clipperJoins;
};

const TPolygonBoard& PolygonBoard(int sides) {
  static std::map<int, TPolygonBoard> boards;
  TPolygonBoard& b = boards[sides];
  if (!b.pads.empty()) return b;
  std::mt19937 rng(static_cast<unsigned>(sides));
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  std::uniform_real_distribution<double> turn(0, 2 * M_PI);
  for (int i = 0; i < kPolygonPairs; ++i) {
    const double x = (i % 40) * 1.5 + jitter(rng);
    const double y = (i / 40) * 1.5 + jitter(rng);
    b.pads.push_back(RegularPolygon(x, y, 0.5, sides, turn(rng)));
    b.joins.push_back(RegularPolygon(x + 0.5 + jitter(rng), y + jitter(rng), 0.35, sides, turn(rng)));
    b.clipperPads.push_back(Chorded(b.pads.back()));
    b.clipperJoins.push_back(Chorded(b.joins.back()));
  }
  return b;
}

void BM_UnionPolygonsAgainstClipper(benchmark::State& state) {
  const TPolygonBoard& board = PolygonBoard(static_cast<int>(state.range(0)));
  UnionPairsAgainstClipper(state, board.pads, board.joins, board.clipperPads, board.clipperJoins);
}
BENCHMARK(BM_UnionPolygonsAgainstClipper)->Arg(16)->Arg(64)->Arg(256)->ArgNames({"sides"})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OffsetPolygonsAgainstClipper(benchmark::State& state) {
  const TPolygonBoard& board = PolygonBoard(static_cast<int>(state.range(0)));
  OffsetPadsAgainstClipper(state, board.pads, board.clipperPads, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_OffsetPolygonsAgainstClipper)
    ->ArgsProduct({{16, 64, 256}, {0, 1}})
    ->ArgNames({"sides", "inward"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// With CAM_BENCH_RESULTS=<file> set, one more benchmark writes every result of the
// union and offset work above (relation, loops, vertices to the last bit) to that
// file, so that a change of the contour code can be checked to give the same results.
void WriteList(FILE* out, const DVVertexList& list) {
  std::fprintf(out, " %d\n", list.Length());
  for (int i = 1; i <= list.Length(); ++i) {
    const TPoint2d& p = VertexPoint(list, i);
    const TArcData& a = VertexArc(list, i);
    std::fprintf(out, "  %a %a %d %a %a\n", p.x, p.y, a.nSense, a.fCx, a.fCy);
  }
}

// The union of each pair and both offsets of each pad; `kind` starts each line and
// `size` follows the operation (the lines of earlier dumps, so dumps stay comparable).
void WritePairResults(FILE* out, const std::string& kind, const std::string& size,
                      const std::vector<DVVertexList>& pads, const std::vector<DVVertexList>& joins) {
  for (std::size_t i = 0; i < pads.size(); ++i) {
    CPolyBoolCalc calc(pads[i], joins[i]);
    DVLoopList loops;
    int relation = REL_SEPARATE;
    const int united = calc.Union(loops, relation);
    std::fprintf(out, "%sunion %s%zu %d %d %d\n", kind.c_str(), size.c_str(), i, united, relation, loops.Length());
    for (const DVVertexList& loop : loops) WriteList(out, loop);
    for (int inward = 0; inward <= 1; ++inward) {
      Handle(DVDrill) drill = new DVDrill();
      drill->m_seqVertex = CopyVertexList(pads[i]);
      const int done = drill->OffsetContour(0.02, 0.002, 0.01, inward);
      std::fprintf(out, "%soffset %s%zu %d %d", kind.c_str(), size.c_str(), i, inward, done);
      WriteList(out, drill->m_seqVertex);
    }
  }
}

void BM_WriteResults(benchmark::State& state) {
  FILE* out = std::fopen(std::getenv("CAM_BENCH_RESULTS"), "w");
  if (!out) {
    state.SkipWithError("cannot write the results file");
    return;
  }
  for (auto _ : state) {
    WritePairResults(out, "", "", Board().pads, Board().joins);
    for (const int sides : {16, 64, 256}) {
      const TPolygonBoard& polygons = PolygonBoard(sides);
      WritePairResults(out, "polygon ", std::to_string(sides) + " ", polygons.pads, polygons.joins);
    }
  }
  std::fclose(out);
}

const bool kResultsRegistered = std::getenv("CAM_BENCH_RESULTS") != nullptr &&
                                benchmark::RegisterBenchmark("BM_WriteResults", BM_WriteResults)->Iterations(1) != nullptr;

}  // namespace
