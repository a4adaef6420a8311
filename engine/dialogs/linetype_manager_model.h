#pragma once
// The rules of the linetype manager (dialog 1924) without widgets: rows and their
// texts, renames, scales and descriptions, marking linetypes deleted (removed at
// OK), making one current and the length of the preview line. Under the drawing's
// edit lock nothing changes.

#include <string>
#include <string_view>
#include <vector>

class GxDbLinetype;
class GxDrawing;

namespace gx::dlg {

enum LinetypeColumn : int {
  kLtStatus = 0, kLtName, kLtLength, kLtScale, kLtRefs, kLtDescription, kLtFormat, kLtColumnCount
};
inline constexpr int kLinetypeColumnWidths[kLtColumnCount] = {50, 150, 50, 50, 50, 200, 250};

class LinetypeManagerModel {
 public:
  explicit LinetypeManagerModel(GxDrawing& drawing);

  GxDrawing& Drawing() const { return drawing_; }
  bool Locked() const;
  /// Every linetype of the table (marked ones too), sorted by the sort column.
  void Refill();
  const std::vector<GxDbLinetype*>& Rows() const { return rows_; }
  int RowOf(const GxDbLinetype* linetype) const;
  void SetSort(int column, bool ascending);
  int SortColumn() const { return sortColumn_; }
  int Compare(const GxDbLinetype& a, const GxDbLinetype& b, int column) const;

  /// Texts of columns 1 to 6; false for the painted status column.
  bool CellText(const GxDbLinetype& linetype, int column, std::u16string& text) const;
  /// 1 renames, 3 sets the scale (0 gives 1; above 1000000 or below 0 is refused),
  /// 5 the description.
  bool SetCellText(GxDbLinetype& linetype, int column, std::u16string_view text);

  std::u16string CurrentLine() const;
  std::u16string Title() const;

  struct DeleteResult {
    int selected = 0;
    int refused = 0;
  };
  DeleteResult Delete(const std::vector<GxDbLinetype*>& selected);
  static std::u16string DeleteWarning(const DeleteResult& result);
  int PurgeMarked();
  static bool CanBeCurrent(const GxDbLinetype& linetype);
  bool MakeCurrent(GxDbLinetype& linetype);

  /// Length of the preview line: eight repetitions of the pattern, 1 without one.
  static double PreviewLength(const GxDbLinetype& linetype);

 private:
  GxDrawing& drawing_;
  std::vector<GxDbLinetype*> rows_;
  int sortColumn_ = kLtName;
  bool ascending_ = true;
};

}  // namespace gx::dlg
