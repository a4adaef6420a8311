#pragma once
// The outlines a host adds to its point buffers, as plain vertex lists: arcs in
// their many parametrisations, rectangles with chamfered or rounded corners, wide
// lines with optional round caps, and the rule by which a list joins a buffer.

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_point.h"

class CGePolyline;

/// Appends the list to the buffer: its first point is dropped when it repeats the
/// buffer's last point within 1e-7 in x and y. Returns the number of points
/// appended, or -1 when the buffer holds points and the list is empty.
int AppendPointList(CGePolyline& buffer, const CGePolyline& list);

/// The points of an arc with n segments per full turn (16..512).
bool ArcPointList(const CGeArc& arc, int n, CGePolyline& out);

// Arc constructions that the vertex-list geometry has no setter for. Each returns
// false (and leaves the arc unusable) for a degenerate input.

/// From the start point with the given start direction, sweep and radius.
bool ArcByStartDirectionSweepRadius(const CGePoint& p, double direction, double sweep, double radius, CGeArc& arc);
/// Between two points with a bulge: the middle point lies half the chord times the
/// bulge to the right of the chord.
bool ArcByEndsAndBulge(const CGePoint& p1, const CGePoint& p2, double bulge, CGeArc& arc);
/// Centre, start and a point giving the end direction; counter-clockwise, or
/// clockwise with `clockwise`.
bool ArcByCentreStartEnd(const CGePoint& c, const CGePoint& s, const CGePoint& e, bool clockwise, CGeArc& arc);
/// Centre, start point and signed sweep (reduced by whole turns).
bool ArcByCentreStartSweep(const CGePoint& c, const CGePoint& s, double sweep, CGeArc& arc);

/// Rectangle outline about (cx, cy), starting at its lower-left corner and running
/// clockwise: four corners for radius 0, eight chamfer points for n below 16,
/// rounded corners with n segments per turn otherwise. False unless w, h > 0.
bool RectanglePointList(double cx, double cy, double w, double h, double rotation, double radius, int n,
                        CGePolyline& out);

/// A band of width w along P1 -> P2: mode 0 on its left, 2 on its right, any other
/// centred; with round caps a half circle at each end bulging away from the band.
bool WideLinePointList(const CGePoint& p1, const CGePoint& p2, double w, int mode, bool roundCaps, int n,
                       CGePolyline& out);
