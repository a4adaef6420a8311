/*
 * Supplies what the dimension kinds and the leader share: measurement texts, text layout, drawing
 * steps, properties and record reading. A measured value goes through FormatLinearMeasurement or
 * FormatAngleMeasurement into Compose, which leaves the finished text in displayText_.
 * BuildTextBlock turns a text into a placed GxDimTextBlock, which has to be built before
 * AddClippedLine, AddTextFrame or AddGlyphs can use it. StoreStrokeExtents and HitStrokes run
 * Tessellate into the engine's shared paint buffer and read the strokes back. The style may be
 * null; formatting and layout then work with a default-constructed one.
 */
#include "engine/text/dim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kRadToGrad = 63.66197723675814;
// Cuts closer than this on both axes count as one, as when a line passes through a corner and
// meets two edges there.
constexpr double kPointTolerance = 1e-7;
constexpr std::size_t kMaxCuts = 1000;

// Prefix before the first '<', suffix after a '>'; what lies between is dropped.
void SplitAffix(const std::u16string& affix, std::u16string& prefix, std::u16string& suffix) {
  // The affix "R<>mm" gives prefix "R" and suffix "mm". Without any bracket the whole affix is the
  // prefix.
  int part = 0;  // 0 prefix, 1 dropped, 2 suffix
  for (char16_t c : affix) {
    if (c == u'<') {
      part = 1;
      continue;
    }
    if (c == u'>') {
      part = 2;
      continue;
    }
    if (part == 0) prefix.push_back(c);
    else if (part == 2) suffix.push_back(c);
  }
}

std::u16string Number(double v, int decimals, bool trim, char16_t sep, char format = 'f') {
  return FormatDouble(v, decimals, trim, false, sep, format);
}

// Widens byte by byte, which is right only for plain ASCII such as signs and digits.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Solves for the positions t on a-b and u on c-d, both from 0 to 1 with the ends included. For
// (0,0)-(10,0) against (4,-1)-(4,1), den is 20, t is 0.4 and u is 0.5, so the cut is (4,0).
// Parallel segments give no cut, even when they overlap.
bool SegmentCut(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, CGePoint& out) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-300) return false;
  const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
  out = {a.x + t * rx, a.y + t * ry};
  return true;
}

}  // namespace

// ---- Text block -----------------------------------------------------------------------------

void GxDimTextBlock::Corners(CGePoint out[4], double inset) const {
  // The box limits are relative to the point at and unrotated; the inset shrinks them before the
  // turn. The corners come in order around the box, so neighbours in the array, with the last
  // joined to the first, are its edges. AddClippedLine relies on that.
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {xa + inset, xa + inset, xb - inset, xb - inset};
  const double ys[4] = {ya + inset, yb - inset, yb - inset, ya + inset};
  for (int i = 0; i < 4; ++i) out[i] = {at.x + xs[i] * c - ys[i] * s, at.y + xs[i] * s + ys[i] * c};
}

bool GxDimTextBlock::Outside(const CGePoint& p) const {
  // Turns the point back by the block's angle, the reverse of Corners, so it can be compared with
  // the unrotated limits. A point exactly on an edge is not outside.
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = p.x - at.x, dy = p.y - at.y;
  const double x = dx * c + dy * s, y = -dx * s + dy * c;
  return x < xa || x > xb || y < ya || y > yb;
}

// ---- The base ----------------------------------------------------------------------------------

GxDbDim::GxDbDim(GxDbBlock* block, std::int64_t id, std::int16_t typeCode) : GxDbEntity(block, id, typeCode) {}

GxDbDim::~GxDbDim() = default;

bool GxDbDim::SetDimStyle(GxDbDimStyle* style) {
  if (style == style_) return true;
  // The old id must be read before style_ is replaced, because the notification carries both. A
  // null style is reported as id 0.
  const std::int64_t oldId = style_ ? style_->Id() : 0;
  style_ = style;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended())
    NotifyEntPropRef(Drawing(), this, kind == gx::kTypeLeader ? 6202 : kPropStyle, oldId, style ? style->Id() : 0);
  return true;
}

