// Grips of a window: the host's grips drawn after the entities, each offered to
// the host first (event 165), and the grips of the shown block's selection.
// Both draw squares, octagon handles on stems and direction triangles.

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

bool GxWindow::AddHostGrip(const GxHostGrip& grip) {
  if (grip.kind < 0 || grip.kind > 6) return false;
  hostGrips_.push_back(grip);
  hostGrips_.back().hot = 0;
  return true;
}

namespace {

void Octagon(GxPaintDevice& dc, GxPixel m) {
  static constexpr int kOffsets[8][2] = {{-3, -1}, {-1, -3}, {1, -3}, {3, -1}, {3, 1}, {1, 3}, {-1, 3}, {-3, 1}};
  GxPixel px[8];
  for (int i = 0; i < 8; ++i) px[i] = {m.x + kOffsets[i][0], m.y + kOffsets[i][1]};
  dc.Polygon(px, 8);
}

struct GripPens {
  GxPen border;
  GxPen thick;
  GxPen dotted;
};

GripPens PensOf(const GxSelOptions& so) {
  const GxRgb fill = static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF;
  return {{static_cast<GxRgb>(so.gripColorBorder) & 0xFFFFFF, 1, GxPenStyle::kSolid},
          {fill, 2, GxPenStyle::kSolid},
          {fill, 1, GxPenStyle::kDot}};
}

// One grip's picture at its marker pixel: a square (kind 0), an octagon handle on
// a stem from the base (1 solid, 2 and 3 dotted), an octagon (4, 5) or a triangle
// pointing along the angle (6, 7).
void DrawGripShape(GxPaintDevice& dc, const GripPens& pens, int kind, GxPixel m, GxPixel base, double angle,
                   int g) {
  switch (kind) {
    case 0:
      dc.SetPen(pens.border);
      if (g == 0) {
        const GxPixel d[2] = {m, {m.x + 1, m.y + 1}};
        dc.Polyline(d, 2);
      } else {
        const GxPixel sq[4] = {{m.x - g, m.y - g}, {m.x + g, m.y - g}, {m.x + g, m.y + g}, {m.x - g, m.y + g}};
        dc.Polygon(sq, 4);
      }
      break;
    case 1: case 2: case 3: {
      dc.SetPen(kind == 1 ? pens.thick : pens.dotted);
      const GxPixel line[2] = {base, m};
      dc.Polyline(line, 2);
      dc.SetPen(pens.border);
      Octagon(dc, m);
      break;
    }
    case 4: case 5:
      dc.SetPen(pens.border);
      Octagon(dc, m);
      break;
    case 6: case 7: {
      // Screen y grows downwards, so the angle's sine turns around.
      const double c = std::cos(angle);
      const double s = -std::sin(angle);
      auto at = [&](double ahead, double side) {
        return GxPixel{m.x + static_cast<int>(std::lround(c * ahead - s * side)),
                       m.y + static_cast<int>(std::lround(s * ahead + c * side))};
      };
      const GxPixel tri[3] = {at(8, 0), at(-2, 4), at(-2, -4)};
      dc.SetPen(pens.border);
      dc.Polygon(tri, 3);
      break;
    }
    default: break;
  }
}

using gxview::StrictlyInside;

}  // namespace

void GxWindow::DrawGrips(GxPaintDevice& dc) {
  const GxSelOptions& so = EngineCtx().selOptions;
  const GxRgb fill = static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF;
  const GripPens pens = PensOf(so);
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
      // The owner the host gave the grip, so that its procedure knows whose it is.
      ev->entity = reinterpret_cast<GxDbEntity*>(static_cast<std::intptr_t>(grip.owner));
      ev->handle2 = &dc;
      ev->ints[0] = static_cast<std::int32_t>(i);
      ev->ints[1] = grip.kind;
      ev->doubles[0] = marker.x;
      ev->doubles[1] = marker.y;
      ev->doubles[2] = grip.basePoint.x;
      ev->doubles[3] = grip.basePoint.y;
      ev->doubles[4] = grip.angle;
      // Pens and brushes the host makes for a grip go when it returns.
      const GxHostPaint::Made made = hostPaint.Tally();
      const std::int32_t rc = ev->Raise();
      hostPaint.EndEvent(made);
      if (rc != 0) continue;
    }
    DrawGripShape(dc, pens, grip.kind, WorldToPixel(marker), WorldToPixel(grip.basePoint), grip.angle, g);
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

void GxWindow::DrawSelGrips(GxPaintDevice& dc) {
  if (!block_) return;
  const GxSelSet& sel = block_->Selection();
  if (sel.grips.empty()) return;
  const GxSelOptions& so = EngineCtx().selOptions;
  const GripPens pens = PensOf(so);
  const GxRgb fill = static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF;
  const int g = so.gripSize;
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetBrush({fill, 0, 255});
  if (sel.boxMode) {
    GxExtents box;
    if (block_->GetSelectionBox(box)) {
      dc.SetPen(pens.dotted);
      DrawRect(dc, box.xMin, box.yMin, box.xMax, box.yMax);
    }
  }
  const double s = Scale();
  const GxExtents& vis = VisibleRect();
  // Grips closer than 11 pixels to the last one drawn are left out: dense
  // selections stay readable and quick.
  CGePoint last{1234567.8, -987654321.0};
  for (const GxGrip& grip : sel.grips) {
    const CGePoint h = grip.GetHandlePoint(s, g);
    if (!StrictlyInside(vis, h) || h.DistanceTo(last) <= 11 * s) continue;
    last = h;
    const GxPixel m = WorldToPixel(h);
    if (grip.passive) {
      if (grip.kind == 0) {
        dc.SetPen(pens.border);
        const GxPixel sq[4] = {{m.x - 2, m.y - 2}, {m.x + 2, m.y - 2}, {m.x + 2, m.y + 2}, {m.x - 2, m.y + 2}};
        dc.Polygon(sq, 4);
      }
      continue;
    }
    DrawGripShape(dc, pens, grip.kind, m, WorldToPixel(grip.basePoint), grip.angle, g);
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}
