/*
 * Stores, lays out, draws and edits one line of text. The stored string is decoded into the
 * characters to draw, the line is placed from its insertion point, alignment and font, and the
 * glyphs are then painted into a buffer from which the extents are taken. The placement structure
 * holds stored and derived values side by side: layout rewrites the origin and length, and for
 * two-point alignments also the rotation and the height or width factor. A change flag marks the
 * derived part as stale; drawing lays out again while it is set, and updating the extents clears
 * it.
 */
#include "engine/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/text/char_hit.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text_codes.h"
#include "engine/text/text_line_edit.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/util/qv_stream.h"

namespace {

// How far along the base line Mirror puts its helper point. Only the direction to that point is
// used, so the length does not affect the result beyond rounding.
constexpr double kMirrorReach = 100.0;
constexpr std::uint16_t kMaxStoredCount = 4090;  // a record with this many characters is damaged

// Property numbers that go out with change notifications, either directly or through kTextLineIds.
enum TextProp : int {
  kStyle = 5401,
  kRaw = 5402,
  kHeight = 5406,
  kPosX = 5407,
  kPosY = 5408,
  kWidth = 5412,
  kRotation = 5413,
  kOblique = 5414,
  kSpacing = 5415,
  kAlignX = 5419,
  kAlignY = 5420,
  kUpsideDown = 5421,
  kBackwardProp = 5422,
};

// Filled by position, so the entries must follow the member order of GxTextLineIds; two swapped
// entries would report one property's change under the other's number.
constexpr GxTextLineIds kTextLineIds{kStyle, 5405, kHeight, kPosX, kPosY, kWidth, kRotation,
                                     kOblique, kAlignX, kAlignY, kUpsideDown, kBackwardProp};

// Stays null until a reader is registered; SmallestGlyphSize then answers 7.
int (*g_smallestGlyph)() = nullptr;

// Drops UTF-16 units below 32. The limit counts the units kept, not those read, so control
// characters use up no room: with a limit of 3, "a", tab, "bcd" gives "abc".
std::u16string WithoutControls(std::u16string_view text, std::size_t limit) {
  std::u16string out;
  out.reserve(std::min(text.size(), limit));
  for (char16_t c : text) {
    if (c < 32) continue;
    if (out.size() >= limit) break;
    out.push_back(c);
  }
  return out;
}

// Works on its own copy of the point, so the caller's stays put. Angle 0 skips the rotation and
// leaves the coordinates exactly as they were.
CGePoint Rotated(CGePoint p, const CGePoint& centre, double angle) {
  if (angle != 0.0) RotatePoint(p, centre, angle);
  return p;
}

}  // namespace

// One reader serves the whole process: a later call replaces the earlier one, and null brings back
// the default.
void RegisterSmallestGlyphSize(int (*reader)()) { g_smallestGlyph = reader; }

int SmallestGlyphSize() { return g_smallestGlyph ? g_smallestGlyph() : 7; }

// Falls back to the first style when none is current, so null means no drawing or no style to be
// had.
GxDbTextStyle* CurrentTextStyle(GxDrawing* d) {
  if (!d) return nullptr;
  GxDbTableRecord* r = d->TextStyles().Current();
  if (!r) r = d->TextStyles().First();
  return static_cast<GxDbTextStyle*>(r);
}

GxDbTextStyle* TextStyleById(GxDrawing* d, std::int64_t id) {
  return d ? static_cast<GxDbTextStyle*>(d->TextStyles().FindById(id)) : nullptr;
}

// ---- Shared line placement -------------------------------------------------------------------

bool IsTextAlign(int code) { return (code >= 0 && code <= 8) || code == 11 || code == 12; }

