#pragma once
// What a table manager changes while it is open (the records' data, the current
// record, the records it adds and those it removes at OK) is one undo step, taken
// when the manager ends. Its edits take effect at once and stay on Cancel, so the
// step is recorded whichever way it ends; when nothing changed no group opens, and
// what could be redone stays.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/database/record_undo.h"
#include "engine/dialogs/drawing_props_step.h"

class GxDbSymbolTable;
class GxDbTableRecord;
class GxDrawing;

namespace gx::dlg {

class TableSessionStep {
 public:
  /// Which records of the tables the manager edits (all when empty).
  using Edited = std::function<bool(const GxDbTableRecord&)>;
  /// Takes the tables' records and the drawing's properties (the current records
  /// among them) as they are before the manager opens.
  TableSessionStep(GxDrawing& drawing, std::vector<GxDbSymbolTable*> tables, Edited edited = {});
  ~TableSessionStep();
  TableSessionStep(const TableSessionStep&) = delete;
  TableSessionStep& operator=(const TableSessionStep&) = delete;

  /// True when the records or the current ones differ from those taken, or a
  /// record was added meanwhile.
  bool Changed() const;

  /// Records what changed as one group. `purge` (the removal at OK; may be empty)
  /// runs inside it, after the edits: a group opens for it whenever a record is
  /// marked deleted, or when `more` says it records changes of its own.
  void Record(const std::function<void()>& purge = {}, bool more = false);

  /// The texts are laid out again when undo or redo gives the records back or
  /// again (the text-style manager: a text's layout follows its style).
  void LayOutTextsOnUndo() { layOutTexts_ = true; }

  /// A delete the manager makes while it is open (through the table's own delete):
  /// the session's group opens then, so that undo brings the record back.
  bool Delete(GxDbSymbolTable& table, GxDbTableRecord& record);

 private:
  struct Table {
    GxDbSymbolTable* table;
    std::vector<std::int64_t> ids;
    const GxDbTableRecord* current;
    std::int64_t currentId;
  };
  bool AnyMarked() const;
  void OpenGroup();
  bool Edits(const GxDbTableRecord& record) const { return !edited_ || edited_(record); }
  GxDrawing& drawing_;
  Edited edited_;
  bool hostRecords_;  // a host's group was open: the adds were recorded as they came
  std::vector<Table> tables_;
  std::vector<std::unique_ptr<RecordStateStep>> states_;
  std::vector<GxDbTableRecord*> stateRecords_;  // the record of each state
  bool open_ = false;  // the group opened for a delete while the manager is open
  bool layOutTexts_ = false;
  DrawingPropsStep props_;
};

/// Removes the records of `table` marked deleted, through the table's own delete:
/// inside an undo group undo brings them back. A marked record that is current,
/// built in (`builtIn` flags), protected, used or named by something else is
/// unmarked instead, as a recorded change. Answers the number removed.
int DeleteMarkedRecords(GxDrawing& drawing, GxDbSymbolTable& table, std::uint32_t builtIn);

}  // namespace gx::dlg
