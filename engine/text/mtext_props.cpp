// Property access of the multi-line text: typed values, texts and the rows of the
// property window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/mtext.h"
#include "shared/util/qv_str.h"

namespace {

// Numbers under which the property calls and the property window address a multi-line text. The
// two pseudo ids lie below 5100, where GetProp and SetProp hand over to the base entity, so only
// the text conversions answer them here.
enum MTextPropIds : int {
  kMPCharsLaidOut = 1,  // pseudo ids of the property window's rows
  kMPLineDistance = 2,
  kMPStyle = 5451,
  kMPText = 5452,
  kMPCount = 5453,
  kMPAlign = 5454,
  kMPPosX = 5455,
  kMPPosY = 5456,
  kMPHeight = 5458,
  kMPWidth = 5459,
  kMPRotation = 5460,
  kMPOblique = 5461,
  kMPBlockWidth = 5462,
  kMPBlockHeight = 5463,
  kMPWrap = 5464,
  kMPLineSpacing = 5465,
  kMPCharSpacing = 5466,
  kMPMirror = 5467,
};

// The single-line text ids that multi-line texts answer as well.
int CanonicalId(int id, bool forSet) {
  // Translates a single-line id to its multi-line counterpart and passes other ids through. 5414
  // works for setting only: on reading it becomes 0, which no case in GetProp matches, so the
  // caller gets 0.
  switch (id) {
    case 5401: return kMPStyle;
    case 5402: return kMPText;
    case 5404: return kMPCount;
    case 5405: return kMPAlign;
    case 5406: return kMPHeight;
    case 5407: return kMPPosX;
    case 5408: return kMPPosY;
    case 5412: return kMPWidth;
    case 5413: return kMPRotation;
    case 5414: return forSet ? kMPOblique : 0;
    case 5415: return kMPCharSpacing;
    default: return id;
  }
}

// Rows in display order; a row's index is its position here. The first has id 0 and no type and
// serves as the heading. The character count row uses the laid-out count, not kMPCount, which is
// the length of the raw text: x\Py has 4 raw characters but lays out 2.
const GxPropRowDef kMTextRows[] = {
    {0, kPropTypeNone, u"PROP_MTEXT", 0, 0},
    {kMPText, kPropTypeStr, u"PROP_TEXT_TEXT", 5, 0},
    {kMPCharsLaidOut, kPropTypeInt, u"PROP_TEXT_NCHARS", kEditValue, kPropRowReadOnly},
    {kMPStyle, kPropTypeInt64, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kMPPosX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kMPPosY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {kMPAlign, kPropTypeInt, u"PROP_TEXT_ALIGN", kEditChoice, 0},
    {kMPWrap, kPropTypeDouble, u"PROP_MTEXT_WW", kEditValue, 0},
    {kMPHeight, kPropTypeDouble, u"PROP_MTEXT_CH", kEditValue, 0},
    {kMPRotation, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kMPLineSpacing, kPropTypeDouble, u"PROP_MTEXT_LINESPACE", kEditValue, 0},
    {kMPLineDistance, kPropTypeDouble, u"PROP_MTEXT_LSDIST", kEditValue, 0},
    {kMPCharSpacing, kPropTypeDouble, u"PROP_TEXT_CSPACE", kEditValue, 0},
    {kMPWidth, kPropTypeDouble, u"PROP_TEXT_W", kEditValue, 0},
    {kMPOblique, kPropTypeDouble, u"PROP_TEXT_OBL", kEditValue, 0},
    {kMPBlockHeight, kPropTypeDouble, u"PROP_MTEXT_AH", kEditValue, kPropRowReadOnly},
    {kMPBlockWidth, kPropTypeDouble, u"PROP_MTEXT_AW", kEditValue, kPropRowReadOnly},
    {kMPMirror, kPropTypeBool, u"PROP_MTEXT_MIRROR", kEditTwoState, 0},
};
constexpr int kMTextRowCount = static_cast<int>(std::size(kMTextRows));

// Gives degrees with at most two decimals and at least one: 15.00 becomes 15.0, 12.50 becomes
// 12.5, 5.73 stays. A decimal comma from the formatting is turned into a point first, because the
// trimming loop stops at the point.
std::u16string MTextObliqueDegrees(double radians) {
  std::u16string t = CQvStr::Format("%.2f", radians * 57.29577951308232);
  for (char16_t& c : t)
    if (c == u',') c = u'.';
  while (t.size() > 2 && t.back() == u'0' && t[t.size() - 2] != u'.') t.pop_back();
  return t;
}

}  // namespace

bool GxDbMText::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kMTextRows, kMTextRowCount, row, out);
}

