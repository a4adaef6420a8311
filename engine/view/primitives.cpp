// Drawing primitives: world geometry turned into device calls through the
// window's transform, with the pen and brush the caller selected.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/view/window.h"

namespace {

// Caps how many input points DrawPolylinePts looks at; the rest of a longer list is not drawn.
constexpr int kMaxPolylinePoints = 64000;
constexpr int kMaxCirclePoints = 512;
constexpr double kPi = 3.14159265358979323846;

// h is the arm length in pixels. The right and lower ends go one pixel further than the others: at
// (10, 10) with h = 3 the row runs from x = 7 to x = 14.
void DrawCrossMark(GxPaintDevice& dc, GxPixel p, int h) {
  const GxPixel row[2] = {{p.x - h, p.y}, {p.x + h + 1, p.y}};
  const GxPixel col[2] = {{p.x, p.y - h}, {p.x, p.y + h + 1}};
  dc.Polyline(row, 2);
  dc.Polyline(col, 2);
}

// The second stroke runs upwards, so its extra pixel is taken off y: at (10, 10) with h = 3 the
// strokes are (7, 7)-(14, 14) and (7, 13)-(14, 6).
void DrawXMark(GxPaintDevice& dc, GxPixel p, int h) {
  const GxPixel a[2] = {{p.x - h, p.y - h}, {p.x + h + 1, p.y + h + 1}};
  const GxPixel b[2] = {{p.x - h, p.y + h}, {p.x + h + 1, p.y - h - 1}};
  dc.Polyline(a, 2);
  dc.Polyline(b, 2);
}

void DrawDot(GxPaintDevice& dc, GxPixel p) {
  const GxPixel d[2] = {p, {p.x + 1, p.y + 1}};
  dc.Polyline(d, 2);
}

void DrawSquareMark(GxPaintDevice& dc, GxPixel p, int h, bool filled) {
  // With h = 0 all corners fall on one pixel and the outline has no length, so a dot stands in.
  if (h == 0) {
    DrawDot(dc, p);
    return;
  }
  const GxPixel sq[5] = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h},
                         {p.x - h, p.y - h}};
  // The fifth point only closes the outline; the polygon takes the four distinct corners.
  if (filled) dc.Polygon(sq, 4);
  else dc.Polyline(sq, 5);
}

void DrawDiamondMark(GxPaintDevice& dc, GxPixel p, int h, bool filled) {
  if (h == 0) {
    DrawDot(dc, p);
    return;
  }
  const GxPixel d[5] = {{p.x - h, p.y}, {p.x, p.y - h}, {p.x + h, p.y}, {p.x, p.y + h}, {p.x - h, p.y}};
  if (filled) dc.Polygon(d, 4);
  else dc.Polyline(d, 5);
}

void DrawPointMark(GxPaintDevice& dc, GxPixel p, int h, bool filled) {
  // Radius 3 is drawn as a fixed octagon, which is what the default pixel size of -6 in DrawPoint
  // comes to. Other radii use the device's ellipse, in a box 2h + 1 pixels wide so that p stays
  // its centre.
  if (h == 3) {
    const GxPixel o[9] = {{p.x - 1, p.y - 3}, {p.x + 1, p.y - 3}, {p.x + 3, p.y - 1}, {p.x + 3, p.y + 1},
                          {p.x + 1, p.y + 3}, {p.x - 1, p.y + 3}, {p.x - 3, p.y + 1}, {p.x - 3, p.y - 1},
                          {p.x - 1, p.y - 3}};
    if (filled) {
      const int n = 8;
      dc.FillPath(o, &n, 1, true);
    } else {
      dc.Polyline(o, 9);
    }
    return;
  }
  dc.Ellipse({p.x - h, p.y - h, p.x + h + 1, p.y + h + 1}, filled);
}

}  // namespace

void GxWindow::DrawLine(GxPaintDevice& dc, const CGePoint& a, const CGePoint& b) {
  const GxPixel seg[2] = {WorldToPixel(a), WorldToPixel(b)};
  dc.Polyline(seg, 2);
}

void GxWindow::DrawRect(GxPaintDevice& dc, double x1, double y1, double x2, double y2) {
  const GxPixel r[5] = {WorldToPixel(x1, y1), WorldToPixel(x2, y1), WorldToPixel(x2, y2), WorldToPixel(x1, y2),
                        WorldToPixel(x1, y1)};
  dc.Polyline(r, 5);
}