bool GxDbDim::SetDimStyleById(std::int64_t id) {
  GxDrawing* d = Drawing();
  // The cast yields null for an unknown id or a record of another class; the current style then
  // stays.
  auto* s = d ? dynamic_cast<GxDbDimStyle*>(d->DimStyles().FindById(id)) : nullptr;
  return s && SetDimStyle(s);
}

bool GxDbDim::SetDimStyleByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  for (GxDbTableRecord* r = d->DimStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (CQvStr::EqualsNoCase(r->Name(), name)) return SetDimStyle(static_cast<GxDbDimStyle*>(r));
  return false;
}

void GxDbDim::SetText(std::u16string_view text) {
  std::u16string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The code %%c, in either case, becomes the diameter-like sign U+2205, so "%%c25" is stored as
    // a sign followed by 25. The length test keeps the look-ahead inside the text; an incomplete
    // code at the end is kept as typed.
    if (i + 2 < text.size() && text[i] == u'%' && text[i + 1] == u'%' && (text[i + 2] == u'c' || text[i + 2] == u'C')) {
      kept.push_back(u'\u2205');
      i += 2;
    } else {
      kept.push_back(text[i]);
    }
  }
  // The entity is marked changed even when the text turns out to be the same; only the
  // notification depends on a real difference.
  flags |= gx::kEntChanged;
  if (kept == userText_) return;
  const std::u16string old = std::move(userText_);
  userText_ = std::move(kept);
  if (!ReportsSuspended()) NotifyEntPropStr(Drawing(), this, kPropText, old, userText_);
}

// ---- Measurement texts ---------------------------------------------------------------------------

void GxDbDim::Compose(const std::u16string& numberIn, std::u16string_view defaultPrefix) {
  // The number is cut before it is inserted and the whole text once more at the end, so
  // displayText_ never exceeds kMaxDisplayText.
  const std::u16string number = numberIn.substr(0, kMaxNumberText);
  std::u16string text;
  if (userText_.empty()) {
    std::u16string prefix, suffix;
    if (style_) SplitAffix(style_->affix, prefix, suffix);
    // The caller's prefix is only a fallback: a prefix from the style's affix replaces it.
    if (prefix.empty()) prefix = defaultPrefix;
    text = prefix + number + suffix;
  } else {
    text = userText_;
    // Only the first "<>" takes the number, so "<> typ" with 25 shows "25 typ". A user text
    // without the mark hides the measurement, and neither affix nor default prefix is added to
    // user text.
    const std::size_t at = text.find(u"<>");
    if (at != std::u16string::npos) text.replace(at, 2, number);
  }
  if (text.size() > kMaxDisplayText) text.resize(kMaxDisplayText);
  displayText_ = std::move(text);
}

