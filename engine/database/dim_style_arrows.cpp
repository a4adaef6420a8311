// Arrowheads of a dimension style: unit outlines (tip at the origin, the arrow
// pointing back along +x), scaled by arrow size × overall scale.

#include <cmath>

#include "engine/database/style_tables.h"
#include "shared/geometry/ge_constants.h"

namespace {
// GetArrowShape draws nothing for this kind and returns false; in GetArrowExtents it falls to the
// default branch, which leaves setback and length at 0 but still returns the full scaled arrow
// size.
constexpr int kNoArrow = 19;

// Returns the index after its last point, so calls can be chained: in kind 8 the outer circle
// fills 0..16 and the inner one 17..33. That makes 34 points the largest outline, and the caller's
// array must hold them.
int AddCircle(CGePoint* out, int at, double r) {
  // 17 points from angle 0 in clockwise steps of 22.5 degrees, closing the circle.
  for (int i = 0; i <= 16; ++i) {
    const double a = -i * ge::kPi / 8;
    out[at + i] = {r * std::cos(a), r * std::sin(a)};
  }
  return at + 17;
}

int Copy(CGePoint* out, std::initializer_list<CGePoint> pts) {
  int n = 0;
  for (const CGePoint& p : pts) out[n++] = p;
  return n;
}
}  // namespace

int GxDbDimStyle::ArrowKind(int which) const {
  switch (which) {
    case 0: return arrow1;
    case 1: return arrow2;
    case 2: return static_cast<int>(arrowLeader);
    default: return -1;
  }
}

// Setback and length are fractions of s, arrow size times overall scale. With scale 2 and size
// 2.5, s is 5: kind 6 gives length 2.5 and setback 0, kind 3 gives 2.5 for both.
double GxDbDimStyle::GetArrowExtents(int which, double& setback, double& length) const {
  const double s = overallScale * arrowSize;
  setback = 0.0;
  length = 0.0;
  switch (ArrowKind(which)) {
    case 0: case 1: case 16: case 17: setback = s, length = s; break;
    case 2: case 9: case 10: length = s; break;
    case 4: case 5: case 11: case 18: length = s / 3; break;
    case 6: case 7: length = s / 2; break;
    case 13: length = s / 4; break;
    case 3: case 8: case 12: case 14: case 15: setback = s / 2, length = s / 2; break;
    default: return s;
  }
  return length;
}

// Picks a unit outline, then scales, turns and moves it onto the tip. On a false return count and
// filled are left as they were.
bool GxDbDimStyle::GetArrowShape(int which, const CGePoint& tip, double angle, CGePoint* out, int& count,
                                 bool& filled) const {
  const int k = ArrowKind(which);
  if (k < 0 || k == kNoArrow || !out) return false;
  filled = false;
  int n = 0;
  switch (k) {
    case 3: case 11: n = AddCircle(out, 0, k == 11 ? 0.3 : 0.5); filled = true; break;
    case 7: case 12: case 13: n = AddCircle(out, 0, k == 13 ? 0.3 : 0.5); break;
    case 8: n = AddCircle(out, AddCircle(out, 0, 0.5), 0.25); break;
    case 4:
      n = Copy(out, {{0.447, 0.553}, {0.553, 0.447}, {-0.447, -0.553}, {-0.553, -0.447}, {0.447, 0.553}});
      filled = true;
      break;
    case 5: n = Copy(out, {{0.5, 0.5}, {-0.5, -0.5}}); break;
    case 6: n = Copy(out, {{1, 0.1667}, {0, 0}, {1, -0.1667}}); break;
    case 9: n = Copy(out, {{0.5, 0.5}, {0, 0}, {0.5, -0.5}}); break;
    case 10: n = Copy(out, {{1, 0.268}, {0, 0}, {1, -0.268}}); break;
    case 14: case 15:
      n = Copy(out, {{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}, {-0.5, 0.5}});
      filled = k == 15;
      break;
    // Here the base edge lies on the tip and the apex one unit along +x, the reverse of the closed
    // triangle in the default branch.
    case 16: case 17:
      n = Copy(out, {{0, 0.576}, {1, 0}, {0, -0.576}, {0, 0.576}});
      filled = k == 17;
      break;
    case 18:
      n = Copy(out, {{-0.35, -0.353}, {-0.227, -0.307}, {-0.124, -0.23}, {-0.041, -0.117}, {0, 0},
                     {0.041, 0.117}, {0.124, 0.23}, {0.227, 0.307}, {0.35, 0.353}});
      break;
    default:  // 0, 1, 2 and values outside 3..19: the closed triangle
      n = Copy(out, {{0, 0}, {1, 0.1667}, {1, -0.1667}, {0, 0}});
      filled = k != 1 && k != 2;
      break;
  }
  const double s = overallScale * arrowSize;
  const double c = std::cos(angle);
  const double sn = std::sin(angle);
  // Scaling comes before the turn, and the tip is added last so that it is not scaled. With s = 5
  // and a quarter turn, (1, 0.1667) becomes about (5, 0.83) and lands at tip + (-0.83, 5).
  for (int i = 0; i < n; ++i) {
    const double x = out[i].x * s;
    const double y = out[i].y * s;
    out[i] = {tip.x + x * c - y * sn, tip.y + x * sn + y * c};
  }
  count = n;
  return true;
}
