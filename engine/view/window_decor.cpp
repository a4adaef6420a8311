// Drawing around the entities: the background layers of a paint (paper sheet,
// grid, work area), the block-edit frame, base point, jump display, watermark
// and hover text; and the cursor overlay drawn on a copy of the finished picture
// at every mouse move (cross-hair, pick box or rubber band, snap marker, grip
// and command previews, prompt, cursor text, coordinates, magnifier).

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/entities/arc.h"
#include "engine/view/active_vport.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

using gxview::StrictlyInside;

using gxview::SegmentMeetsBox;

// A coordinate as the coordinates box writes it: 3 decimals, trailing zeros
// dropped but one digit kept after the point.
std::u16string ThreeDecimals(double v) {
  char buf[64];
  // A locale may write the decimal point as a comma, so that is undone before the zeros are cut.
  // 12.5 prints as 12.500 and ends as 12.5; -3 ends as -3.0.
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  for (char& c : s)
    if (c == ',') c = '.';
  const std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    while (s.size() > dot + 2 && s.back() == '0') s.pop_back();
  }
  // A small negative such as -0.0004 rounds to -0.000 and would leave a minus sign on zero.
  if (s == "-0.0") s = "0.0";
  return std::u16string(s.begin(), s.end());
}

GxRgb Rgb(std::int32_t c) { return static_cast<GxRgb>(c) & 0xFFFFFF; }

}  // namespace

// ---- Background layers -----------------------------------------------------------------------

namespace {

// The sheet of a layout with paper, else none (an empty box).
GxExtents SheetOf(const GxDbBlock* b) {
  // The empty box is the callers' sign for no paper: no sheet is drawn then, and both grids fall
  // back to the visible rectangle.
  if (!b || b->BlockKind() != gx::kBlockLayout || !b->page.hasPaper) return {};
  return b->page.GetPaperRect();
}

}  // namespace

bool GxWindow::DrawPaperSheet(GxPaintDevice& dc) {
  const GxExtents sheet = SheetOf(block_);
  if (sheet.IsEmpty()) return false;
  // Pixel rows count downwards, so the world's yMax gives the upper corner a and yMin the lower
  // corner b.
  const GxPixel a = WorldToPixel(sheet.xMin, sheet.yMax);
  const GxPixel b = WorldToPixel(sheet.xMax, sheet.yMin);
  const GxPixel corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetPen({furtherColor, 1, GxPenStyle::kSolid});
  dc.SetBrush({paperColor, 0, 255});
  dc.Polygon(corners, 4);
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
  return true;
}

namespace {

// Which grid a paint shows at the scale: 2 minor and major, 1 only the major
// lines (drawn as a minor grid), 0 none. Lines closer than 20 pixels are left out.
int GridDensity(const GxGridPrm& g, double s) {
  // The drawing loops divide by the step and move on by it, so a step of zero or less has to count
  // as no grid.
  if (g.stepX <= 0 || g.stepY <= 0) return 0;
  // The scale is world units per pixel, so 20 * s is 20 pixels in world units. At 0.1 the limit is
  // 2: a step of 1 is too dense, a major factor of 2 just passes and a factor of 1 leaves nothing.
  if (20 * s <= std::min(g.stepX, g.stepY)) return 2;
  if (20 * s <= std::min(g.boldX * g.stepX, g.boldY * g.stepY)) return 1;
  return 0;
}

}  // namespace

void GxWindow::DrawGridLines(GxPaintDevice& dc) {
  const GxGridPrm& g = *gridPrm;
  const int density = GridDensity(g, Scale());
  if (density == 0) return;
  GxExtents area = SheetOf(block_);
  if (area.IsEmpty()) area = VisibleRect();
  const GxPen keep = dc.Pen();
  auto lines = [&](double sx, double sy, GxRgb color, bool dotted) {
    dc.SetPen({color, 1, dotted ? GxPenStyle::kDot : GxPenStyle::kSolid});
    // k starts at the line on or below the lower edge, which the <= test skips: with the edge at
    // 10, origin 0 and step 4, k = 2 gives 8 (skipped) and k = 3 gives 12 (drawn). Working from k
    // instead of adding steps up keeps rounding errors from growing.
    for (double k = std::floor((area.yMin - g.y0) / sy); ; k += 1) {
      const double y = g.y0 + k * sy;
      if (y > area.yMax) break;
      if (y <= area.yMin) continue;
      DrawLine(dc, {area.xMin, y}, {area.xMax, y});
    }
    for (double k = std::floor((area.xMin - g.x0) / sx); ; k += 1) {
      const double x = g.x0 + k * sx;
      if (x > area.xMax) break;
      if (x <= area.xMin) continue;
      DrawLine(dc, {x, area.yMin}, {x, area.yMax});
    }
  };
  const double bx = g.boldX * g.stepX;
  const double by = g.boldY * g.stepY;
  if (density == 2) {
    lines(g.stepX, g.stepY, Rgb(g.color), g.dotted);
    // Major lines go second so that they cover the minor lines they fall on.
    lines(bx, by, Rgb(g.boldColor), g.boldDotted);
  } else {
    lines(bx, by, Rgb(g.color), g.dotted);
  }
  dc.SetPen(keep);
}

