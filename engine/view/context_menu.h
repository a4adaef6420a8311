#pragma once
// The view's right-button menus: the context menu (what lies under the cursor
// decides its items), the Shift+right-button object-snap menu, and the target a
// grip or vertex menu picked, which the chosen id acts on later.

#include <cstdint>
#include <vector>

#include "engine/view/popup_menu.h"
#include "shared/geometry/ge_point.h"

class GxWindow;
class GxDbBlock;
class GxDbEntity;
class GxVertex;
class GxRPlanRec;

/// What a context menu picked. Pointers are only used after `LivePopupEntity`
/// found the entity again (by id) in the block it was picked in: the host may
/// erase or purge it while the menu is open.
struct GxPopupTarget {
  const GxWindow* window = nullptr;
  GxDbBlock* block = nullptr;
  GxDbEntity* entity = nullptr;
  std::int64_t entityId = 0;
  int grip = -1;  // line or arc: 0 start, 1 middle, 2 end; a shape: 0
  GxVertex* vertex = nullptr;  // polyline or multiline vertex
  int vertexIndex = -1;
  GxRPlanRec* rpVertex = nullptr;  // road-plan vertex, or the vertex that starts the segment hit
  int rpIndex = -1;
  bool rpSegment = false;
  CGePoint hitPoint;
  GxDbEntity* viewport = nullptr;  // picked in a paper layout (command 501)
  GxDbBlock* blockToEdit = nullptr;  // command 32191
};
GxPopupTarget& PopupTarget();
/// Forgets the target (a new menu, or the window it belongs to going away).
void ClearPopupTarget();
/// The target entity when it is still in the window's shown block and not erased.
GxDbEntity* LivePopupEntity(const GxWindow& window);
/// The paper viewport the window's last menu was opened on, while it is still in
/// the shown block and not erased (null once a command has ended).
GxDbEntity* LivePopupViewport(const GxWindow& window);
/// The polyline or multiline vertex of a live target (checked by its index).
GxVertex* LivePopupVertex(const GxWindow& window);
GxRPlanRec* LivePopupRPlanVertex(const GxWindow& window);

/// The window's TIN as the menus see it: by default the engine's one TIN model
/// while the window shows it; emptied, it answers "no TIN" and no TIN item shows.
struct GxTinMenuOps {
  /// The boundary outline of the window's shown TIN and its step-triangulation
  /// mode; false when the window shows no TIN.
  bool (*boundary)(GxWindow& window, std::vector<CGePoint>& outline, bool& stepMode) = nullptr;
  /// Runs 32180 triangulate, 32181 delete triangles, 32182 delete points (both by
  /// the boundary), 32183 clear the boundary, 32184 save through the boundary file.
  bool (*run)(GxWindow& window, int id) = nullptr;
};
void SetTinMenuOps(const GxTinMenuOps& ops);
const GxTinMenuOps& TinMenuOps();

/// The road-plan vertex dialog and the arc radius dialog of the engine dialogs;
/// unset they answer "cancelled" (false).
using RPlanVertexDialogHook = bool (*)(GxWindow& window, GxDbEntity* rplan, GxRPlanRec* vertex);
using ArcRadiusDialogHook = bool (*)(GxWindow& window, GxDbEntity* arc);
void SetRPlanVertexDialog(RPlanVertexDialogHook hook);
void SetArcRadiusDialog(ArcRadiusDialogHook hook);
bool RPlanVertexDialog(GxWindow& window, GxDbEntity* rplan, GxRPlanRec* vertex);
bool ArcRadiusDialog(GxWindow& window, GxDbEntity* arc);

/// The menu ids of the object-snap popup (besides the mode items 1100-1110).
inline constexpr int kSnapMenuOnOff = 1;
