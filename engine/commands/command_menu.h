#pragma once
// The context menus of the commands, shown through the view's popup menu service.

#include <vector>

#include "engine/view/popup_menu.h"

/// Shows a command's menu the way every command does: the window's menu-open
/// flag is set while it is up (the click that closes it is swallowed), the window
/// is redrawn afterwards. The chosen id, 0 when dismissed, -1 without a menu.
int ShowCommandMenu(GxWindow& window, const std::vector<GxMenuItem>& items);
