/*
 * Describes the canvas's right-click menus as plain trees of TMenuItem and turns such a tree into
 * a Qt menu. The two build functions empty the caller's vector, fill it for the present state and
 * return the menu's id; CreateMenu then walks the tree and wires each command to one callback that
 * receives its id. Labels, layer names and enabled flags are fixed while the tree is built, so a
 * change of language or state shows only after building again. FindMenuItem searches the same tree
 * and needs no Qt menu.
 */
#include "app/shell/view_context_menu.h"

#include <QAction>
#include <QMenu>

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"

namespace {

// Used as the submenu's name, so its objectName stays the same while the label changes with the
// language.
constexpr const char* kToLayerName = "To layer";

// A label in the interface language: simplified Chinese, English, traditional Chinese.
std::string Text(const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional);
}

TMenuItem Item(int id, const std::string& label, bool enabled = true) { return TMenuItem{id, label, enabled, {}, {}}; }
// Id 0 with no children is what AddItems takes for a separator.
TMenuItem Separator() { return TMenuItem{}; }

// The table's own name wins. Without a table, or without a layer at that position, the name is
// made from the position: 0 gives "Mark", 3 gives "Layer3".
std::string LayerName(const CAppLayerTable* layers, int position) {
  if (layers) {
    if (const TProcessLayer* layer = layers->ProcessLayerAt(position)) return layer->strName;
  }
  return position == 0 ? "Mark" : "Layer" + std::to_string(position);
}

void AddItems(QMenu& menu, const std::vector<TMenuItem>& items, const std::function<void(int)>& onCommand) {
  for (const TMenuItem& item : items) {
    // Children are tested before the id because a submenu has id 0 as well; with the tests
    // swapped, "To layer" would become a separator line. An entry with children never reports an
    // id of its own.
    if (!item.items.empty()) {
      QMenu* sub = menu.addMenu(QString::fromStdString(item.label));
      const QString name = QString::fromStdString(item.name.empty() ? item.label : item.name);
      sub->setObjectName(name);
      // The name goes on the menu and on the action that opens it in the parent, so either object
      // can be found by it.
      sub->menuAction()->setObjectName(name);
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
    // The lambda holds copies of the callback and the id because it runs long after this call has
    // returned. The menu is the connection's context, so the connection ends when that menu is
    // destroyed.
    QObject::connect(action, &QAction::triggered, &menu, [onCommand, id] {
      if (onCommand) onCommand(id);
    });
  }
}

}  // namespace

// The index in this list is the layer position handed to LayerName, so the order must match the
// process layers: ids[3] is 1771 and stands for position 3.
const std::vector<int>& ToLayerCommands() {
  static const std::vector<int> ids = {ID_TO_LAYER_MARK, 1769, 1770, 1771, 1772, 1773, 1774,
                                       1775, 1776, 1777, 1778, ID_TO_LAYER_11, ID_TO_LAYER_12};
  return ids;
}

