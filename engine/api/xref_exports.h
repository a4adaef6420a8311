#pragma once

class GxDrawing;

namespace gx {
/// After a drawing was read: unused external drawings go; with a window every
/// external drawing is read again and a message names those that failed.
void XrefsAfterDrawingLoad(GxDrawing* drawing, void* window, void* parent);
}  // namespace gx
