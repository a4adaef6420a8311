/*
 * Implements a multi-line text entity: its setters, file record, geometry snapshot, placement,
 * drawing, hit test, grips and transforms. The text body lays characters out around an origin,
 * unrotated, and CharToDrawing turns them by the cached cosine and sine and moves them to the
 * insertion point. A change sets kEntChanged; drawing and hit tests then lay out on demand, while
 * UpdateExtents lays out, measures the drawn strokes and clears the mark. Whatever changes the
 * rotation must refresh the cached cosine and sine as well, or the glyphs land at the old angle.
 */
#include "engine/text/mtext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/text/char_hit.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_line_edit.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_stream.h"

namespace {

// How far along the text Mirror sets its second point. Only the direction between the two points
// is used, so the length does not show in the result.
constexpr double kMirrorReach = 100.0;

enum MTextPropId : int {
  kMStyle = 5451,
  kMText = 5452,
  kMAlign = 5454,
  kMPosX = 5455,
  kMPosY = 5456,
  kMHeight = 5458,
  kMWidth = 5459,
  kMRotation = 5460,
  kMOblique = 5461,
  kMWrap = 5464,
  kMLineSpacing = 5465,
  kMCharSpacing = 5466,
  kMMirror = 5467,
};

// Control characters are skipped before the limit is tested, so they do not use up any of it.
std::u16string WithoutControlsUpTo(std::u16string_view text, std::size_t limit) {
  std::u16string out;
  for (char16_t c : text) {
    if (c < 32) continue;
    if (out.size() >= limit) break;
    out.push_back(c);
  }
  return out;
}

}  // namespace

GxDbMText::GxDbMText(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeMText) {}

GxDbMText::~GxDbMText() = default;

// Needed after each direct change of rotation_. CloneTo and SetGeom do without it because they
// copy the cosine and sine along with the angle.
void GxDbMText::UpdateRotationCache() {
  cos_ = std::cos(rotation_);
  sin_ = std::sin(rotation_);
}

// ---- Setters ----------------------------------------------------------------------------------

bool GxDbMText::SetTextStyle(GxDbTextStyle* style) {
  // Null is refused, while the style already in use counts as success without a mark or a report.
  if (!style || style == style_) return style != nullptr;
  const std::int64_t oldId = style_ ? style_->Id() : 0;
  style_ = style;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, kMStyle, oldId, style->Id());
  return true;
}

bool GxDbMText::SetStyleByName(std::u16string_view name) {
  GxDbTextStyle* s = gx::text::TextStyleByName(*this, name);
  return s && SetTextStyle(s);
}

bool GxDbMText::SetStyleById(std::uint64_t serial) {
  GxDbTextStyle* s = gx::text::TextStyleBySerial(*this, serial);
  return s && SetTextStyle(s);
}

bool GxDbMText::SetText(std::u16string_view text) {
  // Kept within what the file record reads back.
  const std::u16string kept = WithoutControlsUpTo(text, kMaxStoredText);
  if (kept != Text()) {
    if (!ReportsSuspended()) {
      // The old text is copied only when a report will need it, and before the body replaces it.
      const std::u16string old = Text();
      GxMText::SetText(kept);
      NotifyEntPropStr(Drawing(), this, kMText, old, Text());
    } else {
      GxMText::SetText(kept);
    }
  }
  // Set even for an unchanged text, so that the next use lays it out again.
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbMText::SetAlign(int code) {
  // The code is column plus three times the row: the columns are left, centre and right, and the
  // rows run from the bottom edge up. Code 5 is therefore the right column in the middle row.
  if (code < 0 || code > 8) return false;
  const int old = align_;
  if (old == code) return true;
  GxMText::SetAlign(code);
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, kMAlign, old, code);
  return true;
}

namespace {
// Stores a checked double setting of the body and reports it.
template <class Set>
bool StoreBodyDouble(GxDbEntity& e, double& field, double value, int id, Set&& accept) {
  // The field is a reference to the body's own member, which the accept call overwrites, so the
  // old value has to be saved first.
  const double old = field;
  if (!accept(value)) return false;
  // Looks at what was stored and not at what was asked for. A value that leaves the field as it
  // was is neither marked nor reported.
  if (field == old) return true;
  e.flags |= gx::kEntChanged;
  ReportDouble(&e, id, old, field);
  return true;
}
}  // namespace

