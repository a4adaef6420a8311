// The view window's side of the property window: the rows it offers for the
// selection or (with nothing selected) for the drawing, block and view, their
// texts, and the edits applied back.

#include <cmath>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/database/record_undo.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "engine/view/prop_rows.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

struct WindowRowDef {
  int id;  // 0: group header
  const char16_t* labelKey;
  int kind;
  int flags;
  int group;  // number of a header
};

constexpr int kRO = kPropFlagReadOnly;

// Rows with nothing selected: the drawing, the shown block and the view.
const WindowRowDef kWindowRows[] = {
    {0, u"PROP_GENERAL", kPkGroup, 0, 1},
    {3002, u"PROP_FILENAME", kPkEdit, kRO, 0},
    {3081, u"PROP_COLOR", kPkList, 0, 0},
    {3086, u"PROP_FCOLOR", kPkList, 0, 0},
    {3051, u"PROP_LAYER", kPkList, 0, 0},
    {3052, u"PROP_LINETYPE", kPkList, 0, 0},
    {3053, u"PROP_LTSCALE", kPkEdit, 0, 0},
    {3065, u"PROP_LWIDTH", kPkEdit, 0, 0},
    {3063, u"PROP_LWDISPLAY", kPkChoice, 0, 0},
    {3064, u"PROP_LWSCALE", kPkEdit, 0, 0},
    {3066, u"PROP_LWDEFAULT", kPkEdit, 0, 0},
    {3054, u"PROP_TEXTSTYLE", kPkList, 0, 0},
    {3055, u"PROP_DIMSTYLE", kPkList, 0, 0},
    {3056, u"PROP_PNTSTYLE", kPkList, 0, 0},
    {0, u"PROP_BLOCK", kPkGroup, 0, 2},
    {323, u"PROP_BLOCK_NAME", kPkEdit, 0, 0},
    {4831, u"PROP_XMIN", kPkEdit, kRO, 0},
    {4832, u"PROP_YMIN", kPkEdit, kRO, 0},
    {4833, u"PROP_XMAX", kPkEdit, kRO, 0},
    {4834, u"PROP_YMAX", kPkEdit, kRO, 0},
    {4801, u"PROP_XBASE", kPkEdit, 0, 0},
    {4802, u"PROP_YBASE", kPkEdit, 0, 0},
    {4821, u"PROP_BLOCK_NENTS", kPkEdit, kRO, 0},
    {0, u"PROP_VIEW", kPkGroup, 0, 3},
    {312, u"PROP_WND_XMIN", kPkEdit, kRO, 0},
    {313, u"PROP_WND_YMIN", kPkEdit, kRO, 0},
    {314, u"PROP_WND_XMAX", kPkEdit, kRO, 0},
    {315, u"PROP_WND_YMAX", kPkEdit, kRO, 0},
    {316, u"PROP_XCEN", kPkEdit, 0, 0},
    {317, u"PROP_YCEN", kPkEdit, 0, 0},
    {318, u"PROP_WIDTH", kPkEdit, 0, 0},
    {319, u"PROP_HEIGHT", kPkEdit, 0, 0},
    {353, u"PROP_WND_SIZE", kPkEdit, kRO, 0},
    {304, u"PROP_WND_PIXELSIZE", kPkEdit, 0, 0},
    {354, u"PROP_WND_DTIME", kPkEdit, kRO, 0},
    {320, u"PROP_WND_RULERS", kPkChoice, 0, 0},
};
constexpr int kWindowRowCount = static_cast<int>(std::size(kWindowRows));

GxDbSymbolTable* CurrentRecordTable(GxDrawing& d, std::int64_t id) {
  switch (id) {
    case 3051: return &d.Layers();
    case 3052: return &d.Linetypes();
    case 3054: return &d.TextStyles();
    case 3055: return &d.DimStyles();
    case 3056: return &d.PntStyles();
    default: return nullptr;
  }
}

std::u16string Decimal(std::int64_t v) { return CQvStr::Format("%lld", static_cast<long long>(v)); }

bool MatchesFilter(const GxDbEntity* e, int filter) {
  return filter == GxPropSheet::kFilterAll || e->TypeCode() == filter;
}

void AddUsedColorValues(const GxDrawing& d, GxPropInfo& out) {
  for (std::size_t i = 0; i < d.UsedColors().size(); ++i) out.AddValue(static_cast<std::int64_t>(i));
  out.AddValue(kSelectColorWindow);
}

