#pragma once
// The linetype manager (dialog 1924) and the load-linetypes dialog (1925).

#include <string>

class CQvGridCtrl;
class GxDbLinetype;
class GxDrawing;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// Lists the linetype file's linetypes and loads the chosen ones into the drawing.
/// True when at least one was added or reloaded; `last` gets the last one added
/// (or reloaded after a question), `reloaded` tells whether any was reloaded.
bool DlgLoadLinetypes(QWidget* owner, GxDrawing& drawing, GxDbLinetype*& last, bool& reloaded);

/// The linetype manager of the window's drawing; true when ended with OK.
bool LinetypesDialog(GxWindow& window);
/// The manager's list grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& LinetypeManagerGrid();
/// The load dialog's list grid (one for the process).
CQvGridCtrl& LinetypeLoadGrid();

/// The linetype file the load dialog reads (tests, and the library's load stage).
std::u16string& CurrentLinetypeFile();

}  // namespace gx::dlg