bool GxDbMText::SetCharHeight(double h) {
  return StoreBodyDouble(*this, height_, h, kMHeight, [this](double v) { return GxMText::SetHeight(v); });
}

bool GxDbMText::SetPosition(const CGePoint& p) {
  // Refused before anything is stored, so a bad point leaves both coordinates alone. Move goes
  // through here and gets the same check.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  const CGePoint old = insertion_;
  insertion_ = p;
  if (old.x != p.x) ReportDouble(this, kMPosX, old.x, p.x);
  if (old.y != p.y) ReportDouble(this, kMPosY, old.y, p.y);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbMText::SetWidthFactor(double f) {
  return StoreBodyDouble(*this, widthFactor_, f, kMWidth, [this](double v) { return GxMText::SetWidthFactor(v); });
}

bool GxDbMText::SetRotation(double angle) {
  if (!std::isfinite(angle)) return false;
  const bool ok = StoreBodyDouble(*this, rotation_, angle, kMRotation, [this](double v) {
    GxMText::SetRotation(v);
    return true;
  });
  // Runs after the new angle is stored, since CharToDrawing places the glyphs with the cached
  // cosine and sine and not with the angle.
  UpdateRotationCache();
  flags |= gx::kEntChanged;
  return ok;
}

bool GxDbMText::SetOblique(double angle) {
  return StoreBodyDouble(*this, oblique_, angle, kMOblique, [this](double v) { return GxMText::SetOblique(v); });
}

bool GxDbMText::SetWrapWidth(double w) {
  return StoreBodyDouble(*this, wrapWidth_, w, kMWrap, [this](double v) { return GxMText::SetWrapWidth(v); });
}

bool GxDbMText::SetLineSpacing(double s) {
  return StoreBodyDouble(*this, lineSpacing_, s, kMLineSpacing,
                         [this](double v) { return GxMText::SetLineSpacing(v); });
}

bool GxDbMText::SetLineSpacingDistance(double d) {
  // Guards the division below; the negated form also stops NaN.
  if (!(height_ > 0.0)) return false;
  // Turns a distance into the factor the body stores, where 0.6 stands for one text height. At a
  // height of 2.5, a distance of 5 gives 5 / 2.5 * 0.6 = 1.2.
  return SetLineSpacing(d / height_ * 0.6);
}

bool GxDbMText::SetCharSpacing(double c) {
  return StoreBodyDouble(*this, charSpacing_, c, kMCharSpacing,
                         [this](double v) { return GxMText::SetCharSpacing(v); });
}

bool GxDbMText::SetMirror(bool on) {
  const bool old = IsMirrored();
  if (old == on) return true;
  GxMText::SetMirror(on);
  flags |= gx::kEntChanged;
  ReportBool(this, kMMirror, old, on);
  return true;
}

// ---- File record ---------------------------------------------------------------------------------

bool GxDbMText::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // The order of the writes is the record format, and LoadData has to read the same sequence.
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteDouble(insertion_.x);
  s.WriteDouble(insertion_.y);
  s.WriteDouble(height_);
  s.WriteDouble(rotation_);
  s.WriteInt8(static_cast<std::int8_t>(align_));
  s.WriteInt8(static_cast<std::int8_t>(mirrored_));
  s.WriteDouble(wrapWidth_);
  s.WriteDouble(lineSpacing_);
  s.WriteDouble(charSpacing_);
  s.WriteDouble(widthFactor_);
  s.WriteDouble(oblique_);
  s.WriteString(Text());
  return !s.HasError();
}