// Marks the nodes where the lines of DrawGridLines would cross, under the same density rule. The
// raster op is changed only after the early return, and the last line sets plain copying again for
// the layers that follow.
void GxWindow::DrawGridDots(GxPaintDevice& dc) {
  const GxGridPrm& g = *gridPrm;
  const int density = GridDensity(g, Scale());
  if (density == 0) return;
  const GxExtents& vis = VisibleRect();
  GxExtents area = SheetOf(block_);
  if (area.IsEmpty()) area = vis;
  // Inverting dots stay visible on any background.
  dc.SetRasterOp(GxRasterOp::kNotXorPen);
  auto nodes = [&](double sx, double sy, bool cross) {
    for (double j = std::floor((area.yMin - g.y0) / sy); g.y0 + j * sy <= area.yMax; j += 1) {
      for (double i = std::floor((area.xMin - g.x0) / sx); g.x0 + i * sx <= area.xMax; i += 1) {
        const CGePoint p{g.x0 + i * sx, g.y0 + j * sy};
        if (!StrictlyInside(vis, p)) continue;
        const GxPixel px = WorldToPixel(p);
        // The cross leaves its centre out: where a major node falls on a minor one, that pixel is
        // already inverted, and inverting it again would wipe the dot.
        if (cross) {
          dc.SetPixel(px.x - 1, px.y, 0);
          dc.SetPixel(px.x + 1, px.y, 0);
          dc.SetPixel(px.x, px.y - 1, 0);
          dc.SetPixel(px.x, px.y + 1, 0);
        } else {
          dc.SetPixel(px.x, px.y, 0);
        }
      }
    }
  };
  if (density == 2) {
    nodes(g.stepX, g.stepY, false);
    nodes(g.boldX * g.stepX, g.boldY * g.stepY, true);
  } else {
    nodes(g.boldX * g.stepX, g.boldY * g.stepY, false);
  }
  dc.SetRasterOp(GxRasterOp::kCopy);
}

