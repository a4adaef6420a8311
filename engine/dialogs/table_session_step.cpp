#include "engine/dialogs/table_session_step.h"

#include <algorithm>
#include <utility>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/table_record.h"
#include "engine/database/undo.h"

namespace gx::dlg {

TableSessionStep::TableSessionStep(GxDrawing& drawing, std::vector<GxDbSymbolTable*> tables, Edited edited)
    : drawing_(drawing), edited_(std::move(edited)), hostRecords_(drawing.Undo().CanRecord()), props_(drawing) {
  for (GxDbSymbolTable* t : tables) {
    Table taken{t, {}, t->Current()};
    for (GxDbTableRecord* r = t->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      taken.ids.push_back(r->Id());
      if (!Edits(*r)) continue;
      states_.push_back(std::make_unique<RecordStateStep>(*r, 0, true));
    }
    tables_.push_back(std::move(taken));
  }
}

TableSessionStep::~TableSessionStep() = default;

bool TableSessionStep::Changed() const {
  for (const Table& t : tables_) {
    if (t.table->Current() != t.current) return true;
    for (const GxDbTableRecord* r = t.table->First(); r; r = GxDbSymbolTable::NextOf(r))
      if (Edits(*r) && std::find(t.ids.begin(), t.ids.end(), r->Id()) == t.ids.end()) return true;
  }
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->Changed(); });
}

bool TableSessionStep::AnyMarked() const {
  for (const Table& t : tables_)
    for (const GxDbTableRecord* r = t.table->First(); r; r = GxDbSymbolTable::NextOf(r))
      if ((r->flags & kRecDeleted) && Edits(*r)) return true;
  return false;
}

void TableSessionStep::Record(const std::function<void()>& purge) {
  if (!Changed() && !(purge && AnyMarked())) {
    props_.Record();  // opens no group when nothing changed
    return;
  }
  GxUndoList& undo = drawing_.Undo();
  undo.BeginGroup();
  // Records added while no group was open were not recorded as they came: they are
  // now, first, so that undo takes them out after giving back what was done to them.
  if (!hostRecords_)
    for (const Table& t : tables_)
      for (GxDbTableRecord* r = t.table->First(); r; r = GxDbSymbolTable::NextOf(r))
        if (Edits(*r) && std::find(t.ids.begin(), t.ids.end(), r->Id()) == t.ids.end()) RecordTableAdd(*r);
  for (auto& s : states_) s->Record();
  props_.Record();
  if (purge) purge();
  undo.EndGroup();
}

int DeleteMarkedRecords(GxDrawing& drawing, GxDbSymbolTable& table, std::uint32_t builtIn) {
  // Marks outlive a Cancel: what has since become current or used must stay, and so
  // must what something else still names (the table's delete asks the drawing).
  drawing.CountUsage();
  std::vector<GxDbTableRecord*> marked;
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    if (r->flags & kRecDeleted) marked.push_back(r);
  int removed = 0;
  for (GxDbTableRecord* r : marked) {
    // Outside a group the delete frees the record: then whatever undo or an erased
    // entity could bring back that names it keeps it too.
    const bool keep = r == table.Current() || (r->flags & (builtIn | kRecProtected)) ||
                      (!drawing.Undo().CanRecord() && drawing.IsRecordNamed(*r, true));
    if (!keep && table.Delete(r)) {
      ++removed;
      continue;
    }
    RecordStateStep kept(*r);
    r->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
    kept.Record();
  }
  return removed;
}

}  // namespace gx::dlg