void GxDbDim::FormatLinearMeasurement(std::u16string_view defaultPrefix) {
  // Stands in for a missing style, so the code below needs no null checks.
  const GxDbDimStyle defaults;
  const GxDbDimStyle& st = style_ ? *style_ : defaults;
  double v = measurement_ * st.measureScale;
  if (st.roundOff > 0.0 && std::isfinite(v)) {
    // Rounds to the nearest multiple: with a step of 0.25, 3.4 gives floor(13.6 + 0.5) = 14 steps,
    // hence 3.5. A tiny step can make the quotient overflow to infinity, in which case the value
    // stays unrounded.
    const double steps = std::floor(v / st.roundOff + 0.5);
    if (std::isfinite(steps)) v = steps * st.roundOff;
  }
  const int prec = st.linearPrec;
  const bool trim = (st.linearFlags & 8) != 0;
  const char16_t sep = static_cast<char16_t>(st.decimalSep);
  std::u16string number;
  // Unit 1 is exponent notation and unit 3 is feet and inches, which treats the value as inches.
  // 30 gives 2 feet and 6 inches, written 2'-6". The limit of 2e9 feet keeps the conversion to int
  // in range; larger or non-finite values fall through to the plain number. Zero feet are left
  // out.
  if (st.linearUnit == 1) {
    number = Number(v, prec, false, sep, 'E');
  } else if (st.linearUnit == 3 && std::isfinite(v) && std::fabs(v) / 12 < 2e9) {
    const char* sign = v < 0 ? "-" : "";
    const double a = std::fabs(v);
    const int feet = static_cast<int>(std::floor(a / 12));
    const double inches = (a / 12 - feet) * 12;
    if (prec == 0) {
      const int whole = static_cast<int>(inches);
      number = feet ? CQvStr::Format("%s%d'-%d\"", sign, feet, whole) : CQvStr::Format("%s%d\"", sign, whole);
    } else {
      const std::u16string in = Number(inches, prec, trim, sep);
      number = Ascii(sign) + (feet ? Ascii(std::to_string(feet)) + u"'-" : u"") + in + u"\"";
    }
  } else {
    number = Number(v, prec, trim, sep);
  }
  Compose(number, defaultPrefix);
}

void GxDbDim::FormatAngleMeasurement() {
  const GxDbDimStyle defaults;
  const GxDbDimStyle& st = style_ ? *style_ : defaults;
  const double m = measurement_;
  // The measurement is kept in radians, and each unit below converts from that.
  const double d = m * kRadToDeg;
  const int p = st.angularPrec;
  const bool trim = (st.angularFlags & 2) != 0;
  const char16_t sep = static_cast<char16_t>(st.decimalSep);
  std::u16string number;
  switch (st.angularUnit) {
    case 0: number = Number(d, p, trim, sep) + u"\u00B0"; break;
    case 1: {
      // Converting a double beyond the int range is undefined, so such values are written as
      // decimal degrees instead.
      if (!std::isfinite(d) || std::fabs(d) > 2e9) {
        number = Number(d, p, trim, sep) + u"\u00B0";
        break;
      }
      // Each step takes the whole part and passes the remainder on: 30.5125 degrees gives 30, then
      // 30.75 minutes, then 45 seconds. The precision selects how much is shown: 0 for degrees, 1
      // adds minutes, 2 adds whole seconds, and above that the seconds get p - 2 decimals.
      const int D = static_cast<int>(d);
      const int M = static_cast<int>((d - D) * 60);
      const double S = ((d - D) * 60 - M) * 60;
      number = Ascii(std::to_string(D)) + u"\u00B0";
      if (p >= 1) number += CQvStr::Format("%02d'", M);
      if (p == 2) number += CQvStr::Format("%02d\"", static_cast<int>(std::lround(S)));
      if (p >= 3) number += Number(S, p - 2, trim, sep) + u"\"";
      break;
    }
    case 2: number = Number(m * kRadToGrad, p, trim, sep) + u"g"; break;
    case 3: number = Number(m, p, trim, sep) + u"r"; break;
    default: number = Number(m, p, trim, sep); break;
  }
  Compose(number, {});
}

// Chooses how finely glyphs are drawn. A negative detail in the buffer means automatic, 0 means
// the drawing's own setting, and a positive value is taken as it is. A result of 0 makes
// BuildTextBlock draw a plain box.
int GxDbDim::GlyphDetail(double H, const GxPaintBuf& ctx) const {
  const auto* textStyle = style_ ? static_cast<const GxDbTextStyle*>(style_->textStyle) : nullptr;
  int L = ctx.detail;
  const GxDrawing* drawing = Drawing();
  const int drawingDetail = drawing ? drawing->textDetail : 5;
  if (L < 0) {
    if (ctx.pixelSize > 0.0) {
      // Automatic detail follows the text height in pixels: up to 8 pixels a box is enough, and a
      // font without curved glyphs needs no more than 1. With curved glyphs, a height of 40 pixels
      // gives 2.
      const auto n = LengthToPixelCount(H, ctx.inserts, ctx.pixelSize);
      if (n <= 8) L = 0;
      else if (!(textStyle && textStyle->curvedGlyphs)) L = 1;
      else L = n <= 20 ? 1 : n <= 50 ? 2 : n <= 150 ? 3 : n <= 450 ? 4 : n <= 1000 ? 5 : n <= 1500 ? 6 : 7;
    } else {
      L = drawingDetail;
    }
  } else if (L == 0) {
    L = drawingDetail;
  }
  return L;
}

