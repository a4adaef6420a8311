// Polylines from a host's point buffers and multipolygons. Like the other polyline
// exports they leave the error code alone.
#include <cmath>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/api/vextral64.h"
#include "engine/database/db_constants.h"
#include "engine/entities/polyline.h"

namespace {

// The closing point of a contour repeats its first within this distance.
constexpr double kContourCloseTolerance = 1e-5;

GxDbPolyline* PolylineOf(GXHANDLE h) {
  return static_cast<GxDbPolyline*>(gx::CheckEntity(h, gx::kTypePolyline, gx::Report::kNo));
}

}  // namespace

GX_API int gxPlineFromPtbuf(GXHANDLE polyline, GXHANDLE buffer) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = PolylineOf(polyline);
  const CPtsBuffer* b = gx::CheckPointBuffer(buffer);
  if (!p || !b) return 0;
  const bool closed = p->IsClosed();
  // One undo step: the polyline before and after, however its vertices were set.
  gx::EntityStateStep step(*p);
  // An empty buffer would leave a polyline without vertices: refused, unchanged.
  if (!p->SetFromVertexList(b->points)) return 0;
  p->SetClosed(closed);
  p->flags |= gx::kEntChanged;
  p->UpdateExtents();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPlineFromMpgon(GXHANDLE polyline, GXHANDLE mpgon) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = PolylineOf(polyline);
  const CMpgon* m = gx::CheckMultipolygon(mpgon);
  if (!p || !m) return 0;
  const bool closed = p->IsClosed();
  gx::EntityStateStep step(*p);
  p->Clear();
  for (const CItemPline* c = m->Polylines().First(); c; c = c->NextPline()) {
    if (c->Count() < (closed ? 3u : 2u)) continue;
    const CGeVertex* first = c->First();
    const CGeVertex* last = c->Last();
    for (const CGeVertex* v = first; v != last; v = v->NextVertex()) p->AddVertex(v->Point());
    // A closed polyline closes each contour itself, so only a closing point that
    // repeats the first is left out; an open one keeps every point, or a hatch
    // line would lose its far end.
    const bool repeatsFirst = std::fabs(last->x - first->x) <= kContourCloseTolerance &&
                              std::fabs(last->y - first->y) <= kContourCloseTolerance;
    if (!closed || !repeatsFirst) p->AddVertex(last->Point());
  }
  p->SetClosed(closed);
  p->flags |= gx::kEntChanged;
  p->UpdateExtents();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()
