#pragma once
// The DXF 2000 writer: the model space of an engine drawing as a DXF file.

#include "engine/api/vextral64.h"

/// Writes the lines, polylines, circles, arcs and points of the drawing's model
/// space to the file (layer "mainlayer", colour and linetype by layer); entities on
/// layers flagged 4120 and of other kinds are passed over. Fitted polylines are
/// written as the points they are drawn with; arc angles lie in [0, 360). One
/// drawing always gives the same bytes. False when the file cannot be written.
bool DxfExportDrawing(const char16_t* fileName, GXHANDLE drawing);
