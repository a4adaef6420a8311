#pragma once
// The rules of the drawing properties dialog (1945) without widgets: the seven
// groups and their rows, each row's shown text, what a typed text or a click
// stores, and the view limits kept as a working copy until OK. Every other change
// is made at once. The drawing's edit lock guards its entities and tables, none of
// which these rows touch, so a locked drawing takes them too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDrawing;
class GxWindow;

namespace gx::dlg {

/// How a row is edited.
enum class PropRowKind { kReadOnly, kText, kCopyOnly, kYesNo, kColor };

class DrawingPropsModel {
 public:
  /// The seven groups in tree order (1000 to 7000).
  static const std::vector<int>& Groups();
  static std::u16string_view GroupKey(int group);
  /// The rows of a group, in table order.
  static std::vector<int> RowsOf(int group);
  static PropRowKind Kind(int id);
  static std::u16string_view LabelKey(int id);

  DrawingPropsModel(GxDrawing& drawing, GxWindow& window);

  /// The text a value cell shows (8 decimals for numbers; "Yes"/"No"; a colour's name).
  std::u16string ValueText(int id) const;
  /// The text the in-place editor starts with (5 decimals, 8 for the pixel size).
  std::u16string EditText(int id) const;
  /// A typed text; false when refused (nothing changes).
  bool SetText(int id, std::u16string_view text);
  /// A click on a yes/no row flips it.
  bool Flip(int id);
  /// RGB (0x00BBGGRR) of a colour row.
  std::uint32_t Color(int id) const;
  bool SetColor(int id, std::uint32_t rgb);

  /// OK: the working limits, normalised, become the drawing's (all 0 without width
  /// or height); extents are brought up to date when their switches changed.
  void ApplyLimits();
  const double* WorkingLimits() const { return limits_; }

 private:
  bool YesNo(int id) const;
  double Number(int id) const;
  bool SetWindowDouble(int id, double v);

  GxDrawing& drawing_;
  GxWindow& window_;
  void* windowHandle_;
  double limits_[4];
  bool limitsOn_;
  bool invisibleExtentsAtOpening_;
  bool tinExtentsAtOpening_;
};

/// The group shown last while the library stays loaded (0: none yet).
int& LastDrawingPropsGroup();

}  // namespace gx::dlg
