/*
 * Turns each drawing call into a Call record that also holds the pen, brush, raster operation and
 * innermost clip polygon in force at that moment. The drawing methods go through Add and then fill
 * in the fields their kind uses. Tests pick the records out again with Of.
 */
#include "engine/view/recording_paint_device.h"

// The returned reference is good only until the next Add, which may reallocate the list.
GxRecordingPaintDevice::Call& GxRecordingPaintDevice::Add(Op op) {
  Call& c = calls.emplace_back();
  c.op = op;
  c.pen = pen_;
  c.brush = brush_;
  c.rop = rop_;
  if (!clipStack.empty()) c.clipPolygon = clipStack.back();
  return c;
}

void GxRecordingPaintDevice::Polyline(const GxPixel* pts, int count) {
  Add(Op::kPolyline).points.assign(pts, pts + count);
}

void GxRecordingPaintDevice::PolyPolyline(const GxPixel* pts, const int* counts, int polylines) {
  // Each part becomes its own kPolyline record, so a count of polylines does not depend on how the
  // renderer batches them.
  for (int i = 0; i < polylines; ++i) {
    Polyline(pts, counts[i]);
    pts += counts[i];
  }
}

void GxRecordingPaintDevice::Polygon(const GxPixel* pts, int count) {
  Add(Op::kPolygon).points.assign(pts, pts + count);
}

void GxRecordingPaintDevice::FillPath(const GxPixel* pts, const int* counts, int rings, bool outline) {
  Call& c = Add(Op::kFillPath);
  int total = 0;
  for (int i = 0; i < rings; ++i) total += counts[i];
  c.points.assign(pts, pts + total);
  c.counts.assign(counts, counts + rings);
  // For a path, filled holds the outline flag, not whether the interior is painted.
  c.filled = outline;
}

void GxRecordingPaintDevice::Ellipse(const GxPixelRect& box, bool filled) {
  Call& c = Add(Op::kEllipse);
  c.rect = box;
  c.filled = filled;
}

void GxRecordingPaintDevice::SetPixel(int x, int y, GxRgb color) {
  Call& c = Add(Op::kPixel);
  c.points.push_back({x, y});
  c.color = color;
}

void GxRecordingPaintDevice::FillRect(const GxPixelRect& rect, GxRgb color) {
  Call& c = Add(Op::kFillRect);
  c.rect = rect;
  c.color = color;
}

void GxRecordingPaintDevice::Text(int x, int y, std::u16string_view text, const GxFontSpec& font) {
  Call& c = Add(Op::kText);
  c.font = font;
  // The face name is kept in the record's own face string; font.face is blank in every record.
  c.font.face = {};
  c.face.assign(font.face);
  c.points.push_back({x, y});
  c.text.assign(text);
  c.color = textColor_;
}

void GxRecordingPaintDevice::DrawImage(const GxImageView&, const GxPixelRect& dest) { Add(Op::kImage).rect = dest; }

// The pointers lead into calls, so further drawing or Clear invalidates them.
std::vector<const GxRecordingPaintDevice::Call*> GxRecordingPaintDevice::Of(Op op) const {
  std::vector<const Call*> out;
  for (const Call& c : calls)
    if (c.op == op) out.push_back(&c);
  return out;
}
