// Union and offset over the contours of a generated board: 10,000 pads and trace
// outlines of the kinds a Gerber job holds (round and rectangular pads, obround slots,
// L-shaped copper with rounded corners), laid out on a 0.5 mm grid.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"

namespace {

constexpr int kContours = 10000;

DVVertexList Rect(double x, double y, double w, double h) {
  DVVertexList l;
  const TPoint2d pts[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  for (const TPoint2d& p : pts) l.Append(new DVPolyVertex(p));
  return l;
}

DVVertexList Circle(double cx, double cy, double r) {
  DVVertexList l;
  l.Append(new DVPolyVertex(TPoint2d{cx - r, cy}));
  l.Append(new DVPolyVertex(TPoint2d{cx - r, cy}, TArcData{SENSE_CW, cx, cy}));
  return l;
}

DVVertexList Slot(double x, double y, double len, double r) {
  DVVertexList l;
  l.Append(new DVPolyVertex(TPoint2d{x, y + r}));
  l.Append(new DVPolyVertex(TPoint2d{x, y - r}, TArcData{SENSE_CCW, x, y}));
  l.Append(new DVPolyVertex(TPoint2d{x + len, y - r}));
  l.Append(new DVPolyVertex(TPoint2d{x + len, y + r}, TArcData{SENSE_CCW, x + len, y}));
  l.Append(new DVPolyVertex(TPoint2d{x, y + r}));
  return l;
}

DVVertexList LShape(double x, double y, double s) {
  DVVertexList l;
  const TPoint2d pts[] = {{x, y}, {x + s, y}, {x + s, y + s / 3}, {x + s / 3, y + s / 3}, {x + s / 3, y + s}, {x, y + s}, {x, y}};
  for (const TPoint2d& p : pts) l.Append(new DVPolyVertex(p));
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

}  // namespace
