/*
 * Lays a line of text along a circle, draws, measures and picks it, and stores, edits and explodes
 * it. The raw text is decoded into a display string, a cache renewed while the changed flag is
 * set. PlaceChars turns the display characters into placements on the circle, and Tessellate,
 * UpdateExtents and Explode work from these. Measuring and placing read the cache as it stands, so
 * their callers decode first. The transforms take a geometry record before they change the fields
 * and hand it to ReportChanges or report through a helper.
 */
#include "engine/text/arc_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/text/char_hit.h"
#include "engine/database/sel_set.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_codes.h"
#include "engine/text/text_line_edit.h"
#include "shared/geometry/ge_circle.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

// The start and end angles are computed on request and have no setter. The display text and the
// character count can be read through GetProp but have no row in kArcRows.
enum ArcTextProp : int {
  kArcStyle = 5481,
  kArcRaw = 5482,
  kArcDisplay = 5483,
  kArcCount = 5484,
  kArcCentreX = 5485,
  kArcCentreY = 5486,
  kArcRadius = 5487,
  kArcAngle = 5488,
  kArcStart = 5489,
  kArcEnd = 5490,
  kArcClockwise = 5491,
  kArcHeight = 5492,
  kArcWidth = 5493,
  kArcSpacing = 5494,
  kArcAlign = 5495,
};

constexpr std::uint16_t kArcMaxStoredCount = 510;  // a record with this many characters is damaged
constexpr int kArcPreviewPoints = 32;

std::u16string ArcKeptText(std::u16string_view text) {
  std::u16string out;
  out.reserve(std::min(text.size(), GxDbArcText::kMaxText));
  for (char16_t c : text) {
    // Dropped characters do not count towards the limit: 10 tabs among 509 letters leave all 509
    // letters.
    if (c < 32) continue;
    if (out.size() >= GxDbArcText::kMaxText) break;
    out.push_back(c);
  }
  return out;
}

// The single-line text's ids reach the same fields.
int ArcCanonicalId(int id) {
  switch (id) {
    case 5401: return kArcStyle;
    case 5402: return kArcRaw;
    case 5404: return kArcCount;
    case 5405: return kArcAlign;
    case 5406: return kArcHeight;
    case 5407: return kArcCentreX;
    case 5408: return kArcCentreY;
    case 5412: return kArcWidth;
    case 5413: return kArcAngle;
    case 5415: return kArcSpacing;
    // Other ids pass through unchanged, so an arc text id maps to itself and an unknown one ends
    // in the default case of GetProp or SetProp.
    default: return id;
  }
}

// An angle brought into [0, 2 pi) through the direction of its point on the
// circle, so that directions along an axis come out exact.
double ArcDirectionOf(double a) { return DirectionAngle(std::cos(a), std::sin(a)); }

// The first row has the id 0 and no type and carries only a name. Start and end angle are
// read-only because they follow from the angle, the alignment, the direction and the length of the
// text.
const GxPropRowDef kArcRows[] = {
    {0, kPropTypeNone, u"PROP_ATEXT", 0, 0},
    {kArcRaw, kPropTypeStr, u"PROP_TEXT_TEXT", 5, 0},
    {kArcStyle, kPropTypeInt64, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kArcCentreX, kPropTypeDouble, u"PROP_XCEN", kEditValue, 0},
    {kArcCentreY, kPropTypeDouble, u"PROP_YCEN", kEditValue, 0},
    {kArcHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kArcRadius, kPropTypeDouble, u"PROP_RADIUS", kEditValue, 0},
    {kArcAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kArcAlign, kPropTypeInt, u"PROP_TEXT_ALIGN", kEditTwoState, 0},
    {kArcClockwise, kPropTypeBool, u"PROP_CLOCKWISE", kEditTwoState, 0},
    {kArcSpacing, kPropTypeDouble, u"PROP_TEXT_CSPACE", kEditValue, 0},
    {kArcWidth, kPropTypeDouble, u"PROP_TEXT_W", kEditValue, 0},
    {kArcStart, kPropTypeDouble, u"PROP_ANGSTA", kEditValue, kPropRowReadOnly},
    {kArcEnd, kPropTypeDouble, u"PROP_ANGEND", kEditValue, kPropRowReadOnly},
};
// GetPropCount returns 14 as a plain number, which is the count of rows above, so a new row has to
// change both.
constexpr int kArcRowCount = static_cast<int>(std::size(kArcRows));

}  // namespace

GxDbArcText::GxDbArcText(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeArcText) {}

CQvFont* GxDbArcText::Font() const { return style_ ? gx::text::StyleFont(*style_) : nullptr; }

