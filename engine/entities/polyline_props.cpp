// The property rows the polyline shows, one table per fit type after the rows
// every fit type shares.
#include <iterator>
#include <string>
#include <vector>

#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_point.h"

namespace {

constexpr int kRO = kPropRowReadOnly;
// Id 0 marks a group header: GetRowInfo sets its group flag from the id alone, so a value row must
// not use 0. The block from here to kCount appears in each of the seven fit tables.
constexpr GxPropRowDef kGroupVertex{0, kPropTypeNone, u"PROP_PLINE_VER", 0, 0};
// Writing this row moves the current vertex, and the vertex and segment rows then read and change
// that vertex.
constexpr GxPropRowDef kVertexIndex{1, kPropTypeInt, u"PROP_PLINE_IVER", kEditValue, 0};
constexpr GxPropRowDef kVertexX{10001, kPropTypeDouble, u"PROP_PLINE_VERX", kEditValue, 0};
constexpr GxPropRowDef kVertexY{10002, kPropTypeDouble, u"PROP_PLINE_VERY", kEditValue, 0};
constexpr GxPropRowDef kCount{5303, kPropTypeInt, u"PROP_PLINE_NVERS", kEditValue, kRO};

// These eight rows come first whatever the fit type, so a row number below kCommonCount indexes
// this table directly, and anything above is shifted down by eight before it reaches a fit table.
const GxPropRowDef kCommonRows[] = {
    {0, kPropTypeNone, u"PROP_PLINE", 0, 0},
    {5301, kPropTypeInt, u"PROP_PLINE_FIT", kEditChoice, 2},
    {5302, kPropTypeBool, u"PROP_PLINE_CLOSED", kEditTwoState, 0},
    {5308, kPropTypeBool, u"PROP_CLOCKWISE", kEditTwoState, kRO},
    {5310, kPropTypeDouble, u"PROP_Z", kEditValue, 0},
    {5305, kPropTypeDouble, u"PROP_PLINE_W", kEditValue, 0},
    {5306, kPropTypeDouble, u"PROP_LENGTH", kEditValue, kRO},
    {5307, kPropTypeDouble, u"PROP_AREA", kEditValue, kRO},
};

// A row's position here is its row number, so inserting one shifts those after it. The rows below
// the second header describe the segment that starts at the current vertex, and PropToText leaves
// their values empty, or writes "No segment" for id 11, when there is none.
const GxPropRowDef kBulgeRows[] = {
    kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY,
    {10003, kPropTypeDouble, u"PROP_PLINE_VERZ", kEditValue, 0},
    {10021, kPropTypeDouble, u"PROP_PLINE_BULGE", kEditValue, 0},
    {0, kPropTypeNone, u"PROP_PLINE_SEGMENT", 0, 0},
    {11, kPropTypeStr, u"PROP_PLINE_SEGVERS", kEditValue, kRO},
    {10014, kPropTypeDouble, u"PROP_PLINE_SEGDX", kEditValue, 0},
    {10015, kPropTypeDouble, u"PROP_PLINE_SEGDY", kEditValue, 0},
    {10016, kPropTypeDouble, u"PROP_PLINE_SEGANG", kEditValue, 0},
    {10017, kPropTypeDouble, u"PROP_PLINE_SEGLEN", kEditValue, 0},
    {10022, kPropTypeDouble, u"PROP_PLINE_SEGARCANG", kEditValue, 0},
    {10023, kPropTypeDouble, u"PROP_PLINE_SEGARCH", kEditValue, 0},
    {10024, kPropTypeDouble, u"PROP_PLINE_SEGARCLEN", kEditValue, 0},
    {10025, kPropTypeDouble, u"PROP_PLINE_SEGARCRAD", kEditValue, 0},
    {10012, kPropTypeDouble, u"PROP_PLINE_WSTA", kEditValue, 0},
    {10013, kPropTypeDouble, u"PROP_PLINE_WEND", kEditValue, 0},
};
// Serves both the quadratic and the cubic fit, which show no value of their own per vertex.
const GxPropRowDef kSplineRows[] = {kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY};
const GxPropRowDef kBezierRows[] = {kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY,
                                    {10008, kPropTypeDouble, u"PROP_PLINE_VERW", kEditValue, 0}};
// The curve's own five rows stand before the shared block here, so the vertex header is row 14 (8
// + 5 + 1) instead of row 9 as in the other fit tables. Code must therefore find rows by id and
// not by number.
const GxPropRowDef kFitSplineRows[] = {
    {5316, kPropTypeBool, u"PROP_PLINE_HASANGSTA", kEditTwoState, 0},
    {5317, kPropTypeDouble, u"PROP_PLINE_ANGSTA", kEditValue, 0},
    {5318, kPropTypeBool, u"PROP_PLINE_HASANGEND", kEditTwoState, 0},
    {5319, kPropTypeDouble, u"PROP_PLINE_ANGEND", kEditValue, 0},
    {5313, kPropTypeInt, u"PROP_PLINE_RESOLSPL", kEditValue, 0},
    kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY};
const GxPropRowDef kRoundRows[] = {kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY,
                                   {10007, kPropTypeDouble, u"PROP_PLINE_RADIUS", kEditValue, 0},
                                   {20, kPropTypeDouble, u"PROP_PLINE_RADTANG", kEditValue, 0},
                                   {21, kPropTypeDouble, u"PROP_PLINE_RADBISS", kEditValue, 0}};
const GxPropRowDef kLinQuadRows[] = {kCount, kGroupVertex, kVertexIndex, kVertexX, kVertexY,
                                     {10006, kPropTypeBool, u"PROP_PLINE_FIX", kEditTwoState, 0}};

struct RowTable {
  const GxPropRowDef* rows;
  int count;
};

// Taking the array by reference lets the compiler supply N, so the count follows when a row is
// added to a table. A plain pointer would not bind here.
template <std::size_t N>
RowTable Table(const GxPropRowDef (&rows)[N]) {
  return {rows, static_cast<int>(N)};
}

// The null table with count 0 is the signal for an unknown fit type. GetPropCount turns it into
// zero rows, and the two row getters test that count before they touch a table.
RowTable FitRows(int fitType) {
  switch (fitType) {
    case kFitBulge: return Table(kBulgeRows);
    case kFitQuad:
    case kFitCubic: return Table(kSplineRows);
    case kFitBezier: return Table(kBezierRows);
    case kFitSpline: return Table(kFitSplineRows);
    case kFitRound: return Table(kRoundRows);
    case kFitLinQuad: return Table(kLinQuadRows);
    default: return {nullptr, 0};
  }
}

constexpr int kCommonCount = static_cast<int>(std::size(kCommonRows));

}  // namespace

