// Tessellation of job contours: 100,000 bulge polylines drawn into the shared
// tessellation buffer, as the view draws a large job.
#include <benchmark/benchmark.h>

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

}  // namespace
