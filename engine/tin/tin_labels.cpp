/*
 * Chooses up to three places along an isoline for its height text and keeps them in one file-wide
 * table that each call overwrites. TinMakeIsolineLabels clears and fills the table, and TinLabels
 * and TinLabelCount then read that last result, so labels must be used or copied before the next
 * isoline is handled.
 */
#include "engine/tin/tin_labels.h"

#include <cmath>

namespace gx::tin {

namespace {
TinIsolineLabel g_labels[5];
int g_labelCount = 0;
constexpr double kLabelPointTolerance = 1e-7;

double LabelDirection(const CTinIsoVertex& a, const CTinIsoVertex& b) {
  double d = std::atan2(b.y - a.y, b.x - a.x);
  // A tiny negative angle plus 2pi can round to exactly 2pi, which the next line brings back to 0.
  if (d < 0) d += 2 * M_PI;
  if (d >= 2 * M_PI) d -= 2 * M_PI;
  return d;
}

// Text reads from left to right: a direction pointing left is turned round.
double Upright(double angle, bool* flipped = nullptr) {
  const bool flip = angle > M_PI / 2 && angle < 3 * M_PI / 2;
  if (flipped) *flipped = flip;
  if (!flip) return angle;
  angle += M_PI;
  while (angle >= 2 * M_PI) angle -= 2 * M_PI;
  return angle;
}
}  // namespace

int TinMakeIsolineLabels(const std::vector<CTinIsoVertex>& v, bool closed) {
  for (TinIsolineLabel& l : g_labels) l = {};
  g_labelCount = 0;
  const std::size_t n = v.size();
  if (n == 0) return 0;
  if (closed) {
    const CTinIsoVertex& f = v.front();
    std::size_t last = n - 1;
    // A ring may repeat its first vertex at the end; that copy is skipped, since a zero-length
    // edge has no direction.
    if (last > 0 && std::fabs(v[last].x - f.x) <= kLabelPointTolerance &&
        std::fabs(v[last].y - f.y) <= kLabelPointTolerance)
      --last;
    const CTinIsoVertex& l = v[last];
    g_labels[0] = {(l.x + f.x) / 2, (l.y + f.y) / 2, Upright(LabelDirection(l, f)), 1};
    g_labelCount = 1;
    if (n < 8) return g_labelCount;
  } else {
    bool flipped = false;
    const double a0 = n > 1 ? Upright(LabelDirection(v[0], v[1]), &flipped) : 0;
    // Alignment swaps with the flip, so the end texts run outward, away from the line.
    g_labels[0] = {v[0].x, v[0].y, a0, flipped ? 0 : 2};
    const double a1 = n > 1 ? Upright(LabelDirection(v[n - 2], v[n - 1]), &flipped) : 0;
    g_labels[1] = {v[n - 1].x, v[n - 1].y, a1, flipped ? 2 : 0};
    g_labelCount = 2;
  }
  if (n > 5) {
    // With n = 6, k is 3 and the label sits between v[2] and v[3].
    const std::size_t k = n / 2;  // counted from 1: vertex k and the one after it
    const CTinIsoVertex& a = v[k - 1];
    const CTinIsoVertex& b = v[k];
    g_labels[g_labelCount++] = {(a.x + b.x) / 2, (a.y + b.y) / 2, Upright(LabelDirection(a, b)), 1};
  }
  return g_labelCount;
}

const TinIsolineLabel* TinLabels() { return g_labels; }
int TinLabelCount() { return g_labelCount; }

std::string TinIsolineLabelText(double level) { return " " + FormatTinNumber(level, 2) + " "; }

}  // namespace gx::tin
