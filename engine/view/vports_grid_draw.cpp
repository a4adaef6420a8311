// Active-viewport frames of model space and the host's grid mapping object.

#include <cmath>
#include <cstdio>

#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/geometry/grid.h"
#include "engine/view/entity_sources.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

// Edges count: boxes spanning 0 to 10 and 10 to 20 in x meet if their y ranges do too.
bool Meets(const GxExtents& a, const GxExtents& b) {
  return a.xMin <= b.xMax && a.xMax >= b.xMin && a.yMin <= b.yMax && a.yMax >= b.yMin;
}

using gxview::StrictlyInside;

using gxview::SegmentMeetsBox;

}  // namespace

bool GxWindow::HasActiveVports() const { return block_ && block_->activeViewports.Count() > 0; }

// Draws a frame, a handle line and six grip marks for each listed viewport whose box meets the
// visible rectangle. List items that are not a GxActVportSource are passed over. The device's pen
// and brush are put back at the end, so callers keep their own.
void GxWindow::DrawActiveVports(GxPaintDevice& dc) {
  if (!block_ || block_->BlockKind() != gx::kBlockModel) return;
  const GxSelOptions& so = EngineCtx().selOptions;
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  const int g = so.gripSize;
  for (CQvObject* item = block_->activeViewports.Head(); item; item = item->Next()) {
    const auto* src = dynamic_cast<const GxActVportSource*>(item);
    if (!src) continue;
    const GxActVportInfo v = src->GetActVportInfo();
    if (!Meets(v.box, VisibleRect())) continue;
    // Set again for each viewport, because the marks of the one before left the thin border pen
    // selected.
    dc.SetPen({static_cast<GxRgb>(so.colorLine1) & 0xFFFFFF, 3, GxPenStyle::kSolid});
    GxPixel frame[5];
    for (int i = 0; i < 4; ++i) frame[i] = WorldToPixel(v.corners[i]);
    // Repeats the first corner, since a polyline does not close itself.
    frame[4] = frame[0];
    dc.Polyline(frame, 5);
    const GxPixel handle[3] = {WorldToPixel(v.pivot), WorldToPixel(v.centre), WorldToPixel(v.rotationHandle)};
    dc.Polyline(handle, 3);
    dc.SetBrush({static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF, 0, 255});
    dc.SetPen({static_cast<GxRgb>(so.gripColorBorder) & 0xFFFFFF, 1, GxPenStyle::kSolid});
    const CGePoint marks[6] = {v.centre, v.rotationHandle, v.corners[0], v.corners[1], v.corners[2], v.corners[3]};
    for (const CGePoint& m : marks) {
      const GxPixel p = WorldToPixel(m);
      // The grip size is half the side of the square: 3 reaches from p.x - 3 to p.x + 3. At 0 the
      // square would shrink to a point, so a one-pixel diagonal stroke marks the spot.
      if (g == 0) {
        const GxPixel d[2] = {p, {p.x + 1, p.y + 1}};
        dc.Polyline(d, 2);
      } else {
        const GxPixel sq[4] = {{p.x - g, p.y - g}, {p.x + g, p.y - g}, {p.x + g, p.y + g}, {p.x - g, p.y + g}};
        dc.Polygon(sq, 4);
      }
    }
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

// Keeps the pointer, not a copy: the grid stays the caller's and must outlive its use here.
// Nothing is drawn by this call.
void GxWindow::SetGridObject(const GxGrid* grid, int mode, GxRgb lineColor, GxRgb nodeColor) {
  gridObject_ = grid;
  gridMode_ = mode;
  gridLineColor_ = lineColor;
  gridNodeColor_ = nodeColor;
}

// Draws the grid's lines, then adds node marks and finally index labels as the cells grow on
// screen. `destination` is handed to GetNode and selects which of the node positions are used.
void GxWindow::DrawGridObject(GxPaintDevice& dc, const GxGrid& grid, bool destination, GxRgb lineColor,
                              GxRgb nodeColor) {
  // IsGrid comes first, so no member is called on an object that fails it. Past this line there is
  // at least one cell each way, which the centre-cell sample below needs.
  if (!GxGrid::IsGrid(&grid) || grid.Extents().IsEmpty() || grid.Columns() == 0 || grid.Rows() == 0) return;
  const auto nx = static_cast<std::int64_t>(grid.Columns());
  const auto ny = static_cast<std::int64_t>(grid.Rows());
  auto node = [&](std::int64_t i, std::int64_t j) {
    CGePoint p;
    grid.GetNode(destination, i, j, p.x, p.y);
    return p;
  };
  const GxExtents& vis = VisibleRect();
  const GxPen keep = dc.Pen();
  dc.SetPen({lineColor, 1, GxPenStyle::kSolid});
  auto segment = [&](const CGePoint& a, const CGePoint& b) {
    // Testing the ends alone would lose a long segment that crosses the view with both ends
    // outside it.
    if (!StrictlyInside(vis, a) && !StrictlyInside(vis, b) && !SegmentMeetsBox(a, b, vis)) return;
    DrawLine(dc, a, b);
  };
  // Nodes run from 0 to nx and ny inclusive. A grid of 2 by 3 cells gives 2 * 4 = 8 segments along
  // the rows and 3 * 3 = 9 along the columns.
  for (std::int64_t j = 0; j <= ny; ++j)
    for (std::int64_t i = 1; i <= nx; ++i) segment(node(i - 1, j), node(i, j));
  for (std::int64_t i = 0; i <= nx; ++i)
    for (std::int64_t j = 1; j <= ny; ++j) segment(node(i, j - 1), node(i, j));
  dc.SetPen(keep);

  // Cell size on screen: the mean of sample diagonals; grids of fewer than four
  // cells a side are measured by their centre cell alone.
  auto diag = [&](std::int64_t i0, std::int64_t j0, std::int64_t i1, std::int64_t j1) {
    const CGePoint a = node(i0, j0);
    const CGePoint b = node(i1, j1);
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  // With one column cx is 0 and cx + 1 is 1, still a valid node. Both diagonals are measured
  // because they differ in a skewed cell.
  const std::int64_t cx = nx / 2;
  const std::int64_t cy = ny / 2;
  double sum = diag(cx, cy, cx + 1, cy + 1) + diag(cx, cy + 1, cx + 1, cy);
  int n = 2;
  // The second sample reaches node 4, which exists only with four or more cells on each side.
  if (nx >= 4 && ny >= 4) {
    sum += diag(3, 3, 4, 4) + diag(3, 4, 4, 3);
    n = 4;
  }
  // Scale() is world units per pixel. Square cells of 10 units have a diagonal of about 14.1; at a
  // scale of 0.25 that is some 57 pixels, enough for node marks (over 30) but not for labels (over
  // 90).
  const double cellPx = sum / n / Scale();
  if (cellPx <= 30) return;
  dc.SetTextColor(nodeColor);
  for (std::int64_t j = 0; j <= ny; ++j) {
    for (std::int64_t i = 0; i <= nx; ++i) {
      const CGePoint p = node(i, j);
      if (!StrictlyInside(vis, p)) continue;
      const GxPixel px = WorldToPixel(p);
      dc.FillRect({px.x - 1, px.y - 1, px.x + 2, px.y + 2}, nodeColor);
      if (cellPx > 90) {
        // Two 64-bit numbers take at most 20 characters each; with the separator and the
        // terminator that is 43, so a label is never cut.
        char label[48];
        std::snprintf(label, sizeof label, "%lld, %lld", static_cast<long long>(i), static_cast<long long>(j));
        // Digits, comma and space are ASCII, so widening char by char gives valid UTF-16.
        const std::u16string text(label, label + std::char_traits<char>::length(label));
        dc.Text(px.x + 5, px.y - 5, text, FontSpec(0, kTextBaseline));
      }
    }
  }
}
