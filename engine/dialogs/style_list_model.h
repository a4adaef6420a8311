#pragma once
// The rules of the two style managers without widgets: the point styles (1931) and
// text styles (1927) lists. Each row shows one table record; a row formats its
// cells, takes edited text and compares with another row by column. New, Delete
// (marks only), Current and the cell edits change the records at once; marked
// records leave the table only on OK. Under the drawing's edit lock the text styles
// change nothing; the point styles are edited whether or not the drawing is locked.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDbPntStyle;
class GxDbSymbolTable;
class GxDbTableRecord;
class GxDbTextStyle;
class GxDrawing;

namespace gx::dlg {

enum PointStyleColumn : int {
  kPsStatus = 0, kPsName, kPsBlock, kPsScale, kPsTextStyle, kPsHeight, kPsSnap, kPsFixed, kPsRefs, kPsDescr,
  kPsColumnCount
};
enum TextStyleColumn : int {
  kTsStatus = 0, kTsName, kTsFont, kTsSolid, kTsHeight, kTsWidth, kTsOblique, kTsRefs, kTsDescr, kTsColumnCount
};
inline constexpr int kPointStyleWidths[kPsColumnCount] = {45, 120, 120, 50, 120, 50, 50, 50, 50, 250};
inline constexpr int kTextStyleWidths[kTsColumnCount] = {50, 150, 150, 50, 50, 50, 50, 50, 250};

/// "%.3f" (or another count of decimals) with trailing zeros gone but one kept
/// after the point, and '.' whatever the locale: 2.000 "2.0", 0.125 "0.125".
std::u16string StyleNumber(double value, int decimals = 3);
/// A typed number; text that is not a number reads 0.
double StyleNumberFromText(std::u16string_view text);

class StyleListModel {
 public:
  /// `honoursLock`: the drawing's edit lock stops every change of this list.
  StyleListModel(GxDrawing& drawing, GxDbSymbolTable& table, std::u16string_view keyPrefix, bool honoursLock);
  virtual ~StyleListModel() = default;
  StyleListModel(const StyleListModel&) = delete;
  StyleListModel& operator=(const StyleListModel&) = delete;

  GxDrawing& Drawing() const { return drawing_; }
  GxDbSymbolTable& Table() const { return table_; }
  /// True while changes are refused: the drawing is locked and this list keeps to the lock.
  bool Locked() const;
  virtual int ColumnCount() const = 0;

  /// Rebuilds the rows in table order and sorts them by the sort column.
  void Refill();
  const std::vector<GxDbTableRecord*>& Rows() const { return rows_; }
  int RowOf(const GxDbTableRecord* record) const;
  /// A header click: the sort column again reverses the direction, another one
  /// sorts ascending.
  void ClickHeader(int column);
  void SetSort(int column, bool ascending);
  int SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }

  /// The text of a text cell; false for the drawn columns.
  virtual bool CellText(const GxDbTableRecord& record, int column, std::u16string& text) const = 0;
  /// An edit in place; false when the column takes no text (or nothing changed).
  virtual bool SetCellText(GxDbTableRecord& record, int column, std::u16string_view text) = 0;
  /// -1, 0 or 1 for a against b in the column, ascending.
  virtual int Compare(const GxDbTableRecord& a, const GxDbTableRecord& b, int column) const = 0;

  /// Adds "Style%d" (the first free number up to 99) with the kind's defaults;
  /// null when every name is taken or under the lock.
  virtual GxDbTableRecord* New() = 0;

  struct DeleteResult {
    int selected = 0;
    int refused = 0;
  };
  /// Marks the selected records deleted, or unmarks those already marked; the
  /// built-in, current, protected and used ones are refused and counted.
  DeleteResult Delete(const std::vector<GxDbTableRecord*>& selected);
  /// The warning after a delete with refusals; empty when nothing was refused.
  std::u16string DeleteWarning(const DeleteResult& result) const;
  /// Removes the marked records (OK); the current, built-in and used ones stay.
  int PurgeMarked();

  static bool CanBeCurrent(const GxDbTableRecord& record);
  /// False for a marked or protected record (and under the lock).
  bool MakeCurrent(GxDbTableRecord& record);
  GxDbTableRecord* Current() const;
  /// The key's text, " : ", the current record's display name (and " : " and its
  /// description when it has one).
  std::u16string CurrentLine() const;
  /// The caption key's text, two spaces and the record count in parentheses.
  std::u16string Title() const;
  /// The key with the dialog's prefix ("DG_PS_" or "DG_TS_") in front.
  std::u16string Key(std::u16string_view suffix) const { return prefix_ + std::u16string(suffix); }

 protected:
  /// Status order: the current record after all others, the rest by use count.
  int CompareStatus(const GxDbTableRecord& a, const GxDbTableRecord& b) const;
  /// Rename through the table: refused for the built-in record and for a name any
  /// record has already, itself included (case ignored).
  bool Rename(GxDbTableRecord& record, std::u16string_view name);
  static void SetDescription(GxDbTableRecord& record, std::u16string_view text);

 private:
  GxDrawing& drawing_;
  GxDbSymbolTable& table_;
  std::u16string prefix_;
  bool honoursLock_;
  std::vector<GxDbTableRecord*> rows_;
  int sortColumn_ = 1;
  bool ascending_ = true;
};

class PointStylesModel : public StyleListModel {
 public:
  explicit PointStylesModel(GxDrawing& drawing);
  int ColumnCount() const override { return kPsColumnCount; }
  bool CellText(const GxDbTableRecord& record, int column, std::u16string& text) const override;
  bool SetCellText(GxDbTableRecord& record, int column, std::u16string_view text) override;
  int Compare(const GxDbTableRecord& a, const GxDbTableRecord& b, int column) const override;
  GxDbTableRecord* New() override;
  /// Snap (bit 0) and Fixed (bit 1) toggles.
  void ToggleFlag(GxDbPntStyle& style, std::uint32_t bit);
  /// Point type and size from the point type choice (a size of 0 stored as -1).
  void SetPointType(GxDbPntStyle& style, std::int32_t type, double size);
};

class TextStylesModel : public StyleListModel {
 public:
  explicit TextStylesModel(GxDrawing& drawing);
  int ColumnCount() const override { return kTsColumnCount; }
  bool CellText(const GxDbTableRecord& record, int column, std::u16string& text) const override;
  bool SetCellText(GxDbTableRecord& record, int column, std::u16string_view text) override;
  int Compare(const GxDbTableRecord& a, const GxDbTableRecord& b, int column) const override;
  GxDbTableRecord* New() override;
  /// Whether the style's loaded font can be drawn filled.
  static bool Fillable(const GxDbTextStyle& style);
  /// Solid as shown: on and the style's font can be filled.
  static bool Solid(const GxDbTextStyle& style);
  /// Solid becomes (fillable and not solid).
  void ToggleSolid(GxDbTextStyle& style);
  /// A chosen font: file and kind set, the font loaded, solid = fillable.
  void SetFont(GxDbTextStyle& style, std::u16string_view name, bool trueType);
  /// The Font cell: the file name, or when the loaded font carries another name
  /// the file name and that name in parentheses (`substituted` then set).
  static std::u16string FontCell(const GxDbTextStyle& style, bool& substituted);
  /// The monospace width of the style's font (0..3 taken, else false).
  bool SetMonoWidth(GxDbTextStyle& style, std::u16string_view text);
  /// OK: marked styles removed, TrueType faces measured again, texts laid out again.
  int Confirm();
};

}  // namespace gx::dlg
