#pragma once
// The XLINE command: construction lines and rays through one base point, at one
// fixed angle (placed by points or by offsets from the last one), or each with
// its own base point and direction.

#include "engine/commands/drawing_command.h"

class GxDbXline;

class CCmd_XLINE : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 203;
  enum Mode { kBasepoint = 0, kAngle = 1, kSeparate = 2 };

  explicit CCmd_XLINE(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }
  bool Rays() const { return ray_; }
  double Angle() const { return angle_; }
  /// The fixed angle of the next run in mode Angle (kept between runs).
  void SetAngle(double angle) { angle_ = angle; }
  /// Asks for the fixed angle; true when a valid one was entered.
  bool InputAngle();

 private:
  GxDbXline* Line() const;
  /// Commits the line; false when the single-entity setting ended the command.
  bool AddCurrent();
  bool TypedDirection(std::u16string_view text, double& direction) const;

  CGePoint base_;
  int mode_ = kBasepoint;
  bool first_ = true;
  bool ray_ = true;
  double angle_ = 0.0;
};
