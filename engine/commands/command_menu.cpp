/*
 * Shows a command's menu at the cursor and answers the chosen id. ShowCommandMenu prepares the
 * window and hands the items to the installed service, or to the Qt popup when none is installed.
 */
#include "engine/commands/command_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "engine/view/window.h"

namespace {

class QtCommandMenu : public GxCommandMenuService {
 public:
  int Show(GxWindow& window, const std::vector<GxMenuItem>& items, GxPixel at) override {
    auto* view = static_cast<QWidget*>(window.View());
    if (!view) return -1;
    QMenu menu(view);
    for (const GxMenuItem& item : items) {
      if (item.id == 0) {
        menu.addSeparator();
        continue;
      }
      QAction* a = menu.addAction(QString::fromStdU16String(item.text));
      a->setData(item.id);
      // Only a ticked item becomes checkable, so the others carry no empty check box.
      a->setCheckable(item.checked);
      a->setChecked(item.checked);
      a->setEnabled(!item.disabled);
    }
    // exec waits until the menu closes and gives null on dismissal. The answer 0 cannot be
    // mistaken for an item, since id 0 makes a separator.
    const QAction* chosen = menu.exec(view->mapToGlobal(QPoint(at.x, at.y)));
    return chosen ? chosen->data().toInt() : 0;
  }
};

GxCommandMenuService* g_menuService = nullptr;

}  // namespace

GxCommandMenuService& CommandMenuService() {
  static QtCommandMenu qtMenu;
  return g_menuService ? *g_menuService : qtMenu;
}

void SetCommandMenuService(GxCommandMenuService* service) { g_menuService = service; }

int GxScriptedCommandMenu::Show(GxWindow&, const std::vector<GxMenuItem>& items, GxPixel) {
  // Recorded before the script is consulted, so a dismissed menu is in the list too.
  shown.push_back(items);
  if (answers.empty()) return 0;
  const int id = answers.front();
  answers.pop_front();
  return id;
}

int ShowCommandMenu(GxWindow& window, const std::vector<GxMenuItem>& items) {
  window.SetMenuOpen(true);
  GxPixel at;
  CGePoint world;
  window.GetCursorPos(at, world);
  const int chosen = CommandMenuService().Show(window, items, at);
  window.Redraw();
  return chosen;
}
