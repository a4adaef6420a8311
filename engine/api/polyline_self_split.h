#pragma once
// Splitting a polyline where its outline crosses itself.

class GxDbBlock;
class GxDbPolyline;

namespace gx {

/// Flattens the polyline, cuts every loop that its outline closes where it crosses
/// itself, and adds one plain polyline per piece to the block (loops closed, what
/// remains of an open outline open) with the source's common properties and
/// extents, with host events and undo recording held off. The new polylines follow
/// each other at the end of the block; the first, or null when the outline does
/// not cross itself (nothing is added then). Crossings exactly at a vertex are
/// not split.
GxDbPolyline* SplitPolylineBySelfIntersections(GxDbBlock* block, GxDbPolyline* polyline);

}  // namespace gx
