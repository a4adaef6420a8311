/*
 * Declares the paint device that turns GxPaintDevice calls into QPainter calls. The setters record
 * or forward drawing state, and the drawing methods then use it, so state must be set before the
 * shapes it is meant for. The painter is borrowed, and its pen, brush and clip change as the
 * device is used.
 */
#pragma once
// GxPaintDevice on a QPainter: off-screen on a QImage (any thread) or on a widget.

#include <QRegion>
#include <utility>
#include <vector>

#include "engine/view/paint_device.h"

// A forward declaration is enough, as the class holds only a reference.
class QPainter;

class GxQtPaintDevice : public GxPaintDevice {
 public:
  /// The painter must stay active for the life of this device.
  GxQtPaintDevice(QPainter& painter, int width, int height);
  ~GxQtPaintDevice() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPen(const GxPen& pen) override;
  // Returns the pen as it was set, not the painter's converted one, so a caller can save it and
  // set it again later.
  GxPen Pen() const override { return pen_; }
  void SetBrush(const GxBrush& brush) override;
  GxBrush Brush() const override { return brush_; }
  void SetRasterOp(GxRasterOp op) override;
  void SetBackground(GxRgb color, bool opaque) override;
  void SetTextColor(GxRgb color) override { textColor_ = color; }
  void SetClip(const GxPixelRect* rect) override;
  void PushClipPolygon(const GxPixel* pts, int count) override;
  void PopClip() override;
  void Polyline(const GxPixel* pts, int count) override;
  void PolyPolyline(const GxPixel* pts, const int* counts, int polylines) override;
  void Polygon(const GxPixel* pts, int count) override;
  void FillPath(const GxPixel* pts, const int* counts, int rings, bool outline) override;
  void Ellipse(const GxPixelRect& box, bool filled) override;
  void SetPixel(int x, int y, GxRgb color) override;
  void FillRect(const GxPixelRect& rect, GxRgb color) override;
  void Text(int x, int y, std::u16string_view text, const GxFontSpec& font) override;
  GxPixel TextSize(std::u16string_view text, const GxFontSpec& font) const override;
  void DrawImage(const GxImageView& image, const GxPixelRect& dest) override;

 private:
  void ApplyPen();
  void ApplyBrush();

  QPainter& p_;
  /// Clip states saved by PushClipPolygon (had clipping, the region).
  std::vector<std::pair<bool, QRegion>> clips_;
  // The size given at construction, reported to callers; it does not clip the drawing.
  int width_;
  int height_;
  GxPen pen_;
  GxBrush brush_;
  // Kept apart from the pen, because text and lines share the painter's single pen; Text applies
  // it temporarily.
  GxRgb textColor_ = 0;
};