void GxWindow::DrawWorkArea(GxPaintDevice& dc) {
  if (!block_) return;
  const GxExtents& r = workArea.rect;
  const GxRgb c = block_->BlockKind() == gx::kBlockLayout ? workArea.layoutColor : workArea.modelColor;
  const GxPixel a = WorldToPixel(r.xMin, r.yMax);
  const GxPixel b = WorldToPixel(r.xMax, r.yMin);
  const GxPixel corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetPen({c, 1, GxPenStyle::kSolid});
  dc.SetBrush({c, 0, 255});
  dc.Polygon(corners, 4);
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

namespace {

// The watermark in the stroke font "complex", centred on the point, strokes in
// pixels (y down); false when the font or a glyph is missing.
bool StrokeWatermark(GxPaintDevice& dc, GxDrawing* drawing, std::u16string_view text, double height, GxPixel centre) {
  GxGlyphProvider glyphs = GlyphProvider();
  if (!glyphs || text.empty()) return false;
  // Laid out in a y-up space with the baseline at 0, then placed.
  std::vector<std::vector<CGePoint>> strokes;
  double x = 0.0;
  for (char16_t c : text) {
    GxGlyphRequest r;
    r.fontName = u"complex";
    r.textStyle = false;
    r.code = c;
    r.at = {x, 0.0};
    r.height = height;
    std::vector<std::vector<CGePoint>> outlines;
    double advance = 0.0;
    // Strokes are drawn only once the whole text has its glyphs. Nothing is on the device yet
    // here, so the caller can switch to the system font without half a text below it.
    if (!glyphs(drawing, r, outlines, advance)) return false;
    for (auto& o : outlines) strokes.push_back(std::move(o));
    x += advance * height;
  }
  // x now holds the full width, each advance having been scaled by the height. Four characters of
  // 20 pixels around centre 50 start at 50 - 40 = 10, and a height of 20 puts the baseline at 50 +
  // 10 = 60.
  const double left = centre.x - x / 2;
  const double baseline = centre.y + height / 2;
  std::vector<GxPixel> px;
  for (const auto& stroke : strokes) {
    px.clear();
    for (const CGePoint& p : stroke)
      px.push_back({static_cast<int>(std::lround(left + p.x)), static_cast<int>(std::lround(baseline - p.y))});
    if (px.size() >= 2) dc.Polyline(px.data(), static_cast<int>(px.size()));
  }
  return true;
}

}  // namespace

void GxWindow::DrawWatermark(GxPaintDevice& dc) {
  const gx::LibrarySettings& lib = gx::Library();
  const GxRgb color = static_cast<GxRgb>(lib.emptyViewTextColor) & 0xFFFFFF;
  const std::u16string text = lib.emptyViewText.substr(0, 31);
  const GxPen keep = dc.Pen();
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  const bool stroked =
      StrokeWatermark(dc, GetDrawing(), text, lib.emptyViewTextHeight, {dc.Width() / 2, dc.Height() / 2});
  dc.SetPen(keep);
  if (stroked) return;
  // Without the stroke font the system font stands in.
  dc.SetTextColor(color);
  dc.Text(dc.Width() / 2, dc.Height() / 2, text, FontSpec(lib.emptyViewTextHeight, kTextCenter | kTextBaseline));
}

// ---- Block-level overlays -----------------------------------------------------------------------

void GxWindow::DrawEditFrame(GxPaintDevice& dc) {
  if (running_ && running_->Id() == 116) return;
  const int w = static_cast<int>(PixelWidth());
  const int h = static_cast<int>(PixelHeight());
  const GxPen keep = dc.Pen();
  dc.SetPen({MakeRgb(255, 0, 0), 3, GxPenStyle::kSolid});
  // One pixel in from the edges, the 3 pixel wide pen still lies whole inside the picture. The
  // fifth point is needed because a polyline does not close itself.
  const GxPixel frame[5] = {{1, 1}, {w - 2, 1}, {w - 2, h - 2}, {1, h - 2}, {1, 1}};
  dc.Polyline(frame, 5);
  dc.SetPen(keep);
  const std::u16string label = u"  " + (block_ && block_->shape ? std::u16string(u"Edit Shape object")
                                                                 : (block_ ? block_->Name() : std::u16string())) +
                               u"  ";
  const GxFontSpec font = FontSpec(0, kTextLeft | kTextTop);
  const GxPixel size = dc.TextSize(label, font);
  dc.FillRect({4, 3, 4 + size.x, 3 + size.y}, MakeRgb(255, 255, 255));
  dc.SetTextColor(MakeRgb(128, 0, 0));
  dc.Text(4, 3, label, font);
}

void GxWindow::DrawBlockBasePoint(GxPaintDevice& dc) {
  if (!block_) return;
  const GxPixel p = WorldToPixel(block_->basePoint);
  const GxPen keep = dc.Pen();
  dc.SetPen({MakeRgb(255, 0, 0), 1, GxPenStyle::kSolid});
  // A plus of half size 10; each arm's end lies one pixel beyond.
  const GxPixel row[2] = {{p.x - 10, p.y}, {p.x + 11, p.y}};
  const GxPixel col[2] = {{p.x, p.y - 10}, {p.x, p.y + 11}};
  dc.Polyline(row, 2);
  dc.Polyline(col, 2);
  dc.SetPen({foreground, 1, GxPenStyle::kSolid});
  const GxPixel sq[5] = {{p.x - 3, p.y - 3}, {p.x + 3, p.y - 3}, {p.x + 3, p.y + 3}, {p.x - 3, p.y + 3}, {p.x - 3, p.y - 3}};
  dc.Polyline(sq, 5);
  // Set after the red arms, which cross here, so that the exact point shows in the foreground
  // colour.
  dc.SetPixel(p.x, p.y, foreground);
  dc.SetPen(keep);
}

void GxWindow::DrawJumps(GxPaintDevice& dc) {
  if (!block_) return;
  auto shown = [](const GxDbEntity* e) {
    // A viewport counts as shown whatever its hidden flag or layer says, unless it is erased. For
    // other entities a missing layer does not hide them.
    if (e->IsErased()) return false;
    if (e->TypeCode() == gx::kTypeViewport) return true;
    return !(e->flags & gx::kEntHidden) && !(e->layer && e->layer->IsOff());
  };
  std::vector<CGePoint> centres;
  for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (!shown(e)) continue;
    // A changed entity's extents may be out of date, and the centre is taken from them just below.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    const CGePoint c = e->extents.Centre();
    // Neighbours in the list that share a centre, within the tolerance, make no jump between them.
    if (centres.empty() || c.DistanceTo(centres.back()) > EngineCtx().tolerance) centres.push_back(c);
  }
  const GxRgb orange = MakeRgb(255, 128, 0);
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetBrush({orange, 0, 255});
  const GxExtents& vis = VisibleRect();
  for (std::size_t i = 1; i < centres.size(); ++i) {
    const CGePoint& a = centres[i - 1];
    const CGePoint& b = centres[i];
    const bool bInside = StrictlyInside(vis, b);
    // Both ends can lie outside the view while the line between them still crosses it.
    if (!(StrictlyInside(vis, a) || bInside || SegmentMeetsBox(a, b, vis))) continue;
    dc.SetPen({orange, 1, GxPenStyle::kDot});
    const GxPixel pa = WorldToPixel(a);
    const GxPixel pb = WorldToPixel(b);
    const GxPixel seg[2] = {pa, pb};
    dc.Polyline(seg, 2);
    const double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
    // The head sits at b, so b has to be in view. The limit of 30 pixels leaves room for a head 15
    // long and also keeps len from being zero in the divisions, as two separate centres can share
    // a pixel.
    if (bInside && len > 30) {
      const double ux = (pb.x - pa.x) / len;
      const double uy = (pb.y - pa.y) / len;
      // The base corners lie 15 pixels back and 4 to each side: a jump to the right ending at
      // (100, 50) gets (85, 54) and (85, 46).
      const GxPixel tri[3] = {pb,
                              {static_cast<int>(std::lround(pb.x - 15 * ux - 4 * uy)),
                               static_cast<int>(std::lround(pb.y - 15 * uy + 4 * ux))},
                              {static_cast<int>(std::lround(pb.x - 15 * ux + 4 * uy)),
                               static_cast<int>(std::lround(pb.y - 15 * uy - 4 * ux))}};
      dc.SetPen({orange, 1, GxPenStyle::kSolid});
      dc.Polygon(tri, 3);
    }
  }
  // Every shown arc gets an arrowhead at its middle along its way of travel.
  dc.SetPen({orange, 1, GxPenStyle::kSolid});
  for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->TypeCode() != gx::kTypeArc || !shown(e)) continue;
    const auto* arc = static_cast<const GxDbArc*>(e);
    // The sweep's sign gives the way of travel, and the head points along the tangent. Start 0
    // with a sweep of 90 degrees gives the middle at 45 and the direction 135; a sweep of -90
    // gives -45 and -135.
    const double middle = arc->start + arc->sweep / 2;
    const CGePoint at{arc->cx + arc->radius * std::cos(middle), arc->cy + arc->radius * std::sin(middle)};
    DrawArrowHead(dc, at, middle + (arc->sweep >= 0 ? M_PI / 2 : -M_PI / 2));
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