bool GxDbMText::LoadData(CQvStream& s) {
  // Cleared first, so an early failure leaves zeros and not the values of an earlier state.
  height_ = rotation_ = widthFactor_ = oblique_ = wrapWidth_ = lineSpacing_ = charSpacing_ = 0.0;
  align_ = mirrored_ = 0;
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  style_ = TextStyleById(Drawing(), styleId);
  // A text whose style is not found in the drawing fails to load, and the stream is marked as
  // failed too.
  if (!style_) {
    s.SetError();
    return false;
  }
  // Records before version 41 carry three more doubles here. They are passed over so that the
  // insertion point is read from the right place.
  if (v < 41) s.Skip(3 * sizeof(double));
  s.ReadDouble(insertion_.x);
  s.ReadDouble(insertion_.y);
  if (v < 54) s.ReadDouble(z);
  s.ReadDouble(height_);
  s.ReadDouble(rotation_);
  std::int8_t align = 0, mirrored = 0;
  s.ReadInt8(align);
  s.ReadInt8(mirrored);
  align_ = static_cast<std::uint8_t>(align);
  mirrored_ = static_cast<std::uint8_t>(mirrored);
  s.ReadDouble(wrapWidth_);
  s.ReadDouble(lineSpacing_);
  s.ReadDouble(charSpacing_);
  // Records before version 55 have neither field. The width factor then becomes 1 and not the 0
  // set above, which would leave the glyphs without width.
  if (v >= 55) {
    s.ReadDouble(widthFactor_);
    s.ReadDouble(oblique_);
  } else {
    widthFactor_ = 1.0;
    oblique_ = 0.0;
  }
  std::u16string text;
  if (!s.HasError()) {
    // One element more than the longest text, for the terminator at which the assignment from the
    // buffer stops.
    std::vector<char16_t> buffer(kMaxStoredText + 1);
    if (s.ReadString(buffer.data(), buffer.size())) text = buffer.data();
  }
  GxMText::SetText(text);
  UpdateRotationCache();
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbMText::CloneTo(GxDbBlock* target) const {
  auto* c = static_cast<GxDbMText*>(target->AppendEntity(std::make_unique<GxDbMText>(target)));
  if (!c) return nullptr;
  // Still the style of the source's drawing; for a clone in another drawing, BindRefs has to
  // replace it.
  c->style_ = style_;
  c->insertion_ = insertion_;
  c->height_ = height_;
  c->rotation_ = rotation_;
  c->widthFactor_ = widthFactor_;
  c->oblique_ = oblique_;
  c->align_ = align_;
  c->mirrored_ = mirrored_;
  c->wrapWidth_ = wrapWidth_;
  c->lineSpacing_ = lineSpacing_;
  c->charSpacing_ = charSpacing_;
  c->cos_ = cos_;
  c->sin_ = sin_;
  c->GxMText::SetText(Text());
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbMText::BindRefs(GxDrawing* source) {
  flags |= gx::kEntChanged;
  return gx::text::RebindTextStyle(style_, source, Drawing());
}

// ---- Geometry record -------------------------------------------------------------------------------

bool GxDbMText::GetGeom(void* buffer) const {
  auto* b = static_cast<std::uint8_t*>(buffer);
  std::size_t at = PutGeomDoubles(b, {insertion_.x, insertion_.y, height_, rotation_, widthFactor_, oblique_});
  // Two single bytes sit between the doubles, so the second group starts at byte 50, which is
  // where ReportChanges looks for the wrap width.
  b[at++] = align_;
  b[at++] = mirrored_;
  PutGeomDoubles(b + at, {wrapWidth_, lineSpacing_, charSpacing_, cos_, sin_});
  return true;
}

bool GxDbMText::SetGeom(const void* buffer) {
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = TakeGeomDoubles(b, {&insertion_.x, &insertion_.y, &height_, &rotation_, &widthFactor_, &oblique_});
  align_ = b[at++];
  mirrored_ = b[at++];
  // The cosine and sine are taken from the record and not worked out again, so they have to belong
  // to the angle in the same record.
  TakeGeomDoubles(b + at, {&wrapWidth_, &lineSpacing_, &charSpacing_, &cos_, &sin_});
  flags |= gx::kEntChanged;
  return true;
}

// ---- Placement ---------------------------------------------------------------------------------------

CGePoint GxDbMText::CharToDrawing(const GxMTextChar& c, bool rightEnd) const {
  // Mirrored text runs towards negative x, so the far end is the position minus the width: a
  // character at 4 with a width of 2 ends at 2.
  const double x = rightEnd ? c.x + (IsMirrored() ? -c.width : c.width) : c.x;
  const double y = c.y + c.stackOffset;
  return {x * cos_ - y * sin_ + insertion_.x, x * sin_ + y * cos_ + insertion_.y};
}

bool GxDbMText::GetFrameCorners(CGePoint out[4]) const {
  const double w = wrapWidth_;
  // Without a wrap width the text has no frame and so no corner grips. The alignment is tested as
  // well, because LoadData and SetGeom store that byte as they find it.
  if (!(w > 0.0) || align_ > 8) return false;
  const double h = BlockHeight();
  const double X = insertion_.x, Y = insertion_.y;
  const int col = align_ % 3, row = align_ / 3;
  // Finds the corner with the smallest x and y from the alignment. For a frame 10 wide and 4 high
  // with code 5, it is (X - 10, Y - 2).
  const double x0 = col == 0 ? X : col == 1 ? X - w / 2 : X - w;
  const double y0 = row == 0 ? Y : row == 1 ? Y - h / 2 : Y - h;
  out[0] = {x0, y0};
  out[1] = {x0, y0 + h};
  out[2] = {x0 + w, y0 + h};
  out[3] = {x0 + w, y0};
  for (int i = 0; i < 4; ++i) {
    // The reflection belongs to the unrotated frame, so it must come before the rotation.
    if (IsMirrored()) out[i].x = 2 * X - out[i].x;
    if (rotation_ != 0.0) RotatePoint(out[i], insertion_, rotation_);
  }
  return true;
}

// ---- Drawing ------------------------------------------------------------------------------------------

void GxDbMText::EnsureLayout() const {
  // The mark stays set, because the extents are still out of date; UpdateExtents is what clears
  // it. Until then each call lays the text out again.
  if (flags & gx::kEntChanged) const_cast<GxDbMText*>(this)->Layout();
}

bool GxDbMText::PaintCharAt(int i, GxPaintBuf& buf, GxPaintSubBuf* sub, int detail, int runFlags) const {
  const GxMTextChar& c = Chars()[static_cast<std::size_t>(i)];
  // Lines go to the sub-buffer if the caller gave one and straight to the paint buffer otherwise,
  // like the glyphs below.
  auto segment = [&](const CGePoint& a, const CGePoint& b) {
    if (sub) {
      const CGePoint pts[2] = {a, b};
      GxPaintBuf::AddSubRun(*sub, pts, 2, 0);
    } else {
      buf.AddSegment(a, b);
    }
  };
  if (c.code == GxMTextChar::kBar) {
    segment(CharToDrawing(c), CharToDrawing(c, true));
    return true;
  }
  if (c.code < 32) return true;
  const CGePoint at = CharToDrawing(c);
  const CQvFontChar* rec = c.font ? c.font->GetChar(c.code, true) : nullptr;
  // A space has no strokes to draw but still passes on to the lines below, so an underline runs on
  // between words.
  if (rec && c.code != u' ') {
    CQvGlyphPlace place;
    place.Set(at, c.height, c.widthFactor, rotation_, c.oblique, false, IsMirrored(), 0.0);
    if (detail == kDetailBox) {
      CGePolyline box;
      if (rec->GetPolyline(place, 0, box, 0)) {
        std::vector<CGePoint> pts;
        for (const CGeVertex* v = box.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
        if (sub) GxPaintBuf::AddSubRun(*sub, pts.data(), static_cast<std::int32_t>(pts.size()), 1);
        else buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), 1);
      }
    } else {
      rec->Paint(place, buf, sub, runFlags, detail);
    }
  }
  if (c.flags & (GxMTextChar::kOverline | GxMTextChar::kUnderline)) {
    // The length comes from the glyph's advance, so a character without a glyph gets a line of no
    // length. The sign turns it round for mirrored text.
    const double length = c.height * c.widthFactor * (rec ? rec->advance : 0.0) * (IsMirrored() ? -1.0 : 1.0);
    auto line = [&](double rise) {
      // Moves the start at right angles to the text direction, so the line keeps its distance at
      // any rotation. For a height of 10, the overline lies 12 above the character's position and
      // the underline 2 below it.
      const CGePoint a{at.x - rise * sin_, at.y + rise * cos_};
      segment(a, {a.x + length * cos_, a.y + length * sin_});
    };
    if (c.flags & GxMTextChar::kOverline) line(1.2 * c.height);
    if (c.flags & GxMTextChar::kUnderline) line(-0.2 * c.height);
  }
  return true;
}

bool GxDbMText::PaintChar(int i, GxPaintBuf& buf, GxPaintSubBuf* sub, int& color) const {
  if (i < 0 || static_cast<std::size_t>(i) >= Chars().size()) return false;
  const GxMTextChar& c = Chars()[static_cast<std::size_t>(i)];
  // A character with a font but no height is refused, except in mode 1. The colour is left unset
  // whenever false is returned.
  if (buf.mode != 1 && c.font && !(c.height > 0.0f)) return false;
  double size = 0.0;
  const double h = c.font ? c.height : GetHeight(false);
  // Each character's own font says whether its glyphs are curved (a \F switch
  // can change the face inside the style's).
  const bool curved = c.font && (c.font->trueType || c.font->pointFlags);
  const int detail = TextGlyphDetailCurved(*this, curved, h, buf, &size);
  int runFlags = curved ? 17 : 0;
  // At small sizes these bits are dropped, which turns the 17 of a curved font into 1.
  if (size <= 14) runFlags &= ~(2 | 4 | 16);
  PaintCharAt(i, buf, sub, detail, runFlags);
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  color = c.color;
  return true;
}

bool GxDbMText::TessellatePiece(int i, GxPaintBuf& buf, int& colorIndex) const {
  // Comes before the index check, because a new layout can change the number of characters.
  EnsureLayout();
  if (i < 0 || static_cast<std::size_t>(i) >= Chars().size()) return false;
  PaintChar(i, buf, nullptr, colorIndex);
  return true;
}

void GxDbMText::Tessellate(GxPaintBuf& buf) const {
  EnsureLayout();
  if (Chars().empty()) return;
  double size = 0.0;
  const int detail = TextGlyphDetail(*this, style_, GetHeight(false), buf, &size);
  int runFlags = TextGlyphRunFlags(*this, style_);
  if (size <= 14) runFlags &= ~(2 | 4 | 16);
  buf.ownOutline = 1;
  const int n = std::min<int>(static_cast<int>(Chars().size()), kMaxDrawn);
  int total = 0;
  double lastHeight = GetHeight(false);
  for (int i = 0; i < n; ++i) {
    // Each character takes a sub-buffer, even one that charIndex leaves undrawn. When no more are
    // to be had, the rest of the text is not drawn.
    GxPaintSubBuf* sub = buf.UseSubBuf();
    if (!sub) break;
    const GxMTextChar& c = Chars()[static_cast<std::size_t>(i)];
    if (buf.charIndex < 0 || buf.charIndex == i) {
      if (c.code == GxMTextChar::kBar && style_ && style_->fillOption && style_->filledGlyphs) {
        // A filled text draws its fraction bars as thick as its strokes look.
        const CGePoint a = CharToDrawing(c), b = CharToDrawing(c, true);
        GxPaintBuf one;
        one.Reset();
        // The thickness follows the last character that had a font: after one of height 3 the bar
        // is 0.2 thick.
        one.AddWideSegment(a, b, lastHeight / 15);
        GxPaintBuf::AddSubRun(*sub, one.points.data(), one.pointCount, one.runCount > 0 ? one.runs[0].flags : 1);
      } else {
        PaintCharAt(i, buf, sub, detail, runFlags);
      }
    }
    // Updated after the drawing, so a bar is measured by the text before it.
    if (c.font) lastHeight = c.height;
    total += sub->runCount;
  }
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = total;
}

double GxDbMText::UpdateExtents() {
  // Cleared before the drawing below, or EnsureLayout would lay the text out a second time.
  flags &= ~gx::kEntChanged;
  Layout();
  if (style_ && style_->filledGlyphs && !style_->fillOption) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~gx::kEntClosed;
  }
  // This buffer is shared across the engine, so it is reset before use and again once the box has
  // been read.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  Tessellate(buf);
  GxExtents box;
  const bool any = buf.GetExtents(box);
  buf.Reset();
  flags &= ~gx::kEntChanged;
  // If nothing was drawn, as with an empty text, the former extents stay and their diagonal is
  // returned: a box of 3 by 4 gives 5.
  if (!any) return std::hypot(extents.xMax - extents.xMin, extents.yMax - extents.yMin);
  return StoreExtents(*this, box);
}

