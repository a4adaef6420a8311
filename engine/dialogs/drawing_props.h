#pragma once
// The drawing properties dialog (1945): a tree of seven groups and a grid of
// property rows; position, size, split and column widths persist in the settings
// file.

class GxWindow;

namespace gx::dlg {

/// Runs the dialog over the window's drawing; true when ended with OK (901).
bool DrawingPropsDialog(GxWindow& window);

}  // namespace gx::dlg