void GxWindow::DrawSpaceHint(GxPaintDevice& dc) {
  dc.SetTextColor(MakeRgb(255, 0, 0));
  dc.Text(static_cast<int>(PixelWidth()) / 2, 3, u"Press <Space> to switch visibility of original drawing",
          FontSpec(0, kTextCenter | kTextTop));
}

// ---- Hover text ------------------------------------------------------------------------------------

void GxWindow::SetHoverText(std::u16string_view text, int x, int y, int code) {
  if (text.empty()) {
    if (hoverText_.empty()) return;
    hoverText_.clear();
    Redraw();
    return;
  }
  static constexpr std::uint8_t kAlign[9] = {
      kTextLeft | kTextBottom,    kTextCenter | kTextBottom,   kTextRight | kTextBottom,
      kTextLeft | kTextBaseline,  kTextCenter | kTextBaseline, kTextRight | kTextBaseline,
      kTextLeft | kTextTop,       kTextCenter | kTextTop,      kTextRight | kTextTop};
  hoverText_.assign(text.substr(0, 63));
  hoverPos_ = {x, y};
  // Codes run left, centre, right through the rows bottom, baseline and top, so 7 is centre and
  // top. A code outside 1 to 8 falls back to left and bottom.
  hoverAlign_ = code >= 1 && code <= 8 ? kAlign[code] : kAlign[0];
  Redraw();
}

