// Property access of the angular dimension.
#include <cmath>
#include <iterator>

#include "engine/database/drawing.h"
#include "engine/entities/entity_common.h"
#include "engine/text/dim_angular.h"

namespace {

// Row order is the order in which GetPropRow hands the rows out, and row 0 is a heading without an
// id. The table holds 16 rows, the same number that GetPropCount returns as a literal in this
// mode, so adding or removing a row means changing both.
const GxPropRowDef kAngThreeRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6013, kPropTypeDouble, u"PROP_DIM_CPX", kEditValue, 0},
    {6014, kPropTypeDouble, u"PROP_DIM_CPY", kEditValue, 0},
    {6015, kPropTypeDouble, u"PROP_DIM_DP1X", kEditValue, 0},
    {6016, kPropTypeDouble, u"PROP_DIM_DP1Y", kEditValue, 0},
    {6017, kPropTypeDouble, u"PROP_DIM_DP2X", kEditValue, 0},
    {6018, kPropTypeDouble, u"PROP_DIM_DP2Y", kEditValue, 0},
    {6029, kPropTypeDouble, u"PROP_DIM_APX", kEditValue, 0},
    {6030, kPropTypeDouble, u"PROP_DIM_APY", kEditValue, 0},
    {6031, kPropTypeBool, u"PROP_DIM_EXT1", kEditTwoState, 0},
    {6032, kPropTypeBool, u"PROP_DIM_EXT2", kEditTwoState, 0},
    {6033, kPropTypeDouble, u"PROP_DIM_RAD", kEditValue, kPropRowReadOnly},
    {6034, kPropTypeDouble, u"PROP_DIM_TPOS", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};
// The 18 rows must agree with the literal in GetPropCount. Ids 6015 to 6018 are shared with the
// three-point table but labelled as line start points here. The centre rows 6013 and 6014 are
// absent because the crossing of the lines determines it.
const GxPropRowDef kAngFourRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6015, kPropTypeDouble, u"PROP_DIM_V11X", kEditValue, 0},
    {6016, kPropTypeDouble, u"PROP_DIM_V11Y", kEditValue, 0},
    {6023, kPropTypeDouble, u"PROP_DIM_V12X", kEditValue, 0},
    {6024, kPropTypeDouble, u"PROP_DIM_V12Y", kEditValue, 0},
    {6017, kPropTypeDouble, u"PROP_DIM_V21X", kEditValue, 0},
    {6018, kPropTypeDouble, u"PROP_DIM_V21Y", kEditValue, 0},
    {6027, kPropTypeDouble, u"PROP_DIM_V22X", kEditValue, 0},
    {6028, kPropTypeDouble, u"PROP_DIM_V22Y", kEditValue, 0},
    {6029, kPropTypeDouble, u"PROP_DIM_APX", kEditValue, 0},
    {6030, kPropTypeDouble, u"PROP_DIM_APY", kEditValue, 0},
    {6031, kPropTypeBool, u"PROP_DIM_EXT1", kEditTwoState, 0},
    {6032, kPropTypeBool, u"PROP_DIM_EXT2", kEditTwoState, 0},
    {6033, kPropTypeDouble, u"PROP_DIM_RAD", kEditValue, kPropRowReadOnly},
    {6034, kPropTypeDouble, u"PROP_DIM_TPOS", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};

// Lets a caller pass an integer or a bool where a coordinate is stored: a bool becomes 1 or 0, and
// a type not listed is read through the double member.
double AngNumber(const GxPropValue& v) {
  switch (v.type) {
    case kPropTypeInt: return v.i;
    case kPropTypeInt64: return static_cast<double>(v.i64);
    case kPropTypeBool: return v.b ? 1.0 : 0.0;
    default: return v.d;
  }
}

}  // namespace

// Both the count and the pointer depend on the mode bit, so a table fetched before SetFourPoint
// must not be kept afterwards.
const GxPropRowDef* GxDbDimAng::RowTable(int& count) const {
  count = static_cast<int>(IsFourPoint() ? std::size(kAngFourRows) : std::size(kAngThreeRows));
  return IsFourPoint() ? kAngFourRows : kAngThreeRows;
}

bool GxDbDimAng::GetPropRow(int row, GxPropRow& out) const {
  int count = 0;
  const GxPropRowDef* table = RowTable(count);
  return FillPropRow(table, count, row, out);
}

