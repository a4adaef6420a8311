/*
 * Sets and clears the cut mark on contours and gathers the ones a run should take. The marking
 * commands walk the shown canvas block under the drawing lock, change flag and colour together,
 * then unselect and redraw. The collector later reads the same flag, or in the mixed automatic
 * mode the Mark layer instead. The block queries search the document's blocks, and the memory
 * helpers decide how the redraw after marking everything is done.
 */
#include "app/shell/job_cut_marking.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "engine/api/vextral64.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kLowMemoryFloor = 200 * kMiB;
constexpr std::uint64_t kLowMemoryCeiling = 500 * kMiB;

bool MarkableOnCanvas(const DVDrill& d) {
  return IsDrillUsable(d) && d.m_nLayerId != JOB_BORDER_LAYER && d.m_nLayerId != JOB_MARK_LAYER;
}

// Flag and colour change together, before the style is applied, so the canvas does not show a
// state the flag contradicts. Callers hold the drawing lock.
void SetCutMark(DVDrill& drill, bool marked) {
  drill.m_bMarked = marked ? 1 : 0;
  drill.m_nColor = marked ? COLOUR_TO_CUT : COLOUR_BY_LAYER;
  drill.ApplyEngineStyle();
}

// Stops at the first match. Null blocks and entries that are not contours are skipped, so a
// document without contours gives false.
bool AnyBlockDrill(const TJobContext& context, const std::function<bool(const DVDrill&)>& test) {
  for (const shared_ptr_s<DVBlock>& block : context.doc.m_jobData.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& object : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (!drill.IsNull() && test(*drill)) return true;
    }
  }
  return false;
}

}  // namespace

int MarkAllForCut(TJobContext& context) {
  TJobContext::LogInfo(res::LoadText(IDS_JOB_MARK_ALL));
  int marked = 0;
  {
    // This scope must end before the lock is taken again below: the lock is not recursive, and a
    // second wait while holding it would never return. The memory figures are read in between,
    // without the lock.
    CJobLock lock(context);
    for (const Handle(DVDrill)& drill : CanvasDrills(context.ShownBlock(), MarkableOnCanvas)) {
      SetCutMark(*drill, true);
      ++marked;
    }
  }
  // With little memory left the engine regenerates the block without its caches.
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  // When the figures cannot be read, memory counts as sufficient and the redraw gets flag 0.
  const bool low = ReadPhysicalMemory(total, available) && IsMemoryLow(total, available);
  CJobLock lock(context);
  UnselectAndRedraw(context.Window(), context.ModelSpace(), low ? 1 : 0);
  return marked;
}

int MarkNoneForCut(TJobContext& context) {
  TJobContext::LogInfo(res::LoadText(IDS_JOB_MARK_NONE));
  CJobLock lock(context);
  int unmarked = 0;
  for (const Handle(DVDrill)& drill : CanvasDrills(context.ShownBlock(), MarkableOnCanvas)) {
    SetCutMark(*drill, false);
    ++unmarked;
  }
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return unmarked;
}

int MarkSelectionForCut(TJobContext& context) {
  // Called before the lock is taken here, because it takes and releases the same lock itself.
  const int marked = SelectCutFromSelection(context);
  CJobLock lock(context);
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return marked;
}

int SelectCutFromSelection(TJobContext& context) {
  CJobLock lock(context);
  int marked = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
    if (!MarkableOnCanvas(*drill)) continue;
    SetCutMark(*drill, true);
    ++marked;
  }
  return marked;
}

int UnmarkSelection(TJobContext& context) {
  TJobContext::LogInfo(res::LoadText(IDS_JOB_UNMARK_SELECTION));
  CJobLock lock(context);
  int unmarked = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
    // Unlike marking, this lets border contours through: a selected one loses its mark, although
    // the marking commands never set it.
    if (!IsDrillUsable(*drill) || drill->m_nLayerId == JOB_MARK_LAYER) continue;
    SetCutMark(*drill, false);
    ++unmarked;
  }
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return unmarked;
}

