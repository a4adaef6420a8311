// The layer record's own properties (41xx): colour, fill colour, linetype,
// lineweight and the state flags.

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"

namespace {
constexpr int kPropLayerColorText = 4101;
constexpr int kPropLayerColorIndex = 4102;
constexpr int kPropLayerColorRgb = 4103;
constexpr int kPropLayerFillText = 4104;
constexpr int kPropLayerFillIndex = 4105;
constexpr int kPropLayerFillRgb = 4106;
constexpr int kPropLayerLinetype = 4111;
constexpr int kPropLayerLineweight = 4112;
constexpr int kPropLayerLocked = 4113;
constexpr int kPropLayerNoPrint = 4114;
constexpr int kPropLayerVisible = 4115;
constexpr int kPropLayerNoExport = 4120;

// Fills two slots: the int with the palette index and the bool with whether the colour is a
// palette code at all. A colour without an index in 0..256 answers 0, which is also the index of
// ByBlock, so a caller needs the bool to tell a non-palette colour from index 0.
void ColorIndexAnswer(std::int32_t code, GxPropValue& v) {
  const int n = gx::IsPaletteCode(code) ? gx::PaletteIndex(code) : -1;
  v.type = kPropTypeInt;
  v.i = n >= 0 && n <= 256 ? n : 0;
  v.b = gx::IsPaletteCode(code);
  v.also = GxPropValue::kAlsoBool;
}

// A colour by index: 0 ByBlock, 1..255 palette, 256 ByLayer, 259 the special
// colour; false for any other value.
bool ColorFromIndex(std::int32_t index, std::int32_t& out) {
  // Lets 259 through but not its neighbours 257, 258 and 260. On refusal the output is left
  // untouched.
  if (index < 0 || (index > 256 && index != 259)) return false;
  out = gx::PaletteColor(index);
  return true;
}

// The result is true even when the bit already had the wanted value, so setting a flag again still
// counts as success in SetProp.
bool SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
  return true;
}
}  // namespace

// Returns 1 with the value filled in; ids not handled here are left to the base record. Besides
// the slot named by the type, some answers fill a second one and announce it in "also".
int GxDbLayer::GetProp(int id, GxPropValue& v) const {
  auto setBool = [&](bool x) {
    v.type = kPropTypeBool;
    v.b = x;
    v.i = x ? 1 : 0;
    v.also = GxPropValue::kAlsoInt;
    return 1;
  };
  switch (id) {
    case kPropLayerColorText:
    case kPropLayerFillText:
      v.type = kPropTypeStr;
      v.s = ColorToStr(id == kPropLayerColorText ? color : fillColor);
      return 1;
    case kPropLayerColorIndex: ColorIndexAnswer(color, v); return 1;
    case kPropLayerFillIndex: ColorIndexAnswer(fillColor, v); return 1;
    case kPropLayerColorRgb:
    case kPropLayerFillRgb:
      v.type = kPropTypeInt;
      v.i = static_cast<std::int32_t>(ColorToRgb(id == kPropLayerColorRgb ? color : fillColor, Drawing()));
      return 1;
    case kPropLayerLinetype:
      v.type = kPropTypeInt64;
      // A layer without a linetype still answers, with id 0, a null object and an empty name.
      v.i64 = linetype ? linetype->Id() : 0;
      v.object = linetype;
      v.s = linetype ? linetype->Name() : std::u16string();
      v.also = GxPropValue::kAlsoStr;
      return 1;
    case kPropLayerLineweight:
      v.type = kPropTypeInt;
      v.i = lineweight;
      return 1;
    case kPropLayerLocked: return setBool(IsLocked());
    case kPropLayerNoPrint: return setBool(flags & gx::kLayerNoPrint);
    case kPropLayerVisible: return setBool(!IsOff());
    case kPropLayerNoExport: return setBool(flags & gx::kLayerNoExport);
    default: return GxDbTableRecord::GetProp(id, v);
  }
}

// Returns 1 when the value is taken and 0 when it is refused, and the refusals here come before
// the layer is touched. Of the properties handled here only visibility goes through SetOff, which
// announces a real change; the others write their field without notifying anyone.
int GxDbLayer::SetProp(int id, const GxPropValue& v) {
  const bool on = v.b;  // int puts fill the bool slot too
  switch (id) {
    case kPropLayerColorText:
    case kPropLayerFillText: {
      std::int32_t code = 0;
      // A layer colour is never ByLayer nor ByBlock.
      if (v.type != kPropTypeStr || !ColorFromStr(code, v.s, false)) return 0;
      if (code == gx::kColorByLayer || code == gx::kColorByBlock) return 0;
      (id == kPropLayerColorText ? color : fillColor) = code;
      return 1;
    }
    case kPropLayerColorIndex:
    case kPropLayerFillIndex: {
      std::int32_t code = 0;
      if (!ColorFromIndex(v.i, code)) return 0;
      (id == kPropLayerColorIndex ? color : fillColor) = code;
      return 1;
    }
    // Keeps the low 24 bits only, so -1 is stored as 0xFFFFFF.
    case kPropLayerColorRgb: color = v.i & 0xFFFFFF; return 1;
    case kPropLayerFillRgb: fillColor = v.i & 0xFFFFFF; return 1;
    case kPropLayerLinetype: {
      GxDrawing* d = Drawing();
      if (!d) return 0;
      GxDbLinetype* lt = nullptr;
      // A string is looked up by name and a 64-bit value by id. Any other type, id 0 or an unknown
      // linetype is refused, so this property cannot take a layer's linetype away.
      if (v.type == kPropTypeStr) {
        lt = d->Linetypes().Find(v.s);
      } else if (v.type == kPropTypeInt64 && v.i64 != 0) {
        lt = static_cast<GxDbLinetype*>(d->Linetypes().FindById(v.i64));
        // Ids are looked up in this drawing only. An object passed along must be the very record
        // found, or a linetype from elsewhere could be swapped for one that happens to have the
        // same id.
        if (lt && v.object && v.object != lt) lt = nullptr;
      }
      if (!lt) return 0;
      linetype = lt;
      return 1;
    }
    case kPropLayerLineweight: lineweight = v.i; return 1;
    case kPropLayerLocked: return SetFlag(flags, gx::kLayerLocked, on) ? 1 : 0;
    case kPropLayerNoPrint: return SetFlag(flags, gx::kLayerNoPrint, on) ? 1 : 0;
    // The property says visible while the layer stores off, hence the negation here and in
    // GetProp.
    case kPropLayerVisible: SetOff(!on); return 1;
    case kPropLayerNoExport: return SetFlag(flags, gx::kLayerNoExport, on) ? 1 : 0;
    default: return GxDbTableRecord::SetProp(id, v);
  }
}
