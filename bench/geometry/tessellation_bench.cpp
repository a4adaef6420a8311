// Tessellation throughput of arcs, circles and vertex lists, in points per second.
#include <benchmark/benchmark.h>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_ellipse.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/unit_circle.h"

namespace {

// Measures how fast arcs, ellipses, bulged vertex lists and circles are turned into points. Each
// benchmark adds up the number of points actually produced and passes the sum to a rate counter,
// which divides it by the elapsed time. The argument is the requested step count, except for the
// vertex list, where it is the number of source vertices and the steps stay at 64. Arcs and
// ellipses write into fixed arrays of kMaxCurvePoints, so check new step arguments against that
// size.
void BM_ArcGetPoints(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  CGeArc arc;
  arc.Set({10, 20}, 35, 0.3, 4.1);
  CGePoint pts[kMaxCurvePoints];
  std::int64_t points = 0;
  for (auto _ : state) {
    // Vary the start so the sine/cosine cache cannot answer every call.
    arc.start += 1e-9;
    int n = arc.GetPoints(pts, steps, false);
    benchmark::DoNotOptimize(pts);
    points += n;
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArcGetPoints)->Arg(16)->Arg(64)->Arg(512);

void BM_EllipseGetPoints(benchmark::State& state) {
  CGeEllipse e;
  e.Set({0, 0}, 40, 15, 0.4, 0.2, 5.0);
  CGePoint pts[kMaxCurvePoints];
  std::int64_t points = 0;
  for (auto _ : state) {
    int n = e.GetPoints(pts, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(pts);
    points += n;
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EllipseGetPoints)->Arg(64)->Arg(512);

// Bulged vertex list turned into chords: each arc segment through CGeArc::ToPolyline.
void BM_VertexListArcs(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  CGePolyline source;
  // The vertices zigzag through (0, 0), (10, 5), (20, 0) and so on, so neighbouring points never
  // coincide.
  for (int i = 0; i < vertices; ++i) source.AddVertex({i * 10.0, (i % 2) * 5.0}, 0, 0.4, 0);
  std::int64_t points = 0;
  for (auto _ : state) {
    // A new list every pass keeps the output from growing across passes, and makes its allocation
    // and release part of the measured time.
    CGePolyline out;
    // The walk stops at the vertex without a successor, so 100 vertices give 99 segments and the
    // last vertex's bulge is not used.
    for (const CGeVertex* v = source.First(); v != nullptr && v->NextVertex() != nullptr; v = v->NextVertex()) {
      CGeArc arc;
      // When no arc can be made from the segment, its start point alone is added and the walk goes
      // on.
      if (!arc.SetByBulge(v->Point(), v->bulge, v->NextVertex()->Point())) {
        out.AddVertex(v->Point());
        continue;
      }
      CGePoint pts[kMaxCurvePoints];
      int n = arc.GetPoints(pts, 64, true);
      out.AppendRunPoints(pts, static_cast<std::size_t>(n), -1);
    }
    points += static_cast<std::int64_t>(out.Count());
    benchmark::DoNotOptimize(out.Count());
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VertexListArcs)->Arg(100)->Arg(2000);

void BM_CircleToPolyline(benchmark::State& state) {
  CGeCircle c{25, 3, 4};
  std::int64_t points = 0;
  for (auto _ : state) {
    CGePolyline list;
    points += c.ToPolyline(list, static_cast<int>(state.range(0)), 0.0, false);
    benchmark::DoNotOptimize(list.Count());
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CircleToPolyline)->Arg(64)->Arg(512);

}  // namespace