double GxDbArcText::GetHeight(bool own) const {
  return gx::text::OwnOrStyle(height, style_, style_ ? style_->height : 0.0, own);
}

double GxDbArcText::GetWidthFactor(bool own) const {
  return gx::text::OwnOrStyle(widthFactor, style_, style_ ? style_->widthFactor : 0.0, own);
}

bool GxDbArcText::IsBlank() const { return gx::text::IsBlankText(text_); }

CGePoint GxDbArcText::GetAnglePoint() const {
  return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

// ---- Setters ------------------------------------------------------------------------------------

bool GxDbArcText::SetTextStyle(GxDbTextStyle* style) {
  // Setting the style it already has succeeds without a report or a change mark. In the report
  // below, the id 0 stands for no style.
  if (style == style_) return true;
  const std::int64_t oldId = style_ ? style_->Id() : 0;
  style_ = style;
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, kArcStyle, oldId, style ? style->Id() : 0);
  MarkChanged();
  return true;
}

bool GxDbArcText::SetStyleByName(std::u16string_view name) {
  GxDbTextStyle* s = gx::text::TextStyleByName(*this, name);
  return s && SetTextStyle(s);
}

bool GxDbArcText::SetStyleById(std::uint64_t serial) {
  GxDbTextStyle* s = gx::text::TextStyleBySerial(*this, serial);
  return s && SetTextStyle(s);
}

bool GxDbArcText::SetText(std::u16string_view text) {
  // Kept within what the file record holds, so what is stored reads back.
  std::u16string kept = ArcKeptText(text);
  // The comparison comes after the filtering, so a text that differs only in control characters
  // counts as unchanged.
  if (kept == text_) return true;
  // The new text is already a string of its own at this point, so the argument may be a view of
  // text_ itself.
  const std::u16string old = std::move(text_);
  text_ = std::move(kept);
  if (!ReportsSuspended()) NotifyEntPropStr(Drawing(), this, kArcRaw, old, text_);
  MarkChanged();
  return true;
}

void GxDbArcText::SetCenter(const CGePoint& p) {
  if (p == center) return;
  const CGePoint old = center;
  center = p;
  ReportDouble(this, kArcCentreX, old.x, p.x);
  ReportDouble(this, kArcCentreY, old.y, p.y);
  MarkChanged();
}

bool GxDbArcText::SetRadius(double r) {
  // The comparison is negated so that a NaN, which fails every comparison, is refused as well.
  // SetHeight, SetWidthFactor and SetCharSpacing are written the same way for the same reason.
  if (!(r > kMinRadius)) return false;
  return StoreReportedDouble(*this, radius, r, kArcRadius);
}

void GxDbArcText::SetAngle(double a) { StoreReportedDouble(*this, angle, NormalizeAngle(a), kArcAngle); }

void GxDbArcText::SetClockwise(bool on) {
  if (on == clockwise) return;
  clockwise = on;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, kArcClockwise, !on, on);
  MarkChanged();
}

bool GxDbArcText::SetHeight(double h) {
  if (!(h >= 0.0)) return false;
  return StoreReportedDouble(*this, height, h, kArcHeight);
}

bool GxDbArcText::SetWidthFactor(double w) {
  if (!(w == 0.0 || (w >= 0.05 && w <= 20.0))) return false;
  return StoreReportedDouble(*this, widthFactor, w, kArcWidth);
}

bool GxDbArcText::SetCharSpacing(double s) {
  if (!(s >= 0.0 && s <= 10.0)) return false;
  return StoreReportedDouble(*this, charSpacing, s, kArcSpacing);
}

bool GxDbArcText::SetAlign(int code) {
  if (code < 0 || code > 2 || code == align) return false;
  const int old = align;
  align = code;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, kArcAlign, old, code);
  MarkChanged();
  return true;
}

// ---- File record ----------------------------------------------------------------------------------

bool GxDbArcText::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // The order and width of these fields is the file format. LoadData reads the same sequence, so a
  // field added or moved on one side alone shifts everything after it.
  s.WriteDouble(center.x);
  s.WriteDouble(center.y);
  s.WriteDouble(radius);
  s.WriteDouble(angle);
  s.WriteInt8(clockwise ? 1 : 0);
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteDouble(height);
  s.WriteDouble(widthFactor);
  s.WriteDouble(charSpacing);
  s.WriteInt8(static_cast<std::int8_t>(align));
  s.WriteString(text_);
  return !s.HasError();
}