void FillWindowRow(const WindowRowDef& def, GxDrawing* d, const GxDbBlock* block, const GxWindow& w,
                   GxPropInfo& out) {
  out.choiceNames = {};
  if (def.id == 0) {
    out.SetGroup(GetLangStr(def.labelKey), def.group);
    return;
  }
  int kind = def.kind;
  int flags = def.flags;
  // The name of model space or a layout is changed through the layout command.
  if (def.id == 323 && block && block->BlockKind() != gx::kBlockNamed) kind = kPkTextDlg;
  if (def.id == 3064 && d && d->lwDisplayMode != 2) flags |= kPropFlagNotApplic;
  out.Set(def.id, kind, GetLangStr(def.labelKey), flags);
  out.group = 0;
  if (def.id == 3063)
    out.SetChoiceNames(GetLangStr(u"PROP_LW_THIN"), GetLangStr(u"PROP_LW_REAL"), GetLangStr(u"PROP_LW_PIXEL"));
  if (def.id == 320) out.SetChoiceNames(GetLangStr(u"PROP_NO"), GetLangStr(u"PROP_YES"), u"");
  if (!d) return;
  // The current colour joins the used-colour list before the values are listed, as an entity's
  // colour does: left out, the row would show a black swatch with no text for the colour new
  // entities get.
  if (def.id == 3081 || def.id == 3086) {
    d->AddUsedColor(def.id == 3081 ? d->curColor : d->curFillColor);
    AddUsedColorValues(*d, out);
  }
  if (GxDbSymbolTable* table = CurrentRecordTable(*d, def.id)) {
    for (const GxDbTableRecord* r = table->First(); r; r = GxDbSymbolTable::NextOf(r)) out.AddValue(r->Id());
    out.SortValues(d);
  }
  (void)w;
}

}  // namespace

// ---- Rows --------------------------------------------------------------------------------------------

bool GxWindow::GetPropRow(int filter, int row, GxPropInfo& out) {
  if (filter == 0) {
    if (row < 0 || row >= kWindowRowCount) return false;
    FillWindowRow(kWindowRows[row], GetDrawing(), block_, *this, out);
    return true;
  }
  if (!block_) return false;
  for (GxDbEntity* e : block_->Selection().Entities()) {
    if (!MatchesFilter(e, filter)) continue;
    return gx::EntityPropRowAt(*e, row, out);
  }
  return false;
}

// ---- Texts ---------------------------------------------------------------------------------------------

namespace {

std::u16string ScaleText(double scale) { return FormatDouble(scale, 5, true, true, u'.'); }

bool WindowRowText(const GxWindow& w, std::int64_t id, std::u16string& out) {
  const GxDrawing* d = w.GetDrawing();
  const GxDbBlock* block = w.CurrentBlock();
  auto length = [d](double v) { return d ? d->FormatLength(v) : FormatDouble(v, 4); };
  const GxExtents& v = w.VisibleRect();
  switch (id) {
    case 304: out = ScaleText(w.Scale()); return true;
    case 312: out = length(v.xMin); return true;
    case 313: out = length(v.yMin); return true;
    case 314: out = length(v.xMax); return true;
    case 315: out = length(v.yMax); return true;
    case 316: out = length((v.xMin + v.xMax) / 2); return true;
    case 317: out = length((v.yMin + v.yMax) / 2); return true;
    case 318: out = length(v.Width()); return true;
    case 319: out = length(v.Height()); return true;
    case 320: out = (w.flags_ & GxWindow::kRulers) ? u"1" : u"0"; return true;
    case 353: out = CQvStr::Format("%u x %u", w.PixelWidth(), w.PixelHeight()); return true;
    case 354: out = Decimal(w.LastRedrawMs()); return true;
    default: break;
  }
  if (block) {
    const GxExtents box = block->GetExtents();
    switch (id) {
      case 323: out = block->GetDisplayName(); return true;
      case 4801: out = length(block->basePoint.x); return true;
      case 4802: out = length(block->basePoint.y); return true;
      case 4804: out = Decimal(block->GetInsUnits()); return true;
      case 4821: out = Decimal(block->CountEntities()); return true;
      case 4831: out = length(box.xMin); return true;
      case 4832: out = length(box.yMin); return true;
      case 4833: out = length(box.xMax) + u"  (+" + length(box.Width()) + u")"; return true;
      case 4834: out = length(box.yMax) + u"  (+" + length(box.Height()) + u")"; return true;
      default: break;
    }
  }
  if (!d) return false;
  auto currentId = [](const GxDbSymbolTable& t) { return Decimal(t.Current() ? t.Current()->Id() : 0); };
  auto& md = const_cast<GxDrawing&>(*d);
  switch (id) {
    case 3002: out = GetFileName(d->FileName()); return true;
    case 3051: out = currentId(md.Layers()); return true;
    case 3052: out = currentId(md.Linetypes()); return true;
    case 3054: out = currentId(md.TextStyles()); return true;
    case 3055: out = currentId(md.DimStyles()); return true;
    case 3056: out = currentId(md.PntStyles()); return true;
    case 3053: out = d->FormatScale(d->ltScale); return true;
    case 3063: out = Decimal(d->lwDisplayMode); return true;
    case 3064: out = d->FormatScale(d->lwScale); return true;
    case 3065: out = d->FormatCurLineweight(d->curLineweight); return true;
    case 3066: out = FormatLineweightMm(d->defaultLineweight); return true;
    case 3081: out = Decimal(gx::UsedColorIndexFromOldest(*d, d->curColor)); return true;
    case 3086: out = Decimal(gx::UsedColorIndexFromOldest(*d, d->curFillColor)); return true;
    default: return false;
  }
}

}  // namespace