void GxDbDim::BuildTextBlock(std::u16string_view text, const CGePoint& at, double angle, const GxPaintBuf& ctx,
                             GxDimTextBlock& out) const {
  out = GxDimTextBlock();
  const GxDbDimStyle defaults;
  const GxDbDimStyle& st = style_ ? *style_ : defaults;
  const auto* textStyle = static_cast<const GxDbTextStyle*>(st.textStyle);
  const double H = st.textHeight;
  const double g = std::fabs(st.overallScale * st.textGap);
  CQvFont* font = textStyle ? gx::text::StyleFont(*textStyle) : nullptr;

  const int L = GlyphDetail(H, ctx);

  double pen = 0.0, total = 0.0, unused = 0.0;
  CGePolyline outline;
  for (char16_t code : text) {
    const CQvFontChar* ch = font ? font->GetChar(code, true) : nullptr;
    // A character the font lacks is skipped without moving the pen; with no font at all no glyph
    // is laid out.
    if (!ch) continue;
    if (code != u' ') {
      if (L > 0) {
        CQvGlyphPlace place;
        // Glyphs are first laid on a horizontal baseline starting at the origin. Centring and
        // rotation follow at the end, once the box is known.
        place.Set({pen, 0.0}, H, 1.0, 0.0, 0.0, false, false, 0.0);
        for (std::uint32_t i = 0; i < ch->PolylineCount(); ++i) {
          if (!ch->GetPolyline(place, static_cast<int>(i), outline, L)) continue;
          std::vector<CGePoint> pts;
          for (const CGeVertex* v = outline.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
          // Repeating the first point puts the closing side into the point list itself.
          if (outline.IsClosed() && !pts.empty()) pts.push_back(pts.front());
          out.glyphs.push_back(std::move(pts));
        }
      }
      total += ch->advance;
      unused = ch->advance - ch->width;
    }
    pen += H * ch->advance;
  }
  const double w = (total - unused) * H;
  const double x0 = std::min(0.0, w), x1 = std::max(0.0, w);
  const double y0 = std::min(0.0, H), y1 = std::max(0.0, H);
  // At this detail one rectangle stands for the whole text. The placeholder mark later keeps
  // AddGlyphs from filling it.
  if (L == 0) {
    out.glyphs.clear();
    out.glyphs.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
    out.placeholder = true;
  }
  const double cx = (x0 + x1) / 2;
  double cy = (y0 + y1) / 2;
  if (st.textVertical == 1) {
    // Moves the reference point below the text, so that the text sits above the point at instead
    // of being centred on it. A negative gap, which asks for a frame, lifts it by another half
    // gap.
    cy = y0 - g;
    if (st.textGap < 0.0) cy -= g / 2;
  }
  // With a width of 10, height 2.5 and gap 0.5, centred text gets limits of -5.5 to 5.5 and -1.75
  // to 1.75, and a frame width of 11. In the raised position the vertical limits become 0 and 3.5.
  out.xa = x0 - cx - g;
  out.ya = y0 - cy - g;
  out.xb = x1 - cx + g;
  out.yb = y1 - cy + g;
  out.frameWidth = (x1 - x0) + 2 * g;
  // Text reads from the left or from below.
  if (angle != 0.0 && !(angle > 0.0 && angle < 1.5717963267948964) &&
      !(angle > 4.71338898038469 && angle < 6.282185307179586))
    angle += M_PI;
  // The turned angle is stored, so the box and the glyphs rotate together. For example, 2.0 lies
  // in neither range and becomes about 5.14, while 1.0 is kept.
  out.angle = angle;
  out.at = at;
  const double c = std::cos(angle), s = std::sin(angle);
  for (auto& pts : out.glyphs)
    for (CGePoint& p : pts) {
      const double x = p.x - cx, y = p.y - cy;
      p = {at.x + x * c - y * s, at.y + x * s + y * c};
    }
}

// ---- Drawing steps ---------------------------------------------------------------------------------

bool GxDbDim::ArrowsOutside() const {
  if (!style_) return false;
  double s1 = 0, l1 = 0, s2 = 0, l2 = 0;
  style_->GetArrowExtents(0, s1, l1);
  style_->GetArrowExtents(1, s2, l2);
  // The arrows need 15 percent more room than their summed lengths: two of length 3 go outside
  // when the measurement is below 6.9.
  return (l1 + l2) * 1.15 > measurement_;
}

void GxDbDim::AddDefPoint(GxPaintBuf& buf, const CGePoint& p) const { buf.AddRun(&p, 1, 0); }

void GxDbDim::AddExtensionLine(GxPaintBuf& buf, const CGePoint& p, const CGePoint& q) const {
  const double len = p.DistanceTo(q);
  // Written as a negation so that a NaN length is refused too; a zero length would leave no
  // direction to divide by.
  if (!(len > 0.0) || !style_) return;
  const CGePoint u{(q.x - p.x) / len, (q.y - p.y) / len};
  const double off = style_->overallScale * style_->extOffset, beyond = style_->overallScale * style_->extBeyond;
  // The line starts a little away from p and runs past q. From (0,0) to (0,10) with offset 1,
  // overrun 2 and scale 1, it is drawn from (0,1) to (0,12).
  const CGePoint pts[2] = {{p.x + u.x * off, p.y + u.y * off}, {q.x + u.x * beyond, q.y + u.y * beyond}};
  buf.AddRun(pts, 2, 0);
}

void GxDbDim::AddClippedLine(GxPaintBuf& buf, const CGePoint& s, const CGePoint& e, const GxDimTextBlock& text) const {
  const double inset = style_ ? std::fabs(style_->overallScale * style_->textGap) * 0.003 : 0.0;
  CGePoint corner[4];
  text.Corners(corner, inset);
  std::vector<CGePoint> cuts;
  for (int i = 0; i < 4 && cuts.size() < kMaxCuts; ++i) {
    CGePoint x;
    if (!SegmentCut(s, e, corner[i], corner[(i + 1) % 4], x)) continue;
    if (!cuts.empty() && std::fabs(x.x - cuts.back().x) <= kPointTolerance &&
        std::fabs(x.y - cuts.back().y) <= kPointTolerance)
      continue;
    cuts.push_back(x);
  }
  if (cuts.empty()) {
    const CGePoint pts[2] = {s, e};
    buf.AddRun(pts, 2, 0);
  } else if (cuts.size() == 1) {
    // With a single crossing one end lies in the text box, so only the piece from the outer end to
    // the cut is drawn.
    const CGePoint pts[2] = {text.Outside(s) ? s : cuts[0], text.Outside(s) ? cuts[0] : e};
    buf.AddRun(pts, 2, 0);
  } else {
    // The edges are tested in box order, not along the line, so the cuts are sorted by distance
    // from s. The stretch between them is left open for the text.
    const bool firstNearer = s.DistanceTo(cuts[0]) < s.DistanceTo(cuts[1]);
    const CGePoint& n = firstNearer ? cuts[0] : cuts[1];
    const CGePoint& f = firstNearer ? cuts[1] : cuts[0];
    const CGePoint a[2] = {s, n}, b[2] = {f, e};
    buf.AddRun(a, 2, 0);
    buf.AddRun(b, 2, 0);
  }
}

void GxDbDim::AddArrowhead(GxPaintBuf& buf, int which, const CGePoint& tip, double angle) const {
  if (!style_) return;
  // GetArrowShape writes into this array without being told its size, so a shape may have at most
  // 36 points.
  CGePoint pts[36];
  int count = 0;
  bool filled = false;
  if (!style_->GetArrowShape(which, tip, angle, pts, count, filled) || count <= 0) return;
  // 22 is 16 + 2 + 4, the same bits AddGlyphs uses for filling: this one run is both the first and
  // the last of its fill.
  buf.AddRun(pts, count, filled ? 22 : 0);
}

void GxDbDim::AddTextFrame(GxPaintBuf& buf, const GxDimTextBlock& text) const {
  // The sign of textGap is the frame switch, while BuildTextBlock uses its absolute value as the
  // distance.
  if (!style_ || !(style_->textGap < 0.0)) return;
  CGePoint corner[4];
  text.Corners(corner);
  buf.AddRun(corner, 4, 1);
}

void GxDbDim::AddGlyphs(GxPaintBuf& buf, const GxDimTextBlock& text) const {
  const auto* ts = style_ ? static_cast<const GxDbTextStyle*>(style_->textStyle) : nullptr;
  const bool filled = !text.placeholder && ts && ts->filledGlyphs;
  for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
    const auto& pts = text.glyphs[i];
    if (pts.size() < 2) continue;
    std::uint8_t f = text.placeholder ? 1 : 0;
    if (filled) {
      // Bit 2 marks the first outline and bit 4 the last, so the outlines of the whole text form
      // one group. Three drawn outlines get 19, 17 and 21.
      f = 17;
      if (i == 0) f |= 2;
      if (i + 1 == text.glyphs.size()) f |= 4;
    }
    buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), f);
  }
}

