/*
 * Implements an attribute definition: a single line of text in a block that carries a tag, a
 * prompt and a value. Its placement and sizes live in one GxTextLine, which the setters, grips and
 * transforms change, mostly through functions shared in gx::text. Changes are marked with
 * kEntChanged; EnsureLayout then derives the drawing origin and length, and UpdateExtents clears
 * the mark. Tessellate and UpdateExtents step through the characters in the same way, so the drawn
 * glyphs and the box stay together. A bound value can stand beside the definition's own value for
 * a time without replacing it in the record.
 */
#include "engine/text/attdef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_line_edit.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

// Limits both the tags collected and the numbers tried in SetDefaultTag.
constexpr int kMaxTagsSeen = 1000;

// Property ids of this entity. GetProp and SetProp pass ids below 5100 to the base entity, so ids
// added here must not be lower than that.
enum AttProp : int {
  kAFlags = 5501,
  kAStyle = 5502,
  kATag = 5503,
  kAPrompt = 5504,
  kAValue = 5505,
  kAAlign = 5506,
  kAPosX = 5507,
  kAPosY = 5508,
  kAHeight = 5510,
  kAWidth = 5511,
  kARotation = 5512,
  kAOblique = 5513,
  kAOriginX = 5514,
  kAOriginY = 5515,
  kAAlignX = 5516,
  kAAlignY = 5517,
  kAUpside = 5518,
  kABackward = 5519,
  kAInvisible = 5526,
  kALocked = 5527,
  kAMultiLine = 5528,
};

// Tells the shared line functions under which ids to report changes of this entity. The entries
// are matched by position, so their order must follow the members of GxTextLineIds.
constexpr GxTextLineIds kAttLineIds{kAStyle, kAAlign, kAHeight, kAPosX, kAPosY, kAWidth, kARotation,
                                    kAOblique, kAAlignX, kAAlignY, kAUpside, kABackward};

// The position in this table is the row number seen by GetPropRow and GetRowInfo. Rows with id 0
// are headings. The combined flags and the derived origin have ids but no row, so they are reached
// by id only.
const GxPropRowDef kAttRows[] = {
    {0, kPropTypeNone, u"PROP_ATT", 0, 0},
    {kATag, kPropTypeStr, u"PROP_ATT_TAG", kEditValue, 0},
    {kAPrompt, kPropTypeStr, u"PROP_ATT_PROMPT", kEditValue, 0},
    {kAValue, kPropTypeStr, u"PROP_ATT_VALUE", kEditValue, 0},
    {kAStyle, kPropTypeInt64, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kAAlign, kPropTypeInt, u"PROP_TEXT_ALIGN", kEditChoice, 0},
    {kAHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kARotation, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kAWidth, kPropTypeDouble, u"PROP_TEXT_W", kEditValue, 0},
    {kAOblique, kPropTypeDouble, u"PROP_TEXT_OBL", kEditValue, 0},
    {kAPosX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kAPosY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {kAAlignX, kPropTypeDouble, u"PROP_TEXT_ADX", kEditValue, 0},
    {kAAlignY, kPropTypeDouble, u"PROP_TEXT_ADY", kEditValue, 0},
    {0, kPropTypeNone, u"PROP_ATTMISC", 0, 0},
    {kAUpside, kPropTypeBool, u"PROP_TEXT_UPDOWN", kEditTwoState, 0},
    {kABackward, kPropTypeBool, u"PROP_TEXT_BACKWARD", kEditTwoState, 0},
    {kAInvisible, kPropTypeBool, u"PROP_ATT_INVIS", kEditTwoState, 0},
    {kAMultiLine, kPropTypeBool, u"PROP_ATT_MTEXT", kEditTwoState, 0},
    {kALocked, kPropTypeBool, u"PROP_ATT_LOCK", kEditTwoState, 0},
};
constexpr int kAttRowCount = static_cast<int>(std::size(kAttRows));

// A shorter string comes back whole, since substr stops at the end.
std::u16string CutTo(std::u16string_view s, std::size_t n) { return std::u16string(s.substr(0, n)); }

// Only a to z are folded, by taking 32 from the code, so "tag1" equals "TAG1". Other letters must
// match exactly, just as SetTag leaves them unchanged.
bool SameTagNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// A string of the record: a count and that many characters, at most `limit`.
void ReadAttString(CQvStream& s, std::u16string& out) {
  // Cleared first, so a count that cannot be read or is too large leaves an empty string and not
  // the old one.
  out.clear();
  std::uint16_t count = 0;
  if (!s.ReadUInt16(count)) return;
  // The count is checked before any memory is taken for it. Marking the stream as failed makes
  // LoadData return false.
  if (count > GxDbAttdef::kMaxString) {
    s.SetError();
    return;
  }
  // Sized first because the characters are read straight into the string. A count of 3 reads 6
  // bytes.
  out.resize(count);
  if (count > 0 && !s.Read(out.data(), count * sizeof(char16_t))) {
    s.SetError();
    out.clear();
  }
}

}  // namespace

// A new definition has an own height of 2.5 and does not take the style's. No style is set here;
// until one is, Tessellate draws nothing.
GxDbAttdef::GxDbAttdef(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeAttdef) { line.height = 2.5; }

