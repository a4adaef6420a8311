#pragma once
// The HP-GL/2 import: plotter vectors (PU, PD, PA, PE, CI) into engine points, lines,
// polylines and circles in millimetres; each pen colour (SP, PC) gets its own layer.

#include <string>

#include "engine/api/vextral64.h"

/// Reads the plot file into the drawing, which it empties first. False (drawing
/// untouched) only when the file cannot be opened.
bool HpglImportFile(const char16_t* path, GXHANDLE drawing, std::string* error);
