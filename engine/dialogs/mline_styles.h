#pragma once
// The multi-line styles dialog (2015) opened by MLSTYLE.

class GxWindow;

namespace gx::dlg {

/// The styles of the window's drawing; true when ended with OK.
bool MlineStylesDialog(GxWindow& window);

}  // namespace gx::dlg