// The stored coordinate a property id stands for (the alias ids included).
double* GxDbDimAng::CoordOf(int id) {
  // Ids 6021, 6022, 6025 and 6026 reach the same fields as 6015 to 6018. The mode is not checked
  // here, and null means the id is no coordinate, which callers turn into a result of 0.
  switch (id) {
    case 6013: return &centre.x;
    case 6014: return &centre.y;
    case 6015:
    case 6021: return &p1.x;
    case 6016:
    case 6022: return &p1.y;
    case 6017:
    case 6025: return &p2.x;
    case 6018:
    case 6026: return &p2.y;
    case 6023: return &line1End.x;
    case 6024: return &line1End.y;
    case 6027: return &line2End.x;
    case 6028: return &line2End.y;
    case 6029: return &arcPoint.x;
    case 6030: return &arcPoint.y;
    default: return nullptr;
  }
}

int GxDbDimAng::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  if (GetDimProp(id, v)) return 1;
  // Two complementary bools tell the mode: in three-point mode 6011 reads true and 6012 false, in
  // four-point mode the reverse.
  if (id == 6011 || id == 6012) {
    v = GxPropValue::Bool(IsFourPoint() == (id == 6012));
    return 1;
  }
  if (id == 6033 || id == 6034) {
    v = GxPropValue::Double(id == 6033 ? radius : textPos);
    return 1;
  }
  // The cast only lets the const getter share the lookup with SetProp; the field is read and not
  // written.
  const double* c = const_cast<GxDbDimAng*>(this)->CoordOf(id);
  if (!c) return 0;
  v = GxPropValue::Double(*c);
  return 1;
}

int GxDbDimAng::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  const int common = SetDimProp(id, v);
  // A negative result means the common dimension code does not know the id; 0 or above is its
  // final answer, including a refusal.
  if (common >= 0) return common;
  if (id == 6034) {
    SetTextPos(AngNumber(v));
    return 1;
  }
  double* c = CoordOf(id);
  if (!c) return 0;
  // Twenty doubles of 8 bytes are the 160 bytes of kGeomSize, so a larger geometry block needs a
  // larger array. The snapshot has to be taken before the field is overwritten, or ReportChanges
  // would receive the new values as the old ones.
  double old[20];
  GetGeom(old);
  *c = AngNumber(v);
  ReportChanges(old);
  return 1;
}

bool GxDbDimAng::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case 6003: out = displayText_; return true;  // the text as drawn, not a number
    case 6013:
    case 6014:
      if (IsFourPoint()) return false;
      break;
    case 6023:
    case 6024:
    case 6027:
    case 6028:
      if (!IsFourPoint()) return false;
      break;
    // The flag bits mean "not shown", so a set bit gives "0" and a clear one "1".
    case 6031: out = (dimFlags_ & kNoExtLine1) ? u"0" : u"1"; return true;
    case 6032: out = (dimFlags_ & kNoExtLine2) ? u"0" : u"1"; return true;
    case 6033: out = FormatLengthOf(*this, radius); return true;
    case 6034: out = FormatLengthOf(*this, textPos); return true;
    case 6015:
    case 6016:
    case 6017:
    case 6018:
    case 6029:
    case 6030: break;
    default: return DimPropToText(id, out);
  }
  // The ids that break out of the switch all have a case in CoordOf, which is why its result is
  // used without a null test. An id added to that group needs a case there too.
  out = FormatLengthOf(*this, *const_cast<GxDbDimAng*>(this)->CoordOf(id));
  return true;
}

bool GxDbDimAng::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case 6013:
    case 6014:
      if (IsFourPoint()) return false;
      break;
    case 6023:
    case 6024:
    case 6027:
    case 6028:
      if (!IsFourPoint()) return false;
      break;
    case 6031: SetShowExtLine1(LeadingInteger(text) != 0); return true;
    case 6032: SetShowExtLine2(LeadingInteger(text) != 0); return true;
    // Returns true even if the number is outside the range SetTextPos accepts: "20" leaves the
    // position as it was.
    case 6034: SetTextPos(LeadingDouble(text)); return true;
    case 6015:
    case 6016:
    case 6017:
    case 6018:
    case 6029:
    case 6030: break;
    default: {
      const int common = DimPropFromText(id, text);
      return common > 0;
    }
  }
  // Coordinates go through SetProp so that typed values get the same snapshot and change report as
  // values set by number.
  return SetProp(id, GxPropValue::Double(LeadingDouble(text))) != 0;
}