// Chooses between the own height and the style's. Without a style 0.0 is passed for the style's
// height, so a null pointer is never followed. GetWidthFactor works the same way.
double GxDbAttdef::GetHeight(bool own) const {
  return gx::text::OwnOrStyle(line.height, style_, style_ ? style_->height : 0.0, own);
}

double GxDbAttdef::GetWidthFactor(bool own) const {
  return gx::text::OwnOrStyle(line.widthFactor, style_, style_ ? style_->widthFactor : 0.0, own);
}

// ---- Setters --------------------------------------------------------------------------------

bool GxDbAttdef::SetTextStyle(GxDbTextStyle* style) {
  return gx::text::SetLineStyle(*this, line, kAttLineIds, style_, style);
}

bool GxDbAttdef::SetStyleByName(std::u16string_view name) {
  GxDbTextStyle* s = gx::text::TextStyleByName(*this, name);
  return s && SetTextStyle(s);
}

// The number is the style's serial, the one PropToText writes out, and not the record id that
// SetProp looks up.
bool GxDbAttdef::SetStyleById(std::uint64_t serial) {
  GxDbTextStyle* s = gx::text::TextStyleBySerial(*this, serial);
  return s && SetTextStyle(s);
}

// Cuts first, then turns a to z into capitals and blanks into underscores, so "part no" is kept as
// "PART_NO". The length does not change in that step. Loading passes through here too, so a tag
// read from a record gets the same form.
void GxDbAttdef::SetTag(std::u16string_view tag) {
  tag_ = CutTo(tag, kMaxString);
  for (char16_t& c : tag_) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c == u' ') c = u'_';
  }
  flags |= gx::kEntChanged;
}

void GxDbAttdef::SetPrompt(std::u16string_view prompt) {
  prompt_ = CutTo(prompt, kMaxString);
  flags |= gx::kEntChanged;
}

// Longer values are cut, not refused, so the result is true in every case.
bool GxDbAttdef::SetValue(std::u16string_view value) {
  value_ = CutTo(value, kMaxString);
  flags |= gx::kEntChanged;
  return true;
}

// This and the following setters pass the line on together with the ids above; the shared
// functions decide whether a value is taken, and their answer is returned unchanged.
bool GxDbAttdef::SetAlign(int code) { return gx::text::SetLineAlign(*this, line, kAttLineIds, code); }

bool GxDbAttdef::SetPosition(const CGePoint& p) { return gx::text::SetLinePosition(*this, line, kAttLineIds, p); }

bool GxDbAttdef::SetAlignPoint(const CGePoint& p) {
  return gx::text::SetLineAlignPoint(*this, line, kAttLineIds, p);
}

bool GxDbAttdef::SetHeight(double h) { return gx::text::SetLineHeight(*this, line, kAttLineIds, h); }

bool GxDbAttdef::SetWidthFactor(double w) { return gx::text::SetLineWidthFactor(*this, line, kAttLineIds, w); }

bool GxDbAttdef::SetRotation(double angle) { return gx::text::SetLineRotation(*this, line, kAttLineIds, angle); }

bool GxDbAttdef::SetOblique(double angle) { return gx::text::SetLineOblique(*this, line, kAttLineIds, angle); }

bool GxDbAttdef::SetBackward(bool on) {
  return gx::text::SetLineFlag(*this, line, kABackward, GxTextLine::kBackward, on);
}

bool GxDbAttdef::SetUpsideDown(bool on) {
  return gx::text::SetLineFlag(*this, line, kAUpside, GxTextLine::kUpsideDown, on);
}

// Changes one bit and reports it under the given id with its old and new state.
bool GxDbAttdef::SetAttFlag(std::uint32_t bit, bool on, int id) {
  // A bit that already has the wanted state counts as success, but gives no report and no change
  // mark.
  if (on == ((attFlags_ & bit) != 0)) return true;
  attFlags_ = on ? attFlags_ | bit : attFlags_ & ~bit;
  NotifyEntPropBool(Drawing(), this, id, !on, on);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbAttdef::SetInvisible(bool on) { return SetAttFlag(kInvisible, on, kAInvisible); }
bool GxDbAttdef::SetLocked(bool on) { return SetAttFlag(kLocked, on, kALocked); }
bool GxDbAttdef::SetMultiLine(bool on) { return SetAttFlag(kMultiLine, on, kAMultiLine); }

// Replaces all bits at once and sends no report for them, unlike SetAttFlag. SaveData keeps only
// the lower 16.
void GxDbAttdef::SetFlags(std::uint32_t f) {
  attFlags_ = f;
  flags |= gx::kEntChanged;
}

// Finds the lowest free number: with TAG1 and TAG3 in the block the result is TAG2. The entity
// itself is left out of the search, so its present tag does not block a number.
void GxDbAttdef::SetDefaultTag() {
  // Pointers are enough, since no other definition's tag changes while the search runs.
  std::vector<const std::u16string*> tags;
  if (GxDbBlock* b = Block()) {
    for (GxDbEntity* e = b->FirstEntity(); e && static_cast<int>(tags.size()) < kMaxTagsSeen; e = GxDbBlock::NextOf(e))
      if (e != this && e->TypeCode() == gx::kTypeAttdef) tags.push_back(&static_cast<GxDbAttdef*>(e)->tag_);
  }
  for (int n = 1; n <= kMaxTagsSeen; ++n) {
    // Tried in rising order. If all numbers up to the limit are in use, the loop ends and the tag
    // stays as it was.
    const std::u16string candidate = CQvStr::Format("TAG%d", n);
    if (std::none_of(tags.begin(), tags.end(), [&](const std::u16string* t) { return SameTagNoCase(*t, candidate); })) {
      tag_ = candidate;
      break;
    }
  }
  flags |= gx::kEntChanged;
}

// Takes over the content of another definition but not its bound value. In another block the tag
// is kept. In the same block a new one is made, so a copy of "NAME" becomes TAG1 if that is free.
void GxDbAttdef::CopyFrom(const GxDbAttdef& o) {
  o.CopyCommonTo(*this);
  refObject = o.refObject;
  attFlags_ = o.attFlags_;
  style_ = o.style_;
  line = o.line;
  prompt_ = o.prompt_;
  value_ = o.value_;
  if (Block() != o.Block()) {
    tag_ = o.tag_;
  } else {
    // Set before the search so that the copy still has a tag if no number is free.
    tag_ = o.tag_;
    SetDefaultTag();
  }
  flags |= gx::kEntChanged;
}

// The bound value is held apart from value_, so SaveData still writes the definition's own. The
// change mark makes the next EnsureLayout place the line again.
void GxDbAttdef::TakeAttValue(const std::u16string& value) {
  bound_ = true;
  boundValue_ = value;
  flags |= gx::kEntChanged;
}

// The change mark is needed here as well: the origin and length still belong to the bound text
// until the next layout.
void GxDbAttdef::ReleaseAttValue() {
  bound_ = false;
  boundValue_.clear();
  flags |= gx::kEntChanged;
}

// ---- File record ------------------------------------------------------------------------------

bool GxDbAttdef::SaveData(CQvStream& s) const {
  // The order and width of the fields are the file format, and LoadData must read them in the same
  // way.
  if (!SaveBase(s)) return false;
  // The record has 16 bits for the flags, so higher ones are not stored.
  s.WriteInt16(static_cast<std::int16_t>(attFlags_ & 0xFFFF));
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteDouble(line.insertion.x);
  s.WriteDouble(line.insertion.y);
  s.WriteDouble(line.height);
  s.WriteDouble(line.widthFactor);
  s.WriteDouble(line.rotation);
  s.WriteDouble(line.oblique);
  s.WriteInt8(static_cast<std::int8_t>(line.align));
  // The second point is stored only for alignments that use it. The alignment is written before it
  // because the reader needs it to know whether the point follows.
  if (line.TwoPoint()) {
    s.WriteDouble(line.alignPoint.x);
    s.WriteDouble(line.alignPoint.y);
  }
  s.WriteInt8(static_cast<std::int8_t>(line.textFlags));
  s.WriteString(tag_);
  s.WriteString(prompt_);
  s.WriteString(value_);
  return !s.HasError();
}

// Reads the record of any version, with the differences handled where the fields stand. A failed
// read is remembered by the stream and decides the result at the end.
bool GxDbAttdef::LoadData(CQvStream& s) {
  // Clears the height of 2.5 from the constructor and the other sizes, so a record that breaks off
  // does not leave them standing.
  line.height = line.rotation = line.widthFactor = line.oblique = 0.0;
  line.align = line.textFlags = 0;
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  std::int16_t f = 0;
  s.ReadInt16(f);
  // Goes through the unsigned type to avoid extending the sign: a stored 0x8000 reads as -32768
  // and must become 0x8000, not 0xFFFF8000.
  attFlags_ = static_cast<std::uint16_t>(f);
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  // An unknown style gives the drawing's first: a definition never stands without one.
  style_ = TextStyleById(Drawing(), styleId);
  if (!style_ && Drawing()) style_ = static_cast<GxDbTextStyle*>(Drawing()->TextStyles().First());
  // Versions up to 40 have three more doubles here, 24 bytes that are not used.
  if (v <= 40) s.Skip(3 * sizeof(double));
  s.ReadDouble(line.insertion.x);
  s.ReadDouble(line.insertion.y);
  // Before version 54 the thickness stood at this place; it goes into z.
  if (v < 54) s.ReadDouble(z);
  s.ReadDouble(line.height);
  s.ReadDouble(line.widthFactor);
  s.ReadDouble(line.rotation);
  s.ReadDouble(line.oblique);
  std::int8_t align = 0, textFlags = 0;
  s.ReadInt8(align);
  line.align = static_cast<std::uint8_t>(align);
  // Depends on the alignment read just above and must ask the same question as SaveData, or the
  // fields after it would shift by 16 bytes.
  if (line.TwoPoint()) {
    s.ReadDouble(line.alignPoint.x);
    s.ReadDouble(line.alignPoint.y);
  }
  s.ReadInt8(textFlags);
  line.textFlags = static_cast<std::uint8_t>(textFlags);
  std::u16string text;
  ReadAttString(s, text);
  SetTag(text);
  // After an error the remaining strings are not read, because the position in the stream no
  // longer means anything.
  if (!s.HasError()) ReadAttString(s, prompt_);
  if (!s.HasError()) {
    ReadAttString(s, text);
    SetValue(text);
  }
  flags |= gx::kEntChanged;
  return !s.HasError();
}

// The caller owns the result, which is not added to the target block here. The tag is kept even
// within the same block, unlike in CopyFrom. The style pointer is still that of the source until
// BindRefs exchanges it for one of the new drawing.
GxDbEntity* GxDbAttdef::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbAttdef(target);
  c->attFlags_ = attFlags_;
  c->style_ = style_;
  c->line = line;
  c->prompt_ = prompt_;
  c->value_ = value_;
  c->tag_ = tag_;
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbAttdef::BindRefs(GxDrawing* source) { return gx::text::RebindTextStyle(style_, source, Drawing()); }

// ---- Drawing ----------------------------------------------------------------------------------

void GxDbAttdef::EnsureLayout() const {
  // The mark is only read here. Until UpdateExtents clears it, each call lays the text out again.
  if (!(flags & gx::kEntChanged) || !style_) return;
  auto* self = const_cast<GxDbAttdef*>(this);
  if (Shown().empty()) return;
  // While bound only the placement is derived; the definition's sizes stay its own.
  GxTextLine work = line;
  LayoutTextLine(work, gx::text::StyleFont(*style_), Shown(), GetHeight(), GetWidthFactor(), 0.0, false);
  if (bound_) {
    self->line.origin = work.origin;
    self->line.length = work.length;
  } else {
    // Without a bound value the whole line is taken back, including any sizes the layout adjusted.
    self->line = work;
  }
}

// A positive detail in the buffer wins. A detail of 0, or a missing pixel size, gives the
// drawing's setting, or 5 without a drawing. Only a negative detail together with a pixel size
// leads to the choice by height on screen.
int GxDbAttdef::DetailFor(const GxPaintBuf& buf) const {
  GxDrawing* d = Drawing();
  const int drawingDetail = d ? d->textDetail : 5;
  if (buf.detail > 0) return buf.detail;
  if (buf.detail == 0 || buf.pixelSize <= 0.0) return drawingDetail;
  const auto size = LengthToPixelCount(GetHeight(), buf.inserts, buf.pixelSize);
  if (size <= 8) return 0;
  // Without curved glyphs nothing finer than 1 is needed, whatever the size. With them, a text 30
  // pixels high gets 2 and one 200 pixels high gets 4.
  if (!(style_ && style_->curvedGlyphs) || size <= 20) return 1;
  if (size <= 50) return 2;
  if (size <= 150) return 3;
  if (size <= 450) return 4;
  if (size <= 1000) return 5;
  if (size <= 1500) return 6;
  return 7;
}

// Paints the shown characters one after another along the baseline. Without a style or text the
// buffer is left untouched.
void GxDbAttdef::Tessellate(GxPaintBuf& buf) const {
  if (!style_) return;
  EnsureLayout();
  const std::u16string& shown = Shown();
  if (shown.empty()) return;
  CQvFont* font = gx::text::StyleFont(*style_);
  int runFlags = 0;
  // An unfilled style keeps 0. For a filled one the style's own option comes first, and the
  // entity's fill bit and lineweight count only without it.
  if (style_->filledGlyphs) {
    if (style_->fillOption) {
      runFlags = 17;
    } else if (flags & gx::kEntFilled) {
      runFlags = lineweight != 0 ? 15 : 7;
    } else {
      runFlags = 1;
    }
  }
  const int detail = DetailFor(buf);
  CQvGlyphPlace place;
  place.Set(line.origin, GetHeight(), GetWidthFactor(), line.rotation, line.oblique, line.UpsideDown(),
            line.Backward(), 0.0);
  // Distance in the drawing for an advance of 1; it is negative for backward text, which therefore
  // runs the other way. With height 2.5 and width factor 0.8 the step is 2, so an advance of 0.6
  // moves the pen by 1.2.
  const double step = place.height * place.widthFactor * (line.Backward() ? -1.0 : 1.0);
  const double c = std::cos(line.rotation), s = std::sin(line.rotation);
  // Longer texts are drawn only up to this many characters.
  const int n = std::min<int>(static_cast<int>(shown.size()), kMaxDrawn);
  buf.ownOutline = 1;
  for (int i = 0; i < n; ++i) {
    const CQvFontChar* ch = font->GetChar(shown[static_cast<std::size_t>(i)], true);
    // A blank paints nothing but still moves the pen below.
    if (shown[static_cast<std::size_t>(i)] != u' ') ch->Paint(place, buf, nullptr, runFlags, detail);
    const double adv = step * ch->advance;
    // Only the origin changes from one character to the next. The pen moves along the rotation, so
    // at 90 degrees a step of 1.2 goes entirely into y.
    place.origin = {place.origin.x + adv * c, place.origin.y + adv * s};
  }
  FinishTessellation(buf);
}

// Lays out the text, settles the state bits and encloses the cells of its characters. This is the
// place where the change mark is cleared.
double GxDbAttdef::UpdateExtents() {
  EnsureLayout();
  // Must come after EnsureLayout, which does nothing once the mark is gone.
  flags &= ~gx::kEntChanged;
  // Set or cleared on every call, because the style or its settings may have changed since the
  // last one.
  if (style_ && style_->filledGlyphs && !style_->fillOption) {
    flags |= gx::kEntClosed;
  } else {
    flags &= ~gx::kEntClosed;
  }
  GxExtents box;
  // The first corner found starts the box, so the initial contents of the box never count towards
  // the result.
  bool any = false;
  const std::u16string& shown = Shown();
  if (style_ && !shown.empty()) {
    CQvFont* font = gx::text::StyleFont(*style_);
    CQvGlyphPlace place;
    place.Set(line.origin, GetHeight(), GetWidthFactor(), line.rotation, line.oblique, line.UpsideDown(),
              line.Backward(), 0.0);
    const double step = place.height * place.widthFactor * (line.Backward() ? -1.0 : 1.0);
    const double c = std::cos(line.rotation), s = std::sin(line.rotation);
    CGePoint cell[4];
    // Takes the whole text, not only the part Tessellate draws. The pen must move exactly as it
    // does there, or the box would leave the glyphs.
    for (char16_t code : shown) {
      const CQvFontChar* ch = font->GetChar(code, true);
      int count = 0;
      if (code != u' ' && ch->GetPoints(place, 0, cell, count, 0)) {
        for (int k = 0; k < count; ++k) {
          if (!any) {
            box = {cell[k].x, cell[k].y, cell[k].x, cell[k].y};
            any = true;
          } else {
            box.Grow(cell[k]);
          }
        }
      }
      const double adv = step * ch->advance;
      place.origin = {place.origin.x + adv * c, place.origin.y + adv * s};
    }
  }
  // Without any cell the box is a square as wide as the text height around the insertion point: a
  // height of 2.5 gives 1.25 to each side.
  if (!any) {
    const double h = GetHeight() / 2;
    box = {line.insertion.x - h, line.insertion.y - h, line.insertion.x + h, line.insertion.y + h};
  }
  return StoreExtents(*this, box);
}

// Goes from cheap to costly: a rectangle around the whole box hits at once, one apart from it or
// not crossing fails, and only then are the glyphs drawn and compared. A crossing pick between the
// strokes is therefore no hit.
bool GxDbAttdef::HitTest(const GxExtents& rect, bool crossing, bool) {
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect) || !crossing) return false;
  // This is the engine's shared buffer, so whatever a caller had in it is lost. A positive detail
  // makes the result independent of the zoom.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  buf.detail = 3;
  Tessellate(buf);
  const bool hit = buf.pointCount > 0 && buf.CrossesRect(rect);
  buf.Reset();
  return hit;
}

// Offers the insertion point alone, and only if its mode is asked for.
bool GxDbAttdef::GetSnapPoints(GxOsnapQuery& q) {
  if (!(q.modes & 0x200)) return false;
  SnapPicker picker(q.cursor);
  picker.Offer(0x200, line.insertion);
  return picker.WriteTo(q);
}

// ---- Geometry, grips and transforms -----------------------------------------------------------

bool GxDbAttdef::GetGeom(void* buffer) const {
  // Writes the line into a plain block of bytes: ten doubles, two single bytes and the length. The
  // caller must supply enough room, as no size is passed. Style, tag, prompt and value are not
  // part of it.
  auto* b = static_cast<std::uint8_t*>(buffer);
  std::size_t at = PutGeomDoubles(b, {line.insertion.x, line.insertion.y, line.origin.x, line.origin.y,
                                      line.alignPoint.x, line.alignPoint.y, line.height, line.rotation,
                                      line.widthFactor, line.oblique});
  b[at++] = line.align;
  b[at++] = line.textFlags;
  // Copied bytewise because the two single bytes before it leave the position unaligned for a
  // double.
  std::memcpy(b + at, &line.length, sizeof(double));
  return true;
}

// Must read in exactly the order GetGeom writes. The values are put in place without reports or
// range checks.
bool GxDbAttdef::SetGeom(const void* buffer) {
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = TakeGeomDoubles(b, {&line.insertion.x, &line.insertion.y, &line.origin.x, &line.origin.y,
                                       &line.alignPoint.x, &line.alignPoint.y, &line.height, &line.rotation,
                                       &line.widthFactor, &line.oblique});
  line.align = b[at++];
  line.textFlags = b[at++];
  std::memcpy(&line.length, b + at, sizeof(double));
  flags |= gx::kEntChanged;
  return true;
}

