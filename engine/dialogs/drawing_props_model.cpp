/*
 * Maps property ids to reads and writes on a drawing, its window and the library settings. A table
 * gives each id its label and kind, and small lookups turn an id into a field pointer or a window
 * property number. Getters and setters try those lookups first and treat the remaining ids in a
 * switch, so reading and writing a row must agree on where its value lives. The limits are the
 * exception to immediate edits: they gather in members until ApplyLimits checks them, stores them
 * and refreshes what depends on them.
 */
#include "engine/dialogs/drawing_props_model.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

struct PropRowDef {
  int id;
  const char16_t* key;
  PropRowKind kind;
};

// The thousands of an id name its group, and the order here is the order in the grid. A new row
// also needs its cases in the functions below: a yes/no id they don't know reads as No and refuses
// to flip, and a text id they don't know is refused by SetText.
constexpr PropRowDef kPropRows[] = {
    {1001, u"DG_DPR_DESCR", PropRowKind::kText},
    {1002, u"DG_DPR_FILENAME", PropRowKind::kCopyOnly},
    {1003, u"DG_DPR_PATH", PropRowKind::kCopyOnly},
    {1004, u"DG_DPR_UID", PropRowKind::kCopyOnly},
    {1005, u"DG_DPR_ENTS", PropRowKind::kReadOnly},
    {1006, u"DG_DPR_BLOCKS", PropRowKind::kReadOnly},
    {1007, u"DG_DPR_LAYOUTS", PropRowKind::kReadOnly},
    {1008, u"DG_DPR_LAYERS", PropRowKind::kReadOnly},
    {1009, u"DG_DPR_LINETYPES", PropRowKind::kReadOnly},
    {1010, u"DG_DPR_TEXTSTYLES", PropRowKind::kReadOnly},
    {1011, u"DG_DPR_DIMSTYLES", PropRowKind::kReadOnly},
    {1012, u"DG_DPR_PNTSTYLES", PropRowKind::kReadOnly},
    {1013, u"DG_DPR_IMAGES", PropRowKind::kReadOnly},
    {2001, u"DG_DPR_COLORBACKM", PropRowKind::kColor},
    {2002, u"DG_DPR_COLORFOREM", PropRowKind::kColor},
    {2003, u"DG_DPR_COLORCURSORM", PropRowKind::kColor},
    {2004, u"DG_DPR_COLORBACKP", PropRowKind::kColor},
    {2005, u"DG_DPR_COLORPAPER", PropRowKind::kColor},
    {2007, u"DG_DPR_COLORFOREP", PropRowKind::kColor},
    {2008, u"DG_DPR_COLORCURSORP", PropRowKind::kColor},
    {3001, u"DG_DPR_RESTEXT", PropRowKind::kText},
    {3002, u"DG_DPR_RESCIRC", PropRowKind::kText},
    {3003, u"DG_DPR_RESSPLINE", PropRowKind::kText},
    {4001, u"DG_DPR_EXPLODEARC", PropRowKind::kYesNo},
    {4002, u"DG_DPR_EXPPLINELA", PropRowKind::kYesNo},
    {4003, u"DG_DPR_EXPSIMPLINE", PropRowKind::kYesNo},
    {4004, u"DG_DPR_EXPTEXTSPL", PropRowKind::kYesNo},
    {5001, u"DG_DPR_LIMPIX", PropRowKind::kText},
    {5002, u"DG_DPR_LIMXMIN", PropRowKind::kText},
    {5003, u"DG_DPR_LIMYMIN", PropRowKind::kText},
    {5004, u"DG_DPR_LIMXMAX", PropRowKind::kText},
    {5005, u"DG_DPR_LIMYMAX", PropRowKind::kText},
    {5006, u"DG_DPR_LIMON", PropRowKind::kYesNo},
    {6001, u"DG_DPR_RSON", PropRowKind::kYesNo},
    {6002, u"DG_DPR_RSLEF", PropRowKind::kText},
    {6003, u"DG_DPR_RSBOT", PropRowKind::kText},
    {6004, u"DG_DPR_RSRIG", PropRowKind::kText},
    {6005, u"DG_DPR_RSTOP", PropRowKind::kText},
    {6006, u"DG_DPR_RSW", PropRowKind::kText},
    {6007, u"DG_DPR_RSH", PropRowKind::kText},
    {6008, u"DG_DPR_RSVIS", PropRowKind::kYesNo},
    {6009, u"DG_DPR_RSCOLM", PropRowKind::kColor},
    {6010, u"DG_DPR_RSCOLP", PropRowKind::kColor},
    {7001, u"DG_DPR_SOLIDBC", PropRowKind::kYesNo},
    {7002, u"DG_DPR_BRGRIPS", PropRowKind::kText},
    {7003, u"DG_DPR_LTVIEW", PropRowKind::kText},
    {7008, u"DG_DPR_TINEXT", PropRowKind::kYesNo},
    {7009, u"DG_DPR_EXTOFFLAY", PropRowKind::kYesNo},
    {7010, u"DG_DPR_CMDENT1", PropRowKind::kYesNo},
    {7012, u"DG_DPR_RASFILL", PropRowKind::kYesNo},
    {7013, u"DG_DPR_RASCOLOR", PropRowKind::kYesNo},
    {7014, u"DG_DPR_RASNOPRINT", PropRowKind::kYesNo},
    {7015, u"DG_DPR_BLOCKBPT", PropRowKind::kYesNo},
    {7016, u"DG_DPR_ENTEXT", PropRowKind::kYesNo},
    {7017, u"DG_DPR_LUPREC", PropRowKind::kText},
};

