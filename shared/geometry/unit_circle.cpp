#include "shared/geometry/unit_circle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shared/geometry/ge_context.h"

namespace {

// Rounds through the decimal text, the way a literal of that many places reads.
double RoundToPlaces(long double value, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", places, value);
  double r = std::strtod(buf, nullptr);
  return r == 0.0 ? 0.0 : r;  // no negative zero in the table
}

}  // namespace

UnitCircleTable BuildUnitCircleTable() {
  constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
  UnitCircleTable table{};
  for (int k = 0; k < kUnitCircleSize; ++k) {
    long double angle = kTwoPi * k / kUnitCircleSize;
    UnitCircleEntry& e = table[k];
    e.index = k;
    e.degrees = k * 0.703125;
    e.radians = RoundToPlaces(angle, 13);
    e.cosine = RoundToPlaces(std::cos(angle), 14);
    e.sine = RoundToPlaces(std::sin(angle), 14);
  }
  return table;
}

const UnitCircleTable& UnitCircle() { return GeCtx().UnitCircleTable(); }

int CGeArcPoints::Generate(CGePoint* out) const {
  const UnitCircleTable& table = UnitCircle();
  int stride = (level >= 0 && level <= 6) ? (1 << level) : 1;
  double ySign = clockwise ? -1.0 : 1.0;
  int n = 0;
  if (sweep == 0.0 || sweep < 0.0 || sweep > 6.283) {
    for (int k = 0; k < kUnitCircleSize; k += stride) out[n++] = {table[k].cosine, ySign * table[k].sine};
    out[n++] = {1.0, 0.0};
  } else {
    bool ended = false;
    for (int k = 0; k < kUnitCircleSize; k += stride) {
      const UnitCircleEntry& e = table[k];
      if (e.radians < sweep) {
        out[n++] = {e.cosine, ySign * e.sine};
      } else if (e.radians == sweep) {
        out[n++] = {e.cosine, ySign * e.sine};
        ended = true;
        break;
      } else {
        break;
      }
    }
    if (!ended) out[n++] = {std::cos(sweep), ySign * std::sin(sweep)};
  }
  if (start != 0.0) RotatePointArray(out, n, CGePoint(0, 0), start);
  double yr = (ratio > 0.0 && ratio < 1000.0) ? ratio * radius : radius;
  for (int i = 0; i < n; ++i) out[i] = {cx + radius * out[i].x, cy + yr * out[i].y};
  if (rotation != 0.0) RotatePointArray(out, n, CGePoint(cx, cy), rotation);
  return n;
}
