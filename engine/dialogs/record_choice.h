#pragma once
// Choosing one record of a drawing table, or none, from a list whose first entry
// " " stands for none: the block selection (1940) and text style choice (1956)
// that the point styles manager opens.

#include <string>
#include <vector>

class GxDbBlock;
class GxDbTableRecord;
class GxDrawing;
class QWidget;

namespace gx::dlg {

/// The list's rules without a window.
class RecordChoiceModel {
 public:
  /// Entry 0 is none; the records follow in list order (higher order value first,
  /// then names ignoring case). The given record's entry is selected, entry 0 for
  /// none, no entry when the record is not listed; an unlisted record is then
  /// what OK returns only when `keepUnlisted`.
  RecordChoiceModel(std::vector<GxDbTableRecord*> records, GxDbTableRecord* given, bool keepUnlisted = true);

  /// Named blocks of the drawing that are not marked deleted (no model space, no
  /// layouts).
  static std::vector<GxDbTableRecord*> Blocks(GxDrawing& drawing);
  /// Text styles of the drawing that are not marked deleted.
  static std::vector<GxDbTableRecord*> TextStyles(GxDrawing& drawing);

  int Count() const { return static_cast<int>(entries_.size()); }
  /// The entry's text: " " for none, else the record's name.
  std::u16string EntryText(int index) const;
  GxDbTableRecord* EntryRecord(int index) const;
  /// The selected entry, -1 when none is.
  int Selected() const { return selected_; }
  void Select(int index);
  /// What OK returns: the record of the entry selected last, or the given record
  /// while the selection never changed.
  GxDbTableRecord* Chosen() const { return chosen_; }

 private:
  std::vector<GxDbTableRecord*> entries_;
  int selected_ = -1;
  GxDbTableRecord* chosen_;
};

/// Block selection over the drawing's named blocks; on OK the block (or none).
bool DlgSelectBlock(QWidget* parent, GxDrawing& drawing, GxDbBlock*& block);
/// Text style choice over the drawing's text styles; on OK the style (or none).
bool DlgSelectTextStyle(QWidget* parent, GxDrawing& drawing, GxDbTableRecord*& style);

}  // namespace gx::dlg