// Null for an unknown id; Kind and LabelKey turn that into a read-only row and an empty key.
const PropRowDef* RowDef(int id) {
  for (const PropRowDef& r : kPropRows)
    if (r.id == id) return &r;
  return nullptr;
}

// Rect snap rows and their window property ids (the drawing's frame, through the window).
int RectSnapProp(int id) {
  switch (id) {
    case 6001: return 382;
    case 6008: return 383;
    case 6002: return 384;
    case 6003: return 385;
    case 6004: return 386;
    case 6005: return 387;
    case 6006: return 388;
    case 6007: return 389;
    case 6009: return 390;
    case 6010: return 391;
    // No rect snap row: callers test the result as a condition and go on to their other cases.
    default: return 0;
  }
}

// Color and SetColor share this pointer, so both use the same field. Null sends them on to the
// window's rect snap colours.
std::int32_t* DrawingColor(GxDrawing& d, int id) {
  switch (id) {
    case 2001: return &d.modelBackground;
    case 2002: return &d.color7;
    case 2003: return &d.modelCursor;
    case 2004: return &d.layoutBackground;
    case 2005: return &d.paperColor;
    case 2007: return &d.layoutForeground;
    case 2008: return &d.layoutCursor;
    default: return nullptr;
  }
}

// Covers the switches that are plain bytes of the drawing. Those that need a setter or a window
// property are left to the switches in YesNo and Flip.
std::uint8_t* DrawingSwitch(GxDrawing& d, int id) {
  switch (id) {
    case 4001: return &d.explodeCurves;
    case 4002: return &d.explodeBulgePline;
    case 4003: return &d.explodeSimplePline;
    case 4004: return &d.explodeTtText;
    case 7009: return &d.extentsInvisible;
    default: return nullptr;
  }
}

// These flags live in the library settings rather than in the drawing, so a flip is not tied to
// the drawing shown.
bool* LibrarySwitch(int id) {
  LibrarySettings& s = Library();
  switch (id) {
    case 7012: return &s.rasterFillings;
    case 7013: return &s.rasterColors;
    case 7014: return &s.rasterNoPrintLayers;
    case 7016: return &s.showExtents;
    default: return nullptr;
  }
}

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8Lossy(text); }
int IntOf(std::u16string_view text) { return platform::ParseIntPrefix(Narrow(text)); }
double RealOf(std::u16string_view text) { return platform::ParseRealPrefix(Narrow(text)); }