// Corners come first, going round from the origin: 0 origin, 1 above it, 2 far top, 3 far base;
// then the side middles 4 left, 5 top, 6 right, 7 base. With origin (0,0), height 2, length 10 and
// no rotation the corners are (0,0), (0,2), (10,2), (10,0) and the middles (0,1), (5,2), (10,1),
// (5,0). The flip flags negate height or length, so the box lies on the side where the text is
// drawn. GetGrip and PutGrip index into this order.
void GxTextLine::GetBoxPoints(double h, CGePoint out[8]) const {
  const double c = std::cos(rotation), s = std::sin(rotation);
  const double hh = UpsideDown() ? -h : h;
  const double l = Backward() ? -length : length;
  out[0] = origin;
  out[1] = {origin.x - hh * s, origin.y + hh * c};
  out[2] = {out[1].x + l * c, out[1].y + l * s};
  out[3] = {origin.x + l * c, origin.y + l * s};
  auto mid = [](const CGePoint& a, const CGePoint& b) { return CGePoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  out[4] = mid(out[0], out[1]);
  out[5] = mid(out[1], out[2]);
  out[6] = mid(out[3], out[2]);
  out[7] = mid(out[0], out[3]);
}

namespace {
// Pen travel and the right edge of the last glyph for a line of characters.
void MeasureLine(CQvFont* font, std::u16string_view text, double h, double w, double spacing, double& pen,
                 double& right) {
  pen = 0.0;
  right = 0.0;
  for (char16_t code : text) {
    const CQvFontChar* ch = font->GetChar(code, true);
    // Overwritten for each character, so after the loop it belongs to the last one: its start plus
    // its width, without the trailing gap. Two glyphs of advance 1 and width 0.8 at height 2,
    // factor 1 and no spacing give pen 4 and right 3.6.
    right = pen + h * w * ch->width;
    pen += h * w * (ch->advance + spacing);
  }
}
}  // namespace

// Turns the stored placement into the derived one. h and w are the effective height and width
// factor, which Layout resolves through the style beforehand; g.height and g.widthFactor are
// written only for two-point alignments.
void LayoutTextLine(GxTextLine& g, CQvFont* font, std::u16string_view text, double h, double w, double spacing,
                    bool monoLength) {
  // Without a font nothing can be measured: the origin falls on the insertion point and the length
  // keeps its earlier value.
  if (!font) {
    g.origin = g.insertion;
    return;
  }
  double pen = 0.0, right = 0.0;
  // Two-point text takes its direction and length from the two points, so any rotation stored
  // before is overwritten here.
  if (g.TwoPoint()) {
    g.origin = g.insertion;
    g.rotation = g.insertion.AngleTo(g.alignPoint);
    const double d = g.insertion.DistanceTo(g.alignPoint);
    g.length = d;
    // The measure runs from the first point to the last letter's right edge. A
    // line that measures nothing keeps its size rather than dividing by zero.
    if (g.align == 12) {
      // Measured at factor 1, so the quotient is the new factor itself and not a correction to the
      // old one. Points 30 apart and a text measuring 20 give 1.5.
      MeasureLine(font, text, h, 1.0, spacing, pen, right);
      if (right > 0.0 && d > 0.0) g.widthFactor = d / right;
    } else {
      // The same with height 1: a text measuring 6 between points 30 apart gets height 5, and the
      // width factor stays.
      MeasureLine(font, text, 1.0, w, spacing, pen, right);
      if (right > 0.0 && d > 0.0) g.height = d / right;
    }
    return;
  }
  MeasureLine(font, text, h, w, spacing, pen, right);
  // Monospace text counts the last character's whole cell including spacing; other text ends at
  // the last glyph's right edge.
  const double len = monoLength ? pen : right;
  g.length = len;
  // One-point alignments 0 to 8 form a grid: the remainder by 3 is left, centre or right, the
  // quotient is base line, middle or top. Alignment 4 gives column 1 and row 1, so the origin
  // moves back by half the length and down by half the height.
  const int col = g.align % 3;
  const int row = g.align / 3;
  double dx = col == 1 ? -len / 2 : col == 2 ? -len : 0.0;
  double dy = row == 1 ? -h / 2 : row == 2 ? -h : 0.0;
  // Flipped text extends the other way from its origin, so the offset has to change sign to keep
  // the insertion point at the same spot of the text.
  if (g.Backward()) dx = -dx;
  if (g.UpsideDown()) dy = -dy;
  // The offset is worked out for unrotated text and then turned about the insertion point.
  g.origin = Rotated({g.insertion.x + dx, g.insertion.y + dy}, g.insertion, g.rotation);
  // For one-point text the align point is derived, one length from the origin along the rotation.
  // That is why the transforms below move it only for two-point text.
  g.alignPoint = {g.origin.x + len * std::cos(g.rotation), g.origin.y + len * std::sin(g.rotation)};
}

// ---- The entity ---------------------------------------------------------------------------------

GxDbText::GxDbText(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeText) {}

GxDbText::~GxDbText() = default;

// Asked for anew at each use instead of being kept, because StyleFont may bind another object once
// the style's font or the registry has changed. Null without a style.
CQvFont* GxDbText::Font() const { return style_ ? gx::text::StyleFont(*style_) : nullptr; }

double GxDbText::GetHeight(bool own) const {
  return gx::text::OwnOrStyle(line.height, style_, style_ ? style_->height : 0.0, own);
}

double GxDbText::GetWidthFactor(bool own) const {
  return gx::text::OwnOrStyle(line.widthFactor, style_, style_ ? style_->widthFactor : 0.0, own);
}

// A slant of 0 counts as not set and lets the style's slant through; own returns the stored value
// even then.
double GxDbText::GetOblique(bool own) const {
  if (own || line.oblique != 0.0 || !style_) return line.oblique;
  return style_->oblique;
}

bool GxDbText::IsBlank() const { return gx::text::IsBlankText(text_); }

// ---- Setters ----------------------------------------------------------------------------------

bool GxDbText::SetTextStyle(GxDbTextStyle* style) {
  return gx::text::SetLineStyle(*this, line, kTextLineIds, style_, style);
}

// An unknown name returns false before the text is touched.
bool GxDbText::SetStyleByName(std::u16string_view name) {
  GxDbTextStyle* s = gx::text::TextStyleByName(*this, name);
  return s && SetTextStyle(s);
}

bool GxDbText::SetStyleById(std::uint64_t serial) {
  GxDbTextStyle* s = gx::text::TextStyleBySerial(*this, serial);
  return s && SetTextStyle(s);
}

bool GxDbText::SetText(std::u16string_view text) {
  // Kept within what the file record can hold, so what is stored reads back.
  std::u16string kept = WithoutControls(text, kMaxText);
  // Compares the cleaned string, so input that differs from the present text only in control
  // characters sends no report.
  if (!ReportsSuspended() && kept != text_) {
    // The old string is copied first because listeners are called when the text already holds the
    // new one.
    const std::u16string old = text_;
    text_ = std::move(kept);
    NotifyEntPropStr(Drawing(), this, kRaw, old, text_);
  } else {
    text_ = std::move(kept);
  }
  // Set on both paths: the decoded characters, the layout and the extents all depend on the
  // string.
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbText::SetAlign(int code) { return gx::text::SetLineAlign(*this, line, kTextLineIds, code); }

bool GxDbText::SetHeight(double h) { return gx::text::SetLineHeight(*this, line, kTextLineIds, h); }

bool GxDbText::SetPosition(const CGePoint& p) { return gx::text::SetLinePosition(*this, line, kTextLineIds, p); }

bool GxDbText::SetWidthFactor(double w) { return gx::text::SetLineWidthFactor(*this, line, kTextLineIds, w); }

bool GxDbText::SetRotation(double angle) { return gx::text::SetLineRotation(*this, line, kTextLineIds, angle); }

bool GxDbText::SetOblique(double angle) { return gx::text::SetLineOblique(*this, line, kTextLineIds, angle); }

bool GxDbText::SetCharSpacing(double s) {
  // Written as a negated range so that NaN is refused along with values outside 0 to 3.
  if (!(s >= 0.0 && s <= 3.0)) return false;
  StoreReportedDouble(*this, charSpacing, s, kSpacing);
  return true;
}

bool GxDbText::SetAlignPoint(const CGePoint& p) {
  return gx::text::SetLineAlignPoint(*this, line, kTextLineIds, p);
}

bool GxDbText::SetUpsideDown(bool on) {
  return gx::text::SetLineFlag(*this, line, kUpsideDown, GxTextLine::kUpsideDown, on);
}

bool GxDbText::SetBackward(bool on) {
  return gx::text::SetLineFlag(*this, line, kBackwardProp, GxTextLine::kBackward, on);
}

// ---- File record ---------------------------------------------------------------------------------

bool GxDbText::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteDouble(line.insertion.x);
  s.WriteDouble(line.insertion.y);
  s.WriteDouble(line.height);
  s.WriteDouble(line.widthFactor);
  s.WriteDouble(line.rotation);
  s.WriteDouble(line.oblique);
  s.WriteDouble(charSpacing);
  // The alignment has to come before the align point: the reader learns from it whether the two
  // extra doubles follow.
  s.WriteInt8(static_cast<std::int8_t>(line.align));
  if (line.TwoPoint()) {
    s.WriteDouble(line.alignPoint.x);
    s.WriteDouble(line.alignPoint.y);
  }
  s.WriteInt8(static_cast<std::int8_t>(line.textFlags));
  // Pixel offsets are stored only with a negative height, and LoadData uses the same test on the
  // height it has read. Both conditions must change together, or the rest of the record is read
  // out of step.
  if (line.height < 0.0) {
    s.WriteInt16(static_cast<std::int16_t>(pixelX));
    s.WriteInt16(static_cast<std::int16_t>(pixelY));
  }
  s.WriteString(text_);
  return !s.HasError();
}

bool GxDbText::LoadData(CQvStream& s) {
  // Cleared first, so that fields an older record lacks, or a failed read never reaches, do not
  // keep values from before.
  line.height = line.rotation = line.widthFactor = line.oblique = 0.0;
  charSpacing = 0.0;
  line.align = line.textFlags = 0;
  pixelX = pixelY = 0;
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  // The style is looked up at once, so the drawing's text styles must already be loaded. A handle
  // that finds none fails the record.
  style_ = TextStyleById(Drawing(), styleId);
  if (!style_) {
    s.SetError();
    return false;
  }
  // Records before version 41 have three doubles here that are not used; they are stepped over to
  // keep the following reads in place.
  if (v < 41) s.Skip(3 * sizeof(double));
  s.ReadDouble(line.insertion.x);
  s.ReadDouble(line.insertion.y);
  if (v < 54) s.ReadDouble(z);
  s.ReadDouble(line.height);
  s.ReadDouble(line.widthFactor);
  s.ReadDouble(line.rotation);
  s.ReadDouble(line.oblique);
  // Records before version 35 carry no spacing and keep the 0 set above.
  if (v >= 35) s.ReadDouble(charSpacing);
  std::int8_t align = 0, textFlags = 0;
  s.ReadInt8(align);
  // Must be assigned before TwoPoint is asked, which decides whether an align point is read.
  line.align = static_cast<std::uint8_t>(align);
  if (line.TwoPoint()) {
    s.ReadDouble(line.alignPoint.x);
    s.ReadDouble(line.alignPoint.y);
  }
  s.ReadInt8(textFlags);
  line.textFlags = static_cast<std::uint8_t>(textFlags);
  if (line.height < 0.0 && v >= 140) {
    std::int16_t px = 0, py = 0;
    s.ReadInt16(px);
    s.ReadInt16(py);
    pixelX = px;
    pixelY = py;
  }
  std::uint16_t count = 0;
  s.ReadUInt16(count);
  std::u16string text;
  // Checked before any memory is taken: 4089 is the largest count accepted.
  if (!s.HasError() && count >= kMaxStoredCount) {
    s.SetError();
  } else if (!s.HasError() && count > 0) {
    text.resize(count);
    // The count is in characters, the read in bytes, hence the factor of two.
    if (!s.Read(text.data(), count * sizeof(char16_t))) {
      s.SetError();
      text.clear();
    }
  }
  // Cleaned as in SetText, since a record may hold control characters or more than kMaxText. After
  // a failed read the string is empty and the text is cleared.
  text_ = WithoutControls(text, kMaxText);
  flags |= gx::kEntChanged;
  return !s.HasError();
}

// The copy is not added to the target here; the caller takes it over. Its style pointer is still
// the source's, so a copy meant for another drawing needs BindRefs afterwards.
GxDbEntity* GxDbText::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbText(target);
  c->style_ = style_;
  c->line = line;
  c->charSpacing = charSpacing;
  c->text_ = text_;
  // The decoded characters are not copied; the flag has them rebuilt on first use.
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbText::BindRefs(GxDrawing* source) { return gx::text::RebindTextStyle(style_, source, Drawing()); }

// ---- Layout and drawing ---------------------------------------------------------------------------

void GxDbText::DecodeText() { display_ = gx::text::DecodeTextCodes(text_); }

// Leaves the change flag set, because the stored extents are still out of date. Until
// UpdateExtents clears it, each call decodes and lays out again.
void GxDbText::EnsureLayout() const {
  if (!(flags & gx::kEntChanged)) return;
  // The derived fields are a cache of the stored ones.
  auto* self = const_cast<GxDbText*>(this);
  self->DecodeText();
  if (!IsScreenLabel()) self->Layout();
}

void GxDbText::Layout() {
  // Empty text or text without a style keeps the origin and length of its last layout.
  if (display_.empty() || !style_) return;
  CQvFont* font = Font();
  LayoutTextLine(line, font, display_, GetHeight(), GetWidthFactor(), charSpacing, font && font->monoWidth > 0.0);
}

int TextGlyphDetail(const GxDbEntity& e, const GxDbTextStyle* style, double height, const GxPaintBuf& buf,
                    double* sizeOut) {
  return TextGlyphDetailCurved(e, style && style->curvedGlyphs, height, buf, sizeOut);
}

// Picks how finely glyphs are drawn, 0 being the coarsest answer, and reports the text's height in
// pixels through sizeOut on every path.
int TextGlyphDetailCurved(const GxDbEntity& e, bool curved, double height, const GxPaintBuf& buf,
                          double* sizeOut) {
  GxDrawing* d = e.Drawing();
  const int drawingDetail = d ? d->textDetail : 5;
  if (buf.mode == 1) {
    // 10 lies below the limit of 15 in RunFlags, so text drawn in this mode also loses its fills.
    if (sizeOut) *sizeOut = 10.0;
    return 0;
  }
  // Without a pixel size the height counts as huge, which keeps RunFlags from dropping fills.
  const double size = buf.pixelSize > 0.0
                          ? static_cast<double>(LengthToPixelCount(height, buf.inserts, buf.pixelSize))
                          : 1e9;
  if (sizeOut) *sizeOut = size;
  // The buffer's detail decides: 0 takes the drawing's setting, a positive value is used as it is,
  // and a negative one chooses by size below.
  if (buf.detail == 0) return drawingDetail;
  if (buf.detail > 0) return buf.detail;
  if (buf.pixelSize <= 0.0) return drawingDetail;
  if (size < SmallestGlyphSize()) return 0;
  // Only curved glyphs gain from finer steps, so others stay at 1 however large. Curved text of 20
  // pixels gives 1, 21 gives 2 and 120 gives 3.
  if (!curved || size <= 20) return 1;
  if (size <= 50) return 2;
  if (size <= 150) return 3;
  if (size <= 450) return 4;
  if (size <= 1000) return 5;
  if (size <= 1500) return 6;
  return 7;
}

// The first match wins: a style that cannot fill gives 0, then the style's fill option, then the
// entity's own fill flag. StyleFont sets filledGlyphs when it binds a font, so the answer holds
// only once the font has been asked for.
int TextGlyphRunFlags(const GxDbEntity& e, const GxDbTextStyle* style) {
  if (!(style && style->filledGlyphs)) return 0;
  if (style->fillOption) return 17;
  if (e.flags & gx::kEntFilled) return e.lineweight != 0 ? 15 : 7;
  return 1;
}

int GxDbText::DetailFor(const GxPaintBuf& buf, double* sizeOut) const {
  return TextGlyphDetail(*this, style_, GetHeight(), buf, sizeOut);
}

int GxDbText::RunFlags(double size) const {
  int f = TextGlyphRunFlags(*this, style_);
  // Fills of tiny characters are not worth their cost.
  if (size < 15) f &= ~(kRunFirst | kRunLast | kRunFilled);
  return f;
}

// Expects a current layout: it starts at the derived origin and reads the decoded characters, so
// Tessellate calls EnsureLayout first.
void GxDbText::DrawChars(GxPaintBuf& buf, int detail, int runFlags) const {
  CQvFont* font = Font();
  if (!font) return;
  CQvGlyphPlace place;
  place.Set(line.origin, GetHeight(), GetWidthFactor(), line.rotation, GetOblique(), line.UpsideDown(),
            line.Backward(), charSpacing);
  // Backward text moves the pen against the line's direction, hence the negative step.
  const double step = place.height * place.widthFactor * (line.Backward() ? -1.0 : 1.0);
  const double c = std::cos(line.rotation), s = std::sin(line.rotation);
  int total = 0;
  const int n = std::min<int>(static_cast<int>(display_.size()), kMaxDrawn);
  for (int i = 0; i < n; ++i) {
    // Each character gets a sub-buffer of its own; when none is left the rest of the line is not
    // drawn.
    GxPaintSubBuf* sub = buf.UseSubBuf();
    if (!sub) break;
    const CQvFontChar* ch = font->GetChar(display_[static_cast<std::size_t>(i)], true);
    // A charIndex of 0 or more paints that one character alone. The pen still moves past the
    // others, so it lands in its proper place.
    if (display_[static_cast<std::size_t>(i)] != u' ' && (buf.charIndex < 0 || buf.charIndex == i))
      ch->Paint(place, buf, sub, runFlags, detail);
    // The same advance as in MeasureLine, so drawn and measured lengths agree. Height 2, factor 1,
    // advance 0.9 and spacing 0.1 move the pen by 2.
    const double adv = step * (ch->advance + charSpacing);
    place.origin = {place.origin.x + adv * c, place.origin.y + adv * s};
    total += sub->runCount;
  }
  // Done once after the loop, as the pen positions are in the text's own coordinates.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = total;
}

void GxDbText::Tessellate(GxPaintBuf& buf) const {
  EnsureLayout();
  if (IsScreenLabel() || display_.empty()) return;
  double size = 0;
  const int detail = DetailFor(buf, &size);
  buf.ownOutline = 1;
  DrawChars(buf, detail, RunFlags(size));
}

double GxDbText::UpdateExtents() {
  // Cleared before drawing, so that Tessellate below does not decode and lay out a second time.
  flags &= ~gx::kEntChanged;
  DecodeText();
  // A screen label takes up no area in the drawing; its extents shrink to the insertion point.
  if (IsScreenLabel()) return StoreExtents(*this, {line.insertion.x, line.insertion.y, line.insertion.x, line.insertion.y});
  Layout();
  // Tested after Layout, which asks for the font of a non-empty text and thereby brings
  // filledGlyphs up to date.
  if (style_ && style_->filledGlyphs && !style_->fillOption) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~gx::kEntClosed;
  }
  // This buffer belongs to the engine and is shared: whatever it held is lost, and it is emptied
  // again once the points are read.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  Tessellate(buf);
  // The box is grown from the points really drawn, so slant and strokes below the base line are
  // covered, which the layout's length and height alone would miss.
  GxExtents box;
  bool any = false;
  buf.ForEachRun([&](const CGePoint* pts, std::int32_t n, std::uint8_t) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (!any) {
        box = {pts[i].x, pts[i].y, pts[i].x, pts[i].y};
        any = true;
      } else {
        box.Grow(pts[i]);
      }
    }
  });
  buf.Reset();
  // With nothing drawn, a square as wide as the text height around the insertion point stands in.
  // Height 3 at (10,5) gives 8.5 to 11.5 by 3.5 to 6.5.
  if (!any) {
    const double h = GetHeight() / 2;
    box = {line.insertion.x - h, line.insertion.y - h, line.insertion.x + h, line.insertion.y + h};
  }
  flags &= ~gx::kEntChanged;
  return StoreExtents(*this, box);
}

