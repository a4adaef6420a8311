/*
 * Turns the raw number held by a list row into what the user reads: a text, and for colour rows a
 * swatch as well. The row's property id picks the kind of value, tried in a fixed order: colours,
 * enumerations, records of a drawing table, barcode symbologies, and at last the plain number. The
 * drawing is reached through the sheet's owner; without one, a record row falls through to the
 * number and an ordinary colour row gets a swatch without text. Nothing is remembered between
 * calls, so each item reflects the drawing as it is now.
 */
#include "engine/api/window/prop_window_items.h"

#include <initializer_list>
#include <iterator>

#include "engine/barcode/barcode.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/database/style_tables.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace gx {
namespace {

bool IdIn(std::int64_t id, std::initializer_list<std::int64_t> ids) {
  for (std::int64_t v : ids)
    if (v == id) return true;
  return false;
}

// Null tells the caller that the row does not refer to a record. An id added here must stay out of
// EnumItem, which is asked first and would win.
GxDbSymbolTable* RecordTable(GxDrawing& d, std::int64_t id) {
  if (IdIn(id, {3051, 5020})) return &d.Layers();
  if (IdIn(id, {3052, 5021})) return &d.Linetypes();
  if (IdIn(id, {3054, 5401, 5431, 5451, 5481, 5502, 5767})) return &d.TextStyles();
  if (IdIn(id, {3055, 5142, 5143, 6001, 6202})) return &d.DimStyles();
  if (IdIn(id, {3056, 5101})) return &d.PntStyles();
  if (id == 5351) return &d.MlineStyles();
  if (id == 5531) return &d.Blocks();
  return nullptr;
}

// Records are named by id; some classes list the library-wide serial instead.
const GxDbTableRecord* FindRecord(const GxDbSymbolTable& table, std::int64_t value) {
  // The id goes before the serial, so a value that matches both gives the record with that id. The
  // sign test keeps a negative value from turning into a huge unsigned serial.
  if (const GxDbTableRecord* r = table.FindById(value)) return r;
  return value > 0 ? table.FindBySerial(static_cast<std::uint64_t>(value)) : nullptr;
}

// The value is a zero-based index, so the order of the keys carries the meaning. With the five
// keys of id 5105, 2 picks DG_SPT_PLUS and 5 gives an empty text. The result is cut to 30 UTF-16
// units.
std::u16string EnumText(std::int64_t value, std::initializer_list<const char16_t*> keys) {
  if (value < 0 || value >= static_cast<std::int64_t>(keys.size())) return {};
  return GetLangStr(*(keys.begin() + value)).substr(0, 30);
}

// True means that the id is an enumeration, even if the value is unknown and out ends up empty;
// the caller then stops and does not show the number.
bool EnumItem(std::int64_t id, std::int64_t value, std::u16string& out) {
  if (IdIn(id, {3171, 3173, 5210, 5251, 5283, 5312, 5383, 5423, 5468, 5496, 5772, 5832})) {
    out = value == -1 ? GetLangStr(u"PROP_ADAPTIVE")
                      : value == 0 ? GetLangStr(u"PROP_DEFAULT") : CQvStr::Format("%lld", static_cast<long long>(value));
    return true;
  }
  if (id == 4804) {
    out = EnumText(value, {u"IU_UNDEF", u"IU_INCH", u"IU_FEET", u"IU_MILE", u"IU_MILLI", u"IU_CENTI", u"IU_METER",
                           u"IU_KILOM", u"IU_MICROINCH", u"IU_MILS", u"IU_YARDS", u"IU_ANGST", u"IU_NANOM",
                           u"IU_MICRON", u"IU_DECIM", u"IU_DEKAM", u"IU_HECTOM", u"IU_GIGAM", u"IU_ASTRO",
                           u"IU_LIGHT", u"IU_PARS"});
    return true;
  }
  if (id == 5105) {
    out = EnumText(value, {u"DG_SPT_PIXEL", u"DG_SPT_NONE", u"DG_SPT_PLUS", u"DG_SPT_X", u"DG_SPT_TICK"});
    return true;
  }
  if (id == 5301 || id == 5356) {
    // The values have gaps, so they cannot index a key list; an unlisted one such as 1 gives an
    // empty text.
    switch (value) {
      case 0: out = GetLangStr(u"PROP_PLINE_F_BULGE"); break;
      case 5: out = GetLangStr(u"PROP_PLINE_F_QUAD"); break;
      case 6: out = GetLangStr(u"PROP_PLINE_F_CUBIC"); break;
      case 7: out = GetLangStr(u"PROP_PLINE_F_BEZIER"); break;
      case 99: out = GetLangStr(u"PROP_PLINE_F_SPLINE"); break;
      case 101: out = GetLangStr(u"PROP_PLINE_F_ROUND"); break;
      case 102: out = GetLangStr(u"PROP_PLINE_F_LINQUAD"); break;
      default: out.clear(); break;
    }
    out = out.substr(0, 30);
    return true;
  }
  if (id == 5380) {
    out = EnumText(value, {u"PROP_RECT_S_LB", u"PROP_RECT_S_LT", u"PROP_RECT_S_RT", u"PROP_RECT_S_RB"});
    return true;
  }
  if (IdIn(id, {5405, 5435, 5454, 5506})) {
    // 11 and 12 lie past the nine indexed positions 0 to 8 and are taken out first; 9 and 10 end
    // in EnumText and come back empty.
    if (value == 11) {
      out = GetLangStr(u"PROP_TEXT_ALIGNED").substr(0, 30);
    } else if (value == 12) {
      out = GetLangStr(u"PROP_TEXT_FIT").substr(0, 30);
    } else {
      out = EnumText(value, {u"PROP_TEXT_LEFBOT", u"PROP_TEXT_CENBOT", u"PROP_TEXT_RIGBOT", u"PROP_TEXT_LEFCEN",
                             u"PROP_TEXT_CENTER", u"PROP_TEXT_RIGCEN", u"PROP_TEXT_LEFTOP", u"PROP_TEXT_CENTOP",
                             u"PROP_TEXT_RIGTOP"});
    }
    return true;
  }
  if (id == 5580) {
    out = EnumText(value,
                   {u"PROP_IMGA_CENTER", u"PROP_IMGA_LEFBOT", u"PROP_IMGA_RIGBOT", u"PROP_IMGA_LEFTOP", u"PROP_IMGA_RIGTOP"});
    return true;
  }
  if (id == 5773) {
    static const char16_t* const kLevels[] = {u"Low (7%)", u"Medium (15%)", u"Quartile (23%)", u"High (30%)"};
    out = value >= 0 && value < 4 ? kLevels[value] : u"";
    return true;
  }
  if (id == 5779) {
    static const char16_t* const kModes[] = {u"Normal", u"Circle", u"Rect"};
    out = value >= 0 && value < 3 ? kModes[value] : u"";
    return true;
  }
  return false;
}

// The layer whose colour a ByLayer item shows: the current layer for the drawing
// rows, the first entity's layer for entity rows.
const GxDbLayer* ByLayerSource(const GxPropSheet& sheet, GxDrawing& d) {
  // Through the live selection: an entity the summary remembers may be gone since.
  const GxDbBlock* block = sheet.Owner() ? sheet.Owner()->CurrentBlock() : nullptr;
  if (sheet.Filter() != 0 && block) {
    // The first selected entity that passes the filter decides, even if later ones lie on other
    // layers. If none passes, the current layer is used.
    for (const GxDbEntity* e : block->Selection().Entities())
      if (sheet.Filter() == GxPropSheet::kFilterAll || e->TypeCode() == sheet.Filter()) return e->layer;
  }
  return d.Layers().CurrentLayer();
}

// Apart from the three selection colours, the value is an index into the drawing's used colours
// and not a colour code. An index out of range, or no drawing, leaves the text empty and the
// swatch at 0.
PropListItem ColorItem(const GxPropSheet& sheet, GxDrawing* d, std::int64_t value) {
  PropListItem item;
  if (value == kSelectColorWindow || value == kSelectColorEntity || value == kSelectFillColor) {
    item.text = GetLangStr(u"PROP_ENT_SELCOLOR");
    return item;
  }
  item.swatch = true;
  if (!d || value < 0 || value >= static_cast<std::int64_t>(d->UsedColors().size())) return item;
  const std::int32_t code = d->UsedColors()[static_cast<std::size_t>(value)];
  item.text = ColorToStr(code);
  if (code == kColorByLayer) {
    const GxDbLayer* layer = ByLayerSource(sheet, *d);
    item.swatchColor = ColorToRgb(layer ? layer->color : PaletteColor(7), d);
  } else if (code == PaletteColor(259)) {
    item.swatchColor = 0;
  } else {
    item.swatchColor = ColorToRgb(code, d);
  }
  return item;
}

}  // namespace

