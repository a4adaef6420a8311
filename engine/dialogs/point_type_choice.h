#pragma once
// The point type choice (1932) that the point styles manager opens: the base type,
// the circle, square, rhomb and filled bits, and a size in drawing units or in
// percent of the view height (stored negative).

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace gx::dlg {

/// The dialog's rules without a window.
class PointTypeModel {
 public:
  PointTypeModel(std::int32_t type, double size);

  /// Index of the base type list (bits 0 to 4).
  int BaseType() const { return type_ & 31; }
  void SetBaseType(int index);
  /// Bits 5 to 8: 0 circle, 1 square, 2 rhomb, 3 filled.
  bool Option(int which) const;
  void ToggleOption(int which);
  /// Whether the size list shows "% of window height" (the size was not above 0).
  bool Relative() const { return relative_; }
  /// The size field: its absolute value with four decimals, trimmed.
  std::u16string SizeText() const;
  /// OK: the size from at most 11 characters, made non-negative, negative when
  /// `relative`.
  void Confirm(std::u16string_view sizeText, bool relative);

  std::int32_t Type() const { return type_; }
  double Size() const { return size_; }

 private:
  std::int32_t type_;
  double size_;
  bool relative_;
};

/// The point styles manager stores a chosen size of 0 as 1 % of the view height.
double PointStyleSizeFromChoice(double chosen);

/// Runs the dialog; on OK stores the type (bits above 8 untouched) and size and
/// answers true, otherwise leaves both.
bool DlgSetPointType(QWidget* parent, std::int32_t& type, double& size);

}  // namespace gx::dlg
