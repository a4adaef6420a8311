#pragma once
// The options dialog ("System Parameters", one-shot command 523): the window and
// cursor options in a category tree and a grid of names and values. The values it
// shows are fixed; typed ones are not kept.

#include <string>
#include <string_view>

class CQvGridCtrl;
class GxWindow;

namespace gx::dlg {

/// What the dialog keeps between openings while the library stays loaded.
struct OptionsPlace {
  int x = -1, y = -1;
  int width = 550, height = 400;
  int treeWidth = 180;
  int lastCategory = 1000;
  int columns[2] = {0, 0};
};
OptionsPlace& TheOptionsPlace();

/// The option ids of category 1000 in their order (there is no 1011).
inline constexpr int kOptionIds[13] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1012, 1013, 1014};

/// The value cell of an option: the crosshair size for 1003, 1.3 for the zoom
/// step, 0.333 for the pan steps, nothing for the others.
std::u16string OptionValueText(int id, int crosshairSize);
/// Whether the cell takes typed text (it is read but not kept).
bool OptionParse(int id, std::u16string_view text);
/// A splitter drop: the new tree width is taken above 30 and below the dialog's
/// width less 200.
bool TreeWidthAccepted(int width, int dialogWidth);

/// Runs the dialog over the window; the window is re-laid and repainted on OK.
void OptionsDialog(GxWindow& window);
/// The options grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& OptionsGrid();

}  // namespace gx::dlg
