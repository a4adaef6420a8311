/*
 * Measures a drawing block by turning its entities into CAM contours and joining the outside
 * rectangles of these. MeasureBlock runs the steps in order: turn the block if asked, explode
 * references and shapes, then pass each remaining entity through EntityToDrills and widen the
 * bounds by the result. Lines, plain polylines, circles, arcs and rectangles keep their exact
 * geometry, while other kinds arrive as the engine's straight pieces. The block itself is changed
 * on the way: the turn and the explosions stay in the drawing after the measurement.
 */
#include "app/lines/reel_outline_size.h"

#include <cmath>
#include <set>

#include "app/cam/arc.h"
#include "app/cam/contour_factory.h"

namespace {

constexpr int kMeasureEntType = 5030;
// Values of the type property. Reference, hatch and shape have no case of their own in
// EntityToDrills: the first and last are exploded beforehand, and the hatch selects another mode
// of the tessellation.
constexpr int kMeasureTypeLine = 101;
constexpr int kMeasureTypePolyline = 102;
constexpr int kMeasureTypeCircle = 103;
constexpr int kMeasureTypeArc = 104;
constexpr int kMeasureTypeReference = 105;
constexpr int kMeasureTypeRectangle = 118;
constexpr int kMeasureTypeHatch = 124;
constexpr int kMeasureTypeShape = 160;
constexpr int kMeasureLineStartX = 5131, kMeasureLineStartY = 5132, kMeasureLineEndX = 5134,
              kMeasureLineEndY = 5135;
constexpr int kMeasurePlineKind = 5301, kMeasurePlineClosed = 5302, kMeasurePlineCount = 5303;
// Read from a vertex object, not from the polyline. The bulge belongs to the segment that leaves
// the vertex.
constexpr int kMeasureVerX = 10001, kMeasureVerY = 10002, kMeasureVerBulge = 10021;
constexpr int kMeasureCircleX = 5201, kMeasureCircleY = 5202, kMeasureCircleR = 5204, kMeasureCircleAngle = 5208,
              kMeasureCircleClockwise = 5209;
constexpr int kMeasureArcX = 5231, kMeasureArcY = 5232, kMeasureArcSweep = 5236, kMeasureArcStartX = 5238,
              kMeasureArcStartY = 5239, kMeasureArcEndX = 5243, kMeasureArcEndY = 5244;
constexpr int kMeasureWndZoomExtents = 403;
// A bulge of this size or less counts as straight. The arc's height is bulge times half the chord,
// so over a chord of 1000 the error stays within 0.0005.
constexpr double kMeasureNoBulge = 1e-6;

TPoint2d MeasurePoint(GXHANDLE object, int xId, int yId) {
  return {gxPropGetFloat(object, xId), gxPropGetFloat(object, yId)};
}

// A factory that returns a null handle is treated like no factory, so callers can use the result
// without a check.
Handle(DVDrill) NewMeasureDrill(IPrjSpec* factory) {
  if (factory) {
    Handle(DVDrill) made = factory->CreateDrill2(0, 0);
    if (!made.IsNull()) return made;
  }
  return new DVDrillDUZ();
}

// The segment from start to end: straight, or the arc the bulge gives.
void AddBulgeSegment(DVDrill& drill, const TPoint2d& start, const TPoint2d& end, double bulge) {
  CArc arc;
  // The size test comes first, so SetFromBulge isn't tried on a nearly straight segment. If it
  // fails, the straight segment still brings the contour to the end point, and the next segment
  // starts in the right place.
  if (std::fabs(bulge) <= kMeasureNoBulge || !arc.SetFromBulge(start, end, bulge)) {
    drill.AddLineVertex(end);
    return;
  }
  // The arc vertex holds its end point, its sense and its centre; the start is whatever vertex the
  // contour already ends with. The sign of the bulge gives the sense: +1 is a half circle
  // counter-clockwise, -1 the same clockwise.
  const TPoint2d centre = arc.GetCenter();
  drill.AddVertex(end, TArcData{bulge < 0 ? SENSE_CW : SENSE_CCW, centre.x, centre.y});
}

// Walks the vertices in pairs, each segment taking the bulge of the vertex it starts from. Without
// a first vertex the contour stays empty, and MeasureBlock passes over it.
void PolylineToDrill(GXHANDLE entity, DVDrill& drill) {
  GXHANDLE first = gxPlineGetFirstVer(entity);
  if (!first) return;
  const TPoint2d start = MeasurePoint(first, kMeasureVerX, kMeasureVerY);
  drill.AddLineVertex(start);
  const int count = gxPropGetInt(entity, kMeasurePlineCount);
  GXHANDLE vertex = first;
  // One segment fewer than vertices: a count of 3 gives the segments 0-1 and 1-2. The way back to
  // the start is added below for closed polylines.
  for (int i = 0; i + 1 < count; ++i) {
    GXHANDLE next = gxPlineGetVer(entity, i + 1);
    if (!next) break;
    AddBulgeSegment(drill, MeasurePoint(vertex, kMeasureVerX, kMeasureVerY),
                    MeasurePoint(next, kMeasureVerX, kMeasureVerY), gxPropGetFloat(vertex, kMeasureVerBulge));
    vertex = next;
  }
  // The engine doesn't repeat the first vertex at the end, so the closing segment is built here,
  // shaped by the last vertex's bulge.
  if (gxPropGetBool(entity, kMeasurePlineClosed)) {
    GXHANDLE last = gxPlineGetLastVer(entity);
    if (last)
      AddBulgeSegment(drill, MeasurePoint(last, kMeasureVerX, kMeasureVerY), start,
                      gxPropGetFloat(last, kMeasureVerBulge));
  }
}

void RectangleToDrill(GXHANDLE entity, DVDrill& drill) {
  // The engine gives 4 or 8 points; room for more costs nothing.
  double xs[16] = {};
  double ys[16] = {};
  // As with polylines, bulges[j - 1] shapes the segment from point j - 1 to point j. Eight points
  // thus give seven segments here and the eighth by the closing line.
  double bulges[16] = {};
  const int n = gxRectGetPolyline(entity, xs, ys, bulges);
  if (n <= 0) return;
  drill.AddLineVertex({xs[0], ys[0]});
  for (int j = 1; j < n && j < 16; ++j) AddBulgeSegment(drill, {xs[j - 1], ys[j - 1]}, {xs[j], ys[j]}, bulges[j - 1]);
  // Closed back to the first point by a straight segment (the engine's outline starts
  // at a corner's arc, so its last segment is an edge).
  if (n < 9) drill.AddLineVertex({xs[0], ys[0]});
}

// The two fetch calls name no entity; they read on from what gxExpEntity prepared, first the next
// piece, then its vertices. A piece becomes a contour of straight segments, so curves are measured
// by their chords and come out slightly approximate.
void TessellationToDrills(GXHANDLE entity, int type, IPrjSpec* factory, std::vector<Handle(DVDrill)>& out) {
  gxExpEntity(entity, type == kMeasureTypeHatch ? 2 : 1);
  while (gxExpGetPline(0) > 0) {
    Handle(DVDrill) piece = NewMeasureDrill(factory);
    double x = 0, y = 0;
    while (gxExpGetVertex(&x, &y)) piece->AddLineVertex({x, y});
    out.push_back(piece);
  }
}

}  // namespace

