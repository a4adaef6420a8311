#pragma once
// Vertex operations of a polyline that its grips, vertex properties and undo steps
// use. They take the owning entity (for reports) and its vertex list interface, so
// the polyline class forwards to them.

#include <utility>
#include <vector>

#include "engine/entities/pline_vertex.h"

class GxDbEntity;
struct GxInsertXform;

// Setters: false when the value is unchanged, or (value stored) while the block's
// reports are suspended; else the vertex property is reported with the vertex
// index as its extra value and the extents are marked stale.
bool PlineMoveVertex(GxDbEntity& pline, GxVertex& vertex, const CGePoint& p, int index);
bool PlineSetVertexX(GxDbEntity& pline, GxVertex& vertex, double x, int index);
bool PlineSetVertexY(GxDbEntity& pline, GxVertex& vertex, double y, int index);
bool PlineSetVertexZ(GxDbEntity& pline, GxVertex& vertex, double z, int index);
bool PlineSetVertexBulge(GxDbEntity& pline, GxVertex& vertex, double bulge, int index);

/// Fit 0 and an arc segment: the bulge of the arc through the vertex, the point and
/// the segment end (straight when none or |bulge| outside 0.001..1000).
bool PlineSetArcThroughPoint(GxDbEntity& pline, GxVertexOwner& owner, GxVertex& vertex, const CGePoint& p);
/// Fit 0 and an arc segment: the arc's midpoint.
bool PlineGetArcMidpoint(const GxVertexOwner& owner, const GxVertex& vertex, CGePoint& out);
/// The largest rounding radius at the vertex (tangents 0.95 of the shorter side).
bool PlineGetRoundRadius(GxVertexOwner& owner, const GxVertex& vertex, double& radius);
/// Per vertex (end width of the previous vertex, start width of this one), the
/// first pairing with the last; true when any width is above 0.
bool PlineGetVertexWidths(GxVertexOwner& owner, std::vector<std::pair<double, double>>& out);

/// Straight segments of one Bezier span; keeps the last count it gave.
class GxBezierSpanCounter {
 public:
  /// Control points: 3 or 4. forced >= 1 wins, 0 gives the default; negative:
  /// chosen from the control polygon's length in screen steps at the resolution
  /// (resolution 0 the default, negative the last count).
  int Count(int controlCount, const CGePoint* control, const GxInsertXform* chain, int forced, double resolution,
            int defaultCount);

 private:
  int last_ = 0;
};
