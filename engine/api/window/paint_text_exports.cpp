// The paint interface's fonts and texts: a host draws texts in the engine's fonts
// into a window while it paints, straight (with the paint text settings, library
// properties 141-150), fitted between two points, along an arc, and as the line of
// digits under a barcode. Small texts are drawn as boxes and glyph detail follows
// the size on screen.
#include "engine/api/window/paint_text_exports.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/multipolygon.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/paint_exports.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/view/window.h"
#include "shared/geometry/item_pline_list.h"

namespace {

using gx::PaintingWindow;

constexpr double kHalfPi = std::numbers::pi / 2;

// Fonts opened through the paint exports; only these are closed by them (a
// registry font belongs to the registry). Never destroyed: fonts a host did not
// close stay reachable to the end.
std::vector<std::unique_ptr<CQvFont>>& OpenedPaintFonts() {
  // Holding pointers keeps each font at a fixed address while the vector grows, so handles already
  // given out stay usable.
  static auto* fonts = new std::vector<std::unique_ptr<CQvFont>>;
  return *fonts;
}

// The mark set directly through SetLastPaintBarcode. Its type stays -1 until then, which
// CurrentBarcode takes as not set.
gx::GxPaintBarcodeMark& LastBarcode() {
  static gx::GxPaintBarcodeMark mark;
  return mark;
}

// The barcode the line goes under: one set here directly, else the last one the
// multipolygon export added (EAN codes with their five slots, others with the two
// ends of the text line, which the alignment uses).
gx::GxPaintBarcodeMark CurrentBarcode() {
  // A mark set directly wins over the multipolygon's anchors until it is cleared. With neither
  // present the result keeps type -1, which gxPaint_DrawTextBC refuses.
  if (LastBarcode().type >= 0) return LastBarcode();
  gx::GxPaintBarcodeMark mark;
  const gx::BarcodeTextAnchors& added = gx::LastBarcodeAnchors();
  if (added.count == 0) return mark;
  mark.type = static_cast<int>(added.type);
  mark.angle = added.angle;
  // The source count is capped at 5, the size of the anchor array; slots not supplied stay at
  // their default.
  for (int i = 0; i < added.count && i < 5; ++i) mark.anchors[i] = added.points[i];
  return mark;
}

// The window's paint font while it is alive, else the default vector font.
CQvFont* PaintFont(const GxWindow& w) {
  // The window only stores a handle, and the host may close that font while it is selected, so it
  // is checked before each use.
  if (gx::IsValidHandle(gx::ObjectKind::kFont, w.hostPaint.font)) {
    return static_cast<CQvFont*>(static_cast<CQvObject*>(w.hostPaint.font));
  }
  return GxFontReg::Get().BuiltIn(0);
}

// 0 draws cell boxes; then finer with the size on screen.
int GlyphDetail(const GxWindow& w, double height) {
  double unitsPerPixel = w.Scale();
  // While panning with coarse text a glyph counts as a third of its size: 20 pixels become 7,
  // which is below 9 and drawn as a box.
  if (w.panning && SharedDragOptions().coarseText) unitsPerPixel *= 3;
  // Written as a negation so that a NaN scale is caught along with zero and negative ones before
  // the division.
  if (!(unitsPerPixel > 0)) return 0;
  // Rounds to whole pixels before the steps are compared. A height of 3 at 0.5 units a pixel is 6
  // pixels, giving boxes; 20 at 1 unit a pixel gives detail 1.
  const double p = std::trunc(height / unitsPerPixel + 0.5);
  if (p < 9) return 0;
  if (p <= 20) return 1;
  if (p <= 50) return 2;
  if (p <= 150) return 3;
  if (p <= 450) return 4;
  if (p <= 1000) return 5;
  if (p <= 1500) return 6;
  return 7;
}

// The glyph's outlines at its place, or its cell box at detail 0.
void GlyphOutlines(const CQvFontChar& ch, const CQvGlyphPlace& place, int detail, CItemPlineList& out) {
  CGePolyline pl;
  if (detail <= 0) {
    if (ch.GetPolyline(place, 0, pl, 0)) out.AddPline(pl, 0);
    return;
  }
  // Outlines that fail or come back empty are left out, so a glyph with nothing to show yields an
  // empty list, which DrawGlyph skips.
  for (std::uint32_t i = 0; i < ch.PolylineCount(); ++i)
    if (ch.GetPolyline(place, static_cast<int>(i), pl, detail) && pl.Count() > 0) out.AddPline(pl, 0);
}

// Draws one glyph from all its outlines together. With cull set, a glyph whose extents miss the
// visible rectangle is dropped before it reaches the device.
void DrawGlyph(GxWindow& w, GxPaintDevice& dc, const CItemPlineList& outlines, bool filled, bool cull) {
  if (outlines.First() == nullptr) return;
  if (cull) {
    GxExtents box;
    outlines.GetExtents(box);
    if (!box.Overlaps(w.VisibleRect())) return;
  }
  if (filled) {
    w.DrawMpgon(dc, outlines, true, gx::Library().paintTextOutline);
  } else {
    w.DrawMpgonLines(dc, outlines);
  }
}

// Cell boxes are never filled, and a font without the outline flag is drawn as lines whatever the
// setting says.
bool Filled(const CQvFont& font, int detail) { return detail > 0 && gx::Library().paintTextFilled && font.outline; }

// A private copy of the library's text settings, so that a call such as gxPaint_DrawText2 can
// alter them without changing what the host set.
struct TextSettings {
  double height = 3.0;
  double widthFactor = 1.0;
  double spacing = 0.0;
  double angle = 0.0;
  double oblique = 0.0;
  bool upsideDown = false;
  bool backwards = false;
  int align = 0;
};

TextSettings PaintTextSettings() {
  const gx::LibrarySettings& s = gx::Library();
  TextSettings t;
  t.height = s.paintTextHeight;
  t.widthFactor = s.paintTextWidth;
  t.spacing = s.paintTextSpacing;
  t.angle = s.paintTextAngle;
  t.oblique = s.paintTextOblique;
  t.upsideDown = s.paintTextUpsideDown;
  t.backwards = s.paintTextBackwards;
  // Anything outside 1 to 8 becomes 0, which keeps the value a valid row of the nine-row share
  // table in DrawTextAt.
  t.align = s.paintTextAlign >= 1 && s.paintTextAlign <= 8 ? s.paintTextAlign : 0;
  return t;
}

// The angle is passed separately because measuring lays the text along x while drawing uses the
// angle from the settings.
CQvGlyphPlace PlaceFor(const TextSettings& t, const CGePoint& origin, double angle) {
  CQvGlyphPlace place;
  place.Set(origin, t.height, t.widthFactor, angle, t.oblique, t.upsideDown, t.backwards, t.spacing);
  return place;
}

// Width and height of the text's cell boxes laid along x from the origin.
void MeasureText(CQvFont& font, std::u16string_view text, const TextSettings& t, double& width, double& height) {
  // Both sizes grow from 0, so parts of a cell left of or below the origin add nothing. The last
  // character counts with its box, not its advance.
  width = height = 0.0;
  CQvGlyphPlace place = PlaceFor(t, {0, 0}, 0.0);
  CGePolyline box;
  for (char16_t c : text) {
    const CQvFontChar* ch = font.GetChar(c, true);
    // Characters the font cannot supply are skipped without advancing, here and in DrawTextAt, so
    // the measured and the drawn width agree.
    if (!ch) continue;
    if (ch->GetPolyline(place, 0, box, 0)) {
      for (CGeVertex* v = box.First(); v; v = v->NextVertex()) {
        width = std::max(width, v->x);
        height = std::max(height, v->y);
      }
    }
    CGePoint next;
    ch->NextOrigin(place, next, nullptr);
    place.origin = next;
  }
}

bool DrawTextAt(GxWindow& w, GxPaintDevice& dc, double x, double y, std::u16string_view text, const TextSettings& t) {
  CQvFont* font = PaintFont(w);
  if (!font) return false;
  CGePoint start{x, y};
  if (t.align != 0) {
    double tw = 0, th = 0;
    MeasureText(*font, text, t, tw, th);
    // The share of the text's width and height that lies before the given point, one row per
    // alignment; row 4, for example, is the middle in both directions.
    static constexpr double kShare[9][2] = {{0, 0},   {0.5, 0}, {1, 0},   {0, 0.5}, {0.5, 0.5},
                                            {1, 0.5}, {0, 1},   {0.5, 1}, {1, 1}};
    const double dx = kShare[t.align][0] * tw, dy = kShare[t.align][1] * th;
    const double c = std::cos(t.angle), s = std::sin(t.angle);
    // The offset is turned by the text angle before it is subtracted. With dx 20, dy 5 and a
    // quarter turn, the start moves by +5 in x and -20 in y.
    start.x -= dx * c - dy * s;
    start.y -= dx * s + dy * c;
  }
  const int detail = GlyphDetail(w, t.height);
  const bool filled = Filled(*font, detail);
  CQvGlyphPlace place = PlaceFor(t, start, t.angle);
  for (char16_t c : text) {
    const CQvFontChar* ch = font->GetChar(c, true);
    if (!ch) continue;
    // A blank draws nothing, not even a box at detail 0, but still moves the origin below.
    if (c != u' ') {
      CItemPlineList outlines;
      GlyphOutlines(*ch, place, detail, outlines);
      DrawGlyph(w, dc, outlines, filled, true);
    }
    CGePoint next;
    ch->NextOrigin(place, next, nullptr);
    place.origin = next;
  }
  // Success means a font was there to draw with; glyphs that were culled or skipped do not change
  // it.
  return true;
}

// Moves every vertex by a function of its position.
template <class Map>
void MapOutlines(CItemPlineList& list, Map map) {
  for (CItemPline* pl = list.First(); pl; pl = pl->NextPline()) {
    for (CGeVertex* v = pl->First(); v; v = v->NextVertex()) {
      const CGePoint p = map(CGePoint{v->x, v->y});
      v->x = p.x;
      v->y = p.y;
    }
  }
}

}  // namespace

