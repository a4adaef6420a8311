// Tessellation of job contours: 100,000 bulge polylines drawn into the shared
// tessellation buffer, as the view draws a large job. BM_TessellateAgainstPlainLoop
// times (in CPU time) the same work beside a plain loop that computes the same kind of points
// straight from the vertices (centre from the bulge, 64 steps per turn by rotation) into an
// array, and prints the ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"

namespace {

// Both sides are timed in this thread's CPU time (kernel time of the file calls
// included): the machine is shared, and waiting for a core is no one's cost.
double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kPolylines = 100000;

// Rounded slots of 8 vertices, half of their segments bulged, spread over a panel.
std::vector<std::unique_ptr<GxDbPolyline>> MakeContours(GxDbBlock* block) {
  std::vector<std::unique_ptr<GxDbPolyline>> out;
  out.reserve(kPolylines);
  for (int i = 0; i < kPolylines; ++i) {
    auto p = std::make_unique<GxDbPolyline>(block);
    const double x = (i % 400) * 3.0, y = (i / 400) * 3.0;
    p->AddVertex({x, y}, 0.0);
    p->AddVertex({x + 1.0, y}, 0.4);
    p->AddVertex({x + 1.5, y + 0.5}, 0.0);
    p->AddVertex({x + 1.5, y + 1.5}, 0.4);
    p->AddVertex({x + 1.0, y + 2.0}, 0.0);
    p->AddVertex({x, y + 2.0}, 0.4);
    p->AddVertex({x - 0.5, y + 1.5}, 0.0);
    p->AddVertex({x - 0.5, y + 0.5}, 0.4);
    p->SetClosed(true);
    out.push_back(std::move(p));
  }
  return out;
}

void BM_TessellateBulgePolylines(benchmark::State& state) {
  ResetEngineContext();
  ResetFitContext();
  GxDrawing drawing;
  drawing.InitNew();
  auto contours = MakeContours(drawing.ModelSpace());
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  std::int64_t points = 0;
  for (auto _ : state) {
    for (const auto& p : contours) {
      buf.Reset();
      buf.curveRes = static_cast<std::int32_t>(state.range(0));
      p->Tessellate(buf);
      points += buf.pointCount;
    }
    benchmark::DoNotOptimize(buf.points.data());
  }
  state.counters["polylines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPolylines, benchmark::Counter::kIsRate);
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TessellateBulgePolylines)->Arg(-1)->Arg(64)->Unit(benchmark::kMillisecond);

struct TPlainVertex {
  double x, y, bulge;
};

// The reference: each vertex, then for a bulged segment the arc's inner points at
// 64 steps per full turn, written into a flat array.
std::size_t PlainLoop(const std::vector<TPlainVertex>& v, std::vector<CGePoint>& out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const TPlainVertex& a = v[i];
    const TPlainVertex& b = v[(i + 1) % v.size()];
    out[n++] = {a.x, a.y};
    if (a.bulge == 0) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = (a.bulge * a.bulge - 1) / (4 * a.bulge);
    const double cx = (a.x + b.x) / 2 + t * dy, cy = (a.y + b.y) / 2 - t * dx;
    const double r = std::hypot(a.x - cx, a.y - cy);
    const double a0 = std::atan2(a.y - cy, a.x - cx);
    const double sweep = 4 * std::atan(a.bulge);
    const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) * 64 / (2 * M_PI))));
    // One rotation per step instead of a sine and cosine per point.
    const double c = std::cos(sweep / steps), s = std::sin(sweep / steps);
    double ux = r * std::cos(a0), uy = r * std::sin(a0);
    for (int k = 1; k < steps; ++k) {
      const double rx = ux * c - uy * s;
      uy = ux * s + uy * c;
      ux = rx;
      out[n++] = {cx + ux, cy + uy};
    }
  }
  return n;
}

void BM_TessellateAgainstPlainLoop(benchmark::State& state) {
  ResetEngineContext();
  ResetFitContext();
  GxDrawing drawing;
  drawing.InitNew();
  auto contours = MakeContours(drawing.ModelSpace());
  std::vector<std::vector<TPlainVertex>> plain;
  for (const auto& p : contours) {
    std::vector<TPlainVertex> v;
    for (const GxVertex* x = p->First(); x; x = x->NextVertex()) v.push_back({x->x, x->y, x->value});
    plain.push_back(std::move(v));
  }
  std::vector<CGePoint> scratch(4096);
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  double ours = 0, loop = 0;
  std::int64_t ourPoints = 0, loopPoints = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    for (const auto& p : contours) {
      buf.Reset();
      p->Tessellate(buf);
      ourPoints += buf.pointCount;
    }
    ours += CpuNow() - t0;
    t0 = CpuNow();
    for (const auto& v : plain) loopPoints += static_cast<std::int64_t>(PlainLoop(v, scratch));
    benchmark::DoNotOptimize(scratch.data());
    loop += CpuNow() - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["loop_ms"] = loop / n * 1000;
  state.counters["ours/loop"] = loop > 0 ? ours / loop : 0;
  state.counters["ours_points"] = static_cast<double>(ourPoints) / n / kPolylines;
  state.counters["loop_points"] = static_cast<double>(loopPoints) / n / kPolylines;
}
BENCHMARK(BM_TessellateAgainstPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Grips of one selected plain contour of 40,000 vertices, as the view builds them
// when the operator selects a large job contour.
void BM_GripsOfALargePlainPolyline(benchmark::State& state) {
  ResetEngineContext();
  ResetFitContext();
  RegisterPolylineEntity();
  GxDrawing drawing;
  drawing.InitNew();
  GxDbBlock* block = drawing.ModelSpace();
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(std::make_unique<GxDbPolyline>(block)));
  for (int i = 0; i < 40000; ++i) p->AddVertex({std::cos(i * 1e-4) * 100.0, std::sin(i * 1e-4) * 100.0}, 0.0);
  p->UpdateExtents();
  block->Selection().Add(p);
  for (auto _ : state) {
    block->Selection().BuildGrips(false);
    benchmark::DoNotOptimize(block->Selection().grips.data());
  }
}
BENCHMARK(BM_GripsOfALargePlainPolyline)->Unit(benchmark::kMillisecond);

}  // namespace
