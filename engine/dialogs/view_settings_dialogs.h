#pragma once
// The view window's polar tracking and selection options dialogs (one-shot
// commands 103 and 104).

#include <string>
#include <string_view>

#include "engine/database/sel_options.h"
#include "engine/database/view_settings.h"

class GxDrawing;
class GxWindow;

namespace gx::dlg {

/// The polar tracking rules over a working copy of the window's settings.
class PolarModel {
 public:
  enum class Added { kAdded, kOutOfRange, kFull, kPresent };
  /// Angle conventions and decimals come from the drawing (none: 0 base, counter-clockwise, 0 and 4 decimals).
  PolarModel(const GxPolarPrm& start, const GxDrawing* drawing);

  /// A number with d decimals (at most 8): trailing zeros go but one stays; 0
  /// decimals round half away from zero.
  static std::u16string Number(double v, int decimals);
  /// An additional angle (radians) as the list shows it, in degrees.
  std::u16string AngleText(double angle) const;
  std::u16string IncrementText() const;
  std::u16string StepText() const;
  /// The New angle prompt's text in degrees.
  Added AddAngle(std::u16string_view degrees);
  bool Remove(int index);
  /// OK: a step of 0 or more is taken (0 also switches the step off); an increment
  /// between 5 and 90 degrees is taken.
  void Confirm(std::u16string_view step, std::u16string_view increment);
  GxPolarPrm& Values() { return p_; }

 private:
  GxPolarPrm p_;
  double base_ = 0;
  bool clockwise_ = false;
  int angleDecimals_ = 0;
  int lengthDecimals_ = 4;
};

/// Runs the polar tracking dialog over the window's settings; true on OK.
bool PolarTrackingDialog(GxWindow& window);

/// The grip limit typed on OK: 1 to 50 is taken, anything else keeps the old one.
void ReadGripLimit(GxSelOptions& options, std::u16string_view text);
/// Runs the selection options dialog over the engine's one record; true on OK.
bool SelectionOptionsDialog(GxWindow& window);

}  // namespace gx::dlg