bool GxDbArcText::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  // Records before version 41 hold three more doubles ahead of the centre, and those before
  // version 54 a z after it. Both must be consumed, or the radius would be read from the wrong
  // place: a version 40 record has 24 bytes skipped here and 8 more read for z.
  if (v < 41) s.Skip(3 * sizeof(double));
  s.ReadDouble(center.x);
  s.ReadDouble(center.y);
  if (v < 54) s.ReadDouble(z);
  s.ReadDouble(radius);
  s.ReadDouble(angle);
  std::int8_t cw = 0;
  s.ReadInt8(cw);
  clockwise = cw != 0;
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  // The error check comes before the lookup, so that a handle from a record cut short is not
  // searched for. A text whose style is not found in the drawing fails to load.
  if (s.HasError()) return false;
  style_ = TextStyleById(Drawing(), styleId);
  if (!style_) {
    s.SetError();
    return false;
  }
  s.ReadDouble(height);
  s.ReadDouble(widthFactor);
  s.ReadDouble(charSpacing);
  std::int8_t code = 0;
  s.ReadInt8(code);
  align = code;
  std::uint16_t count = 0;
  // The count is checked before the string is sized by it. SetText keeps at most 509 characters,
  // so a text stored through it stays under the limit of 510. A count of 0 leaves the text empty
  // and reads nothing.
  s.ReadUInt16(count);
  std::u16string text;
  if (!s.HasError() && count >= kArcMaxStoredCount) {
    s.SetError();
  } else if (!s.HasError() && count > 0) {
    text.resize(count);
    if (!s.Read(text.data(), count * sizeof(char16_t))) {
      s.SetError();
      text.clear();
    }
  }
  text_ = ArcKeptText(text);
  // The display string is not in the record; the flag makes the next user of it decode the raw
  // text.
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbArcText::CloneTo(GxDbBlock* target) const {
  // The copy shares the source's style pointer; BindRefs is the step that exchanges it when the
  // copy lives in another drawing. The display string is not copied, since the changed flag has it
  // rebuilt from the raw text.
  auto* c = new GxDbArcText(target);
  c->center = center;
  c->radius = radius;
  c->angle = angle;
  c->clockwise = clockwise;
  c->style_ = style_;
  c->height = height;
  c->widthFactor = widthFactor;
  c->charSpacing = charSpacing;
  c->align = align;
  c->text_ = text_;
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbArcText::BindRefs(GxDrawing* source) { return gx::text::RebindTextStyle(style_, source, Drawing()); }

// ---- Placement along the circle ---------------------------------------------------------------------

void GxDbArcText::DecodeText() { display_ = gx::text::DecodeTextCodes(text_); }

void GxDbArcText::EnsureDecoded() const {
  // The flag is left set, because UpdateExtents, which clears it, still has to renew the box.
  // Until that happens each call decodes again.
  if (!(flags & gx::kEntChanged)) return;
  // The display string is a cache of the raw one.
  const_cast<GxDbArcText*>(this)->DecodeText();
}

// Adds up the scaled advances but takes the glyph's width for the last character, so that the gap
// behind it does not shift a centred or right-aligned text. With height times width factor 2,
// spacing 0.5 and three characters of advance 1 and width 0.8, the length is 3 + 3 + 2.4 = 8.4.
// Without a font it is 0.
double GxDbArcText::MeasureText(std::size_t count) const {
  CQvFont* font = Font();
  if (!font) return 0.0;
  const double hw = GetHeight() * GetWidthFactor();
  const double f = charSpacing > 0.0 ? 1.0 + charSpacing : 1.0;
  double t = 0.0;
  const std::size_t n = std::min(count, display_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const CQvFontChar* ch = font->GetChar(display_[i], true);
    t += hw * (i + 1 == n ? ch->width : ch->advance) * f;
  }
  return t;
}

// Works in lengths along the base line's circle: l is the run so far, a the part taken back for
// the alignment, and division by bigR turns both into angles. The placement describes a glyph laid
// out at the origin, which is turned by afterAngle and then moved by offset; code that applies
// these by hand must keep that order. The display string must be decoded before the call.
template <class Visit>
void GxDbArcText::PlaceChars(std::size_t limit, Visit&& visit) const {
  CQvFont* font = Font();
  // A radius of nothing (only a damaged file gives one) places no character.
  if (!font || !(radius > kMinRadius)) return;
  const double h = GetHeight();
  const double w = GetWidthFactor();
  const double f = charSpacing > 0.0 ? 1.0 + charSpacing : 1.0;
  // Clockwise text has its tops pointing outwards, so its base line is the circle itself.
  // Counter-clockwise text has its tops towards the centre, so its base line is the outer edge of
  // the ring.
  const double bigR = clockwise ? radius : radius + h;
  // Lengthens the advances for the larger base-line circle, so that both directions step by the
  // same angle and agree with GetStartAngle and GetEndAngle, which divide by the radius. With
  // radius 10, height 2 and an advance of 1, counter-clockwise text steps 1.2 / 12 = 0.1 and
  // clockwise text 1 / 10 = 0.1.
  const double k = clockwise ? 1.0 : (radius + h) / radius;
  // Angles grow counter-clockwise, so clockwise text steps towards smaller ones.
  const double g = clockwise ? -1.0 : 1.0;
  const std::size_t n = std::min(limit, display_.size());
  const double a = align == 0 ? 0.0 : MeasureText(n) * (align == 1 ? 0.5 : 1.0) * k;
  double l = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t code = display_[i];
    const CQvFontChar* ch = font->GetChar(code, true);
    // The glyph's own width, laid along the base-line circle. The glyph is straight and the circle
    // is not: with bigR 10 and a width of 2 the half angle is 0.1, and the middle of the chord
    // would lie 10 * (1 - cos 0.1), about 0.05, inside the circle. That is the distance sag moves
    // it out.
    const double e = h * w * ch->width;
    // The angle where the character begins; tm is the angle of its middle, and the glyph is turned
    // by that one so that it leans equally to both sides.
    const double t0 = angle + g * (l - a) / bigR;
    const double tm = NormalizeAngle(angle + g * (l - a + e / 2) / bigR);
    // The start of the character's base-line chord, moved out so that the middle
    // of the chord lies on the circle.
    const double sag = bigR * (1.0 - std::cos(e / (2 * bigR)));
    CQvGlyphPlace place;
    place.Set({0.0, 0.0}, h, w, 0.0, 0.0, false, false, 0.0);
    place.afterRotation = true;
    place.afterCentre = {0.0, 0.0};
    // At the top of the circle, where tm is pi / 2, clockwise text gets a turn of 0 and stands
    // upright. Counter-clockwise text does so at the bottom, where 3 pi / 2 plus pi / 2 makes a
    // full turn.
    place.afterAngle = clockwise ? tm - M_PI / 2 : tm + M_PI / 2;
    place.offset = {center.x + bigR * std::cos(t0) + sag * std::cos(tm),
                    center.y + bigR * std::sin(t0) + sag * std::sin(tm)};
    visit(code, *ch, place);
    l += k * h * w * ch->advance * f;
  }
}