bool GxWindow::GetPropText(int filter, std::int64_t id, std::u16string& out) const {
  out.clear();
  if (filter == 0) return WindowRowText(*this, id, out);
  if (!block_) return false;
  std::u16string text;
  for (const GxDbEntity* e : block_->Selection().Entities()) {
    if (!MatchesFilter(e, filter)) continue;
    gx::EntityPropText(*e, static_cast<int>(id), text);
    // An empty text sets nothing to compare with: the first one that says
    // something is the value, and later texts are held against it.
    if (out.empty()) {
      out = text;
      continue;
    }
    if (text != out) {
      out = kVariesMarker;
      return true;
    }
  }
  return false;
}

// ---- Applying edits -------------------------------------------------------------------------------------

namespace {

// The drawing's undo group around one row's change, opened only once the row is
// known to change the drawing: even an empty group drops what could be redone.
class RowStep {
 public:
  explicit RowStep(GxDrawing& d) : undo_(d.Undo()) { undo_.BeginGroup(); }
  ~RowStep() { undo_.EndGroup(); }
  RowStep(const RowStep&) = delete;
  RowStep& operator=(const RowStep&) = delete;

 private:
  GxUndoList& undo_;
};

// A field of the drawing that no property put reaches (its linetype scale, its
// insertion units): undo and redo set it back and again, unreported as the edit.
template <typename T>
class CUndoDrawingField : public CUndoRecord {
 public:
  CUndoDrawingField(T GxDrawingSettings::*field, T before, T after)
      : CUndoRecord(kUndoDrwProp), field_(field), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { d.*field_ = before_; }
  void Redo(GxDrawing& d) override { d.*field_ = after_; }

 private:
  T GxDrawingSettings::*field_;
  T before_, after_;
};

template <typename T>
void SetDrawingField(GxDrawing& d, T GxDrawingSettings::*field, T value) {
  const T old = d.*field;
  if (old == value) return;
  d.*field = value;
  RowStep step(d);
  d.Undo().Add(std::make_unique<CUndoDrawingField<T>>(field, old, value));
}

// A drawing property the row set directly: one step, as a host's put of it records.
void RecordDrawingProp(GxDrawing& d, int id, const GxPropValue& old) {
  GxPropValue now;
  if (d.GetProp(id, now) == 0 || SamePropValue(now, old)) return;
  RowStep step(d);
  d.Undo().Add(std::make_unique<CUndoDrwProp>(id, old, now));
}

// The drawing-wide lineweight settings of the window rows.
bool ApplyLineweightRow(GxDrawing& d, std::int64_t id, std::u16string_view text) {
  if (id == 3065) {
    GxPropValue old;
    d.GetProp(gx::kPropDrwCurLineweight, old);
    if (text.size() >= 3 && CQvStr::CompareNoCase(text.substr(0, 3), u"ByL") == 0) {
      d.SetCurLineweight(gx::kLweightByLayer);
    } else {
      std::int32_t value = 0;
      if (ParseLineweight(text, value)) d.SetCurLineweight(value);
    }
    RecordDrawingProp(d, gx::kPropDrwCurLineweight, old);
    return true;
  }
  const double number = CQvStr::ToDouble(text);
  if (!(number > 0.0 && number <= 32.75)) return true;
  const auto value = static_cast<std::int16_t>(std::lround(number * 1000.0));
  if (value >= 0 && value <= 32500 && value != d.defaultLineweight) {
    const std::int32_t old = d.defaultLineweight;
    d.defaultLineweight = value;
    RowStep step(d);
    NotifyDrwPropInt(&d, 3066, old, value);
  }
  return true;
}

// The view rows: they change how the window shows the drawing, not the drawing.
bool IsViewRow(std::int64_t id) { return id == 304 || (id >= 316 && id <= 320); }

}  // namespace

