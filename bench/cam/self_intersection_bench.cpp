// Self-intersection test and removal on a closed outline of 5,000 vertices that
// crosses itself 200 times: the inner offset of a wavy circle, whose waves are tighter
// than the offset, as the outline of a copper region drawn with a round aperture is.
// The reference is one pass over the vertices that only sums the edge lengths.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/cam/drill.h"
#include "app/shell/core/logger.h"

namespace {

DVVertexList WavyInnerOffset(int vertices) {
  std::vector<TPoint2d> centre;
  for (int k = 0; k < vertices; ++k) {
    const double a = 2 * M_PI * k / vertices;
    const double r = 10 + 0.05 * std::sin(200 * a);
    centre.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // Each vertex moved 0.1 inward along the mean normal of its two edges.
  DVVertexList list;
  const int n = vertices;
  for (int k = 0; k <= n; ++k) {
    const TPoint2d& p = centre[static_cast<size_t>((k - 1 + n) % n)];
    const TPoint2d& c = centre[static_cast<size_t>(k % n)];
    const TPoint2d& q = centre[static_cast<size_t>((k + 1) % n)];
    double nx = -(q.y - p.y), ny = q.x - p.x;  // left of the direction of travel: inward
    const double len = std::hypot(nx, ny);
    list.Append(DVPolyVertex(TPoint2d{c.x + 0.1 * nx / len, c.y + 0.1 * ny / len}));
  }
  return list;
}

void BM_SelfIntersections5000(benchmark::State& state) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  CLogger::GetInstance()->SetMinLevel(5);
  const DVVertexList outline = WavyInnerOffset(5000);
  int vertices = 0;
  for (auto _ : state) {
    DVVertexList work = CopyVertexList(outline);
    if (!HasSelfIntersection(work)) state.SkipWithError("the outline does not cross itself");
    if (!DVDrill::ProcessSelfIntersections(work)) state.SkipWithError("removal refused");
    vertices = work.Length();
    benchmark::DoNotOptimize(HasSelfIntersection(work));
  }
  state.counters["vertices_out"] = vertices;
  state.SetItemsProcessed(state.iterations() * outline.Length());
}
BENCHMARK(BM_SelfIntersections5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerimeterPass5000(benchmark::State& state) {
  const DVVertexList outline = WavyInnerOffset(5000);
  for (auto _ : state) {
    DVVertexList work = CopyVertexList(outline);
    benchmark::DoNotOptimize(DVDrill::GetPathLength(work, 1, work.Length(), 1));
  }
  state.SetItemsProcessed(state.iterations() * outline.Length());
}
BENCHMARK(BM_PerimeterPass5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
