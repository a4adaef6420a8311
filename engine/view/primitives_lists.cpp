// Primitives over point lists, multipolygons and outline lists, pick boxes and
// small direction marks.

#include <cmath>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/view/window.h"
#include "shared/geometry/item_pline_list.h"

namespace {

// Limit on the pixels handed on in one go. The count is taken on pixels kept, so repeats dropped
// by DrawPtbuf or DrawPlineList don't use it up. FillPlineList shares it between all its contours.
// A closing pixel is added after the limit was tested, so a full closed contour has 64001.
constexpr int kMaxPoints = 64000;
// Outline list items of these user values are construction lines and filled regions.
constexpr std::uint64_t kItemConstruction = 279;
constexpr std::uint64_t kItemFilledRegion = 278;

// Pixels of one contour without dropping repeats; closed contours repeat their
// first pixel.
void ContourPixels(const CCoordSpace& cs, const CGePolyline& c, std::vector<GxPixel>& out) {
  // The caller passes the same buffer for one contour after another, so what the last one left
  // must go first.
  out.clear();
  for (CGeVertex* v = c.First(); v && static_cast<int>(out.size()) < kMaxPoints; v = v->NextVertex())
    out.push_back(cs.WorldToPixel(v->x, v->y));
  if (c.IsClosed() && !out.empty()) out.push_back(out.front());
}

// A mark for a single pixel: a line to a second point (dx, dy) away, because one point alone makes
// no line.
void Dot(GxPaintDevice& dc, GxPixel p, int dx, int dy) {
  const GxPixel d[2] = {p, {p.x + dx, p.y + dy}};
  dc.Polyline(d, 2);
}

}  // namespace

// The sizes are in pixels, so the box doesn't change with the zoom. With a pick box size of 4 the
// square reaches 4 pixels each way from the centre and the diamond of mode 1 reaches 6.
void GxWindow::DrawPickBoxAt(GxPaintDevice& dc, const CGePoint& point, int mode) {
  const int g = EngineCtx().selOptions.pickBoxSize;
  const GxPixel p = WorldToPixel(point);
  if (mode == 1) {
    const int h = g + 2;
    const GxPixel d[5] = {{p.x - h, p.y}, {p.x, p.y - h}, {p.x + h, p.y}, {p.x, p.y + h}, {p.x - h, p.y}};
    dc.Polyline(d, 5);
    return;
  }
  // A square of size 0 would have all its corners on one pixel, so a short diagonal stands in for
  // it. The diamond doesn't need this: its reach is at least 2 for size 0.
  if (g == 0) {
    Dot(dc, p, 1, 1);
    return;
  }
  const GxPixel sq[5] = {{p.x - g, p.y - g}, {p.x + g, p.y - g}, {p.x + g, p.y + g}, {p.x - g, p.y + g},
                         {p.x - g, p.y - g}};
  dc.Polyline(sq, 5);
}

void GxWindow::DrawPickBox(GxPaintDevice& dc) { DrawPickBoxAt(dc, PixelToWorld(cursorPixel.x, cursorPixel.y), 0); }

void GxWindow::DrawDottedRect(GxPaintDevice& dc, double x1, double y1, double x2, double y2, GxRgb color) {
  DrawDottedLine(dc, {x1, y1}, {x2, y1}, color);
  DrawDottedLine(dc, {x2, y1}, {x2, y2}, color);
  DrawDottedLine(dc, {x2, y2}, {x1, y2}, color);
  DrawDottedLine(dc, {x1, y2}, {x1, y1}, color);
}

// A point is dropped when it falls on the pixel kept just before it. If fewer than two pixels
// remain, nothing is drawn, not even a dot.
void GxWindow::DrawPtbuf(GxPaintDevice& dc, const CGePoint* pts, int count, bool closed) {
  thread_local std::vector<GxPixel> px;
  px.clear();
  for (int i = 0; i < count && static_cast<int>(px.size()) < kMaxPoints; ++i) {
    const GxPixel p = WorldToPixel(pts[i]);
    if (px.empty() || !(px.back() == p)) px.push_back(p);
  }
  if (px.size() < 2) return;
  // Points that already end on their first pixel get no second closing pixel. A closed triangle
  // given as three points becomes four pixels.
  if (closed && !(px.back() == px.front())) px.push_back(px.front());
  dc.Polyline(px.data(), static_cast<int>(px.size()));
}

