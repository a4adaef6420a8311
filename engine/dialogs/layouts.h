#pragma once
// The layouts manager (dialog 1941) and the page setup (1942).

class CQvGridCtrl;
class GxWindow;
class QWidget;
struct GxPageSetup;

namespace gx::dlg {

/// The layouts of the window's drawing; true when ended with OK.
bool LayoutsDialog(GxWindow& window);
/// The paper of one layout; true when confirmed (the page is then updated).
bool DlgPageSetup(QWidget* owner, GxPageSetup& page);
/// The layouts list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& LayoutsGrid();

}  // namespace gx::dlg