// Key 0 is the insertion point. With two-point alignments only key 1 follows, the second point.
// Otherwise key 1 turns the text and keys 2 to 9 go around its box.
bool GxDbAttdef::GetGrip(int key, GxGrip& grip) const {
  if (key == 0) {
    SetPointGrip(*this, 0, line.insertion, grip);
    return true;
  }
  if (key < 0 || key > 9) return false;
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
  line.GetBoxPoints(line.height, box);
  // The box lists its four corners first and then the middles of its sides. This order alternates
  // them, so even keys are corners and odd keys are sides: key 4 gives corner 1 and key 5 side
  // point 5.
  static constexpr int kOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
  SetPointGrip(*this, key, box[kOrder[key - 2]], grip);
  return true;
}

// Applies a dragged grip with the same keys as GetGrip. Sizes come from comparing the old and new
// distance to the insertion point, measured in the text's own directions.
bool GxDbAttdef::PutGrip(int key, const CGePoint& p, double angle, int) {
  if (key < 0 || key > 9) return false;
  CGePoint box[8];
  const double h = line.height;
  line.GetBoxPoints(h, box);
  const double c = std::cos(line.rotation), s = std::sin(line.rotation);
  // Distance from the insertion point along the baseline; fromBase measures at right angles to it.
  // Both drop the sign, so a drag across the insertion point does not turn a size negative.
  auto fromVertical = [&](const CGePoint& q) {
    return std::abs((q.x - line.insertion.x) * c + (q.y - line.insertion.y) * s);
  };
  auto fromBase = [&](const CGePoint& q) {
    return std::abs(-(q.x - line.insertion.x) * s + (q.y - line.insertion.y) * c);
  };
  bool changed = false;
  switch (key) {
    case 0: changed = SetPosition(p); break;
    // With two points the grip's position counts; without them the position is ignored and only
    // the angle is used.
    case 1: changed = line.TwoPoint() ? SetAlignPoint(p) : SetRotation(angle); break;
    case 3:
    case 7: {
      // The width factor grows with the distance: a side at 10 dragged to 15 turns a factor of 1
      // into 1.5.
      const double d = fromVertical(box[key == 3 ? 4 : 6]), m = fromVertical(p);
      // Both distances must exceed a tenth of the length. This refuses the side that lies at the
      // insertion point, where the division would have no sensible result.
      if (!(d > line.length / 10 && m > line.length / 10)) return false;
      changed = SetWidthFactor(line.widthFactor * m / d);
      break;
    }
    case 5:
    case 9: {
      const double d = fromBase(box[key == 5 ? 5 : 7]), r = fromBase(p);
      if (!(d > h / 10 && r > h / 10)) return false;
      // Read before the height changes. Dividing the factor by the same ratio keeps the width:
      // from height 2 to 3 a factor of 1 becomes 0.667, and the product stays 2.
      const double w = line.widthFactor;
      changed = SetHeight(h * r / d);
      SetWidthFactor(w / (r / d));
      break;
    }
    default: {
      static constexpr int kCorner[10] = {0, 0, 0, 0, 1, 0, 2, 0, 3, 0};
      // Corners scale the height by the larger of the two ratios. A corner at (10, 2) dragged to
      // (15, 4) gives 1.5 and 2, so the height doubles.
      double dd = fromVertical(box[kCorner[key]]), e = fromBase(box[kCorner[key]]);
      // A corner at the insertion point itself offers no distance to compare, so nothing changes.
      if (!(dd > line.length / 10) && !(e > h / 10)) return true;
      // A distance close to zero is replaced by a huge one. Its ratio then becomes tiny and the
      // other direction decides.
      if (!(dd > line.length / 10)) dd = line.length * 1000;
      if (!(e > h / 10)) e = h * 1000;
      const double d2 = fromVertical(p), e2 = fromBase(p);
      // Guards the division by e2 below; a point exactly on one of the two axes changes nothing.
      if (d2 == 0.0 || e2 == 0.0) return true;
      changed = SetHeight(h * (d2 / e2 > dd / e ? d2 / dd : e2 / e));
      break;
    }
  }
  UpdateExtents();
  return changed;
}

