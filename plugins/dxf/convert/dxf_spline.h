#pragma once
// Spline helpers of the DXF import: the Bezier-chain test of control points and the
// evaluation of a B-spline into a collinear-reduced list of sample points.

#include <string>
#include <vector>

#include "plugins/dxf/reader/dxf_entities.h"

/// The points a degree-3 spline of chained cubic Bezier segments gives: with
/// `straight` (a planar, linear spline of collinear segments) only the segment ends,
/// else every control point but the repeated first point of each later segment.
/// False when the control points are no such chain.
bool DxfSplineBezierPoints(const CDxfEntSpline& spline, std::vector<DxfPoint>& out, bool& straight);

/// Samples the spline's control points and knots at 10 x (2n - degree) evenly spread
/// parameters over its domain and drops the samples that lie on the line of their
/// neighbours. False with the reason when the data do not form a B-spline.
bool DxfSplineSamples(const CDxfEntSpline& spline, std::vector<DxfPoint>& out, std::string* error = nullptr);
