// The host grips of a window: squares, octagons and direction triangles drawn
// after the entities, each offered to the host first (event 165).

#include <cmath>

#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/window.h"

bool GxWindow::AddHostGrip(const GxHostGrip& grip) {
  if (grip.kind < 0 || grip.kind > 6) return false;
  hostGrips_.push_back(grip);
  return true;
}

namespace {

void Octagon(GxPaintDevice& dc, GxPixel m) {
  static constexpr int kOffsets[8][2] = {{-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1}, {1, 3}, {-1, 3}, {-3, 1}};
  GxPixel px[8];
  for (int i = 0; i < 8; ++i) px[i] = {m.x + kOffsets[i][0], m.y + kOffsets[i][1]};
  dc.Polygon(px, 8);
}

}  // namespace

void GxWindow::DrawGrips(GxPaintDevice& dc) {
  const GxSelOptions& so = EngineCtx().selOptions;
  const GxRgb fill = static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF;
  const GxPen border{static_cast<GxRgb>(so.gripColorBorder) & 0xFFFFFF, 1, GxPenStyle::kSolid};
  const GxPen thick{fill, 2, GxPenStyle::kSolid};
  const GxPen dotted{fill, 1, GxPenStyle::kDot};
  const int g = so.gripSize;
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetBrush({fill, 0, 255});
  GxEvent* ev = GetEventRec(165);
  for (std::size_t i = 0; i < hostGrips_.size(); ++i) {
    const GxHostGrip& grip = hostGrips_[i];
    double offset = 0;
    switch (grip.kind) {
      case 1: offset = 32; break;
      case 2: offset = g + 12; break;
      case 3: offset = g + 25; break;
      case 7: offset = g + 10; break;
      default: break;
    }
    const CGePoint marker{grip.point.x + std::cos(grip.angle) * offset * Scale(),
                          grip.point.y + std::sin(grip.angle) * offset * Scale()};
    if (ev && ev->Prepare(true)) {
      ev->window = this;
      ev->handle2 = &dc;
      ev->ints[0] = static_cast<std::int32_t>(i);
      ev->ints[1] = grip.kind;
      ev->doubles[0] = marker.x;
      ev->doubles[1] = marker.y;
      ev->doubles[2] = grip.basePoint.x;
      ev->doubles[3] = grip.basePoint.y;
      ev->doubles[4] = grip.angle;
      if (ev->Raise() != 0) continue;
    }
    const GxPixel m = WorldToPixel(marker);
    switch (grip.kind) {
      case 0:
        dc.SetPen(border);
        if (g == 0) {
          const GxPixel d[2] = {m, {m.x + 1, m.y + 1}};
          dc.Polyline(d, 2);
        } else {
          const GxPixel sq[4] = {{m.x - g, m.y - g}, {m.x + g, m.y - g}, {m.x + g, m.y + g}, {m.x - g, m.y + g}};
          dc.Polygon(sq, 4);
        }
        break;
      case 1: case 2: case 3: {
        dc.SetPen(grip.kind == 1 ? thick : dotted);
        const GxPixel line[2] = {WorldToPixel(grip.basePoint), m};
        dc.Polyline(line, 2);
        dc.SetPen(border);
        Octagon(dc, m);
        break;
      }
      case 4: case 5:
        dc.SetPen(border);
        Octagon(dc, m);
        break;
      case 6: case 7: {
        // Screen y grows downwards, so the angle's sine turns around.
        const double c = std::cos(grip.angle);
        const double s = -std::sin(grip.angle);
        auto at = [&](double ahead, double side) {
          return GxPixel{m.x + static_cast<int>(std::lround(c * ahead - s * side)),
                         m.y + static_cast<int>(std::lround(s * ahead + c * side))};
        };
        const GxPixel tri[3] = {at(8, 0), at(-2, 4), at(-2, -4)};
        dc.SetPen(border);
        dc.Polygon(tri, 3);
        break;
      }
      default: break;
    }
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}