void GxDbAttdef::ReportChanges(const GxTextLine& old) {
  gx::text::ReportLineChanges(*this, old, line, kAttLineIds);
}

// Moves the points the user has set. The origin is left alone because the layout derives it from
// them. The old line is kept so that ReportChanges can compare.
void GxDbAttdef::Move(const CGePoint& v) {
  if (v.x == 0.0 && v.y == 0.0) return;
  const GxTextLine old = line;
  line.insertion = {line.insertion.x + v.x, line.insertion.y + v.y};
  if (line.TwoPoint()) line.alignPoint = {line.alignPoint.x + v.x, line.alignPoint.y + v.y};
  ReportChanges(old);
}

// Points follow each axis on its own, but a text has only one height, so unequal factors use the
// smaller: 2 and 3 turn a height of 2.5 into 5. Signs are dropped to keep the height positive.
void GxDbAttdef::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return;
  const GxTextLine old = line;
  auto scale = [&](CGePoint& p) { p = {base.x + (p.x - base.x) * sx, base.y + (p.y - base.y) * sy}; };
  scale(line.insertion);
  if (line.TwoPoint()) scale(line.alignPoint);
  // A height of 0 stands for the style's and must stay 0.
  if (line.height > 0.0) line.height *= sx == sy ? std::abs(sx) : std::min(std::abs(sx), std::abs(sy));
  ReportChanges(old);
}

void GxDbAttdef::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  const GxTextLine old = line;
  RotatePoint(line.insertion, centre, angle);
  line.rotation = NormalizeAngle(line.rotation + angle);
  if (line.TwoPoint()) RotatePoint(line.alignPoint, centre, angle);
  ReportChanges(old);
  flags |= gx::kEntChanged;
}

// The new direction comes from mirroring a second point on the baseline, and turning the
// upside-down flag completes the mirror image. A level text at (1, 2) mirrored about the x axis
// goes to (1, -2), keeps rotation 0 and stands on its head.
void GxDbAttdef::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const GxTextLine old = line;
  // Has to be taken from the old insertion point and rotation, before either is changed.
  CGePoint ahead{line.insertion.x + 100.0 * std::cos(line.rotation), line.insertion.y + 100.0 * std::sin(line.rotation)};
  MirrorPointAboutLine(line.insertion, p1, p2);
  MirrorPointAboutLine(ahead, p1, p2);
  line.rotation = line.insertion.AngleTo(ahead);
  if (line.TwoPoint()) MirrorPointAboutLine(line.alignPoint, p1, p2);
  const bool was = line.UpsideDown();
  line.textFlags ^= GxTextLine::kUpsideDown;
  NotifyEntPropBool(Drawing(), this, kAUpside, was, !was);
  ReportChanges(old);
  flags |= gx::kEntChanged;
}

// ---- Properties ---------------------------------------------------------------------------------

