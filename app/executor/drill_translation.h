#pragma once
// Pieces of the drill translation that need no executor: the vertex list a drill is cut
// along, arcs broken into points, and the drill's orientation.

#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/poly_vertex.h"

class DVDrill;

/// The list a drill is cut along: the centre line of an aperture-drawn drill (D code 4
/// and above), else the outline.
DVVertexList& CutList(DVDrill& drill);
const DVVertexList& CutList(const DVDrill& drill);

/// A copy of the list in new vertices, leaving out a straight vertex on the last point.
DVVertexList CopyWithoutRepeats(const DVVertexList& list);

/// A working vertex of the arc break; flag 1 marks a point sent without polygon delay.
struct TWorkVertex {
    TPoint2d point;
    TArcData arc;
    int flag = 0;
};

/// Points along one arc from start about centre by sweep radians (positive
/// counter-clockwise), chords at most 0.001 mm high; appended straight, the first with
/// flag 0, the rest with flag 1.
void AppendArcPoints(const TPoint2d& centre, const TPoint2d& start, double sweep, std::vector<TWorkVertex>& out);
/// The drill's vertices with every arc broken into points (full circles stay arcs).
std::vector<TWorkVertex> ExpandArcsToPoints(const DVVertexList& list);

/// True for a closed drill of 3 or more vertices whose signed area is negative, and for
/// every open or smaller drill.
bool IsDrillClockwise(const DVDrill& drill);
