/*
 * Paints a triangulated surface in layers onto a window's paint device. DrawTin first marks the
 * points and then the triangles that meet the view, counting both in two file-level counters. The
 * triangle and point layers rely on those marks, so they must run after the marking for the same
 * view. Later layers cover earlier ones: colour fill, triangles, index grid, isolines, points, and
 * last either the state of a running step triangulation or the boundary. DrawWindowTin enters with
 * the engine's one surface, and the extents helpers let a window take that surface into its own
 * extents.
 */
#include "engine/view/tin_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/raster/bri_image.h"
#include "engine/tin/tin_labels.h"
#include "engine/tin/tin_model.h"
#include "engine/view/paint_device.h"
#include "engine/view/tin_fill_image.h"
#include "engine/view/window.h"

using gx::tin::CTinIsoline;
using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::CTinTrian;

namespace {

// Above these counts a layer would be a smear: triangles vanish, points shrink to
// single pixels without texts.
constexpr std::size_t kMaxVisibleTriangles = 11000;
// The limit itself still counts as few enough: 500 points in view keep squares and texts, 501
// become pixels. The triangle limit above is exclusive, so 11000 visible triangles already hide
// that layer.
constexpr std::size_t kMaxLabelledPoints = 500;
// Triangle numbers only fit triangles whose box is wider and taller than this.
constexpr double kLargeTrianglePx = 30.0;

// Overwritten by each marking pass. A repaint that shows no surface does no marking and leaves the
// old counts standing.
std::size_t g_pointsInView = 0;
std::size_t g_trianglesVisible = 0;

// Colour n (1 to 10) of the model's display colours.
GxRgb TinColor(const CTinModel& m, int n) { return static_cast<GxRgb>(m.colors[n - 1]) & 0xFFFFFF; }

// Turns each byte into one UTF-16 unit without decoding, so it suits ASCII such as numbers and the
// status line. UTF-8 beyond ASCII would come out garbled.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The border is excluded: a point at x = 0 of a view from 0 to 100 is not in view.
bool StrictlyInView(const GxExtents& v, double x, double y) {
  return x > v.xMin && x < v.xMax && y > v.yMin && y < v.yMax;
}

// `box` runs xMin, yMin, xMax, yMax. Unlike the point test, touching the border is enough here.
bool BoxMeetsView(const GxExtents& v, const double box[4]) {
  return box[0] <= v.xMax && box[2] >= v.xMin && box[3] >= v.yMin && box[1] <= v.yMax;
}

// Pen and brush of a layer, put back when the layer ends.
class KeepPenAndBrush {
 public:
  explicit KeepPenAndBrush(GxPaintDevice& dc) : dc_(dc), pen_(dc.Pen()), brush_(dc.Brush()) {}
  // Runs on every way out of a layer, early returns included, so a layer may change pen and brush
  // freely.
  ~KeepPenAndBrush() {
    dc_.SetPen(pen_);
    dc_.SetBrush(brush_);
  }
  // A copy would put the same pen and brush back a second time, at the end of its own life.
  KeepPenAndBrush(const KeepPenAndBrush&) = delete;
  KeepPenAndBrush& operator=(const KeepPenAndBrush&) = delete;

 private:
  GxPaintDevice& dc_;
  GxPen pen_;
  GxBrush brush_;
};

// Must run before the triangles are marked, since they read `inView` of their corners. The mark is
// 0 or 1, so it can be summed as the count.
void MarkPointsInView(CTinModel& m, const GxExtents& view) {
  g_pointsInView = 0;
  for (CTinPoint* p = m.FirstPoint(); p; p = p->NextPoint()) {
    p->inView = StrictlyInView(view, p->x, p->y) ? 1 : 0;
    g_pointsInView += p->inView;
  }
}

void MarkVisibleTriangles(CTinModel& m, const GxExtents& view) {
  g_trianglesVisible = 0;
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) {
    const bool cornerInView = (t->v[0] && t->v[0]->inView) || (t->v[1] && t->v[1]->inView) ||
                              (t->v[2] && t->v[2]->inView);
    // The box test catches triangles that cross or enclose the view with no corner inside. It may
    // also accept one that shows nothing: in a view from 0 to 100, the corners (90, 120), (120,
    // 90) and (120, 120) have a box reaching in to (90, 90), yet the triangle stays outside. That
    // costs a needless outline but misses none.
    t->visible = cornerInView || BoxMeetsView(view, t->box) ? 1 : 0;
    g_trianglesVisible += t->visible;
  }
}

