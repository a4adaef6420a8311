#pragma once
// Small helpers that several of the view's files use. They are defined here once,
// not as a file-local copy in each file, because the files of this folder are
// compiled together in batches.

#include <QString>
#include <algorithm>
#include <string>
#include <string_view>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"

namespace gxview {

/// An engine text as a Qt string.
inline QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

/// ASCII letters in upper or lower case; other characters as they are.
inline char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
inline std::u16string LowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

/// Whether the point lies inside the box, not on its border.
inline bool StrictlyInside(const GxExtents& r, const CGePoint& p) {
  return p.x > r.xMin && p.x < r.xMax && p.y > r.yMin && p.y < r.yMax;
}

/// Whether the segment touches the box (Liang-Barsky clip).
inline bool SegmentMeetsBox(const CGePoint& a, const CGePoint& b, const GxExtents& r) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.xMin, r.xMax - a.x, a.y - r.yMin, r.yMax - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace gxview
