#pragma once
// The drawing properties dialog (1945): a tree of seven groups and a grid of
// property rows; position, size, split and column widths persist in the settings
// file.

class CQvGridCtrl;
class GxWindow;

namespace gx::dlg {

/// Runs the dialog over the window's drawing; true when ended with OK (901).
bool DrawingPropsDialog(GxWindow& window);
/// The property rows' grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& DrawingPropsGrid();

}  // namespace gx::dlg
