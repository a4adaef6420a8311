// Property access of the single-line text: typed values, texts and the rows of
// the property window.
#include <algorithm>
#include <cmath>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/text.h"
#include "shared/util/qv_str.h"

namespace {

// GetProp treats kPLength to kPAlignY (5416 to 5420) as one range that needs a current layout, so
// those five must stay adjacent. 5411 is left out, and both GetProp and SetProp answer 0 for it.
enum TextPropId : int {
  kPStyle = 5401,
  kPRaw = 5402,
  kPDisplay = 5403,
  kPCount = 5404,
  kPAlign = 5405,
  kPHeight = 5406,
  kPPosX = 5407,
  kPPosY = 5408,
  kPPixelX = 5409,
  kPPixelY = 5410,
  kPWidth = 5412,
  kPRotation = 5413,
  kPOblique = 5414,
  kPSpacing = 5415,
  kPLength = 5416,
  kPOriginX = 5417,
  kPOriginY = 5418,
  kPAlignX = 5419,
  kPAlignY = 5420,
  kPUpside = 5421,
  kPBackward = 5422,
};

// The index in this table is the row number: row 0 is a heading with id 0, and row 14 is the
// character spacing. Properties without a row here, such as the display text, the pixel offsets
// and the length, can still be read by id through GetProp.
const GxPropRowDef kTextRows[] = {
    {0, kPropTypeNone, u"PROP_TEXT", 0, 0},
    {kPRaw, kPropTypeStr, u"PROP_TEXT_TEXT", 5, 0},
    {kPStyle, kPropTypeInt64, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kPPosX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kPPosY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {kPAlign, kPropTypeInt, u"PROP_TEXT_ALIGN", kEditChoice, 0},
    {kPAlignX, kPropTypeDouble, u"PROP_TEXT_ADX", kEditValue, 0},
    {kPAlignY, kPropTypeDouble, u"PROP_TEXT_ADY", kEditValue, 0},
    {kPHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kPWidth, kPropTypeDouble, u"PROP_TEXT_W", kEditValue, 0},
    {kPRotation, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kPOblique, kPropTypeDouble, u"PROP_TEXT_OBL", kEditValue, 0},
    {kPUpside, kPropTypeBool, u"PROP_TEXT_UPDOWN", kEditTwoState, 0},
    {kPBackward, kPropTypeBool, u"PROP_TEXT_BACKWARD", kEditTwoState, 0},
    {kPSpacing, kPropTypeDouble, u"PROP_TEXT_CSPACE", kEditValue, 0},
};
constexpr int kTextRowCount = static_cast<int>(std::size(kTextRows));

// Degrees with two decimals, trailing zeros dropped but one digit kept.
std::u16string ObliqueDegrees(double radians) {
  // Example: 0.2181662 radians prints as "12.50" and is cut to "12.5", while 20 degrees prints as
  // "20.00" and stops at "20.0", because a zero right after the point is kept.
  std::u16string t = CQvStr::Format("%.2f", radians * 57.29577951308232);
  // Some locales print a decimal comma. It has to become a point before the trimming, which looks
  // for a point to know where to stop.
  for (char16_t& c : t)
    if (c == u',') c = u'.';
  while (t.size() > 2 && t.back() == u'0' && t[t.size() - 2] != u'.') t.pop_back();
  return t;
}

}  // namespace

bool GxDbText::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kTextRows, kTextRowCount, row, out); }

// Gives the serial numbers of the drawing's text styles, in table order or sorted by name; a null
// drawing gives an empty list. The walk stops at 2000 records, before the sort, so sorting never
// brings in a style beyond that limit.
std::vector<std::int64_t> TextStyleSerials(const GxDrawing* drawing, bool byName) {
  std::vector<const GxDbTableRecord*> styles;
  if (drawing)
    for (const GxDbTableRecord* r = const_cast<GxDrawing*>(drawing)->TextStyles().First(); r && styles.size() < 2000;
         r = GxDbSymbolTable::NextOf(r))
      styles.push_back(r);
  // The sort is stable and ignores case, so names that differ in case alone keep their table
  // order.
  if (byName)
    std::stable_sort(styles.begin(), styles.end(), [](const GxDbTableRecord* a, const GxDbTableRecord* b) {
      return CQvStr::CompareNoCase(a->Name(), b->Name()) < 0;
    });
  std::vector<std::int64_t> serials;
  for (const GxDbTableRecord* r : styles) serials.push_back(static_cast<std::int64_t>(r->serial));
  return serials;
}

