#pragma once
// The Adobe Illustrator import: the path operators of the page description become
// engine polylines in millimetres (curves as Bezier-fitted polylines), stroke colours
// choose one layer per colour, and pattern definitions become named blocks.

#include <string>

#include "engine/api/vextral64.h"

/// Reads the file into the drawing, which it empties first. False (drawing
/// untouched) only when the file cannot be opened.
bool AiImportFile(const char16_t* path, GXHANDLE drawing, std::string* error);

/// A number as the import reads operands: one sign first, one ',' or '.' as the
/// point, digits, every other character skipped; false (value 0) when it breaks
/// those rules or holds no character of a number.
bool AiParseNumber(const std::string& word, double& value);