// Whether the segment meets the rectangle (clipped against each side in turn).
bool SegmentMeetsView(const GxExtents& v, double x0, double y0, double x1, double y1) {
  // t0 to t1 is the stretch of the segment not yet clipped away. For a view from 0 to 100, the
  // segment (-50, 50) to (150, 50) enters at t0 = 50 / 200 = 0.25 and leaves at t1 = 150 / 200 =
  // 0.75, so it meets the view though both ends lie outside.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - v.xMin, v.xMax - x0, y0 - v.yMin, v.yMax - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is wholly on one side of it, and dividing by p would
    // fail. A segment of no length takes this path four times and becomes a plain point test.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

// Downhill: the fixed-size arrow at the centroid points against the normal's
// horizontal part (the vector scale only chooses the sense).
void DrawWaterflowArrow(GxWindow& w, GxPaintDevice& dc, const CTinTrian& t, double vectorScale) {
  const double dx = -t.nx * vectorScale, dy = -t.ny * vectorScale;
  const double len = std::hypot(dx, dy);
  const double pixel = w.Scale();
  // A level triangle has no downhill direction. Written as a negation, the first test also turns
  // away NaN, which would pass `len <= 0` unnoticed.
  if (!(len > 0) || !std::isfinite(len)) return;
  // A step of one screen pixel in drawing units, which keeps the arrow the same size at any zoom:
  // a shaft of 24 pixels, then a head 12 long and 6 wide.
  const double ux = dx / len * pixel, uy = dy / len * pixel;
  const double ex = t.cx + ux * 24, ey = t.cy + uy * 24;
  const GxPixel shaft[2] = {w.WorldToPixel(t.cx, t.cy), w.WorldToPixel(ex, ey)};
  dc.Polyline(shaft, 2);
  const GxPixel head[3] = {w.WorldToPixel(ex + ux * 12, ey + uy * 12), w.WorldToPixel(ex - uy * 3, ey + ux * 3),
                           w.WorldToPixel(ex + uy * 3, ey - ux * 3)};
  dc.Polygon(head, 3);
}

}  // namespace

std::size_t TinPointsInView() { return g_pointsInView; }
std::size_t TinTrianglesVisible() { return g_trianglesVisible; }

void DrawTinTriangles(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  KeepPenAndBrush keep(dc);
  const bool numbers = m.Flag(7);
  const bool vectors = m.Flag(9);
  dc.SetPen({TinColor(m, 1), 1, GxPenStyle::kSolid});
  dc.SetBrush({TinColor(m, 4), 0, 255});
  if (numbers) dc.SetTextColor(TinColor(m, 3));
  const double pixel = w.Scale();
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) {
    // Cleared for hidden triangles too, so that no mark of an earlier frame survives. Bit 1 means
    // outlined, bit 2 means large enough for an arrow while arrows are switched on.
    t->drawFlags = 0;
    if (!t->visible || !t->v[0] || !t->v[1] || !t->v[2]) continue;
    t->drawFlags |= 1;
    const GxPixel outline[4] = {w.WorldToPixel(t->v[0]->x, t->v[0]->y), w.WorldToPixel(t->v[1]->x, t->v[1]->y),
                                w.WorldToPixel(t->v[2]->x, t->v[2]->y), w.WorldToPixel(t->v[0]->x, t->v[0]->y)};
    dc.Polyline(outline, 4);
    const double smallerSide = std::min(t->box[2] - t->box[0], t->box[3] - t->box[1]);
    // With a box of 80 by 40 units, one unit per pixel gives 40 pixels and counts as large; two
    // units per pixel give 20 and do not.
    const bool large = pixel > 0 && smallerSide / pixel > kLargeTrianglePx;
    if (vectors && large) t->drawFlags |= 2;
    if (numbers && large) {
      const GxPixel c = w.WorldToPixel(t->cx, t->cy);
      dc.Text(c.x, c.y, Widen(std::to_string(t->number)), GxFontSpec{});
    }
  }
  // Arrows take a second pass, so that no outline or number drawn later covers them.
  if (!vectors) return;
  dc.SetPen({TinColor(m, 4), 1, GxPenStyle::kSolid});
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian())
    if (t->drawFlags & 2) DrawWaterflowArrow(w, dc, *t, m.vectorScale);
}

