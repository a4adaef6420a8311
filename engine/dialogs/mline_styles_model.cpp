/*
 * Edits one drawing's multi-line style records in place, with the style table's saved state as the
 * way back. The constructor has the table save that state and copies scale and justification into
 * working values. The editing methods then change the record in edited_, and Finish either
 * restores the table or writes the working values to the drawing. One object therefore covers one
 * opening of the dialog, and the edits are not settled until Finish runs.
 */
#include "engine/dialogs/mline_styles_model.h"

#include <algorithm>

#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/layer_manager_model.h"

namespace gx::dlg {

MlineStylesModel::MlineStylesModel(GxDrawing& drawing)
    : drawing_(drawing), scale_(drawing.mlineScale), justification_(drawing.mlineJust) {
  drawing_.MlineStyles().SaveState(true);
  edited_ = static_cast<GxDbMlineStyle*>(drawing_.MlineStyles().Current());
  // Without a current style the first one in the table is edited; an empty table leaves edited_
  // null, which is why the editing methods test it.
  if (!edited_) edited_ = static_cast<GxDbMlineStyle*>(drawing_.MlineStyles().First());
}

bool MlineStylesModel::Locked() const { return drawing_.IsLocked(); }

std::vector<GxDbMlineStyle*> MlineStylesModel::Rows() const {
  std::vector<GxDbMlineStyle*> rows;
  for (GxDbTableRecord* r = drawing_.MlineStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (!(r->flags & kRecDeleted)) rows.push_back(static_cast<GxDbMlineStyle*>(r));
  std::stable_sort(rows.begin(), rows.end(), [](const GxDbMlineStyle* a, const GxDbMlineStyle* b) {
    // Compared as unsigned, so a negative order sorts ahead of the positive ones: -1 counts as
    // 4294967295 and comes before 5.
    if (a->order != b->order) return static_cast<std::uint32_t>(a->order) > static_cast<std::uint32_t>(b->order);
    std::u16string x = a->Name(), y = b->Name();
    // Folds A to Z in copies, so the records keep their names; other letters compare by code unit.
    // Equal names stay in table order because the sort is stable.
    for (auto* s : {&x, &y})
      for (char16_t& c : *s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return x < y;
  });
  return rows;
}

std::u16string MlineStylesModel::CurrentLine() const {
  const GxDbTableRecord* current = drawing_.MlineStyles().Current();
  return FormatText(GetLangStr(u"DG_MLS_CURRENT"), {current ? current->GetDisplayName() : std::u16string()});
}

bool MlineStylesModel::Rename(std::u16string_view name) {
  return edited_ && drawing_.MlineStyles().Rename(edited_, name.substr(0, 256));
}

void MlineStylesModel::ToggleFlag(std::uint32_t flag) {
  if (edited_) edited_->flags ^= flag;
}

bool MlineStylesModel::AddLine() { return edited_ && !Locked() && edited_->count > 0 && edited_->AddElement(); }

bool MlineStylesModel::DeleteLine(int index) {
  return edited_ && !Locked() && edited_->count > 2 && edited_->DeleteElement(index);
}

bool MlineStylesModel::SetOffset(int index, std::u16string_view text) {
  if (!edited_ || index < 0 || index >= edited_->count) return false;
  double v = 0.0;
  ReadDouble(text, v, 30);
  // The elements are not sorted here, so the index still names the same element after the edit;
  // Finish sorts them.
  edited_->elements[static_cast<std::size_t>(index)].offset = v;
  edited_->changed = 1;
  return true;
}

bool MlineStylesModel::SetColor(int index, std::int32_t color) {
  if (!edited_ || index < 0 || index >= edited_->count) return false;
  edited_->elements[static_cast<std::size_t>(index)].color = color;
  return true;
}

bool MlineStylesModel::SetLinetype(int index, GxDbLinetype* linetype) {
  if (!edited_ || index < 0 || index >= edited_->count || !linetype) return false;
  edited_->elements[static_cast<std::size_t>(index)].linetype = linetype;
  return true;
}

GxDbMlineStyle* MlineStylesModel::New() {
  if (Locked()) return nullptr;
  return drawing_.MlineStyles().Add(u"");
}

void MlineStylesModel::EditedBecomesCurrent() {
  if (edited_ && drawing_.MlineStyles().Current() != edited_) drawing_.MlineStyles().SetCurrent(edited_);
}

// Refused under the lock for the double click too: the current style is not put
// back at the end, so it would change a locked drawing for good.
bool MlineStylesModel::MakeCurrent() { return edited_ && !Locked() && drawing_.MlineStyles().SetCurrent(edited_); }

void MlineStylesModel::Finish(bool ok) {
  GxDbMlineStyleTable& table = drawing_.MlineStyles();
  if (!ok || Locked()) {
    table.RestoreState();
    return;
  }
  // A value out of range is dropped without failing the OK: a scale of 200000 leaves mlineScale as
  // it was.
  if (scale_ > 0 && scale_ < 100000) drawing_.mlineScale = scale_;
  if (justification_ >= 0 && justification_ <= 2) drawing_.mlineJust = justification_;
  table.SortAllElements();
  table.SaveState(false);
}

}  // namespace gx::dlg
