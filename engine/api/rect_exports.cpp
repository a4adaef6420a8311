// The rectangle exports: adding a rectangle to a block and handing its outline to
// the main program as a polyline with bulges.
#include "engine/api/vextral64.h"

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/entities/rect.h"

namespace {

GXHANDLE RectHandle(GxDbEntity* e) { return gx::HandleOf(static_cast<CQvObject*>(e)); }

GxDbRect* AddRect(GXHANDLE blockHandle, const CGePoint& centre, double w, double h, double angle, double radius,
                  int filled) {
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  // The radius is clamped to the sides before the rectangle is announced.
  return BlockAddRect(block, centre, w, h, radius, angle, 0, filled != 0);
}

}  // namespace

GX_API GXHANDLE gxBlockAddRect(GXHANDLE block, double cx, double cy, double width, double height, double angle,
                               int filled) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, width, height, angle);
  return RectHandle(AddRect(block, {cx, cy}, width, height, angle, 0.0, filled));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddRect2(GXHANDLE block, double x, double y, double width, double height, double radius,
                                int filled) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height, radius);
  GxDbRect* r = AddRect(block, {x + width / 2, y + height / 2}, width, height, 0.0, 0.0, filled);
  // The corner radius is a change of the announced rectangle: the host hears of it
  // and its undo group records it.
  if (r && radius > 0.0) {
    r->SetRadius(radius);
    r->UpdateExtents();
  }
  return RectHandle(r);
} GX_EXPORT_CATCH()

GX_API int gxRectGetPolyline(GXHANDLE rect, double* xs, double* ys, double* bulges) try {
  GX_ENTRY_GUARD();
  auto* r = static_cast<GxDbRect*>(gx::CheckEntity(rect, gx::kTypeRect, gx::Report::kNo));
  if (!r || !xs || !ys || !bulges) return 0;
  return RectPolyline(*r, xs, ys, bulges);
} GX_EXPORT_CATCH()
