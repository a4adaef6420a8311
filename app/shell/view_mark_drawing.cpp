/*
 * Turns Mark-layer drills into candidates for the mark locator, by two routes. MarkLayerDrills and
 * SetTaken walk the job's own blocks and need no window, while the selection calls work on the
 * block the window shows and keep only usable drills. The link id joins the routes: SetTaken finds
 * a drill again by the id its candidate carried.
 */
#include "app/shell/view_mark_drawing.h"

#include <cmath>

#include "app/camfiles/job_data.h"
#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kMarkLayer = 7;
constexpr int kTakenColour = 6;
constexpr int kByLayerColour = 256;

template <class F>
void ForEachMarkDrill(DVJobData& job, F&& f) {
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      if (!drill.IsNull() && drill->m_nLayerId == kMarkLayer) f(*drill);
    }
  }
}

TMarkCandidate CandidateOf(DVDrill& drill) {
  TMarkCandidate c;
  c.id = static_cast<int64_t>(drill.LinkId());
  // The middle of the box stands for the mark's position: a box from 9.5 to 10.5 gives 10.
  const TBoundRect box = drill.GetOutsideRect(0);
  c.x = (box.fMinX + box.fMaxX) / 2;
  c.y = (box.fMinY + box.fMaxY) / 2;
  // Contours that carry no locate module are global marks.
  c.module = drill.m_nLocateModule < 1 ? 1 : drill.m_nLocateModule;
  c.taken = drill.m_bMarked != 0;
  c.shown = IsDrillVisible(drill);
  c.valid = IsDrillValid(drill);
  return c;
}

}  // namespace

std::vector<TMarkCandidate> CViewMarkDrawing::SelectedMarkLayerDrills() {
  std::vector<TMarkCandidate> out;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(ShownBlock(Window()))) {
    // SetTaken finds a drill by its id alone, so one with id 0 is not offered as a candidate.
    if (drill.IsNull() || drill->m_nLayerId != kMarkLayer || !IsDrillUsable(*drill) || drill->LinkId() == 0) continue;
    out.push_back(CandidateOf(*drill));
  }
  return out;
}

bool CViewMarkDrawing::SelectNear(double x, double y, double tolerance) {
  GxEngineHandle block = ShownBlock(Window());
  for (const Handle(DVDrill)& drill : CanvasDrills(block, [](const DVDrill& d) {
         return d.m_nLayerId == kMarkLayer && IsDrillUsable(d);
       })) {
    const TMarkCandidate c = CandidateOf(*drill);
    // The tolerance applies to each axis: with 0.05, an offset of 0.04 in both x and y still
    // matches. The first match in canvas order wins, even if a later one is nearer.
    if (std::abs(c.x - x) > tolerance || std::abs(c.y - y) > tolerance) continue;
    return gxBlockSelectEnt(block, drill->m_hEntity, 1) != 0;
  }
  return false;
}

void CViewMarkDrawing::ClearSelectionAndRedraw() {
  GxEngineHandle window = Window();
  UnselectAndRedraw(window, ShownBlock(window));
}

std::vector<TMarkCandidate> CViewMarkDrawing::MarkLayerDrills() {
  std::vector<TMarkCandidate> out;
  ForEachMarkDrill(m_job, [&out](DVDrill& drill) {
    TMarkCandidate c = CandidateOf(drill);
    // Without an engine the contour still counts as shown (the job's own marks).
    if (!drill.m_hEntity) c.shown = true;
    if (c.id != 0) out.push_back(c);
  });
  return out;
}

void CViewMarkDrawing::SetTaken(int64_t id, bool taken) {
  ForEachMarkDrill(m_job, [&](DVDrill& drill) {
    // This return leaves only the lambda; the walk goes on, so every Mark-layer drill with the id
    // is changed and an unknown id changes nothing.
    if (static_cast<int64_t>(drill.LinkId()) != id) return;
    drill.m_bMarked = taken ? 1 : 0;
    drill.m_nColor = taken ? kTakenColour : kByLayerColour;
    drill.ApplyEngineStyle();
  });
}