// Sets a dot every 7 pixels along the line and one at its end: a length of 20 gives dots at 0, 7,
// 14 and 20. Dots outside the view are skipped one by one. With a and b equal, only the end dot is
// left, and the division by d is never reached.
void GxWindow::DrawDottedLinePx(GxPaintDevice& dc, GxPixel a, GxPixel b, GxRgb color) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double d = std::hypot(dx, dy);
  const int w = static_cast<int>(PixelWidth());
  const int h = static_cast<int>(PixelHeight());
  auto dot = [&](double x, double y) {
    const int ix = static_cast<int>(std::lround(x));
    const int iy = static_cast<int>(std::lround(y));
    if (ix >= 0 && ix <= w && iy >= 0 && iy <= h) dc.SetPixel(ix, iy, color);
  };
  if (d > 0) {
    for (double t = 0; t <= d; t += 7) dot(a.x + dx * t / d, a.y + dy * t / d);
  }
  dot(b.x, b.y);
}

void GxWindow::DrawPolylinePts(GxPaintDevice& dc, const CGePoint* pts, int count, bool closed) {
  count = std::min(count, kMaxPolylinePoints);
  if (count <= 0) return;
  // A single input point shows as a dot, whereas several points that all land on one pixel draw
  // nothing, since fewer than two pixels remain below.
  if (count == 1) {
    DrawDot(dc, WorldToPixel(pts[0]));
    return;
  }
  // Keeps its capacity between calls, so repeated drawing need not allocate; each thread has its
  // own.
  thread_local std::vector<GxPixel> px;
  px.clear();
  for (int i = 0; i < count && static_cast<int>(px.size()) < kMaxPolylinePoints; ++i) {
    const GxPixel p = WorldToPixel(pts[i]);
    // Only neighbours are compared, so a line that returns to an earlier pixel keeps its shape:
    // (5,5) (5,5) (6,5) (5,5) becomes three points.
    if (px.empty() || !(px.back() == p)) px.push_back(p);
  }
  if (px.size() < 2) return;
  if (closed && !(px.back() == px.front())) px.push_back(px.front());
  dc.Polyline(px.data(), static_cast<int>(px.size()));
}

