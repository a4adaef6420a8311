// The barcode entity's properties: rows by symbology, values, texts and setters.
#include <algorithm>
#include <cmath>

#include "engine/barcode/barcode_entity.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/style_tables.h"
#include "platform/core/text.h"

namespace {
// Property ids of the barcode. Setters pass them to the change reports, the row tables carry them,
// and GetProp, SetProp, PropToText and PropFromText switch on them. Outside code can hold the
// plain numbers, as the tests do with 5756 and 5779, so an existing value must not be renumbered.
// They all lie above 5100, below which GetProp and SetProp hand an id to the base entity.
enum BarcodeProp : int {
  kX = 5751,
  kY = 5752,
  kWidth = 5753,
  kHeight = 5754,
  kRotation = 5755,
  kType = 5756,
  kCode = 5757,
  kChecksum = 5758,
  kChars = 5759,
  kUnusedBits = 5760,
  kModuleSize = 5761,
  kRatio = 5762,
  kQuietZone = 5763,
  kReduction = 5764,
  kInvert = 5765,
  kShowText = 5766,
  kTextStyle = 5767,
  kTextHeight = 5768,
  kTextWidth = 5769,
  kCharSpace = 5770,
  kAlign = 5771,
  kLevel = 5773,
  kMask = 5774,
  kDataType = 5775,
  kSize = 5776,
  kBars = 5777,
  kRows = 5778,
  kModuleMode = 5779,
};

constexpr int D = kPropTypeDouble, I = kPropTypeInt, B = kPropTypeBool, S = kPropTypeStr, H = kPropTypeInt64;
constexpr int RO = kPropRowReadOnly;
constexpr int kEditText = 5;
constexpr int kEditNamedChoice = 8;

// The eight rows that open each table: two headings (id 0), five box values and the type. Only the
// height's flags vary. The two-dimensional kinds pass RO there, because their height follows the
// width.
#define BARCODE_POSITION_ROWS(heightFlags)                                                           \
  {0, kPropTypeNone, u"PROP_BARC_POS", 0, 0}, {kX, D, u"PROP_XCEN", kEditValue, 0},                 \
      {kY, D, u"PROP_YCEN", kEditValue, 0}, {kWidth, D, u"PROP_WIDTH", kEditValue, 0},            \
      {kHeight, D, u"PROP_HEIGHT", kEditValue, heightFlags}, {kRotation, D, u"PROP_ROTATION", kEditValue, 0}, \
      {0, kPropTypeNone, u"PROP_BARC_PRM", 0, 0}, {kType, I, u"PROP_BARC_TYPE", kEditChoice, 2}

// Uses the same id as the cell size row of the two-dimensional kinds, under another label. This
// row and the text group are copied by value into the tables below, so they must stay defined
// above them.
const GxPropRowDef kNarrow = {kModuleSize, D, u"PROP_BARC_NARSIZE", kEditValue, RO};
const GxPropRowDef kTextGroup[] = {
    {0, kPropTypeNone, u"PROP_BARC_TEXT", 0, 0},
    {kShowText, B, u"PROP_BARC_SHOWTEXT", kEditNamedChoice, 0},
    {kTextStyle, H, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kTextHeight, D, u"PROP_HEIGHT", kEditValue, 0},
    {kTextWidth, D, u"PROP_TEXT_W", kEditValue, 0},
    {kCharSpace, D, u"PROP_TEXT_CSPACE", kEditValue, 0},
    {kAlign, I, u"PROP_TEXT_ALIGN", kEditNamedChoice, 0},
};

// The longest table: 8 shared rows, 9 of its own and 7 for the text make 24. It is the only one
// with a checksum row.
const GxPropRowDef kCode39Rows[] = {
    BARCODE_POSITION_ROWS(0),
    {kCode, S, u"PROP_BARC_CODE", kEditValue, 0},
    {kChecksum, B, u"PROP_BARC_CHECKSUM", kEditNamedChoice, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kBars, I, u"PROP_BARC_NBARS", kEditValue, RO},
    kNarrow,
    {kRatio, D, u"PROP_BARC_WIDERATIO", kEditValue, 0},
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    kTextGroup[0], kTextGroup[1], kTextGroup[2], kTextGroup[3], kTextGroup[4], kTextGroup[5], kTextGroup[6],
};
const GxPropRowDef kCode128Rows[] = {
    BARCODE_POSITION_ROWS(0),
    {kCode, S, u"PROP_BARC_CODE", kEditValue, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kBars, I, u"PROP_BARC_NBARS", kEditValue, RO},
    kNarrow,
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    kTextGroup[0], kTextGroup[1], kTextGroup[2], kTextGroup[3], kTextGroup[4], kTextGroup[5], kTextGroup[6],
};
// Takes the text group without entries 4 and 6, so width factor and alignment are not offered for
// these codes, while character spacing (entry 5) is.
const GxPropRowDef kEanRows[] = {
    BARCODE_POSITION_ROWS(0),
    {kCode, S, u"PROP_BARC_CODE", kEditValue, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kBars, I, u"PROP_BARC_NBARS", kEditValue, RO},
    kNarrow,
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    kTextGroup[0], kTextGroup[1], kTextGroup[2], kTextGroup[3], kTextGroup[5],
};
const GxPropRowDef kItfRows[] = {
    BARCODE_POSITION_ROWS(0),
    {kCode, S, u"PROP_BARC_CODE", kEditValue, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kBars, I, u"PROP_BARC_NBARS", kEditValue, RO},
    kNarrow,
    {kRatio, D, u"PROP_BARC_WIDERATIO", kEditValue, 0},
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    kTextGroup[0], kTextGroup[1], kTextGroup[2], kTextGroup[3], kTextGroup[4], kTextGroup[5], kTextGroup[6],
};
// Has no text group, since no human-readable line is offered for modules. Level, mask and data
// type appear in this table only.
const GxPropRowDef kQrRows[] = {
    BARCODE_POSITION_ROWS(RO),
    {kCode, S, u"PROP_BARC_CODE", kEditText, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kLevel, I, u"PROP_BARC_ECLEVEL", kEditChoice, 0},
    {kMask, S, u"PROP_BARC_MASKPAT", kEditValue, RO},
    {kDataType, S, u"PROP_BARC_DATATYPE", kEditValue, RO},
    {kSize, S, u"PROP_BARC_SIZE", kEditValue, RO},
    {kUnusedBits, I, u"PROP_BARC_NUBITS", kEditValue, RO},
    {kModuleSize, D, u"PROP_BARC_CELLSIZE", kEditValue, RO},
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    {kModuleMode, I, u"PROP_BARC_MODULEMODE", kEditChoice, 0},
};
const GxPropRowDef kDataMatrixRows[] = {
    BARCODE_POSITION_ROWS(RO),
    {kCode, S, u"PROP_BARC_CODE", kEditText, 0},
    {kChars, I, u"PROP_BARC_NCHARS", kEditValue, RO},
    {kSize, S, u"PROP_BARC_SIZE", kEditValue, RO},
    {kUnusedBits, I, u"PROP_BARC_NUBITS", kEditValue, RO},
    {kModuleSize, D, u"PROP_BARC_CELLSIZE", kEditValue, RO},
    {kQuietZone, D, u"PROP_BARC_QZONE", kEditValue, 0},
    {kReduction, D, u"PROP_BARC_OFFSET", kEditValue, 0},
    {kInvert, B, u"PROP_BARC_INVERT", kEditNamedChoice, 0},
    {kModuleMode, I, u"PROP_BARC_MODULEMODE", kEditChoice, 2},
};
#undef BARCODE_POSITION_ROWS

struct RowSet {
  const GxPropRowDef* rows;
  int count;
};

// Takes the count from the array type, so a row added to a table needs no second edit.
template <std::size_t N>
RowSet Set(const GxPropRowDef (&rows)[N]) {
  return {rows, static_cast<int>(N)};
}

// Picks the table by symbology code. Related codes share one, such as Code 93 with Code 128. An
// unlisted code gives a null table and count 0, so the entity then shows no rows instead of
// failing. The row numbers of an entity therefore change whenever its type does.
RowSet RowsFor(std::uint64_t code) {
  switch (code) {
    case gx::kBarcodeCode39: return Set(kCode39Rows);
    case gx::kBarcodeCode93:
    case gx::kBarcodeCode128: return Set(kCode128Rows);
    case gx::kBarcodeEan13:
    case gx::kBarcodeEan8: return Set(kEanRows);
    case gx::kBarcodeItf: return Set(kItfRows);
    case gx::kBarcodeQr:
    case gx::kBarcodeMicroQr: return Set(kQrRows);
    case gx::kBarcodeDataMatrix:
    case gx::kBarcodeDataMatrixRect: return Set(kDataMatrixRows);
    default: return {nullptr, 0};
  }
}

// Longest text that GetProp and PropToText hand out, in UTF-16 units. It cuts only the returned
// copy; what may be stored is limited separately in SetText.
constexpr std::size_t kMaxShownText = 7999;
}  // namespace