double GxDbArcText::GetStartAngle() const {
  EnsureDecoded();
  // The angle the whole text spans, taken as 0 when the radius is too small to divide by.
  const double d = radius > kMinRadius ? MeasureText(display_.size()) / radius : 0.0;
  const double g = clockwise ? -1.0 : 1.0;
  // Goes back from the anchor against the reading direction. Clockwise text centred at pi / 2 and
  // spanning 1 starts at pi / 2 + 0.5, and GetEndAngle gives pi / 2 - 0.5.
  const double a = align == 0 ? angle : align == 1 ? angle - g * d / 2 : angle - g * d;
  return ArcDirectionOf(a);
}

double GxDbArcText::GetEndAngle() const {
  EnsureDecoded();
  const double d = radius > kMinRadius ? MeasureText(display_.size()) / radius : 0.0;
  const double g = clockwise ? -1.0 : 1.0;
  const double a = align == 2 ? angle : align == 1 ? angle + g * d / 2 : angle + g * d;
  return ArcDirectionOf(a);
}

// ---- Drawing and extents ---------------------------------------------------------------------------

void GxDbArcText::Tessellate(GxPaintBuf& buf) const {
  EnsureDecoded();
  const int detail = TextGlyphDetail(*this, style_, GetHeight(), buf, nullptr);
  const int runFlags = TextGlyphRunFlags(*this, style_);
  buf.ownOutline = 1;
  int total = 0;
  bool room = true;
  int index = 0;
  PlaceChars(kMaxDrawn, [&](char16_t code, const CQvFontChar& ch, const CQvGlyphPlace& place) {
    // Once a sub-buffer is refused no more are asked for, and the remaining characters pass
    // without being drawn.
    GxPaintSubBuf* sub = room ? buf.UseSubBuf() : nullptr;
    if (!sub) {
      room = false;
      return;
    }
    // One sub-buffer per character; a single character asked for paints alone.
    const bool wanted = buf.charIndex < 0 || buf.charIndex == index++;
    // A blank paints nothing but has used up a sub-buffer and, when a single character is asked
    // for, a place in the count. So charIndex counts blanks too. The index advances only while
    // charIndex is 0 or above.
    if (code != u' ' && wanted) ch.Paint(place, buf, sub, runFlags, detail);
    total += sub->runCount;
  });
  // While dragged, the circle shows where the text runs (not under box grips,
  // which already frame the selection).
  const GxDbBlock* b = Block();
  const bool boxGrips = b && b->Selection().boxMode && !b->Selection().grips.empty();
  if (buf.preview && !boxGrips) {
    if (GxPaintSubBuf* sub = buf.UseSubBuf()) {
      CGeCircle circle;
      circle.cx = center.x;
      circle.cy = center.y;
      circle.radius = radius > 0.0 ? radius : 1.0;
      CGePoint pts[kArcPreviewPoints + 1];
      const int n = circle.GetPoints(pts, kArcPreviewPoints, 0.0, false);
      // The array has room for one point more than is handed on; the closed flag joins the last
      // point to the first.
      if (GxPaintBuf::AddSubRun(*sub, pts, std::min(n, kArcPreviewPoints), kRunClosed)) ++total;
    }
  }
  // Comes last, so that the transform finds the characters and the preview circle already in the
  // buffer.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = total;
}