void GxWindow::DrawCircle(GxPaintDevice& dc, const CGePoint& c, double r, int pointCount) {
  // Bounds the index into the fixed array, whose one extra slot holds the closing point.
  const int n = std::clamp(pointCount, 3, kMaxCirclePoints);
  GxPixel px[kMaxCirclePoints + 1];
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    px[i] = WorldToPixel(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  // Copying the first pixel closes the circle exactly; computing the angle 2 pi could round to a
  // neighbouring pixel.
  px[n] = px[0];
  dc.Polyline(px, n + 1);
}

// Angles are in radians and the sign of sweep gives the direction. The 64 segments are used
// whatever the size, so both end points are computed directly, at i = 0 and i = 64.
void GxWindow::DrawArc(GxPaintDevice& dc, const CGePoint& c, double r, double start, double sweep) {
  constexpr int kSegments = 64;
  GxPixel px[kSegments + 1];
  for (int i = 0; i <= kSegments; ++i) {
    const double a = start + sweep * i / kSegments;
    px[i] = WorldToPixel(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  dc.Polyline(px, kSegments + 1);
}

// Draws the part of an endless line, or of a ray from pt, that crosses the view. The view's
// corners are turned into a frame where the line is y = pt.y, its edges are intersected there, and
// the hits are turned back. Returns false when nothing was drawn.
bool GxWindow::DrawXline(GxPaintDevice& dc, const CGePoint& pt, double angle, bool ray) {
  const double ca = std::cos(angle);
  const double sa = std::sin(angle);
  // Into the frame where the line is horizontal through the point.
  auto toLocal = [&](const CGePoint& q) {
    if (angle == 0.0) return q;
    const double x = q.x - pt.x;
    const double y = q.y - pt.y;
    return CGePoint{pt.x + x * ca + y * sa, pt.y - x * sa + y * ca};
  };
  auto toWorld = [&](const CGePoint& q) {
    if (angle == 0.0) return q;
    const double x = q.x - pt.x;
    const double y = q.y - pt.y;
    return CGePoint{pt.x + x * ca - y * sa, pt.y + x * sa + y * ca};
  };
  const GxExtents& v = VisibleRect();
  const CGePoint corners[4] = {toLocal({v.xMin, v.yMin}), toLocal({v.xMax, v.yMin}), toLocal({v.xMax, v.yMax}),
                               toLocal({v.xMin, v.yMax})};
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const CGePoint& q : corners) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  // The line must pass strictly between the lowest and highest corner; one that only touches the
  // view's edge is not drawn.
  if (!(minY < pt.y && pt.y < maxY)) return false;
  // Hits lie between minX and maxX, so the 100 units of margin exclude none. Only the ray's start
  // really filters, dropping hits behind pt.
  const double x0 = ray ? pt.x : minX - 100;
  const double x1 = maxX + 100;
  CGePoint hits[2];
  int found = 0;
  for (int i = 0; i < 4 && found < 2; ++i) {
    const CGePoint& a = corners[i];
    const CGePoint& b = corners[(i + 1) % 4];
    // Skips edges with both ends on the same side of the line, and level ones, which would divide
    // by zero. For an edge from y = 0 to y = 10 and a line at 4, t is 0.4.
    if ((a.y - pt.y) * (b.y - pt.y) > 0 || a.y == b.y) continue;
    const double t = (pt.y - a.y) / (b.y - a.y);
    const double x = a.x + t * (b.x - a.x);
    if (x < x0 || x > x1) continue;
    hits[found++] = {x, pt.y};
  }
  CGePoint from;
  CGePoint to;
  // Two hits span the view. A single one means a ray that starts inside it, drawn from pt to the
  // edge.
  if (found == 2) {
    from = hits[0];
    to = hits[1];
  } else if (found == 1) {
    from = pt;
    to = hits[0];
  } else {
    return false;
  }
  DrawLine(dc, toWorld(from), toWorld(to));
  return true;
}

void GxWindow::DrawPointGlyph(GxPaintDevice& dc, const CGePoint& point, int half) {
  DrawCrossMark(dc, WorldToPixel(point), half);
}

// A positive size is in drawing units and follows the zoom. A negative one is in pixels or in
// percent of a reference height, depending on the settings. Modes 10000 and 10001 are fixed pixel
// marks instead.
void GxWindow::DrawPoint(GxPaintDevice& dc, const CGePoint& point, int mode, double size) {
  const GxPixel p = WorldToPixel(point);
  if (mode == 10000 || mode == 10001) {
    // The colours are library settings 191-193 (10001) and 194-196 (10000): centre,
    // ring, inner.
    const gx::LibrarySettings& lib = gx::Library();
    const std::array<std::int32_t, 3>& colors = mode == 10001 ? lib.markColors10001 : lib.markColors10000;
    // The mask keeps the three colour bytes of the stored setting and drops the top one.
    const GxRgb centre = static_cast<GxRgb>(colors[0]) & 0xFFFFFF;
    const GxRgb ring = static_cast<GxRgb>(colors[1]) & 0xFFFFFF;
    const GxRgb inner = static_cast<GxRgb>(colors[2]) & 0xFFFFFF;
    if (mode == 10001 && size >= 7) {
      // The disc goes down first so that the pixels below stay visible on it. Half of the size is
      // rounded: 7 gives 4, 9 gives 5.
      const int h = static_cast<int>(size * 0.5 + 0.5);
      DrawPointMark(dc, p, h, true);
    }
    dc.SetPixel(p.x, p.y, centre);
    for (auto [dx, dy] : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}}) dc.SetPixel(p.x + dx, p.y + dy, inner);
    // With the centre and its four neighbours, these 16 pixels fill a 5 by 5 square without its
    // corners.
    static constexpr int kRing[][2] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1},
                                       {2, 1},   {-1, 2}, {0, 2},  {1, 2},   {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& d : kRing) dc.SetPixel(p.x + d[0], p.y + d[1], ring);
    return;
  }
  const bool pixels = settings.pointSizeInPixels;
  if (size == 0) size = pixels ? -6 : -0.9;
  int h;
  if (size < 0 && pixels) {
    // Rounded to whole pixels, then halved: -6 gives 6 and h = 3. At least 1, so the mark never
    // shrinks to a dot.
    h = std::max(1, static_cast<int>(0.5 - size) / 2);
  } else if (size < 0) {
    const int ref = settings.pointRefHeight != 0 ? settings.pointRefHeight : static_cast<int>(PixelHeight());
    // The default of -0.9 at a reference height of 1000 is 9 pixels, so h = 4.
    h = std::max(1, static_cast<int>(ref * (-size / 100) + 0.5) / 2);
  } else {
    // No minimum here: zoomed far out, h reaches 0 and squares and diamonds turn into dots.
    h = static_cast<int>(size / Scale() + 0.5) / 2;
  }
  const bool filled = mode & 0x100;
  // The shape bits are independent of each other and of the low five bits: 0x43 draws a square
  // with an X over it, and 0x100 fills the shapes.
  if (mode & 0x40) DrawSquareMark(dc, p, h, filled);
  if (mode & 0x20) DrawPointMark(dc, p, h, filled);
  if (mode & 0x80) DrawDiamondMark(dc, p, h, filled);
  switch (mode & 31) {
    case 0: DrawDot(dc, p); break;
    case 2: DrawCrossMark(dc, p, h); break;
    case 3: DrawXMark(dc, p, h); break;
    case 4: {
      // Pixel y grows downwards, so this tick points up from the point.
      const GxPixel t[2] = {p, {p.x, p.y - h}};
      dc.Polyline(t, 2);
      break;
    }
    default: break;
  }
}