bool GxDbAttdef::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kAttRows, kAttRowCount, row, out); }

// Adds to the table row what depends on the present state: the choices offered and whether the
// value can be edited.
bool GxDbAttdef::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kAttRows, kAttRowCount, row, out)) return false;
  out.group = out.id == 0;
  const bool twoPoint = line.TwoPoint();
  // The alignment decides which fields are open: 11 closes the height, 12 the width factor, and
  // two-point alignments close the rotation while opening the second point.
  switch (out.id) {
    case kAStyle: out.values = TextStyleSerials(Drawing(), false); break;
    case kAAlign: out.values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}; break;
    case kAHeight:
      if (line.align == 11) out.flags |= kPropRowReadOnly;
      break;
    case kAWidth:
      if (line.align == 12) out.flags |= kPropRowReadOnly;
      break;
    case kARotation:
      if (twoPoint) out.flags |= kPropRowReadOnly;
      break;
    case kABackward:
      if (twoPoint) out.flags |= kPropRowInactive;
      break;
    case kAAlignX:
    case kAAlignY:
      if (!twoPoint) out.flags |= kPropRowInactive;
      break;
    default: break;
  }
  return true;
}

int GxDbAttdef::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // The origin is a derived value, so it is brought up to date before it is read.
  if (id == kAOriginX || id == kAOriginY) EnsureLayout();
  auto dbl = [&v](double d) {
    v = GxPropValue::Double(d);
    return 1;
  };
  switch (id) {
    case kAFlags: v = GxPropValue::Int(static_cast<std::int32_t>(attFlags_)); return 1;
    case kAStyle:
      v.type = kPropTypeInt64;
      v.i64 = style_ ? style_->Id() : 0;
      v.s = style_ ? style_->Name() : std::u16string();
      return 1;
    case kATag: v = GxPropValue::Str(tag_); return 1;
    case kAPrompt: v = GxPropValue::Str(prompt_); return 1;
    case kAValue: v = GxPropValue::Str(value_); return 1;
    case kAAlign: v = GxPropValue::Int(line.align); return 1;
    case kAPosX: return dbl(line.insertion.x);
    case kAPosY: return dbl(line.insertion.y);
    // The stored value is returned, so 0 here means that the style's height applies. GetHeight
    // gives the one in effect.
    case kAHeight: return dbl(line.height);
    case kAWidth: return dbl(line.widthFactor);
    case kARotation: return dbl(line.rotation);
    case kAOblique: return dbl(line.oblique);
    case kAOriginX: return dbl(line.origin.x);
    case kAOriginY: return dbl(line.origin.y);
    case kAAlignX: return dbl(line.alignPoint.x);
    case kAAlignY: return dbl(line.alignPoint.y);
    case kAUpside: v = GxPropValue::Bool(line.UpsideDown()); return 1;
    case kABackward: v = GxPropValue::Bool(line.Backward()); return 1;
    case kAInvisible: v = GxPropValue::Bool(attFlags_ & kInvisible); return 1;
    case kALocked: v = GxPropValue::Bool(attFlags_ & kLocked); return 1;
    case kAMultiLine: v = GxPropValue::Bool(attFlags_ & kMultiLine); return 1;
    default: return 0;
  }
}

// Returns 1 when the id was handled and 0 when it is unknown or the value was refused. For the
// positions, the rotation and the single flags the setter's answer is not passed on, so these give
// 1 in any case.
int GxDbAttdef::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Whole numbers are accepted for real values and the reverse, with the fraction cut off: 2.9
  // becomes 2. For a switch, any number that does not become 0 means on.
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  const int i = v.type == kPropTypeDouble ? static_cast<int>(v.d) : v.i;
  const bool b = v.type == kPropTypeBool ? v.b : i != 0;
  switch (id) {
    case kAFlags: SetFlags(static_cast<std::uint32_t>(i)); return 1;
    // A style can be given by name or by its record id. The id is looked up in the entity's own
    // drawing, so without a drawing it is refused.
    case kAStyle: {
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64 || !Drawing()) return 0;
      auto* s = static_cast<GxDbTextStyle*>(Drawing()->TextStyles().FindById(v.i64));
      return s && SetTextStyle(s) ? 1 : 0;
    }
    case kAValue: return SetValue(v.s) ? 1 : 0;
    case kAAlign: return SetAlign(i) ? 1 : 0;
    // The two coordinates have separate ids but one setter, so the other one is passed again
    // unchanged.
    case kAPosX: SetPosition({d, line.insertion.y}); return 1;
    case kAPosY: SetPosition({line.insertion.x, d}); return 1;
    case kAHeight: return SetHeight(d) ? 1 : 0;
    case kAWidth: return SetWidthFactor(d) ? 1 : 0;
    case kARotation: SetRotation(d); return 1;
    case kAOblique: return SetOblique(d) ? 1 : 0;
    case kAAlignX: SetAlignPoint({d, line.alignPoint.y}); return 1;
    case kAAlignY: SetAlignPoint({line.alignPoint.x, d}); return 1;
    case kAUpside: SetUpsideDown(b); return 1;
    case kABackward: SetBackward(b); return 1;
    case kAInvisible: SetInvisible(b); return 1;
    case kALocked: SetLocked(b); return 1;
    case kAMultiLine: SetMultiLine(b); return 1;
    default: return 0;
  }
}

