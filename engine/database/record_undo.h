#pragma once
// Undo of a drawing's table records: a record added inside an undo group leaves
// its table on undo and comes back, the same object with the same id and place,
// on redo; a deleted record comes back on undo; a record's changed data go back.
// A record is never freed while an entity or another record could still name it:
// the ones undo took out stay with the undo list for the drawing's life.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/database/table_record.h"

class GxDrawing;
class GxUndoList;

namespace gx {

/// Records `record`, just appended to its table, as added (only while the
/// drawing's undo list can record).
void RecordTableAdd(GxDbTableRecord& record);

/// Records records just appended to their tables that name one another (an entity
/// of another drawing brought them along) as one add: undo takes out every one that
/// nothing outside them names, redo puts them back in their places.
void RecordTableAdds(const std::vector<GxDbTableRecord*>& records);

/// Takes `record` out of its table: kept for undo while the drawing's undo list can
/// record, freed otherwise. The table's current record is its caller's business.
void DropTableRecord(GxDbSymbolTable& table, GxDbTableRecord* record);

/// The order of a table's records before an edit reorders them; Record keeps the
/// old and the new order as one step when they differ.
class TableOrderStep {
 public:
  explicit TableOrderStep(GxDbSymbolTable& table);
  void Record();

 private:
  GxDbSymbolTable& table_;
  bool recording_;
  std::vector<std::int64_t> before_;
};

/// The layers' draw orders before an edit sets them; Record keeps those that
/// changed as one step. Like a table's order, it holds no layer in use: a layer
/// deleted for good leaves it, and the step goes once no layer is left in it.
class LayerDrawOrderStep {
 public:
  explicit LayerDrawOrderStep(GxDbSymbolTable& layers);
  void Record();

 private:
  GxDbSymbolTable& table_;
  bool recording_;
  std::vector<std::pair<std::int64_t, std::int32_t>> before_;
};

/// The data of a record before an edit (name, description, flags, order and the
/// record's own fields); Record keeps them and the data after as one step when
/// they differ: undo puts the old data back, redo the new. `propId` names the
/// property the edit puts (0: several or none), so that undo and redo report the
/// same change the edit reported.
class RecordStateStep {
 public:
  explicit RecordStateStep(GxDbTableRecord& record, int propId = 0);
  /// With `beforeAnyGroup` the data are taken even while no group is open, for an
  /// edit (a dialog) whose group opens only once it is known to have changed
  /// something; Record then runs inside that group.
  RecordStateStep(GxDbTableRecord& record, int propId, bool beforeAnyGroup);
  ~RecordStateStep();
  RecordStateStep(const RecordStateStep&) = delete;
  RecordStateStep& operator=(const RecordStateStep&) = delete;
  void Record();
  /// True when the record's data differ from those taken at construction.
  bool Changed() const;

 private:
  GxDbTableRecord& record_;
  int propId_;
  std::unique_ptr<GxDbTableRecord> before_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace gx
