/*
 * Finds the contours behind canvas entities, works on their selection, and walks the contours held
 * by the job data. The link runs both ways: an entity's XDATA text resolves through the registry
 * to a contour, and the contour keeps its entity in m_hEntity. The canvas walks accept a pair only
 * when both sides agree. The job walks go through images and layers, or through blocks and the
 * free layer in block mode 2, and visit copies of the contour lists.
 */
#include "app/editing/canvas_drills.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/cam/cam_object_registry.h"
#include "app/cam/cam_services.h"
#include "app/camfiles/job_data.h"
#include "engine/api/vextral64.h"

// Gives null when there is no entity or text, or when the object found is not a contour. The
// contour may be drawn as a different entity by now, so callers compare m_hEntity before relying
// on it.
Handle(DVDrill) DrillOfEntity(GxEngineHandle entity) {
  if (!entity) return Handle(DVDrill)();
  const char16_t* text = gxPropGetStr(entity, GXP_ENT_XDATA);
  if (!text) return Handle(DVDrill)();
  return Handle(DVDrill)::DownCast(CCamObjectRegistry::Instance().ResolveText(std::u16string(text)));
}

// Two vertices make the first segment; a single point is not a contour.
bool IsDrillValid(const DVDrill& drill) { return drill.m_seqVertex.Length() >= 2; }

// A contour that was never drawn has no entity and counts as not visible.
bool IsDrillVisible(const DVDrill& drill) {
  if (!drill.m_hEntity) return false;
  return !gxPropGetBool(drill.m_hEntity, GXP_ENT_ERASED) && !gxPropGetBool(drill.m_hEntity, GXP_ENT_HIDDEN);
}

bool IsDrillSelected(const DVDrill& drill) {
  return drill.m_hEntity && gxPropGetBool(drill.m_hEntity, GXP_ENT_SELECTED);
}

GxEngineHandle ShownBlock(GxEngineHandle window) {
  return window ? gxPropGetHandle(window, GXP_WND_BLOCK) : nullptr;
}

// Returns the contours in the block's entity order. An empty filter takes them all; a given filter
// sees only contours whose link has been confirmed.
std::vector<Handle(DVDrill)> CanvasDrills(GxEngineHandle block, const std::function<bool(const DVDrill&)>& filter) {
  std::vector<Handle(DVDrill)> drills;
  if (!block) return drills;
  for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    Handle(DVDrill) drill = DrillOfEntity(e);
    // A contour answers only for the entity it keeps: an older entity of it that
    // still carries the link is not the contour on the canvas.
    if (drill.IsNull() || drill->m_hEntity != e) continue;
    if (filter && !filter(*drill)) continue;
    drills.push_back(drill);
  }
  return drills;
}

// Accepts the same contours as CanvasDrills but stops at the first match and builds no list.
bool AnyCanvasDrill(GxEngineHandle block, const std::function<bool(const DVDrill&)>& filter) {
  if (!block) return false;
  for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    Handle(DVDrill) drill = DrillOfEntity(e);
    if (!drill.IsNull() && drill->m_hEntity == e && (!filter || filter(*drill))) return true;
  }
  return false;
}

std::vector<Handle(DVDrill)> SelectedCanvasDrills(GxEngineHandle block) {
  std::vector<Handle(DVDrill)> drills;
  if (!block) return drills;
  // gxBlockGetNextSel is given only the block, so the engine keeps the position of the walk.
  // Starting another selection walk on this block inside the loop would disturb it.
  for (GxEngineHandle e = gxBlockGetFirstSel(block); e; e = gxBlockGetNextSel(block)) {
    Handle(DVDrill) drill = DrillOfEntity(e);
    if (!drill.IsNull() && drill->m_hEntity == e) drills.push_back(drill);
  }
  return drills;
}

// Counts every selected entity, with or without a contour, so it can exceed the size of
// SelectedCanvasDrills.
int SelectionCount(GxEngineHandle block) {
  int count = 0;
  if (!block) return 0;
  for (GxEngineHandle e = gxBlockGetFirstSel(block); e; e = gxBlockGetNextSel(block)) ++count;
  return count;
}

// The contours are collected before the first one is selected, and the window is redrawn once at
// the end. The result counts only those the engine agreed to select.
int SelectAllDrawnDrills(GxEngineHandle window) {
  GxEngineHandle block = ShownBlock(window);
  if (!block) return 0;
  int count = 0;
  for (const Handle(DVDrill)& drill :
       CanvasDrills(block, [](const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != 20; })) {
    if (gxBlockSelectEnt(block, drill->m_hEntity, 1)) ++count;
  }
  gxWndRedraw(window);
  return count;
}

