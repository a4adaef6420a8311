// The exports that create angular, radial, diametric and ordinate dimensions and
// leaders in a block.
#include <cmath>
#include <string_view>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/text/dim_angular.h"
#include "engine/text/dim_ordinate.h"
#include "engine/text/dim_radial.h"
#include "engine/text/leader.h"

namespace {

// After the quiet set-up: the host is told, then the user text and the extents.
GXHANDLE FinishDimAdd(GxDbBlock* block, GxDbDim* dim, const char16_t* text) {
  // Announced while events are on, so a host handler that runs here sees the points already set
  // but not yet the user text.
  block->AnnounceAdded(dim);
  // Null or empty text skips SetText, so the dimension keeps the text it was created with.
  if (text && *text) {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    dim->SetText(text);
  }
  // Comes last because the extents have to take in the points and the text set before.
  dim->UpdateExtents();
  return gx::HandleOf(static_cast<CQvObject*>(dim));
}

GXHANDLE AddDimAngular(GXHANDLE blockHandle, bool fourPoint, const CGePoint* pts, double textPos,
                       const char16_t* text) {
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbDimAng* dim = BlockNewDimAng(block, fourPoint);
  if (!dim) return nullptr;
  {
    // The setters run without undo records or events, so the host does not hear of a half-built
    // dimension. The scope must close before FinishDimAdd, whose announcement needs events on
    // again.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    if (fourPoint) {
      dim->SetLine1End(pts[0]);
      dim->SetPoint1(pts[1]);
      dim->SetLine2End(pts[2]);
      dim->SetPoint2(pts[3]);
      dim->SetArcPoint(pts[4]);
    } else {
      dim->SetCenter(pts[0]);
      dim->SetPoint1(pts[1]);
      dim->SetPoint2(pts[2]);
      dim->SetArcPoint(pts[3]);
    }
    dim->SetTextPos(textPos);
  }
  return FinishDimAdd(block, dim, text);
}

// Serves the radial and diametric exports alike; the flag only picks the kind that
// BlockNewDimRadial creates. The callers have already turned angles and distances into points.
GXHANDLE AddDimRadial(GXHANDLE blockHandle, bool diametric, double cx, double cy, double px, double py, double tx,
                      double ty, const char16_t* text) {
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbDimRadial* dim = BlockNewDimRadial(block, diametric);
  if (!dim) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    dim->SetCenter({cx, cy});
    dim->SetRadiusPoint({px, py});
    dim->SetTextPoint({tx, ty}, 0.0);
  }
  return FinishDimAdd(block, dim, text);
}

}  // namespace

GX_API GXHANDLE gxBlockAddDimAng(GXHANDLE block, double cx, double cy, double x1, double y1, double x2, double y2,
                                 double ax, double ay, double textPos, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, x1, y1, x2, y2, ax, ay, textPos);
  // The order is fixed by the three-point branch of AddDimAngular: centre, the two points, then
  // the arc point.
  const CGePoint pts[4] = {{cx, cy}, {x1, y1}, {x2, y2}, {ax, ay}};
  return AddDimAngular(block, false, pts, textPos, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimAng2(GXHANDLE block, double x1, double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double ax, double ay, double textPos, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3, x4, y4, ax, ay, textPos);
  // Pairs go in as line end, then point, for each line: the first and third pairs become the line
  // ends, the second and fourth the points.
  const CGePoint pts[5] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, {ax, ay}};
  return AddDimAngular(block, true, pts, textPos, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimRad(GXHANDLE block, double cx, double cy, double px, double py, double tx, double ty,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, px, py, tx, ty);
  return AddDimRadial(block, false, cx, cy, px, py, tx, ty, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimRad2(GXHANDLE block, double cx, double cy, double radius, double angle,
                                  double textDist, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, angle, textDist);
  // The angle is in radians. The text distance loses its sign, so the text stays on the side the
  // angle points to: centre (0, 0), radius 10, angle 0 and distance -15 give the radius point (10,
  // 0) and the text at (15, 0).
  const double c = std::cos(angle), s = std::sin(angle), t = std::fabs(textDist);
  return AddDimRadial(block, false, cx, cy, cx + radius * c, cy + radius * s, cx + t * c, cy + t * s, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimDia(GXHANDLE block, double cx, double cy, double px, double py, double tx, double ty,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, px, py, tx, ty);
  return AddDimRadial(block, true, cx, cy, px, py, tx, ty, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimDia2(GXHANDLE block, double cx, double cy, double radius, double angle,
                                  double textDist, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, angle, textDist);
  // Unlike in the radial form, the sign of textDist is kept: with centre (0, 0), angle 0 and
  // distance -15 the text lands at (-15, 0), across the centre from the radius point.
  const double c = std::cos(angle), s = std::sin(angle);
  return AddDimRadial(block, true, cx, cy, cx + radius * c, cy + radius * s, cx + textDist * c, cy + textDist * s,
                      text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddDimOrd(GXHANDLE blockHandle, double x, double y, double dx, double dy, int xDatum,
                                 const char16_t* text) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, dx, dy);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbDimOrd* dim = BlockNewDimOrd(block);
  if (!dim) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    // Any nonzero xDatum selects the X axis, and it is set before the two points.
    dim->SetUseXAxis(xDatum != 0);
    dim->SetDefPoint({x, y});
    dim->SetTextPoint({dx, dy}, 0.0);
  }
  return FinishDimAdd(block, dim, text);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddLeader(GXHANDLE blockHandle, const char16_t* text, double tx, double ty, double landing,
                                 double ax, double ay, int options, int attachment) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tx, ty, landing, ax, ay);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbLeader* leader = BlockNewLeader(block);
  if (!leader) return nullptr;
  {
    // Unlike the dimensions, the leader gets its text inside the quiet scope together with its
    // points, so it does not go through FinishDimAdd.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    leader->SetFirstPoint({ax, ay});
    leader->SetLandingDist(landing);
    leader->SetTextPos({tx, ty});
    // A string view must not be built from a null pointer, so null becomes an empty text; SetText
    // is called in either case.
    leader->SetText(text ? std::u16string_view(text) : std::u16string_view());
    leader->SetAlignment(attachment);
    leader->SetLandingFlags(options);
  }
  // The extents are computed before the announcement, so a host handler finds the leader with its
  // text and extents in place.
  leader->UpdateExtents();
  block->AnnounceAdded(leader);
  return gx::HandleOf(static_cast<CQvObject*>(leader));
} GX_EXPORT_CATCH()
