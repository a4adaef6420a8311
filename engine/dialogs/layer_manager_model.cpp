/*
 * Keeps a sorted list of a drawing's layers and applies a layer list's edits to them, with no
 * widget code. Refill builds the row pointers and the object counts; the comparison, the cell
 * texts and the bulk edits then work from these. Getters and setters for visibility, colours,
 * linetype and lineweight go through the viewport when one was given, otherwise straight to the
 * layer. Deletion takes two steps: Delete only sets or clears a mark, and PurgeMarked later drops
 * the marks that may not stand and removes the rest. Row pointers are plain pointers into the
 * layer table, so Refill has to follow any removal of a layer.
 */
#include "engine/dialogs/layer_manager_model.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/database/undo.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/raster/viewport.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

// Decimal digits and the minus sign are ASCII, so widening each char on its own gives valid
// UTF-16.
std::u16string IntText(long long value) {
  std::u16string out;
  for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
  return out;
}

// Both placeholders take the next text in turn, whatever their letter: "%d of the %d" with 2 and 3
// gives "2 of the 3". A placeholder left without a text is dropped, surplus texts are ignored, and
// a percent sign before any other character, or at the end, is copied as it stands.
std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string> values) {
  std::u16string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u's')) {
      if (next != values.end()) out += *next++;
      ++i;
      continue;
    }
    out.push_back(format[i]);
  }
  return out;
}

LayerManagerModel::LayerManagerModel(GxDrawing& drawing, std::uint32_t foreground, GxDbViewport* viewport)
    : drawing_(drawing), foreground_(foreground), viewport_(viewport) {
  // Runs with the default sort, by name ascending, so the rows are usable as soon as the model
  // exists.
  Refill();
}

// The viewport's accessors answer the record when there is one and the layer
// otherwise; they only read through the pointer they are given.
bool LayerManagerModel::HasOverride(const GxDbLayer& layer) const {
  return viewport_ && viewport_->FindLayer(&layer) != nullptr;
}

bool LayerManagerModel::Visible(const GxDbLayer& layer) const {
  return viewport_ ? viewport_->LayerVisible(const_cast<GxDbLayer*>(&layer)) : !layer.IsOff();
}

std::int32_t LayerManagerModel::Color(const GxDbLayer& layer, bool fill) const {
  if (viewport_) return viewport_->LayerColor(const_cast<GxDbLayer*>(&layer), fill);
  return fill ? layer.fillColor : layer.color;
}

GxDbLinetype* LayerManagerModel::Linetype(const GxDbLayer& layer) const {
  return viewport_ ? viewport_->LayerLinetype(const_cast<GxDbLayer*>(&layer)) : layer.linetype;
}

std::int32_t LayerManagerModel::Lineweight(const GxDbLayer& layer) const {
  return viewport_ ? viewport_->LayerLineweight(const_cast<GxDbLayer*>(&layer)) : layer.lineweight;
}

// A write that lands on a viewport record changes no layer: the host hears of
// layer changes only.
void LayerManagerModel::SetVisible(GxDbLayer& layer, bool visible) {
  // This setter, SetLineweight and SetColor do not test the edit lock themselves. Their callers
  // ClickOn, SetCellText and SetColors do it first, and a new caller must too.
  if (viewport_)
    viewport_->SetLayerVisible(&layer, visible);
  else
    layer.SetOff(!visible);
}

void LayerManagerModel::SetLineweight(GxDbLayer& layer, std::int32_t lineweight) {
  // Taken before the write, so it tells whether the value goes to the layer itself, which is when
  // a notice is due.
  const bool own = !HasOverride(layer);
  if (viewport_)
    viewport_->SetLayerLineweight(&layer, lineweight);
  else
    layer.lineweight = lineweight;
  if (own) layer.NotifyChanged(4112);
}

void LayerManagerModel::SetColor(GxDbLayer& layer, bool fill, std::int32_t color) {
  if (viewport_)
    viewport_->SetLayerColor(&layer, fill, color);
  else
    (fill ? layer.fillColor : layer.color) = color;
}