// The recompute value matters only when the block is updated here, that is without a window or
// when the window shows another block.
void UnselectAndRedraw(GxEngineHandle window, GxEngineHandle block, int recompute) {
  if (block) {
    gxBlockUnselect(block);
    // The redraw of a window that shows the block brings its entities up to date and
    // sums its box itself: one walk over a board's entities instead of two.
    if (!window || ShownBlock(window) != block) gxBlockUpdate(block, recompute, nullptr);
  }
  if (window) gxWndRedraw(window);
}

namespace {

void VisitList(const DVContourList& list, const std::function<void(const Handle(DVDrill)&)>& visit) {
  // The visitor may move a contour out of this list: walk a copy of its contours,
  // in one block (a list copy made and freed an item per contour).
  std::vector<Handle(DVDrill)> copy;
  copy.reserve(static_cast<std::size_t>(list.Length()));
  for (const Handle(GxEntity)& object : list) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
    if (!drill.IsNull()) copy.push_back(std::move(drill));
  }
  // The copied handles keep a contour alive until the walk ends, even if the visitor takes it out
  // of its list.
  for (const Handle(DVDrill)& drill : copy) visit(drill);
}

}  // namespace

void ForEachBlockDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit) {
  // Copies the sequence too, so a visitor may add or remove blocks during the walk.
  const NCollection_Sequence<shared_ptr_s<DVBlock>> blocks = job.m_blockData.m_seqBlocks;
  for (const shared_ptr_s<DVBlock>& block : blocks) {
    if (block) VisitList(block->m_seqDrill, visit);
  }
}

void ForEachFreeDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit) {
  if (!job.m_blockData.m_hFreeLayer.IsNull()) VisitList(job.m_blockData.m_hFreeLayer->m_seqDrill, visit);
}

// Mode 2 visits the blocks first and then the free layer, and leaves the images out. Otherwise the
// images and layers are walked in place: a visitor may move contours but must not add or remove
// images or layers.
void ForEachJobDrill(DVJobData& job, const std::function<void(const Handle(DVDrill)&)>& visit) {
  if (job.m_nBlockMode == 2) {
    ForEachBlockDrill(job, visit);
    ForEachFreeDrill(job, visit);
    return;
  }
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) VisitList(layer->m_seqDrill, visit);
  }
}

// Draws the image contours that have vertices but no entity yet, so a repeated call takes up only
// those still undrawn. In mode 2 they are drawn hidden.
int DrawUndrawnSources(DVJobData& job, IAppLayerTable& layers) {
  const bool hidden = job.m_nBlockMode == 2;
  int drawn = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
        if (drill.IsNull() || drill->m_hEntity || drill->m_seqVertex.IsEmpty()) continue;
        layers.DrawDrill(*drill, 0);
        // A handle still null after DrawDrill means nothing was drawn, so there is nothing to hide
        // or count.
        if (!drill->m_hEntity) continue;
        if (hidden) gxPropPutBool(drill->m_hEntity, GXP_ENT_HIDDEN, 1);
        ++drawn;
      }
    }
  }
  return drawn;
}

namespace {
// Positions of blocks the whole-block selection looks at.
constexpr int kMaxMarkedBlock = 99999;

bool CountsForBlockSelection(const DVDrill& drill) { return IsDrillUsable(drill) && drill.m_seqVertex.Length() >= 2; }
}  // namespace

// Extends the selection to every block that has a selected contour. With three counting contours
// in a block and one selected, the other two are added; a block with none selected stays as it is.
int SelectWholeBlocks(DVJobData& job, GxEngineHandle block) {
  const auto& blocks = job.m_blockData.m_seqBlocks;
  const int last = std::min(blocks.Length(), kMaxMarkedBlock);
  // One element more than the blocks, because positions start at 1 and index 0 stays unused.
  std::vector<bool> marked(static_cast<std::size_t>(last) + 1, false);
  auto eachCounting = [&blocks](int position, const std::function<void(const Handle(DVDrill)&)>& visit) {
    if (!blocks(position)) return;
    for (const Handle(GxEntity)& object : blocks(position)->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (!drill.IsNull() && CountsForBlockSelection(*drill)) visit(drill);
    }
  };
  for (int i = 1; i <= last; ++i) {
    eachCounting(i, [&](const Handle(DVDrill)& drill) {
      if (IsDrillSelected(*drill)) marked[static_cast<std::size_t>(i)] = true;
    });
  }
  int added = 0;
  // Selecting waits until all marks are set, so a contour added here cannot mark a further block.
  for (int i = 1; i <= last; ++i) {
    if (!marked[static_cast<std::size_t>(i)]) continue;
    eachCounting(i, [&](const Handle(DVDrill)& drill) {
      if (!IsDrillSelected(*drill) && gxBlockSelectEnt(block, drill->m_hEntity, 1)) ++added;
    });
  }
  return added;
}
