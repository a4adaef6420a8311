#pragma once
// Graduation of the view's rulers: where the labelled ticks, sub ticks and dots
// fall for a scale and a visible range, independent of how they are painted.

#include <string>
#include <vector>

struct GxRulerTick {
  int pos = 0;  // pixels along the ruler
  int length = 0;  // 18 labelled, 9 middle sub tick, 5 other sub ticks
  bool labelled = false;
  double value = 0.0;
};

struct GxRulerMarks {
  double step = 0.0;  // 0: no graduation
  std::vector<GxRulerTick> ticks;
  std::vector<int> dots;  // positions of the dots between sub ticks
};

/// The first of 0.001, 0.01, ..., 10000 that puts labelled ticks at least 80
/// pixels apart at `scale` units per pixel; 0 when none does.
double RulerStep(double scale);
/// Three decimals, trailing zeros and a trailing point dropped.
std::u16string RulerLabel(double value);
/// Marks for the range min..max; `toPixel` maps a value to its pixel position.
/// Positions are computed with `toPixel(v) = round((v - origin) / scale) * sign + offset`.
GxRulerMarks ComputeRulerMarks(double min, double max, double scale, double origin, int sign, int offset);