void DrawTinPoints(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  KeepPenAndBrush keep(dc);
  const bool names = m.Flag(2), numbers = m.Flag(4), heights = m.Flag(5);
  const bool anyText = names || numbers || heights;
  // Uses the count of the last marking pass, not the number of points in the model: zooming in on
  // a big surface brings the squares and texts back.
  const bool labelled = g_pointsInView <= kMaxLabelledPoints;
  for (CTinPoint* p = m.FirstPoint(); p; p = p->NextPoint()) {
    if (!p->inView) continue;
    // A type beyond the current count (the count was lowered) takes the first colour.
    const GxRgb color = static_cast<GxRgb>(m.GetPointTypeColor(p->type < m.PointTypeCount() ? p->type : 0)) & 0xFFFFFF;
    const GxPixel c = w.WorldToPixel(p->x, p->y);
    if (!labelled) {
      dc.SetPixel(c.x, c.y, color);
      continue;
    }
    dc.SetPen({color, 1, GxPenStyle::kSolid});
    dc.SetBrush({color, 0, 255});
    const GxPixel square[4] = {{c.x - 1, c.y - 1}, {c.x - 1, c.y + 1}, {c.x + 1, c.y + 1}, {c.x + 1, c.y - 1}};
    dc.Polygon(square, 4);
    if (!anyText) continue;
    dc.SetTextColor(color);
    // Name, number and height are anchored to the left, to the right and below the point, which
    // keeps them apart.
    if (names && !p->name.empty()) dc.Text(c.x - 5, c.y + 1, p->name, FontSpec(0, kTextRight | kTextBottom));
    if (numbers) dc.Text(c.x + 4, c.y - 1, Widen(std::to_string(p->number)), FontSpec(0, kTextLeft | kTextBottom));
    if (heights) dc.Text(c.x, c.y + 3, Widen(gx::tin::FormatTinNumber(p->z, 3)), FontSpec(0, kTextCenter | kTextTop));
  }
}

void DrawTinIsolines(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  KeepPenAndBrush keep(dc);
  const GxPen ordinary{TinColor(m, 5), 1, GxPenStyle::kSolid};
  const GxPen bold{TinColor(m, 6), 1, GxPenStyle::kSolid};
  const bool heights = m.Flag(11);
  if (heights) dc.SetTextColor(TinColor(m, 5));
  std::vector<GxPixel> px;
  for (CTinIsoline* iso = m.FirstIso(); iso; iso = iso->NextIso()) {
    const auto& v = iso->Vertices();
    // An empty isoline has no first pixel to close on and nothing to label.
    if (v.empty()) continue;
    dc.SetPen(iso->bold == 1 ? bold : ordinary);
    // Each label takes its isoline's colour.
    if (heights) dc.SetTextColor(iso->bold == 1 ? bold.color : ordinary.color);
    px.clear();
    for (const auto& p : v) px.push_back(w.WorldToPixel(p.x, p.y));
    if (iso->closed) px.push_back(px.front());
    dc.Polyline(px.data(), static_cast<int>(px.size()));
    if (!heights) continue;
    const std::u16string text = Widen(gx::tin::TinIsolineLabelText(iso->level));
    const int count = gx::tin::TinMakeIsolineLabels(v, iso->closed);
    // TinLabels takes no isoline, so the array is read right after the call that made this
    // isoline's labels, before the next one's turn.
    const gx::tin::TinIsolineLabel* labels = gx::tin::TinLabels();
    for (int i = 0; i < count; ++i) {
      // The angle is rounded in degrees and turned back into radians: 0.5 is 28.648 degrees,
      // 286.98 after scaling and adding a half, cut to 286, hence 28.6 degrees or about 0.4992.
      GxFontSpec font;
      font.heightPx = 12;
      // The font's escapement is whole tenths of a degree.
      font.angle = static_cast<int>(labels[i].angle * 57.29577951308232 * 10 + 0.5) / 10.0 * 3.141592653589793 / 180.0;
      font.align = labels[i].alignment == 0   ? (kTextLeft | kTextBaseline)
                   : labels[i].alignment == 2 ? (kTextRight | kTextBaseline)
                                              : (kTextCenter | kTextBottom);
      const GxPixel a = w.WorldToPixel(labels[i].x, labels[i].y);
      dc.Text(a.x, a.y, text, font);
    }
  }
}

