#pragma once
// The DXF import: reads a DXF file into a record document and rebuilds an engine
// drawing from it through the engine's exported functions.

#include <cstdint>
#include <string>

#include "engine/api/vextral64.h"

class CDxfLtype;

/// Reads the file and, only when that succeeded, empties the drawing and converts
/// every table and entity into it. False (drawing untouched, reason in `error`)
/// when the file cannot be read. `plineCircle` imports closed lightweight polylines
/// that form a circle as circles. `report` receives what a successful import could
/// not take over (block references the engine will erase as empty), or nothing.
bool DxfImport(const char16_t* fileName, GXHANDLE drawing, bool plineCircle, std::string* error = nullptr,
               std::string* report = nullptr);

/// A record handle as the engine keeps it: lower-case hexadecimal, empty for 0.
std::u16string DxfHandleText(uint64_t handle);
/// The engine's linetype definition of a DXF linetype (at most 1019 characters).
std::u16string DxfLinetypePattern(const CDxfLtype& ltype);
/// A DXF lineweight (hundredths of a millimetre; -1, -2, -3 ByLayer, ByBlock,
/// default) in the engine's unit (micrometres; the same three codes).
int DxfLineweightToEngine(int dxfLineweight);
