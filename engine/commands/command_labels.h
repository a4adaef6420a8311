#pragma once
// The cursor labels every command builds the same way, from the drawing's
// length and angle formats.

#include <string>
#include <string_view>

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
/// An angle turned into [0, 2 pi).
double FullTurn(double radians);
/// The number a typed line starts with (at most 62 characters read); false when it
/// starts with none.
bool LeadingNumber(std::u16string_view text, double& value);