// The shared fill comes first because it sets out.id, which selects the choice lists added
// afterwards.
bool GxDbMText::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kMTextRows, kMTextRowCount, row, out)) return false;
  // No comes before Yes to agree with the texts "0" and "1" that PropToText gives for this row.
  if (out.id == kMPMirror) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  if (out.id == kMPAlign)
    for (int i = 0; i <= 8; ++i) out.values.push_back(i);
  if (out.id == kMPStyle) {
    // Without a drawing there is no style table, and the choice list stays empty though the row is
    // still valid.
    if (GxDrawing* d = Drawing()) {
      std::vector<GxDbTextStyle*> styles;
      for (GxDbTableRecord* r = d->TextStyles().First(); r && styles.size() < 2000; r = GxDbSymbolTable::NextOf(r))
        styles.push_back(static_cast<GxDbTextStyle*>(r));
      // Case is ignored, and the stable sort keeps names that differ only in case in table order.
      std::stable_sort(styles.begin(), styles.end(), [](const GxDbTextStyle* a, const GxDbTextStyle* b) {
        return CQvStr::CompareNoCase(a->Name(), b->Name()) < 0;
      });
      // These are the serials that PropToText writes for the current style, so the window can find
      // the current choice in the list.
      for (const GxDbTextStyle* s : styles) out.values.push_back(static_cast<std::int64_t>(s->serial));
    }
  }
  return true;
}

// Returns 1 with v filled, or 0 for an id this entity does not answer.
int GxDbMText::GetProp(int rawId, GxPropValue& v) const {
  if (rawId < 5100) return GetBaseProp(rawId, v);
  const int id = CanonicalId(rawId, false);
  // The block size is a result of the layout and may be out of date after a change; the other
  // values are stored settings and need no layout.
  if (id == kMPBlockWidth || id == kMPBlockHeight) EnsureLayout();
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  switch (id) {
    case kMPStyle:
      v.type = kPropTypeInt64;
      v.i64 = style_ ? style_->Id() : 0;
      v.s = style_ ? style_->Name() : std::u16string();
      return 1;
    case kMPText: v = GxPropValue::Str(Text()); return 1;
    case kMPCount:
      v.type = kPropTypeInt;
      v.i = static_cast<std::int32_t>(Text().size());
      return 1;
    case kMPAlign:
      v.type = kPropTypeInt;
      v.i = align_;
      return 1;
    case kMPPosX: return dbl(Position().x);
    case kMPPosY: return dbl(Position().y);
    // The stored value is handed out as it is, so 0 means that the style's height applies, not
    // that the text has no height.
    case kMPHeight: return dbl(height_);
    case kMPWidth: return dbl(widthFactor_);
    case kMPRotation: return dbl(rotation_);
    case kMPOblique: return dbl(oblique_);
    case kMPBlockWidth: return dbl(BlockWidth());
    case kMPBlockHeight: return dbl(BlockHeight());
    case kMPWrap: return dbl(wrapWidth_);
    case kMPLineSpacing: return dbl(lineSpacing_);
    case kMPCharSpacing: return dbl(charSpacing_);
    case kMPMirror: v = GxPropValue::Bool(IsMirrored()); return 1;
    default: return 0;
  }
}

