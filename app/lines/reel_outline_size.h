#pragma once
// Measuring a reel piece on the reel window's own engine drawing: each entity becomes
// contours of the CAM model, and their outside rectangles (arcs included) give the
// piece's extents. No window code here: the canvas hands over its block and window.

#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/drill.h"
#include "engine/api/vextral64.h"

class IPrjSpec;

namespace reel_measure {

/// A piece the reel runs turned is turned a quarter clockwise about the origin.
inline constexpr double kQuarterTurn = -1.5707963267949;

/// The contours of one entity (lines, plain polylines with their bulges, circles,
/// arcs and rectangles exactly; anything else through the engine's tessellation).
/// Made through the factory when one is given, else plain contours; they belong to
/// no job.
std::vector<Handle(DVDrill)> EntityToDrills(GXHANDLE entity, IPrjSpec* factory);

/// With rotate: turns every entity of the block a quarter clockwise about (0, 0) and
/// zooms the window to the block. Nothing without rotate.
void TurnBlock(GXHANDLE block, GXHANDLE window, bool rotate);

/// Explodes block references and shapes, erasing each, until none is left. One the
/// engine will not explode stays as it is and is measured by its tessellation.
void ExplodeReferences(GXHANDLE block);

/// The extents of the block's contours (turned first with rotate; references
/// exploded). An empty block gives the untouched 1e10 / -1e10 bounds.
TBoundRect MeasureBlock(GXHANDLE block, GXHANDLE window, bool rotate, IPrjSpec* factory);

}  // namespace reel_measure