// Takes the fixed description of the row first, then adjusts its choices and flags to the current
// alignment. The flags are for the window: SetProp does not consult them.
bool GxDbText::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kTextRows, kTextRowCount, row, out)) return false;
  const bool twoPoint = line.TwoPoint();
  switch (out.id) {
    case kPStyle: out.values = TextStyleSerials(Drawing(), true); break;
    // 9 and 10 are missing because SetAlign refuses them. 11 and 12 are the two-point alignments,
    // which run from the insertion point to the alignment point.
    case kPAlign: out.values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}; break;
    case kPAlignX:
    case kPAlignY:
      // The second point has a meaning for two-point alignments alone; PropToText gives an empty
      // text for it in the other cases.
      if (!twoPoint) out.flags |= kPropRowInactive;
      break;
    case kPHeight:
      // Alignment 11 fits the text between its points by changing the height, and 12 does it by
      // stretching the characters, so in each case the value that layout computes cannot be typed
      // in.
      if (line.align == 11) out.flags |= kPropRowReadOnly;
      break;
    case kPWidth:
      if (line.align == 12) out.flags |= kPropRowReadOnly;
      break;
    case kPRotation:
      // The direction from the first point to the second sets the rotation.
      if (twoPoint) out.flags |= kPropRowReadOnly;
      break;
    case kPBackward:
      if (twoPoint) out.flags |= kPropRowInactive;
      break;
    default: break;
  }
  return true;
}

// Returns 1 with `v` filled, or 0 for an unknown id. Ids below 5100 belong to the base entity.
int GxDbText::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // The display text, length, origin and alignment point are read after the layout has been
  // brought up to date. The other fields are returned as they stand.
  if (id == kPDisplay || (id >= kPLength && id <= kPAlignY)) EnsureLayout();
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  auto integer = [&v](std::int32_t i) {
    v.type = kPropTypeInt;
    v.i = i;
    return 1;
  };
  switch (id) {
    case kPStyle:
      // The value is typed as the record's id but carries the style's name too, so a caller can
      // show it without a lookup. Without a style these are 0 and an empty string.
      v.type = kPropTypeInt64;
      v.i64 = Style() ? Style()->Id() : 0;
      v.s = Style() ? Style()->Name() : std::u16string();
      return 1;
    case kPRaw: v = GxPropValue::Str(Text()); return 1;
    case kPDisplay: v = GxPropValue::Str(DisplayText()); return 1;
    // Counts the UTF-16 units of the raw text, codes included: "%%dC" gives 4 although it displays
    // as two characters.
    case kPCount: return integer(static_cast<std::int32_t>(Text().size()));
    case kPAlign: return integer(line.align);
    case kPHeight: return dbl(line.height);
    case kPPosX: return dbl(line.insertion.x);
    case kPPosY: return dbl(line.insertion.y);
    case kPPixelX: return integer(pixelX);
    case kPPixelY: return integer(pixelY);
    case kPWidth: return dbl(line.widthFactor);
    case kPRotation: return dbl(line.rotation);
    case kPOblique: return dbl(line.oblique);
    case kPSpacing: return dbl(charSpacing);
    case kPLength: return dbl(line.length);
    case kPOriginX: return dbl(line.origin.x);
    case kPOriginY: return dbl(line.origin.y);
    case kPAlignX: return dbl(line.alignPoint.x);
    case kPAlignY: return dbl(line.alignPoint.y);
    case kPUpside: v = GxPropValue::Bool(line.UpsideDown()); return 1;
    case kPBackward: v = GxPropValue::Bool(line.Backward()); return 1;
    default: return 0;
  }
}

// Returns 1 when the value was taken and 0 when it was refused or the id cannot be set. The
// display text, count, length and origin have no case here, so they are read-only.
int GxDbText::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Numbers are converted both ways: an integer serves a double property, and a double is cut
  // towards zero for an integer one, so 2.9 becomes 2.
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  const int i = v.type == kPropTypeDouble ? static_cast<int>(v.d) : v.i;
  switch (id) {
    case kPStyle: {
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64 || !Drawing()) return 0;
      // This is the record's Id(), the value GetProp hands out, whereas GetRowInfo and the text
      // form of the property use the serial number.
      auto* s = static_cast<GxDbTextStyle*>(Drawing()->TextStyles().FindById(v.i64));
      return s && SetTextStyle(s) ? 1 : 0;
    }
    case kPRaw: return SetText(v.s) ? 1 : 0;
    case kPAlign: return SetAlign(i) ? 1 : 0;
    case kPHeight: return SetHeight(d) ? 1 : 0;
    // A point is set one coordinate at a time, so the other one is passed back unchanged.
    case kPPosX: return SetPosition({d, line.insertion.y}) ? 1 : 0;
    case kPPosY: return SetPosition({line.insertion.x, d}) ? 1 : 0;
    case kPPixelX:
    case kPPixelY:
      // Offsets run from -50 to 50 inclusive. They are stored directly, without a setter, which is
      // why the entity is marked changed here.
      if (i < -50 || i > 50) return 0;
      (id == kPPixelX ? pixelX : pixelY) = i;
      flags |= gx::kEntChanged;
      return 1;
    case kPWidth: return SetWidthFactor(d) ? 1 : 0;
    case kPRotation: SetRotation(d); return 1;
    case kPOblique: return SetOblique(d) ? 1 : 0;
    case kPSpacing: return SetCharSpacing(d) ? 1 : 0;
    case kPAlignX: return SetAlignPoint({d, line.alignPoint.y}) ? 1 : 0;
    case kPAlignY: return SetAlignPoint({line.alignPoint.x, d}) ? 1 : 0;
    // A boolean is taken as it is; for other types the integer form decides, and nonzero means on.
    case kPUpside: SetUpsideDown(v.type == kPropTypeBool ? v.b : i != 0); return 1;
    case kPBackward: SetBackward(v.type == kPropTypeBool ? v.b : i != 0); return 1;
    default: return 0;
  }
}

