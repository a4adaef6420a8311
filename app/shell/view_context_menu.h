#pragma once
// The canvas's right-click menus: "Popup2D" (174) when nothing is selected and
// "Popup2D2" (175) for a selection, with the items each offers and which of them are
// enabled in the present state. The selection menu carries a "To layer" submenu with
// the commands that move the selection to a process layer.

#include <functional>
#include <string>
#include <vector>

class CAppLayerTable;
class QMenu;
class QWidget;

struct TMenuItem {
  int id = 0;  // 0: a separator, or a submenu when it has items
  std::string label;
  bool enabled = true;
  std::vector<TMenuItem> items;
  /// A submenu's objectName whatever the language ("To layer"); empty: the label.
  std::string name;
};

struct TCanvasMenuState {
  bool selection = false;         // the model space has selected entities
  bool blockMode = false;         // the document is in block mode
  bool locateModuleMode = false;  // the view's locate-module mode
  bool canUndo = false;
  bool canRedo = false;
};

/// The menu for the state: its id (174 or 175) and items. layers names the "To layer"
/// items (the process layers' names); null: Mark, Layer1..Layer12.
int BuildCanvasMenu(const TCanvasMenuState& state, const CAppLayerTable* layers, std::vector<TMenuItem>& items);

/// Menu 128 ("编辑"): Cut, Copy and Paste, shown on the view's own context event. The
/// job data has no clipboard: the three are there but disabled. Its id.
int BuildEditMenu(std::vector<TMenuItem>& items);

/// The command ids of the "To layer" submenu in order: Mark, Layer1 .. Layer12.
const std::vector<int>& ToLayerCommands();

/// A Qt menu of the items; a chosen item calls onCommand with its id. Each action's
/// objectName is its id, the submenu's "To layer".
QMenu* CreateMenu(const std::vector<TMenuItem>& items, QWidget* parent, const std::function<void(int)>& onCommand);

/// A menu item by id (searching submenus); null when absent.
const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, int id);
