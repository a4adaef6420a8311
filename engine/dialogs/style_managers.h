#pragma once
// The point styles manager (1931, one-shot 511) and the text styles manager (1927,
// one-shot 507): resizable list dialogs whose place, size, column widths and
// preview text outlive the process through the settings file.

class CQvGridCtrl;
class GxWindow;

namespace gx::dlg {

/// The point styles of the window's drawing; true when ended with OK (which
/// removes the styles marked deleted).
bool PointStylesDialog(GxWindow& window);
/// The text styles of the window's drawing; true when ended with OK (which removes
/// the marked styles and lays every text out again).
bool TextStylesDialog(GxWindow& window);

/// The lists' grids (one each for the process); their windows live in the open dialogs.
CQvGridCtrl& PointStylesGrid();
CQvGridCtrl& TextStylesGrid();

}  // namespace gx::dlg