bool GxDbMText::HitTest(const GxExtents& rect, bool crossing, bool fill) {
  // Full containment is a hit in either mode. Beyond that, only a crossing selection whose
  // rectangle overlaps the extents goes on to the characters.
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  EnsureLayout();
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  const CGePoint centre{(rect.xMin + rect.xMax) / 2, (rect.yMin + rect.yMax) / 2};
  bool hit = false;
  for (int i = 0; i < static_cast<int>(Chars().size()) && !hit; ++i) {
    int color = 0;
    buf.Reset();
    if (!fill) {
      buf.detail = 1;
      PaintChar(i, buf, nullptr, color);
      hit = buf.CrossesRect(rect);
      continue;
    }
    // With the fill flag the character's box picks it first; only then are its
    // strokes drawn as the view shows them.
    buf.mode = 1;
    PaintChar(i, buf, nullptr, color);
    const bool inBox = buf.ContainsPoint(centre) != 0 || buf.CrossesRect(rect);
    // Removes the box strokes of the first step, which would otherwise be tested again together
    // with the real ones.
    buf.Reset();
    if (!inBox) continue;
    gx::text::UseViewDetail(buf);
    PaintChar(i, buf, nullptr, color);
    hit = buf.CrossesRect(rect);
  }
  buf.Reset();
  return hit;
}