// Chooses by the first setting that applies: full mixed automation, then layer order, then mixed
// automation alone, then every marked contour off the Mark layer. The layer id matters only for
// layer order; the other cases ignore it.
bool CollectLayerDrills(TJobContext& context, int layerId, std::vector<Handle(DVDrill)>& list, int& count,
                        int& flag) {
  list.clear();
  count = 0;
  CParaStore& params = context.app.Params();
  const bool mixProcess = params.CoilAutoProc.Info.MixProcess.Get() != 0;
  const bool autoProcess = params.GlobalPara.Info.UseAutoProcess.Get() != 0;
  CJobLock lock(context);
  if (params.GlobalPara.Info.UseAutoStardardCut.Get() && autoProcess && mixProcess) {
    // Mixed automation cuts the fiducial contours of the free layer; the count covers
    // the whole layer.
    ForEachFreeDrill(context.doc.m_jobData, [&](const Handle(DVDrill)& drill) {
      ++count;
      if (drill->m_nLayerId == JOB_MARK_LAYER && IsDrillVisible(*drill)) list.push_back(drill);
    });
    return count > 0;
  }
  const bool layerOrder = params.FlyCutPara.Info.LayerOrderCut.Get() != 0;
  for (const Handle(DVDrill)& drill : CanvasDrills(context.ShownBlock(), IsDrillUsable)) {
    bool taken = false;
    if (layerOrder) {
      taken = drill->m_bMarked && drill->m_nLayerId == layerId;
    } else if (mixProcess && autoProcess) {
      TPoint2d centre;
      double radius = 0;
      // Takes the Mark layer's contours that are not circles, whether or not they are marked;
      // centre and radius are needed only for the call.
      taken = drill->m_nLayerId == JOB_MARK_LAYER && !GetContourCircle(drill->m_seqVertex, centre, radius);
    } else {
      taken = drill->m_bMarked && drill->m_nLayerId != JOB_MARK_LAYER;
    }
    if (!taken) continue;
    ++count;
    list.push_back(drill);
  }
  flag = 0;
  return count > 0;
}

bool HasSectionedDrills(const TJobContext& context) {
  return AnyBlockDrill(context, [](const DVDrill& d) { return d.m_nSection > 1; });
}

bool AnyDrillMarked(const TJobContext& context) {
  return AnyBlockDrill(context, [](const DVDrill& d) { return d.m_bMarked != 0; });
}

// A third of the total, held between the two limits: 900 MiB gives 300 MiB, 300 MiB is raised to
// 200 MiB and 8 GiB is cut to 500 MiB. The floor must stay below the ceiling, as std::clamp
// requires.
std::uint64_t LowMemoryThreshold(std::uint64_t totalPhysical) {
  return std::clamp(totalPhysical / 3, kLowMemoryFloor, kLowMemoryCeiling);
}

// The comparison is strict: with 900 MiB in total, exactly 300 MiB available is not yet low.
bool IsMemoryLow(std::uint64_t totalPhysical, std::uint64_t availablePhysical) {
  return availablePhysical < LowMemoryThreshold(totalPhysical);
}

// Both figures must be found for a true result; after false the outputs may be unset or only
// partly filled, so callers test the result first.
bool ReadPhysicalMemory(std::uint64_t& total, std::uint64_t& available) {
  std::ifstream in("/proc/meminfo");
  if (!in) return false;
  bool haveTotal = false;
  bool haveAvailable = false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t kib = 0;
    // The key keeps its colon because extraction stops at white space. Lines without a number in
    // second place are passed over.
    if (!(fields >> key >> kib)) continue;
    if (key == "MemTotal:") {
      // The file counts in units of 1024 bytes: 2048 becomes 2097152 bytes.
      total = kib * 1024;
      haveTotal = true;
    } else if (key == "MemAvailable:") {
      available = kib * 1024;
      haveAvailable = true;
    }
  }
  return haveTotal && haveAvailable;
}