namespace gx {

void SetLastPaintBarcode(const GxPaintBarcodeMark& mark) { LastBarcode() = mark; }

void ClearLastPaintBarcode() {
  // Both sources have to be reset, since CurrentBarcode falls back to the multipolygon's anchors
  // when no mark is set.
  LastBarcode() = GxPaintBarcodeMark{};
  ForgetLastBarcodeAnchors();
}

}  // namespace gx

// ---- Fonts ---------------------------------------------------------------------------------

GX_API GXHANDLE gxPaint_FontOpenGX(const char16_t* name) try {
  GX_ENTRY_GUARD();
  auto font = std::make_unique<CQvFont>();
  // A name the registry does not know gives its default font.
  GxFontReg::Get().LoadFont(*font, gx::View(name), false);
  // The font joins the list only after loading, so an exception from the load frees it and leaves
  // the list as it was.
  OpenedPaintFonts().push_back(std::move(font));
  return gx::HandleOf(OpenedPaintFonts().back().get());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_FontOpenTT(const char16_t* face, int bold, int italic) try {
  GX_ENTRY_GUARD();
  auto font = std::make_unique<CQvFont>();
  font->bold = bold != 0;
  font->italic = italic != 0;
  GxFontReg::Get().LoadFont(*font, gx::View(face), true);
  OpenedPaintFonts().push_back(std::move(font));
  return gx::HandleOf(OpenedPaintFonts().back().get());
} GX_EXPORT_CATCH()

GX_API int gxPaint_FontClose(GXHANDLE font) try {
  GX_ENTRY_GUARD();
  // Resolving first makes a second close of the same handle return 0 instead of touching a freed
  // font.
  font = gx::ResolveHandle(gx::ObjectKind::kFont, font);
  if (!font) return 0;
  auto& fonts = OpenedPaintFonts();
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    if (it->get() != font) continue;
    (*it)->Close();
    // The erase invalidates the iterator, so the loop must be left at once. A window that still
    // has this font selected falls back to the default through PaintFont.
    fonts.erase(it);
    return 1;
  }
  // Reached by a valid font that was not opened here, such as one from the registry.
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_FontSelect(GXHANDLE window, GXHANDLE font) try {
  GX_ENTRY_GUARD();
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  font = gx::ResolveHandle(gx::ObjectKind::kFont, font);
  // A font can be selected only while the window is painting, since PaintingWindow yields no
  // window otherwise.
  if (!w || !font) return 0;
  w->hostPaint.font = font;
  return 1;
} GX_EXPORT_CATCH()

// ---- Texts ---------------------------------------------------------------------------------

GX_API int gxPaint_DrawText(GXHANDLE window, double x, double y, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w || !text) return 0;
  return DrawTextAt(*w, *dc, x, y, text, PaintTextSettings()) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawText2(GXHANDLE window, double x1, double y1, double x2, double y2, int fitMode,
                             const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  // Mode 11 fits the text by changing its height and mode 12 by changing its width factor; other
  // modes draw nothing.
  if (!w || !text || (fitMode != 11 && fitMode != 12)) return 0;
  const double distance = std::hypot(x2 - x1, y2 - y1);
  CQvFont* font = PaintFont(*w);
  if (!font || !(distance > 0)) return 0;
  TextSettings t = PaintTextSettings();
  double tw = 0, th = 0;
  MeasureText(*font, text, t, tw, th);
  // A text without measurable width, such as an empty one, would make the fit below divide by
  // zero.
  if (!(tw > 0)) return 0;
  // For this call only: along the two points, unaligned, stretched to reach.
  t.angle = std::atan2(y2 - y1, x2 - x1);
  t.align = 0;
  // A text measuring 60 over a distance of 300 gives 60 / 300 = 0.2, so a height of 3 becomes 15,
  // or a width factor of 1 becomes 5. A changed height also changes the glyph detail.
  if (fitMode == 11) {
    t.height /= tw / distance;
  } else {
    t.widthFactor /= tw / distance;
  }
  DrawTextAt(*w, *dc, x1, y1, text, t);
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawArcText(GXHANDLE window, const char16_t* text, double cx, double cy, double radius,
                               double startAngle, int side, double height, double widthFactor, int align) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, startAngle, height, widthFactor);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  if (!w || !text || !(height > 0)) return 0;
  CQvFont* font = PaintFont(*w);
  if (!font) return 0;
  if (!(widthFactor >= 0.1 && widthFactor <= 10)) widthFactor = 1.0;
  const std::u16string_view s(text);
  const double spacing = gx::Library().paintTextSpacing;
  // Detail follows the height in the library settings, not the height argument, so one setting
  // governs how finely arc texts are drawn.
  const int detail = GlyphDetail(*w, gx::Library().paintTextHeight);
  const bool filled = Filled(*font, detail);

  // Outside, counter-clockwise, the characters stand on the circle one height out
  // and arc lengths are measured there; inside, clockwise, on the circle itself.
  bool ccw = side == 0;
  double R = ccw ? radius + height : radius;
  // Scales lengths from the given circle to the one the text stands on: radius 100 and height 10
  // give R 110 and k 1.1. A zero radius makes k unusable, but the check below replaces it.
  double k = ccw ? R / radius : 1.0;
  // Without a usable radius the text runs around a circle of radius 1 from angle 0, which keeps
  // the divisions by R valid.
  if (!(radius > 0) || !(R > 0)) {
    ccw = true;
    R = 1.0;
    k = 1.0;
    startAngle = 0.0;
  }
  const double unit = height * widthFactor;
  double length = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const CQvFontChar* ch = font->GetChar(s[i], true);
    if (!ch) continue;
    // The last character counts with its width only, so the gap after it does not shift centred or
    // end-aligned text.
    length += unit * (i + 1 == s.size() ? ch->width : ch->advance + spacing);
  }
  // Alignment 0 starts at the start angle, 1 is centred on it, and other values end there.
  double offset = align == 0 ? 0.0 : length * k;
  if (align == 1) offset /= 2;

  const double dir = ccw ? 1.0 : -1.0;
  double B = 0.0;
  for (char16_t c : s) {
    const CQvFontChar* ch = font->GetChar(c, true);
    if (!ch) continue;
    const double charWidth = unit * ch->width;
    // a is the direction from the centre to the glyph's left end and m the one to its middle,
    // brought into 0 to 2 pi. The glyph is turned by m so that it leans evenly to both sides.
    const double a = startAngle + dir * (B - offset) / R;
    double m = std::remainder(startAngle + dir * (B - offset + charWidth / 2) / R, 2 * std::numbers::pi);
    if (m < 0) m += 2 * std::numbers::pi;
    if (c != u' ') {
      // A straight base line cuts inside the circle by R * (1 - cos(half angle)); pushing it out
      // by that much brings its middle back to the circle. For a width of 10 and R 110 that is
      // about 0.11.
      const double push = (1 - std::cos(charWidth / (2 * R))) * R;
      const CGePoint at{cx + R * std::cos(a) + push * std::cos(m), cy + R * std::sin(a) + push * std::sin(m)};
      CQvGlyphPlace place;
      // The tangent at the glyph's middle. Counter-clockwise this turns the tops towards the
      // centre, which is why that text stands one height further out; clockwise the tops point
      // outwards.
      place.Set(at, height, widthFactor, m + dir * kHalfPi, 0.0, false, false, spacing);
      CItemPlineList outlines;
      GlyphOutlines(*ch, place, detail, outlines);
      DrawGlyph(*w, *dc, outlines, filled, true);
    }
    B += unit * k * (ch->advance + (spacing > 0 ? spacing : 0.0));
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawTextBC(GXHANDLE window, GXHANDLE /*unused*/, double gap, double height, int align,
                              const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(gap, height);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = PaintingWindow(window, dc);
  const gx::GxPaintBarcodeMark bc = CurrentBarcode();
  if (!w || !text || !(height > 0) || align < 0 || align > 2 || bc.type < 0) return 0;
  CQvFont* font = PaintFont(*w);
  if (!font) return 0;
  const std::u16string_view s(text);
  const bool ean13 = bc.type == 7, ean8 = bc.type == 9;
  // EAN digits start from the plain width because they are stretched to their cells further down.
  const double widthFactor = ean13 || ean8 ? 1.0 : gx::Library().paintTextWidth;
  const int detail = GlyphDetail(*w, height);
  const bool filled = Filled(*font, detail);

  // Every character's outlines at the origin, along x, and the line's width.
  std::vector<CItemPlineList> glyphs(s.size());
  // Entries for characters the font lacks stay at width 0 with no outlines, so indexes keep
  // matching the text.
  std::vector<double> widths(s.size(), 0.0);
  CQvGlyphPlace place;
  place.Set({0, 0}, height, widthFactor, 0.0, 0.0, false, false, 0.0);
  double m = 0.0, x = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const CQvFontChar* ch = font->GetChar(s[i], true);
    if (!ch) continue;
    if (s[i] != u' ') GlyphOutlines(*ch, place, detail, glyphs[i]);
    widths[i] = height * widthFactor * ch->width;
    // m is the line's extent so far and x the next origin. Two digits of width 8 and advance 10
    // end with m at 18, not 20.
    m = i + 1 == s.size() ? x + widths[i] : x + height * widthFactor * ch->advance;
    x += height * widthFactor * ch->advance;
  }
  // Nothing to place counts as success, and the EAN stretch below can then divide by m.
  if (!(m > 0)) return 1;

  const double c = std::cos(bc.angle), sn = std::sin(bc.angle);
  // The base line lies (gap + 1) heights below the anchor line.
  const double g = (gap + 1) * height;
  // Points at right angles to the base line, downwards. At angle 0 with gap 0.5 and height 10 it
  // is (0, -15), so the tops of the digits lie 5 below the anchors.
  const CGePoint drop{g * sn, -g * c};
  // Places glyph i with its left end `along` units from an anchor, stretched by sx.
  auto put = [&](std::size_t i, const CGePoint& anchor, double along, double sx) {
    if (i >= glyphs.size()) return;
    const CGePoint origin{anchor.x + along * c + drop.x, anchor.y + along * sn + drop.y};
    // Changes the stored outlines themselves, so each glyph may be placed only once; a second call
    // would map points that are already in place.
    MapOutlines(glyphs[i], [&](const CGePoint& p) {
      const double px = p.x * sx;
      return CGePoint{origin.x + px * c - p.y * sn, origin.y + px * sn + p.y * c};
    });
    DrawGlyph(*w, *dc, glyphs[i], filled, false);
  };
  auto distance = [](const CGePoint& a, const CGePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); };

  if (ean13 || ean8) {
    const int cells = ean13 ? 6 : 4;
    const double d = distance(bc.anchors[1], bc.anchors[2]);
    // The stretch is the cell width over the average digit width. A group 80 wide has 6 cells of
    // 13.33; with 13 digits measuring 130 the average is 10, so sx is 1.33.
    const double sx = (d / cells) / (m / (ean13 ? 13 : 8));
    std::size_t next = 0;
    if (ean13) {
      // The leading digit of an EAN-13 stands before the code, its right end at anchor 0.
      put(0, bc.anchors[0], -widths[0] * sx, sx);
      next = 1;
    }
    for (int group = 0; group < 2; ++group) {
      // The left group lies between anchors 1 and 2, the right one between 3 and 4.
      const CGePoint& from = bc.anchors[1 + 2 * group];
      const double cell = distance(from, bc.anchors[2 + 2 * group]) / cells;
      // A short text ends the loop early, and characters beyond 13 or 8 have no cell and are not
      // drawn. Each digit is centred in its cell.
      for (int k = 0; k < cells && next < s.size(); ++k, ++next)
        put(next, from, (k + 0.5) * cell - widths[next] * sx / 2, sx);
    }
    return 1;
  }

  CGePoint start = bc.anchors[0];
  // How far the line reaches back from its start point: nothing from the left anchor, half its
  // width from the middle, all of it from the right anchor.
  double back = 0.0;
  if (align == 1) {
    start = {(bc.anchors[0].x + bc.anchors[1].x) / 2, (bc.anchors[0].y + bc.anchors[1].y) / 2};
    back = m / 2;
  } else if (align == 2) {
    start = bc.anchors[1];
    back = m;
  }
  x = -back;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const CQvFontChar* ch = font->GetChar(s[i], true);
    if (!ch) continue;
    put(i, start, x, 1.0);
    // Advances by the same amounts as the measuring loop; if the two differed, centred and
    // right-aligned lines would miss their anchors.
    x += height * widthFactor * ch->advance;
  }
  return 1;
} GX_EXPORT_CATCH()