double GxDbArcText::UpdateExtents() {
  // Cleared first, so that the Tessellate call further down uses the string decoded here instead
  // of decoding it again.
  flags &= ~gx::kEntChanged;
  DecodeText();
  if (style_ && style_->filledGlyphs && !style_->fillOption) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~gx::kEntClosed;
  }
  GxExtents box{0.0, 0.0, 0.0, 0.0};
  bool any = false;
  PlaceChars(display_.size(), [&](char16_t code, const CQvFontChar& ch, const CQvGlyphPlace& place) {
    if (code == u' ') return;
    CGePoint cell[kMaxFlatPoints];
    int n = 0;
    if (!ch.GetPoints(place, 0, cell, n, kDetailBox) || n == 0) return;
    // The turn comes before the shift because it is about the origin; a point already shifted
    // would swing around the origin with its whole distance.
    RotatePointArray(cell, static_cast<std::size_t>(n), place.afterCentre, place.afterAngle);
    for (int i = 0; i < n; ++i) {
      const CGePoint p{cell[i].x + place.offset.x, cell[i].y + place.offset.y};
      if (!any) {
        box = {p.x, p.y, p.x, p.y};
        any = true;
      } else {
        box.Grow(p);
      }
    }
  });
  // Strokes may leave their cells (descenders, tall outline glyphs): the box
  // takes in what is drawn too, so that no drawn part lies outside the extents.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  // The engine's paint buffer is borrowed and reset before and after use, so no caller may have
  // unfinished drawing in it.
  buf.Reset();
  buf.detail = 1;
  Tessellate(buf);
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
  // With nothing placed or drawn, as for an empty or blank text or a missing font, the square
  // around the circle serves as the box: centre (5, 5) and radius 2 give 3 to 7 both ways.
  if (!any) box = {center.x - radius, center.y - radius, center.x + radius, center.y + radius};
  return StoreExtents(*this, box);
}

bool GxDbArcText::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  // A window pick succeeds only here, with the whole box inside the rectangle. A crossing pick
  // goes on to the strokes when the boxes overlap.
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  // The pick must touch a character's strokes, not only its cell.
  return gx::text::HitCharacterStrokes(EngineCtx().PaintBuf(), rect, inside,
                                       [this](GxPaintBuf& buf) { Tessellate(buf); });
}

// ---- Explode -----------------------------------------------------------------------------------------

