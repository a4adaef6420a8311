// Full redraw of a large drawing into an off-screen picture: the paint pipeline,
// culling, pen caching, the polyline batch and QPainter output together.
// BM_RedrawAgainstBareQPainter times the same redraw beside a bare QPainter loop
// that draws the same polylines, already in pixels, with the same pens.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <ctime>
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

double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TPixelPolyline {
  QRgb color;
  std::vector<QPoint> points;
};

// The drawing's polylines in pixels of a 1920 x 1080 picture showing it whole.
std::vector<TPixelPolyline> PixelPolylines(const GxDrawing& d) {
  const GxDbBlock* ms = d.ModelSpace();
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
  for (const GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    xMin = std::min(xMin, e->extents.xMin);
    yMin = std::min(yMin, e->extents.yMin);
    xMax = std::max(xMax, e->extents.xMax);
    yMax = std::max(yMax, e->extents.yMax);
  }
  const double scale = std::min(1919 / (xMax - xMin), 1079 / (yMax - yMin));
  const QRgb colors[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 0),
                         qRgb(0, 255, 255), qRgb(0, 0, 255), qRgb(255, 0, 255)};
  std::vector<TPixelPolyline> out;
  int i = 0;
  for (const GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e), ++i) {
    TPixelPolyline p{colors[(i / 1000) % 6], {}};
    for (const CGePoint& q : static_cast<const BenchPoly*>(e)->points)
      p.points.emplace_back(static_cast<int>((q.x - xMin) * scale), static_cast<int>(1079 - (q.y - yMin) * scale));
    out.push_back(std::move(p));
  }
  return out;
}

void BM_RedrawAgainstBareQPainter(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  GxDrawing drawing;
  FillDrawing(drawing, columns);
  GxWindow win;
  win.SetPixelSize(1920, 1080, false);
  win.SetBlock(drawing.ModelSpace(), false);
  win.ZoomExtents();
  const std::vector<TPixelPolyline> pixels = PixelPolylines(drawing);
  QImage img(1920, 1080, QImage::Format_RGB32);
  double ours = 0, bare = 0;
  for (auto _ : state) {
    double t0 = CpuNow();
    {
      QPainter painter(&img);
      GxQtPaintDevice dc(painter, 1920, 1080);
      win.Paint(dc, 0);
    }
    ours += CpuNow() - t0;
    t0 = CpuNow();
    {
      QPainter painter(&img);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.fillRect(img.rect(), Qt::black);
      QRgb current = 0;
      for (const TPixelPolyline& p : pixels) {
        if (p.color != current) {
          painter.setPen(QPen(QColor(p.color), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
          current = p.color;
        }
        painter.drawPolyline(p.points.data(), static_cast<int>(p.points.size()));
      }
    }
    bare += CpuNow() - t0;
    benchmark::DoNotOptimize(img.constBits());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["qpainter_ms"] = bare / n * 1000;
  state.counters["ours/qpainter"] = bare > 0 ? ours / bare : 0;
}
// Whole drawing shown: 1000 columns make dots, 400 columns full polylines.
BENCHMARK(BM_RedrawAgainstBareQPainter)->Arg(1000)->Arg(400)->ArgNames({"columns"})->Unit(benchmark::kMillisecond);

}  // namespace
