#pragma once
// Popup menus of the view window and its commands: a list of items shown at the
// cursor that answers the chosen item's id. Shown through a service so that tests
// (and hosts without a screen) can choose; the view's context menu and every
// command's menu share the one Qt popup.

#include <deque>
#include <string>
#include <vector>

#include "engine/view/pixel_types.h"

class GxWindow;

struct GxMenuItem {
  int id = 0;  // 0: a separator
  std::u16string text;
  bool checked = false;
  bool enabled = true;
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
