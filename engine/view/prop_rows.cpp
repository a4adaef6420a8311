/*
 * Builds the rows of an entity's property sheet and converts their values to and from text. Rows
 * are addressed by position, with the common rows first and the entity class's own after them,
 * whereas values are read and written by the id that a row carries. A sheet asks
 * EntityPropCountAll for the number of rows, EntityPropRowAt for each description, EntityPropText
 * for the shown value and EditEntityPropText to put a new one. List rows hold record ids or
 * indices into the drawing's used-colour list, and their text is that same number, so display and
 * edit must agree on it.
 */
#include "engine/view/prop_rows.h"

#include <algorithm>
#include <cmath>

#include "engine/barcode/barcode_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/database/style_tables.h"
#include "engine/entities/arc.h"
#include "engine/entities/arrow.h"
#include "engine/entities/camera_view.h"
#include "engine/entities/circle.h"
#include "engine/entities/clip_rect.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/face3d.h"
#include "engine/entities/hatch.h"
#include "engine/entities/line.h"
#include "engine/entities/mline.h"
#include "engine/entities/point.h"
#include "engine/entities/point_array.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/entities/rplan.h"
#include "engine/entities/shape.h"
#include "engine/entities/spiral.h"
#include "engine/entities/xline.h"
#include "engine/raster/big_raster.h"
#include "engine/raster/block_ref.h"
#include "engine/raster/ecw_image.h"
#include "engine/raster/image_ref.h"
#include "engine/text/arc_text.h"
#include "engine/text/attdef.h"
#include "engine/text/dim.h"
#include "engine/text/mtext.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"
#include "shared/util/qv_str.h"

// ---- GxPropInfo ------------------------------------------------------------------------------

void GxPropInfo::Set(std::int64_t rowId, int rowKind, std::u16string_view label, int flags) {
  // Fills a row from its label, where "//" parts the name from the tooltip: "Width//Of the bar"
  // gives the name "Width" and the tooltip "Of the bar". The name is cut to 31 characters and the
  // tooltip to 255. The group and the choice names are not touched, so a caller that reuses the
  // object has to reset them itself.
  id = rowId;
  kind = rowKind;
  const std::size_t cut = label.find(u"//");
  name = std::u16string(label.substr(0, std::min<std::size_t>(cut, 31)));
  tooltip = cut == std::u16string_view::npos ? std::u16string() : std::u16string(label.substr(cut + 2, 255));
  // A row that does not apply is read-only as well, so a caller need not pass both flags.
  readOnly = (flags & (kPropFlagReadOnly | kPropFlagNotApplic)) != 0;
  notApplicable = (flags & kPropFlagNotApplic) != 0;
  rebuild = (flags & kPropFlagRebuild) != 0;
  // The list is emptied here, so values must be added after Set, not before.
  values.clear();
}

// The number identifies the group; anything outside 0..499 falls back to 0, the number the common
// rows use.
void GxPropInfo::SetGroup(std::u16string_view title, int number) {
  id = 0;
  kind = kPkGroup;
  readOnly = true;
  notApplicable = false;
  rebuild = false;
  group = number >= 0 && number < 500 ? number : 0;
  name = std::u16string(title);
  tooltip.clear();
  values.clear();
}

// Each choice name is cut to 15 characters, and an empty one stands for a choice that is not
// there.
void GxPropInfo::SetChoiceNames(std::u16string_view s0, std::u16string_view s1, std::u16string_view s2) {
  choiceNames = {std::u16string(s0.substr(0, 15)), std::u16string(s1.substr(0, 15)), std::u16string(s2.substr(0, 15))};
}

bool GxPropInfo::AddValue(std::int64_t value) {
  // A full list refuses further values, and the row then shows just the first kMaxValues.
  if (values.size() >= kMaxValues) return false;
  values.push_back(value);
  return true;
}

namespace {

// Several row ids list the records of the same table, as different entities have rows for, say, a
// text style. Null means that the row's values are not records of a table.
GxDbSymbolTable* TableOfRow(GxDrawing& d, std::int64_t id) {
  switch (id) {
    case 3051:
    case 5020: return &d.Layers();
    case 3052:
    case 5021: return &d.Linetypes();
    case 3054:
    case 5401:
    case 5431:
    case 5451:
    case 5481:
    case 5767: return &d.TextStyles();
    case 3055:
    case 6001: return &d.DimStyles();
    case 3056:
    case 5101: return &d.PntStyles();
    default: return nullptr;
  }
}

}  // namespace