// Contours are drawn as they are stored: an open one stays open, unlike in DrawMpgon. An open
// contour of one vertex shows as a dot.
void GxWindow::DrawMpgonLines(GxPaintDevice& dc, const CItemPlineList& contours) {
  thread_local std::vector<GxPixel> px;
  for (CItemPline* c = contours.First(); c; c = c->NextPline()) {
    ContourPixels(*this, *c, px);
    if (px.size() >= 2) dc.Polyline(px.data(), static_cast<int>(px.size()));
    else if (px.size() == 1) Dot(dc, px[0], 1, 0);
  }
}

void GxWindow::DrawMpgon(GxPaintDevice& dc, const CItemPlineList& contours, bool fill, bool outline) {
  thread_local std::vector<GxPixel> px;
  // While the view is dragged, fills give way to outlines.
  if (fill && !panning) {
    // All contours go to the device in one call, as one shape. The pixels lie end to end and
    // counts tells where each contour stops: a closed square and an open triangle give counts 5
    // and 3 over 8 pixels.
    std::vector<GxPixel> all;
    std::vector<int> counts;
    for (CItemPline* c = contours.First(); c; c = c->NextPline()) {
      ContourPixels(*this, *c, px);
      if (px.empty()) continue;
      all.insert(all.end(), px.begin(), px.end());
      counts.push_back(static_cast<int>(px.size()));
    }
    if (!counts.empty()) dc.FillPath(all.data(), counts.data(), static_cast<int>(counts.size()), outline);
    return;
  }
  for (CItemPline* c = contours.First(); c; c = c->NextPline()) {
    ContourPixels(*this, *c, px);
    // An open contour of a filled or outlined polygon still has to look closed. Closed ones are
    // left out because ContourPixels has already repeated their first pixel.
    if (!c->IsClosed() && (fill || outline) && !px.empty()) px.push_back(px.front());
    if (px.size() >= 2) dc.Polyline(px.data(), static_cast<int>(px.size()));
  }
}

void GxWindow::DrawArrowHead(GxPaintDevice& dc, const CGePoint& tip, double angle) {
  const GxPixel t = WorldToPixel(tip);
  // Pixel y grows downwards.
  const double c = std::cos(angle);
  // The sine is negated so that a world angle, counted anticlockwise, points the right way on the
  // screen.
  const double s = -std::sin(angle);
  // Steps back from the tip along the arrow, then sideways at a right angle to it. At 90 degrees c
  // is 0 and s is -1, so at(20, 7) lies 7 pixels right of the tip and 20 below it: the arrow
  // points up.
  auto at = [&](double back, double side) {
    return GxPixel{t.x + static_cast<int>(std::lround(-c * back - s * side)),
                   t.y + static_cast<int>(std::lround(-s * back + c * side))};
  };
  const GxPixel head[3] = {at(20, 7), t, at(20, -7)};
  dc.Polyline(head, 3);
}

// Measured in world units, so it grows with the zoom, unlike the arrow head. The base is centred
// on p and is half as wide as the triangle is long; the far corner lies length away along the
// angle.
void GxWindow::DrawDirTriangle(GxPaintDevice& dc, const CGePoint& p, double angle, double length) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double q = length / 4;
  const GxPixel tri[4] = {WorldToPixel(p.x - s * q, p.y + c * q), WorldToPixel(p.x + c * length, p.y + s * length),
                          WorldToPixel(p.x + s * q, p.y - c * q), WorldToPixel(p.x - s * q, p.y + c * q)};
  dc.Polyline(tri, 4);
}

