#pragma once
// SPIRAL: a spiral from a picked centre, with the drawing's default radius or a
// radius picked in the view; Shift or Ctrl picks two radii. The menu opens the
// Spiral Parameters dialog on the drawing's spiral settings.

#include <functional>

#include "engine/commands/drawing_command.h"

class GxDbSpiral;
class GxDrawing;

/// Edits the drawing's spiral settings, opened at a screen point; true when confirmed.
using GxSpiralParamsDialog = std::function<bool(GxWindow& owner, GxDrawing& drawing, GxPixel screen)>;
/// Installs the dialog; an empty one answers "cancelled".
void SetSpiralParamsDialog(GxSpiralParamsDialog dialog);

class CCmd_SPIRAL : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 232;
  static constexpr int kMenuParams = 4;

  explicit CCmd_SPIRAL(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbSpiral* Spiral() const;

 private:
  /// The drawing's default radius (when not picked), turns, direction and outer circle.
  void TakeSettings(bool radius);
  void AddSpiral();

  CGePoint centre_;
};