// Gives the text shown for a property, formatted by the entity's own length and angle settings.
// False means the id has no text form here.
bool GxDbAttdef::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case 5051: out = FormatLengthOf(*this, z); return true;
    case kAStyle:
      // Writes the serial, the number PropFromText expects back; a missing style gives 0.
      out = CQvStr::Format("%llu", static_cast<unsigned long long>(style_ ? style_->serial : 0));
      return true;
    case kATag: out = tag_.substr(0, 7999); return true;
    case kAPrompt: out = prompt_.substr(0, 7999); return true;
    case kAValue: out = value_.substr(0, 7999); return true;
    case kAAlign: out = CQvStr::Format("%d", line.align); return true;
    case kAPosX: out = FormatLengthOf(*this, line.insertion.x); return true;
    case kAPosY: out = FormatLengthOf(*this, line.insertion.y); return true;
    // Sizes that are not positive are shown with the "by style" wording instead of a number, as
    // the style supplies them.
    case kAHeight: out = line.height > 0.0 ? FormatLengthOf(*this, line.height) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kAWidth:
      out = line.widthFactor > 0.0 ? FormatLengthOf(*this, line.widthFactor) : GetLangStr(u"PROP_BYSTYLE");
      return true;
    case kARotation: out = FormatAngleOf(*this, line.rotation, true); return true;
    case kAOblique:
      out = line.oblique == 0.0 ? GetLangStr(u"PROP_BYSTYLE") : FormatAngleOf(*this, line.oblique, false);
      return true;
    case kAAlignX:
    case kAAlignY:
      out = line.TwoPoint() ? FormatLengthOf(*this, id == kAAlignX ? line.alignPoint.x : line.alignPoint.y)
                            : std::u16string();
      return true;
    case kAUpside: out = line.UpsideDown() ? u"1" : u"0"; return true;
    case kABackward: out = line.Backward() ? u"1" : u"0"; return true;
    case kAInvisible: out = (attFlags_ & kInvisible) ? u"1" : u"0"; return true;
    case kALocked: out = (attFlags_ & kLocked) ? u"1" : u"0"; return true;
    default: return false;
  }
}

// False means only that the id is unknown. A value the setter refuses still gives true, so the
// caller must read the property back to see what was taken.
bool GxDbAttdef::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case 5051: z = LeadingDouble(text); break;
    case kAStyle: SetStyleById(static_cast<std::uint64_t>(LeadingInteger(text))); break;
    case kATag: SetTag(text); break;
    case kAPrompt: SetPrompt(text); break;
    case kAValue: SetValue(text); break;
    case kAAlign: SetAlign(static_cast<int>(LeadingInteger(text))); break;
    case kAPosX: SetPosition({LeadingDouble(text), line.insertion.y}); break;
    case kAPosY: SetPosition({line.insertion.x, LeadingDouble(text)}); break;
    case kAHeight: SetHeight(LeadingDouble(text)); break;
    case kAWidth: SetWidthFactor(LeadingDouble(text)); break;
    case kARotation: SetRotation(ParseAngleOf(*this, text)); break;
    case kAOblique: SetOblique(ParseAngleOf(*this, text)); break;
    case kAAlignX: SetAlignPoint({LeadingDouble(text), line.alignPoint.y}); break;
    case kAAlignY: SetAlignPoint({line.alignPoint.x, LeadingDouble(text)}); break;
    case kAUpside: SetUpsideDown(LeadingInteger(text) != 0); break;
    case kABackward: SetBackward(LeadingInteger(text) != 0); break;
    case kAInvisible: SetInvisible(LeadingInteger(text) != 0); break;
    case kALocked: SetLocked(LeadingInteger(text) != 0); break;
    default: return false;
  }
  flags |= gx::kEntChanged;
  return true;
}

// ---- The block's add ------------------------------------------------------------------------------

GxDbAttdef* BlockAddAttdef(GxDbBlock* block, std::uint32_t attFlags, std::u16string_view tag,
                           std::u16string_view prompt, std::u16string_view value, const CGePoint& at, int align,
                           double height, double widthFactor, double rotation, double oblique) {
  // An alignment code that does not exist is refused before anything is added to the block.
  if (!block || !IsTextAlign(align)) return nullptr;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (e->TypeCode() == gx::kTypeAttdef && !e->IsErased() && static_cast<GxDbAttdef*>(e)->Tag() == tag) return nullptr;
  // The block takes ownership, and the pointer returned is only a view of its entity. Adding comes
  // first because the setters below work through the block's drawing.
  auto* a = static_cast<GxDbAttdef*>(block->AppendEntity(std::make_unique<GxDbAttdef>(block)));
  if (!a) return nullptr;
  // Both guards last until the function returns, so filling in the fields leaves no undo steps and
  // sends no events of its own. They start after the entity was added, which is therefore not
  // covered by them.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  // Without a current style the definition is still created, but it draws nothing until it is
  // given one.
  if (GxDbTextStyle* s = CurrentTextStyle(block->Drawing())) a->SetTextStyle(s);
  a->SetFlags(attFlags);
  a->SetTag(tag);
  a->SetPrompt(prompt);
  a->SetValue(value);
  a->SetPosition(at);
  a->SetAlign(align);
  a->SetRotation(rotation);
  a->SetHeight(height);
  a->SetWidthFactor(widthFactor);
  a->SetOblique(oblique);
  return a;
}
