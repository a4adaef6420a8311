#pragma once
// The cursor labels every command builds the same way, from the drawing's
// length and angle formats.

#include <string>

#include "shared/geometry/ge_point.h"

class GxDrawing;

/// A length as the drawing prints it (precision 4 without a drawing).
std::u16string LengthText(const GxDrawing* drawing, double value);
/// "x, y".
std::u16string PointLabel(const GxDrawing* drawing, const CGePoint& p);
/// "x, y [ L=length  A=angle ]" of the point seen from the base point.
std::u16string SegmentLabel(const GxDrawing* drawing, const CGePoint& base, const CGePoint& p);
/// The value with the given decimals, trailing zeros removed but one ("3.0").
std::u16string TrimmedDecimals(double value, int decimals);
