/*
 * Turns the blocks of a job into locate modules and selects the contours of one module.
 * AddModulePerBlock clears the old modules, then walks the blocks in list order, handing a number
 * and a colour to their contours and to the free marks inside their boxes. The same number goes
 * into the job's module sequence and, if there is a locator, into its list, so the three must stay
 * in step. SelectModuleDrills finds contours by that number alone.
 */
#include "app/shell/job_locate_modules.h"

#include <string>
#include <vector>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/job_selection.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

namespace {

// Module numbers are looked up in a table of this size; others select nothing.
constexpr int kModuleNumberLimit = 100000;
// A Mark contour belongs to a block when its box lies inside the block's to this.
constexpr double kInsideBlockTolerance = 1e-6;

// The slack applies to all four sides, so a mark that touches the block's edge still counts
// despite rounding. A mark lying across an edge fails the test for both neighbours.
bool BoxInsideBlock(const TBoundRect& inner, const TBoundRect& outer) {
  return inner.fMinX >= outer.fMinX - kInsideBlockTolerance && inner.fMaxX <= outer.fMaxX + kInsideBlockTolerance &&
         inner.fMinY >= outer.fMinY - kInsideBlockTolerance && inner.fMaxY <= outer.fMaxY + kInsideBlockTolerance;
}

// Number and colour are stored before the drawing call, and the old entity is erased first so that
// the contour does not stand on the canvas twice.
void GiveModule(DVDrill& drill, int module, int colour, IAppLayerTable& layers) {
  drill.m_nLocateModule = module;
  drill.m_nColor = colour;
  drill.EraseEngineEntity(1);
  layers.DrawDrill(drill, 0);
}

}  // namespace

int ModuleColourNumber(int blockIndex) {
  int colour = 1;
  // Restarts at each multiple of 20: block 19 gives 19, block 20 gives 1, block 39 gives 20 and
  // block 40 gives 1. The result stays within 1..20 and so is a valid index into kModuleColours.
  for (int i = 2; i <= blockIndex; ++i) colour = i % 20 == 0 ? 1 : colour + 1;
  return colour;
}

int AddModulePerBlock(TJobContext& context) {
  // The whole command is one undo step: the modules taken away first and those given.
  TLocateModuleState before = LocateModuleStateOf(context);
  SelectAllDrills(context);
  // The loops below skip contours and marks whose module number is not 0, so old numbers have to
  // be gone before they run.
  RemoveFromLocateModule(context, false);
  // Without a locator the list stays null and only the job's own module sequence is filled.
  CLocateModuleList* list = context.pLocator ? context.pLocator->LocateModules() : nullptr;
  if (list) list->clear();

  DVJobData& job = context.doc.m_jobData;
  CAppLayerTable& layers = context.app.LayerTable();
  std::vector<Handle(DVDrill)> freeMarks;
  ForEachFreeDrill(job, [&freeMarks](const Handle(DVDrill)& d) {
    if (d->m_nLayerId == JOB_MARK_LAYER) freeMarks.push_back(d);
  });
  int made = 0;
  bool refused = false;
  {
    // The inner scope ends the lock before the undo step is recorded and a message may open.
    CJobLock lock(context);
    const NCollection_Sequence<shared_ptr_s<DVBlock>> blocks = job.m_blockData.m_seqBlocks;
    int i = 0;
    for (const shared_ptr_s<DVBlock>& block : blocks) {
      // Counted before the null check, so a module number follows the block's position in the
      // list: the third entry becomes module 4 even if the second is null.
      ++i;
      if (!block) continue;
      const int colourNumber = ModuleColourNumber(i);
      const int module = i + 1;
      for (const Handle(GxEntity)& object : DVContourList(block->m_seqDrill)) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
        if (drill.IsNull() || !IsDrillUsable(*drill) || drill->m_nLayerId == JOB_BORDER_LAYER) continue;
        if (drill->m_nLocateModule != 0) continue;
        // The contour stores the colour number plus one, 2 for block 1, while the module record
        // further down takes the engine colour from kModuleColours, 1 for the same block.
        GiveModule(*drill, module, colourNumber + 1, layers);
      }
      TLocateModuleMarks entry;
      entry.module = module;
      const TBoundRect blockBox = block->GetBoundRect();
      for (const Handle(DVDrill)& mark : freeMarks) {
        // Where blocks overlap, the first in list order keeps the mark.
        if (mark->m_nLocateModule != 0) continue;
        const TBoundRect box = mark->GetOutsideRect(0);
        if (box.IsEmpty() || !BoxInsideBlock(box, blockBox)) continue;
        GiveModule(*mark, module, colourNumber + 1, layers);
        entry.marks.push_back({(box.fMinX + box.fMaxX) / 2, (box.fMinY + box.fMaxY) / 2, "默认", module});
      }
      const int colour = kModuleColours[static_cast<std::size_t>(colourNumber)];
      if (colour == 0 || colour == 7 || colour == 256) {
        refused = true;
        break;
      }
      // The module list carries the same number as its contours and marks, so the
      // module colour of locate-module mode and the locator's tables find it.
      shared_ptr_s<DVLocateModule> record(new DVLocateModule());
      record->nNumber = module;
      record->nColor = colour;
      job.m_blockData.m_seqLocateModules.Append(record);
      if (list) list->push_back(std::move(entry));
      ++made;
    }
    UnselectAndRedraw(context.Window(), context.ModelSpace());
  }
  // Runs even when no block was found, because the removal at the top may already have changed the
  // job.
  RecordLocateModuleStep(context, std::move(before));
  if (refused) context.prompts.Message(res::LoadText(IDS_JOB_MODULE_COLOUR_REFUSED), IPromptService::IconWarning);
  return made;
}

int SelectModuleDrills(TJobContext& context, int module) {
  if (!context.BlockMode()) {
    context.prompts.Message(res::SelectLangText(res::InterfaceLanguage(), "不是局部定位模式，此操作无效",
                                                "Not in local locate mode: the operation is invalid",
                                                "不是局部定位模式，此操作無效"));
    return 0;
  }
  // Numbers outside 1..99999 return 0 without a message, unlike the wrong mode above.
  if (module <= 0 || module >= kModuleNumberLimit) return 0;
  CJobLock lock(context);
  GxEngineHandle block = context.ShownBlock();
  int selected = 0;
  ForEachBlockDrill(context.doc.m_jobData, [&](const Handle(DVDrill)& drill) {
    // Contours already selected are passed over, so the result counts only new ones and a repeated
    // call returns 0.
    if (drill->m_nLocateModule != module || !IsDrillUsable(*drill) || IsDrillSelected(*drill)) return;
    if (gxBlockSelectEnt(block, drill->m_hEntity, 1)) ++selected;
  });
  if (GxEngineHandle window = context.Window()) gxWndRedraw(window);
  return selected;
}
