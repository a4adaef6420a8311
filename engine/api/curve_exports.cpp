// Points of lines and the direction of construction lines. Like the polyline
// exports they leave the error code alone.
#include <cmath>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/entities/line.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_constants.h"

namespace {

// Flags of gxLineGetPoint.
enum LinePointFlag : int { kRelative = 1, kOffset = 2, kFromEnd = 4, kFromMiddle = 8 };

}  // namespace

// Without kOffset the point lies on the line's own direction, measured from its start; kFromEnd
// and kFromMiddle only choose the base of an offset point. If both are set, kFromMiddle wins.
GX_API int gxLineGetPoint(GXHANDLE lineHandle, int flags, double value, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(value);
  const auto* line = static_cast<const GxDbLine*>(gx::CheckEntity(lineHandle, gx::kTypeLine, gx::Report::kNo));
  if (!line) return 0;
  const CGePoint a = line->Start(), b = line->End();
  const double length = line->Length();
  CGePoint at;
  if (flags & kOffset) {
    const CGePoint base = (flags & kFromMiddle) ? CGePoint{(a.x + b.x) / 2, (a.y + b.y) / 2}
                          : (flags & kFromEnd)  ? b
                                                : a;
    const double distance = (flags & kRelative) ? value * length : value;
    // A quarter turn clockwise, so positive values go to the right of the line. From (0,0) to
    // (10,0), an offset of 3 gives (0,-3) and -3 gives (0,3).
    const double right = line->Direction() - ge::kHalfPi;
    at = {base.x + distance * std::cos(right), base.y + distance * std::sin(right)};
  } else if (flags & kRelative) {
    // The fraction is not clamped: on a line from x = 0 to 10, 1.5 gives 15 and -0.5 gives -5.
    at = {a.x + value * (b.x - a.x), a.y + value * (b.y - a.y)};
  } else {
    const double direction = line->Direction();
    at = {a.x + value * std::cos(direction), a.y + value * std::sin(direction)};
  }
  // Either output may be null when the caller needs only one coordinate.
  if (x) *x = at.x;
  if (y) *y = at.y;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxXlinePutDir(GXHANDLE xlineHandle, double dx, double dy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  auto* xline = static_cast<GxDbXline*>(gx::CheckEntity(xlineHandle, gx::kTypeXline, gx::Report::kNo));
  // A zero vector has no direction: refused, the line keeps its own.
  if (!xline || (dx == 0.0 && dy == 0.0)) return 0;
  xline->SetDirection({dx, dy});
  return 1;
} GX_EXPORT_CATCH()