bool GxDbText::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  // Full containment hits in both modes. Beyond that only a crossing selection can succeed, and
  // the overlap test spares it the costly stroke test when the boxes are apart.
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  if (IsScreenLabel()) return false;
  return gx::text::HitCharacterStrokes(EngineCtx().PaintBuf(), rect, inside,
                                       [this](GxPaintBuf& buf) { Tessellate(buf); });
}

bool GxDbText::GetSnapPoints(GxOsnapQuery& q) {
  if (!(q.modes & 0x200)) return false;
  SnapPicker picker(q.cursor);
  picker.Offer(0x200, line.insertion);
  return picker.WriteTo(q);
}

// ---- Geometry record -------------------------------------------------------------------------------

bool GxDbText::GetGeom(void* buffer) const {
  auto* b = static_cast<std::uint8_t*>(buffer);
  // SetGeom reads these values back in exactly this order; a change here needs the same change
  // there. The derived origin and length are part of the record.
  std::size_t at = PutGeomDoubles(b, {line.insertion.x, line.insertion.y, line.origin.x, line.origin.y,
                                      line.alignPoint.x, line.alignPoint.y, line.height, line.rotation,
                                      line.widthFactor, line.oblique, charSpacing});
  b[at++] = line.align;
  b[at++] = line.textFlags;
  // Copied bytewise because the two single bytes before it can leave this position unaligned for a
  // double.
  std::memcpy(b + at, &line.length, sizeof(double));
  return true;
}