// ---- Common properties --------------------------------------------------------------------------------

int GxDbDim::GetDimProp(int id, GxPropValue& v) const {
  switch (id) {
    case kPropStyle:
      v.type = kPropTypeInt64;
      v.i64 = style_ ? style_->Id() : 0;
      v.s = style_ ? style_->Name() : std::u16string();
      return 1;
    case kPropMeasurement: {
      v.type = kPropTypeDouble;
      v.d = measurement_;
      const GxDrawing* d = Drawing();
      v.s = FormatDouble(measurement_, d ? d->linearPrec : 4, true, true);
      return 1;
    }
    case kPropText: v = GxPropValue::Str(userText_.substr(0, 7999)); return 1;
    default: return 0;
  }
}

// Returns 1 when the property is handled, 0 when the value is refused and -1 when the id is not
// one of the shared ones. The measurement cannot be set.
int GxDbDim::SetDimProp(int id, const GxPropValue& v) {
  switch (id) {
    case kPropStyle:
      if (v.type == kPropTypeStr) return SetDimStyleByName(v.s) ? 1 : 0;
      if (v.type == kPropTypeInt64) {
        GxDrawing* d = Drawing();
        if (auto* s = d ? dynamic_cast<GxDbDimStyle*>(d->DimStyles().FindById(v.i64)) : nullptr) SetDimStyle(s);
      }
      return 1;
    case kPropMeasurement: return 0;
    case kPropText:
      if (v.type != kPropTypeStr) return 0;
      SetText(v.s);
      return 1;
    default: return -1;
  }
}

