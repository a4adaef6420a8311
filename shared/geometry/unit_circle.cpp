#include "shared/geometry/unit_circle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_extents.h"
#include "platform/core/text.h"

namespace {

// Rounds through the decimal text, the way a literal of that many places reads.
double RoundToPlaces(long double value, int places) {
  const std::string text = platform::FormatC("%.*Lf", places, value);
  double r = platform::StrtodC(text.c_str(), nullptr);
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
    if (!ended) {
      GeSinCosCache& end = GeCtx().arcEnd;
      if (sweep != end.key) end = {sweep, std::cos(sweep), std::sin(sweep)};
      out[n++] = {end.cosine, ySign * end.sine};
    }
  }
  // Turned to the start and scaled in one pass: the same operations in the same order
  // as RotatePointArray about the origin followed by the scaling.
  const double yr = (ratio > 0.0 && ratio < 1000.0) ? ratio * radius : radius;
  if (start != 0.0) {
    double c, s;
    GeCosSin(start, c, s);
    for (int i = 0; i < n; ++i) {
      const double ux = out[i].x - 0.0, uy = out[i].y - 0.0;
      const double rx = c * ux - s * uy + 0.0;
      const double ry = c * uy + s * ux + 0.0;
      out[i] = {cx + radius * rx, cy + yr * ry};
    }
  } else {
    for (int i = 0; i < n; ++i) out[i] = {cx + radius * out[i].x, cy + yr * out[i].y};
  }
  if (rotation != 0.0) RotatePointArray(out, n, CGePoint(cx, cy), rotation);
  return n;
}

int CGeArcPoints::GrowByInnerPoints(GxExtents& box) const {
  const bool full = sweep == 0.0 || sweep < 0.0 || sweep > 6.283;
  if (rotation != 0.0 || !std::isfinite(start) || !(full || std::isfinite(sweep))) {
    // A turned ellipse is extreme off the axis directions: take every point.
    CGePoint pts[kMaxCurvePoints];
    const int n = Generate(pts);
    for (int i = 1; i + 1 < n; ++i) box.Grow(pts[i]);
    return n > 2 ? n - 2 : 0;
  }
  const UnitCircleTable& table = UnitCircle();
  const int stride = (level >= 0 && level <= 6) ? (1 << level) : 1;
  const int entries = kUnitCircleSize / stride;
  const double perRadian = entries / ge::k2Pi;  // table steps; picks only candidates
  // The inner points are table entries 1..last: a full turn ends on an extra (1, 0),
  // an arc on the entry that equals its sweep or on its computed end.
  int last = entries - 1;
  if (!full) {
    last = std::min(static_cast<int>(sweep * perRadian), entries - 1);
    while (last + 1 < entries && table[(last + 1) * stride].radians < sweep) ++last;
    while (last > 0 && !(table[last * stride].radians < sweep)) --last;
  }
  if (last < 1) return 0;
  const double ySign = clockwise ? -1.0 : 1.0;
  const double yr = (ratio > 0.0 && ratio < 1000.0) ? ratio * radius : radius;
  double c = 1.0, s = 0.0;
  if (start != 0.0) GeCosSin(start, c, s);
  // The same operations in the same order as Generate and RotatePointArray.
  auto grow = [&](int j) {
    const UnitCircleEntry& e = table[static_cast<std::size_t>(j * stride)];
    double ux = e.cosine, uy = ySign * e.sine;
    if (start != 0.0) {
      const double rx = c * ux - s * uy + 0.0;
      const double ry = c * uy + s * ux + 0.0;
      ux = rx;
      uy = ry;
    }
    box.Grow(CGePoint(cx + radius * ux, cy + yr * uy));
  };
  // Along the range x and y are extreme at its ends or on either side of an axis
  // direction; entry j points at start + j steps (less, clockwise).
  grow(1);
  grow(last);
  // Starts come from atan2 as a rule: one turn added spares the division.
  double turn = clockwise ? start : -start;
  if (turn < 0.0) turn += ge::k2Pi;
  if (turn < 0.0 || turn >= ge::k2Pi) turn = std::fmod(turn, ge::k2Pi) + (turn < 0.0 ? ge::k2Pi : 0.0);
  const double zero = turn * perRadian;
  const int quarter = entries / 4;
  for (int q = 0; q < 4; ++q) {
    double at = zero + (clockwise ? -q : q) * quarter;
    if (at < 0.0) at += entries;
    if (at >= entries) at -= entries;
    const int j = static_cast<int>(at);
    if (j > 1 && j < last) grow(j);
    if (j + 1 > 1 && j + 1 < last) grow(j + 1);
  }
  return last;
}

int UnitCircleLevel(int n) {
  switch (n) {
    case 8: return 6;
    case 16: return 5;
    case 32: return 4;
    case 64: return 3;
    case 128: return 2;
    case 256: return 1;
    case 512: return 0;
    default: return -1;
  }
}
