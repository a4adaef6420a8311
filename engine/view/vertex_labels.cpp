// Vertex numbers of a single selected entity, so the user can tell the order of
// its vertices (the cutting order of a contour).

#include <cmath>
#include <string>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/view/entity_sources.h"
#include "engine/view/window.h"

namespace {

// The comparisons are strict, so a point exactly on the border of the visible rectangle counts as
// outside.
bool Inside(const GxExtents& r, const CGePoint& p) {
  return p.x > r.xMin && p.x < r.xMax && p.y > r.yMin && p.y < r.yMax;
}

std::u16string Number(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// Collects the vertices by entity type, then draws a square at vertex 0 and a number beside each
// vertex. Lines and faces get no square, and together with road plans their numbers are not
// thinned out.
void GxWindow::DrawVertexLabels(GxPaintDevice& dc, const GxDbEntity* e) {
  if (!e) return;
  std::vector<CGePoint> pts;
  bool marker = true;
  bool spaced = true;
  switch (e->TypeCode()) {
    case gx::kTypeLine: {
      GxGrip a;
      GxGrip b;
      if (!e->GetGrip(0, a) || !e->GetGrip(1, b)) return;
      pts = {a.point, b.point};
      marker = false;
      spaced = false;
      break;
    }
    case gx::kTypeFace: marker = false; spaced = false; break;
    case gx::kTypeRoadPlan: spaced = false; break;
    case gx::kTypePolyline: case gx::kTypeMline: case gx::kTypeBezier: break;
    default: return;
  }
  // Only a line has filled the list by now; the other types must offer their vertices as a
  // GxVertexListSource.
  if (pts.empty()) {
    const auto* src = dynamic_cast<const GxVertexListSource*>(e);
    if (!src) return;
    pts = src->VertexPoints();
  }
  if (pts.empty()) return;
  const GxSelOptions& so = EngineCtx().selOptions;
  const GxRgb color = static_cast<GxRgb>(so.gripColorFill) & 0xFFFFFF;
  const int g = so.gripSize;
  const GxExtents& v = VisibleRect();
  const GxPen keep = dc.Pen();
  if (marker && Inside(v, pts.front())) {
    dc.SetPen({color, 1, GxPenStyle::kSolid});
    const GxPixel p = WorldToPixel(pts.front());
    const int h = g + 2;
    if (h == 0) {
      const GxPixel d[2] = {p, {p.x + 1, p.y + 1}};
      dc.Polyline(d, 2);
    } else {
      const GxPixel sq[5] = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h},
                             {p.x - h, p.y - h}};
      dc.Polyline(sq, 5);
    }
  }
  // The pen goes back before the early return below, so the caller's pen survives with numbers
  // switched off too.
  dc.SetPen(keep);
  if (!so.gripNumbers) return;
  dc.SetTextColor(color);
  const double minGap = 11 * Scale();
  bool first = true;
  CGePoint last;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const CGePoint& p = pts[i];
    // The gap runs from the last number drawn, not from the previous vertex. At a scale of 0.5 the
    // limit is 5.5, so vertices at x = 0, 3 and 6 show only 0 and 2.
    if (spaced && !first && std::hypot(p.x - last.x, p.y - last.y) <= minGap) continue;
    if (!Inside(v, p)) continue;
    const GxPixel px = WorldToPixel(p);
    dc.Text(px.x + g + 4, px.y - g - 4, Number(static_cast<int>(i)), FontSpec(0, kTextBaseline));
    first = false;
    last = p;
  }
}
