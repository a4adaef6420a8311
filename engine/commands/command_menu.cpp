#include "engine/commands/command_menu.h"

#include "engine/view/window.h"

int ShowCommandMenu(GxWindow& window, const std::vector<GxMenuItem>& items) {
  window.SetMenuOpen(true);
  GxPixel at;
  CGePoint world;
  window.GetCursorPos(at, world);
  const int chosen = CommandMenuService().Show(window, items, at);
  window.Redraw();
  return chosen;
}