// Writes a property as text for the user or for PropFromText to read back. False means the id has
// no text form, and `out` is then left alone.
bool GxDbText::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  switch (id) {
    case kPStyle:
      // The style is written as its serial number, 0 when there is none, which PropFromText hands
      // to SetStyleById.
      out = CQvStr::Format("%llu", static_cast<unsigned long long>(Style() ? Style()->serial : 0));
      return true;
    case kPRaw: out = Text().substr(0, 7999); return true;
    case kPAlign: out = CQvStr::Format("%d", line.align); return true;
    case kPHeight:
      // A height of 0 stands for the style's height, so the by-style wording is shown instead of a
      // number. Width factor and oblique angle below do the same.
      out = line.height != 0.0 ? FormatLengthOf(*this, line.height) : GetLangStr(u"PROP_BYSTYLE");
      return true;
    case kPPosX: out = FormatLengthOf(*this, line.insertion.x); return true;
    case kPPosY: out = FormatLengthOf(*this, line.insertion.y); return true;
    case kPWidth:
      out = line.widthFactor > 0.0 ? (d ? d->FormatScale(line.widthFactor) : FormatLengthOf(*this, line.widthFactor))
                                   : GetLangStr(u"PROP_BYSTYLE");
      return true;
    case kPRotation: out = FormatAngleOf(*this, line.rotation, true); return true;
    case kPOblique: out = line.oblique == 0.0 ? GetLangStr(u"PROP_BYSTYLE") : ObliqueDegrees(line.oblique); return true;
    case kPSpacing: out = d ? d->FormatScale(charSpacing) : FormatLengthOf(*this, charSpacing); return true;
    case kPAlignX:
    case kPAlignY:
      out = line.TwoPoint() ? FormatLengthOf(*this, id == kPAlignX ? line.alignPoint.x : line.alignPoint.y)
                            : std::u16string();
      return true;
    case kPUpside: out = line.UpsideDown() ? u"1" : u"0"; return true;
    case kPBackward: out = line.Backward() ? u"1" : u"0"; return true;
    default: return false;
  }
}

// The result says whether the id has a text form, not whether the value was accepted: the setters'
// answers are dropped, so an out-of-range number leaves the field as it was and still gives true.
bool GxDbText::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kPStyle: SetStyleById(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kPRaw: SetText(text); return true;
    case kPAlign: SetAlign(static_cast<int>(LeadingInteger(text))); return true;
    case kPHeight: SetHeight(LeadingDouble(text)); return true;
    case kPPosX: SetPosition({LeadingDouble(text), line.insertion.y}); return true;
    case kPPosY: SetPosition({line.insertion.x, LeadingDouble(text)}); return true;
    case kPWidth: SetWidthFactor(LeadingDouble(text)); return true;
    case kPRotation: SetRotation(ParseAngleOf(*this, text)); return true;
    // The text is in degrees and the field in radians: "-20" is stored as about -0.349.
    case kPOblique: SetOblique(LeadingDouble(text) * 0.017453292519943295); return true;
    case kPSpacing: SetCharSpacing(LeadingDouble(text)); return true;
    case kPAlignX: SetAlignPoint({LeadingDouble(text), line.alignPoint.y}); return true;
    case kPAlignY: SetAlignPoint({line.alignPoint.x, LeadingDouble(text)}); return true;
    case kPUpside: SetUpsideDown(LeadingInteger(text) != 0); return true;
    case kPBackward: SetBackward(LeadingInteger(text) != 0); return true;
    default: return false;
  }
}
