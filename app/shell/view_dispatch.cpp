/*
 * Maps a command id to the checks it has to pass and the handler it runs. One fixed table, built
 * on first use and shared by all dispatchers, holds the checks, and an index over it finds them by
 * id; the handlers belong to each dispatcher. Dispatch looks the id up in both, lets the guards
 * make the checks and calls the handler only when they pass. The guards are held by reference, so
 * they must outlive the dispatcher.
 */
#include "app/shell/view_dispatch.h"

#include "app/res/resource.h"
#include "app/res/view_commands.h"

namespace {

using namespace viewcheck;

// Refusal of the drawing tools in block mode: string 33263 for 1.5 s.
constexpr TViewCheck kNoDrawingInBlockMode{TViewCheck::NotBlockMode, 33263, 1500};

// The order inside a row's check list decides which refusal the user sees; the order of the rows
// has no such effect. With {R310, B, R101}, a user holding only right 101 is told of the missing
// right even during processing, while one holding only 310 is told that processing runs. An empty
// list lets the command run in any state. Ids that share a row, such as a button and its popup
// entry, cannot drift apart in their checks.
std::vector<TViewCommandRow> BuildTable() {
  std::vector<TViewCommandRow> rows = {
      // Device set-up and calibration.
      {{ID_BTN_COMMAND}, {B, R101}},
      {{ID_BTN_MOTOR_PARA}, {B, R101}},
      {{ID_BTN_SCANNER_PARA}, {B, R101}},
      {{ID_BTN_LASER_PARA}, {B, R101}},
      {{ID_BTN_CAMERA_PARA}, {B, R101}},
      {{ID_BTN_WORKTABBLE_PARA}, {B, R310}},
      {{ID_BTN_SCANNER_CALI}, {B, R101}},
      {{ID_LAYER_PARA}, {}},
      // Selected drills to a layer: the right first, so a user without it is told so
      // even while processing runs.
      {{ID_TO_LAYER_MARK}, {R310, B}},
      {{1769, 1770, 1771, 1772, 1773, 1774, 1775, 1776, 1777, 1778}, {R310, B}},
      {{ID_TO_LAYER_11}, {R310, B}},
      {{ID_TO_LAYER_12}, {R310, B}},
      {{ID_BTN_AUTOFOCUS}, {R310, B, R101}},
      {{ID_BTN_IOSTATE}, {}},
      {{ID_SPLITBLOCK}, {B, R310}},
      {{IDD_LAYER_MAP}, {B}},
      {{ID_BTN_LASER}, {B, R310}},
      {{ID_BTN_CONTROL}, {B, R310}},
      {{ID_BTN_ARRAYPROCESS, ID_POPUP_ARRAYPROCESS}, {B}},
      {{ID_QRCODE}, {B}},
      // Origin, mirror, rotation.
      {{ID_POPUP_SETZERO}, {B}},
      {{ID_BTN_SETZERO_TOPLEFT, ID_POPUP_SETZERO_TOPLEFT}, {B}},
      {{ID_SETZERO_TOPRIGHT, ID_POPUP_SETZERO_TOPRIGHT}, {B}},
      {{ID_BTN_SETZERO_BOTTOMLEFT, ID_POPUP_SETZERO_BOTTOMLEFT}, {B}},
      {{ID_BTN_SETZERO_BOTTOMRIGHT, ID_POPUP_SETZERO_BOTTOMRIGHT}, {B}},
      {{ID_BTN_SETZERO_CENTER, ID_POPUP_SETZERO_CENTER}, {B}},
      {{ID_BTN_MIRROR_X, ID_POPUP_MIRROR_X}, {B}},
      {{ID_BTN_MIRROR_Y, ID_POPUP_MIRROR_Y}, {B}},
      {{ID_BTN_ROTATE_90, ID_POPUP_ROTATE_90}, {B}},
      {{ID_BTN_ROTATE_180, ID_POPUP_ROTATE_180}, {B}},
      {{ID_BTN_ROTATE_270, ID_POPUP_ROTATE_270}, {B}},
      {{ID_POPUP_ROTATE_ANY}, {B}},
      {{ID_BTN_DATA_OFFSET, ID_POPUP_DATA_OFFSET}, {B, R310}},
      {{ID_PAN_DYNAMIC}, {}},
      // Selection and locate modules.
      {{ID_BTN_SEL_CUT}, {B}},
      {{ID_BTN_REVERSE_SEL}, {R310, B}},
      {{ID_BTN_ALLSEL}, {B}},
      {{ID_BTN_ENTEREXITLOCATEMODULE, ID_POPUP_ENTEREXITLOCATEMODULE}, {B}},
      {{ID_BTN_REMOVEFROMLOCATEMODULE, ID_POPUP_REMOVEFROMLOCATEMODULE}, {B}},
      {{ID_ADDTOLOCATEMODULE, ID_POPUP_ADDTOLOCATEMODULE}, {B}},
      {{ID_BTN_DELETELOCATEMODULE, ID_POPUP_DELETELOCATEMODULE}, {B}},
      // Edit commands (erase asks right 200 after the busy check).
      {{ID_BTN_SHOWVERTEXSMARK, ID_POPUP_SHOWVERTEXSMARK}, {B}},
      {{ID_BTN_CLEARVERTEXSMARK, ID_POPUP_CLEARVERTEXSMARK}, {B}},
      {{ID_BTN_ERASE, ID_POPUP_ERASE}, {B, R200}},
      {{ID_BTN_REDO, ID_POPUP_REDO, ID_EDIT_REDO}, {B}},
      {{ID_BTN_UNDO, ID_POPUP_UNDO, ID_EDIT_UNDO}, {B}},
      // Tools, camera and stage.
      {{ID_INTERFERE_MOVE_TEST}, {B}},
      {{ID_POPUP_CCD_MOVE_HERE}, {B}},
      {{ID_CTRL_TEST}, {B}},
      {{ID_BTN_OFFSET}, {B, R310}},
      {{ID_CAMERA}, {}},
      {{ID_CREATE_DATA}, {B, R310}},
      {{ID_BREAK_DRILL}, {B, R310}},
      {{ID_BTN_REESPLITBLOCK}, {B, R310}},
      {{ID_TEST_CUTTING}, {B}},
      {{ID_CTRL_MOVETOZFCC}, {B}},
      {{ID_SELECT_CURRENT_LAYER}, {B}},
      {{ID_BTN_MOVETO_SCANNER}, {B}},
      {{ID_BTN_MOVETO_CAMERA}, {B}},
      {{ID_REVERSE_SELECT}, {B}},
      // Process panel forwards.
      {{ID_BTN_SUB}, {B}},
      {{ID_LASER_SWITCH}, {}},
      {{ID_PANEL_RETURN_HOME}, {B}},
      {{ID_PANEL_SELECT_ALL}, {B}},
      {{ID_PANEL_CUT_SELECTION}, {B}},
      {{ID_BTN_ALL_CLEAR}, {B}},
      {{ID_PANEL_MOVE_LOCATOR}, {B}},
      {{ID_PANEL_MOVE_ZERO}, {B}},
      {{ID_PANEL_UNLOAD}, {B}},
      {{ID_FILL}, {B, R310}},
      {{ID_POPUP_CUT_PREVIEW}, {B}},
      {{ID_POPUP_DELETE_PREVIEW}, {B}},
      {{ID_LOAD_SECOND_DRAWING}, {}},
      // Second group: layers, tools, production dialogs.
      {{ID_BTN_SEL_LAYER}, {R310, B, Doc}},
      {{ID_BTN_SEL_MARK}, {B, Doc}},
      {{ID_TOOL_MEASURE}, {B}},
      {{ID_CAP_PARA}, {}},
      {{ID_SHOW_AREA}, {B}},
      {{ID_BTN_HELP}, {}},
      {{ID_BTN_QUICKFOCUS}, {B}},
      {{ID_BTN_HIDE}, {B}},
      {{ID_BTN_DISTRICTCALI}, {B}},
      {{ID_BTN_SELECT_SIZE}, {B}},
      {{ID_REDUCE_EXPAND}, {B}},
      {{ID_BTN_FLYCUTPARA}, {B}},
      {{ID_BTN_OPEN_CVN_FILE}, {B}},
      {{ID_BTN_MCC_LOG}, {B, R310}},
      {{ID_BTN_DATA_OPTIMIZE}, {B, R310}},
      {{ID_BTN_MANUAL_BLOCK}, {B, R310}},
      {{ID_BTN_SEL_BLOCK}, {B, R310}},
      {{ID_BTN_ONE_KEY_ADD_LACATE_MODULE}, {}},
      {{ID_BTN_CUSTOM_SPLIT}, {}},
      {{ID_BTN_MANUAL_BLOCK_SORT}, {B, R310}},
      {{ID_BTN_SELECT_CUT_DRILL}, {B}},
      {{ID_DRAW_LINE, ID_DRAW_RECTANGLE, ID_DRAW_CIRCLE, ID_DRAW_ARC, ID_DRAW_ELLIPSE, ID_DRAW_POLYLINE,
        ID_DRAW_SPLINE, ID_DRAW_OFFSET},
       {R310, kNoDrawingInBlockMode}},
      {{ID_BREAK_INTO_SEGMENTS}, {Doc}},
      {{ID_JOIN_CONTOURS}, {Doc}},
      {{ID_REVERSE_VERTICES}, {Doc}},
      {{ID_START_AT_NEAREST_VERTEX}, {}},
  };
  TViewCommandRow layers{{}, {B, Doc}};
  // Counts from the first id to the last inclusive, which relies on the twelve layer ids being
  // consecutive numbers.
  for (int id = ID_BTN_SEL_LAYER1; id <= ID_BTN_SEL_LAYER12; ++id) layers.ids.push_back(id);
  rows.push_back(layers);
  return rows;
}

// The index stores pointers into the rows, so the rows must outlive it and must not be changed or
// moved afterwards; a temporary table passed here would leave it dangling.
std::map<int, const std::vector<TViewCheck>*> BuildIndex(const std::vector<TViewCommandRow>& rows) {
  std::map<int, const std::vector<TViewCheck>*> index;
  for (const TViewCommandRow& row : rows) {
    // emplace keeps the entry already there, so an id listed in two rows would silently get the
    // checks of the first.
    for (int id : row.ids) index.emplace(id, &row.checks);
  }
  return index;
}

}  // namespace

