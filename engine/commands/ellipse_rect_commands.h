#pragma once
// ELL draws full ellipses by an axis and the other half axis, by centre, half axes
// and rotation, or in a box; RECT draws rectangles by two corners (Ctrl: a square),
// by a base side and the opposite side, or by centre, size and rotation.

#include "engine/commands/drawing_command.h"

class GxDbEllipse;
class GxDbRect;

class CCmd_ELLIPSE : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 211;
  enum Mode { kAxisEnd = 0, kCentre = 1, kBox = 2 };
  explicit CCmd_ELLIPSE(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  int Mode() const { return mode_; }

 private:
  GxDbEllipse* Ellipse() const;
  bool SetEllipse(const CGePoint& centre, double r1, double r2, double rotation);
  void AddEllipse(const CGePoint& centre);
  CGePoint Middle() const { return {(first_.x + second_.x) / 2, (first_.y + second_.y) / 2}; }

  int mode_ = kAxisEnd;
  double r1_ = 1.0, r2_ = 1.0, rotation_ = 0.0;
  CGePoint first_, second_, third_;
};

class CCmd_RECT : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 208;
  enum Mode { kTwoPoints = 0, kThreePoints = 1, kCentreSize = 2 };
  explicit CCmd_RECT(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  int Mode() const { return mode_; }

 private:
  GxDbRect* Rect() const;
  void SetRect(const CGePoint& centre, double w, double h, double rotation);
  void AddRect();
  // The two-corner rectangle (Ctrl: the square in the point's quadrant).
  void SetByCorners(const CGePoint& q, bool square);
  // The three-point rectangle on the side of the signed distance; false on the base line.
  bool SetBySide(double signedDistance);

  int mode_ = kTwoPoints;
  CGePoint first_, second_;
  CGePoint baseStart_, baseEnd_{1, 0};
  double width_ = 0, height_ = 0;
};
