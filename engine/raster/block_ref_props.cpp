// Properties of block references: the rows of the property window, typed access
// and the texts of each value.
#include <cstdlib>
#include <string>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/entities/entity_common.h"
#include "engine/raster/block_ref.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {
// Attribute property ids are this base plus the attribute's position in the reference's chain, so
// the third attribute has id 30102. GetPropRow adds the base; PropToText and PropFromText subtract
// it again, so all three must keep to the same counting.
constexpr int kAttribPropBase = 30100;
constexpr int kBaseRowCount = 15;

// Rows stand in display order. An id of 0 marks a heading, which GetRowInfo reports as a group. In
// the array part 5539 and 5540 are the column count and column spacing, 5541 and 5542 the row
// count and row spacing.
const GxPropRowDef kBlockRefRows[kBaseRowCount] = {
    {0, kPropTypeNone, u"PROP_BLKREF", kEditValue, 0},
    {5531, kPropTypeInt64, u"PROP_BLOCK_NAME", kEditValue, 0},
    {5532, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {5533, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {5535, kPropTypeDouble, u"PROP_BLKREF_SCX", kEditValue, 0},
    {5536, kPropTypeDouble, u"PROP_BLKREF_SCY", kEditValue, 0},
    {5538, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {2, kPropTypeStr, u"PROP_BLKREF_UNIT", kEditValue, 0},
    {3, kPropTypeStr, u"PROP_BLKREF_UNITFAC", kEditValue, 0},
    {0, kPropTypeNone, u"PROP_BLKREF_ARRAY", kEditValue, 0},
    {5539, kPropTypeInt, u"PROP_BLKREF_ARNX", kEditValue, 0},
    {5540, kPropTypeDouble, u"PROP_BLKREF_ARDX", kEditValue, 0},
    {5541, kPropTypeInt, u"PROP_BLKREF_ARNY", kEditValue, 0},
    {5542, kPropTypeDouble, u"PROP_BLKREF_ARDY", kEditValue, 0},
    {5543, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
};

// Indexed directly by the block's insertion unit number, so the order is fixed; PropToText checks
// for 0 to 20 before it reads here.
const char16_t* const kUnitKeys[21] = {
    u"IU_UNDEF", u"IU_INCH",  u"IU_FEET",  u"IU_MILE",  u"IU_MILLI", u"IU_CENTI",     u"IU_METER",
    u"IU_KILOM", u"IU_MICROINCH", u"IU_MILS", u"IU_YARDS", u"IU_ANGST", u"IU_NANOM", u"IU_MICRON",
    u"IU_DECIM", u"IU_DEKAM", u"IU_HECTOM", u"IU_GIGAM", u"IU_ASTRO", u"IU_LIGHT", u"IU_PARS"};

double NumberOf(std::u16string_view t) {
  const std::string narrow = CQvStr::ToUtf8(t);
  return platform::StrtodC(narrow.c_str(), nullptr);
}

// Reads leading digits and ignores what follows: "12abc" gives 12, "3.7" gives 3, and text without
// a number gives 0.
long WholeOf(std::u16string_view t) {
  const std::string narrow = CQvStr::ToUtf8(t);
  return std::strtol(narrow.c_str(), nullptr, 10);
}

// The digits and the minus sign are plain ASCII, so widening the string char by char is enough.
std::u16string Decimal(long long v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Walks the chain from its start and counts every attribute, invisible ones too. A negative index
// or one past the end gives null, which the callers treat as an unknown property.
GxAttrib* AttribAt(const GxDbBlockRef& r, int index) {
  int i = 0;
  for (GxAttrib* a = r.FirstAttrib(); a; a = GxDbBlockRef::NextAttrib(a), ++i)
    if (i == index) return a;
  return nullptr;
}
}  // namespace

int GxDbBlockRef::GetPropCount() const {
  RefBlock();
  if (!block || !HasAttdefs(block)) return kBaseRowCount;
  // The extra 1 is the attribute heading: with 3 attributes the count is 15 + 1 + 3 = 19.
  return kBaseRowCount + 1 + static_cast<int>(attribs.Count());
}

bool GxDbBlockRef::GetPropRow(int row, GxPropRow& out) const {
  RefBlock();
  if (row < 0) return false;
  if (row < kBaseRowCount) return FillPropRow(kBlockRefRows, kBaseRowCount, row, out);
  if (row >= GetPropCount() || attribs.IsEmpty()) return false;
  if (row == kBaseRowCount) {
    out = GxPropRow{0, kPropTypeNone, u"PROP_BLKATT"};
    return true;
  }
  // Row 15 is the heading, so row 16 is attribute 0 with id 30100 and row 18 is attribute 2 with
  // id 30102.
  const int index = row - kBaseRowCount - 1;
  const GxAttrib* a = AttribAt(*this, index);
  if (!a) return false;
  // The label is the tag itself, not a key of the string table.
  out = GxPropRow{kAttribPropBase + index, kPropTypeStr, a->tag.c_str()};
  return true;
}

bool GxDbBlockRef::GetRowInfo(int row, GxPropRowInfo& out) const {
  GxPropRow plain;
  if (!GetPropRow(row, plain)) return false;
  out = GxPropRowInfo{};
  out.id = plain.id;
  out.type = plain.type;
  out.labelKey = plain.labelKey;
  out.group = plain.id == 0;
  switch (plain.id) {
    case 5531: {
      out.editKind = kEditChoice;
      const GxDrawing* d = Drawing();
      if (!d) break;
      // The choices are block serials, the same number PropToText shows for 5531 and PropFromText
      // reads back. The list ends at 2000 entries, and the block that holds this reference is left
      // out because a reference to its own block is not drawn.
      for (const GxDbTableRecord* r = d->Blocks().First(); r && out.values.size() < 2000; r = GxDbSymbolTable::NextOf(r)) {
        const auto* b = static_cast<const GxDbBlock*>(r);
        if (b->BlockKind() == gx::kBlockNamed && b != Block()) out.values.push_back(static_cast<std::int64_t>(b->serial));
      }
      break;
    }
    case 5536:
      // With uniform scaling the Y row is closed to editing; a text entered for the X scale then
      // goes through SetUniformScale in PropFromText.
      if (block && (block->flags & gx::kBlockUniformScale)) out.flags |= kPropRowReadOnly;
      break;
    case 2:
    case 3: out.flags |= kPropRowReadOnly; break;
    default: break;
  }
  return true;
}

// Returns 1 when the id is answered and 0 when it is unknown; ids below 5100 are passed to the
// base property code.
int GxDbBlockRef::GetProp(int id, GxPropValue& v) const {
  RefBlock();
  if (id < 5100) return GetBaseProp(id, v);
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  switch (id) {
    case 5531:
      // An unbound reference (just made from an id) answers with its id alone.
      v.type = kPropTypeInt64;
      v.i64 = block ? block->Id() : blockId;
      v.s = block ? block->Name() : std::u16string();
      v.object = block;
      return 1;
    case 5532: return dbl(insertion.x);
    case 5533: return dbl(insertion.y);
    // The uniform scale has no field of its own: it reads as the X scale, while SetProp hands the
    // same id to SetUniformScale.
    case 5534: return dbl(xScale);
    case 5535: return dbl(xScale);
    case 5536: return dbl(yScale);
    case 5537:
      v.type = kPropTypeBool;
      // An exact comparison with sign, so a mirrored reference with scales 1 and -1 does not count
      // as uniform.
      v.b = xScale == yScale;
      return 1;
    case 5538: return dbl(rotation);
    case 5539:
      v.type = kPropTypeInt;
      v.i = columns;
      return 1;
    case 5540: return dbl(columnSpacing);
    case 5541:
      v.type = kPropTypeInt;
      v.i = rows;
      return 1;
    case 5542: return dbl(rowSpacing);
    case 5543: return dbl(arrayAngle);
    case 5544:
      v.type = kPropTypeBool;
      v.b = HasAttdefs(block);
      return 1;
    default: return 0;
  }
}

// Returns 1 when the value is taken and 0 when the id cannot be set here or the setter refuses.
// Ids 5537 and 5544 can be read through GetProp but not written.
int GxDbBlockRef::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Lets a caller pass an integer for a floating-point property; types other than the two integer
  // ones are read from the double field.
  auto num = [&v]() {
    return v.type == kPropTypeInt ? static_cast<double>(v.i) : v.type == kPropTypeInt64 ? static_cast<double>(v.i64) : v.d;
  };
  // A double is cut toward zero, so 2.9 columns become 2.
  auto whole = [&v]() {
    return v.type == kPropTypeDouble ? static_cast<long long>(v.d) : v.type == kPropTypeInt64 ? v.i64 : v.i;
  };
  switch (id) {
    case 5531: {
      if (v.type == kPropTypeStr) return SetBlockByName(v.s) ? 1 : 0;
      GxDrawing* d = Drawing();
      auto* r = d ? d->Blocks().FindById(v.i64) : nullptr;
      // When the caller gives both id and object they must name the same record; a mismatch
      // changes nothing.
      if (!r || (v.object && v.object != r)) return 0;
      return SetBlock(static_cast<GxDbBlock*>(r)) ? 1 : 0;
    }
    case 5532: SetPosX(num()); return 1;
    case 5533: SetPosY(num()); return 1;
    case 5534: return SetUniformScale(num()) ? 1 : 0;
    case 5535: return SetScaleX(num()) ? 1 : 0;
    case 5536: return SetScaleY(num()) ? 1 : 0;
    case 5538: SetRotation(num()); return 1;
    case 5539: return SetColumns(static_cast<int>(whole())) ? 1 : 0;
    case 5540: return SetColumnSpacing(num()) ? 1 : 0;
    case 5541: return SetRows(static_cast<int>(whole())) ? 1 : 0;
    case 5542: return SetRowSpacing(num()) ? 1 : 0;
    case 5543: return SetArrayAngle(num()) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbBlockRef::PropToText(int id, std::u16string& out) const {
  RefBlock();
  const GxDrawing* d = Drawing();
  if (!d) return false;
  switch (id) {
    case 5531:
      if (!block) return false;
      // The serial, not the id that GetProp answers with, so that the text matches one of the
      // choices from GetRowInfo.
      out = Decimal(static_cast<long long>(block->serial));
      return true;
    case 5532: out = d->FormatLength(insertion.x); return true;
    case 5533: out = d->FormatLength(insertion.y); return true;
    case 5540: out = d->FormatLength(columnSpacing); return true;
    case 5542: out = d->FormatLength(rowSpacing); return true;
    case 5535: out = d->FormatScale(xScale); return true;
    case 5536: out = d->FormatScale(yScale); return true;
    case 5538: out = d->FormatAngle(rotation); return true;
    case 5543: out = d->FormatAngle(arrayAngle); return true;
    case 5539: out = Decimal(columns); return true;
    case 5541: out = Decimal(rows); return true;
    case 2: {
      if (!block) return false;
      const int unit = block->GetInsUnits();
      out = unit >= 0 && unit <= 20 ? GetLangStr(kUnitKeys[unit]) : std::u16string(u"?");
      return true;
    }
    case 3:
      if (!block) return false;
      out = d->FormatScale(block->GetUnitFactor());
      return true;
    default: break;
  }
  if (id >= kAttribPropBase) {
    const GxAttrib* a = AttribAt(*this, id - kAttribPropBase);
    if (!a) return false;
    // Longer values are cut to their first 7999 UTF-16 units; shorter ones come back whole.
    out = a->value.substr(0, 7999);
    return true;
  }
  return false;
}

// True means that the id was recognised; the results of the setters are not passed on. Without a
// drawing nothing is changed, since angle texts need its parser.
bool GxDbBlockRef::PropFromText(int id, std::u16string_view t) {
  RefBlock();
  GxDrawing* d = Drawing();
  if (!d) return false;
  switch (id) {
    case 5531: SetBlockByNumber(WholeOf(t)); return true;
    case 5532: SetPosX(NumberOf(t)); return true;
    case 5533: SetPosY(NumberOf(t)); return true;
    case 5535: {
      const double s = NumberOf(t);
      if (block && (block->flags & gx::kBlockUniformScale)) SetUniformScale(s);
      else SetScaleX(s);
      return true;
    }
    case 5536: SetScaleY(NumberOf(t)); return true;
    case 5539: SetColumns(static_cast<int>(WholeOf(t))); return true;
    case 5540: SetColumnSpacing(NumberOf(t)); return true;
    case 5541: SetRows(static_cast<int>(WholeOf(t))); return true;
    case 5542: SetRowSpacing(NumberOf(t)); return true;
    case 5538:
    case 5543: {
      double a = 0.0;
      d->ParseAngle(t, a);
      if (id == 5538) SetRotation(a);
      else SetArrayAngle(a);
      return true;
    }
    default: break;
  }
  if (id >= kAttribPropBase && block && HasAttdefs(block)) {
    GxAttrib* a = AttribAt(*this, id - kAttribPropBase);
    if (!a) return false;
    a->SetValue(t);
    // The drawn text has a new size, so the cached boxes are stale; the flag makes the next
    // HitTest call UpdateExtents, which clears it again.
    flags |= gx::kEntChanged;
    return true;
  }
  return false;
}
