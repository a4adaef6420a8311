// Full redraw of a large drawing into an off-screen picture: the paint pipeline,
// culling, pen caching, the polyline batch and QPainter output together.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/window.h"

namespace {

class BenchPoly : public GxDbEntity {
 public:
  explicit BenchPoly(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypePolyline) {}
  void Tessellate(GxPaintBuf& buf) const override {
    buf.AddRun(points.data(), static_cast<std::int32_t>(points.size()), 0);
  }
  double UpdateExtents() override {
    extents = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const CGePoint& p : points) {
      extents.xMin = std::min(extents.xMin, p.x);
      extents.yMin = std::min(extents.yMin, p.y);
      extents.xMax = std::max(extents.xMax, p.x);
      extents.yMax = std::max(extents.yMax, p.y);
    }
    return GxDbEntity::UpdateExtents();
  }
  std::vector<CGePoint> points;
};

// 100,000 eight-point zigzags (7 x 6 units) in rows of `columns` 10-unit cells,
// colours changing every 1000 polylines.
void FillDrawing(GxDrawing& d, int columns) {
  d.InitNew();
  GxDbBlock* ms = d.ModelSpace();
  for (int i = 0; i < 100000; ++i) {
    auto e = std::make_unique<BenchPoly>(ms);
    const double x0 = (i % columns) * 10.0;
    const double y0 = (i / columns) * 10.0;
    for (int k = 0; k < 8; ++k) e->points.push_back({x0 + k, y0 + (k % 2) * 6.0});
    auto* added = static_cast<BenchPoly*>(ms->AppendEntity(std::move(e)));
    added->color = gx::PaletteColor(1 + (i / 1000) % 6);
    added->UpdateExtents();
    ms->UpdateExtents(added);
  }
}

void BM_FullRedraw100kPolylines(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int zoom = static_cast<int>(state.range(1));
  GxDrawing drawing;
  FillDrawing(drawing, columns);
  GxWindow win;
  win.SetPixelSize(1920, 1080, false);
  win.SetBlock(drawing.ModelSpace(), false);
  win.ZoomExtents();
  if (zoom > 1) win.ZoomBy(zoom);
  QImage img(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&img);
    GxQtPaintDevice dc(painter, 1920, 1080);
    win.Paint(dc, 0);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
// {columns, zoom}: 1000 columns shown whole make each polyline under 3 pixels (a dot);
// 400 columns shown whole draw every polyline in full (about 4 pixels each); a
// zoom of 10 culls most of them.
BENCHMARK(BM_FullRedraw100kPolylines)
    ->Args({1000, 1})
    ->Args({400, 1})
    ->Args({1000, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace
