/*
 * Turns a polyline or rectangle into an open run of points measured by distance, finds where a
 * point falls along it, and cuts out the part between two positions. BuildEntityRun comes first,
 * since it fills in the running lengths.
 */
#include "engine/modify/curve_run.h"

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "shared/geometry/ge_polyline.h"

namespace gx::modify {

bool BuildEntityRun(const GxDbEntity& e, CGePolyline& run) {
  run.Clear();
  if (e.TypeCode() == gx::kTypePolyline) static_cast<const GxDbPolyline&>(e).BuildFitPoints(run, true, true);
  else if (e.TypeCode() == gx::kTypeRect) static_cast<const GxDbRect&>(e).GetOutline(run, kRectRunPerCircle);
  else return false;
  // A closed outline already ends on its first point, so a closed flag would add the closing
  // segment twice.
  run.SetClosed(false);
  if (run.Count() < 2) return false;
  run.UpdateRunningLengths();
  return true;
}

double RunPosition(const CGePolyline& run, const CGePoint& p) {
  double along = 0.0;
  run.GetClosestPoint(p, nullptr, &along);
  return along;
}

bool CutRun(const CGePolyline& run, double from, const CGePoint& a, double to, const CGePoint& b, CGePolyline& out) {
  if (!run.ExtractByDistance(from, to, out) || out.Count() < 2) return false;
  // Neighbouring pieces given the same point then meet exactly, without rounding from the
  // distances.
  out.First()->SetPoint(a);
  out.Last()->SetPoint(b);
  return true;
}

UndoGroup::UndoGroup(GxDrawing* d) : d_(d) {
  if (d_) d_->Undo().BeginGroup();
}

UndoGroup::~UndoGroup() {
  if (d_) d_->Undo().EndGroup();
}

bool UndoGroup::Records() const { return d_ && d_->Undo().CanRecord(); }

}  // namespace gx::modify
