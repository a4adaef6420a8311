#pragma once
// First stage of the polyline offset: every segment moved sideways on its own and the
// neighbours joined into one polyline (trimmed where they cross, bridged by an arc about
// the source vertex where they part). The result may cross itself; slicing cleans it.

#include <vector>

#include "app/cam/bulge_polyline.h"

/// One moved segment.
struct TOffsetSegment {
  TBulgeVertex start;  // its bulge is the moved segment's (0 when collapsed)
  TBulgeVertex end;    // carries the bulge of the source segment's end vertex
  TPoint2d sourcePoint;  // the source vertex the segment ends at: centre of bridging arcs
  bool collapsed = false;  // an arc whose moved radius fell below 1e-8
};

TOffsetSegment OffsetLineSegment(const TBulgeVertex& a, const TBulgeVertex& b, double distance);
TOffsetSegment OffsetArcSegment(const TBulgeVertex& a, const TBulgeVertex& b, double distance);
/// One moved segment per segment of the polyline, the closing one last.
std::vector<TOffsetSegment> MakeOffsetSegments(const TBulgePolyline& poly, double distance);
/// The raw offset: the moved segments joined in order (and closed for a closed source).
TBulgePolyline MakeRawOffset(const TBulgePolyline& poly, double distance);

/// Bulge of the bridging arc about c from p to q: counter-clockwise when ccw.
double BridgeBulge(const TPoint2d& c, const TPoint2d& p, const TPoint2d& q, bool ccw);
void BridgeWithArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target);
void JoinLineLine(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target);
void JoinLineArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target);
void JoinArcLine(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target);
void JoinArcArc(const TOffsetSegment& s1, const TOffsetSegment& s2, bool ccw, TBulgePolyline& target);