bool GxDbText::SetGeom(const void* buffer) {
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = TakeGeomDoubles(b, {&line.insertion.x, &line.insertion.y, &line.origin.x, &line.origin.y,
                                       &line.alignPoint.x, &line.alignPoint.y, &line.height, &line.rotation,
                                       &line.widthFactor, &line.oblique, &charSpacing});
  line.align = b[at++];
  line.textFlags = b[at++];
  std::memcpy(&line.length, b + at, sizeof(double));
  flags |= gx::kEntChanged;
  return true;
}

// ---- Grips -----------------------------------------------------------------------------------------

bool GxDbText::GetGrip(int key, GxGrip& grip) const {
  if (key == 0) {
    SetPointGrip(*this, 0, line.insertion, grip);
    return true;
  }
  // Keys 2 to 9 are the eight box points. Two-point text offers only its two points, and a screen
  // label only its insertion point.
  if (IsScreenLabel() || key < 0 || key > 9) return false;
  if (line.TwoPoint()) {
    if (key != 1) return false;
    SetPointGrip(*this, 1, line.alignPoint, grip);
    return true;
  }
  if (key == 1) {
    SetPointGrip(*this, 1, line.insertion, grip);
    grip.kind = 1;
    grip.angle = line.rotation;
    return true;
  }
  CGePoint box[8];
  line.GetBoxPoints(GetHeight(), box);
  // Walks round the box from the origin, so even keys are corners and odd keys side middles: key 3
  // is box point 4, key 4 is corner 1, key 9 is point 7.
  static constexpr int kOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
  SetPointGrip(*this, key, box[kOrder[key - 2]], grip);
  return true;
}