void LayerManagerModel::SetLinetype(GxDbLayer& layer, GxDbLinetype* linetype) {
  // A null linetype means no choice was made and leaves the layer untouched, with no notice sent.
  if (Locked() || !linetype) return;
  const bool own = !HasOverride(layer);
  if (viewport_)
    viewport_->SetLayerLinetype(&layer, linetype);
  else
    layer.linetype = linetype;
  if (own) layer.NotifyChanged(4111);
}

bool LayerManagerModel::ToggleOverride(GxDbLayer& layer) {
  if (!viewport_ || Locked()) return false;
  // RemoveLayer doubles as the test: if it removed a record, the toggle is done. The result thus
  // tells whether the viewport now has a record of the layer, not whether something changed; false
  // also comes back under the lock.
  if (viewport_->RemoveLayer(&layer)) return false;
  return viewport_->AddLayer(&layer) != nullptr;
}

bool LayerManagerModel::Locked() const { return drawing_.IsLocked(); }

// Must run again after layers are added or removed, and after edits that should show in the order.
// An edit in place such as SetCellText does not call it, so the row stays where it was until the
// next call.
void LayerManagerModel::Refill() {
  rows_.clear();
  objects_.clear();
  // The counts come before the sort because Compare reads them for the status and objects columns.
  // Entities of all blocks count, not just those of model space; erased ones and those without a
  // layer do not.
  for (GxDbTableRecord* b = drawing_.Blocks().First(); b; b = GxDbSymbolTable::NextOf(b))
    for (GxDbEntity* e = static_cast<GxDbBlock*>(b)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased() && e->layer) ++objects_[e->layer];
  GxDbLayerTable& table = drawing_.Layers();
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    if (!(r->flags & kLayerUnlisted)) rows_.push_back(static_cast<GxDbLayer*>(r));
  // Descending order tests for c > 0 instead of negating the ascending test, so equal layers still
  // compare as equivalent, as the sort requires. Being stable, it leaves ties in table order in
  // both directions.
  std::stable_sort(rows_.begin(), rows_.end(), [this](const GxDbLayer* a, const GxDbLayer* b) {
    const int c = Compare(*a, *b, sortColumn_);
    return ascending_ ? c < 0 : c > 0;
  });
}

int LayerManagerModel::Objects(const GxDbLayer& layer) const {
  // Layers without entities have no entry in the map, so a miss means 0.
  const auto it = objects_.find(&layer);
  return it == objects_.end() ? 0 : it->second;
}