int GxDbArcText::Explode(GxDbBlock* target) {
  CQvFont* font = Font();
  // Returning 0 tells the caller that nothing was exploded: the entity is locked, has no font or
  // uses a TrueType style.
  if (IsLocked() || !font || (style_ && style_->trueType)) return 0;
  if (!target) target = Block();
  // The characters come from the display string, so a pending change must be decoded before they
  // are placed.
  if (flags & gx::kEntChanged) UpdateExtents();
  const double h = GetHeight();
  const double w = GetWidthFactor();
  int made = 0;
  PlaceChars(display_.size(), [&](char16_t code, const CQvFontChar& ch, const CQvGlyphPlace& place) {
    if (code == u' ' || ch.GetPointCount() <= 1) return;
    // Runs on through all polylines of the glyph, whose points lie one after another in a single
    // array.
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < ch.PolylineCount(); ++i) {
      const std::uint32_t n = ch.GetPolylinePointCount(i);
      GxDbPolyline* p = BlockAddPolyline(target, 102, font->outline, nullptr);
      if (!p) {
        // A polyline that could not be added still uses up its points; without this the next one
        // would start at the wrong point.
        at += n;
        continue;
      }
      for (std::uint32_t j = 0; j < n; ++j, ++at) {
        // The height scales both axes and the width factor only x: with height 2 and factor 0.8
        // the point (0.5, 1) becomes (0.8, 2). Turn and shift follow in the order PlaceChars
        // expects.
        CGePoint q{ch.points[at].x * h * w, ch.points[at].y * h};
        RotatePoint(q, place.afterCentre, place.afterAngle);
        q = {q.x + place.offset.x, q.y + place.offset.y};
        // Control points of quadratic curves become bulges of 1.
        const bool control = ch.HasFlags() && ch.onCurve[at] == 0;
        p->AddVertex(q, control ? 1.0 : 0.0);
      }
      CopyDerivedProps(*this, *p);
      // The new polylines start unselected and unmarked, whatever the state of the text.
      p->flags &= ~(gx::kEntSelected | gx::kEntMarked);
      FinishPolyline(p);
      ++made;
    }
  });
  // Past the lock and font checks the arc text counts as exploded even when it
  // held only blanks, so that the caller removes it.
  return std::max(made, 1);
}

// ---- Geometry record ----------------------------------------------------------------------------------

bool GxDbArcText::GetGeom(void* buffer) const {
  // Five doubles, the 40 bytes of kGeomSize, in an order that SetGeom and ReportChanges share. The
  // entity's own height goes in, so a 0 for the style's height survives the round trip.
  PutGeomDoubles(buffer, {center.x, center.y, radius, angle, height});
  return true;
}

bool GxDbArcText::SetGeom(const void* buffer) {
  // Writes the fields directly, without the range checks and reports of the setters.
  TakeGeomDoubles(buffer, {&center.x, &center.y, &radius, &angle, &height});
  flags |= gx::kEntChanged;
  return true;
}

void GxDbArcText::ReportChanges(const std::uint8_t* oldGeom) {
  if (ReportsSuspended()) return;
  double old[5];
  // Copied instead of cast, since a byte buffer need not be aligned for doubles.
  std::memcpy(old, oldGeom, sizeof(old));
  ReportDouble(this, kArcCentreX, old[0], center.x);
  ReportDouble(this, kArcCentreY, old[1], center.y);
  ReportDouble(this, kArcRadius, old[2], radius);
  ReportDouble(this, kArcAngle, old[3], angle);
  ReportDouble(this, kArcHeight, old[4], height);
  flags |= gx::kEntChanged;
}

// ---- Grips ------------------------------------------------------------------------------------------

bool GxDbArcText::GetGrip(int key, GxGrip& grip) const {
  const CGePoint onCircle = GetAnglePoint();
  switch (key) {
    case 0: SetPointGrip(*this, 0, center, grip); return true;
    case 1: SetPointGrip(*this, 1, onCircle, grip); return true;
    // Lies on the same point as grip 1. Dragging that one changes the radius by its distance from
    // the centre, while this one changes the angle, for which it carries the centre as its base
    // point.
    case 2:
      StartGrip(*this, 2, grip);
      grip.point = onCircle;
      grip.basePoint = center;
      grip.kind = 2;
      grip.angle = angle;
      return true;
    case 3: {
      const double reach = radius + height;
      SetPointGrip(*this, 3, {center.x + reach * std::cos(angle), center.y + reach * std::sin(angle)}, grip);
      return true;
    }
    default: return false;
  }
}

bool GxDbArcText::PutGrip(int key, const CGePoint& p, double a, int) {
  switch (key) {
    case 0: SetCenter(p); return true;
    case 1: return SetRadius(center.DistanceTo(p));
    case 2: SetAngle(a); return true;
    // Undoes the placing of grip 3. With radius 10 and height 2 that grip lies 12 from the centre;
    // pulled straight out to 13 it gives a height of 3.
    case 3: return SetHeight(GetAnglePoint().DistanceTo(p));
    default: return false;
  }
}

// ---- Transforms -------------------------------------------------------------------------------------

void GxDbArcText::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  MoveCentreReported(*this, center.x, center.y, v, kArcCentreX, kArcCentreY);
}

void GxDbArcText::Scale(const CGePoint& base, double sx, double sy) {
  // A factor of 0 would collapse the circle, so the call changes nothing.
  if (sx == 0.0 || sy == 0.0) return;
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  center = {base.x + (center.x - base.x) * sx, base.y + (center.y - base.y) * sy};
  // The centre follows both factors, but the circle has to stay a circle, so radius and height
  // take the smaller magnitude: factors 2 and -3 scale them by 2.
  const double m = std::min(std::abs(sx), std::abs(sy));
  radius *= m;
  // A height of 0 means the style's and would stay 0 under every factor. The height in effect is
  // therefore made the entity's own: a style height of 3 scaled by 2 stores 6.
  height = (height > 0.0 ? height : GetHeight()) * m;
  ReportChanges(old);
}