// Draws the picture with corner as its lower left, then its frame if wanted. A clip outline takes
// the place of the rectangular frame, and a missing picture gets its marks whatever frame says.
void GxWindow::DrawImageRect(GxPaintDevice& dc, const GxImageView* image, const CGePoint& corner, double w,
                             double h, bool frame, const GxClipOutline* clip) {
  const bool hasImage = image && image->pixels && image->width > 0;
  if (clip && (!clip->points || clip->count <= 0)) clip = nullptr;
  if (hasImage) {
    if (w <= 0 && h <= 0) return;
    // A side that is zero or less follows from the other: for a 200 by 100 picture, h = 5 gives w
    // = 10. The large value avoids dividing by a zero height.
    const double a = image->height > 0 ? static_cast<double>(image->width) / image->height : 1e9;
    if (w <= 0) w = a * h;
    if (h <= 0) h = w / a;
    const GxPixel ll = WorldToPixel(corner);
    // The pixel size comes from the scale alone, so rounding of the corner cannot change it as the
    // picture moves.
    const int pw = static_cast<int>(w / Scale() + 0.5);
    const int ph = static_cast<int>(h / Scale() + 0.5);
    if (clip) {
      std::vector<GxPixel> px(static_cast<std::size_t>(clip->count));
      for (int i = 0; i < clip->count; ++i) px[static_cast<std::size_t>(i)] = WorldToPixel(clip->points[i]);
      dc.PushClipPolygon(px.data(), clip->count);
    }
    // Only a drag with image frames on (window property 402) draws frames in place
    // of pictures.
    const bool framesOnly = panning && SharedDragOptions().imageFrames;
    if (!framesOnly) dc.DrawImage(*image, {ll.x, ll.y - ph, ll.x + pw, ll.y});
    // Paired with the push above even when the picture itself was not drawn.
    if (clip) dc.PopClip();
    if (!frame && !framesOnly) return;
  }
  if (clip) {
    DrawPtbuf(dc, clip->points, clip->count, clip->closed);
    // Four corners without a picture: the diagonals mark it as missing.
    if (!hasImage && clip->count == 4) {
      DrawLine(dc, clip->points[0], clip->points[2]);
      DrawLine(dc, clip->points[1], clip->points[3]);
    }
    return;
  }
  if (w <= 0 && h <= 0) return;
  if (hasImage) {
    DrawRect(dc, corner.x, corner.y, corner.x + w, corner.y + h);
    return;
  }
  // Without a picture there are no proportions to follow, so a missing side makes a square.
  if (w <= 0) w = h;
  if (h <= 0) h = w;
  // A missing picture: its frame with both diagonals.
  DrawRect(dc, corner.x, corner.y, corner.x + w, corner.y + h);
  DrawLine(dc, corner, {corner.x + w, corner.y + h});
  DrawLine(dc, {corner.x + w, corner.y}, {corner.x, corner.y + h});
}

// Fills a rectangle centred on c with lines about 20 pixels apart at any zoom, without its border.
// The lower left corner is turned about c, and both sets of lines are stepped from it along the
// turned sides: at a spacing of 20 units, a width of 50 gets lines at 20 and 40.
void GxWindow::DrawRectLattice(GxPaintDevice& dc, const CGePoint& c, double w, double h, double angle) {
  const double ca = std::cos(angle);
  const double sa = std::sin(angle);
  CGePoint ll{c.x - w / 2, c.y - h / 2};
  if (angle != 0.0) {
    const double x = ll.x - c.x;
    const double y = ll.y - c.y;
    ll = {c.x + x * ca - y * sa, c.y + x * sa + y * ca};
  }
  const double s = 20 * Scale();
  // A step of zero would keep the loops below from ending.
  if (s <= 0) return;
  for (double t = s; t < h; t += s) {
    const CGePoint a{ll.x - sa * t, ll.y + ca * t};
    DrawLine(dc, a, {a.x + ca * w, a.y + sa * w});
  }
  for (double t = s; t < w; t += s) {
    const CGePoint a{ll.x + ca * t, ll.y + sa * t};
    DrawLine(dc, a, {a.x - sa * h, a.y + ca * h});
  }
}
