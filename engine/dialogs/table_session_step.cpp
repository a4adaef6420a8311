#include "engine/dialogs/table_session_step.h"

#include <algorithm>
#include <utility>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/table_record.h"
#include "engine/database/undo.h"

namespace gx::dlg {

namespace {

// A table's current record, set back and again by id: a record undo took out and
// put back is found again by it. Not every table's current record is a drawing
// property.
class CUndoTableCurrent final : public CUndoRecord {
 public:
  CUndoTableCurrent(GxDbSymbolTable& table, std::int64_t before, std::int64_t after)
      : CUndoRecord(kUndoTableRecord), kind_(table.Kind()), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  void HeldRecordIds(std::vector<std::int64_t>& out) const override {
    for (std::int64_t id : {before_, after_})
      if (id) out.push_back(id);
  }

 private:
  void Apply(GxDrawing& d, std::int64_t id) const {
    GxDbSymbolTable* table = kind_ == kTableBlock ? &d.Blocks() : d.TableOfKind(kind_);
    if (!table) return d.Undo().NoteStepFailed();
    if (id == 0) {
      table->SetCurrent(nullptr);
      return;
    }
    if (!table->SetCurrentById(id)) d.Undo().NoteStepFailed();
  }
  int kind_;
  std::int64_t before_, after_;
};

// Lays the drawing's texts out again, on undo when it opens the group (undo
// walks back to it last, after the styles are given back) and on redo when it
// closes it (redo reaches it last).
class CUndoTextLayout final : public CUndoRecord {
 public:
  explicit CUndoTextLayout(bool onUndo) : CUndoRecord(kUndoTableRecord), onUndo_(onUndo) {}
  void Undo(GxDrawing& d) override {
    if (onUndo_) LayOut(d);
  }
  void Redo(GxDrawing& d) override {
    if (!onUndo_) LayOut(d);
  }

 private:
  static void LayOut(GxDrawing& d) {
    d.UpdateWinFonts();
    d.RefreshTexts();
  }
  bool onUndo_;
};

}  // namespace

TableSessionStep::TableSessionStep(GxDrawing& drawing, std::vector<GxDbSymbolTable*> tables, Edited edited)
    : drawing_(drawing), edited_(std::move(edited)), hostRecords_(drawing.Undo().CanRecord()), props_(drawing) {
  for (GxDbSymbolTable* t : tables) {
    Table taken{t, {}, t->Current(), t->Current() ? t->Current()->Id() : 0};
    for (GxDbTableRecord* r = t->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      taken.ids.push_back(r->Id());
      if (!Edits(*r)) continue;
      states_.push_back(std::make_unique<RecordStateStep>(*r, 0, true));
      stateRecords_.push_back(r);
    }
    tables_.push_back(std::move(taken));
  }
}

TableSessionStep::~TableSessionStep() {
  if (open_) drawing_.Undo().EndGroup();
}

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

void TableSessionStep::Record(const std::function<void()>& purge, bool more) {
  if (!open_ && !Changed() && !(purge && (more || AnyMarked()))) {
    props_.Record();  // opens no group when nothing changed
    return;
  }
  GxUndoList& undo = drawing_.Undo();
  if (!open_) OpenGroup();
  open_ = false;
  // Records added while no group was open were not recorded as they came: they are
  // now, first, so that undo takes them out after giving back what was done to them.
  if (!hostRecords_)
    for (const Table& t : tables_)
      for (GxDbTableRecord* r = t.table->First(); r; r = GxDbSymbolTable::NextOf(r))
        if (Edits(*r) && std::find(t.ids.begin(), t.ids.end(), r->Id()) == t.ids.end()) RecordTableAdd(*r);
  for (auto& s : states_) s->Record();
  for (const Table& t : tables_)
    if (t.table->Current() != t.current)
      undo.Add(std::make_unique<CUndoTableCurrent>(*t.table, t.currentId, t.table->Current() ? t.table->Current()->Id() : 0));
  props_.Record();
  if (purge) purge();
  if (layOutTexts_) undo.Add(std::make_unique<CUndoTextLayout>(false));
  undo.EndGroup();
}

void TableSessionStep::OpenGroup() {
  drawing_.Undo().BeginGroup();
  if (layOutTexts_) drawing_.Undo().Add(std::make_unique<CUndoTextLayout>(true));
}

bool TableSessionStep::Delete(GxDbSymbolTable& table, GxDbTableRecord& record) {
  GxUndoList& undo = drawing_.Undo();
  if (!undo.IsRecording()) return table.Delete(&record);
  if (!open_) {
    OpenGroup();
    open_ = true;
    // What was added so far goes first; from now on the group records adds itself.
    if (!hostRecords_)
      for (Table& t : tables_)
        for (GxDbTableRecord* r = t.table->First(); r; r = GxDbSymbolTable::NextOf(r))
          if (Edits(*r) && std::find(t.ids.begin(), t.ids.end(), r->Id()) == t.ids.end()) {
            RecordTableAdd(*r);
            t.ids.push_back(r->Id());
          }
    hostRecords_ = true;
  }
  // The record's own changes come before its delete: undo gives them back once the
  // record is back in its table.
  const auto it = std::find(stateRecords_.begin(), stateRecords_.end(), &record);
  if (it != stateRecords_.end()) {
    const auto at = it - stateRecords_.begin();
    states_[static_cast<std::size_t>(at)]->Record();
    states_.erase(states_.begin() + at);
    stateRecords_.erase(it);
  }
  if (table.Delete(&record)) return true;
  // Refused: the record stays, and what is done to it from now on is taken too.
  states_.push_back(std::make_unique<RecordStateStep>(record, 0, true));
  stateRecords_.push_back(&record);
  return false;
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
