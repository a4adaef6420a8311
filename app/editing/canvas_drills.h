#pragma once
// Walking the contours shown on the engine canvas: each engine entity that shows a
// contour carries the contour's link id in its XData text, and the contour keeps the
// entity's handle. These helpers resolve the one from the other and apply the
// program's usual tests (valid, visible, selected). Callers hold the drawing lock.

#include <functional>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"

class DVJobData;
class IAppLayerTable;

/// Engine property ids of the canvas that the job commands use besides the CAM
/// model's own (engine_link.h).
enum : int {
  GXP_WND_BLOCK = 323,
  GXP_WND_DRAWING = 324,
  GXP_DRW_MODEL_SPACE = 3151,
  GXP_ENT_SELECTED = 5033,
};

/// The contour an engine entity shows, or null (no link, a stale link, not a contour).
Handle(DVDrill) DrillOfEntity(GxEngineHandle entity);
/// The contour's own validity test: it has an outline to show and process.
bool IsDrillValid(const DVDrill& drill);
/// It has an engine entity that is neither erased nor hidden.
bool IsDrillVisible(const DVDrill& drill);
/// Valid and visible.
inline bool IsDrillUsable(const DVDrill& drill) { return IsDrillValid(drill) && IsDrillVisible(drill); }
/// Its engine entity is selected.
bool IsDrillSelected(const DVDrill& drill);

/// The block the engine window shows (window property 323); null without a window.
GxEngineHandle ShownBlock(GxEngineHandle window);
/// The contours of the block's entities in engine order that pass the filter (all
/// linked contours when the filter is empty).
std::vector<Handle(DVDrill)> CanvasDrills(GxEngineHandle block,
                                          const std::function<bool(const DVDrill&)>& filter = {});
/// True when one of the block's entities has a linked contour that passes the filter;
/// stops at the first (CanvasDrills would collect every one).
bool AnyCanvasDrill(GxEngineHandle block, const std::function<bool(const DVDrill&)>& filter);
/// The contours of the block's selected entities in selection order.
std::vector<Handle(DVDrill)> SelectedCanvasDrills(GxEngineHandle block);
/// Number of selected entities of the block.
int SelectionCount(GxEngineHandle block);
/// Adds to the selection of the shown block every usable contour of it that is not a
/// block border (Mark contours included) and redraws; the number selected.
int SelectAllDrawnDrills(GxEngineHandle window);
/// Unselects the block, regenerates it (recompute flag as given) and redraws the window.
void UnselectAndRedraw(GxEngineHandle window, GxEngineHandle block, int recompute = 0);

/// Every contour of the job in the order the commands visit them: in block mode
/// (2) every contour of every block, then every free contour; otherwise the contours
/// of every layer of every image.
void ForEachJobDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit);
/// Widens the selection of the shown block to whole blocks: every block (positions 1 to
/// 99999) holding a selected usable contour of two or more vertices gets all such
/// contours selected; the number newly selected.
int SelectWholeBlocks(DVJobData& job, GxEngineHandle block);
/// Draws, in image order, every image contour that has vertices but no engine entity:
/// the source contours an automatic split left undrawn because it hid them at once.
/// In block mode (2) they are drawn hidden, as the split leaves its sources; otherwise
/// shown. The number drawn.
int DrawUndrawnSources(DVJobData& job, IAppLayerTable& layers);
/// Every contour of every block, in block order.
void ForEachBlockDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit);
/// Every free contour of the job (the block data's own layer).
void ForEachFreeDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit);

/// The colour a contour takes back when its mark state is reset: 6 when it is
/// marked to be cut, else 256 (by layer).
inline int ResetColour(const DVDrill& drill) { return drill.m_bMarked ? 6 : 256; }