bool GxDbDim::DimPropToText(int id, std::u16string& out) const {
  switch (id) {
    case kPropStyle: out = CQvStr::Format("%lld", static_cast<long long>(style_ ? style_->Id() : 0)); return true;
    case kPropMeasurement: out = FormatLengthOf(*this, measurement_); return true;
    case kPropText: out = userText_.substr(0, 7999); return true;
    default: return false;
  }
}

int GxDbDim::DimPropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kPropStyle: return SetDimStyleById(LeadingInteger(text)) ? 1 : 0;
    case kPropMeasurement: return 0;
    case kPropText: SetText(text); return 1;
    default: return -1;
  }
}

// ---- Records and rows shared by the kinds -----------------------------------------------------

bool GxDbDim::LoadDimStyle(CQvStream& s) {
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  GxDrawing* d = Drawing();
  style_ = d && !s.HasError() ? dynamic_cast<GxDbDimStyle*>(d->DimStyles().FindById(styleId)) : nullptr;
  // A record naming a style the drawing lacks fails the load, so the dimension styles have to be
  // in the drawing before its dimensions are read.
  if (!style_) s.SetError();
  return style_ != nullptr;
}

bool GxDbDim::LoadText(CQvStream& s, std::size_t maxLength, std::u16string& out) {
  std::uint16_t count = 0;
  s.ReadUInt16(count);
  // The count is checked before any memory is taken, and a failure also marks the stream.
  if (s.HasError() || count > maxLength) {
    s.SetError();
    return false;
  }
  out.assign(count, u'\0');
  if (count > 0 && !s.Read(out.data(), count * sizeof(char16_t))) {
    s.SetError();
    out.clear();
    return false;
  }
  return true;
}