// The device aligns the text itself, but the fill needs a plain rectangle, so the same alignment
// is worked out here. A text of 50 by 20 centred on its baseline at (100, 100) gets left 75 and
// top 100 - 16 = 84.
void GxWindow::DrawHoverText(GxPaintDevice& dc) {
  if (hoverText_.empty()) return;
  const GxFontSpec font = FontSpec(0, hoverAlign_);
  const GxPixel size = dc.TextSize(hoverText_, font);
  int left = hoverPos_.x;
  if (hoverAlign_ & kTextCenter) left -= size.x / 2;
  if (hoverAlign_ & kTextRight) left -= size.x;
  int top = hoverPos_.y;
  if (hoverAlign_ & kTextBottom) top -= size.y;
  if (hoverAlign_ & kTextBaseline) top -= size.y * 4 / 5;
  dc.FillRect({left, top, left + size.x, top + size.y}, promptFill);
  dc.SetTextColor(promptTextColor);
  dc.Text(hoverPos_.x, hoverPos_.y, hoverText_, font);
}

// ---- Cursor overlay --------------------------------------------------------------------------------

void GxWindow::SetCrosshairShown(bool on) {
  crosshairShown_ = on;
  // The engine's own cross-hair replaces the system cursor while it is drawn.
  showSystemCursor = !on;
  ApplyCursor();
}

bool GxWindow::SetCrosshairSize(int size) {
  // Positive sizes are a percentage of the window's larger side, negative ones an arm length in
  // pixels. Other values are refused and the old size stays.
  if (!((size >= 3 && size <= 100) || (size >= -1000 && size <= -5))) return false;
  crosshairSize_ = size;
  return true;
}

void GxWindow::DrawCrosshair(GxPaintDevice& dc) {
  const int x = cursorPixel.x;
  const int y = cursorPixel.y;
  const int b = crosshairSize_;
  const int larger = static_cast<int>(std::max(PixelWidth(), PixelHeight()));
  int arm;
  if (b > 0) {
    // The percentage is for both arms together: 50 in a window 800 wide gives 50 * 800 / 200 = 200
    // for each. At 100 an arm is as long as the larger side, so it reaches the edge from any
    // place.
    arm = (b >= 2 && b <= 99) ? b * larger / 200 : larger;
  } else if (b < 0) {
    arm = -b;
  } else {
    arm = 1;
  }
  bool horizontal = true;
  bool vertical = true;
  const GxPolarPrm& polar = *polarPrm;
  if (polar.trackValid) {
    const CGePoint& a = polar.trackPoints[0];
    const CGePoint& t = polar.trackPoints[1];
    // The tracking line stands for the arm along it.
    if (std::fabs(t.y - a.y) <= 0.001) {
      horizontal = false;
      if (b <= 0) vertical = false;
    } else if (std::fabs(t.x - a.x) <= 0.001) {
      vertical = false;
    }
  }
  if (horizontal) {
    const GxPixel h[2] = {{x - arm, y}, {x + arm, y}};
    dc.Polyline(h, 2);
  }
  if (vertical) {
    const GxPixel v[2] = {{x, y - arm}, {x, y + arm}};
    dc.Polyline(v, 2);
  }
}

// Each line gets a filled strip of its own width. An empty line takes no row, since the row count
// goes up only after writing: with A, an empty line and B, B lands on the second row.
void GxWindow::DrawCursorText(GxPaintDevice& dc, int x, int y) {
  const GxFontSpec font = FontSpec(0, kTextLeft | kTextTop);
  const int lineHeight = dc.TextSize(u"T", font).y;
  std::size_t start = 0;
  int line = 0;
  while (start <= cursorText_.size()) {
    std::size_t end = cursorText_.find(u'\n', start);
    if (end == std::u16string::npos) end = cursorText_.size();
    if (end > start) {
      const std::u16string text = u" " + cursorText_.substr(start, end - start) + u" ";
      const int top = y + line * lineHeight;
      const GxPixel size = dc.TextSize(text, font);
      dc.FillRect({x, top, x + size.x, top + size.y}, promptFill);
      dc.SetTextColor(promptTextColor);
      dc.Text(x, top, text, font);
      ++line;
    }
    start = end + 1;
  }
}

