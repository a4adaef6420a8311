/*
 * Takes the first module with the number off the job's list, then unlinks and redraws the shown
 * block's usable contours that carry the number, whether or not a module was found.
 */
#include "app/editing/locate_module_edit.h"

#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"

namespace {
// The two sevens are unrelated: this one is compared with layer ids, the next is written as a
// colour.
constexpr int kModuleMarkLayer = 7;
constexpr int kNoModuleColour = 7;
}  // namespace

int DeleteLocateModule(DVJobData& job, IAppLayerTable& layers, GxEngineHandle window, int number) {
  auto& modules = job.m_blockData.m_seqLocateModules;
  int removed = 0;
  for (int i = 1; i <= modules.Length(); ++i) {
    if (modules(i) && modules(i)->nNumber == number) {
      modules.Remove(i);
      removed = i;
      break;
    }
  }
  GxEngineHandle block = ShownBlock(window);
  for (const Handle(DVDrill)& drill : CanvasDrills(block, IsDrillUsable)) {
    if (drill->m_nLocateModule != number) continue;
    drill->m_nLocateModule = 0;
    if (drill->m_nLayerId != kModuleMarkLayer) drill->m_nColor = kNoModuleColour;
    drill->EraseEngineEntity(1);
    layers.DrawDrill(*drill, 0);
  }
  UnselectAndRedraw(window, block, 1);
  return removed;
}
