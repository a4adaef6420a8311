/*
 * Gathers the drills the fly page works on: one function filters the block's own entities and
 * changes nothing, the other turns the selection into cut marks before it collects.
 */
#include "app/shell/fly_page_link.h"

#include "app/editing/canvas_drills.h"
#include "app/shell/job_context.h"
#include "app/shell/job_cut_marking.h"
#include "engine/api/vextral64.h"

std::vector<Handle(DVDrill)> FlyTraceDrills(GxEngineHandle block, const std::function<bool()>& stopped) {
  std::vector<Handle(DVDrill)> drills;
  if (!block) return drills;
  for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    if (stopped && stopped()) break;
    Handle(DVDrill) drill = DrillOfEntity(e);
    // An entity counts only if its drill names it back, so no drill is listed twice.
    if (drill.IsNull() || !drill->m_hEntity || drill->m_hEntity != e) continue;
    if (gxPropGetBool(drill->m_hEntity, GXP_ENT_ERASED) || gxPropGetBool(drill->m_hEntity, GXP_ENT_HIDDEN)) continue;
    if (drill->m_seqVertex.Length() < 2 || !gxPropGetBool(e, GXP_ENT_SELECTED)) continue;
    if (drill->m_nLayerId == JOB_MARK_LAYER) continue;
    drills.push_back(drill);
  }
  return drills;
}

std::vector<Handle(DVDrill)> FlyReadyDrills(TJobContext& context) {
  // Marking comes first, so that the collection finds the new marks.
  MarkSelectionForCut(context);
  std::vector<Handle(DVDrill)> drills;
  int count = 0, flag = 0;
  CollectLayerDrills(context, 0, drills, count, flag);
  return drills;
}