int LayerManagerModel::RowOf(const GxDbLayer* layer) const {
  const auto it = std::find(rows_.begin(), rows_.end(), layer);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void LayerManagerModel::SetSort(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  Refill();
}

// Gives the colour columns a key by shown colour, not by stored number. Values from 0 up are
// direct colours cut to their low 24 bits; negative ones are palette colours. The indices listed
// here have no fixed colour of their own and sort as the view's foreground.
std::uint32_t LayerManagerModel::SortRgb(std::int32_t color) const {
  if (color >= 0) return static_cast<std::uint32_t>(color) & 0xFFFFFFu;
  const int n = PaletteIndex(color);
  if (n == 0 || n == 7 || n == 256 || n == 258 || n == 259) return foreground_ & 0xFFFFFFu;
  return PaletteEntry(n);
}

namespace {

template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int LayerManagerModel::Compare(const GxDbLayer& a, const GxDbLayer& b, int column) const {
  const GxDbTableRecord* current = drawing_.Layers().Current();
  auto flag = [](const GxDbLayer& l, std::uint32_t f) { return (l.flags & f) ? 1 : 0; };
  switch (column) {
    case kLayStatus: {
      const int ca = &a == current, cb = &b == current;
      // Ascending order puts the current layer last, since 1 - 0 is positive when a is current.
      // Only layers that are equal in this respect go on to the object count.
      if (ca != cb) return ca - cb;
      return Order(Objects(a), Objects(b));
    }
    case kLayName: return Order(a.Name(), b.Name());
    case kLayOn: return Order(Visible(a) ? 1 : 0, Visible(b) ? 1 : 0);
    case kLayLock: return Order(flag(a, kLayerLocked), flag(b, kLayerLocked));
    // The flag means "no print", so ascending order lists the printing layers first; the snap
    // column works the same way.
    case kLayPrint: return Order(flag(a, kLayerNoPrint), flag(b, kLayerNoPrint));
    case kLaySnap: return Order(flag(a, kLayerNoSnap), flag(b, kLayerNoSnap));
    case kLayColor: return Order(SortRgb(Color(a, false)), SortRgb(Color(b, false)));
    case kLayFillColor: return Order(SortRgb(Color(a, true)), SortRgb(Color(b, true)));
    case kLayLineweight: return Order(Lineweight(a), Lineweight(b));
    case kLayLinetype: {
      const GxDbLinetype* la = Linetype(a);
      const GxDbLinetype* lb = Linetype(b);
      // A layer without a linetype compares as an empty name and so comes first in ascending
      // order.
      const std::u16string na = la ? la->GetDisplayName() : std::u16string();
      const std::u16string nb = lb ? lb->GetDisplayName() : std::u16string();
      return Order(na, nb);
    }
    case kLayObjects: return Order(Objects(a), Objects(b));
    case kLayDescription: return Order(a.Description(), b.Description());
    // An unknown column makes all layers equal, which leaves the rows in table order.
    default: return 0;
  }
}

bool LayerManagerModel::CellText(const GxDbLayer& layer, int column, std::u16string& text) const {
  switch (column) {
    case kLayName: text = layer.Name(); return true;
    case kLayLineweight: {
      const std::int32_t w = Lineweight(layer);
      // Lineweights are stored in thousandths of a millimetre: 250 is handed on as 0.25. The
      // default is a negative marker and must be caught before the division.
      text = w == kLweightDefault ? std::u16string(u"Default") : drawing_.FormatLength(w / 1000.0);
      return true;
    }
    case kLayLinetype: {
      const GxDbLinetype* lt = Linetype(layer);
      text = lt ? lt->Name() : std::u16string();
      return true;
    }
    case kLayObjects: text = IntText(Objects(layer)); return true;
    case kLayDescription: text = layer.Description(); return true;
    default: return false;
  }
}

std::int32_t LayerManagerModel::LineweightFromText(std::u16string_view text) {
  if (text.size() >= 3 && CQvStr::EqualsNoCase(text.substr(0, 3), u"def")) return kLweightDefault;
  double v = 0.0;
  ReadDouble(text, v);
  // Written as a negated range test so that a NaN also falls to the default. 33 is out of range
  // and gives the default; 0.25 becomes floor(250.5) = 250. Text such as "abc" gives 0, not the
  // default.
  if (!(v >= 0.0 && v <= 32.75)) return kLweightDefault;
  return static_cast<std::int32_t>(std::floor(v * 1000.0 + 0.5));
}

bool LayerManagerModel::SetCellText(GxDbLayer& layer, int column, std::u16string_view text) {
  if (Locked()) return false;
  switch (column) {
    // The table decides whether the name is allowed, so false here can mean a refusal, such as a
    // name already taken in another case, and not only the edit lock.
    case kLayName: return drawing_.Layers().Rename(&layer, text);
    case kLayLineweight:
      SetLineweight(layer, LineweightFromText(text));
      return true;
    case kLayDescription:
      // Longer descriptions are cut to 1023 characters without a failure; shorter ones pass whole.
      layer.SetDescription(text.substr(0, 1023));
      return true;
    default: return false;
  }
}

std::u16string LayerManagerModel::CurrentLine() const {
  std::u16string line = GetLangStr(u"DG_LAY_CURRENT");
  const GxDbLayer* current = drawing_.Layers().CurrentLayer();
  if (!current) return line;
  line += u" : " + current->Name();
  if (!current->Description().empty()) line += u" : " + current->Description();
  return line;
}

std::u16string LayerManagerModel::Title() const {
  const std::u16string head = (viewport_ ? u"Viewport " : u"") + GetLangStr(u"DG_LAYERS");
  return head + u"  (" + IntText(static_cast<long long>(rows_.size())) + u")";
}

GxDbLayer* LayerManagerModel::NewLayer() {
  if (Locked()) return nullptr;
  GxDbLayerTable& table = drawing_.Layers();
  GxDbLayer* layer = table.Add(u"", PaletteColor(7), drawing_.Linetypes().FirstOfKind(1), kLweightDefault);
  if (layer) table.NotifyChanged();
  // Puts the new layer at its sorted place, which need not be the end; RowOf finds it.
  Refill();
  return layer;
}

// Walks the rows and looks each one up in the selection, so a layer given twice is handled once
// and an unlisted one is neither marked nor counted. With layer "0", a layer holding four entities
// and an empty one selected, the result is selected 3, refused 2.
LayerManagerModel::DeleteResult LayerManagerModel::Delete(const std::vector<GxDbLayer*>& selected) {
  DeleteResult result;
  if (Locked()) return result;
  const GxDbLayer* current = drawing_.Layers().CurrentLayer();
  for (GxDbLayer* layer : rows_) {
    if (std::find(selected.begin(), selected.end(), layer) == selected.end()) continue;
    ++result.selected;
    // Tested before the refusals, so a mark can be taken back even if the layer has since become
    // current or gained objects.
    if (layer->flags & kRecDeleted) {
      layer->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
      layer->order = 0;
      continue;
    }
    // The use count is the one left by the last recount and may be out of date here;
    // KeepUndeletable counts afresh before anything is removed.
    if ((layer->flags & (kRecStandard | kRecProtected)) || layer == current || layer->useCount > 0) {
      ++result.refused;
      continue;
    }
    layer->flags |= kRecDeleted;
    layer->order = 0;
  }
  return result;
}

std::u16string LayerManagerModel::DeleteWarning(const DeleteResult& r) {
  if (r.refused <= 0) return {};
  // The refused count is passed first because placeholders are filled in order: "2 of the 3
  // selected layers".
  const std::u16string head = r.selected < 2 ? GetLangStr(u"DG_LAY_NODEL")
                                             : FormatText(GetLangStr(u"DG_LAY_NODEL2"),
                                                          {IntText(r.refused), IntText(r.selected)});
  return head + GetLangStr(u"DG_LAY_NODEL3");
}

void LayerManagerModel::KeepUndeletable(bool recorded) {
  if (Locked()) return;
  // The current layer and the built-in one are never marked; checked again here
  // because marks survive a Cancel and the layers may have changed since.
  // A layer that got objects since it was marked must not go: its entities would
  // point at a record out of the table. A delete that frees the layer also waits
  // for an erased entity, or a step, that undo can bring back naming it.
  drawing_.CountUsage();
  // Goes through the table, not the rows, because PurgeMarked deletes from the table and would
  // also take a marked layer that is not listed.
  GxDbLayerTable& table = drawing_.Layers();
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    if ((r->flags & kRecDeleted) &&
        (r == table.Current() || r->useCount > 0 || (r->flags & (kRecStandard | kRecProtected)) ||
         drawing_.IsRecordNamed(*r, !recorded)))
      r->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
}

bool LayerManagerModel::AnyMarked() const {
  for (const GxDbTableRecord* r = drawing_.Layers().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (r->flags & kRecDeleted) return true;
  return false;
}

int LayerManagerModel::PurgeMarked() {
  if (Locked()) return 0;
  // Has to come before the loop, which deletes whatever is still marked. The argument tells
  // whether undo will keep the deleted records; if not, uses that undo steps could bring back hold
  // a layer too.
  KeepUndeletable(drawing_.Undo().CanRecord());
  GxDbLayerTable& table = drawing_.Layers();
  int n = 0;
  for (GxDbTableRecord* r = table.First(); r;) {
    // Fetched before the delete, since r is no longer in the table's chain afterwards.
    GxDbTableRecord* next = GxDbSymbolTable::NextOf(r);
    if (r->flags & kRecDeleted) {
      // A layer the table refuses to delete loses its mark, so no mark outlives the purge and only
      // real removals are counted.
      if (table.Delete(r))
        ++n;
      else
        r->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
    }
    r = next;
  }
  if (n > 0) table.NotifyChanged();
  // Drops the row pointers to the removed layers, so it must run before the rows are used again.
  Refill();
  return n;
}

bool LayerManagerModel::CanBeCurrent(const GxDbLayer& layer) { return !(layer.flags & (kRecDeleted | kRecProtected)); }

bool LayerManagerModel::MakeCurrent(GxDbLayer& layer, bool turnOn) {
  if (Locked() || !CanBeCurrent(layer)) return false;
  // Acts on the layer's own off flag, not on a viewport's record, and only after the checks, so a
  // refused layer is not switched on.
  if (turnOn && layer.IsOff()) layer.SetOff(false);
  return drawing_.Layers().SetCurrent(&layer);
}

bool LayerManagerModel::OnClickAsks(const GxDbLayer& row) const {
  return Visible(row) && &row == drawing_.Layers().CurrentLayer();
}

void LayerManagerModel::ClickOn(GxDbLayer& row, const std::vector<GxDbLayer*>& selected, bool keepOn) {
  if (Locked()) return;
  // The new state is worked out once, before any write. A clicked row that is also in the
  // selection is therefore set twice to the same value and not flipped back. With keepOn the row
  // itself is not written, as OnClickAsks is true only for a row already visible.
  const bool visible = keepOn ? true : !Visible(row);
  if (!keepOn) SetVisible(row, visible);
  for (GxDbLayer* l : selected) SetVisible(*l, visible);
}

void LayerManagerModel::ClickFlag(GxDbLayer& row, std::uint32_t flag, const std::vector<GxDbLayer*>& selected) {
  if (Locked()) return;
  row.flags ^= flag;
  for (GxDbLayer* l : selected) {
    // Copies the row's new bit instead of inverting each layer, so a mixed selection ends up
    // uniform: a locked row clicked with an unlocked one selected leaves both unlocked. Other
    // flags are kept.
    l->flags = (l->flags & ~flag) | (row.flags & flag);
    l->NotifyChanged(4115);
  }
  row.NotifyChanged(4115);
}

void LayerManagerModel::SetColors(GxDbLayer& row, bool fill, const std::int32_t* chosen,
                                  const std::vector<GxDbLayer*>& selected) {
  if (Locked()) return;
  // A null choice, as after a cancelled colour dialog, leaves the row alone; its present colour
  // still goes to the selection.
  if (chosen) SetColor(row, fill, *chosen);
  const std::int32_t color = Color(row, fill);
  for (GxDbLayer* l : selected) SetColor(*l, fill, color);
  if (!HasOverride(row)) row.NotifyChanged(fill ? 4104 : 4101);
}

void LayerManagerModel::ClickSnap(GxDbLayer& row) {
  if (Locked()) return;
  row.flags ^= kLayerNoSnap;
  row.NotifyChanged(4115);
}

void LayerManagerModel::UnlockAll() {
  if (Locked()) return;
  for (GxDbLayer* l : rows_) l->flags &= ~static_cast<std::uint32_t>(kLayerLocked);
  // Sorts again, since the list may be ordered by the lock column just changed; ViewAll does so
  // for the On column.
  Refill();
}

void LayerManagerModel::ViewAll() {
  if (Locked()) return;
  for (GxDbLayer* l : rows_)
    if (l->IsOff()) l->SetOff(false);
  Refill();
}

}  // namespace gx::dlg