void GxDbArcText::Rotate(const CGePoint& pivot, double a) {
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  RotatePoint(center, pivot, a);
  // Turning the centre alone would carry the text around the pivot with its old orientation, so
  // the angle turns by the same amount.
  angle = NormalizeAngle(angle + a);
  ReportChanges(old);
}

void GxDbArcText::Mirror(const CGePoint& p1, const CGePoint& p2) {
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  // Taken before the centre moves, since it is computed from the centre. The new angle is then
  // read off the two mirrored points, which works for a line of any slope: angle 0 mirrored about
  // a vertical line becomes pi.
  CGePoint onCircle = GetAnglePoint();
  MirrorPointAboutLine(center, p1, p2);
  MirrorPointAboutLine(onCircle, p1, p2);
  angle = DirectionAngle(onCircle.x - center.x, onCircle.y - center.y);
  // The reflection turns the reading direction.
  clockwise = !clockwise;
  ReportChanges(old);
  flags |= gx::kEntChanged;
}

// ---- Creation -------------------------------------------------------------------------------------

GxDbArcText* BlockNewArcText(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* t = static_cast<GxDbArcText*>(block->AppendEntity(std::make_unique<GxDbArcText>(block)));
  if (!t) return nullptr;
  // Both guards last until the function returns and cover the setters below, not the append above.
  // Without a current style the text keeps its initial height and width factor of 1.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  if (GxDbTextStyle* s = CurrentTextStyle(block->Drawing())) {
    t->SetTextStyle(s);
    t->SetHeight(s->height);
    t->SetWidthFactor(s->widthFactor);
  }
  return t;
}

// ---- Properties -------------------------------------------------------------------------------------

bool GxDbArcText::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kArcRows, kArcRowCount, row, out); }

bool GxDbArcText::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kArcRows, kArcRowCount, row, out)) return false;
  if (out.id == kArcAlign) out.choiceNames = {u"PROP_LEFT", u"PROP_CENTER", u"PROP_RIGHT"};
  if (out.id == kArcClockwise) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  if (out.id == kArcStyle) {
    if (GxDrawing* d = Drawing()) {
      std::vector<GxDbTextStyle*> styles;
      for (GxDbTableRecord* r = d->TextStyles().First(); r && styles.size() < 2000; r = GxDbSymbolTable::NextOf(r))
        styles.push_back(static_cast<GxDbTextStyle*>(r));
      // Ignores case; names that compare equal keep their order in the table.
      std::stable_sort(styles.begin(), styles.end(), [](const GxDbTextStyle* a, const GxDbTextStyle* b) {
        return CQvStr::CompareNoCase(a->Name(), b->Name()) < 0;
      });
      // The choices are serials, the form that PropToText writes and PropFromText reads for the
      // style. GetProp and SetProp use the style's Id instead.
      for (const GxDbTextStyle* s : styles) out.values.push_back(static_cast<std::int64_t>(s->serial));
    }
  }
  return true;
}

int GxDbArcText::GetProp(int rawId, GxPropValue& v) const {
  // Ids below 5100 belong to the base entity and are not translated.
  if (rawId < 5100) return GetBaseProp(rawId, v);
  const int id = ArcCanonicalId(rawId);
  if (id == kArcDisplay) EnsureDecoded();
  switch (id) {
    case kArcStyle:
      v.type = kPropTypeInt64;
      v.i64 = style_ ? style_->Id() : 0;
      v.s = style_ ? style_->Name() : std::u16string();
      return 1;
    case kArcRaw: v = GxPropValue::Str(text_); return 1;
    case kArcDisplay: v = GxPropValue::Str(display_); return 1;
    // Counts the raw text with its control codes, so it can differ from the length of the display
    // text.
    case kArcCount: v = GxPropValue::Int(static_cast<std::int32_t>(text_.size())); return 1;
    case kArcCentreX: v = GxPropValue::Double(center.x); return 1;
    case kArcCentreY: v = GxPropValue::Double(center.y); return 1;
    case kArcRadius: v = GxPropValue::Double(radius); return 1;
    case kArcAngle: v = GxPropValue::Double(angle); return 1;
    case kArcStart: v = GxPropValue::Double(GetStartAngle()); return 1;
    case kArcEnd: v = GxPropValue::Double(GetEndAngle()); return 1;
    case kArcClockwise: v = GxPropValue::Bool(clockwise); return 1;
    // Gives the entity's own value, where 0 means that the style's height applies; the width
    // factor is handled the same way.
    case kArcHeight: v = GxPropValue::Double(height); return 1;
    case kArcWidth: v = GxPropValue::Double(widthFactor); return 1;
    case kArcSpacing: v = GxPropValue::Double(charSpacing); return 1;
    case kArcAlign: v = GxPropValue::Int(align); return 1;
    default: return 0;
  }
}