bool GxDbText::PutGrip(int key, const CGePoint& p, double angle, int) {
  if (key < 0 || key > 9) return false;
  CGePoint box[8];
  // Height, box and length are taken before any setter runs; the ratios below compare the new
  // point with this old state.
  const double h = GetHeight();
  line.GetBoxPoints(h, box);
  const double len = line.length;
  const double c = std::cos(line.rotation), s = std::sin(line.rotation);
  // Distances from the text's vertical axis and from its base line, both through
  // the insertion point.
  auto fromVertical = [&](const CGePoint& q) {
    // Projection on the line's direction. The absolute value makes it work for flipped text and
    // for either side of the insertion point.
    return std::abs((q.x - line.insertion.x) * c + (q.y - line.insertion.y) * s);
  };
  auto fromBase = [&](const CGePoint& q) {
    return std::abs(-(q.x - line.insertion.x) * s + (q.y - line.insertion.y) * c);
  };
  bool changed = false;
  switch (key) {
    case 0: changed = SetPosition(p); break;
    // One-point text takes the angle handed in and ignores the point.
    case 1: changed = line.TwoPoint() ? SetAlignPoint(p) : SetRotation(angle); break;
    case 3:
    case 7: {
      const double d = fromVertical(box[key == 3 ? 4 : 6]);
      const double m = fromVertical(p);
      // Both distances must exceed a tenth of the length, which rules out dividing by almost
      // nothing. On left-aligned text the left side passes through the insertion point and cannot
      // be dragged. Centred text of length 10 whose right side goes from 5 to 7.5 gets 1.5 times
      // its factor.
      if (!(d > len / 10 && m > len / 10)) return false;
      changed = SetWidthFactor(GetWidthFactor() * m / d);
      break;
    }
    case 5:
    case 9: {
      const double d = fromBase(box[key == 5 ? 5 : 7]);
      const double r = fromBase(p);
      if (!(d > h / 10 && r > h / 10)) return false;
      const double w = GetWidthFactor();
      changed = SetHeight(h * r / d);
      // Dividing the factor by the height's ratio keeps the drawn length: from height 2 to 3, a
      // factor of 1 becomes about 0.67.
      SetWidthFactor(w / (r / d));
      break;
    }
    default: {  // corners 2, 4, 6, 8
      static constexpr int kCorner[10] = {0, 0, 0, 0, 1, 0, 2, 0, 3, 0};
      const CGePoint& corner = box[kCorner[key]];
      double dd = fromVertical(corner), e = fromBase(corner);
      // This corner lies at the insertion point, so there is no distance to scale by and nothing
      // changes.
      if (!(dd > len / 10) && !(e > h / 10)) return true;
      // An axis on which the corner has no real distance gets a huge one instead, so its ratio
      // comes out tiny and the other axis decides.
      if (!(dd > len / 10)) dd = len * 1000;
      if (!(e > h / 10)) e = h * 1000;
      const double d2 = fromVertical(p), e2 = fromBase(p);
      if (d2 == 0.0 || e2 == 0.0) return true;
      // Takes the larger of the two ratios, written as a cross comparison. Dragging the far base
      // corner of left-aligned text of length 10 and height 2 to 20 along and 1 up compares 20/10
      // with 1/2000 and doubles the height.
      const double ratio = d2 / e2 > dd / e ? d2 / dd : e2 / e;
      changed = SetHeight(h * ratio);
      break;
    }
  }
  UpdateExtents();
  return changed;
}