namespace reel_measure {

std::vector<Handle(DVDrill)> EntityToDrills(GXHANDLE entity, IPrjSpec* factory) {
  std::vector<Handle(DVDrill)> out;
  if (!entity) return out;
  const int type = gxPropGetInt(entity, kMeasureEntType);
  switch (type) {
    case kMeasureTypeLine: {
      Handle(DVDrill) d = NewMeasureDrill(factory);
      d->AddLineVertex(MeasurePoint(entity, kMeasureLineStartX, kMeasureLineStartY));
      d->AddLineVertex(MeasurePoint(entity, kMeasureLineEndX, kMeasureLineEndY));
      out.push_back(d);
      return out;
    }
    case kMeasureTypePolyline:
      // Leaving the switch leads to the tessellation at the end of the function, the same way as
      // unknown types.
      if (gxPropGetInt(entity, kMeasurePlineKind) != 0) break;  // fitted paths: their tessellation
      {
        Handle(DVDrill) d = NewMeasureDrill(factory);
        PolylineToDrill(entity, *d);
        out.push_back(d);
      }
      return out;
    case kMeasureTypeCircle: {
      const TPoint2d c = MeasurePoint(entity, kMeasureCircleX, kMeasureCircleY);
      // The circle needs a start point on its rim, taken at the entity's own angle. With centre
      // (1, 2), radius 3 and angle 0 it is (4, 2).
      TPoint2d start;
      gxGetPolarPoint(c.x, c.y, gxPropGetFloat(entity, kMeasureCircleAngle), gxPropGetFloat(entity, kMeasureCircleR),
                      &start.x, &start.y);
      Handle(DVDrill) d = NewMeasureDrill(factory);
      d->AddLineVertex(start);
      // A full turn: one arc vertex back on the start.
      d->AddVertex(start, TArcData{gxPropGetBool(entity, kMeasureCircleClockwise) ? SENSE_CW : SENSE_CCW, c.x, c.y});
      out.push_back(d);
      return out;
    }
    case kMeasureTypeArc: {
      const TPoint2d c = MeasurePoint(entity, kMeasureArcX, kMeasureArcY);
      Handle(DVDrill) d = NewMeasureDrill(factory);
      d->AddLineVertex(MeasurePoint(entity, kMeasureArcStartX, kMeasureArcStartY));
      // A positive sweep runs counter-clockwise. The sense matters because the same two end points
      // and centre also describe the complementary arc, which has other extents.
      d->AddVertex(MeasurePoint(entity, kMeasureArcEndX, kMeasureArcEndY),
                   TArcData{gxPropGetFloat(entity, kMeasureArcSweep) > 0 ? SENSE_CCW : SENSE_CW, c.x, c.y});
      out.push_back(d);
      return out;
    }
    case kMeasureTypeRectangle: {
      Handle(DVDrill) d = NewMeasureDrill(factory);
      RectangleToDrill(entity, *d);
      out.push_back(d);
      return out;
    }
    default:
      break;
  }
  TessellationToDrills(entity, type, factory, out);
  return out;
}

void TurnBlock(GXHANDLE block, GXHANDLE window, bool rotate) {
  if (!rotate || !block) return;
  // The turn is made in place, so a second call turns the block by a further quarter.
  gxBlockRotate(block, 0, 0, kQuarterTurn, 1);
  if (window) gxWndExeCommand(window, kMeasureWndZoomExtents, 0);
}

void ExplodeReferences(GXHANDLE block) {
  if (!block) return;
  // Each explosion changes the block's list, so the walk starts over; an entity the
  // engine refuses is remembered, or the walk would never end.
  std::set<GXHANDLE> refused;
  for (;;) {
    GXHANDLE found = nullptr;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
      const int type = gxPropGetInt(e, kMeasureEntType);
      // Testing by type on every pass also catches references that an earlier explosion has put
      // into the block.
      if ((type == kMeasureTypeReference || type == kMeasureTypeShape) && !refused.count(e)) {
        found = e;
        break;
      }
    }
    if (!found) return;
    // Either the entity is erased by its explosion or it enters the refused set, so no pass picks
    // the same one again.
    if (!gxEntExplode(found, 0, 1)) refused.insert(found);
  }
}

TBoundRect MeasureBlock(GXHANDLE block, GXHANDLE window, bool rotate, IPrjSpec* factory) {
  TBoundRect bounds;  // starts at min 1e10, max -1e10
  if (!block) return bounds;
  // Measuring the same block twice with rotate turns it twice. The extents stay equally large but
  // lie elsewhere, as the turn is about the origin and not about the piece.
  TurnBlock(block, window, rotate);
  ExplodeReferences(block);
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    for (const Handle(DVDrill)& d : EntityToDrills(e, factory)) {
      // A contour of one vertex or none has no segment and would pull the bounds towards a lone
      // point.
      if (d->m_seqVertex.Length() <= 1) continue;
      const TBoundRect r = d->GetOutsideRect(1);
      // Widen takes one point, so two opposite corners carry the whole rectangle. The first
      // contour replaces the 1e10 / -1e10 start values.
      bounds.Widen(r.fMinX, r.fMinY);
      bounds.Widen(r.fMaxX, r.fMaxY);
    }
  }
  return bounds;
}

}  // namespace reel_measure
