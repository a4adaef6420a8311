// Hatch lines of filling records and the generated dashes of hatches.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/image_filling.h"
#include "engine/database/paint_buf.h"
#include "engine/kernel/hatch_lines.h"
#include "engine/kernel/paint_ops.h"
#include "engine/view/entity_sources.h"
#include "engine/view/paint_state.h"
#include "engine/view/window.h"
#include "shared/geometry/insert_xform.h"
#include "shared/geometry/item_line_list.h"

// Each enabled family of the filling is hatched with the kernel's line generator
// against the closed runs of every run record in use.
void GxWindow::DrawFillingLines(GxPaintDevice& dc, const GxDbFilling& filling) {
  // One list serves every family and record, so it is emptied before each hatching; otherwise
  // lines already drawn would be drawn again.
  CItemLineList segments;
  for (const GxDbFilling::Line& family : filling.lines) {
    if (!family.on) continue;
    FillWork work;
    work.spacing = family.spacing;
    work.angle = family.angle;
    work.firstOffset = family.offset;
    ForEachRunRecord(*buf_, [&](const PaintRunRecord& record) {
      segments.DeleteAll();
      HatchBufferOutlines(work, record, segments);
      for (const CItemLine* l = segments.First(); l; l = l->NextLine()) DrawLine(dc, {l->x1, l->y1}, {l->x2, l->y2});
    });
  }
}

// Draws the generated dashes of a hatch as two-point polylines, gathered in pixels and sent in
// batches. An entity that is no dash source draws nothing, and a null chain means the dashes are
// used untransformed.
void GxWindow::DrawDashList(GxPaintDevice& dc, const GxDbEntity* hatch, const GxInsertXform* chain) {
  const auto* src = dynamic_cast<const GxHatchDashSource*>(hatch);
  if (!src) return;
  FlushBatch(dc);
  const GxExtents& v = VisibleRect();
  constexpr int kSegmentsPerCall = 8000;
  std::vector<GxPixel> pts;
  std::vector<int> counts;
  pts.reserve(2 * kSegmentsPerCall);
  auto flush = [&] {
    if (!counts.empty()) dc.PolyPolyline(pts.data(), counts.data(), static_cast<int>(counts.size()));
    pts.clear();
    counts.clear();
  };
  // Culling and pixel conversion come after the insert transforms, because the visible rectangle
  // is compared with the transformed points.
  for (const GxHatchDash& d : src->HatchDashes()) {
    CGePoint a = d.a;
    CGePoint b = d.b;
    if (chain) {
      a.TransformByInserts(chain);
      b.TransformByInserts(chain);
    }
    // A point becomes a one-pixel diagonal stroke, so it too adds two vertices and fits the fixed
    // count of 2.
    if (d.point) {
      if (!(a.x > v.xMin && a.x < v.xMax && a.y > v.yMin && a.y < v.yMax)) continue;
      const GxPixel p = WorldToPixel(a);
      pts.push_back(p);
      pts.push_back({p.x + 1, p.y + 1});
    } else {
      const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
      // This compares bounding boxes only: in a view of 0 to 10 both ways, a dash from (-5, 8) to
      // (2, 15) is kept though it misses the corner.
      if (x1 < v.xMin || x0 > v.xMax || y1 < v.yMin || y0 > v.yMax) continue;
      pts.push_back(WorldToPixel(a));
      pts.push_back(WorldToPixel(b));
    }
    counts.push_back(2);
    // With 20000 visible dashes this sends 8000 twice, and the call after the loop sends the last
    // 4000.
    if (static_cast<int>(counts.size()) == kSegmentsPerCall) flush();
  }
  flush();
}
