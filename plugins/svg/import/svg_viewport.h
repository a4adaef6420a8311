#pragma once
// The viewport of an SVG file: how the user units of its outermost svg element
// become drawing units (millimetres).

#include <string>

class CXmlElement;

/// Millimetres in a pixel, 96 to the inch: the user unit of the outermost viewport.
constexpr double kSvgPixelMm = 25.4 / 96;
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

/// The map (a, b, c, d, e, f as in a transform matrix) from the outermost svg
/// element's user units to pixels: its viewBox fitted into its width and height as its
/// preserveAspectRatio says. A size is a length in an absolute unit (a number alone
/// in pixels) or in em and ex of `fontSize`; a missing one, or a percentage, follows
/// the viewBox. False, with the identity, without a usable viewBox: the user unit is
/// then the pixel.
bool SvgViewportMap(const CXmlElement& svg, double fontSize, double m[6]);
