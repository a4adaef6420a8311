#include "app/shell/view_context_menu.h"

#include <QAction>
#include <QMenu>

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"

namespace {

constexpr const char* kToLayerLabel = "To layer";

TMenuItem Item(int id, const char* label, bool enabled = true) { return TMenuItem{id, label, enabled, {}}; }
TMenuItem Separator() { return TMenuItem{}; }

std::string LayerName(const CAppLayerTable* layers, int position) {
  if (layers) {
    if (const TProcessLayer* layer = layers->ProcessLayerAt(position)) return layer->strName;
  }
  return position == 0 ? "Mark" : "Layer" + std::to_string(position);
}

void AddItems(QMenu& menu, const std::vector<TMenuItem>& items, const std::function<void(int)>& onCommand) {
  for (const TMenuItem& item : items) {
    if (!item.items.empty()) {
      QMenu* sub = menu.addMenu(QString::fromStdString(item.label));
      sub->setObjectName(QString::fromStdString(item.label));
      sub->menuAction()->setObjectName(QString::fromStdString(item.label));
      sub->setEnabled(item.enabled);
      AddItems(*sub, item.items, onCommand);
      continue;
    }
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(item.label));
    action->setObjectName(QString::number(item.id));
    action->setEnabled(item.enabled);
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, &menu, [onCommand, id] {
      if (onCommand) onCommand(id);
    });
  }
}

}  // namespace

const std::vector<int>& ToLayerCommands() {
  static const std::vector<int> ids = {ID_TO_LAYER_MARK, 1769, 1770, 1771, 1772, 1773, 1774,
                                       1775, 1776, 1777, 1778, ID_TO_LAYER_11, ID_TO_LAYER_12};
  return ids;
}

int BuildCanvasMenu(const TCanvasMenuState& state, const CAppLayerTable* layers, std::vector<TMenuItem>& items) {
  items.clear();
  if (state.selection) {
    const bool modules = state.locateModuleMode;
    TMenuItem toLayer{0, kToLayerLabel, true, {}};
    const std::vector<int>& ids = ToLayerCommands();
    for (std::size_t k = 0; k < ids.size(); ++k) {
      toLayer.items.push_back(TMenuItem{ids[k], LayerName(layers, static_cast<int>(k)), true, {}});
    }
    items = {
        toLayer,
        Separator(),
        Item(ID_POPUP_SETZERO_TOPLEFT, "Set zero top left"),
        Item(ID_POPUP_SETZERO_TOPRIGHT, "Set zero top right"),
        Item(ID_POPUP_SETZERO_BOTTOMLEFT, "Set zero bottom left"),
        Item(ID_POPUP_SETZERO_BOTTOMRIGHT, "Set zero bottom right"),
        Item(ID_POPUP_SETZERO_CENTER, "Set zero centre"),
        Separator(),
        Item(ID_REVERSE_SELECT, "Reverse select"),
        Item(ID_POPUP_DATA_OFFSET, "Data copy offset rotate..."),
        Item(ID_POPUP_ARRAYPROCESS, "Array process..."),
        Item(ID_FILL, "Fill...."),
        Separator(),
        Item(ID_POPUP_ADDTOLOCATEMODULE, "Add to locate module...", modules),
        Item(ID_POPUP_REMOVEFROMLOCATEMODULE, "Remove from locate module", modules),
        Separator(),
        Item(ID_BREAK_INTO_SEGMENTS, "Break Poly to segs"),
        Item(ID_JOIN_CONTOURS, "Join"),
        Item(ID_REVERSE_VERTICES, "Reverse vertex order"),
        Item(ID_START_AT_NEAREST_VERTEX, "Start at the nearest vertex"),
        Separator(),
        Item(ID_POPUP_SHOWVERTEXSMARK, "Show vertexs mark(&M)"),
        Item(ID_POPUP_CLEARVERTEXSMARK, "Clear vertexs mark(&C)"),
        Item(ID_POPUP_ERASE, "Delete(&E)"),
    };
    return IDR_POPUP_2D2;
  }
  const bool block = state.blockMode;
  const int moduleText = block && state.locateModuleMode ? IDS_EXIT_LOCATE_MODULE_MENU : IDS_ENTER_LOCATE_MODULE_MENU;
  const std::string moduleLabel = res::LoadText(moduleText);
  items = {
      Item(ID_POPUP_UNDO, "Undo(&U)", state.canUndo),
      Item(ID_POPUP_REDO, "Redo(&R)", state.canRedo),
      Separator(),
      Item(ID_POPUP_SETZERO, "Set zero(&Z)"),
      Item(ID_POPUP_MIRROR_X, "X mirror"),
      Item(ID_POPUP_MIRROR_Y, "Y mirror"),
      Item(ID_POPUP_ROTATE_90, "Rotate 90°"),
      Item(ID_POPUP_ROTATE_180, "Rotate 180°"),
      Item(ID_POPUP_ROTATE_270, "Rotate 270°"),
      Item(ID_POPUP_ROTATE_ANY, "Rotate...", !block),
      Separator(),
      TMenuItem{ID_POPUP_ENTEREXITLOCATEMODULE, moduleLabel, block, {}},
      Item(ID_POPUP_DELETELOCATEMODULE, "Delete locate module...", block && state.locateModuleMode),
      Item(ID_POPUP_CLEARVERTEXSMARK, "Clear vertexs mark(&C)"),
      Separator(),
      Item(ID_POPUP_CCD_MOVE_HERE, " Ccd move to here..."),
      Item(ID_POPUP_CUT_PREVIEW, "Cut preview"),
      Item(ID_POPUP_DELETE_PREVIEW, "Delete preview"),
  };
  return IDR_POPUP_2D;
}

QMenu* CreateMenu(const std::vector<TMenuItem>& items, QWidget* parent, const std::function<void(int)>& onCommand) {
  auto* menu = new QMenu(parent);
  AddItems(*menu, items, onCommand);
  return menu;
}

const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, int id) {
  for (const TMenuItem& item : items) {
    if (item.id == id && item.id != 0) return &item;
    if (const TMenuItem* found = FindMenuItem(item.items, id)) return found;
  }
  return nullptr;
}

int BuildEditMenu(std::vector<TMenuItem>& items) {
  // The framework's clipboard commands.
  constexpr int kEditCut = 57635;
  constexpr int kEditCopy = 57634;
  constexpr int kEditPaste = 57637;
  constexpr int kEditMenu = 128;
  items.clear();
  TMenuItem edit;
  edit.label = "编辑";
  edit.items = {{kEditCut, "剪切(&T)\tCtrl+X", false, {}},
                {kEditCopy, "复制(&C)\tCtrl+C", false, {}},
                {kEditPaste, "粘贴(&P)\tCtrl+V", false, {}}};
  items = edit.items;
  return kEditMenu;
}
