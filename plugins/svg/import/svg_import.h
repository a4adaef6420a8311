#pragma once
// The SVG import: line, rect, circle, ellipse, polyline, polygon and path elements
// become engine entities, mapped by the transforms of their groups and their own and
// by the outer viewport into millimetres, and the drawing is mirrored about the x
// axis so that the SVG's downward y runs up.

#include <string>

#include "engine/api/vextral64.h"

class GxXformStack;

/// Reads the file with the XML reader and, only when that succeeded, empties the
/// drawing and fills its model space. False (drawing untouched) when the file cannot
/// be read as XML.
bool SvgImportFile(const char16_t* path, GXHANDLE drawing, std::string* error);

/// Parses a transform attribute ("translate(10 0) rotate(90)...") and pushes its
/// transforms onto the stack; the number pushed.
int SvgParseTransform(const std::u16string& text, GxXformStack& stack);
