#pragma once
// The viewport of an SVG file: how the user units of its outermost svg element
// become drawing units (millimetres).

#include <string>

class CXmlElement;

/// A length attribute: its number and unit turned into millimetres, `absolute` set
/// when it carried one of the units mm, cm, in, pt, pc or px (96 to the inch). False
/// for a value that is no positive number, or whose unit is relative (%, em, ex) or
/// unknown.
bool SvgLength(const std::u16string& text, double& millimetres, bool& absolute);

/// The map (a, b, c, d, e, f as in a transform matrix) from the element's user units
/// to drawing units: its viewBox fitted into its width and height as its
/// preserveAspectRatio says. A size without a unit counts in drawing units, as plain
/// coordinates do; a size with an absolute unit is converted, and without a viewBox
/// the user unit is then the pixel. False when the map leaves every point where it is.
bool SvgViewportMap(const CXmlElement& svg, double m[6]);