// A selection decides the menu alone: block mode, undo and redo are not looked at in that branch.
int BuildCanvasMenu(const TCanvasMenuState& state, const CAppLayerTable* layers, std::vector<TMenuItem>& items) {
  items.clear();
  if (state.selection) {
    const bool modules = state.locateModuleMode;
    TMenuItem toLayer{0, Text("到图层", "To layer", "到圖層"), true, {}, kToLayerName};
    const std::vector<int>& ids = ToLayerCommands();
    for (std::size_t k = 0; k < ids.size(); ++k) {
      toLayer.items.push_back(TMenuItem{ids[k], LayerName(layers, static_cast<int>(k)), true, {}, {}});
    }
    // The submenu is copied into the list here, so its items have to be filled in before this
    // assignment.
    items = {
        toLayer,
        Separator(),
        Item(ID_POPUP_SETZERO_TOPLEFT, Text("左上角设零", "Set zero top left", "左上角設零")),
        Item(ID_POPUP_SETZERO_TOPRIGHT, Text("右上角设零", "Set zero top right", "右上角設零")),
        Item(ID_POPUP_SETZERO_BOTTOMLEFT, Text("左下角设零", "Set zero bottom left", "左下角設零")),
        Item(ID_POPUP_SETZERO_BOTTOMRIGHT, Text("右下角设零", "Set zero bottom right", "右下角設零")),
        Item(ID_POPUP_SETZERO_CENTER, Text("中心设零", "Set zero centre", "中心設零")),
        Separator(),
        Item(ID_REVERSE_SELECT, Text("反选", "Reverse select", "反選")),
        Item(ID_POPUP_DATA_OFFSET, Text("复制平移旋转...", "Data copy offset rotate...", "複製平移旋轉...")),
        Item(ID_POPUP_ARRAYPROCESS, Text("阵列加工...", "Array process...", "陣列加工...")),
        Item(ID_FILL, Text("填充...", "Fill....", "填充...")),
        Separator(),
        Item(ID_POPUP_ADDTOLOCATEMODULE, Text("添加到定位模块...", "Add to locate module...", "添加到定位模組..."), modules),
        Item(ID_POPUP_REMOVEFROMLOCATEMODULE, Text("移出定位模块", "Remove from locate module", "移出定位模組"), modules),
        Separator(),
        Item(ID_BREAK_INTO_SEGMENTS, Text("将多边形打断成线段", "Break Poly to segs", "將多邊形打斷成線段")),
        Item(ID_JOIN_CONTOURS, Text("多线段组合", "Join", "多線段組合")),
        Item(ID_REVERSE_VERTICES, Text("顶点反序", "Reverse vertex order", "頂點反序")),
        Item(ID_START_AT_NEAREST_VERTEX, Text("最近邻近的顶点为起点", "Start at the nearest vertex", "最近鄰近的頂點為起點")),
        Separator(),
        Item(ID_POPUP_SHOWVERTEXSMARK, Text("显示顶点标记(&M)", "Show vertexs mark(&M)", "顯示頂點標記(&M)")),
        Item(ID_POPUP_CLEARVERTEXSMARK, Text("清除顶点标记(&C)", "Clear vertexs mark(&C)", "清除頂點標記(&C)")),
        Item(ID_POPUP_ERASE, Text("删除(&E)", "Delete(&E)", "刪除(&E)")),
    };
    return IDR_POPUP_2D2;
  }
  const bool block = state.blockMode;
  // The exit text needs both modes. With locateModuleMode set but blockMode off, the entry shows
  // the enter text and is disabled, since its enabled flag is blockMode alone.
  const int moduleText = block && state.locateModuleMode ? IDS_EXIT_LOCATE_MODULE_MENU : IDS_ENTER_LOCATE_MODULE_MENU;
  const std::string moduleLabel = res::LoadText(moduleText);
  items = {
      Item(ID_POPUP_UNDO, Text("撤销(&U)", "Undo(&U)", "復原(&U)"), state.canUndo),
      Item(ID_POPUP_REDO, Text("重做(&R)", "Redo(&R)", "重做(&R)"), state.canRedo),
      Separator(),
      Item(ID_POPUP_SETZERO, Text("设置零点(&Z)", "Set zero(&Z)", "設定零點(&Z)")),
      Item(ID_POPUP_MIRROR_X, Text("X镜像(&X)", "X mirror(&X)", "X鏡像(&X)")),
      Item(ID_POPUP_MIRROR_Y, Text("Y镜像(&Y)", "Y mirror(&Y)", "Y鏡像(&Y)")),
      Item(ID_POPUP_ROTATE_90, Text("旋转90°", "Rotate 90°", "旋轉90°")),
      Item(ID_POPUP_ROTATE_180, Text("旋转180°", "Rotate 180°", "旋轉180°")),
      Item(ID_POPUP_ROTATE_270, Text("旋转270°", "Rotate 270°", "旋轉270°")),
      Item(ID_POPUP_ROTATE_ANY, Text("旋转...", "Rotate...", "旋轉..."), !block),
      Separator(),
      TMenuItem{ID_POPUP_ENTEREXITLOCATEMODULE, moduleLabel, block, {}, {}},
      Item(ID_POPUP_DELETELOCATEMODULE, Text("删除定位模块...", "Delete locate module...", "刪除定位模組..."), block && state.locateModuleMode),
      Item(ID_POPUP_CLEARVERTEXSMARK, Text("清除顶点标记(&C)", "Clear vertexs mark(&C)", "清除頂點標記(&C)")),
      Separator(),
      Item(ID_POPUP_CCD_MOVE_HERE, Text("相机移动到这里...", " Ccd move to here...", "相機移動到這裡...")),
      Item(ID_POPUP_CUT_PREVIEW, Text("切割预览", "Cut preview", "切割預覽")),
      Item(ID_POPUP_DELETE_PREVIEW, Text("删除预览", "Delete preview", "刪除預覽")),
  };
  return IDR_POPUP_2D;
}

// A parent widget deletes the menu with itself; with a null parent the caller has to delete it.
QMenu* CreateMenu(const std::vector<TMenuItem>& items, QWidget* parent, const std::function<void(int)>& onCommand) {
  auto* menu = new QMenu(parent);
  AddItems(*menu, items, onCommand);
  return menu;
}

// Goes depth first, so an item's children are searched before its next sibling. The result points
// into the caller's vector and is good only until that vector is changed or destroyed.
const TMenuItem* FindMenuItem(const std::vector<TMenuItem>& items, int id) {
  for (const TMenuItem& item : items) {
    // Separators and submenus share id 0, so a search for 0 finds nothing instead of the first
    // separator.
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
  edit.label = Text("编辑", "Edit", "編輯");
  // The text after the tab is only displayed as the shortcut; it binds no key.
  edit.items = {{kEditCut, Text("剪切(&T)\tCtrl+X", "Cu&t\tCtrl+X", "剪下(&T)\tCtrl+X"), false, {}, {}},
                {kEditCopy, Text("复制(&C)\tCtrl+C", "&Copy\tCtrl+C", "複製(&C)\tCtrl+C"), false, {}, {}},
                {kEditPaste, Text("粘贴(&P)\tCtrl+V", "&Paste\tCtrl+V", "貼上(&P)\tCtrl+V"), false, {}, {}}};
  items = edit.items;
  return kEditMenu;
}