// A fit type outside the seven shows no rows at all.
int GxDbPolyline::GetPropCount() const {
  // A bulge polyline gives 8 + 19 = 27. The common rows are counted only when the fit type has a
  // table of its own.
  const int own = FitRows(fitType).count;
  return own > 0 ? kCommonCount + own : 0;
}

bool GxDbPolyline::GetPropRow(int row, GxPropRow& out) const {
  // Without this test an unknown fit type would still hand out the common rows, although
  // GetPropCount reports none.
  if (GetPropCount() == 0) return false;
  if (row < kCommonCount) return FillPropRow(kCommonRows, kCommonCount, row, out);
  const RowTable t = FitRows(fitType);
  // Row 9 of a bulge polyline becomes local row 1, the vertex header.
  return FillPropRow(t.rows, t.count, row - kCommonCount, out);
}

namespace {
// Rows that cannot be edited in the polyline's present state are shown greyed.
constexpr int kRowDisabled = kPropRowReadOnly;
// The list offers the raw fit codes, the same numbers that PropToText writes for 5301 and
// PropFromText reads back. A new fit type needs an entry here as well as a case in FitRows.
constexpr std::int64_t kFitTypeChoices[] = {kFitBulge, kFitQuad, kFitCubic, kFitBezier,
                                            kFitSpline, kFitRound, kFitLinQuad};
}  // namespace

// Takes the fixed description from the table and then adjusts it to the polyline's present state.
// Flags are only ever added here, so a row that its table marks read-only stays that way.
bool GxDbPolyline::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (row < 0 || GetPropCount() == 0) return false;
  const RowTable t = row < kCommonCount ? RowTable{kCommonRows, kCommonCount} : FitRows(fitType);
  const int local = row < kCommonCount ? row : row - kCommonCount;
  if (!FillPropRowInfo(t.rows, t.count, local, out)) return false;
  // The fit tables hold group headers of their own (id 0) between the value rows.
  out.group = out.id == 0;
  // The switch goes by id because the same property can sit at different row numbers under
  // different fit types.
  switch (out.id) {
    case 5301: out.values.assign(std::begin(kFitTypeChoices), std::end(kFitTypeChoices)); break;
    case 5317:
      if (!(plineFlags & kPlStartVector)) out.flags |= kRowDisabled;
      break;
    case 5318:
      if (IsClosed()) out.flags |= kRowDisabled;
      break;
    case 5319:
      // The end angle needs its own flag and an open polyline; either condition failing greys it.
      if (!(plineFlags & kPlEndVector) || IsClosed()) out.flags |= kRowDisabled;
      break;
    case 10006:
      // The ends of an open polyline always lie on the curve.
      if (!IsClosed() && CurrentVertex() && (CurrentVertex() == First() || CurrentVertex() == Last()))
        out.flags |= kRowDisabled;
      break;
    default: break;
  }
  return true;
}

