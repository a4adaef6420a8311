#pragma once
// The regular polygon dialog (1975): the regular polygon command's values and
// which of them the user picks in the view instead.

#include <string>
#include <string_view>

class GxWindow;
class QWidget;

namespace gx::dlg {

/// The regular polygon command's parameters as the dialog reads and writes them.
struct RegularPolygonParams {
  int vertices = 6;
  double centreX = 0.0;
  double centreY = 0.0;
  double radius = 1.0;
  double rotation = 0.0;  // radians
  bool inscribed = true;
  bool centreOnScreen = true;
  bool radiusOnScreen = true;
  bool rotationOnScreen = true;
};

/// The typed fields of the dialog.
struct RegularPolygonFields {
  std::u16string vertices, centreX, centreY, radius, rotation;
};

/// The dialog's rules without a window.
class RegularPolygonModel {
 public:
  explicit RegularPolygonModel(const RegularPolygonParams& start) : values_(start) {}
  /// The fields as the dialog shows them (the rotation in degrees).
  RegularPolygonFields Fields() const;
  /// OK: every field is read whether or not it is enabled; a count outside 3..60
  /// and a radius below 0.0001 keep their previous values.
  void Confirm(const RegularPolygonFields& fields);
  RegularPolygonParams& Values() { return values_; }
  const RegularPolygonParams& Values() const { return values_; }

 private:
  RegularPolygonParams values_;
};

/// Runs the dialog over the view window; true and the parameters updated on OK,
/// otherwise they stay as they were. The dialog opens where it was last left.
bool DlgRegularPolygon(GxWindow& window, RegularPolygonParams& params);
/// The same with any owner widget.
bool DlgRegularPolygon(QWidget* owner, RegularPolygonParams& params);

}  // namespace gx::dlg
