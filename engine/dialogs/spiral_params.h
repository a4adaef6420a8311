#pragma once
// The spiral parameters dialog (1984) that the spiral command opens from its
// context menu: radius, radius picked on screen, turns, direction, outer circle.

#include <string>
#include <string_view>

class GxDrawing;
class QWidget;

namespace gx::dlg {

/// The drawing's spiral settings as the dialog edits them.
struct SpiralParams {
  double radius = 1.0;
  bool radiusOnScreen = true;
  double turns = 3.0;
  bool clockwise = false;
  bool outerCircle = true;

  static SpiralParams Of(const GxDrawing& drawing);
  void StoreInto(GxDrawing& drawing) const;
};

/// The dialog's rules without a window: field texts in, checked values out.
class SpiralParamsModel {
 public:
  explicit SpiralParamsModel(const SpiralParams& start) : values_(start) {}
  std::u16string RadiusText() const;
  std::u16string TurnsText() const;
  /// OK: a radius of 0 or below (or no number) and turns outside 0..100 keep the
  /// previous values; text that is no number gives 0 turns, which is kept.
  void Confirm(std::u16string_view radius, std::u16string_view turns, bool onScreen, bool clockwise, bool outer);
  const SpiralParams& Values() const { return values_; }

 private:
  SpiralParams values_;
};

/// Runs the dialog with its top-left corner at the screen point; on OK the
/// settings are stored and the answer is true, otherwise they stay as they were.
bool DlgSpiralParams(QWidget* parent, int screenX, int screenY, SpiralParams& params);
/// The same over the drawing's own spiral settings.
bool DlgSpiralParams(QWidget* parent, int screenX, int screenY, GxDrawing& drawing);

}  // namespace gx::dlg