// ---- Transforms ------------------------------------------------------------------------------------

void GxDbText::ReportChanges(const GxTextLine& old, double) {
  gx::text::ReportLineChanges(*this, old, line, kTextLineIds);
}

void GxDbText::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  // Copied before the change, as ReportChanges finds what to report by comparing old and new.
  const GxTextLine old = line;
  line.insertion = {line.insertion.x + v.x, line.insertion.y + v.y};
  if (line.TwoPoint()) line.alignPoint = {line.alignPoint.x + v.x, line.alignPoint.y + v.y};
  ReportChanges(old, charSpacing);
}

void GxDbText::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  const GxTextLine old = line;
  auto scale = [&](CGePoint& p) { p = {base.x + (p.x - base.x) * sx, base.y + (p.y - base.y) * sy}; };
  scale(line.insertion);
  if (line.TwoPoint()) scale(line.alignPoint);
  // Text keeps its proportions, so unequal factors use the smaller magnitude: 2 and -3 double the
  // height. A height of zero or below is left alone.
  if (line.height > 0.0) line.height *= std::abs(sx) == std::abs(sy) ? std::abs(sx) : std::min(std::abs(sx), std::abs(sy));
  ReportChanges(old, charSpacing);
}

void GxDbText::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  const GxTextLine old = line;
  RotatePoint(line.insertion, centre, angle);
  line.rotation = NormalizeAngle(line.rotation + angle);
  if (line.TwoPoint()) RotatePoint(line.alignPoint, centre, angle);
  ReportChanges(old, charSpacing);
  flags |= gx::kEntChanged;
}

