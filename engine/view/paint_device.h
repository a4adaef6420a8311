#pragma once
// The small drawing surface the renderer paints on. It stands for the handful of
// GDI calls the view needs (pens, brushes, polylines, paths, pixels, text,
// pictures, the inverting raster operation); one implementation paints with
// QPainter on an image or a widget, another records the calls for tests. This
// header stays free of Qt so that every drawing file can include it.

#include <cstdint>
#include <string_view>

#include "engine/view/pixel_types.h"

enum class GxPenStyle : std::uint8_t { kSolid, kDot, kDashDotDot, kNull, kDash, kDashDot };

struct GxPen {
  GxRgb color = 0xFFFFFF;
  int width = 1;
  GxPenStyle style = GxPenStyle::kSolid;
  friend constexpr bool operator==(const GxPen&, const GxPen&) = default;
};

struct GxBrush {
  GxRgb color = 0xFFFFFF;
  int hatch = 0;  // 0 solid, 1..6 the hatch styles (6 = diagonal cross), -1 none
  std::uint8_t alpha = 255;
  friend constexpr bool operator==(const GxBrush&, const GxBrush&) = default;
};

enum class GxRasterOp : std::uint8_t { kCopy, kNotXorPen };

/// Text alignment bits, as the text drawers choose them.
enum GxTextAlign : std::uint8_t {
  kTextLeft = 0,
  kTextCenter = 1,
  kTextRight = 2,
  kTextTop = 0,
  kTextBaseline = 4,
  kTextBottom = 8,
};

struct GxFontSpec {
  int heightPx = 0;  // 0: the default GUI font
  double angle = 0.0;  // radians, counter-clockwise
  std::uint8_t align = kTextBaseline;
  int widthPx = 0;  // average character width, 0 natural
  std::u16string_view face;  // empty: the default face
};

/// A font of the height (0 the default GUI font) with the alignment.
inline GxFontSpec FontSpec(int heightPx, std::uint8_t align) {
  GxFontSpec f;
  f.heightPx = heightPx;
  f.align = align;
  return f;
}

/// A picture in memory: 32-bit pixels 0xAARRGGBB, rows top-down.
struct GxImageView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stridePixels = 0;
};

class GxPaintDevice {
 public:
  virtual ~GxPaintDevice() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void SetPen(const GxPen& pen) = 0;
  virtual GxPen Pen() const = 0;
  virtual void SetBrush(const GxBrush& brush) = 0;
  virtual GxBrush Brush() const = 0;
  virtual void SetRasterOp(GxRasterOp op) = 0;
  /// Background of dotted pens and hatches; transparent unless `opaque`.
  virtual void SetBackground(GxRgb color, bool opaque) = 0;
  virtual void SetTextColor(GxRgb color) = 0;
  /// Null removes the clip.
  virtual void SetClip(const GxPixelRect* rect) = 0;
  /// Narrows the clip to the polygon (alternate rule) until the matching PopClip.
  virtual void PushClipPolygon(const GxPixel* pts, int count) = 0;
  virtual void PopClip() = 0;

  /// Open polyline through the points with the current pen.
  virtual void Polyline(const GxPixel* pts, int count) = 0;
  /// Several polylines in one call; counts[i] points each.
  virtual void PolyPolyline(const GxPixel* pts, const int* counts, int polylines) = 0;
  /// Closed polygon filled with the current brush and outlined with the pen.
  virtual void Polygon(const GxPixel* pts, int count) = 0;
  /// One path of several rings filled (alternate rule) with the current brush,
  /// blended when the brush alpha is below 255; outlined too with `outline`.
  virtual void FillPath(const GxPixel* pts, const int* counts, int rings, bool outline) = 0;
  /// Ellipse in the box, filled with the brush when `filled`, else outlined.
  virtual void Ellipse(const GxPixelRect& box, bool filled) = 0;
  virtual void SetPixel(int x, int y, GxRgb color) = 0;
  virtual void FillRect(const GxPixelRect& rect, GxRgb color) = 0;
  virtual void Text(int x, int y, std::u16string_view text, const GxFontSpec& font) = 0;
  /// Width and height in pixels the text takes in the font (x the width, y the
  /// line height); devices that cannot measure give an estimate.
  virtual GxPixel TextSize(std::u16string_view text, const GxFontSpec& font) const {
    const int h = font.heightPx > 0 ? font.heightPx : 13;
    return {static_cast<int>(text.size()) * h * 6 / 13, h};
  }
  /// The picture stretched into the rectangle.
  virtual void DrawImage(const GxImageView& image, const GxPixelRect& dest) = 0;
};
