// Property access of the linear and aligned dimensions.
#include <iterator>

#include "engine/database/drawing.h"
#include "engine/entities/entity_common.h"
#include "engine/text/dim_linear.h"

namespace {

// The position in the table is the row number, and the size has to match the 11 that GetPropCount
// returns for a linear dimension.
const GxPropRowDef kLinRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6121, kPropTypeDouble, u"PROP_DIM_ANGLE", kEditValue, 0},
    {6122, kPropTypeDouble, u"PROP_DIM_DP1X", kEditValue, 0},
    {6123, kPropTypeDouble, u"PROP_DIM_DP1Y", kEditValue, 0},
    {6124, kPropTypeDouble, u"PROP_DIM_DP2X", kEditValue, 0},
    {6125, kPropTypeDouble, u"PROP_DIM_DP2Y", kEditValue, 0},
    {6126, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {6127, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};
// Ten rows, matching GetPropCount: the angle row is absent because the points determine the angle.
const GxPropRowDef kAliRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6051, kPropTypeDouble, u"PROP_DIM_DP1X", kEditValue, 0},
    {6052, kPropTypeDouble, u"PROP_DIM_DP1Y", kEditValue, 0},
    {6053, kPropTypeDouble, u"PROP_DIM_DP2X", kEditValue, 0},
    {6054, kPropTypeDouble, u"PROP_DIM_DP2Y", kEditValue, 0},
    {6055, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {6056, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};

}  // namespace

// 0..5 for the point coordinates (P1.x .. T.y), 6 the linear angle, -1 otherwise.
int GxDbDimLinear::PropIndex(int id) const {
  // The six coordinate ids are consecutive in both kinds, so a subtraction gives the index: 6124 -
  // 6122 = 2 is P2.x, as is 6053 - 6051. The linear angle sits just below its range and is tested
  // separately.
  const int first = IsAligned() ? 6051 : 6122;
  if (id >= first && id < first + 6) return id - first;
  if (!IsAligned() && id == 6121) return 6;
  return -1;
}

// The table is static, so the returned pointer stays valid and the caller does not free it.
const GxPropRowDef* GxDbDimLinear::RowTable(int& count) const {
  count = static_cast<int>(IsAligned() ? std::size(kAliRows) : std::size(kLinRows));
  return IsAligned() ? kAliRows : kLinRows;
}

bool GxDbDimLinear::GetPropRow(int row, GxPropRow& out) const {
  return IsAligned() ? FillPropRow(kAliRows, static_cast<int>(std::size(kAliRows)), row, out)
                     : FillPropRow(kLinRows, static_cast<int>(std::size(kLinRows)), row, out);
}

int GxDbDimLinear::GetProp(int id, GxPropValue& v) const {
  // Ids are tried from general to specific: entity properties below 5100, then those shared by
  // dimensions, then the coordinates and angle of this class.
  if (id < 5100) return GetBaseProp(id, v);
  if (GetDimProp(id, v)) return 1;
  const int i = PropIndex(id);
  if (i < 0) return 0;
  const double values[7] = {p1.x, p1.y, p2.x, p2.y, textPoint.x, textPoint.y, angle};
  v.type = kPropTypeDouble;
  v.d = values[i];
  return 1;
}

int GxDbDimLinear::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  const int common = SetDimProp(id, v);
  // A negative result means the id is not a shared dimension property; 0 and above is a final
  // answer.
  if (common >= 0) return common;
  const int i = PropIndex(id);
  if (i < 0) return 0;
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  // Each coordinate goes through its point setter with the other one unchanged, so centring,
  // reports and the aligned angle stay in step.
  switch (i) {
    case 0: return SetPoint1({d, p1.y}) ? 1 : 0;
    case 1: return SetPoint1({p1.x, d}) ? 1 : 0;
    case 2: return SetPoint2({d, p2.y}) ? 1 : 0;
    case 3: return SetPoint2({p2.x, d}) ? 1 : 0;
    // The default snap applies to typed values too: with the line's middle at x 5 and a distance
    // of 1.25, entering 5.3 stores 5 and centres the text.
    case 4: SetTextPoint({d, textPoint.y}, -1.0, false); return 1;
    case 5: SetTextPoint({textPoint.x, d}, -1.0, false); return 1;
    default: return SetAngle(d) ? 1 : 0;
  }
}

bool GxDbDimLinear::PropToText(int id, std::u16string& out) const {
  if (DimPropToText(id, out)) return true;
  const int i = PropIndex(id);
  if (i < 0) return false;
  // The angle is handled first because the array below has just six entries, and index 6 would run
  // past it.
  if (i == 6) {
    out = FormatAngleOf(*this, angle, true);
    return true;
  }
  const double values[6] = {p1.x, p1.y, p2.x, p2.y, textPoint.x, textPoint.y};
  out = FormatLengthOf(*this, values[i]);
  return true;
}

bool GxDbDimLinear::PropFromText(int id, std::u16string_view text) {
  const int common = DimPropFromText(id, text);
  // Shared properties answer here, including a refused value; a negative result passes the id on.
  if (common >= 0) return common != 0;
  const int i = PropIndex(id);
  if (i < 0) return false;
  GxPropValue v;
  v.type = kPropTypeDouble;
  // The parsed number goes through SetProp, so typed text follows the same rules as a value set
  // directly.
  v.d = i == 6 ? ParseAngleOf(*this, text) : LeadingDouble(text);
  return SetProp(id, v) != 0;
}
