/*
 * Works out a ruler's graduation as plain numbers. ComputeRulerMarks takes its spacing from
 * RulerStep, then walks from the step at or below min to one step past max at most, adding sub
 * ticks and dots. RulerLabel formats a value separately.
 */
#include "engine/view/ruler_marks.h"

#include <cmath>
#include <cstdio>

double RulerStep(double scale) {
  // Written as a negation so that NaN is refused along with zero and negatives.
  if (!(scale > 0.0)) return 0.0;
  double f = 0.001;
  for (int i = 0; i < 8; ++i, f *= 10.0) {
    // Compare with a little slack so 0.0125 and 125 units per pixel land on their step.
    if (f / scale >= 80.0 * (1.0 - 1e-12)) return f;
  }
  return 0.0;
}

std::u16string RulerLabel(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  std::string s(buf);
  // The C locale setting may make snprintf write a decimal comma.
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // -0.0001 prints as "-0.000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return std::u16string(s.begin(), s.end());
}

GxRulerMarks ComputeRulerMarks(double min, double max, double scale, double origin, int sign, int offset) {
  GxRulerMarks m;
  m.step = RulerStep(scale);
  if (m.step == 0.0 || !(max >= min)) return m;
  const double f = m.step;
  auto pixel = [&](double v) { return static_cast<int>(std::lround((v - origin) / scale)) * sign + offset; };
  const double w = f / 10.0;
  const double p = w / scale;
  const double first = std::floor(min / f) * f;
  // Bounded: a huge range at a fine step must not loop forever.
  for (int n = 0; n < 100000; ++n) {
    const double t = first + n * f;
    if (t > max + f) break;
    m.ticks.push_back({pixel(t), 18, true, t});
    // Later passes fill the interval before their tick, and the first tick has none.
    if (n == 0) continue;
    const double prev = t - f;
    for (int k = 1; k <= 10; ++k) {
      const double u = prev + k * w;
      const int x = pixel(u);
      if (p > 40.0) {
        const int start = pixel(u - w);  // the dots fill the tenth that ends here
        for (int d = 1; d <= 9; ++d) m.dots.push_back(start + static_cast<int>(std::lround(d * p / 10.0)) * sign);
      }
      // The tenth part is the main tick, already added; it gets this far only for its dots.
      if (k == 10) continue;
      const bool label = p > 25.0 || (k == 5 && p > 10.0);
      m.ticks.push_back({x, k == 5 ? 9 : 5, label, u});
    }
  }
  return m;
}