bool GxWindow::ApplyPropText(int filter, std::int64_t id, std::u16string_view text) {
  GxDrawing* d = GetDrawing();
  if (!block_ || !d) return false;
  if (filter != 0) {
    // One undo step for whatever the edit touched. Whether a text changes anything
    // (a locked layer, a refused value, "05" for 5) shows only once it is applied,
    // so what could be redone goes only when the group ends holding a change.
    d->Undo().BeginGroupKeepingRedo();
    for (GxDbEntity* e : block_->Selection().Entities()) {
      if (!MatchesFilter(e, filter)) continue;
      const GxExtents before = e->extents;
      // A fill transparency given here may be the block's first: the window draws
      // translucent fills only while it knows the block has them.
      if (gx::EditEntityPropText(*e, static_cast<int>(id), text) && id == gx::kPropEntFillAlpha)
        imagesViaBitmap = block_->usesFillAlpha != 0;
      if (!(e->extents == before)) block_->extents = GxExtents{0, 0, 0, 0};
    }
    GxSelSet& sel = block_->Selection();
    if (sel.count > 0) sel.BuildGrips(sel.boxMode != 0);
    if (block_->extents == GxExtents{0, 0, 0, 0}) {
      block_->UpdateExtents();
      SetDrawingExtents(block_->extents.IsEmpty() ? GxExtents{0, 0, 100, 100} : block_->extents, true);
    }
    d->Undo().EndGroup();
    return true;
  }
  const double number = CQvStr::ToDouble(text);
  const std::int64_t integer = LeadingInteger(text);
  if (IsViewRow(id)) {
    const GxExtents& v = VisibleRect();
    switch (id) {
      case 304: SetScale(number); break;
      case 316: Pan(number - (v.xMin + v.xMax) / 2, 0.0); break;
      case 317: Pan(0.0, number - (v.yMin + v.yMax) / 2); break;
      case 318: SetViewWidth(number); break;
      case 319: SetViewHeight(number); break;
      default: SetRulers(integer != 0); break;
    }
    return true;
  }
  // Each drawing row that changes something is one undo step of its own; one that
  // changes nothing opens no group.
  switch (id) {
    case 3051:
    case 3052:
    case 3054:
    case 3055:
    case 3056: {
      GxPropValue old;
      d->GetProp(static_cast<int>(id), old);
      CurrentRecordTable(*d, id)->SetCurrentById(integer);
      RecordDrawingProp(*d, static_cast<int>(id), old);
      return true;
    }
    case 3053:
      if (number >= 0.001 && number <= 1000.0) SetDrawingField(*d, &GxDrawing::ltScale, number);
      return true;
    case 3063:
      if (integer >= 0 && integer <= 2 && integer != d->lwDisplayMode) {
        const std::int32_t old = d->lwDisplayMode;
        d->lwDisplayMode = static_cast<std::int32_t>(integer);
        RowStep step(*d);
        NotifyDrwPropInt(d, 3063, old, d->lwDisplayMode);
        FollowDrawingLineweights();
      }
      return true;
    case 3064:
      if (number > 0.0 && number != d->lwScale) {
        const double old = d->lwScale;
        d->lwScale = number;
        RowStep step(*d);
        NotifyDrwPropLwScale(d, old, number);
        FollowDrawingLineweights();
      }
      return true;
    case 3065:
    case 3066: return ApplyLineweightRow(*d, id, text);
    case 3081:
    case 3086:
      if (integer >= 0 && integer < static_cast<std::int64_t>(d->UsedColors().size())) {
        const int prop = id == 3081 ? gx::kPropDrwCurColor : gx::kPropDrwCurFillColor;
        GxPropValue old;
        d->GetProp(prop, old);
        const std::int32_t code = d->UsedColors()[static_cast<std::size_t>(integer)];
        (id == 3081 ? d->curColor : d->curFillColor) = code;
        RecordDrawingProp(*d, prop, old);
      }
      return true;
    case 4801:
    case 4802:
    case 4804: {
      if (id == 4804 && !(integer >= 0 && integer <= 20)) return true;
      if (id == 4804 && block_->BlockKind() == gx::kBlockModel) {
        SetDrawingField(*d, &GxDrawing::insUnits, static_cast<std::int32_t>(integer));
        return true;
      }
      // The block's own data, as a host's put of its base point records them.
      gx::RecordStateStep state(*block_, 0, true);
      if (id == 4801) block_->basePoint.x = number;
      else if (id == 4802) block_->basePoint.y = number;
      else if (block_->BlockKind() == gx::kBlockNamed) block_->insUnits = static_cast<std::int32_t>(integer);
      if (state.Changed()) {
        RowStep step(*d);
        state.Record();
      }
      return true;
    }
    default: return false;
  }
}
