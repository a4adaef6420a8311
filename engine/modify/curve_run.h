#pragma once
// The point runs along which trim and break measure polylines and rectangles, and
// the undo group every replacing edit runs in.

#include "shared/geometry/ge_point.h"

class CGePolyline;
class GxDbEntity;
class GxDrawing;

namespace gx::modify {

/// Outline resolution of a rounded rectangle that is trimmed or broken.
inline constexpr int kRectRunPerCircle = 128;

/// The fitted run of a polyline (a closed one repeats its first point at the end)
/// or the outline run of a rectangle, with running lengths; false for other kinds
/// or a run of fewer than two points.
bool BuildEntityRun(const GxDbEntity& e, CGePolyline& run);
/// Distance along the run of the run's point nearest to p.
double RunPosition(const CGePolyline& run, const CGePoint& p);
/// The part of the run between two positions, its ends moved onto the given points.
bool CutRun(const CGePolyline& run, double from, const CGePoint& a, double to, const CGePoint& b, CGePolyline& out);

/// Opens an undo group for its lifetime (nothing without a drawing).
class UndoGroup {
 public:
  explicit UndoGroup(GxDrawing* d);
  ~UndoGroup();
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;
  /// The group is open and recording is on.
  bool Records() const;

 private:
  GxDrawing* d_;
};

}  // namespace gx::modify
