#pragma once
// The DXF 2000 writer: the model space of an engine drawing as a DXF file.

#include <string>

#include "engine/api/vextral64.h"

/// The reasons an export fails, as the plug-in reports them to the host.
inline constexpr char kDxfCannotOpen[] = "Cannot open file for writing.";

/// Writes the lines, polylines, circles, arcs and points of the drawing's model
/// space to the file (layer "mainlayer", colour and linetype by layer); entities on
/// layers flagged 4120 and of other kinds are passed over. Fitted polylines are
/// written as the points they are drawn with; arc angles lie in [0, 360). One
/// drawing always gives the same bytes; a polyline of one vertex is written with
/// that vertex. False, with the reason in `error`, when the file cannot be written;
/// the target file is then as it was before.
bool DxfExportDrawing(const char16_t* fileName, GXHANDLE drawing, std::string* error = nullptr);
