#pragma once
// The rules of the filling style dialogs (manager 1970, chooser 1973) without
// widgets. Changes are made on the records at once; under the drawing's edit
// lock nothing changes.

#include <string>
#include <string_view>
#include <vector>

class GxDbFilling;
class GxDrawing;

namespace gx::dlg {

class TableSessionStep;

/// The texts of one line set's fields.
struct FillingFields {
  std::u16string spacing, angle, borderGap, startOffset, endOffset;
};

class FillingStylesModel {
 public:
  explicit FillingStylesModel(GxDrawing& drawing);

  bool Locked() const;
  /// Records not marked deleted, larger order first, then names ignoring case.
  void Refill();
  const std::vector<GxDbFilling*>& Rows() const { return rows_; }

  FillingFields Fields(const GxDbFilling& record, int line) const;
  /// Spacing only above 0; the angle always; gap and offsets when 0 or more (a
  /// text that is not a number reads 0).
  void Store(GxDbFilling& record, int line, const FillingFields& fields);
  /// "References:  n".
  static std::u16string ReferenceLine(const GxDbFilling& record);

  /// A record named "HatchStyle%d"; it becomes the table's current record.
  GxDbFilling* Add();
  /// False (nothing deleted) for a record with references.
  bool Delete(GxDbFilling& record);
  /// The manager's session, through which deletes go so that undo brings them back.
  void DeleteThrough(TableSessionStep* session) { session_ = session; }
  enum class RenameResult { kDone, kDuplicate, kRefused };
  /// A name any record has (ignoring case, the record itself included) is a duplicate.
  RenameResult Rename(GxDbFilling& record, std::u16string_view name);

  /// The chooser's entries: every record in table order (marked ones included).
  std::vector<GxDbFilling*> ChooserRecords() const;

 private:
  GxDrawing& drawing_;
  TableSessionStep* session_ = nullptr;
  std::vector<GxDbFilling*> rows_;
};

}  // namespace gx::dlg
