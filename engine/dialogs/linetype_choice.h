#pragma once
// The linetype choice: a list of the drawing's linetypes, one to pick.

class GxDbLinetype;
class GxWindow;
class QWidget;

namespace gx::dlg {

/// True when the user chose a linetype, which is then in `linetype`; false when
/// cancelled (the argument unchanged).
bool DlgSelectLinetype(QWidget* owner, GxWindow* view, GxDbLinetype*& linetype);

}  // namespace gx::dlg