void GxWindow::DrawImageAt(GxPaintDevice& dc, const GxImageView* image, const CGePoint& point, double zoom,
                           bool frame) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) {
    DrawPoint(dc, point, 64, 7.0);
    return;
  }
  const int w = static_cast<int>(image->width * zoom + 0.5);
  const int h = static_cast<int>(image->height * zoom + 0.5);
  const GxPixel ll = WorldToPixel(point);
  const GxPixelRect clip{0, 0, static_cast<int>(PixelWidth()), static_cast<int>(PixelHeight())};
  dc.SetClip(&clip);
  // The point is the lower left corner of the picture, so its top is h pixels less in y.
  dc.DrawImage(*image, {ll.x, ll.y - h, ll.x + w, ll.y});
  dc.SetClip(nullptr);
  // While dragged the picture gets its frame too when the drag options ask for frames.
  const bool framesOnly = panning && SharedDragOptions().imageFrames;
  // The frame is drawn in world units, so the rounded pixel size is scaled back; that way it fits
  // the picture as drawn.
  if (frame || framesOnly) DrawRect(dc, point.x, point.y, point.x + w * Scale(), point.y + h * Scale());
}

void GxWindow::DrawPlineList(GxPaintDevice& dc, const CItemPlineList& list, bool preview, bool selected) {
  thread_local std::vector<GxPixel> px;
  const bool asIs = panning || preview;
  for (CItemPline* item = list.First(); item; item = item->NextPline()) {
    // Tested before the user value, so a construction item of one vertex still shows as a dot.
    if (item->Count() == 1) {
      Dot(dc, WorldToPixel(item->First()->x, item->First()->y), 1, 1);
      continue;
    }
    if (item->userValue == kItemConstruction && !asIs) continue;
    if (item->userValue == kItemFilledRegion && !asIs) {
      // The fill takes this item and the rest of the list, whatever their user values, so the loop
      // must end here or the later items would be drawn twice.
      FillPlineList(dc, item);
      return;
    }
    px.clear();
    for (CGeVertex* v = item->First(); v && static_cast<int>(px.size()) < kMaxPoints; v = v->NextVertex()) {
      const GxPixel p = WorldToPixel(v->x, v->y);
      // Compared with the last pixel kept, not with the previous vertex, so small steps add up: of
      // x = 10, 11, 12 on one row, 11 is dropped and 12 is kept.
      if (!px.empty() && std::abs(px.back().x - p.x) <= 1 && std::abs(px.back().y - p.y) <= 1) continue;
      px.push_back(p);
    }
    // Zoomed out to a pixel a selected outline would vanish: it shows as a small plus
    // while it is on the screen.
    if (selected && px.size() == 1 && px[0].x >= 0 && px[0].y >= 0 && px[0].x < static_cast<int>(PixelWidth()) &&
        px[0].y < static_cast<int>(PixelHeight())) {
      const GxPixel c = px.front();
      const GxPixel row[2] = {{c.x - 2, c.y}, {c.x + 3, c.y}};
      const GxPixel col[2] = {{c.x, c.y - 2}, {c.x, c.y + 3}};
      dc.Polyline(row, 2);
      dc.Polyline(col, 2);
      continue;
    }
    // Closing comes after the test for the plus, which looks for exactly one pixel; a repeated
    // first pixel would hide that case.
    if (item->IsClosed() && !px.empty()) px.push_back(px.front());
    if (px.size() >= 2) dc.Polyline(px.data(), static_cast<int>(px.size()));
  }
}

void GxWindow::FillPlineList(GxPaintDevice& dc, const CItemPline* first) {
  std::vector<GxPixel> all;
  std::vector<int> counts;
  for (const CItemPline* item = first; item; item = item->NextPline()) {
    // Fewer than three vertices enclose no area.
    if (item->Count() < 3) continue;
    int n = 0;
    for (CGeVertex* v = item->First(); v && static_cast<int>(all.size()) < kMaxPoints; v = v->NextVertex()) {
      all.push_back(WorldToPixel(v->x, v->y));
      ++n;
    }
    counts.push_back(n);
  }
  if (counts.empty()) return;
  const GxBrush keep = dc.Brush();
  // The region is filled opaquely in the pen's colour, and the caller's brush is put back
  // afterwards.
  dc.SetBrush({dc.Pen().color, 0, 255});
  dc.FillPath(all.data(), counts.data(), static_cast<int>(counts.size()), false);
  dc.SetBrush(keep);
}
