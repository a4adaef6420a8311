#pragma once
// The linetype choice (1926): a sortable grid of the drawing's linetypes (name and
// description, ByBlock and ByLayer left out), one to pick.

#include <vector>

class CQvGridCtrl;
class GxDbLinetype;
class GxDrawing;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// The drawing's linetypes the choice lists, in table order: not marked deleted,
/// not ByBlock or ByLayer.
std::vector<GxDbLinetype*> LinetypeCandidates(GxDrawing& drawing);
/// Column 0 names, 1 descriptions, code unit by code unit; -1, 0 or 1, negated
/// when not ascending.
int CompareLinetypeRows(const GxDbLinetype& a, const GxDbLinetype& b, int column, bool ascending);

/// True when confirmed: `linetype` is then the clicked row's linetype, or the
/// given one when no row was clicked; false when cancelled (the argument unchanged).
bool DlgSelectLinetype(QWidget* owner, GxWindow* view, GxDbLinetype*& linetype);
/// The list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& LinetypeChoiceGrid();

}  // namespace gx::dlg