int GxDbArcText::SetProp(int rawId, const GxPropValue& v) {
  if (rawId < 5100) return PutBaseProp(rawId, v);
  const int id = ArcCanonicalId(rawId);
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  // A double loses its fraction, so 2.9 becomes 2, and a bool becomes 1 or 0.
  const int i = v.type == kPropTypeDouble ? static_cast<int>(v.d) : v.type == kPropTypeBool ? (v.b ? 1 : 0) : v.i;
  switch (id) {
    case kArcStyle: {
      // A string is taken as the style's name and a 64-bit integer as its Id; other types are
      // refused.
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64 || !Drawing()) return 0;
      GxDbTableRecord* r = Drawing()->TextStyles().FindById(v.i64);
      return r && SetTextStyle(static_cast<GxDbTextStyle*>(r)) ? 1 : 0;
    }
    case kArcRaw: return SetText(v.s) ? 1 : 0;
    case kArcCentreX: SetCenterX(d); return 1;
    case kArcCentreY: SetCenterY(d); return 1;
    case kArcRadius: return SetRadius(d) ? 1 : 0;
    case kArcAngle: SetAngle(d); return 1;
    case kArcClockwise: SetClockwise(i != 0); return 1;
    case kArcHeight: return SetHeight(d) ? 1 : 0;
    case kArcWidth: return SetWidthFactor(d) ? 1 : 0;
    case kArcSpacing: return SetCharSpacing(d) ? 1 : 0;
    case kArcAlign: SetAlign(i); return 1;
    default: return 0;
  }
}

bool GxDbArcText::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  auto scale = [&](double value) { return d ? d->FormatScale(value) : FormatLengthOf(*this, value); };
  switch (id) {
    case kArcStyle:
      out = CQvStr::Format("%llu", static_cast<unsigned long long>(style_ ? style_->serial : 0));
      return true;
    // The limit does not cut anything, since text_ holds at most kMaxText characters.
    case kArcRaw: out = text_.substr(0, 7999); return true;
    case kArcCentreX: out = FormatLengthOf(*this, center.x); return true;
    case kArcCentreY: out = FormatLengthOf(*this, center.y); return true;
    case kArcRadius: out = FormatLengthOf(*this, radius); return true;
    case kArcAngle: out = FormatAngleOf(*this, angle, true); return true;
    case kArcStart: out = FormatAngleOf(*this, GetStartAngle(), true); return true;
    case kArcEnd: out = FormatAngleOf(*this, GetEndAngle(), true); return true;
    case kArcClockwise: out = clockwise ? u"1" : u"0"; return true;
    // A height of 0 is shown as a phrase from the language table instead of a number, and so is a
    // width factor of 0.
    case kArcHeight: out = height > 0.0 ? FormatLengthOf(*this, height) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kArcWidth: out = widthFactor > 0.0 ? scale(widthFactor) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kArcSpacing: out = scale(charSpacing); return true;
    case kArcAlign: out = CQvStr::Format("%d", align); return true;
    default: return false;
  }
}

bool GxDbArcText::PropFromText(int id, std::u16string_view text) {
  // The result tells only whether the id is handled here. A value that a setter refuses leaves the
  // field as it was and still gives true.
  switch (id) {
    case kArcStyle: SetStyleById(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kArcRaw: SetText(text); return true;
    case kArcCentreX: SetCenterX(LeadingDouble(text)); return true;
    case kArcCentreY: SetCenterY(LeadingDouble(text)); return true;
    case kArcRadius: SetRadius(LeadingDouble(text)); return true;
    case kArcAngle: SetAngle(ParseAngleOf(*this, text)); return true;
    case kArcClockwise: SetClockwise(LeadingInteger(text) != 0); return true;
    case kArcHeight: SetHeight(LeadingDouble(text)); return true;
    case kArcWidth: SetWidthFactor(LeadingDouble(text)); return true;
    case kArcSpacing: SetCharSpacing(LeadingDouble(text)); return true;
    case kArcAlign: SetAlign(static_cast<int>(LeadingInteger(text))); return true;
    default: return false;
  }
}
