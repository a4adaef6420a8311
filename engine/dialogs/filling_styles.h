#pragma once
// The filling styles manager (dialog 1970), the fill style chooser (1973) and the
// view's fillings command that opens one of them.

class GxDbFilling;
class GxWindow;

namespace gx::dlg {

/// The manager of the window's drawing; true when ended with OK (901).
bool HatchStylesDialog(GxWindow& window);
/// Picks a record (or none) starting on `current`; true when ended with OK.
bool FillStyleDialog(GxWindow& window, GxDbFilling* current, GxDbFilling*& chosen);
/// Nothing selected: the manager; else the chooser on the first selected entity's
/// filling, which every selected entity then takes.
bool EditFillings(GxWindow& window);

}  // namespace gx::dlg