// ---- Grips --------------------------------------------------------------------------------------------

bool GxDbMText::GetGrip(int key, GxGrip& grip) const {
  // Keys 0 and 1 share the insertion point: the first moves the text and the second turns it. Keys
  // 2 to 5 are the frame corners in the order of GetFrameCorners.
  if (key == 0 || key == 1) {
    SetPointGrip(*this, key, insertion_, grip);
    if (key == 1) {
      grip.kind = 1;
      grip.angle = rotation_;
    }
    return true;
  }
  CGePoint corners[4];
  if (key < 2 || key > 5 || !GetFrameCorners(corners)) return false;
  SetPointGrip(*this, key, corners[key - 2], grip);
  return true;
}

bool GxDbMText::PutGrip(int key, const CGePoint& p, double angle, int) {
  if (key == 0) return SetPosition(p);
  if (key == 1) return SetRotation(angle);
  if (key < 2 || key > 5 || !(wrapWidth_ > 0.0)) return false;
  CGePoint local = p;
  // Turning the point back by the text angle makes its x distance from the insertion point the
  // width, whatever the rotation. The absolute value covers mirrored text, whose frame lies on the
  // other side.
  RotatePoint(local, insertion_, -rotation_);
  const double d = std::abs(local.x - insertion_.x);
  const int col = align_ % 3;
  const bool leftSide = key <= 3;
  // A centred frame grows on both sides: dragging a corner to 4 from the insertion point makes it
  // 8 wide.
  if (col == 1) return SetWrapWidth(2 * d);
  // Only the corners away from the aligned edge change the width. Those on the edge through the
  // insertion point are refused.
  if ((leftSide && col == 2) || (!leftSide && col == 0)) return SetWrapWidth(d);
  return false;
}

