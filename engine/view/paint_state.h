#pragma once
// Internal paint state of a GxWindow: the pen and fill caches, the polyline batch
// and the scratch pixel array. Included only by the window's own files.

#include <cstdint>
#include <vector>

#include "engine/view/paint_device.h"
#include "engine/view/window.h"

/// Batch of polylines drawn with one PolyPolyline: 64000 points, 32000 polylines.
class GxPolyBatch {
 public:
  static constexpr int kMaxPoints = 64000;
  static constexpr int kMaxLines = 32000;

  GxPolyBatch() {
    points.reserve(kMaxPoints);
    counts.reserve(kMaxLines);
  }
  void AddSegment(GxPaintDevice& dc, GxPixel a, GxPixel b) {
    if (static_cast<int>(points.size()) + 2 >= kMaxPoints || static_cast<int>(counts.size()) >= kMaxLines) Flush(dc);
    points.push_back(a);
    points.push_back(b);
    counts.push_back(2);
  }
  void AddRun(GxPaintDevice& dc, const GxPixel* px, int n) {
    if (static_cast<int>(points.size()) + n > kMaxPoints - 1 || static_cast<int>(counts.size()) >= kMaxLines)
      Flush(dc);
    points.insert(points.end(), px, px + n);
    counts.push_back(n);
  }
  void Flush(GxPaintDevice& dc) {
    if (!counts.empty() && !points.empty())
      dc.PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
    Clear();
  }
  void Clear() {
    points.clear();
    counts.clear();
  }
  std::vector<GxPixel> points;
  std::vector<int> counts;
};

struct GxWindow::PaintState {
  static constexpr GxRgb kNoColor = 0xAABBCCDD;
  // Entity pen cache.
  GxRgb penColor = kNoColor;
  int penWidth = 1;
  GxPenStyle penStyle = GxPenStyle::kSolid;
  // Fill cache.
  GxRgb fillColor = kNoColor;
  int fillAlpha = 255;
  GxRgb currentColor = 0xFFFFFF;
  GxPen defaultPen;
  GxBrush selectionBrush;
  bool inPaint = false;
  GxPolyBatch batch;
  GxRgb batchColor = 0;
  std::vector<GxPixel> scratch;  // one run's pixels
  std::vector<GxPixel> pathPoints;  // a filled group's rings
  std::vector<int> pathCounts;
};