// ---- Texts of the rows ------------------------------------------------------------------

namespace {
// Digits and the minus sign are plain ASCII, so widening each char gives correct UTF-16. Booleans
// passed in come out as "0" or "1".
std::u16string IntText(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

// The comparison is exact, so one vertex with a slightly different z is enough for false, and the
// elevation row then shows "*". A polyline without vertices counts as being at its elevation.
bool GxDbPolyline::IsAtElevation() const {
  for (const GxVertex* v = First(); v; v = v->NextVertex())
    if (v->z != z) return false;
  return true;
}

bool GxDbPolyline::IsFillBackground() const {
  return IsClosed() && (flags & gx::kEntFilled) && fillColor == gx::kColorBackground;
}

// Switching on sets all three things that IsFillBackground asks for, closing the polyline if it
// was open. Switching off only replaces the background colour with palette colour 7 and leaves any
// other fill colour, the filled flag and the closure as they are.
void GxDbPolyline::SetFillBackground(bool on) {
  if (on) {
    SetClosed(true);
    flags |= gx::kEntFilled;
    fillColor = gx::kColorBackground;
  } else if (fillColor == gx::kColorBackground) {
    fillColor = gx::PaletteColor(7);
  }
}

// The text is cleared first, so returning true without writing means that the row exists but has
// nothing to show. Ids that belong to neither the polyline nor its vertices go to the base class.
bool GxDbPolyline::PropToText(int id, std::u16string& out) const {
  out.clear();
  const GxVertex* v = CurrentVertex();
  // Null when no segment starts at the current vertex, for which the segment rows below are
  // tested.
  const GxVertex* w = v ? v->SegmentEnd() : nullptr;
  auto length = [&](double value) { out = FormatLengthOf(*this, value); };
  switch (id) {
    case 1: out = IntText(IndexOfVertex(v)); return true;
    case 2: out = IntText((plineFlags & kPlConstRadius) ? 1 : 0); return true;
    case 11:
      if (!w) out = u"No segment";
      else out = IntText(IndexOfVertex(v)) + u" - " + IntText(IndexOfVertex(w));
      return true;
    case 5301: out = IntText(fitType); return true;
    case 5302: out = IntText(IsClosed()); return true;
    case 5303: out = IntText(vertexCount); return true;
    case 5308: out = IntText(IsClockwise()); return true;
    case 5315: out = IntText((plineFlags & kPlChamfer) != 0); return true;
    case 5316: out = IntText((plineFlags & kPlStartVector) != 0); return true;
    case 5318: out = IntText((plineFlags & kPlEndVector) != 0); return true;
    case 5305:
      // An asterisk stands for a value that differs between vertices, here and for the elevation.
      if (plineFlags & kPlConstWidth) length(constantWidth);
      else out = u"*";
      return true;
    case 5306: length(Length()); return true;
    case 5307: length(Area()); return true;
    case 5310:
      if (IsAtElevation()) length(z);
      else out = u"*";
      return true;
    case 5314: length(constantRadius); return true;
    case 5317: out = FormatAngleOf(*this, startVectorAngle, true); return true;
    case 5319: out = FormatAngleOf(*this, endVectorAngle, true); return true;
    default: break;
  }
  // PropFromText repeats this range test, and the two must agree, or a vertex row could be shown
  // by one class and written by another.
  const bool vertexRow = id == 20 || id == 21 || (id >= 10001 && id <= 10040);
  if (!vertexRow) return GxDbEntity::PropToText(id, out);
  if (!v) return true;
  switch (id) {
    case 10001: length(v->x); return true;
    case 10002: length(v->y); return true;
    case 10003: length(v->z); return true;
    // The stored value is the reverse of what is shown: 0.0 reads as fixed, anything else as not
    // fixed.
    case 10006: out = v->value == 0.0 ? u"1" : u"0"; return true;
    case 10007:
    case 10008:
    case 10021: length(v->value); return true;
    case 20:
    case 21: {
      // The first vertex of a closed polyline takes the last one as its predecessor; on an open
      // one it has none and the text stays empty.
      const GxVertex* u = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
      if (!u || !w || u == v) return true;
      double tangent = 0.0, apex = 0.0;
      // A radius of 0 skips the calculation and shows zero lengths, unlike a missing corner, which
      // shows nothing. For a right angle with radius 2 the tangent length is 2 and the apex
      // distance about 0.83.
      if (v->value > 0.0) CGePoint::GetRoundTangent(u->Point(), v->Point(), w->Point(), v->value, &tangent, &apex);
      length(id == 20 ? tangent : apex);
      return true;
    }
    default: break;
  }
  if (!w) return true;  // segment rows are empty without a segment
  switch (id) {
    case 10012: length(v->startWidth); return true;
    case 10013: length(v->endWidth); return true;
    case 10014: length(w->x - v->x); return true;
    case 10015: length(w->y - v->y); return true;
    case 10016: out = FormatAngleOf(*this, v->Point().AngleTo(w->Point()), true); return true;
    case 10017: length(v->Point().DistanceTo(w->Point())); return true;
    case 10022: out = FormatAngleOf(*this, v->GetArcAngle(), false); return true;
    case 10023: length(v->GetArcHeight()); return true;
    case 10024: length(v->GetArcLength()); return true;
    case 10025: length(v->GetArcRadius()); return true;
    default: return false;
  }
}

// The text is read both as a number and as an integer up front, and each case takes the form it
// needs. Cases that break reach the changed flag at the end, even if a guard kept them from
// writing; the early returns pass it by.
bool GxDbPolyline::PropFromText(int id, std::u16string_view text) {
  const double number = LeadingDouble(text);
  const std::int64_t integer = LeadingInteger(text);
  GxVertex* v = CurrentVertex();
  switch (id) {
    case 1:
      // Indices start at 0, and one outside the polyline leaves the current vertex where it was.
      if (integer >= 0 && integer < vertexCount) SetCurrentVertex(GetVertexAt(static_cast<int>(integer)));
      break;
    case 2: SetHasConstRadius(integer != 0); break;
    case 5301: SetFitType(static_cast<int>(integer)); break;
    case 5302: SetClosed(integer != 0); break;
    case 5305: SetConstantWidth(number); break;
    case 5310: SetElevation(number); break;
    case 5314: SetRoundRadius(number); break;
    case 5315: SetChamfer(integer != 0); break;
    case 5316: SetHasStartVector(integer != 0); break;
    case 5318: SetHasEndVector(integer != 0); break;
    case 5317: SetStartVectorAngle(ParseAngleOf(*this, text)); break;
    case 5319: endVectorAngle = ParseAngleOf(*this, text); break;
    default: {
      const bool vertexRow = id == 20 || id == 21 || (id >= 10001 && id <= 10040);
      if (!vertexRow) return GxDbEntity::PropFromText(id, text);
      if (!v) return true;
      const int index = IndexOfVertex(v);
      GxVertex* w = v->SegmentEnd();
      switch (id) {
        case 10001: SetVertexX(number, v, index); break;
        case 10002: SetVertexY(number, v, index); break;
        case 10003: SetVertexZ(number, v, index); break;
        // Mirrors PropToText: entering 1 stores 0.0 and entering 0 stores 1.0.
        case 10006: v->value = integer != 0 ? 0.0 : 1.0; break;
        case 10007:
        case 10008:
        case 10021: v->value = number; break;
        case 10012: SetVertexStartWidth(v, number); break;
        case 10013: SetVertexEndWidth(v, number); break;
        case 10014:
          // The segment's far end moves while v stays: with v->x at 10, entering 5 puts w->x at
          // 15. A segment that starts at w changes with it.
          if (w) w->x = v->x + number;
          break;
        case 10015:
          if (w) w->y = v->y + number;
          break;
        case 10016:
          if (w) v->SetSegAngle(NormalizeAngle(ParseAngleOf(*this, text)));
          break;
        case 10017:
          if (w) v->SetSegLength(number);
          break;
        case 10022:
          if (w) v->SetArcAngle(ParseAngleOf(*this, text));
          break;
        case 10023:
          if (w) v->SetArcHeight(number);
          break;
        case 10024:
          if (w) v->SetArcLength(number);
          break;
        case 10025:
          if (w) v->SetArcRadius(number);
          break;
        case 20:
        case 21: {
          const GxVertex* u = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
          // Stays 0 when a neighbour is missing, and that 0 is then stored as the vertex's radius.
          // Otherwise the radius is worked back from the entered length; at a right angle a
          // tangent length of 3 gives radius 3.
          double r = 0.0;
          if (u && w)
            r = id == 20 ? CGePoint::RoundRadiusFromTangent(u->Point(), v->Point(), w->Point(), number)
                         : CGePoint::RoundRadiusFromApex(u->Point(), v->Point(), w->Point(), number);
          v->value = r;
          break;
        }
        default: return false;
      }
    }
  }
  flags |= gx::kEntChanged;
  return true;
}