// ---- Transforms ---------------------------------------------------------------------------------------

void GxDbMText::ReportChanges(const std::uint8_t* oldGeom) {
  flags |= gx::kEntChanged;
  if (ReportsSuspended()) return;
  double old[6];
  std::memcpy(old, oldGeom, sizeof old);
  double oldWrap = 0.0;
  // Byte 50 follows six doubles and two single bytes, as GetGeom writes them. It is not aligned
  // for a double, hence the copy.
  std::memcpy(&oldWrap, oldGeom + 6 * 8 + 2, sizeof oldWrap);
  ReportDouble(this, kMPosX, old[0], insertion_.x);
  ReportDouble(this, kMPosY, old[1], insertion_.y);
  ReportDouble(this, kMHeight, old[2], height_);
  ReportDouble(this, kMWrap, oldWrap, wrapWidth_);
  ReportDouble(this, kMRotation, old[3], rotation_);
}

void GxDbMText::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  SetPosition({insertion_.x + v.x, insertion_.y + v.y});
}

void GxDbMText::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  insertion_ = {base.x + (insertion_.x - base.x) * sx, base.y + (insertion_.y - base.y) * sy};
  // Height and wrap width can take only one factor, so for unequal ones the smaller size counts: 3
  // and -2 give 2. The insertion point still follows both signed factors.
  const double f = std::abs(sx) == std::abs(sy) ? std::abs(sx) : std::min(std::abs(sx), std::abs(sy));
  wrapWidth_ *= f;
  if (height_ > 0.0) height_ *= f;
  else height_ = f * (style_ ? style_->height : 1.0);
  ReportChanges(old);
}

