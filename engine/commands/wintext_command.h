#pragma once
// The WTEXT command: a single-line TrueType text whose values come from the Add
// WinText dialog; the insertion point, height and rotation may instead be picked
// on screen, in that order.

#include <functional>
#include <string>

#include "engine/view/view_command.h"

class GxDbTextWin;
class GxDrawing;

/// The dialog's "Specify on-screen" switches, shared by the dialog and the
/// command engine-wide; all on when the engine starts.
struct GxOnScreenSwitches {
  bool point = true;
  bool height = true;
  bool rotation = true;
};
GxOnScreenSwitches& WinTextOnScreenSwitches();

/// Edits the text's values (and the switches); true when confirmed.
using GxAddWinTextDialog = std::function<bool(GxWindow& owner, GxDbTextWin& text, GxDrawing& drawing)>;
/// Installs the dialog the command opens; an empty one restores the stand-in,
/// which answers "cancelled" until the engine's dialog takes its place.
void SetAddWinTextDialog(GxAddWinTextDialog dialog);

class CCmd_TEXTW : public CBaseCmd {
 public:
  static constexpr int kId = 213;

  explicit CCmd_TEXTW(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbTextWin* Text() const { return entity_; }
  bool PointPending() const { return pointOnScreen_; }
  bool HeightPending() const { return heightOnScreen_; }
  bool RotationPending() const { return rotationOnScreen_; }

 private:
  bool DialogLoop();

  GxDbTextWin* entity_ = nullptr;
  bool pointOnScreen_ = false, heightOnScreen_ = false, rotationOnScreen_ = false;
  bool commit_ = false;
  bool haveLast_ = false;
  std::u16string lastText_;
  GxOnScreenSwitches savedSwitches_{false, false, false};
  double lastHeight_ = 0.0, lastRotation_ = 0.0, lastWidthFactor_ = 0.0;
  int lastAlign_ = 0;
};
