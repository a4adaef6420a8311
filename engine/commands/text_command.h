#pragma once
// The TEXT command: a single-line stroke-font text whose values come from the Add
// Text dialog; the insertion point, height and rotation may instead be picked on
// screen. The two-point alignments ask for a first point, the height (alignment
// 12) and a second point.

#include <functional>
#include <string>

#include "engine/commands/wintext_command.h"
#include "engine/view/view_command.h"

class GxDbText;

/// The Add Text dialog's "Specify on-screen" switches, shared by the dialog and
/// the command; all on when the engine starts.
GxOnScreenSwitches& TextOnScreenSwitches();

/// Edits the text's values (and the switches); true when confirmed.
using GxAddTextDialog = std::function<bool(GxWindow& owner, GxDbText& text, GxDrawing& drawing)>;
/// Installs the dialog the command opens; an empty one answers "cancelled".
void SetAddTextDialog(GxAddTextDialog dialog);

class CCmd_TEXT : public CBaseCmd {
 public:
  static constexpr int kId = 212;
  static constexpr int kStepFirstPoint = 11;
  static constexpr int kStepSecondPoint = 12;
  static constexpr int kStepHeight = 13;

  explicit CCmd_TEXT(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnText(std::u16string_view text) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbText* Text() const { return entity_; }
  bool InsertionPending() const { return insertionPending_; }
  bool HeightPending() const { return heightPending_; }
  bool RotationPending() const { return rotationPending_; }

 private:
  bool DialogRound();
  void Complete();
  /// After a step of step 1: waits for the next pending value or completes.
  void AfterStep(const CGePoint& click, bool remember);
  void TakeHeight(double height);

  GxDbText* entity_ = nullptr;
  bool insertionPending_ = false, heightPending_ = false, rotationPending_ = false;
  bool complete_ = false;
  bool haveSaved_ = false;
  std::u16string savedText_;
  GxOnScreenSwitches savedSwitches_{true, true, true};
  double savedHeight_ = 0.0, savedRotation_ = 0.0, savedWidth_ = 0.0, savedOblique_ = 0.0;
  int savedAlign_ = 0;
  bool savedUpsideDown_ = false, savedBackward_ = false;
};
