#pragma once

#include <vector>

#include "shared/geometry/ge_point.h"

class CCoordSpace;
class GxPaintDevice;

/// A linetype compiled for one paint: up to 15 elements in drawing units that a
/// walk carries along a run, continuing the pattern across vertices.
class GxLinePen {
 public:
  static constexpr int kMaxElements = 15;
  enum Kind { kDot = 0, kGap = 1, kDash = 2, kShape = 3 };

  struct Element {
    int kind = kDot;
    double length = 0.0;
    std::vector<CGePoint> points;  // shapes: relative to the pattern position

    void SetDash(double len) { kind = kDash, length = len, points.clear(); }
    void SetGap(double len) { kind = kGap, length = len, points.clear(); }
    void SetDot() { kind = kDot, length = 0, points.clear(); }
    void SetShape(int count) { kind = kShape, length = 0, points.assign(static_cast<std::size_t>(count), {}); }
    void SetPoint(int i, const CGePoint& p) { points[static_cast<std::size_t>(i)] = p; }
  };

  void Clear();
  void AddDash(double length);
  void AddGap(double length);
  void AddDot();
  void AddShape(int pointCount);
  void SetShapePoint(int index, const CGePoint& p);
  double SumLength();

  int Count() const { return count_; }
  const Element& At(int i) const { return elements_[static_cast<std::size_t>(i)]; }
  double TotalLength() const { return total_; }

  /// Starts a walk at the point with the entity's linetype scale.
  void Begin(const CGePoint& p, double scale, double width);
  /// Walks to the target, drawing the elements it passes.
  void LineTo(GxPaintDevice& dc, const CCoordSpace& cs, const CGePoint& target, bool last);

 private:
  void DrawElement(GxPaintDevice& dc, const CCoordSpace& cs, const Element& e, const CGePoint& from,
                   const CGePoint& to, double angle) const;

  Element elements_[kMaxElements];
  int count_ = 0;
  double total_ = 0.0;
  int receiving_ = -1;
  CGePoint pos_;
  double scale_ = 1.0;
  double halfWidth_ = 0.0;
  int index_ = 0;
  double remaining_ = 0.0;
  bool restart_ = true;
  bool tail_ = true;
};