bool GxDbDim::LoadUserText(CQvStream& s) {
  std::u16string text;
  if (!LoadText(s, kMaxStoredText, text)) return false;
  // Loading is not an edit, so undo and events are off while SetText runs. Going through SetText
  // also converts any %%c in the record.
  UndoSuspend quiet(Drawing());
  EventsOff off;
  SetText(text);
  return true;
}

bool GxDbDim::GetRowInfo(int row, GxPropRowInfo& out) const {
  int count = 0;
  const GxPropRowDef* table = RowTable(count);
  if (!table || !FillPropRowInfo(table, count, row, out)) return false;
  const bool leader = kind == gx::kTypeLeader;
  // Only the style row needs more than the table supplies: its choices are the ids of the
  // drawing's styles, at most 2000 of them.
  if (out.id == (leader ? 6202 : kPropStyle)) {
    if (GxDrawing* d = Drawing()) {
      std::vector<const GxDbTableRecord*> styles;
      for (const GxDbTableRecord* r = d->DimStyles().First(); r && styles.size() < 2000; r = GxDbSymbolTable::NextOf(r))
        styles.push_back(r);
      // The leader lists its styles in table order, the dimensions by name.
      if (!leader)
        std::stable_sort(styles.begin(), styles.end(), [](const GxDbTableRecord* a, const GxDbTableRecord* b) {
          return CQvStr::CompareNoCase(a->Name(), b->Name()) < 0;
        });
      for (const GxDbTableRecord* r : styles) out.values.push_back(r->Id());
    }
  }
  return true;
}

double GxDbDim::StoreStrokeExtents(const CGePoint& fallback) {
  // The buffer is shared by the whole engine and emptied here before and after use, so this must
  // not run while another drawing is still being collected in it.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  Tessellate(buf);
  GxExtents box;
  const bool any = buf.GetExtents(box);
  buf.Reset();
  // Without strokes the extents shrink to the fallback point, so the entity still has a position.
  if (!any) box = {fallback.x, fallback.y, fallback.x, fallback.y};
  return StoreExtents(*this, box);
}

bool GxDbDim::HitStrokes(const GxExtents& rect, bool crossing) {
  // A rectangle around the whole extents is a hit in either mode. Anything less counts only for a
  // crossing pick, and the cheap overlap test comes before the strokes are built. The stored
  // extents must therefore be current.
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  // GlyphDetail passes 1 through unchanged, so the glyphs are tested as real outlines and not as a
  // placeholder box.
  buf.detail = 1;
  Tessellate(buf);
  const bool hit = buf.pointCount > 0 && buf.CrossesRect(rect);
  buf.Reset();
  return hit;
}
