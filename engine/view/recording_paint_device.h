#pragma once
// A paint device that records every call, for tests of the renderer.

#include <string>
#include <vector>

#include "engine/view/paint_device.h"

class GxRecordingPaintDevice : public GxPaintDevice {
 public:
  enum class Op { kPolyline, kPolygon, kFillPath, kEllipse, kPixel, kFillRect, kText, kImage };

  struct Call {
    Op op;
    GxPen pen;
    GxBrush brush;
    GxRasterOp rop = GxRasterOp::kCopy;
    std::vector<GxPixel> points;  // polylines, polygons, path rings (joined)
    std::vector<int> counts;  // ring sizes of a path
    GxPixelRect rect;  // ellipse box, fill rectangle, image target
    GxRgb color = 0;  // pixel or fill colour
    std::u16string text;
    GxFontSpec font;
    std::u16string face;
    bool filled = false;
    std::vector<GxPixel> clipPolygon;  // the innermost clip polygon at the call
  };

  GxRecordingPaintDevice(int width = 500, int height = 500) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPen(const GxPen& pen) override { pen_ = pen; }
  GxPen Pen() const override { return pen_; }
  void SetBrush(const GxBrush& brush) override { brush_ = brush; }
  GxBrush Brush() const override { return brush_; }
  void SetRasterOp(GxRasterOp op) override { rop_ = op; }
  void SetBackground(GxRgb, bool) override {}
  void SetTextColor(GxRgb color) override { textColor_ = color; }
  void SetClip(const GxPixelRect* rect) override { clipped_ = rect != nullptr; }
  void PushClipPolygon(const GxPixel* pts, int count) override { clipStack.emplace_back(pts, pts + count); }
  void PopClip() override {
    if (!clipStack.empty()) clipStack.pop_back();
  }
  void Polyline(const GxPixel* pts, int count) override;
  void PolyPolyline(const GxPixel* pts, const int* counts, int polylines) override;
  void Polygon(const GxPixel* pts, int count) override;
  void FillPath(const GxPixel* pts, const int* counts, int rings, bool outline) override;
  void Ellipse(const GxPixelRect& box, bool filled) override;
  void SetPixel(int x, int y, GxRgb color) override;
  void FillRect(const GxPixelRect& rect, GxRgb color) override;
  void Text(int x, int y, std::u16string_view text, const GxFontSpec& font) override;
  void DrawImage(const GxImageView& image, const GxPixelRect& dest) override;

  std::vector<Call> calls;
  /// Clip polygons pushed and not popped yet.
  std::vector<std::vector<GxPixel>> clipStack;
  void Clear() { calls.clear(); }
  /// The calls of one kind.
  std::vector<const Call*> Of(Op op) const;

 private:
  Call& Add(Op op);
  int width_;
  int height_;
  GxPen pen_;
  GxBrush brush_;
  GxRasterOp rop_ = GxRasterOp::kCopy;
  GxRgb textColor_ = 0;
  bool clipped_ = false;
};
