#pragma once
// The external references dialog (one-shot command 517): the process's loaded
// external drawings with their status, reference counts and folders, and a
// context menu that reloads, moves, unloads or deletes them.

#include <string>

class CQvGridCtrl;
class GxDrawing;
class GxWindow;
class GxXrefDrw;

namespace gx::dlg {

/// "Loaded", "Not found" or "Unloaded" (texts of the string table).
std::u16string XrefStatus(const GxXrefDrw& record);
/// The grid's order: names and folders ignoring case, counts as numbers, the
/// status by its text; negated when not ascending. -1, 0 or 1.
int CompareXrefs(const GxXrefDrw& a, const GxXrefDrw& b, int column, bool ascending);
/// Erases every external reference entity of the drawing that refers to the
/// record, each lowering the record's count; the number erased.
int EraseXrefEntities(GxDrawing& drawing, GxXrefDrw* record);
/// Runs the dialog over the drawing of the window's current block; false in
/// practice (there is no OK), every change is made at once.
bool XrefsDialog(GxWindow& window);
/// The list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& XrefsGrid();

}  // namespace gx::dlg
