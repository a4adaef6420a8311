#pragma once

#include <optional>

#include "app/cam/poly_vertex.h"

/// The inside test of DVDrill::IsPointInContour (ray towards negative x, tolerance
/// kVertexSnap) for a ray that passes clear of every vertex, every tangent point and
/// of the point itself: each crossing then counts once, and none of the rules for rays
/// through vertices or along edges applies. Empty when the ray is not that clear, and
/// for what the full test treats apart (repeated vertices, full circles, arcs whose
/// centre it repairs, huge radii): the full test then decides. Far cheaper than it, as
/// it builds no edge objects and classifies no intersections.
std::optional<bool> InsideByClearRay(const DVVertexList& list, const TPoint2d& p);
