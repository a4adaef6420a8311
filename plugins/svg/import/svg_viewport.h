#pragma once
// The viewport of an SVG file: how the user units of its outermost svg element
// become drawing units (millimetres).

#include <string>

class CXmlElement;

/// A length attribute: its number and unit turned into millimetres, `absolute` set
/// (a number without a unit is in pixels, 96 to the inch, as px is). False for a
/// value that is no positive number, or whose unit is relative (%, em, ex) or unknown.
bool SvgLength(const std::u16string& text, double& millimetres, bool& absolute);
/// The font size in user units where a file gives none, as librsvg takes it.
constexpr double kSvgDefaultFontSize = 12.0;
/// A length of an element (x, width, r...) in user units, the pixels: mm, cm, in, pt
/// and pc are converted, em counts in `fontSize` and ex in half of it; a percentage or
/// an unknown unit keeps the number. False when the value starts with no number.
bool SvgUserLength(const std::u16string& text, double& userUnits, double fontSize = kSvgDefaultFontSize);
/// The width and height of an svg or symbol element's viewBox; false when it has no
/// usable one.
bool SvgViewBoxSize(const CXmlElement& svg, double& width, double& height);
/// The map of an svg or symbol element's viewBox into the size given (in the units
/// the map is to give; a missing side follows the viewBox), as its
/// preserveAspectRatio says. False, with the identity, when it has no usable viewBox.
bool SvgViewBoxMap(const CXmlElement& svg, double width, double height, bool hasWidth, bool hasHeight,
                   double m[6]);

/// The map (a, b, c, d, e, f as in a transform matrix) from the element's user units
/// to drawing units: its viewBox fitted into its width and height as its
/// preserveAspectRatio says. A size without a unit counts in drawing units, as plain
/// coordinates do; a size with an absolute unit is converted, and without a viewBox
/// the user unit is then the pixel. False when the map leaves every point where it is.
bool SvgViewportMap(const CXmlElement& svg, double m[6]);
