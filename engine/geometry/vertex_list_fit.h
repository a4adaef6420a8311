#pragma once
// Fitted copies of plain vertex lists (point buffers, isolines): the seven fit
// types of the polyline with a caller-given step count. Each reads the source and
// writes the fitted points into the target, which is cleared first; true when it
// fitted, false when it copied the source instead.

class CGePolyline;

/// n: segments per full circle for fits 0 and 101, steps per span otherwise.
/// `closed` is the caller's, not the source's flag.
bool FitListBulge(const CGePolyline& source, CGePolyline& target, bool closed, int n);
bool FitListQuad(const CGePolyline& source, CGePolyline& target, bool closed, int n);
bool FitListCubic(const CGePolyline& source, CGePolyline& target, bool closed, int n);
/// Vertex bulges are the rational weights of the control points (0 counts as 1).
bool FitListBezier(const CGePolyline& source, CGePolyline& target, bool closed, int n);
bool FitListSpline(const CGePolyline& source, CGePolyline& target, int n);
/// Vertex bulges are the rounding radii.
bool FitListRound(const CGePolyline& source, CGePolyline& target, bool closed, int n);
/// Vertex flags mark sharp vertices; an open source gets its end vertices marked.
bool FitListLinQuad(CGePolyline& source, CGePolyline& target, bool closed, int n);
/// Dispatches by fit type (0, 5, 6, 7, 99, 101, 102); false for other types.
bool FitList(int fitType, CGePolyline& source, CGePolyline& target, bool closed, int n);
