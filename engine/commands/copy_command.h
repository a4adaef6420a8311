#pragma once
// COPY: sets of copies of the selection moved, rotated, scaled or mirrored, one
// set per placement, and rectangular and circular arrays edited in their dialogs
// with values picked in the view.

#include <array>

#include "engine/database/block.h"
#include "engine/view/view_command.h"

/// Makes the circular array values agree with their method: the value the method
/// does not give is derived from the two it does. Counts stay within what an
/// array may make; a step of 0 is left for the array to refuse.
void NormalizePolarArray(GxArrayParams& values);

class CCmd_COPY : public CBaseCmd {
 public:
  static constexpr int kId = 306;
  enum Mode { kMove = 0, kRotate, kScale, kMirror, kArrayRect, kArrayPolar };
  /// Start's mode that returns to the array dialog after a pick.
  static constexpr int kBackToDialog = 1001;
  /// No array makes more items than this.
  static constexpr int kMaxArrayItems = 1000000;

  explicit CCmd_COPY(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }
  const GxArrayParams& ArrayValues() const { return array_; }

 private:
  void ShowPrompt();
  /// One set of copies by the transform (kinds as DrawSelTransformed).
  void CopyOnce(SelTransform kind, const CGePoint& a, const CGePoint& b, double value);
  int RunArrayDialog();
  /// Column and row distance of the picked point from the object point.
  void PickRectSpacing(const CGePoint& p, double& columns, double& rows) const;
  /// The signed sweep about the centre from the object point to p; 1 radian when
  /// there is none.
  double PickedSweep(const CGePoint& p) const;
  double TypedDirection(std::u16string_view text, bool& ok) const;
  void DrawRectItems(GxPaintDevice& dc, const GxArrayParams& v);
  void DrawPolarItems(GxPaintDevice& dc, const GxArrayParams& v);

  int mode_ = kMove;
  CGePoint base_;
  CGePoint reference_;
  double referenceDistance_ = 0.0;
  GxArrayParams array_;
  std::array<CGePoint, 5> box_{};
};