PropListItem DescribeListItem(const GxPropSheet& sheet, const CPropRow& row, std::int64_t value) {
  PropListItem item;
  GxDrawing* d = sheet.Owner() ? sheet.Owner()->GetDrawing() : nullptr;
  const std::int64_t id = row.id;
  if (IdIn(id, {3081, 3086, 5003, 5012})) return ColorItem(sheet, d, value);
  if (EnumItem(id, value, item.text)) return item;
  if (d) {
    if (const GxDbSymbolTable* table = RecordTable(*d, id)) {
      const GxDbTableRecord* r = FindRecord(*table, value);
      const bool dimStyle = IdIn(id, {3055, 5142, 5143, 6001, 6202});
      // A value without a record still ends here, as NONE for a dimension style and empty for the
      // others, so a stale id is not shown as a number.
      item.text = r ? r->GetDisplayName() : dimStyle ? u"NONE" : u"";
      return item;
    }
  }
  if (id == 3061 || id == 5756) {
    // The barcode rows list indices into the symbology table.
    const auto& table = BarcodeSymbologies();
    if (value >= 0 && value < static_cast<std::int64_t>(table.size())) {
      item.text = table[static_cast<std::size_t>(value)].name;
      return item;
    }
  }
  // Lists without names of their own show the number.
  item.text = CQvStr::Format("%lld", static_cast<long long>(value));
  return item;
}

}  // namespace gx