const std::vector<TViewCommandRow>& ViewCommandTable() {
  static const std::vector<TViewCommandRow> table = BuildTable();
  return table;
}

const std::vector<TViewCheck>* ViewCommandChecks(int id) {
  // Calling ViewCommandTable here makes sure the table exists before the index points into it,
  // whichever of the two functions is used first.
  static const std::map<int, const std::vector<TViewCheck>*> index = BuildIndex(ViewCommandTable());
  const auto it = index.find(id);
  // Null and an empty list mean different things: null is an id outside the table, an empty list
  // is a known command without checks, such as ID_LAYER_PARA.
  return it == index.end() ? nullptr : it->second;
}

// Binding an id again replaces its handler. An empty handler still counts as bound for IsBound and
// BoundIds, but Dispatch does not call it.
void CViewDispatch::Bind(int id, Handler handler) { m_handlers[id] = std::move(handler); }

// Each id gets its own copy of the handler, so state captured by value is not shared between them.
void CViewDispatch::Bind(std::initializer_list<int> ids, const Handler& handler) {
  for (int id : ids) Bind(id, handler);
}

std::vector<int> CViewDispatch::BoundIds() const {
  std::vector<int> ids;
  ids.reserve(m_handlers.size());
  // The map is ordered by id, which gives the ascending order without a sort.
  for (const auto& [id, handler] : m_handlers) ids.push_back(id);
  return ids;
}

bool CViewDispatch::Dispatch(int id) {
  const std::vector<TViewCheck>* checks = ViewCommandChecks(id);
  const auto it = m_handlers.find(id);
  // Only an id that is in neither place is disowned. One of the two is enough: a table id without
  // a handler is still checked, and a bound id outside the table goes straight to its handler.
  if (!checks && it == m_handlers.end()) return false;
  // A refusal also returns true, since the command was the view's and has been dealt with. A
  // caller cannot tell from the result whether the handler ran.
  if (checks && !m_guards.Pass(*checks)) return true;
  if (it != m_handlers.end() && it->second) it->second();
  return true;
}
