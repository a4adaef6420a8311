// Properties of the hatch: the pattern, scale, angle, associativity and the
// selected pattern line, as typed values and as text.
#include <string>

#include "engine/entities/entity_common.h"
#include "engine/entities/hatch.h"

namespace {

// Exposes the hatch to property lists by numeric id, once as typed values and once as text. The
// row table fixes which properties are listed and in what order, and GetRowInfo then adjusts the
// row flags to the state of the hatch. Typed access passes ids below 5100 to the base entity,
// while the text methods handle hatch ids only. The ids of a single pattern line read the shared
// selected line, so kHatchSelectLine has to be set before them.
enum HatchProp : int {
  kHatchName = 5631,
  kHatchPatternText = 5632,
  kHatchScale = 5633,
  kHatchAngle = 5634,
  kHatchLargestDim = 5635,
  kHatchAssoc = 5636,
  kHatchSolid = 5637,
  kHatchCustom = 5638,
  kHatchBoundaryCount = 5639,
  kHatchPointCount = 5640,
  kHatchLoopCount = 5641,
  kHatchLineCount = 5642,
  kHatchSelectLine = 5643,
  kHatchAlpha = 5644,
  kHatchArea = 5645,
  kHatchUseOrigin = 5646,
  kHatchLineAngle = 5651,
  kHatchLineOriginX = 5652,
  kHatchLineOriginY = 5653,
  kHatchLineShift = 5654,
  kHatchLineSpacing = 5655,
  kHatchLineDashCount = 5656,
  kHatchLineDash1 = 5657,
  kHatchLineDash8 = 5664,
};

// Edit kinds of the name row (a pattern list) and the associativity row.
constexpr int kEditPatternList = 6;
constexpr int kEditChoiceThree = 7;
constexpr int kRowGreyed = kPropRowInactive;  // shown blank
constexpr int kRowLocked = 1;

// The position in this table is the row number callers pass, so row 5 is associativity; moving an
// entry renumbers the rows after it.
const GxPropRowDef kHatchRows[] = {
    {0, kPropTypeNone, u"PROP_HATCH", 0, 0},
    {kHatchName, kPropTypeStr, u"PROP_HATCH_NAME", kEditPatternList, 0},
    {kHatchAlpha, kPropTypeInt, u"PROP_FALPHA", kEditValue, 0},
    {kHatchAngle, kPropTypeDouble, u"PROP_ANGLE", kEditValue, 0},
    {kHatchScale, kPropTypeDouble, u"PROP_SCALE", kEditValue, 0},
    {kHatchAssoc, kPropTypeBool, u"PROP_HATCH_ASSOC", kEditChoiceThree, 0},
    {kHatchArea, kPropTypeDouble, u"PROP_AREA", kEditValue, kRowLocked},
    {kHatchUseOrigin, kPropTypeBool, u"Use pattern orgin as base point", kEditTwoState, 0},
};
constexpr int kHatchRowCount = static_cast<int>(std::size(kHatchRows));

// Decimal digits and the minus sign are plain ASCII, so widening each char gives valid UTF-16.
std::u16string HatchIntText(long long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

int GxDbHatch::GetPropCount() const { return kHatchRowCount; }

bool GxDbHatch::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kHatchRows, kHatchRowCount, row, out); }

// Overrides the table's flags by state: transparency is open only for a solid fill, angle and
// scale only for a pattern. Associativity can be edited only while it is on, since an edit can
// drop it but not create it.
bool GxDbHatch::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kHatchRows, kHatchRowCount, row, out)) return false;
  switch (out.id) {
    case kHatchAlpha: out.flags = solid_ ? 0 : kRowGreyed; break;
    case kHatchAngle:
    case kHatchScale: out.flags = solid_ ? kRowGreyed : 0; break;
    case kHatchAssoc:
      out.flags = associative_ ? 0 : kRowLocked;
      out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
      break;
    default: break;
  }
  return true;
}