void DrawTinBoundary(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  KeepPenAndBrush keep(dc);
  const auto& bnd = m.Boundary();
  std::vector<GxPixel> px;
  for (const CTinPoint* p : bnd) px.push_back(w.WorldToPixel(p->x, p->y));
  if (px.empty()) return;
  // Closes the ring. The extra pixel goes at the end, so px[i] still belongs to bnd[i] in the loop
  // below.
  px.push_back(px.front());
  dc.SetPen({TinColor(m, 7), 2, GxPenStyle::kSolid});
  dc.Polyline(px.data(), static_cast<int>(px.size()));
  dc.SetPen({TinColor(m, 7), 1, GxPenStyle::kSolid});
  dc.SetBrush({TinColor(m, 8), 0, 255});
  const bool numbers = m.Flag(13);
  if (numbers) dc.SetTextColor(TinColor(m, 7));
  const GxExtents& view = w.VisibleRect();
  for (std::size_t i = 0; i < bnd.size(); ++i) {
    // Tests the view itself instead of reading `inView`, so this layer does not depend on the
    // marking pass.
    if (!StrictlyInView(view, bnd[i]->x, bnd[i]->y)) continue;
    const GxPixel c = px[i];
    const GxPixel mark[4] = {{c.x - 3, c.y - 3}, {c.x - 3, c.y + 3}, {c.x + 3, c.y + 3}, {c.x + 3, c.y - 3}};
    dc.Polygon(mark, 4);
    // The number is the position along the boundary, counted from 0, not the point's own number.
    if (numbers) dc.Text(c.x + 3, c.y, Widen(std::to_string(i)), FontSpec(0, kTextLeft | kTextTop));
  }
}

void DrawTinIndexGrid(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  KeepPenAndBrush keep(dc);
  const GxRgb color = TinColor(m, 4);
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  dc.SetTextColor(color);
  for (const auto& cell : m.LocationCells()) {
    // Cells without triangles are left out, so the grid shows gaps there.
    if (cell.triangles.empty()) continue;
    const GxPixel a = w.WorldToPixel(cell.rect[0], cell.rect[1]);
    const GxPixel b = w.WorldToPixel(cell.rect[2], cell.rect[3]);
    const GxPixel outline[5] = {a, {a.x, b.y}, b, {b.x, a.y}, a};
    dc.Polyline(outline, 5);
    const GxPixel c = w.WorldToPixel((cell.rect[0] + cell.rect[2]) / 2, (cell.rect[1] + cell.rect[3]) / 2);
    dc.Text(c.x, c.y, Widen(std::to_string(cell.triangles.size())), FontSpec(0, kTextCenter | kTextBaseline));
  }
}

void DrawTinStepTriangles(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  const gx::tin::CTinFront* front = m.StepFront();
  if (!front) return;
  KeepPenAndBrush keep(dc);
  dc.SetPen({TinColor(m, 1), 1, GxPenStyle::kSolid});
  dc.SetBrush({TinColor(m, 2), 0, 255});
  const auto& pts = front->Points();
  const GxExtents& view = w.VisibleRect();
  // These triangles belong to the front and index its own point list. They carry no visibility
  // mark, so their box is worked out here.
  for (const auto& t : front->Triangles()) {
    const auto& a = pts[t.p[0]];
    const auto& b = pts[t.p[1]];
    const auto& c = pts[t.p[2]];
    const double box[4] = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                           std::max({a.y, b.y, c.y})};
    if (!BoxMeetsView(view, box)) continue;
    const GxPixel px[3] = {w.WorldToPixel(a.x, a.y), w.WorldToPixel(b.x, b.y), w.WorldToPixel(c.x, c.y)};
    dc.Polygon(px, 3);
  }
}