void GxDbText::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const GxTextLine old = line;
  // A second point on the base line is mirrored along with the insertion point, and the new
  // rotation is read off between the two.
  CGePoint ahead{line.insertion.x + kMirrorReach * std::cos(line.rotation),
                 line.insertion.y + kMirrorReach * std::sin(line.rotation)};
  MirrorPointAboutLine(line.insertion, p1, p2);
  MirrorPointAboutLine(ahead, p1, p2);
  line.rotation = line.insertion.AngleTo(ahead);
  if (line.TwoPoint()) MirrorPointAboutLine(line.alignPoint, p1, p2);
  // The turned direction with the flipped side gives the mirror image.
  const bool wasUpside = line.UpsideDown();
  // Text at (0,0) with rotation 0, mirrored about the vertical line x = 5, moves to (10,0) and
  // turns to 180 degrees. Toggling the flag then puts its top upwards again.
  line.textFlags ^= GxTextLine::kUpsideDown;
  NotifyEntPropBool(Drawing(), this, kUpsideDown, wasUpside, !wasUpside);
  ReportChanges(old, charSpacing);
  flags |= gx::kEntChanged;
}

// ---- Explode -------------------------------------------------------------------------------------

int GxDbText::Explode(GxDbBlock* target) {
  GxDrawing* d = Drawing();
  CQvFont* font = Font();
  if (!d || d->textDetail < 1 || !font) return 0;
  if (!target) target = Block();
  // The decoded characters and the origin must be current before the outlines are placed.
  if (flags & gx::kEntChanged) UpdateExtents();
  // Curved contours need both a curved style and the drawing's option; otherwise the outlines are
  // polylines at the drawing's text detail.
  const bool curves = style_ && style_->curvedGlyphs && d->explodeTtText;
  CQvGlyphPlace place;
  place.Set(line.origin, GetHeight(), GetWidthFactor(), line.rotation, GetOblique(), line.UpsideDown(),
            line.Backward(), charSpacing);
  const double step = place.height * place.widthFactor * (line.Backward() ? -1.0 : 1.0);
  const double c = std::cos(line.rotation), s = std::sin(line.rotation);
  int made = 0;
  CGePolyline outline;
  for (char16_t code : display_) {
    const CQvFontChar* ch = font->GetChar(code, true);
    if (code != u' ') {
      for (std::uint32_t i = 0; i < ch->PolylineCount(); ++i) {
        const bool ok = curves ? ch->GetContour(place, static_cast<int>(i), outline)
                               : ch->GetPolyline(place, static_cast<int>(i), outline, d->textDetail);
        if (!ok || outline.Count() < 2) continue;
        GxDbPolyline* p = BlockAddPolyline(target, curves ? 102 : 0, outline.IsClosed(), nullptr);
        if (!p) continue;
        for (const CGeVertex* v = outline.First(); v; v = v->NextVertex())
          p->AddVertex(v->Point(), curves && v->flags == 0 ? 1.0 : 0.0);
        CopyDerivedProps(*this, *p);
        // Cleared after the properties are copied, so that the pieces do not take over the text's
        // selection or its text kind.
        p->flags &= ~(gx::kEntSelected | gx::kEntMarked | gx::kEntTextKind);
        if (outline.IsClosed()) p->flags |= gx::kEntClosed;
        FinishPolyline(p);
        ++made;
      }
    }
    // Spaces make no outline but still advance, just as in DrawChars.
    const double adv = step * (ch->advance + charSpacing);
    place.origin = {place.origin.x + adv * c, place.origin.y + adv * s};
  }
  // Counts the polylines added. The text itself stays in its block; removing it is up to the
  // caller.
  return made;
}

