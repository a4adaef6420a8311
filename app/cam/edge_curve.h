#pragma once

#include <Geom2d_Curve.hxx>

#include "app/cam/poly_vertex.h"

/// The 2D curve of the edge from prev's point to cur's point with cur's arc data: a
/// segment, a counter-clockwise arc (a clockwise edge comes back traversed backwards)
/// or a full circle; a null handle for a segment shorter than 1e-6.
Handle(Geom2d_Curve) MakeEdgeCurve(const DVPolyVertex& prev, const DVPolyVertex& cur);