void GxDbMText::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  RotatePoint(insertion_, centre, angle);
  rotation_ = NormalizeAngle(rotation_ + angle);
  UpdateRotationCache();
  ReportChanges(old);
}

void GxDbMText::Mirror(const CGePoint& p1, const CGePoint& p2) {
  std::uint8_t old[kGeomSize];
  GetGeom(old);
  // A second point along the text direction. Reflecting both points shows where the direction
  // goes, and this needs a current cosine and sine.
  CGePoint ahead{insertion_.x + kMirrorReach * cos_, insertion_.y + kMirrorReach * sin_};
  MirrorPointAboutLine(insertion_, p1, p2);
  MirrorPointAboutLine(ahead, p1, p2);
  // The reflected direction points backwards along the mirrored text.
  rotation_ = NormalizeAngle(insertion_.AngleTo(ahead) + M_PI);
  UpdateRotationCache();
  const bool was = IsMirrored();
  GxMText::SetMirror(!was);
  // Reported here because ReportChanges does not cover the mirror setting.
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, kMMirror, was, !was);
  ReportChanges(old);
}

// ---- Explode -----------------------------------------------------------------------------------------

int GxDbMText::Explode(GxDbBlock* target) {
  // Without a target the polylines go into the text's own block. The text itself is not removed
  // here.
  if (!target) target = Block();
  if (!target) return 0;
  // The loop reads the laid-out characters directly, so a pending change has to be worked in
  // first.
  if (flags & gx::kEntChanged) UpdateExtents();
  int made = 0;
  CGePolyline outline;
  for (const GxMTextChar& c : Chars()) {
    if (c.code <= 32 || !c.font) continue;
    const CQvFontChar* rec = c.font->GetChar(c.code, true);
    if (!rec || rec->GetPointCount() < 2) continue;
    CQvGlyphPlace place;
    place.Set(CharToDrawing(c), c.height, c.widthFactor, rotation_, c.oblique, false, IsMirrored(), 0.0);
    // Each contour of a glyph becomes a polyline of its own, so one letter can add several to the
    // returned count. Underlines and overlines are not turned into polylines.
    for (std::uint32_t i = 0; i < rec->PolylineCount(); ++i) {
      if (!rec->GetContour(place, static_cast<int>(i), outline) || outline.Count() < 2) continue;
      GxDbPolyline* p = BlockAddPolyline(target, 102, c.font->outline, nullptr);
      if (!p) continue;
      for (const CGeVertex* v = outline.First(); v; v = v->NextVertex())
        p->AddVertex(v->Point(), v->flags == 0 ? 1.0 : 0.0);
      CopyDerivedProps(*this, *p);
      p->flags &= ~(gx::kEntSelected | gx::kEntMarked);
      p->flags |= gx::kEntChanged;
      FinishPolyline(p);
      ++made;
    }
  }
  return made;
}

GxDbMText* BlockNewMText(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* t = static_cast<GxDbMText*>(block->AppendEntity(std::make_unique<GxDbMText>(block)));
  if (!t) return nullptr;
  // Held until the function returns, so that copying the style's values below is not recorded as
  // separate changes to a new text.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  // The style's values are copied into the text through the checked setters. Without a current
  // style the text is returned with the defaults of its body and no style.
  if (GxDbTextStyle* s = CurrentTextStyle(block->Drawing())) {
    t->SetTextStyle(s);
    t->SetCharHeight(s->height);
    t->SetWidthFactor(s->widthFactor);
    t->SetOblique(s->oblique);
    t->SetRotation(s->rotation);
    // Checked here first, so a style with another alignment value leaves the default one in place.
    if (s->alignment >= 0 && s->alignment <= 8) t->SetAlign(s->alignment);
    t->SetLineSpacing(s->lineSpacing);
    t->SetCharSpacing(s->charSpacing);
    t->SetMirror(s->flags & GxDbTextStyle::kBackward);
  }
  return t;
}
