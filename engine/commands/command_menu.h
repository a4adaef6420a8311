#pragma once
// The context menus of the commands: a list of items shown at the cursor that
// answers the chosen item's id. Shown through a service so that tests (and hosts
// without a screen) can choose.

#include <deque>
#include <string>
#include <vector>

#include "engine/view/pixel_types.h"

class GxWindow;

struct GxMenuItem {
  int id = 0;  // 0: a separator
  std::u16string text;
  bool checked = false;
  bool disabled = false;  // shown greyed, not choosable
};

class GxCommandMenuService {
 public:
  virtual ~GxCommandMenuService() = default;
  /// Shows the items at the client pixel of the window; the chosen id, 0 when the
  /// menu was dismissed, -1 when it could not be shown.
  virtual int Show(GxWindow& window, const std::vector<GxMenuItem>& items, GxPixel at) = 0;
};

GxCommandMenuService& CommandMenuService();
/// Installs a service (not owned); none goes back to the Qt popup menu.
void SetCommandMenuService(GxCommandMenuService* service);

/// Chooses from a script (an empty script dismisses) and records what was shown.
class GxScriptedCommandMenu : public GxCommandMenuService {
 public:
  int Show(GxWindow& window, const std::vector<GxMenuItem>& items, GxPixel at) override;
  std::deque<int> answers;
  std::vector<std::vector<GxMenuItem>> shown;
};

/// Shows a command's menu the way every command does: the window's menu-open
/// flag is set while it is up (the click that closes it is swallowed), the window
/// is redrawn afterwards. The chosen id, 0 when dismissed, -1 without a menu.
int ShowCommandMenu(GxWindow& window, const std::vector<GxMenuItem>& items);