// Returns 1 when the setter takes the value, 0 when the id is unknown, the type does not fit or
// the setter refuses.
int GxDbMText::SetProp(int rawId, const GxPropValue& v) {
  if (rawId < 5100) return PutBaseProp(rawId, v);
  const int id = CanonicalId(rawId, true);
  const double d = v.type == kPropTypeInt ? v.i : v.type == kPropTypeBool ? (v.b ? 1.0 : 0.0) : v.d;
  // A double loses its fraction, so 5.9 selects alignment 5 and 0.4 leaves the mirror flag off.
  const int i = v.type == kPropTypeDouble ? static_cast<int>(v.d) : v.type == kPropTypeBool ? (v.b ? 1 : 0) : v.i;
  switch (id) {
    case kMPStyle: {
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64 || !Drawing()) return 0;
      // The cast gives null both for an id that is not found and for a record of another type, and
      // both end in 0.
      auto* s = dynamic_cast<GxDbTextStyle*>(Drawing()->TextStyles().FindById(v.i64));
      return s && SetTextStyle(s) ? 1 : 0;
    }
    case kMPText: return v.type == kPropTypeStr && SetText(v.s) ? 1 : 0;
    case kMPAlign: return SetAlign(i) ? 1 : 0;
    case kMPPosX: return SetX(d) ? 1 : 0;
    case kMPPosY: return SetY(d) ? 1 : 0;
    case kMPHeight: return SetCharHeight(d) ? 1 : 0;
    case kMPWidth: return SetWidthFactor(d) ? 1 : 0;
    case kMPRotation: return SetRotation(d) ? 1 : 0;
    // Radians here, whereas PropFromText takes degrees and converts.
    case kMPOblique: return SetOblique(d) ? 1 : 0;
    case kMPWrap: return SetWrapWidth(d) ? 1 : 0;
    case kMPLineSpacing: return SetLineSpacing(d) ? 1 : 0;
    case kMPCharSpacing: return SetCharSpacing(d) ? 1 : 0;
    case kMPMirror: return SetMirror(i != 0) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbMText::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  // Plain ratios use the drawing's scale format; an entity outside a drawing falls back to the
  // length format.
  auto scale = [&](double x) { return d ? d->FormatScale(x) : FormatLengthOf(*this, x); };
  switch (id) {
    case kMPCharsLaidOut:
      EnsureLayout();
      out = CQvStr::Format("%u", CharCount());
      return true;
    // The distance is derived, not stored: spacing 1.5 at height 2 gives 1.5 / 0.6 x 2 = 5.
    case kMPLineDistance: out = FormatLengthOf(*this, GetLineSpacingDistance()); return true;
    case kMPStyle:
      out = CQvStr::Format("%llu", static_cast<unsigned long long>(style_ ? style_->serial : 0));
      return true;
    case kMPText: out = Text().substr(0, 7999); return true;
    case kMPAlign: out = CQvStr::Format("%d", align_); return true;
    case kMPPosX: out = FormatLengthOf(*this, Position().x); return true;
    case kMPPosY: out = FormatLengthOf(*this, Position().y); return true;
    case kMPBlockWidth: EnsureLayout(); out = FormatLengthOf(*this, BlockWidth()); return true;
    case kMPBlockHeight: EnsureLayout(); out = FormatLengthOf(*this, BlockHeight()); return true;
    case kMPWrap: out = FormatLengthOf(*this, wrapWidth_); return true;
    case kMPHeight: out = height_ > 0.0 ? FormatLengthOf(*this, height_) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kMPWidth: out = widthFactor_ > 0.0 ? scale(widthFactor_) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kMPRotation: out = FormatAngleOf(*this, rotation_, true); return true;
    // Only exactly 0 stands for the style's slant. The height and width tests use > 0, but a
    // negative slant is a value of its own and is shown in degrees.
    case kMPOblique: out = oblique_ == 0.0 ? GetLangStr(u"PROP_BYSTYLE") : MTextObliqueDegrees(oblique_); return true;
    case kMPLineSpacing: out = scale(lineSpacing_); return true;
    case kMPCharSpacing: out = scale(charSpacing_); return true;
    case kMPMirror: out = IsMirrored() ? u"1" : u"0"; return true;
    default: return false;
  }
}

// True says that the id belongs to an editable row, not that the value was accepted: the setters'
// results are not passed on. Read-only rows and unknown ids give false.
bool GxDbMText::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kMPLineDistance: SetLineSpacingDistance(LeadingDouble(text)); return true;
    case kMPStyle: SetStyleById(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kMPText: SetText(text); return true;
    case kMPAlign: SetAlign(static_cast<int>(LeadingInteger(text))); return true;
    case kMPPosX: SetX(LeadingDouble(text)); return true;
    case kMPPosY: SetY(LeadingDouble(text)); return true;
    case kMPHeight: SetCharHeight(LeadingDouble(text)); return true;
    case kMPWidth: SetWidthFactor(LeadingDouble(text)); return true;
    case kMPWrap: SetWrapWidth(LeadingDouble(text)); return true;
    case kMPLineSpacing: SetLineSpacing(LeadingDouble(text)); return true;
    case kMPCharSpacing: SetCharSpacing(LeadingDouble(text)); return true;
    case kMPRotation: SetRotation(ParseAngleOf(*this, text)); return true;
    // The factor is pi / 180, the reverse of MTextObliqueDegrees: a typed 15 is stored as 0.2618.
    case kMPOblique: SetOblique(LeadingDouble(text) * 0.017453292519943295); return true;
    case kMPMirror: SetMirror(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}
