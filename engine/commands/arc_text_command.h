#pragma once
// ATEXT: a text along an arc whose values come from the Add Arc Text dialog; the
// centre, radius, angle and height may instead be picked on screen.

#include <functional>
#include <string>

#include "engine/view/view_command.h"

class GxDbArcText;
class GxDrawing;

/// The dialog's four "Specify on-screen" switches, shared by the dialog and the
/// command; all on when the engine starts.
struct GxArcTextOnScreen {
  bool centre = true;
  bool radius = true;
  bool angle = true;
  bool height = true;
};
GxArcTextOnScreen& ArcTextOnScreenSwitches();

/// Edits the arc text's values (and the switches); true when confirmed.
using GxAddArcTextDialog = std::function<bool(GxWindow& owner, GxDbArcText& text, GxDrawing& drawing)>;
/// Installs the dialog; an empty one answers "cancelled".
void SetAddArcTextDialog(GxAddArcTextDialog dialog);

class CCmd_ATEXT : public CBaseCmd {
 public:
  static constexpr int kId = 214;

  explicit CCmd_ATEXT(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnText(std::u16string_view text) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbArcText* Text() const { return entity_; }
  const GxArcTextOnScreen& Pending() const { return pending_; }

 private:
  bool DialogRound();
  void Complete();
  /// After a pick or typed value: the height step, another wait or the end.
  void AfterValue(const CGePoint* click);
  CGePoint ArcPoint() const;

  GxDbArcText* entity_ = nullptr;
  GxArcTextOnScreen pending_{false, false, false, false};
  bool complete_ = false;
  bool haveSaved_ = false;
  std::u16string savedText_;
  GxArcTextOnScreen savedSwitches_;
  double savedRadius_ = 0.0, savedAngle_ = 0.0, savedHeight_ = 0.0, savedWidth_ = 0.0;
  int savedAlign_ = 0;
  bool savedClockwise_ = true;
};
