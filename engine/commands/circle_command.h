#pragma once
// The CIRC command: circles by centre and radius, by two points on a diameter or
// by three points on the circle.

#include "engine/commands/drawing_command.h"

class GxDbCircle;

class CCmd_CIRCLE : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 209;
  enum Mode { kCentreRadius = 0, kTwoPoints = 1, kThreePoints = 2 };

  explicit CCmd_CIRCLE(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }
  GxDbCircle* TemporaryCircle() const;

 private:
  void AddCurrent();
  // The step a new circle of the mode starts at.
  int FirstStep() const { return mode_ == kCentreRadius ? 1 : 3; }
  // Within two pixels of the point in both x and y.
  bool NearPick(const CGePoint& a, const CGePoint& b) const;

  int mode_ = kCentreRadius;
  CGePoint centre_;
  CGePoint first_;
  CGePoint second_;
  CGePoint third_;
};
