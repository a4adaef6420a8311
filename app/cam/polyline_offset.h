#pragma once
// Parallel offset of bulge polylines: straight pieces stay straight, arcs stay arcs,
// corners are trimmed where moved pieces cross and bridged by arcs where they part, and
// every piece closer to the source than the distance is removed. A positive distance
// moves the contour to the left of its direction (inward for a counter-clockwise loop).
// Beside the contour offsets of DVDrill, which it does not replace.

#include <vector>

#include "app/cam/bulge_polyline.h"

/// All result polylines, in the order the stitching completes them.
std::vector<TBulgePolyline> OffsetToPolylines(const TBulgePolyline& poly, double distance);

/// The first result polyline's vertices; for a closed input its first vertex is repeated
/// at the end. Empty when nothing stays at the full distance.
std::vector<TBulgeVertex> OffsetPolyline(std::vector<TBulgeVertex> vertices, bool closed, double distance);

class DVDrill;
/// The outline of a contour as bulge vertices (a closed contour's repeated closing vertex
/// left out), for OffsetPolyline; closed as DVDrill::IsClosed. A two-vertex full circle
/// is given as two half arcs.
std::vector<TBulgeVertex> DrillToBulgeVertices(const DVDrill& drill, bool& closed);