// ---- Screen labels ---------------------------------------------------------------------------------

GxScreenTextInfo GxDbText::GetScreenText() const {
  GxScreenTextInfo t;
  t.insertion = line.insertion;
  // The stored height, not the effective one from GetHeight, so a negative value reaches the label
  // code unchanged.
  t.height = line.height;
  t.rotation = line.rotation;
  t.align = line.align;
  t.offsetX = pixelX;
  t.offsetY = pixelY;
  t.text = text_;
  return t;
}

GxDbText* BlockNewText(GxDbBlock* block) {
  if (!block) return nullptr;
  // The block owns the new text; the returned pointer is only borrowed.
  auto* t = static_cast<GxDbText*>(block->AppendEntity(std::make_unique<GxDbText>(block)));
  if (!t) return nullptr;
  // Undo and events stay off until the function returns, so taking over the style's defaults does
  // not count as a series of edits.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  if (GxDbTextStyle* s = CurrentTextStyle(block->Drawing())) {
    t->SetTextStyle(s);
    t->SetHeight(s->height);
    t->SetWidthFactor(s->widthFactor);
    t->SetOblique(s->oblique);
    t->SetRotation(s->rotation);
    // Only one-point alignments are taken over, as a new text has no second point yet.
    if (s->alignment >= 0 && s->alignment <= 8) t->SetAlign(s->alignment);
    if (!s->trueType) {
      t->SetUpsideDown(s->flags & GxDbTextStyle::kUpsideDown);
      t->SetBackward(s->flags & GxDbTextStyle::kBackward);
    }
  }
  return t;
}