void DrawTinFronts(GxWindow& w, GxPaintDevice& dc, CTinModel& m) {
  const gx::tin::CTinFront* front = m.StepFront();
  if (!front) return;
  KeepPenAndBrush keep(dc);
  const auto& pts = front->Points();
  const GxExtents& view = w.VisibleRect();
  const double pixel = w.Scale();
  const std::vector<gx::tin::CTinFront::Edge> edges = front->FrontEdges();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const auto& a = pts[edges[i].start];
    const auto& b = pts[edges[i].end];
    const bool inside = StrictlyInView(view, a.x, a.y) && StrictlyInView(view, b.x, b.y);
    // The segment test keeps edges that cross the view with an end outside it.
    if (!inside && !SegmentMeetsView(view, a.x, a.y, b.x, b.y)) continue;
    // The edge processed next stands out.
    const GxRgb color = TinColor(m, i == 0 ? 9 : 10);
    dc.SetPen({color, i == 0 ? 3 : 1, GxPenStyle::kSolid});
    dc.SetBrush({color, 0, 255});
    const GxPixel line[2] = {w.WorldToPixel(a.x, a.y), w.WorldToPixel(b.x, b.y)};
    dc.Polyline(line, 2);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // Edges of 37.5 pixels or less get no head. This also stops an edge of no length before the
    // division by `len` below.
    if (pixel <= 0 || len / pixel <= 37.5) continue;
    // A filled head 15 pixels long and 7.5 wide shows the edge's direction.
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const double bx = b.x - ux * 15 * pixel, by = b.y - uy * 15 * pixel;
    const double half = 3.75 * pixel;
    const GxPixel head[3] = {line[1], w.WorldToPixel(bx - uy * half, by + ux * half),
                             w.WorldToPixel(bx + uy * half, by - ux * half)};
    dc.Polygon(head, 3);
  }
}

void DrawTin(GxWindow& w, GxPaintDevice& dc, CTinModel& m, const void* fillImage) {
  const GxExtents& view = w.VisibleRect();
  // The colour fill lies under everything else of the surface; with the index grid
  // shown it outlines its tiles in red.
  if (fillImage && m.Flag(8)) {
    KeepPenAndBrush keep(dc);
    dc.SetPen({MakeRgb(255, 0, 0), 1, GxPenStyle::kSolid});
    // The cast is unchecked: the caller must pass a CBriImage behind the untyped pointer.
    static_cast<const CBriImage*>(fillImage)->Draw(dc, view, m.Flag(14), w);
  }
  // Marks are set even when the layers that use them are switched off, so the two counters
  // describe this view either way.
  MarkPointsInView(m, view);
  MarkVisibleTriangles(m, view);
  if (m.Flag(6) && g_trianglesVisible < kMaxVisibleTriangles) DrawTinTriangles(w, dc, m);
  if (m.Flag(14)) DrawTinIndexGrid(w, dc, m);
  // Extents 4 and 5 are the lowest and highest z; a level surface shows no isolines.
  if (m.Flag(10) && m.extents[5] - m.extents[4] > 0) DrawTinIsolines(w, dc, m);
  if (m.Flag(1)) DrawTinPoints(w, dc, m);
  // Fewer than three boundary points make no outline, and the step state below is skipped with it.
  if (m.BoundaryCount() < 3) return;
  if (m.StepRunning() && m.StepFront()) {
    DrawTinStepTriangles(w, dc, m);
    DrawTinFronts(w, dc, m);
    const std::string status = "Generated Triangles: " + std::to_string(m.StepFront()->TriangleCount()) +
                               "   Fronts: " + std::to_string(m.StepFront()->FrontCount());
    w.DrawPromptBox(dc, 3, 3, true, Widen(status));
  } else if (m.Flag(12)) {
    DrawTinBoundary(w, dc, m);
  }
}

void DrawWindowTin(GxWindow& w, GxPaintDevice& dc) {
  CTinModel& m = gx::tin::TheTinModel();
  if (w.options.tinShown && m.PointCount() > 0) DrawTin(w, dc, m, &TinFillImage());
}

bool ShownTinExtents(const GxWindow& w, GxExtents& out) {
  const CTinModel& m = gx::tin::TheTinModel();
  if (!w.options.tinShown || m.PointCount() == 0) return false;
  // Written only on success; on false the caller's box is left as it was.
  out = {m.extents[0], m.extents[1], m.extents[2], m.extents[3]};
  return true;
}

GxExtents WidenByShownTin(const GxWindow& w, const GxExtents& box) {
  GxExtents tin;
  if (!ShownTinExtents(w, tin)) return box;
  // A box of (0, 0)-(50, 50) and a surface of (-20, 10)-(150, 30) give (-20, 0)-(150, 50).
  return {std::min(box.xMin, tin.xMin), std::min(box.yMin, tin.yMin), std::max(box.xMax, tin.xMax),
          std::max(box.yMax, tin.yMax)};
}