// y is the lower edge of the box, or its upper edge when top is set, hence the added h. A text of
// 100 by 16 at (3, 3) with top gives a box from (3, 3) to (109, 23), with 3 pixels of room at the
// sides and 2 above and below.
void GxWindow::DrawPromptBox(GxPaintDevice& dc, int x, int y, bool top, std::u16string_view text) {
  const GxFontSpec font = FontSpec(0, kTextLeft | kTextBottom);
  const GxPixel size = dc.TextSize(text, font);
  const int w = size.x + 6;
  const int h = size.y + 4;
  if (top) y += h;
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetPen({promptBorder, 1, GxPenStyle::kSolid});
  dc.SetBrush({promptFill, 0, 255});
  const GxPixel box[4] = {{x, y}, {x + w, y}, {x + w, y - h}, {x, y - h}};
  dc.Polygon(box, 4);
  dc.SetTextColor(promptTextColor);
  dc.Text(x + 3, y - 2, text, font);
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

void GxWindow::DrawCoordBox(GxPaintDevice& dc) {
  const std::u16string text = u" X=" + ThreeDecimals(cursorWorld.x) + u"  Y=" + ThreeDecimals(cursorWorld.y) + u" ";
  DrawPromptBox(dc, 3, static_cast<int>(PixelHeight()) - 3, false, text);
}

// What is drawn later covers what came before. The cross-hair reads cursorPixel and the previews
// read cursorWorld, so both have to be set to the place of px and py before the call.
void GxWindow::DrawCursorOverlay(GxPaintDevice& dc, int px, int py, unsigned keys, GxRgb color) {
  if (previewMode == 2) return;
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  dc.SetBrush({color, 0, 255});
  if (dragVport_ && dragVport_->dragHandle >= 0 && selectionState_ != 0) DrawVportDragFrame(dc, {px, py});
  if (crosshairShown_ && selectionState_ != 2) DrawCrosshair(dc);
  const double s = Scale();
  if (selectionState_ == 0) {
    DrawSnapOverlay(dc, color, cursorWorld, px, py, true);
  } else if (selectionState_ == 1) {
    // The size is half a side: 5 gives a square 10 pixels across.
    const int h = EngineCtx().selOptions.pickBoxSize;
    const GxPixel sq[5] = {{px - h, py - h}, {px + h, py - h}, {px + h, py + h}, {px - h, py + h}, {px - h, py - h}};
    dc.Polyline(sq, 5);
  } else {
    // The drag can go any way, so min and max put the corners in order; which side the cursor lies
    // on is passed on separately.
    const GxExtents band{std::min(rubberStart_.x, cursorWorld.x), std::min(rubberStart_.y, cursorWorld.y),
                         std::max(rubberStart_.x, cursorWorld.x), std::max(rubberStart_.y, cursorWorld.y)};
    DrawSelRect(dc, band, rubberStart_.x >= cursorWorld.x, color);
  }
  const bool shift = keys & kMkShift;
  const bool control = keys & kMkControl;
  // s is the world size of a pixel, so a grip drag shows only beyond 1.9 pixels from the click; a
  // slightly shaky click shows none.
  if (gripPicked_ && cursorWorld.DistanceTo(lastClickWorld_) > 1.9 * s)
    DrawGripDrag(dc, color, cursorWorld, shift, control);
  if (running_) {
    if (cursorWorld.DistanceTo(lastClickWorld_) > s) {
      dc.SetBackground(background, false);
      running_->OnMouseMove(dc, cursorWorld, {px, py}, shift, control, color);
      if (lastPointValid) {
        const GxPixel l = WorldToPixel(lastPoint);
        dc.Ellipse({l.x - 2, l.y - 2, l.x + 3, l.y + 3}, false);
      }
    }
    if (!prompt_.empty()) DrawPromptBox(dc, 3, 3, true, prompt_);
  }
  if (!cursorText_.empty()) DrawCursorText(dc, px + 16, py + 16);
  // Put back here so that the coordinates box and the magnifier start from the device's own pen
  // and brush.
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
  if (coordBoxShown) DrawCoordBox(dc);
  if (magnifier_.on) DrawMagnifier(dc);
}
