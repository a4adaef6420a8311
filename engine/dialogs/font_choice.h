#pragma once
// The font choice (1928) that the text styles manager opens from its Font column:
// the engine's built-in fonts, then the registry's vector and TrueType fonts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CQvGridCtrl;
class GxFontReg;
class QWidget;

namespace gx::dlg {

/// One row of the font list.
struct GxFontChoice {
  bool builtIn = false;
  bool trueType = false;
  std::u16string name;  // at most 159 characters
  std::u16string file;  // at most 64 characters; "<embedded>" for a built-in font
  std::uint32_t fileSize = 0;
};

/// The list's rules without a window.
class FontChoiceModel {
 public:
  static constexpr std::size_t kMostRows = 1000;
  static constexpr int kColName = 0;
  static constexpr int kColFile = 1;
  static constexpr int kColSize = 2;

  explicit FontChoiceModel(std::vector<GxFontChoice> rows);
  /// Built-in fonts in registry order, then the available fonts, at most 1000 rows.
  static FontChoiceModel FromRegistry(const GxFontReg& registry);

  /// Whether vector fonts sort before TrueType fonts after the built-in ones; on
  /// when the engine starts, kept while it stays loaded.
  static bool& SeparateTypes();

  /// The cell text: the file name, the size in kilobytes rounded half up ("2K"),
  /// none for the name column (it is drawn).
  static std::u16string CellText(const GxFontChoice& row, int column);
  /// -1, 0 or 1 for a against b in the column; negated when not ascending.
  static int Compare(const GxFontChoice& a, const GxFontChoice& b, int column, bool ascending, bool separate);

  /// The row to open on for a given name: a TrueType row of that name (ignoring
  /// case) when TrueType is asked for, else the first row of that name, else 0.
  int InitialRow(std::u16string_view name, bool trueType) const;
  /// Sorts by the column; the same column again reverses the direction.
  void SortBy(int column);
  int SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }
  /// Sorts again in the current order (after the separate-types switch).
  void Resort();

  const std::vector<GxFontChoice>& Rows() const { return rows_; }

 private:
  std::vector<GxFontChoice> rows_;
  int sortColumn_ = -1;
  bool ascending_ = true;
};

/// Runs the dialog; on OK the name and TrueType flag of the focused row.
bool DlgSelectFont(QWidget* owner, std::u16string& name, bool& trueType);
/// The font list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& FontChoiceGrid();

}  // namespace gx::dlg
