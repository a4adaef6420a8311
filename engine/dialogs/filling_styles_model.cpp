/*
 * Keeps the drawing's fillings as a sorted list of record pointers and edits those records in
 * place, with no pending copy to apply later. The constructor builds the list through Refill;
 * adding, deleting and renaming run it again, because they can change which rows exist or how they
 * sort. Edits are refused while the drawing is locked. The chooser's list is built separately,
 * straight from the table, without filter or sort.
 */
#include "engine/dialogs/filling_styles_model.h"

#include <algorithm>

#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/table_session_step.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

FillingStylesModel::FillingStylesModel(GxDrawing& drawing) : drawing_(drawing) { Refill(); }

bool FillingStylesModel::Locked() const { return drawing_.IsLocked(); }

void FillingStylesModel::Refill() {
  rows_.clear();
  for (GxDbTableRecord* r = drawing_.Fillings().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (!(r->flags & kRecDeleted)) rows_.push_back(static_cast<GxDbFilling*>(r));
  std::stable_sort(rows_.begin(), rows_.end(), [](const GxDbFilling* a, const GxDbFilling* b) {
    // Order is compared as unsigned, so -1 counts as 4294967295 and comes ahead of 5, which comes
    // ahead of 2.
    if (a->order != b->order) return static_cast<std::uint32_t>(a->order) > static_cast<std::uint32_t>(b->order);
    std::u16string x = a->Name(), y = b->Name();
    // Folds only A to Z, and on copies, so the records keep their spelling. Unfolded, "Beta" would
    // precede "alpha", since B is 66 and a is 97.
    for (auto* s : {&x, &y})
      for (char16_t& c : *s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return x < y;
  });
}

FillingFields FillingStylesModel::Fields(const GxDbFilling& record, int line) const {
  // The lowest bit picks the line set, so 2 reads set 0 and 3 reads set 1.
  const GxDbFilling::Line& l = record.lines[line & 1];
  return {LengthText(&drawing_, l.spacing), AngleText(drawing_, l.angle), LengthText(&drawing_, l.borderGap),
          LengthText(&drawing_, l.startOffset), LengthText(&drawing_, l.endOffset)};
}

void FillingStylesModel::Store(GxDbFilling& record, int line, const FillingFields& f) {
  if (Locked()) return;
  GxDbFilling::Line& l = record.lines[line & 1];
  double v = 0.0;
  ReadDouble(f.spacing, v, 12);
  if (v > 0) l.spacing = v;
  l.angle = AngleFromText(drawing_, f.angle, 12);
  ReadDouble(f.borderGap, v, 12);
  if (v >= 0) l.borderGap = v;
  ReadDouble(f.startOffset, v, 12);
  if (v >= 0) l.startOffset = v;
  ReadDouble(f.endOffset, v, 12);
  if (v >= 0) l.endOffset = v;
}

std::u16string FillingStylesModel::ReferenceLine(const GxDbFilling& record) {
  return GetLangStr(u"DG_HAT_REFS") + u"  " + IntText(record.useCount);
}

GxDbFilling* FillingStylesModel::Add() {
  if (Locked()) return nullptr;
  GxDbFilling* added = drawing_.Fillings().AddFilling(u"", 101);
  if (added) drawing_.Fillings().SetCurrent(added);
  Refill();
  return added;
}

bool FillingStylesModel::Delete(GxDbFilling& record) {
  if (Locked() || record.useCount != 0) return false;
  // Without a session the table deletes the record directly, and nothing is passed on for undo.
  const bool done = session_ ? session_->Delete(drawing_.Fillings(), record) : drawing_.Fillings().Delete(&record);
  Refill();
  return done;
}

FillingStylesModel::RenameResult FillingStylesModel::Rename(GxDbFilling& record, std::u16string_view name) {
  if (Locked()) return RenameResult::kRefused;
  // Flags are not checked here, so the name of a record marked deleted still blocks its reuse.
  for (GxDbTableRecord* r = drawing_.Fillings().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (CQvStr::EqualsNoCase(r->Name(), name)) return RenameResult::kDuplicate;
  if (!drawing_.Fillings().Rename(&record, name) || name.empty()) return RenameResult::kRefused;
  Refill();
  return RenameResult::kDone;
}

std::vector<GxDbFilling*> FillingStylesModel::ChooserRecords() const {
  std::vector<GxDbFilling*> out;
  for (GxDbTableRecord* r = drawing_.Fillings().First(); r; r = GxDbSymbolTable::NextOf(r))
    out.push_back(static_cast<GxDbFilling*>(r));
  return out;
}

}  // namespace gx::dlg