std::u16string Hex(std::int64_t v) {
  char buf[32];
  // The cast prints a negative value as its two's complement: -1 becomes sixteen F digits, which
  // still fits the buffer. 255 gives FF.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

int& LastDrawingPropsGroup() {
  static int group = 0;
  return group;
}

const std::vector<int>& DrawingPropsModel::Groups() {
  static const std::vector<int> groups = {1000, 2000, 3000, 4000, 5000, 6000, 7000};
  return groups;
}

// The default answers for group 7000 and for any number that is not a group.
std::u16string_view DrawingPropsModel::GroupKey(int group) {
  switch (group) {
    case 1000: return u"DG_DPR_FILE";
    case 2000: return u"DG_DPR_COLORS";
    case 3000: return u"DG_DPR_RESOL";
    case 4000: return u"DG_DPR_EXPLODE";
    case 5000: return u"DG_DPR_LIMITS";
    case 6000: return u"DG_DPR_RSNAP";
    default: return u"DG_DPR_MISC";
  }
}

// Integer division strips the last three digits: 6010 / 1000 * 1000 is 6000. A number that is no
// group yields an empty list.
std::vector<int> DrawingPropsModel::RowsOf(int group) {
  std::vector<int> ids;
  for (const PropRowDef& r : kPropRows)
    if (r.id / 1000 * 1000 == group) ids.push_back(r.id);
  return ids;
}

// An unknown id counts as read-only, so SetText, Flip and SetColor all refuse it.
PropRowKind DrawingPropsModel::Kind(int id) {
  const PropRowDef* r = RowDef(id);
  return r ? r->kind : PropRowKind::kReadOnly;
}

std::u16string_view DrawingPropsModel::LabelKey(int id) {
  const PropRowDef* r = RowDef(id);
  return r ? std::u16string_view(r->key) : std::u16string_view();
}

// Build the model before any edit: it copies the limits and notes both extents switches as they
// stand, and ApplyLimits compares against those notes.
DrawingPropsModel::DrawingPropsModel(GxDrawing& drawing, GxWindow& window)
    : drawing_(drawing), window_(window), windowHandle_(HandleOfWindow(&window)) {
  std::copy(drawing.limits, drawing.limits + 4, limits_);
  limitsOn_ = drawing.limitsOn != 0;
  invisibleExtentsAtOpening_ = drawing.extentsInvisible != 0;
  tinExtentsAtOpening_ = gxPropGetBool(windowHandle_, 428) != 0;
}

// Looks in the same places and in the same order as Flip; a row added to one needs its counterpart
// in the other.
bool DrawingPropsModel::YesNo(int id) const {
  if (std::uint8_t* s = DrawingSwitch(drawing_, id)) return *s != 0;
  if (bool* s = LibrarySwitch(id)) return *s;
  if (const int p = RectSnapProp(id)) return gxPropGetBool(windowHandle_, p) != 0;
  switch (id) {
    case 5006: return limitsOn_;
    case 7001: return drawing_.barcodesFilled != 0;
    case 7008: return gxPropGetBool(windowHandle_, 428) != 0;
    case 7010: return gxPropGetBool(windowHandle_, 359) == 0;  // shown inverted
    case 7015: return gxPropGetBool(windowHandle_, 352) != 0;
    default: return false;
  }
}

double DrawingPropsModel::Number(int id) const {
  if (id >= 5002 && id <= 5005) {
    static constexpr int kOrder[4] = {0, 1, 2, 3};  // xmin, ymin, xmax, ymax
    // Reads the working copy, so a typed limit shows at once although the drawing still has the
    // old one. Id 5002 is index 0 and 5005 is index 3.
    return limits_[kOrder[id - 5002]];
  }
  if (const int p = RectSnapProp(id)) return gxPropGetFloat(windowHandle_, p);
  if (id == 5001) return drawing_.minPixelSize;
  return 0.0;
}

std::u16string DrawingPropsModel::ValueText(int id) const {
  // Yes/no and colour rows are settled by kind alone; the others are told apart by id below.
  switch (Kind(id)) {
    case PropRowKind::kYesNo: return GetLangStr(YesNo(id) ? u"PROP_YES" : u"PROP_NO");
    case PropRowKind::kColor: return ColorToDisplayName(static_cast<std::int32_t>(Color(id)));
    default: break;
  }
  // A table the drawing does not have counts as 0.
  auto count = [](const GxDbSymbolTable* t) { return IntText(t ? static_cast<long long>(t->Count()) : 0); };
  switch (id) {
    // Shows at most the first 2047 characters; the stored description is not shortened.
    case 1001: return drawing_.DescriptionText().substr(0, 2047);
    case 1002: return GetFileName(drawing_.FileName());
    case 1003: return drawing_.FileName();
    case 1004: return Hex(drawing_.Identity());
    case 1005:
    case 1006:
    case 1007: {
      // One walk over the blocks serves all three rows. Entities count in every block that is not
      // deleted, named blocks included, and erased ones are left out.
      long long entities = 0, named = 0, layouts = 0;
      for (GxDbTableRecord* r = drawing_.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
        auto* b = static_cast<GxDbBlock*>(r);
        if (b->flags & kRecDeleted) continue;
        if (b->BlockKind() == kBlockNamed) ++named;
        if (b->BlockKind() == kBlockModel || b->BlockKind() == kBlockLayout) ++layouts;
        for (CQvObject* o = b->Entities().Head(); o; o = o->Next())
          if (!static_cast<GxDbEntity*>(o)->IsErased()) ++entities;
      }
      // The model block was counted along with the layouts and is taken off again: a model and two
      // layouts make 3 - 1 = 2.
      return IntText(id == 1005 ? entities : id == 1006 ? named : layouts - 1);
    }
    case 1008: return count(drawing_.TableOfKind(kTableLayer));
    case 1009: return count(drawing_.TableOfKind(kTableLinetype));
    case 1010: return count(drawing_.TableOfKind(kTableTextStyle));
    case 1011: return count(drawing_.TableOfKind(kTableDimStyle));
    case 1012: return count(drawing_.TableOfKind(kTablePntStyle));
    case 1013: return count(drawing_.TableOfKind(kTableImage));
    case 3001: return IntText(drawing_.ttCurveRes);
    case 3002: return IntText(drawing_.circleRes);
    case 3003: return IntText(drawing_.splineRes);
    case 7002: return IntText(drawing_.blockRefGripMode);
    case 7003:
      // Written in the "min - max" form that SetText takes apart again.
      return IntText(gxPropGetInt(windowHandle_, 426)) + u" - " + IntText(gxPropGetInt(windowHandle_, 427));
    case 7017: return IntText(drawing_.linearPrec);
    // The numeric rows end here: limits, rect snap measures and the pixel size.
    default: return LengthText(Number(id), 8);
  }
}

// The pixel size keeps 8 decimals because it can be tiny: 0.000002 cut to 5 decimals would read as
// 0, which SetText refuses.
std::u16string DrawingPropsModel::EditText(int id) const {
  const bool number = id == 5001 || (id >= 5002 && id <= 5005) || (id >= 6002 && id <= 6007);
  if (number) return LengthText(Number(id), id == 5001 ? 8 : 5);
  return ValueText(id);
}

// Meant for rect snap ids only, since any other id would give property number 0. False means that
// the window did not take the value.
bool DrawingPropsModel::SetWindowDouble(int id, double v) {
  return gxPropPutFloat(windowHandle_, RectSnapProp(id), v) != 0;
}

// Values are checked before they are stored, so a text that fails a check here leaves the old
// value in place.
bool DrawingPropsModel::SetText(int id, std::u16string_view text) {
  if (Kind(id) != PropRowKind::kText) return false;
  switch (id) {
    case 1001: drawing_.SetDescription(text); return true;
    case 3001: {
      const int v = IntOf(text);
      if (v < 1 || v > 10) return false;
      drawing_.ttCurveRes = v;
      return true;
    }
    case 3002: return drawing_.SetCircleRes(IntOf(text));
    case 3003: return drawing_.SetSplineRes(IntOf(text));
    case 5001: {
      const double v = RealOf(text);
      // Written as a negated comparison so that a NaN is refused along with zero and negative
      // numbers.
      if (!(v > 1e-10)) return false;
      drawing_.minPixelSize = v;
      return true;
    }
    case 5002:
    case 5003:
    case 5004:
    // Takes any number, even a minimum above the maximum, because the corners may be typed in any
    // order; ApplyLimits sorts them.
    case 5005: limits_[id - 5002] = RealOf(text); return true;
    case 6002:
    case 6003:
    case 6004:
    case 6005:
    case 6006:
    case 6007: {
      const double v = RealOf(text);
      // The window refuses a right or top edge that is not beyond the other one,
      // and a width or height of 0 or less.
      if ((id == 6004 && !(v > gxPropGetFloat(windowHandle_, 384))) ||
          (id == 6005 && !(v > gxPropGetFloat(windowHandle_, 385))) || ((id == 6006 || id == 6007) && !(v > 0)))
        return false;
      // Left and bottom edges come here without a check of their own, and the window's answer is
      // passed on.
      return SetWindowDouble(id, v);
    }
    case 7002: {
      const int v = IntOf(text);
      if (v < 0 || v > 2) return false;
      drawing_.blockRefGripMode = v;
      return true;
    }
    case 7003: {
      // "min - max": the window checks the pair against each other.
      const std::u16string t(text);
      // The search starts at the first character that is neither space nor dash, so a leading
      // minus is not taken for the separator: "-5 - 100" splits at the second dash and is then
      // refused for its negative minimum. Text made of spaces and dashes alone finds no separator.
      const std::size_t dash = t.find(u'-', t.find_first_not_of(u" -"));
      if (dash == std::u16string::npos) return false;
      const int lo = IntOf(t.substr(0, dash)), hi = IntOf(t.substr(dash + 1));
      // The minimum must lie below half the maximum, in whole numbers: with 20 a minimum of 9
      // passes and 10 does not; with 21 the half is still 10.
      if (lo <= 0 || hi <= 0 || lo >= hi / 2) return false;
      // The order of the two writes keeps the pair valid in between. Going from 10 - 100 to 200 -
      // 1000, the maximum has to rise first, or 200 would be checked against 100. Going back, the
      // minimum has to fall first. When the first write is refused, the second is not tried.
      const int oldMax = gxPropGetInt(windowHandle_, 427);
      if (hi > oldMax) return gxPropPutInt(windowHandle_, 427, hi) && gxPropPutInt(windowHandle_, 426, lo);
      return gxPropPutInt(windowHandle_, 426, lo) && gxPropPutInt(windowHandle_, 427, hi);
    }
    case 7017: {
      const int v = IntOf(text);
      if (v < 0 || v > 8) return false;
      drawing_.linearPrec = v;
      return true;
    }
    default: return false;
  }
}

bool DrawingPropsModel::Flip(int id) {
  if (Kind(id) != PropRowKind::kYesNo) return false;
  // Taken before any write, since each branch stores the opposite of the shown state.
  const bool now = YesNo(id);
  if (std::uint8_t* s = DrawingSwitch(drawing_, id)) {
    *s = now ? 0 : 1;
    return true;
  }
  if (bool* s = LibrarySwitch(id)) {
    *s = !now;
    return true;
  }
  if (const int p = RectSnapProp(id)) return gxPropPutBool(windowHandle_, p, now ? 0 : 1) != 0;
  switch (id) {
    case 5006: limitsOn_ = !now; return true;
    // Changed through the drawing's setter, though YesNo reads the field directly.
    case 7001: drawing_.SetSolidBarcodes(!now); return true;
    case 7008: return gxPropPutBool(windowHandle_, 428, now ? 0 : 1) != 0;
    // The property holds the opposite of the shown value, so storing the shown value is the flip:
    // a row showing Yes has 0, gets 1 and then shows No.
    case 7010: return gxPropPutBool(windowHandle_, 359, now ? 1 : 0) != 0;
    case 7015: return gxPropPutBool(windowHandle_, 352, now ? 0 : 1) != 0;
    default: return false;
  }
}

// The mask drops the top byte, so 0x01FF8000 comes back as 0xFF8000. An id without a colour gives
// 0, which is black.
std::uint32_t DrawingPropsModel::Color(int id) const {
  if (std::int32_t* c = DrawingColor(drawing_, id)) return static_cast<std::uint32_t>(*c) & 0xFFFFFFu;
  if (const int p = RectSnapProp(id)) return static_cast<std::uint32_t>(gxPropGetInt(windowHandle_, p)) & 0xFFFFFFu;
  return 0;
}

// Uses the same two sources as Color, in the same order, and clears the top byte before storing.
bool DrawingPropsModel::SetColor(int id, std::uint32_t rgb) {
  if (Kind(id) != PropRowKind::kColor) return false;
  if (std::int32_t* c = DrawingColor(drawing_, id)) {
    *c = static_cast<std::int32_t>(rgb & 0xFFFFFFu);
    return true;
  }
  if (const int p = RectSnapProp(id)) return gxPropPutInt(windowHandle_, p, static_cast<int>(rgb & 0xFFFFFFu)) != 0;
  return false;
}

// Called for OK only. Opposite corners may come in any order: 100, 50, 0, 0 is stored as 0, 0,
// 100, 50.
void DrawingPropsModel::ApplyLimits() {
  const double x0 = std::min(limits_[0], limits_[2]), x1 = std::max(limits_[0], limits_[2]);
  const double y0 = std::min(limits_[1], limits_[3]), y1 = std::max(limits_[1], limits_[3]);
  if (x1 - x0 > 0 && y1 - y0 > 0) {
    drawing_.limits[0] = x0;
    drawing_.limits[1] = y0;
    drawing_.limits[2] = x1;
    drawing_.limits[3] = y1;
  } else {
    // A rectangle without width or height is not kept: 0, 0, 100, 0 stores four zeros. The on/off
    // switch below is stored all the same.
    std::fill(drawing_.limits, drawing_.limits + 4, 0.0);
  }
  drawing_.limitsOn = limitsOn_ ? 1 : 0;
  // Compares with the state at opening, so a switch flipped twice causes no recalculation. The
  // window may have no current block, hence the null test.
  if ((drawing_.extentsInvisible != 0) != invisibleExtentsAtOpening_)
    if (GxDbBlock* b = window_.CurrentBlock()) b->RecalcExtents();
  if ((gxPropGetBool(windowHandle_, 428) != 0) != tinExtentsAtOpening_) window_.UpdateDrawingExtents();
  // Comes last, once the limits and extents it may draw on are settled.
  window_.UpdateFromBlock();
}

}  // namespace gx::dlg