// Returns 1 when the id is known and v is filled, 0 otherwise; for hatch ids v is reset first, so
// an unknown id leaves an empty value rather than the caller's old one.
int GxDbHatch::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v = GxPropValue{};
  auto dbl = [&](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  auto integer = [&](long long i) {
    v.type = kPropTypeInt;
    v.i = static_cast<std::int32_t>(i);
    return 1;
  };
  auto flag = [&](bool b) {
    v.type = kPropTypeBool;
    v.b = b;
    return 1;
  };
  // Not tied to this hatch: it is the line last selected through any hatch, and a failed selection
  // leaves the earlier one in place.
  const GxHatchPatLine& line = SelectedPatternLine();
  switch (id) {
    case kHatchName: v = GxPropValue::Str(GetPatternName()); return 1;
    case kHatchPatternText: {
      std::u16string text;
      PatternToText(text);  // a cut text still reports the families that fit
      v = GxPropValue::Str(std::move(text));
      return 1;
    }
    case kHatchScale: return dbl(scale_);
    case kHatchAngle: return dbl(angle_);
    case kHatchLargestDim: return dbl(largestDim_);
    case kHatchAssoc: return flag(associative_);
    case kHatchSolid: return flag(solid_);
    case kHatchCustom: return flag(IsCustomPattern());
    case kHatchBoundaryCount: return integer(static_cast<long long>(boundary_.size()));
    case kHatchPointCount: return integer(static_cast<long long>(points_.size()));
    case kHatchLoopCount: return integer(loopCount_);
    case kHatchLineCount: return integer(static_cast<long long>(patLines_.size()));
    case kHatchArea: return dbl(area_);
    case kHatchUseOrigin: return flag(usePatternOrigin);
    case kHatchLineAngle: return dbl(line.angle);
    case kHatchLineOriginX: return dbl(line.originX);
    case kHatchLineOriginY: return dbl(line.originY);
    case kHatchLineShift: return dbl(line.shift);
    case kHatchLineSpacing: return dbl(line.spacing);
    case kHatchLineDashCount: return integer(line.dashCount);
    default:
      // The eight dash ids are consecutive, so the offset is the index: 5657 reads dashes[0] and
      // 5664 reads dashes[7].
      if (id >= kHatchLineDash1 && id <= kHatchLineDash8) return dbl(line.dashes[id - kHatchLineDash1]);
      return 0;
  }
}

int GxDbHatch::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kHatchScale: return SetScale(v.d) ? 1 : 0;
    case kHatchAngle: return SetAngle(v.d) ? 1 : 0;
    case kHatchAssoc:
      if (v.b) return 0;  // associativity comes only from boundary entities
      DropAssociativity();
      return 1;
    case kHatchSolid:
      // Solid can only be switched on here; leaving it takes a pattern, so false is refused.
      if (!v.b) return 0;
      SetSolid();
      return 1;
    case kHatchSelectLine: return SelectPatternLine(v.i) ? 1 : 0;
    case kHatchUseOrigin: usePatternOrigin = v.b; return 1;
    default: return 0;
  }
}

bool GxDbHatch::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kHatchName: out = GetPatternName(); return true;
    case kHatchScale: out = FormatLengthOf(*this, scale_); return true;
    case kHatchAngle: out = FormatAngleOf(*this, angle_, true); return true;
    case kHatchAssoc: out = associative_ ? u"1" : u"0"; return true;
    case kHatchAlpha: out = HatchIntText(fillAlpha); return true;
    case kHatchArea: out = FormatLengthOf(*this, area_); return true;
    case kHatchUseOrigin: out = usePatternOrigin ? u"1" : u"0"; return true;
    default: return false;
  }
}

// True means the id was handled, not that the value was accepted: a scale of -1 keeps the old
// scale and still returns true.
bool GxDbHatch::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kHatchName: {
      // Names are looked up in the file the hatch dialogs last pointed at.
      const std::u16string* file = CurrentHatchFile();
      // A failed load must not turn the hatch solid, hence the false; pattern and dashes then stay
      // as they were.
      if (file && LoadPattern(*file, text, false)) GenerateDashes();
      return true;
    }
    case kHatchScale: {
      const double s = LeadingDouble(text);
      if (SetScale(s)) GenerateDashes();
      return true;
    }
    case kHatchAngle:
      SetAngle(ParseAngleOf(*this, text.substr(0, 62)));
      GenerateDashes();
      return true;
    // The text is not read: whatever is entered, even "1", ends the associativity.
    case kHatchAssoc: DropAssociativity(); return true;
    case kHatchAlpha: SetFillAlpha(static_cast<std::uint32_t>(LeadingInteger(text))); return true;
    case kHatchUseOrigin: usePatternOrigin = LeadingInteger(text) != 0; return true;
    default: return false;
  }
}