// ---- Setters ------------------------------------------------------------------------------------

bool GxDbBarcode::StoreDouble(double& field, double value, int id) {
  // The comparison is exact, without tolerance. An equal value returns false before anything is
  // stored or reported, and most setters pass that on as "nothing changed".
  if (field == value) return false;
  const double old = field;
  field = value;
  // The value is stored either way. While reports are suspended neither the report nor the changed
  // mark is made, so whoever suspended them has to see to both.
  if (!ReportsSuspended()) {
    ReportDouble(this, id, old, value);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetX(double x) { return StoreDouble(centre.x, x, kX); }
bool GxDbBarcode::SetY(double y) { return StoreDouble(centre.y, y, kY); }

bool GxDbBarcode::SetWidth(double w) {
  // Written as a negated comparison so that NaN is refused along with tiny, zero and negative
  // sizes. The lower bound also keeps the division by the old side below from meeting zero.
  if (!(w > 1e-5) || w == boxWidth) return false;
  // A square symbol keeps its proportions.
  if (gx::IsBarcode2d(type)) StoreDouble(boxHeight, boxHeight * w / boxWidth, kHeight);
  // The width must be stored after the height, because the height's factor needs the old width. A
  // 20 by 20 symbol set to 40 gets height 20 * 40 / 20 = 40 first, then width 40, giving two
  // reports. In the other order the factor would be 1.
  return StoreDouble(boxWidth, w, kWidth);
}

bool GxDbBarcode::SetHeight(double h) {
  if (!(h > 1e-5) || h == boxHeight) return false;
  // The mirror image of SetWidth: the width is scaled while boxHeight still holds the old value. A
  // 40 by 40 symbol set to height 10 gets width 40 * 10 / 40 = 10.
  if (gx::IsBarcode2d(type)) StoreDouble(boxWidth, boxWidth * h / boxHeight, kWidth);
  return StoreDouble(boxHeight, h, kHeight);
}

bool GxDbBarcode::SetAngle(double a) {
  if (std::isnan(a)) return false;
  // The angle is compared after normalizing, so an input that normalizes to the stored angle
  // counts as unchanged and returns false.
  return StoreDouble(angle, NormalizeAngle(a), kRotation);
}

bool GxDbBarcode::SetSymbology(std::uint64_t code) {
  // A negative index means the code is not in the symbology table. This check keeps an unlisted
  // code, for which RowsFor has no rows, from being set here.
  if (gx::BarcodeSymbologyIndex(code) < 0 || code == type) return false;
  const auto old = static_cast<std::int32_t>(type);
  type = code;
  // The version is read together with the type, as in BarcodeSizeText, so a number left from the
  // old symbology must not be carried over to the new one.
  version = 0;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, kType, old, static_cast<std::int32_t>(code));
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetText(std::u16string_view value) {
  std::u16string clean;
  for (char16_t c : value) {
    // Drops control characters, tabs and line breaks included: "A", tab, "B", U+0001, "C" is
    // stored as "ABC". The length limit and the comparison below both work on the cleaned text, so
    // an input that differs from the stored text only by such characters is unchanged.
    if (c >= 32) clean.push_back(c);
  }
  // One limit for the setter and the record reader; a longer text is refused whole.
  if (clean.size() > gx::kBarcodeMaxText) return false;
  if (clean == text) return false;
  if (ReportsSuspended()) {
    // The qualifier is needed: this method hides the base one, and a plain call would enter it
    // again before the text is stored, without end.
    CGeBarcode::SetText(clean);
    return true;
  }
  // The old text has to be copied before the base call replaces it, since the report needs both.
  // The suspended path above saves this copy.
  const std::u16string old = text;
  CGeBarcode::SetText(clean);
  NotifyEntPropStr(Drawing(), this, kCode, old, text);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbBarcode::SetWideRatio(double r) {
  // NaN fails both comparisons and is refused with the values outside 2 to 3. Inside the range an
  // unchanged ratio still returns false through StoreDouble, unlike in the text setters further
  // down.
  if (!(r >= 2.0 && r <= 3.0)) return false;
  return StoreDouble(ratio, r, kRatio);
}

bool GxDbBarcode::SetQuietZone(double q) {
  if (!(q >= 0.0)) return false;
  return StoreDouble(quietZone, q, kQuietZone);
}

bool GxDbBarcode::SetBarReduction(double d) {
  if (!(d >= 0.0)) return false;
  return StoreDouble(barWidthReduction, d, kReduction);
}

bool GxDbBarcode::SetInverted(bool on) {
  if (on == invert) return false;
  invert = on;
  if (!ReportsSuspended()) {
    ReportBool(this, kInvert, !on, on);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetHideText(bool on) {
  if (on == hideText) return false;
  hideText = on;
  if (!ReportsSuspended()) {
    // The property carries the hide flag, despite the id's name: true means the text is not shown.
    // GetProp, SetProp and both text conversions keep this sense, and GetRowInfo lists the "yes"
    // name first to match false. After the early return the old value can only be the opposite of
    // the new one.
    ReportBool(this, kShowText, !on, on);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetTextStyle(GxDbTextStyle* style) {
  // Null is refused, so a style once set can be replaced through this setter but not cleared.
  if (!style || style == textStyle) return false;
  // Id 0 stands for "no style before" in the report, as it does in GetProp.
  const std::int64_t old = textStyle ? textStyle->Id() : 0;
  textStyle = style;
  if (!ReportsSuspended()) {
    NotifyEntPropRef(Drawing(), this, kTextStyle, old, style->Id());
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetTextStyleByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  GxDbTableRecord* r = d ? d->TextStyles().FindByName(name) : nullptr;
  // The null test comes first, so an unknown name, or an entity without a drawing, returns false
  // and leaves the current style in place.
  return r && SetTextStyle(static_cast<GxDbTextStyle*>(r));
}

// Serials are the form styles take in property texts and in the choice list of GetRowInfo; SetProp
// works with ids or names instead.
bool GxDbBarcode::SetTextStyleBySerial(std::uint64_t serial) {
  GxDrawing* d = Drawing();
  GxDbTableRecord* r = d ? d->TextStyles().FindBySerial(serial) : nullptr;
  return r && SetTextStyle(static_cast<GxDbTextStyle*>(r));
}

bool GxDbBarcode::SetTextHeightRatio(double r) {
  if (!(r >= 0.1 && r <= 0.5)) return false;
  // The result of StoreDouble is dropped on purpose of the return value: any ratio in range is
  // accepted with true, even an unchanged one, which is stored and reported only if it differs.
  // The width factor and character spacing setters do the same.
  StoreDouble(textHeightRatio, r, kTextHeight);
  return true;
}

bool GxDbBarcode::SetTextWidthFactor(double f) {
  if (!(f >= 0.2 && f <= 3.0)) return false;
  StoreDouble(textWidthFactor, f, kTextWidth);
  return true;
}

bool GxDbBarcode::SetCharSpacing(double s) {
  if (!(s >= 0.0 && s <= 2.0)) return false;
  StoreDouble(charSpacing, s, kCharSpace);
  return true;
}

bool GxDbBarcode::SetTextAlign(int align) {
  if (align < 0 || align > 2) return false;
  // Already having this alignment counts as success, but makes no report and no changed mark.
  if (align == textAlign) return true;
  const std::int32_t old = textAlign;
  textAlign = align;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, kAlign, old, align);
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetErrorLevel(std::uint64_t level) {
  if (level == correctionLevel) return false;
  const auto old = static_cast<std::int32_t>(correctionLevel);
  correctionLevel = level;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, kLevel, old, static_cast<std::int32_t>(level));
    flags |= gx::kEntChanged;
  }
  return true;
}

bool GxDbBarcode::SetModuleShape(std::uint64_t mode) {
  // The parameter is unsigned, so this one comparison covers the whole range; modes 0, 1 and 2
  // remain, the same three that GetRowInfo offers.
  if (mode > 2 || mode == moduleMode) return false;
  const auto old = static_cast<std::int32_t>(moduleMode);
  moduleMode = mode;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, kModuleMode, old, static_cast<std::int32_t>(mode));
    flags |= gx::kEntChanged;
  }
  return true;
}

// ---- Rows -----------------------------------------------------------------------------------------

int GxDbBarcode::GetPropCount() const { return RowsFor(type).count; }

bool GxDbBarcode::GetPropRow(int row, GxPropRow& out) const {
  const RowSet set = RowsFor(type);
  return set.rows && FillPropRow(set.rows, set.count, row, out);
}

bool GxDbBarcode::GetRowInfo(int row, GxPropRowInfo& out) const {
  const RowSet set = RowsFor(type);
  if (!set.rows || !FillPropRowInfo(set.rows, set.count, row, out)) return false;
  // Indexing with row is valid only because FillPropRowInfo has just accepted it, so this line
  // must stay below that check. Id 0 marks the headings.
  out.group = set.rows[row].id == 0;
  switch (out.id) {
    case kType:
      // The choices are positions in the symbology table, not symbology codes. PropToText and
      // PropFromText use the same positions, while GetProp and SetProp use the codes.
      for (std::size_t i = 0; i < gx::BarcodeSymbologies().size(); ++i) out.values.push_back(static_cast<std::int64_t>(i));
      break;
    case kLevel: out.values = {0, 1, 2, 3}; break;
    case kModuleMode: out.values = {0, 1, 2}; break;
    case kShowText: out.choiceNames = {u"PROP_YES", u"PROP_NO", u""}; break;
    case kAlign: out.choiceNames = {u"PROP_LEFT", u"PROP_CENTER", u"PROP_RIGHT"}; break;
    case kTextStyle: {
      const GxDrawing* d = Drawing();
      if (d) {
        // Collects the serials of the drawing's text styles, the same numbers PropToText writes
        // for a style. They are sorted afterwards so that the choices do not depend on the order
        // of the table's list. The cast only serves to reach the table; the walk changes nothing.
        for (CQvObject* r = const_cast<GxDrawing*>(d)->TextStyles().First(); r; r = r->Next())
          out.values.push_back(static_cast<std::int64_t>(static_cast<GxDbTableRecord*>(r)->serial));
        std::sort(out.values.begin(), out.values.end());
      }
      break;
    }
    default: break;
  }
  return true;
}

// ---- Values -----------------------------------------------------------------------------------------

int GxDbBarcode::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the base entity. The helpers below each set the value's type along
  // with its field and return 1, the answer for a known property.
  if (id < 5100) return GetBaseProp(id, v);
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  auto integer = [&v](std::int64_t i) {
    v.type = kPropTypeInt;
    // Several of these fields are 64 bits wide and are narrowed here to the 32-bit property value.
    v.i = static_cast<std::int32_t>(i);
    return 1;
  };
  auto boolean = [&v](bool b) {
    v.type = kPropTypeBool;
    v.b = b;
    return 1;
  };
  switch (id) {
    case kX: return dbl(centre.x);
    case kY: return dbl(centre.y);
    case kWidth: return dbl(boxWidth);
    case kHeight: return dbl(boxHeight);
    case kRotation: return dbl(angle);
    case kModuleSize: return dbl(moduleSize);
    case kRatio: return dbl(ratio);
    case kQuietZone: return dbl(quietZone);
    case kReduction: return dbl(barWidthReduction);
    case kTextHeight: return dbl(textHeightRatio);
    case kTextWidth: return dbl(textWidthFactor);
    case kCharSpace: return dbl(charSpacing);
    case kType: return integer(static_cast<std::int64_t>(type));
    case kChars: return integer(static_cast<std::int64_t>(textLength));
    case kUnusedBits: return integer(static_cast<std::int64_t>(unusedBits));
    case kAlign: return integer(textAlign);
    case kLevel: return integer(static_cast<std::int64_t>(correctionLevel));
    // Gives the raw number although the row is declared as a string; the readable form comes from
    // PropToText. The data type below works the same way.
    case kMask: return integer(static_cast<std::int64_t>(mask));
    case kDataType: return integer(static_cast<std::int64_t>(dataType));
    case kBars: return integer(columns);
    case kRows: return integer(rows);
    case kModuleMode: return integer(static_cast<std::int64_t>(moduleMode));
    case kChecksum: return boolean(addChecksum);
    case kInvert: return boolean(invert);
    case kShowText: return boolean(hideText);
    case kCode:
      v.type = kPropTypeStr;
      v.s = text.substr(0, kMaxShownText);
      return 1;
    case kTextStyle:
      v.type = kPropTypeInt64;
      v.i64 = textStyle ? textStyle->Id() : 0;
      // The name goes along with the id, so a caller can show the style without looking it up.
      // Without a style the id is 0 and the name empty.
      v.s = textStyle ? textStyle->Name() : std::u16string();
      return 1;
    case kSize:
      // The one property for which the incoming type matters: a caller that sets it to string gets
      // the size as text, any other gets the version number. A value reused from an earlier string
      // property therefore yields text here.
      if (v.type == kPropTypeStr) {
        v.s = BarcodeSizeText(type, version);
        return 1;
      }
      return integer(static_cast<std::int64_t>(version));
    default: v.type = kPropTypeNone; return 0;
  }
}

int GxDbBarcode::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  auto num = [&v] { return v.type == kPropTypeInt ? static_cast<double>(v.i) : v.d; };
  // A double is cut toward zero, so 2.9 acts as 2. Other types read the integer field.
  auto whole = [&v] { return v.type == kPropTypeDouble ? static_cast<std::int64_t>(v.d) : static_cast<std::int64_t>(v.i); };
  bool ok = false;
  switch (id) {
    case kX: ok = SetX(num()); break;
    case kY: ok = SetY(num()); break;
    case kWidth: ok = SetWidth(num()); break;
    case kHeight: ok = SetHeight(num()); break;
    case kRotation: ok = SetAngle(num()); break;
    // Expects the symbology code, not the table index. The sign is tested before the conversion to
    // unsigned would turn a negative into a huge number.
    case kType: ok = whole() >= 0 && SetSymbology(static_cast<std::uint64_t>(whole())); break;
    case kCode: ok = SetText(v.s); break;
    case kChecksum:
      // The comparison must precede the assignment, or it would find no change. The checksum flag
      // has no setter of its own, so the mark is made here.
      ok = addChecksum != v.b;
      addChecksum = v.b;
      if (ok) MarkChanged();
      break;
    case kRatio: ok = SetWideRatio(num()); break;
    case kQuietZone: ok = SetQuietZone(num()); break;
    case kReduction: ok = SetBarReduction(num()); break;
    case kInvert: ok = SetInverted(v.b); break;
    case kShowText: ok = SetHideText(v.b); break;
    case kTextStyle:
      // A string is taken as a style name, anything else as a style id. An id that is not found,
      // or a missing drawing, ends as null, which SetTextStyle refuses.
      ok = v.type == kPropTypeStr ? SetTextStyleByName(v.s)
                                  : SetTextStyle(static_cast<GxDbTextStyle*>(Drawing() ? Drawing()->TextStyles().FindById(v.i64) : nullptr));
      break;
    case kTextHeight: ok = SetTextHeightRatio(num()); break;
    case kTextWidth: ok = SetTextWidthFactor(num()); break;
    case kCharSpace: ok = SetCharSpacing(num()); break;
    case kAlign: ok = SetTextAlign(static_cast<int>(whole())); break;
    case kLevel: ok = whole() >= 0 && SetErrorLevel(static_cast<std::uint64_t>(whole())); break;
    case kModuleMode: ok = whole() >= 0 && SetModuleShape(static_cast<std::uint64_t>(whole())); break;
    // Read-only properties such as the bar count, module size, mask and version end here and are
    // left untouched.
    default: return 0;
  }
  // The setters do not refresh the extents themselves. This does it once after an accepted change,
  // but not while reports are suspended; then, and after calling a setter directly, the caller has
  // to call UpdateExtents.
  if (ok && (flags & gx::kEntChanged) && !ReportsSuspended()) UpdateExtents();
  return ok ? 1 : 0;
}

// ---- Texts ----------------------------------------------------------------------------------------------

bool GxDbBarcode::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  auto number = [](std::int64_t n) { return platform::Utf8ToUtf16Lossy(std::to_string(n)); };
  GxPropValue v;
  switch (id) {
    case kX:
    case kY:
    case kWidth:
    case kHeight:
    case kModuleSize:
    case kQuietZone:
    case kReduction:
    case kTextHeight:
    case kRatio:
    case kTextWidth:
    case kCharSpace:
      GetProp(id, v);
      // Ratios and factors go through the length format too. Without a drawing the free function
      // formats the value instead.
      out = d ? d->FormatLength(v.d) : FormatLengthOf(*this, v.d);
      return true;
    case kRotation: out = FormatAngleOf(*this, angle, true); return true;
    // A type missing from the table would give index -1; it is written as 0, the same text as the
    // first entry.
    case kType: out = number(std::max(0, gx::BarcodeSymbologyIndex(type))); return true;
    case kCode: out = text.substr(0, kMaxShownText); return true;
    case kChecksum: out = addChecksum ? u"1" : u"0"; return true;
    case kInvert: out = invert ? u"1" : u"0"; return true;
    case kShowText: out = hideText ? u"1" : u"0"; return true;
    case kChars:
    case kUnusedBits:
    case kAlign:
    case kLevel:
    case kBars:
    case kModuleMode:
      GetProp(id, v);
      out = number(v.i);
      return true;
    // Writes the serial, whereas GetProp returns the id. PropFromText reads the serial back, so
    // the two text methods must stay in step.
    case kTextStyle: out = number(textStyle ? static_cast<std::int64_t>(textStyle->serial) : 0); return true;
    case kMask: out = BarcodeMaskText(type, mask); return true;
    case kDataType: out = BarcodeDataTypeText(type, dataType); return true;
    case kSize: out = BarcodeSizeText(type, version); return true;
    default: return false;
  }
}

bool GxDbBarcode::PropFromText(int id, std::u16string_view t) {
  switch (id) {
    case kX:
    case kY:
    case kWidth:
    case kHeight:
    case kQuietZone:
    case kReduction:
    case kTextHeight:
    case kRatio:
    case kTextWidth:
    case kCharSpace:
      return SetProp(id, GxPropValue::Double(LeadingDouble(t))) != 0;
    case kRotation: return SetProp(id, GxPropValue::Double(ParseAngleOf(*this, t.substr(0, 62)))) != 0;
    case kType: {
      const std::int64_t index = LeadingInteger(t);
      const auto& table = gx::BarcodeSymbologies();
      // The index comes from free text and must be checked before it is used on the table. The
      // entry's code is what goes on to SetProp: "2" becomes code 6, Code 128.
      if (index < 0 || index >= static_cast<std::int64_t>(table.size())) return false;
      return SetProp(id, GxPropValue::Int(static_cast<std::int32_t>(table[static_cast<std::size_t>(index)].code))) != 0;
    }
    case kCode: {
      GxPropValue v;
      v.type = kPropTypeStr;
      v.s = std::u16string(t);
      return SetProp(id, v) != 0;
    }
    case kChecksum:
    case kInvert:
    case kShowText: {
      GxPropValue v;
      v.type = kPropTypeBool;
      v.b = LeadingInteger(t) != 0;
      return SetProp(id, v) != 0;
    }
    case kTextStyle: {
      // Goes past SetProp, which would take the number for an id and not a serial. For that reason
      // the extents are refreshed here as well.
      const bool ok = SetTextStyleBySerial(static_cast<std::uint64_t>(LeadingInteger(t)));
      if (ok) UpdateExtents();
      return ok;
    }
    case kAlign:
    case kLevel:
    // The range is left to SetProp and the setters: a negative level or mode stops in SetProp, an
    // alignment outside 0 to 2 in SetTextAlign.
    case kModuleMode: return SetProp(id, GxPropValue::Int(static_cast<std::int32_t>(LeadingInteger(t)))) != 0;
    default: return false;
  }
}