// Orders record ids by the names of their records, ignoring case. The table is found through the
// row's id, so Set must have run before. Without a drawing, or for other rows, the order stays as
// it is.
void GxPropInfo::SortValues(GxDrawing* drawing) {
  GxDbSymbolTable* table = drawing ? TableOfRow(*drawing, id) : nullptr;
  if (!table) return;
  auto nameOf = [table](std::int64_t recordId) {
    const GxDbTableRecord* r = table->FindById(recordId);
    // An id without a record counts as an empty name and so sorts to the front.
    return r ? r->Name() : std::u16string();
  };
  // The stable sort keeps names that differ only in case in the order of the table.
  std::stable_sort(values.begin(), values.end(), [&](std::int64_t a, std::int64_t b) {
    return CQvStr::CompareNoCase(nameOf(a), nameOf(b)) < 0;
  });
}

namespace gx {
namespace {

constexpr int kIdentifier = 5001;
constexpr int kLtScale = 5022;
constexpr int kXMin = 5052;
constexpr int kYMin = 5053;
constexpr int kXMax = 5054;
constexpr int kYMax = 5055;

// Points and polylines go without the common elevation row.
bool NoElevationRow(const GxDbEntity& e) { return e.TypeCode() == kTypePoint || e.TypeCode() == kTypePolyline; }

// Filling depends on the closed flag alone, not on the class of the entity.
bool CanFill(const GxDbEntity& e) { return (e.flags & kEntClosed) != 0; }
bool IsFilled(const GxDbEntity& e) { return (e.flags & kEntFilled) != 0; }

std::u16string Lang(std::u16string_view key) { return GetLangStr(key); }

// Indices of the used-colour list, the entity's colour added first when absent,
// then the "Select Color..." entry.
void AddColorValues(const GxDbEntity& e, std::int32_t code, std::int64_t selectEntry, GxPropInfo& out) {
  if (GxDrawing* d = e.Drawing()) {
    // Describing the row may thus extend the drawing's list, although the entity is const. It has
    // to happen before the loop, or the entity's own colour would have no index to select.
    d->AddUsedColor(code);
    for (std::size_t i = 0; i < d->UsedColors().size(); ++i) out.AddValue(static_cast<std::int64_t>(i));
  }
  out.AddValue(selectEntry);
}

void AddRecordValues(const GxDbSymbolTable& table, GxPropInfo& out) {
  for (const GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) out.AddValue(r->Id());
}

std::u16string LengthText(const GxDbEntity& e, double v) { return FormatLengthOf(e, v); }

// Shows the upper bound with the extent behind it: a maximum of 30 and a minimum of 10 give 30
// followed by (+20), both in the entity's length format.
std::u16string MaxText(const GxDbEntity& e, double max, double min) {
  return LengthText(e, max) + u"  (+" + LengthText(e, max - min) + u")";
}

// A colour put by its index in the used-colour list; an index outside changes nothing.
void SetColorByIndex(GxDbEntity& e, std::u16string_view text, bool fill) {
  const GxDrawing* d = e.Drawing();
  if (!d) return;
  const std::int64_t i = LeadingInteger(text);
  // The check is made on the signed number before the cast, since a negative one would turn into a
  // huge index.
  if (i < 0 || i >= static_cast<std::int64_t>(d->UsedColors().size())) return;
  const std::int32_t code = d->UsedColors()[static_cast<std::size_t>(i)];
  if (fill) {
    e.SetFillColor(code);
  } else {
    e.SetColor(code);
  }
}

// ---- The class's own rows ---------------------------------------------------------------------

// The classes that describe their rows in full; others give the plain rows only.
template <class T>
bool TryRowInfo(const GxDbEntity& e, int row, GxPropRowInfo& out, bool& handled) {
  // Once a class has matched, its answer is final. A false from it means that there is no such
  // row, and the remaining attempts must not look further.
  if (handled) return false;
  const auto* typed = dynamic_cast<const T*>(&e);
  if (!typed) return false;
  handled = true;
  return typed->GetRowInfo(row, out);
}

bool OwnRowInfo(const GxDbEntity& e, int row, GxPropRowInfo& out) {
  bool handled = false;
  // The first matching type wins, so where an entity also is a second type of this list, the order
  // decides which GetRowInfo describes it.
  bool ok = TryRowInfo<GxDbLine>(e, row, out, handled) || TryRowInfo<GxDbCircle>(e, row, out, handled) ||
            TryRowInfo<GxDbArc>(e, row, out, handled) || TryRowInfo<GxDbPolyline>(e, row, out, handled) ||
            TryRowInfo<GxDbEllipse>(e, row, out, handled) || TryRowInfo<GxDbXline>(e, row, out, handled) ||
            TryRowInfo<GxDbRect>(e, row, out, handled) || TryRowInfo<GxDbSpiral>(e, row, out, handled) ||
            TryRowInfo<GxDbShape>(e, row, out, handled) || TryRowInfo<GxDbPoint>(e, row, out, handled) ||
            TryRowInfo<GxDbArcText>(e, row, out, handled) || TryRowInfo<GxDbBarcode>(e, row, out, handled) ||
            TryRowInfo<GxDbMText>(e, row, out, handled) || TryRowInfo<GxDbDim>(e, row, out, handled) ||
            TryRowInfo<GxDbImageRef>(e, row, out, handled) || TryRowInfo<GxDbECW>(e, row, out, handled) ||
            TryRowInfo<GxDbHatch>(e, row, out, handled) || TryRowInfo<GxDbMline>(e, row, out, handled) ||
            TryRowInfo<GxDbRPlan>(e, row, out, handled) || TryRowInfo<GxDbFace>(e, row, out, handled) ||
            TryRowInfo<GxDbPtArray>(e, row, out, handled) || TryRowInfo<GxDbClipRect>(e, row, out, handled) ||
            TryRowInfo<GxDbArrow>(e, row, out, handled) || TryRowInfo<GxDbCamera>(e, row, out, handled) ||
            TryRowInfo<GxDbBRI>(e, row, out, handled) || TryRowInfo<GxDbBlockRef>(e, row, out, handled) ||
            TryRowInfo<GxDbText>(e, row, out, handled) || TryRowInfo<GxDbTextWin>(e, row, out, handled) ||
            TryRowInfo<GxDbAttdef>(e, row, out, handled);
  // A listed class that refused the row ends here with false instead of falling back to the plain
  // description.
  if (handled) return ok;
  GxPropRow plain;
  if (!e.GetPropRow(row, plain)) return false;
  // Starts from a fresh description, so nothing from an earlier row remains in the fields a plain
  // row does not supply.
  out = GxPropRowInfo{};
  out.id = plain.id;
  out.type = plain.type;
  out.labelKey = plain.labelKey;
  out.group = plain.id == 0;
  // A plain row brings no edit kind for yes or no, so it is given here, with language keys that
  // the caller translates.
  if (plain.type == kPropTypeBool) {
    out.editKind = kEditTwoState;
    out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  }
  return true;
}

}  // namespace

// ---- Common rows -------------------------------------------------------------------------------

int EntityBasePropCount(const GxDbEntity& e) { return NoElevationRow(e) ? 15 : 16; }

bool EntityBasePropRow(const GxDbEntity& e, int row, GxPropInfo& out) {
  if (row < 0 || row >= EntityBasePropCount(e)) return false;
  // Cleared first because Set leaves both fields alone and the caller may pass the object of the
  // previous row.
  out.group = 0;
  out.choiceNames = {};
  switch (row) {
    case 0: out.SetGroup(Lang(u"PROP_GENERAL"), 0); return true;
    case 1: out.Set(kIdentifier, kPkEdit, Lang(u"PROP_ENT_ID"), kPropFlagReadOnly); return true;
    case 2: out.Set(kPropEntKey, kPkEdit, Lang(u"PROP_ENT_KEY"), 0); return true;
    case 3:
      out.Set(kPropEntColor, kPkList, Lang(u"PROP_COLOR"), 0);
      AddColorValues(e, e.color, kSelectColorEntity, out);
      return true;
    case 4:
      out.Set(kPropEntLayer, kPkList, Lang(u"PROP_LAYER"), 0);
      if (GxDrawing* d = e.Drawing()) {
        AddRecordValues(d->Layers(), out);
        // Sorting comes last: it needs the id from Set and the values just added.
        out.SortValues(d);
      }
      return true;
    case 5:
      out.Set(kPropEntLinetype, kPkList, Lang(u"PROP_LINETYPE"), 0);
      if (GxDrawing* d = e.Drawing()) {
        AddRecordValues(d->Linetypes(), out);
        out.SortValues(d);
      }
      return true;
    case 6: out.Set(kLtScale, kPkEdit, Lang(u"PROP_LTSCALE"), 0); return true;
    case 7: out.Set(kPropEntLineweight, kPkEdit, Lang(u"PROP_LWIDTH"), 0); return true;
    case 8: out.Set(kXMin, kPkEdit, Lang(u"PROP_XMIN"), kPropFlagReadOnly); return true;
    case 9: out.Set(kYMin, kPkEdit, Lang(u"PROP_YMIN"), kPropFlagReadOnly); return true;
    case 10: out.Set(kXMax, kPkEdit, Lang(u"PROP_XMAX"), kPropFlagReadOnly); return true;
    case 11: out.Set(kYMax, kPkEdit, Lang(u"PROP_YMAX"), kPropFlagReadOnly); return true;
    case 12:
      out.Set(kPropEntFilled, kPkChoice, Lang(u"PROP_FILLED"), CanFill(e) ? 0 : kPropFlagNotApplic);
      out.SetChoiceNames(Lang(u"PROP_NO"), Lang(u"PROP_YES"), u"");
      return true;
    case 13: {
      // A point may show its fill colour without being closed, as long as it is filled. The
      // opacity row below makes no such exception.
      const bool applies = IsFilled(e) && (CanFill(e) || e.TypeCode() == kTypePoint);
      out.Set(kPropEntFillColor, kPkList, Lang(u"PROP_FCOLOR"), applies ? 0 : kPropFlagNotApplic);
      AddColorValues(e, e.fillColor, kSelectFillColor, out);
      return true;
    }
    case 14:
      out.Set(kPropEntFillAlpha, kPkEdit, Lang(u"PROP_FALPHA"), CanFill(e) && IsFilled(e) ? 0 : kPropFlagNotApplic);
      return true;
    case 15: out.Set(kPropEntZ, kPkEdit, Lang(u"PROP_Z"), 0); return true;
    default: return false;
  }
}

// A negative count from the class is taken as no rows of its own.
int EntityPropCountAll(const GxDbEntity& e) { return EntityBasePropCount(e) + std::max(0, e.GetPropCount()); }

bool EntityPropRowAt(const GxDbEntity& e, int row, GxPropInfo& out) {
  const int common = EntityBasePropCount(e);
  // Negative rows go this way too and are refused by the range check of the common rows.
  if (row < common) return EntityBasePropRow(e, row, out);
  GxPropRowInfo own;
  if (!OwnRowInfo(e, row - common, own)) return false;
  out.choiceNames = {};
  // The own groups start at 10 plus the row: a header in row 16 gets 26, clear of the common
  // group's 0. The cap at 499 matters because SetGroup would turn 500 into 0 and tie the header to
  // the common group; headers from row 489 on share 499.
  if (own.group || own.id == 0) {
    // The class's groups collapse independently of each other: each header keeps
    // its collapsed state under its place in the sheet.
    out.SetGroup(Lang(own.labelKey), std::min(499, 10 + row));
    return true;
  }
  int flags = 0;
  // The classes mark rows they cannot edit in their present state with either bit;
  // the value stays shown.
  if (own.flags & (kPropFlagReadOnly | kPropRowReadOnly)) flags |= kPropFlagReadOnly;
  // The class's bits are translated one by one, as its flags and those of the sheet are separate
  // sets of constants.
  if (own.flags & kPropRowInactive) flags |= kPropFlagNotApplic;
  if (own.flags & kPropFlagRebuild) flags |= kPropFlagRebuild;
  out.Set(own.id, own.editKind, Lang(own.labelKey), flags);
  out.group = 0;
  if (own.editKind == kPkChoice || own.editKind == kPkConfirm)
    out.SetChoiceNames(own.choiceNames[0] && *own.choiceNames[0] ? Lang(own.choiceNames[0]) : u"",
                       own.choiceNames[1] && *own.choiceNames[1] ? Lang(own.choiceNames[1]) : u"",
                       own.choiceNames[2] && *own.choiceNames[2] ? Lang(own.choiceNames[2]) : u"");
  // The class's values keep their own order; SortValues is not called for them here.
  for (std::int64_t v : own.values) out.AddValue(v);
  return true;
}

// ---- Text forms ----------------------------------------------------------------------------------

int UsedColorIndex(const GxDrawing& d, std::int32_t code) {
  const std::vector<std::int32_t>& used = d.UsedColors();
  // Searches from the newest entry. In a list 7, 3, 7 the code 7 is found at 2 here, but at 0 by
  // UsedColorIndexFromOldest.
  for (std::size_t i = used.size(); i-- > 0;)
    if (used[i] == code) return static_cast<int>(i);
  return -1;
}

int UsedColorIndexFromOldest(const GxDrawing& d, std::int32_t code) {
  const std::vector<std::int32_t>& used = d.UsedColors();
  const auto it = std::find(used.begin(), used.end(), code);
  return it == used.end() ? -1 : static_cast<int>(it - used.begin());
}

std::u16string FormatEntityLineweight(const GxDbEntity& e) {
  const GxDrawing* d = e.Drawing();
  switch (e.lineweight) {
    case kLweightByLayer:
      // The layer's default is tested before the negative values, which would otherwise show it as
      // "?". A missing layer also shows "?".
      if (e.layer && e.layer->lineweight == kLweightDefault) return u"ByLayer (default)";
      if (!e.layer || e.layer->lineweight < 0) return u"ByLayer (?)";
      return u"ByLayer (" + FormatLineweightMm(e.layer->lineweight) + u")";
    case kLweightByBlock: return u"ByBlock";
    // An entity outside a drawing has no default to ask for, so 25 is used.
    case kLweightDefault: return u"Default (" + FormatLineweightMm(d ? d->defaultLineweight : 25) + u")";
    default: return FormatLineweightMm(e.lineweight);
  }
}

bool SetEntityLineweightText(GxDbEntity& e, std::u16string_view text) {
  auto startsWith = [text](std::u16string_view word) {
    // Three letters are enough and case does not matter, so "byl" works, and so does the shown
    // form "ByLayer (default)". At least three are needed because "by" could mean either of two
    // words.
    return text.size() >= 3 && CQvStr::CompareNoCase(text.substr(0, 3), word.substr(0, 3)) == 0;
  };
  std::int32_t value = 0;
  if (startsWith(u"ByLayer")) {
    value = kLweightByLayer;
  } else if (startsWith(u"ByBlock")) {
    value = kLweightByBlock;
  } else if (startsWith(u"Default")) {
    value = kLweightDefault;
  } else {
    const double mm = CQvStr::ToDouble(text);
    // The two negative numbers are stored as they are, without scaling.
    if (mm == -1.0 || mm == -2.0) {
      value = static_cast<std::int32_t>(mm);
    } else if (mm >= 0.0 && mm <= 32.5) {
      // The number is stored in thousandths: 0.25 becomes 250. The upper limit of 32.5 gives
      // 32500, which still fits the 16-bit field, whose largest value is 32767.
      value = static_cast<std::int32_t>(std::lround(mm * 1000.0));
    } else {
      return false;
    }
  }
  // An unchanged value neither marks the entity nor leaves an undo step, yet it still counts as
  // accepted.
  if (e.lineweight != value) {
    const std::int32_t old = e.lineweight;
    e.lineweight = static_cast<std::int16_t>(value);
    e.MarkChanged();
    // One undo step, unannounced as the put.
    if (!e.ReportsSuspended()) RecordEntPropInt(e.Drawing(), &e, kPropEntLineweight, old, value);
  }
  return true;
}

bool EntityBasePropToText(const GxDbEntity& e, int id, std::u16string& out) {
  const GxDrawing* d = e.Drawing();
  switch (id) {
    case kIdentifier:
      out = CQvStr::Format("%lld (", static_cast<long long>(e.Id())) + HandleToHexStr(e.Id()) + u")";
      return true;
    case kPropEntKey: out = CQvStr::Format("%d", e.userKey); return true;
    // The list rows return the index, not the colour code, to match the values of the row; -1
    // means that the colour is not in the list or that there is no drawing.
    case kPropEntColor: out = CQvStr::Format("%d", d ? UsedColorIndex(*d, e.color) : -1); return true;
    case kPropEntFillColor: out = CQvStr::Format("%d", d ? UsedColorIndex(*d, e.fillColor) : -1); return true;
    case kPropEntFilled: out = IsFilled(e) ? u"1" : u"0"; return true;
    case kPropEntFillAlpha: out = CQvStr::Format("%d", e.fillAlpha); return true;
    // 0 stands for no layer.
    case kPropEntLayer: out = CQvStr::Format("%lld", static_cast<long long>(e.layer ? e.layer->Id() : 0)); return true;
    case kPropEntLinetype:
      out = CQvStr::Format("%lld", static_cast<long long>(e.linetype ? e.linetype->Id() : 0));
      return true;
    case kLtScale: out = LengthText(e, e.ltScale); return true;
    case kPropEntLineweight: out = FormatEntityLineweight(e); return true;
    case kPropEntZ: out = LengthText(e, e.z); return true;
    case kXMin: out = LengthText(e, e.extents.xMin); return true;
    case kYMin: out = LengthText(e, e.extents.yMin); return true;
    case kXMax: out = MaxText(e, e.extents.xMax, e.extents.xMin); return true;
    case kYMax: out = MaxText(e, e.extents.yMax, e.extents.yMin); return true;
    default: return false;
  }
}

// True means that the id belongs to the common rows, not that the value was taken: a colour index
// or linetype scale out of range is ignored and still gives true. The lineweight is the exception
// and reports text it cannot use. The identifier and the extents have no case, so they cannot be
// written here.
bool EntityBasePropFromText(GxDbEntity& e, int id, std::u16string_view text) {
  switch (id) {
    case kPropEntKey:
      // Through the common put, so that the change is reported (and undone).
      e.PutBaseProp(kPropEntKey, GxPropValue::Int(static_cast<std::int32_t>(LeadingInteger(text))));
      return true;
    case kPropEntColor: SetColorByIndex(e, text, false); return true;
    case kPropEntFillColor: SetColorByIndex(e, text, true); return true;
    case kPropEntFilled: e.PutBaseProp(kPropEntFilled, GxPropValue::Bool(LeadingInteger(text) != 0)); return true;
    case kPropEntFillAlpha: {
      const std::int64_t a = LeadingInteger(text);
      // Anything outside 0..255 becomes 255, so both -1 and 300 end there.
      e.SetFillAlpha(a < 0 || a > 255 ? 255u : static_cast<std::uint32_t>(a));
      return true;
    }
    case kPropEntLayer: e.SetLayerById(LeadingInteger(text), false); return true;
    case kPropEntLinetype: e.SetLinetypeById(LeadingInteger(text), false); return true;
    case kLtScale: {
      const double s = CQvStr::ToDouble(text);
      // Compared after narrowing to float, the precision that gets assigned. A typed 0.1 as a
      // double would differ from the stored float, and confirming the same value would then add an
      // undo step.
      if (s >= 0.001 && s <= 1000.0 && static_cast<float>(s) != e.ltScale) {
        const double old = e.ltScale;
        e.ltScale = static_cast<float>(s);
        e.MarkChanged();
        if (!e.ReportsSuspended()) RecordEntPropDouble(e.Drawing(), &e, kPropEntLtScale, old, e.ltScale);
      }
      return true;
    }
    case kPropEntLineweight: return SetEntityLineweightText(e, text);
    case kPropEntZ: e.SetZ(CQvStr::ToDouble(text), false); return true;
    default: return false;
  }
}

bool EntityPropText(const GxDbEntity& e, int id, std::u16string& out) {
  out.clear();
  // The common ids are tried first; the class is asked just for those they do not know.
  return EntityBasePropToText(e, id, out) || e.PropToText(id, out);
}

bool EditEntityPropText(GxDbEntity& e, int id, std::u16string_view text) {
  // A locked entity is refused before anything is changed.
  if (e.IsLocked()) return false;
  if (!EntityBasePropFromText(e, id, text) && !e.PropFromText(id, text)) return false;
  // Runs after each accepted put, also one that left the value as it was, so that the extents
  // match the new state before the sheet reads them again.
  e.UpdateExtents();
  return true;
}

}  // namespace gx
