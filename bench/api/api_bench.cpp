// A host's work through the interface: build 20,000 closed polylines of eight
// vertices with the exports, then walk them (each entity's layer and colour, each
// vertex's position), every handle checked by the engine on its way in and made on
// its way out. The reference does the same work on plain structures in the same
// iteration; the counters give both times and their ratio, so a change of the cost
// of a handle shows whatever the machine's load.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "vextral64.h"

namespace {

double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kPolylines = 20000;
constexpr int kEntColorIndex = 5004;
constexpr int kEntLayer = 5020;
constexpr int kVertexX = 10001;
constexpr int kVertexY = 10002;

double Through(int i, int k) { return (i % 200) * 3.0 + k * 0.25; }

// Ours: the exports.
double BuildAndWalkThroughExports() {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);  // the model space
  for (int i = 0; i < kPolylines; ++i) {
    GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
    for (int k = 0; k < 8; ++k) gxPlineAddVer(p, nullptr, Through(i, k), Through(i / 200, k));
    gxPlineEnd(p);
  }
  double sum = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
    sum += gxPropGetHandle(e, kEntLayer) != nullptr ? 1 : 0;
    sum += gxPropGetInt(e, kEntColorIndex);
    for (GXHANDLE v = gxPlineGetFirstVer(e); v; v = gxPlineGetNextVer(e, v))
      sum += gxPropGetFloat(v, kVertexX) + gxPropGetFloat(v, kVertexY);
  }
  gxDeleteDrawing(drawing);
  return sum;
}

// The reference: the same polylines in plain structures, walked the same way.
struct PlainVertex {
  double x, y, bulge;
};
struct PlainPolyline {
  const void* layer;
  int colour;
  std::vector<PlainVertex> vertices;
};

double BuildAndWalkPlain() {
  static const int layer = 0;
  std::vector<PlainPolyline> polylines;
  for (int i = 0; i < kPolylines; ++i) {
    PlainPolyline p{&layer, 256, {}};
    for (int k = 0; k < 8; ++k) p.vertices.push_back({Through(i, k), Through(i / 200, k), 0.0});
    polylines.push_back(std::move(p));
  }
  double sum = 0;
  for (const PlainPolyline& p : polylines) {
    sum += p.layer != nullptr ? 1 : 0;
    sum += p.colour;
    for (const PlainVertex& v : p.vertices) sum += v.x + v.y;
  }
  return sum;
}

void BM_ApiBuildAndWalkAgainstPlain(benchmark::State& state) {
  static const bool ready = gxInitialize() == 1;
  if (!ready) {
    state.SkipWithError("the engine did not start");
    return;
  }
  double ours = 0, reference = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    benchmark::DoNotOptimize(BuildAndWalkThroughExports());
    ours += CpuNow() - t0;
    t0 = CpuNow();
    benchmark::DoNotOptimize(BuildAndWalkPlain());
    reference += CpuNow() - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["plain_ms"] = reference / n * 1e3;
  state.counters["ours/plain"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_ApiBuildAndWalkAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
